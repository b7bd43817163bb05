#!/usr/bin/env bash
# Configures and builds the plug-in, the stand-in host and the tests: the 32-bit build into
# build/, the 64-bit build into build64/, and prints the product DLL's SHA-256. With "bench", the
# benchmarks as well, which the tests do not need.
# Usage: build.sh [32|64] [bench] (no build named: both).
set -euo pipefail
zaq_script=build.sh
source "$(dirname "$0")/build-kind.sh"
source "$zaq_root/scripts/run-guard.sh"

build() {
  local bits=$1 dir options home
  dir=$(zaq_build_dir "$bits")
  zaq_lock "$dir"
  if [ "$bits" = 32 ]; then
    options=(-DCMAKE_TOOLCHAIN_FILE="$zaq_root/cmake/toolchain-i686-mingw.cmake")
  else
    # The 64-bit build's tests also check the 32-bit product DLL's image.
    options=(-DCMAKE_TOOLCHAIN_FILE="$zaq_root/cmake/toolchain-x86_64-mingw.cmake"
      -DZAQ_PRODUCT_DLL="$(zaq_build_dir 32)/ZAQ.ZAQ")
  fi
  # A build folder configured for another source folder (the clone was moved or copied) would
  # fail, or build the other folder's sources: configure it afresh.
  if [ -f "$dir/CMakeCache.txt" ]; then
    home=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$dir/CMakeCache.txt")
    if [ "$home" != "$zaq_root" ]; then
      echo "build.sh: $dir was configured for ${home:-an unknown folder}; configuring it for $zaq_root"
      rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
    fi
  fi
  zaq_googletest "$bits"
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    echo "== Configuring the $bits-bit build in $dir"
    zaq_run cmake -S "$zaq_root" -B "$dir" "${options[@]}" -DCMAKE_BUILD_TYPE=Release \
      -DZAQ_GTEST_DIR="$zaq_gtest_dir" >/dev/null
  elif ! grep -qx "ZAQ_GTEST_DIR:PATH=$zaq_gtest_dir" "$dir/CMakeCache.txt"; then
    zaq_run cmake "$dir" -DZAQ_GTEST_DIR="$zaq_gtest_dir" >/dev/null
  fi
  echo "== Building the $bits-bit build in $dir"
  zaq_run cmake --build "$dir" -j"$(nproc)"
  if [ -n "$bench" ]; then
    echo "== Building the $bits-bit benchmarks"
    zaq_run cmake --build "$dir" -j"$(nproc)" --target ZAQ_BENCH bench_size_order bench_platform bench_reading \
      bench_text_length
  fi
  if [ "$bits" = 32 ]; then
    echo "== ZAQ.ZAQ (32-bit, built by i686-w64-mingw32-g++-posix $(i686-w64-mingw32-g++-posix -dumpversion)): SHA-256 $(sha256sum "$dir/ZAQ.ZAQ" | cut -d' ' -f1)"
  fi
}

bits=both bench=
for word in "$@"; do
  case $word in
    32 | 64) bits=$word ;;
    bench) bench=1 ;;
    *) echo "usage: build.sh [32|64] [bench]" >&2; exit 2 ;;
  esac
done
case $bits in
  32 | 64) build "$bits" ;;
  both) build 32 && build 64 ;;
esac
