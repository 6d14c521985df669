#!/usr/bin/env bash
# Prepares a Debian 12 machine to build and test the screensaver: installs the
# Debian packages of the build, the tests and the run, then cross-builds the
# libraries we link (scripts/build-deps.sh). Safe to run again: it only does
# what is missing. Prints "DEPS_PREFIX=<folder>" as its last line.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
log() { echo "setup: $*" >&2; }

packages=(
  # cross compilers (posix threads) and resource compiler
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64-x86-64 mingw-w64-tools
  # build tools
  cmake ninja-build make pkg-config dpkg-dev python3
  # Windows run time and a virtual display with software OpenGL
  wine wine64 xvfb xauth x11-utils libgl1-mesa-dri
  # DirectShow playback of Ogg/MP3/WAV under Wine
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # test sounds (Ogg encoder) and a real-time sound sink that the audio tests record
  vorbis-tools pulseaudio pulseaudio-utils
  # MP3 test sounds for the playlist test (DirectShow decodes them)
  lame
  # the built-in music: MIDI from a script, rendered with a General MIDI sound font, mixed
  python3-mido fluidsynth fluid-soundfont-gm sox
  # header-only libraries and the scene-pack compiler
  libboost-dev nlohmann-json3-dev protobuf-compiler
  # content tools: scene packs, fonts, pictures
  python3-protobuf python3-numpy python3-pil libfreetype-dev fonts-dejavu-core
  # star data for the star catalogue: the Bright Star Catalogue and the Hipparcos-derived star files
  xplanet kstars-data
  # screenshots of the X screen for checks by eye
  imagemagick
  # the analytics test's HTTPS server on this machine and its certificate
  openssl ca-certificates
  # the crash-report test's mail server on this machine (SMTP with STARTTLS)
  python3-aiosmtpd
)

# The certificate of the analytics test's HTTPS server: name "localhost", in the
# machine's CA store, where Wine's WinINet finds it. Made once; later runs keep it.
test_cert=/usr/local/share/ca-certificates/vellumar-test-localhost.crt
test_key=/etc/ssl/private/vellumar-test-localhost.key

install_test_certificate() {
  if [ -s "$test_cert" ] && [ -s "$test_key" ] && grep -qF "$(sed -n 2p "$test_cert")" /etc/ssl/certs/ca-certificates.crt; then
    return
  fi
  log "making the analytics test certificate for localhost"
  mkdir -p "$(dirname "$test_key")"
  openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=localhost" \
    -addext "subjectAltName=DNS:localhost" -addext "basicConstraints=critical,CA:TRUE" \
    -keyout "$test_key" -out "$test_cert" 2>/dev/null
  chmod 600 "$test_key"
  update-ca-certificates >/dev/null
}

install_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if ((${#missing[@]})); then
    log "installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

main() {
  install_packages
  install_test_certificate
  "$here/build-deps.sh"
}

main "$@"
