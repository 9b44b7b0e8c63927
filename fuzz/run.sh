#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/, makes their seed inputs from
# samples/, and runs each target for the given number of seconds (default 60).
#
#   fuzz/run.sh [seconds]
#
# Inputs that find new paths are kept in fuzz-corpus/<target>/ (not committed),
# so later runs go on from there. Any crash, sanitizer report, leak, hang
# (10 s per input) or breach of the memory limits fails the run; the input that
# caused it is saved in build-fuzz/artifacts/ and its report in build-fuzz/logs/.
set -euo pipefail
seconds=${1:-60}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: fuzz/run.sh [seconds]" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/setup_packages.sh"
ombix_install_packages clang libclang-rt-14-dev "${OMBIX_BUILD_PACKAGES[@]}"

build="$root/build-fuzz"
# The whole configuration, test suite included, so that every target keeps
# building in a fuzz build too.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DOMBIX_FUZZ=ON -DOMBIX_WERROR=ON >/dev/null
cmake --build "$build"

rm -rf "$build/seeds"
"$build/fuzz/make_seeds" "$root/samples" "$build/seeds"
mkdir -p "$build/artifacts" "$build/logs"

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
for target in decoder encoder round_trip; do
  corpus="$root/fuzz-corpus/$target"
  log="$build/logs/fuzz_$target.log"
  mkdir -p "$corpus"
  echo "== fuzz_$target for $seconds s"
  if "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 \
      -malloc_limit_mb=1024 -timeout=10 -max_len=4096 -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/fuzz_$target-" "$corpus" "$build/seeds/$target" \
      >"$log" 2>&1; then
    grep -E "^#[0-9]+[[:space:]]+DONE" "$log" || true
    grep -E "^stat::number_of_executed_units" "$log" || true
  else
    failed+=("fuzz_$target")
    echo "fuzz_$target FAILED; its report ($log):"
    # From the first line of the report on: the sanitizer's or libFuzzer's
    # headline, the stack, and where the input was saved.
    report=$(grep -n -m1 -E "ERROR|runtime error|fuzz check failed|deadly signal|ALARM" "$log" | cut -d: -f1)
    tail -n +"${report:-1}" "$log" | grep -v -E "^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse)" | head -n 80
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "failed: ${failed[*]}"
  exit 1
fi
echo "all fuzz targets ran clean"
