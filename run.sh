#!/usr/bin/env bash
# Builds the game and runs it. Usage: ./run.sh [GAME_DIR]
# GAME_DIR holds resource/gd_PC (default: the current directory). When that tree is
# missing, a sample tree is generated there first. With no display the game renders
# off-screen and stops by itself after KORVALE_FRAMES frames (default 600).
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
game_dir=$(cd "${1:-.}" && pwd)
"$root/scripts/bootstrap.sh"
# Only the game and the sample tree's writer: ./test.sh builds the tests and benchmarks.
"$root/scripts/build.sh" release korvale korvale-fixture
bin="$root/build/release"
if [[ ! -d "$game_dir/resource/gd_PC" ]]; then
  echo "no resource tree in $game_dir: generating the sample tree"
  "$bin/korvale-fixture" sample-tree "$game_dir"
fi
cd "$game_dir"
exec "$bin/korvale"
