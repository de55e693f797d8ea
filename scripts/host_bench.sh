#!/usr/bin/env bash
# host_bench.sh [run]: builds, for the host's own 64-bit ABI, the benchmarks that
# measure our code against a reference program or library in the same run (the
# movie video decoder against the reference decoder, the sound renderer's render
# call, PRS expansion against zlib and LZ4, the byte-swap guard against a plain
# swap loop, console texture conversion against a copy of its output), with the
# tests that check those modules' results in that build.
#
# The game itself is a 32-bit program. Where the kernel cannot start 32-bit
# programs (see bootstrap.sh), they run through a user-mode emulator that slows
# some instructions far more than others, so ratios measured there say little.
# These modules keep no 32-bit layout of their own and build unchanged for the
# host, which gives figures of native speed; the 32-bit build stays the one that
# ships. With `run`, the tests run first and then every benchmark.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build/host"
mkdir -p "$out/obj"
cxx=${CXX:-g++}
flags=(-std=c++20 -O2 -DNDEBUG -msse2 -fwrapv -fno-strict-aliasing -ffunction-sections -fdata-sections
  -I"$root" -I"$root/tests" -I"$root/platform")

mpv=(cri/sofdec/mpv/mpv.cpp cri/sofdec/mpv/mpv_dct.cpp cri/sofdec/mpv/mpv_fno.cpp cri/sofdec/mpv/mpv_mc.cpp
  cri/sofdec/mpv/mpv_vlc.cpp cri/sofdec/cft.cpp cri/adx/sj.cpp cri/adx/sj_ring.cpp cri/adx/cri_error.cpp
  platform/win_sync.cpp)
audio=($(cd "$root" && ls cri/audio/*.cpp cri/base/*.cpp cri/adx/*.cpp)
  tools/fixture/adx_encoder.cpp tools/fixture/utf_writer.cpp
  platform/win_sync.cpp platform/crt.cpp platform/win_thread.cpp platform/win_debug.cpp port/qtx_path.cpp)
# The pixel conversions only: the device half of the texture code is left out
# by the linker's section collection.
texdecode=(port/vx_texdecode.cpp platform/d3d9/d3d9_formats.cpp platform/crt.cpp tools/fixture/texture_writer.cpp)
# name|libraries|sources
targets=(
  "mpv_bench|-lbenchmark -lbenchmark_main|${mpv[*]} bench/mpv_bench.cpp"
  "mpv_test|-lgtest -lgtest_main|${mpv[*]} tools/fixture/mpeg_video_writer.cpp tests/cri/mpv_test.cpp
    tests/cri/mpv_picture_test.cpp tests/cri/mpv_reference_test.cpp tests/cri/cft_test.cpp"
  "sound_renderer_bench|-lbenchmark -lbenchmark_main|${audio[*]} bench/sound_renderer_bench.cpp"
  "sound_renderer_test|-lgtest -lgtest_main|${audio[*]} tests/cri/sr_renderer_test.cpp
    tests/cri/sr_mixer_test.cpp tests/cri/sr_effect_test.cpp"
  "prs_bench|-lbenchmark -lbenchmark_main -lz -llz4|port/prs.cpp tools/fixture/prs_compress.cpp
    tools/fixture/sample_data.cpp bench/prs_bench.cpp"
  "prs_test|-lgtest -lgtest_main|port/prs.cpp tools/fixture/prs_compress.cpp tools/fixture/sample_data.cpp
    tests/port/prs_test.cpp"
  "swap_bench|-lbenchmark -lbenchmark_main|port/vx_swap.cpp platform/crt.cpp bench/swap_bench.cpp"
  "swap_test|-lgtest -lgtest_main|port/vx_swap.cpp platform/crt.cpp tests/port/vx_swap_test.cpp"
  "texdecode_bench|-lbenchmark -lbenchmark_main|${texdecode[*]} bench/texdecode_bench.cpp"
  "vx_texdecode_test|-lgtest -lgtest_main|${texdecode[*]} tests/port/vx_texdecode_test.cpp"
)

object() { local s=${1//\//_}; echo "$out/obj/${s%.cpp}.o"; }

# Every source once, a few at a time.
declare -A seen=()
jobs=${KORVALE_JOBS:-$(nproc)}
running=0
for t in "${targets[@]}"; do
  for s in ${t##*|}; do
    [[ -n ${seen[$s]:-} ]] && continue
    seen[$s]=1
    "$cxx" "${flags[@]}" -c "$root/$s" -o "$(object "$s")" &
    if (( ++running >= jobs )); then wait -n; running=$((running - 1)); fi
  done
done
while (( running > 0 )); do wait -n; running=$((running - 1)); done

for t in "${targets[@]}"; do
  name=${t%%|*}
  rest=${t#*|}
  libs=${rest%%|*}
  objects=()
  for s in ${t##*|}; do objects+=("$(object "$s")"); done
  # shellcheck disable=SC2086
  "$cxx" "${objects[@]}" -o "$out/$name" -Wl,--gc-sections $libs -lpthread
done
echo "host_bench: built in $out"

if [[ ${1:-} == run ]]; then
  for t in mpv_test sound_renderer_test prs_test swap_test vx_texdecode_test; do "$out/$t"; done
  for b in mpv_bench sound_renderer_bench prs_bench swap_bench texdecode_bench; do "$out/$b"; done
fi
