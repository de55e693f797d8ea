#!/usr/bin/env bash
# fuzz_regress.sh: runs every fuzz target once over each of its seeds and
# reproducers and the corpus kept in the tree (fuzz/corpus/TARGET; build with
# scripts/fuzz_build.sh first). Fails when a target
# reports anything.
set -uo pipefail
shopt -s nullglob
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build/fuzz"
status=0
for target in $(cat "$dir/corpus/targets.txt"); do
  inputs=("$dir/corpus/$target"/seeds/* "$dir/corpus/$target"/repro/* "$root/fuzz/corpus/$target"/*)
  log="$dir/regress-$target.log"
  if ASAN_OPTIONS=detect_leaks=0 "$dir/${target}_fuzz" -runs=1 "${inputs[@]}" >"$log" 2>&1; then
    echo "fuzz $target: ${#inputs[@]} inputs, no finding"
  else
    echo "fuzz $target: FAILED (see $log)"
    tail -n 30 "$log"
    status=1
  fi
done
exit $status
