#!/usr/bin/env bash
# build.sh FLAVOUR: configures and builds one flavour (release or sanitize) under build/FLAVOUR.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
flavour=${1:-release}
case "$flavour" in
  release) extra=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG") ;;
  sanitize)
    address=ON
    [[ -f "$root/build/i386-emulated" ]] && address=OFF  # written by the bootstrap
    extra=(-DCMAKE_BUILD_TYPE=Debug -DKORVALE_SANITIZE=ON -DKORVALE_SANITIZE_ADDRESS=$address -DKORVALE_BENCH=OFF) ;;
  *) echo "unknown flavour $flavour" >&2; exit 2 ;;
esac
dir="$root/build/$flavour"
cmake -S "$root" -B "$dir" -G Ninja "${extra[@]}" >/dev/null
cmake --build "$dir" -j "${KORVALE_JOBS:-$(nproc)}"
