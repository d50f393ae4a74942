#!/usr/bin/env bash
# The cost of repairing a large message base against reading it: a base of 2 KB texts (BENCH_MB of
# .BIN, 512 MB by default) whose last text was lost to NUL bytes while the spool holds its whole
# copy, repaired by tovak-dump --repair (the .DAT read twice, the .BIN read once and written once,
# flushed, swapped in), against reading the .DAT and the .BIN once (`cat` to /dev/null) and against
# `cp` of the .BIN with a flush. Not a test: nothing here fails on a slow figure. Results in
# build/bench-results/base-repair.txt.
#
# Usage: bash bench/base_repair.sh                 (builds the release programs in build/bench-release)
#        BENCH_BIN=build/release bash bench/base_repair.sh   with programs already built there
set -euo pipefail

cd "$(dirname "$0")/.."
root=$PWD
work=${BENCH_DIR:-/tmp/tvb-base-repair}
mb=${BENCH_MB:-512}
. bench/repair_common.sh
dat=$(find "$work" -name GENERAL.DAT | head -n 1)
base=${dat%.DAT}
# The posted message again and again, each header naming its own text and number; the last text
# lost to NUL bytes, its whole entry in the spool.
python3 - "$base" "$work/DATA/SPOOL.NET" "$mb" <<'PY'
import struct, sys
base, spool, mb = sys.argv[1], sys.argv[2], int(sys.argv[3])
header = bytearray(open(base + ".DAT", "rb").read()[:582])
text = open(base + ".BIN", "rb").read()
count = mb * (1 << 20) // len(text)
with open(base + ".DAT", "wb") as dat, open(base + ".BIN", "wb") as bin_:
    for i in range(count):
        struct.pack_into("<i", header, 256, i + 1)
        struct.pack_into("<i", header, 478, i * len(text) + 1)
        dat.write(header)
        bin_.write(text if i + 1 < count else bytes(len(text)))
open(spool, "wb").write(bytes(header) + text)
PY
size=$(stat -c %s "$base.BIN")
records=$(($(stat -c %s "$base.DAT") / 582))
sync
echo 3 >/proc/sys/vm/drop_caches 2>/dev/null || true
read=$(timed bash -c "cat '$base.DAT' '$base.BIN' >/dev/null")
echo 3 >/proc/sys/vm/drop_caches 2>/dev/null || true
copy=$(timed bash -c "cp '$base.BIN' '$work/copy' && sync -d '$work/copy'")
rm -f "$work/copy"
echo 3 >/proc/sys/vm/drop_caches 2>/dev/null || true
status=0
repair=$(cd "$work" && timed "$bin/tovak-dump" --repair "${dat#"$work"/}") || status=$?
(cd "$work" && "$bin/tovak-dump" --check "${dat#"$work"/}" | tail -n 1)
{
  echo "base of $records messages, a .BIN of $size bytes, its last text lost (repair status $status)"
  echo "read .DAT and .BIN:    ${read} s"
  echo "cp and flush of .BIN:  ${copy} s"
  echo "tovak-dump --repair:   ${repair} s"
} | tee "$out/base-repair.txt"
rm -rf "$work"
