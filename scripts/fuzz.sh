#!/usr/bin/env bash
# fuzz.sh TARGET SECONDS [JOBS]: a fuzzing campaign by hand. Builds the targets,
# starts from the target's seeds and reproducers, the corpus kept in the tree
# (fuzz/corpus/TARGET) and what earlier campaigns left in build/fuzz/work/TARGET,
# and keeps what it finds there (the corpus grows across campaigns); a finding is
# written to build/fuzz/findings/TARGET/. Targets: build/fuzz/corpus/targets.txt.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: fuzz.sh TARGET SECONDS}
seconds=${2:?usage: fuzz.sh TARGET SECONDS}
dir="$root/build/fuzz"
[[ -x "$dir/${target}_fuzz" && -d "$dir/corpus/$target" ]] || "$root/scripts/fuzz_build.sh"
work="$dir/work/$target"
findings="$dir/findings/$target"
mkdir -p "$work" "$findings"
kept=()
[[ -d "$root/fuzz/corpus/$target" ]] && kept=("$root/fuzz/corpus/$target")
ASAN_OPTIONS=detect_leaks=0 exec "$dir/${target}_fuzz" -max_total_time="$seconds" -max_len=65536 \
  -print_final_stats=1 -artifact_prefix="$findings/" "$work" "$dir/corpus/$target/seeds" "$dir/corpus/$target/repro" "${kept[@]}"
