#!/usr/bin/env bash
# Installs the Debian packages the build needs (i386 multiarch). Does nothing when
# everything is already present.
set -euo pipefail
host=$(dpkg --print-architecture)
packages=(g++-multilib cmake ninja-build pkg-config
  libsdl2-dev:i386 libsdl2-image-dev:i386 libsdl2-ttf-dev:i386 libosmesa6-dev:i386 libgl-dev:i386
  libtinyxml2-dev:i386 libgtest-dev:i386 libgmock-dev:i386 libbenchmark-dev:i386
  fonts-dejavu-core fonts-vlgothic  # the text surfaces' Latin and Japanese faces
  lib32asan8 lib32ubsan1 xvfb xauth
  # zlib and LZ4: the PRS benchmark's references only; nothing else links them.
  zlib1g-dev:i386 liblz4-dev:i386
  ffmpeg  # the reference decoder of the Layer II tests (native build)
  # scripts/host_bench.sh: the host's own (64-bit) build of the benchmarks that
  # compare with a reference, for machines that run 32-bit programs only emulated.
  libbenchmark-dev:$host libgtest-dev:$host zlib1g-dev:$host liblz4-dev:$host
  clang-14 libclang-rt-14-dev)  # the fuzz build: clang and its runtimes, 32-bit ones included
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"

install_missing() {
  local missing=() p status
  for p in "$@"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

install_missing "${packages[@]}"

# Some x86-64 kernels (virtual machines among them) cannot start 32-bit programs
# ("Exec format error"). There the 32-bit build runs through the user-mode
# emulator, registered for i386 executables with the kernel's binfmt_misc. The
# build scripts read the marker below and leave out what cannot run there.
root=$(cd "$(dirname "$0")/.." && pwd)
marker="$root/build/i386-emulated"
mkdir -p "$root/build"
misc=/proc/sys/fs/binfmt_misc
emulated=0
for entry in korvale-i386 qemu-i386; do
  [[ -e $misc/$entry ]] && emulated=1
done
probe_dir=$(mktemp -d)
trap 'rm -rf "$probe_dir"' EXIT
printf 'int main(void) { return 0; }\n' > "$probe_dir/probe.c"
gcc -m32 "$probe_dir/probe.c" -o "$probe_dir/probe"
if [[ $emulated == 0 ]] && ! "$probe_dir/probe" 2>/dev/null; then
  install_missing qemu-user-static
  [[ -e $misc/register ]] || $sudo mount -t binfmt_misc binfmt_misc "$misc"
  magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  echo ":korvale-i386:M::$magic:$mask:/usr/bin/qemu-i386-static:F" | $sudo tee "$misc/register" >/dev/null
  emulated=1
fi
"$probe_dir/probe" || { echo "bootstrap: 32-bit programs cannot run on this machine" >&2; exit 1; }
if [[ $emulated == 1 ]]; then
  echo "bootstrap: 32-bit programs run through qemu-i386-static here (no address sanitizer)"
  touch "$marker"
else
  rm -f "$marker"
fi
