#!/usr/bin/env bash
# build.sh FLAVOUR [TARGET...]: configures one flavour under build/FLAVOUR and
# builds it whole, or only the targets named:
#   release   the x86-64 game, tests and benchmarks, optimised
#   sanitize  the x86-64 game and tests with the address and undefined-behaviour sanitizers,
#             lightly optimised (the whole-program runs take half the time they take unoptimised)
#   i386      the 32-bit x86 game and tests, unoptimised: built so that every record's
#             32-bit layout assertion is checked (scripts/bootstrap.sh i386 installs its packages)
# KORVALE_TEST_SET chooses the test programs the tree holds: all (the default),
# programs (the whole-program runs and source-tree checks directly in
# tests/program, not its folders) or units (the rest); KORVALE_BENCH=OFF leaves
# the benchmarks out. KORVALE_FIXTURE_FROM names another build tree whose fixture
# builder libraries this one links instead of compiling them (test.sh's
# sanitizer build takes the optimised build's).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
flavour=${1:-release}
shift || true
case "$flavour" in
  release) extra=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG") ;;
  sanitize) extra=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1" "-DCMAKE_C_FLAGS_DEBUG=-O1" -DKORVALE_SANITIZE=ON) ;;
  i386) extra=(-DKORVALE_ARCH=i386 -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DCMAKE_C_FLAGS_DEBUG=-O0) ;;
  *) echo "unknown flavour $flavour" >&2; exit 2 ;;
esac
# The benchmarks are the optimised build's.
bench=OFF
[[ $flavour == release ]] && bench=${KORVALE_BENCH:-ON}
dir="$root/build/$flavour"
cmake -S "$root" -B "$dir" -G Ninja "${extra[@]}" "-DKORVALE_TEST_SET=${KORVALE_TEST_SET:-all}" "-DKORVALE_BENCH=$bench" \
  "-DKORVALE_FIXTURE_FROM=${KORVALE_FIXTURE_FROM:-}" >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$dir" -j "${KORVALE_JOBS:-$(nproc)}" "${targets[@]}"
