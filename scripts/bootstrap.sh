#!/usr/bin/env bash
# bootstrap.sh [i386]: installs the Debian packages the build needs. Does nothing
# when everything is already present. The game, its tests, the fuzz targets and the
# benchmarks build for the host's own x86-64; with `i386`, the packages of the
# 32-bit flavour (its compiler support and the i386 multiarch libraries) too.
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config
  lld  # links the several hundred test programs in a fraction of the default linker's time
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libosmesa6-dev libgl-dev
  libtinyxml2-dev libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core fonts-vlgothic  # the text surfaces' Latin and Japanese faces
  xvfb xauth libxtst6  # the whole-program runs under a virtual display, keys sent through its test extension
  xfonts-base  # the message boxes' fonts (the quit question, the error box)
  # zlib and LZ4: the PRS benchmark's references only; nothing else links them.
  zlib1g-dev liblz4-dev
  ffmpeg  # the reference decoder of the Layer II tests and the sample tree's movie
  clang-14 libclang-rt-14-dev  # the fuzz build: clang and its sanitizer runtimes
  clang-format)  # the test command checks the tree's formatting
i386_packages=(g++-multilib
  libsdl2-dev:i386 libsdl2-image-dev:i386 libsdl2-ttf-dev:i386 libosmesa6-dev:i386 libgl-dev:i386
  libtinyxml2-dev:i386 libgtest-dev:i386 libgmock-dev:i386)
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"

native=$(dpkg --print-architecture)

# The packages missing of those named. A package installed for several
# architectures (pkg-config, for one, when the 32-bit flavour's packages are
# there) has one status line for each: a plain name counts as installed when its
# line for this machine's own architecture (or for every architecture) says so;
# a name with an architecture ("libgl-dev:i386") names its one line.
install_missing() {
  local missing=() p arches arch found lines
  lines=$'\n'$(dpkg-query -W -f='${Package} ${Architecture} ${Status}\n' "$@" 2>/dev/null || true)$'\n'
  for p in "$@"; do
    arches=("$native" all)
    [[ "$p" == *:* ]] && arches=("${p##*:}")
    found=0
    for arch in "${arches[@]}"; do
      [[ "$lines" == *$'\n'"${p%%:*} $arch install ok installed"$'\n'* ]] && found=1
    done
    ((found)) || missing+=("$p")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  if [[ "${missing[*]}" == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

install_missing "${packages[@]}"
if [[ ${1:-} == i386 ]]; then
  install_missing "${i386_packages[@]}"
fi
