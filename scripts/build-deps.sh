#!/usr/bin/env bash
# Cross-builds the libraries we link (protobuf, LuaJIT, TinyXML, pugixml, libcurl,
# libogg/libvorbis, GoogleTest) for x86_64-w64-mingw32 from Debian's own source
# packages, at Debian's versions, into a cache outside the repository. The cache
# is keyed by this script's content: a second run rebuilds nothing.
# Prints "DEPS_PREFIX=<folder>" as its last line.
set -euo pipefail

key=$(sha256sum "${BASH_SOURCE[0]}" | cut -c1-16)
cache_root=${VELLUMAR_DEPS_CACHE:-/var/cache/vellumar-deps}
prefix="$cache_root/$key/x86_64"
jobs=$(nproc)
log() { echo "build-deps: $*" >&2; }

# apt-get source needs a deb-src entry for the archive that is already configured.
ensure_deb_src() {
  if grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return
  fi
  log "adding deb-src entries for the configured archive"
  local out=/etc/apt/sources.list.d/vellumar-deb-src.sources
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -E 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > "$out"
  else
    grep -hE '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' > /etc/apt/sources.list.d/vellumar-deb-src.list
  fi
  apt-get update -qq
}

# Unpacks a Debian source package (with Debian's patches applied) into $src/<name>.
fetch_source() {
  local name=$1
  if [ ! -d "$src/$name" ]; then
    (cd "$src" && rm -rf "$name.tmp" && mkdir "$name.tmp" && cd "$name.tmp" \
      && apt-get source -qq "$name" >/dev/null 2>&1 \
      && dir=$(find . -mindepth 1 -maxdepth 1 -type d | head -1) \
      && mv "$dir" "../$name") || { log "apt-get source $name failed"; exit 1; }
    rm -rf "$src/$name.tmp"
  fi
  echo "$src/$name"
}

toolchain_args=(
  -G Ninja
  -DCMAKE_SYSTEM_NAME=Windows
  -DCMAKE_C_COMPILER=x86_64-w64-mingw32-gcc-posix
  -DCMAKE_CXX_COMPILER=x86_64-w64-mingw32-g++-posix
  -DCMAKE_RC_COMPILER=x86_64-w64-mingw32-windres
  -DCMAKE_FIND_ROOT_PATH="$prefix"
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX="$prefix"
  -DBUILD_SHARED_LIBS=OFF
  -DCMAKE_POSITION_INDEPENDENT_CODE=OFF
)

cmake_build() {  # source-dir build-name [cmake args...]
  local s=$1 b="$src/build-$2"; shift 2
  cmake -S "$s" -B "$b" "${toolchain_args[@]}" "$@" >"$b.log" 2>&1 || { cat "$b.log"; exit 1; }
  cmake --build "$b" -j "$jobs" >>"$b.log" 2>&1 || { tail -50 "$b.log"; exit 1; }
  cmake --install "$b" >>"$b.log" 2>&1 || { tail -50 "$b.log"; exit 1; }
}

build_protobuf() {
  local s; s=$(fetch_source protobuf)
  # Only the run-time library: the generator is Debian's protoc of the same version.
  cmake_build "$s/cmake" protobuf -Dprotobuf_BUILD_TESTS=OFF -Dprotobuf_BUILD_PROTOC_BINARIES=OFF \
    -Dprotobuf_WITH_ZLIB=OFF -Dprotobuf_BUILD_SHARED_LIBS=OFF -Dprotobuf_MSVC_STATIC_RUNTIME=OFF
}

build_luajit() {
  local s; s=$(fetch_source luajit)
  make -C "$s" clean >/dev/null 2>&1 || true
  make -C "$s/src" -j "$jobs" HOST_CC=gcc CROSS=x86_64-w64-mingw32- TARGET_SYS=Windows \
    BUILDMODE=static CC="gcc" libluajit.a >"$src/build-luajit.log" 2>&1 \
    || { tail -40 "$src/build-luajit.log"; exit 1; }
  mkdir -p "$prefix/include/luajit-2.1" "$prefix/lib"
  cp "$s"/src/{lua.h,lualib.h,lauxlib.h,luaconf.h,lua.hpp,luajit.h} "$prefix/include/luajit-2.1/"
  cp "$s/src/libluajit.a" "$prefix/lib/libluajit-5.1.a"
}

build_tinyxml() {
  local s; s=$(fetch_source tinyxml)
  local b="$src/build-tinyxml"; mkdir -p "$b"
  for f in tinyxml tinystr tinyxmlerror tinyxmlparser; do
    x86_64-w64-mingw32-g++-posix -O2 -DTIXML_USE_STL -c "$s/$f.cpp" -o "$b/$f.o"
  done
  x86_64-w64-mingw32-ar rcs "$prefix/lib/libtinyxml.a" "$b"/*.o
  mkdir -p "$prefix/include"
  cp "$s/tinyxml.h" "$s/tinystr.h" "$prefix/include/"
  # Users must compile with the same STL switch as the library.
  sed -i '1i #ifndef TIXML_USE_STL\n#define TIXML_USE_STL\n#endif' "$prefix/include/tinyxml.h"
}

build_pugixml() {
  local s; s=$(fetch_source pugixml)
  cmake_build "$s" pugixml -DPUGIXML_BUILD_TESTS=OFF
}

build_curl() {
  local s; s=$(fetch_source curl)
  # The crash report mails over SMTP, with STARTTLS through Windows' own TLS
  # (Schannel, no extra library): every other protocol stays out but HTTP,
  # whose code this version's SMTP needs to link (Curl_bump_headersize).
  local off=(DICT FILE FTP GOPHER IMAP LDAP LDAPS MQTT POP3 RTSP SMB TELNET TFTP)
  local args=()
  for p in "${off[@]}"; do args+=("-DCURL_DISABLE_$p=ON"); done
  cmake_build "$s" curl "${args[@]}" -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DCURL_USE_OPENSSL=OFF \
    -DCURL_USE_SCHANNEL=ON -DCURL_ENABLE_SSL=ON -DCURL_ZLIB=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF \
    -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DENABLE_UNICODE=OFF \
    -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_ALTSVC=ON -DCURL_DISABLE_HSTS=ON -DCURL_DISABLE_COOKIES=ON \
    -DCURL_STATICLIB=ON
}

build_ogg_vorbis() {
  local s; s=$(fetch_source libogg)
  cmake_build "$s" libogg -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
  s=$(fetch_source libvorbis)
  cmake_build "$s" libvorbis -DOGG_ROOT="$prefix" -DBUILD_TESTING=OFF
}

build_googletest() {
  local s; s=$(fetch_source googletest)
  cmake_build "$s" googletest -Dgtest_disable_pthreads=OFF -DINSTALL_GTEST=ON -DBUILD_GMOCK=ON
}

main() {
  if [ -f "$prefix/.complete" ]; then
    touch "$cache_root/$key"  # in use: see the clean-up below
    echo "DEPS_PREFIX=$prefix"
    return
  fi
  ensure_deb_src
  src="$cache_root/$key/src"
  mkdir -p "$src" "$prefix/lib" "$prefix/include"
  local step
  for step in protobuf luajit tinyxml pugixml curl ogg_vorbis googletest; do
    if [ ! -f "$prefix/.done-$step" ]; then
      log "building $step"
      "build_$step"
      touch "$prefix/.done-$step"
    fi
  done
  # Older caches (other script versions) go once nobody has built with them for
  # a day: other checkouts on this machine may still be configured with them.
  find "$cache_root" -mindepth 1 -maxdepth 1 -type d ! -name "$key" ! -name 'wineprefix-*' \
    ! -newermt '-1 day' -exec rm -rf {} +
  rm -rf "$src"
  touch "$prefix/.complete"
  echo "DEPS_PREFIX=$prefix"
}

main "$@"
