#!/usr/bin/env bash
# Builds ombix and runs the whole test suite.
#   tools/test.sh              Release build in build/
#   tools/test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build in build-sanitize/,
#                              without the large-image tests (label "large")
#   tools/test.sh --portable   Release build of the plain code paths instead of the SSE2 ones
#                              (OMBIX_PORTABLE) in build-portable/, without the large-image tests
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/setup_packages.sh"
ombix_install_packages "${OMBIX_BUILD_PACKAGES[@]}" libbenchmark-dev strace

build="$root/build" options=(-DCMAKE_BUILD_TYPE=Release) select=()
case "${1:-}" in
  "") ;;
  --sanitize)
    build="$root/build-sanitize" options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DOMBIX_SANITIZE=ON)
    # The large-image tests measure the programs' memory, which the sanitizers
    # change beyond recognition; they run in the plain build only.
    select=(-LE large)
    ;;
  --portable)
    # The large-image tests check memory and the largest sizes, which the
    # plain paths do not change; the rest of the suite covers those paths.
    build="$root/build-portable" options=(-DCMAKE_BUILD_TYPE=Release -DOMBIX_PORTABLE=ON)
    select=(-LE large)
    ;;
  *)
    echo "usage: tools/test.sh [--sanitize | --portable]" >&2
    exit 2
    ;;
esac
cmake -S "$root" -B "$build" -G Ninja -DOMBIX_WERROR=ON -DOMBIX_BENCH=ON "${options[@]}" >/dev/null
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "${select[@]}"
