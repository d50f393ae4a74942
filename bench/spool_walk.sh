#!/usr/bin/env bash
# The cost of walking the spool before each post: a post onto a spool of 10,000 entries (2 KB
# texts, 26 MB) against the same post onto an empty spool. The walk reads the spool in 64 KiB
# blocks to find the end of its last whole entry. Not a test: nothing here fails on a slow figure.
# Results in build/bench-results/spool-walk.*.
#
# Usage: bash bench/spool_walk.sh                 (builds the release program in build/bench-release)
#        BENCH_BIN=build/release bash bench/spool_walk.sh   with programs already built there
#        BENCH_QUICK=1 bash bench/spool_walk.sh   fewer runs
set -euo pipefail

cd "$(dirname "$0")/.."
root=$PWD
out=$root/build/bench-results
work=/tmp/tvb-spool
mkdir -p "$out"

bash scripts/apt-need.sh cmake ninja-build g++ python3 hyperfine
if [ -n "${BENCH_BIN:-}" ]; then
  bin=$(cd "$BENCH_BIN" && pwd)
else
  bin=$root/build/bench-release
  cmake -S . -B "$bin" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVAK_TESTS=OFF >/dev/null
  cmake --build "$bin" --target tovak tovak-fixture >/dev/null
fi
if [ -n "${BENCH_QUICK:-}" ]; then
  runs=(--warmup 3 --runs 20)
else
  runs=(--warmup 10 --runs 100)
fi

# A board whose spool holds 10,000 entries of one real header with a 2 KB text each.
rm -rf "$work"
"$bin/tovak-fixture" "$work" >/dev/null
head -c 2048 /dev/zero | tr '\0' 'x' >"$work/NEWS.TXT"
(cd "$work" && "$bin/tovak" /FILE=NEWS.TXT /DB=GENERAL >/dev/null)
python3 - "$work/DATA/SPOOL.NET" "$work/spool-10000" <<'PY'
import sys
entry = open(sys.argv[1], "rb").read()
with open(sys.argv[2], "wb") as f:
    for _ in range(10000):
        f.write(entry)
PY
cp -a "$work/MSGS" "$work/msgs0"
# Each run posts onto the same base and spool: put back before every run. The files are a minute
# old, as a spool the board last wrote a while ago.
for size in empty 10000; do
  cat >"$work/reset-$size.sh" <<RESET
cp -a $work/msgs0/. $work/MSGS/
$( [ $size = empty ] && echo ": >$work/DATA/SPOOL.NET" || echo "cp $work/spool-10000 $work/DATA/SPOOL.NET")
touch -d '1 minute ago' $work/DATA/SPOOL.NET
sync
RESET
done
bash "$work/reset-10000.sh"
(cd "$work" && "$bin/tovak" /FILE=NEWS.TXT /DB=GENERAL | tr -d '\r' | tail -n 1)
[ ! -s "$work/KQZERROR.LOG" ] || { cat "$work/KQZERROR.LOG"; exit 1; }
(cd "$work" && hyperfine -N --style basic --export-json "$out/spool-walk.json" "${runs[@]}" \
  -n empty --prepare "bash $work/reset-empty.sh" "$bin/tovak /FILE=NEWS.TXT /DB=GENERAL" \
  -n 10000 --prepare "bash $work/reset-10000.sh" "$bin/tovak /FILE=NEWS.TXT /DB=GENERAL") |
  tee "$out/spool-walk.log"
# The reads of one post onto the full spool.
bash "$work/reset-10000.sh"
(cd "$work" && strace -f -c -e trace=pread64,read -o "$out/spool-walk-reads.txt" \
  "$bin/tovak" /FILE=NEWS.TXT /DB=GENERAL >/dev/null)
cat "$out/spool-walk-reads.txt"
