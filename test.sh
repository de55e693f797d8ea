#!/usr/bin/env bash
# test.sh [--full]: builds the game and runs every test once, each in the build
# that suits it: the whole-program runs and source-tree checks (the files
# directly in tests/program) in the x86-64 optimised build, where the game keeps
# its real-time pace; the tests of the game's folders and the layers below it,
# the whole-stage and whole-game tests of tests/program/AREA and every fuzz
# target run over its seeds and reproducers in the x86-64 sanitizer build
# (AddressSanitizer with UBSan). The 32-bit flavour's game and the files
# holding layout assertions (the tests' and the fixture builder's) are built,
# so every layout assertion is checked.
# --full runs every test in both x86-64 builds, builds the benchmarks, and runs
# the 32-bit flavour's tests too where the kernel starts 32-bit programs
# (several times the time: the plain command is what CI runs). The fuzzing
# itself is scripts/fuzz_build.sh and scripts/fuzz.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
full=0
case "${1:-}" in
  --full) full=1 ;;
  "") ;;
  *) echo "usage: test.sh [--full]" >&2; exit 2 ;;
esac
"$root/scripts/bootstrap.sh" i386
jobs=${KORVALE_JOBS:-$(nproc)}
status=0
unformatted=0
# Only this run's failures are said again at the end.
rm -f "$root"/build/*/Testing/Temporary/LastTestsFailed.log
# Every C++ file of the tree keeps the project's style (.clang-format).
echo "== formatting"
if ! (cd "$root" && git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 clang-format --dry-run -Werror); then
  echo "== formatting: the files above differ from .clang-format (clang-format -i FILE mends them)"
  status=1
  unformatted=1
fi
# The software rasteriser draws in the calling thread: tests run side by side
# on every processor already, and its own thread pool only adds hand-overs
# between threads (a third of a whole-program run's system time).
export LP_NUM_THREADS=${LP_NUM_THREADS:-0}
# Whether this kernel starts 32-bit programs: a small one is built and run.
starts_32bit_programs() {
  local dir answer=1
  dir=$(mktemp -d)
  if printf 'int main(void) { return 0; }\n' | gcc -m32 -x c - -o "$dir/probe" 2>/dev/null && "$dir/probe" 2>/dev/null; then
    answer=0
  fi
  rm -rf "$dir"
  return $answer
}
# The tests that failed in each build, said again at the very end, so that a
# log read from its end names them.
failed_summary() {
  local list
  ((unformatted)) && echo "== failed: formatting (see the start of this log)"
  for list in "$root"/build/*/Testing/Temporary/LastTestsFailed.log; do
    [[ -s $list ]] && { echo "== failed in $(basename "$(dirname "$(dirname "$(dirname "$list")")")"):"; cat "$list"; }
  done
  ((status == 0)) || echo "== test.sh: exit $status"
}
run_tests() {
  echo "== tests: $1 build ($2)"
  ASAN_OPTIONS=detect_leaks=0 ctest --test-dir "$root/build/$1" -j "$jobs" --output-on-failure
}
if ((full)); then
  for flavour in release sanitize; do
    # The benchmarks build with the release flavour; the sanitizer build links
    # its fixture builder libraries.
    from=""
    [[ $flavour == sanitize ]] && from="$root/build/release"
    KORVALE_BENCH=ON KORVALE_TEST_SET=all KORVALE_FIXTURE_FROM="$from" "$root/scripts/build.sh" "$flavour"
    run_tests "$flavour" all || status=1
  done
  echo "== the 32-bit flavour"
  if starts_32bit_programs; then
    "$root/scripts/build.sh" i386 || status=1
    # The flavour is built unoptimised for its layout checks: its whole-program
    # runs, which watch a window in real time, are the optimised builds' part.
    echo "== tests: i386 build (the whole-program runs are left to the x86-64 builds)"
    ctest --test-dir "$root/build/i386" -j "$jobs" --output-on-failure -E program_test || status=1
  else
    # The game and the files holding layout assertions (the tests' and the
    # fixture builder's) are built, so every assertion is checked.
    "$root/scripts/build.sh" i386 korvale korvale_test_layout_checks || status=1
    echo "== tests: i386 build skipped: this kernel does not start 32-bit programs (the game and the layout checks built only)"
  fi
  failed_summary
  exit $status
fi
KORVALE_BENCH=OFF KORVALE_TEST_SET=programs "$root/scripts/build.sh" release
# The whole-program runs keep real time, so they leave processors idle for
# much of their run: the sanitizer build and the 32-bit flavour's build go on
# beside them at the lowest priority, taking only what the runs leave.
logs=$(mktemp -d)
(
  # The fixture builder is not instrumented in the sanitizer build: it links
  # the optimised build's libraries of it rather than compiling them again.
  nice -n 19 env KORVALE_BENCH=OFF KORVALE_TEST_SET=units KORVALE_FIXTURE_FROM="$root/build/release" \
    "$root/scripts/build.sh" sanitize > "$logs/sanitize" 2>&1 || exit 1
  # The 32-bit flavour's game and the files holding layout assertions (the
  # tests' and the fixture builder's) are built, so every assertion is checked.
  nice -n 19 "$root/scripts/build.sh" i386 korvale korvale_test_layout_checks > "$logs/i386" 2>&1 || exit 2
) &
builds=$!
run_tests release programs || status=1
built=0
wait $builds || built=$?
echo "== the sanitizer build"
cat "$logs/sanitize"
echo "== the 32-bit flavour"
[[ -f "$logs/i386" ]] && cat "$logs/i386"
rm -rf "$logs"
case $built in
  0) ;;
  1) echo "== the sanitizer build failed"; status=1; failed_summary; exit 1 ;;
  *) echo "== the 32-bit flavour's build failed"; status=1 ;;
esac
echo "== tests: i386 build: the game and the layout checks built; its tests run with test.sh --full"
run_tests sanitize units || status=1
failed_summary
exit $status
