#!/usr/bin/env bash
# Builds the game and runs every test, in the optimised and in the sanitizer build.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/bootstrap.sh"
status=0
# Where 32-bit programs only run emulated, the emulated processor is one
# without AVX: the emulator's AVX forms give wrong results (the software GL
# rasteriser's generated code crashes, text pixels shift).
if [[ -f "$root/build/i386-emulated" ]]; then
  export QEMU_CPU=coreduo
  export KORVALE_TEST_TIME_SCALE=6  # the whole-program tests wait this much longer
  echo "== 32-bit programs run emulated (QEMU_CPU=$QEMU_CPU), without the address sanitizer"
fi
for flavour in release sanitize; do
  "$root/scripts/build.sh" "$flavour"
  echo "== tests: $flavour build"
  exclude=()
  if [[ -f "$root/build/i386-emulated" && $flavour == sanitize ]]; then
    # Emulated, the whole-program runs take most of the time: the optimised
    # build's runs stand for both flavours there.
    exclude=(-E program_test)
    echo "== emulated: the sanitizer build leaves out the whole-program runs (program_test)"
  fi
  ASAN_OPTIONS=detect_leaks=0 ctest --test-dir "$root/build/$flavour" -j "${KORVALE_JOBS:-$(nproc)}" \
    --output-on-failure "${exclude[@]}" || status=1
  if [[ $flavour == sanitize ]]; then
    echo "== fuzz targets: each over its seeds and reproducers"
    { "$root/scripts/fuzz_build.sh" && "$root/scripts/fuzz_regress.sh"; } || status=1
  fi
done
exit $status
