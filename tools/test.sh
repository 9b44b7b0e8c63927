#!/usr/bin/env bash
# Builds ombix and runs the whole test suite.
#   tools/test.sh              Release build in build/
#   tools/test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build in build-sanitize/
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/setup_packages.sh"
ombix_install_packages "${OMBIX_BUILD_PACKAGES[@]}" libbenchmark-dev

build="$root/build" options=(-DCMAKE_BUILD_TYPE=Release)
if [ "${1:-}" = "--sanitize" ]; then
  build="$root/build-sanitize" options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DOMBIX_SANITIZE=ON)
fi
cmake -S "$root" -B "$build" -G Ninja -DOMBIX_WERROR=ON -DOMBIX_BENCH=ON "${options[@]}" >/dev/null
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
