#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan and UBSan) in build/fuzz and runs each for a bounded
# time on a scratch copy of its committed seed corpus, so the repository is not modified.
#
# Usage: bash fuzz/run.sh [seconds per target, default 30] [target ...]
# Prints per target the runs done; exits non-zero when any target finds a crash or a failed
# property. A finding's input is kept as build/fuzz/findings/<target>/crash-*: fix the fault and
# add the input to fuzz/corpus/<target>/ as a regression case.
set -euo pipefail

cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] ||
  targets=(fuzz_get_param fuzz_numbers fuzz_strings fuzz_normalize_time fuzz_records fuzz_spool_tail
    fuzz_spool_repair fuzz_base_repair)

build=$root/build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DTOVAK_FUZZ=ON -DTOVAK_TESTS=OFF \
  -DCMAKE_BUILD_TYPE= >/dev/null
cmake --build "$build" --target "${targets[@]}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
for target in "${targets[@]}"; do
  corpus=$scratch/$target
  findings=$build/findings/$target
  mkdir -p "$corpus" "$findings"
  cp fuzz/corpus/"$target"/* "$corpus"/ 2>/dev/null || true
  log=$build/$target.log
  status=0
  # -rss_limit_mb bounds memory; a leak or a timeout counts as a finding too.
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$log" | tail -n 1)
  if [ "$status" -eq 0 ]; then
    printf '%-22s ok: %s runs in %ss, corpus %s inputs\n' "$target" "${runs:-?}" "$seconds" \
      "$(ls "$corpus" | wc -l)"
  else
    printf '%-22s FINDING (exit %d), log: %s\n' "$target" "$status" "${log#"$root"/}"
    grep -E 'ERROR|property failed|runtime error|Test unit written' "$log" | head -n 5 | sed 's/^/   /'
    failed=$((failed + 1))
  fi
done
[ "$failed" -eq 0 ] || { echo "fuzz: $failed target(s) with findings"; exit 1; }
echo "fuzz: no findings"
