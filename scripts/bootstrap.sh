#!/usr/bin/env bash
# Installs the Debian packages the build needs (i386 multiarch). Does nothing when
# everything is already present.
set -euo pipefail
packages=(g++-multilib cmake ninja-build pkg-config
  libsdl2-dev:i386 libsdl2-image-dev:i386 libsdl2-ttf-dev:i386 libosmesa6-dev:i386 libgl-dev:i386
  libtinyxml2-dev:i386 libgtest-dev:i386 libgmock-dev:i386 libbenchmark-dev:i386
  fonts-dejavu-core fonts-vlgothic  # the text surfaces' Latin and Japanese faces
  lib32asan8 lib32ubsan1 xvfb xauth
  # zlib and LZ4: the PRS benchmark's references only; nothing else links them.
  zlib1g-dev:i386 liblz4-dev:i386
  ffmpeg  # the reference decoder of the Layer II tests (native build)
  clang-14 libclang-rt-14-dev)  # the fuzz build: clang and its runtimes, 32-bit ones included
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
