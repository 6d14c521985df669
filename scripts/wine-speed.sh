# Sourced by every script of ours that starts Wine (the test harness, whose
# environment file the test scripts read, and the run script): settings that
# make Mesa's software renderer under Wine up to three times faster here,
# without changing a pixel.
#
# glibc gives llvmpipe's per-frame memory back to the system and takes it
# again every frame; one arena and high trim and mmap thresholds keep it.
# (The heap in huge pages, glibc.malloc.hugetlb=1, made the start faster but
# stays off: with it, Wine processes sometimes ended at their start without a
# word under the test suite's load.)
export GLIBC_TUNABLES=glibc.malloc.arena_max=1:glibc.malloc.trim_threshold=1073741824:glibc.malloc.mmap_threshold=33554432

# Wine's Direct3D worker thread (CSMT) spins a whole core while it waits,
# which on two cores slows everything down by almost half. Call with
# WINEPREFIX set, once per prefix.
vellumar_wine_speed_registry() {
  wine reg add 'HKCU\Software\Wine\Direct3D' /v csmt /t REG_DWORD /d 0 /f >/dev/null 2>&1
}
