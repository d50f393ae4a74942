#!/usr/bin/env bash
# The cost of repairing a large spool against copying it: a spool of 2 KB entries (BENCH_MB, 512
# MB by default) with an old tear after its first entry, repaired by tovak-dump --repair (read
# once, written once, flushed, swapped in), against `cp` of the same file followed by a flush. Not
# a test: nothing here fails on a slow figure. Results in build/bench-results/spool-repair.txt.
#
# Usage: bash bench/spool_repair.sh                 (builds the release programs in build/bench-release)
#        BENCH_BIN=build/release bash bench/spool_repair.sh   with programs already built there
set -euo pipefail

cd "$(dirname "$0")/.."
root=$PWD
work=${BENCH_DIR:-/tmp/tvb-repair}
mb=${BENCH_MB:-512}
. bench/repair_common.sh
# The entry, then the same entry torn after 100 bytes of its text, then whole entries to BENCH_MB.
python3 - "$work/DATA/SPOOL.NET" "$work/spool-torn" "$mb" <<'PY'
import sys
entry = open(sys.argv[1], "rb").read()
count = int(sys.argv[3]) * (1 << 20) // len(entry)
with open(sys.argv[2], "wb") as f:
    f.write(entry)
    f.write(entry[:582 + 100])
    chunk = entry * 512
    for _ in range(count // 512):
        f.write(chunk)
PY
size=$(stat -c %s "$work/spool-torn")
sync
cp "$work/spool-torn" "$work/DATA/SPOOL.NET"
sync
echo 3 >/proc/sys/vm/drop_caches 2>/dev/null || true
copy=$(timed bash -c "cp '$work/DATA/SPOOL.NET' '$work/copy' && sync -d '$work/copy'")
echo 3 >/proc/sys/vm/drop_caches 2>/dev/null || true
status=0
repair=$(cd "$work" && timed "$bin/tovak-dump" --repair DATA/SPOOL.NET) || status=$?
(cd "$work" && "$bin/tovak-dump" --check DATA/SPOOL.NET | tail -n 1)
{
  echo "spool of $size bytes with an old tear after its first entry"
  echo "cp and flush:          ${copy} s"
  echo "tovak-dump --repair:   ${repair} s"
} | tee "$out/spool-repair.txt"
rm -rf "$work"
