#!/usr/bin/env bash
# fuzz_build.sh: builds the fuzz targets (fuzz/) with clang under build/fuzz and
# writes their seed corpora and reproducers under build/fuzz/corpus/TARGET/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build/fuzz"
cmake -S "$root/fuzz" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j "${KORVALE_JOBS:-$(nproc)}"
rm -rf "$dir/corpus"
ASAN_OPTIONS=detect_leaks=0 "$dir/korvale-fixture" fuzz-corpus "$dir/corpus"
