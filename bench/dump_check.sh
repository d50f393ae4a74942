#!/usr/bin/env bash
# tovak-dump on a message base near 2 GiB: --check against cat of the same two files (the floor
# for reading them), and the peak memory of --check and --json. The base holds real headers (one
# posted by tovak, copied with each copy's text place, length and sequence number set) over a
# sparse .BIN just under 2 GiB, 30000-byte texts end to end. Not a test: nothing here fails on a
# slow figure. Results in build/bench-results/dump-check.*.
#
# Usage: bash bench/dump_check.sh                  (bench/run.sh calls it at its end)
#        BENCH_QUICK=1 bash bench/dump_check.sh    fewer runs
set -euo pipefail

cd "$(dirname "$0")/.."
root=$PWD
bin=$root/build/bench-release
out=$root/build/bench-results
work=/tmp/tvb-dump
mkdir -p "$out"

bash scripts/apt-need.sh cmake ninja-build g++ python3 hyperfine time nlohmann-json3-dev

cmake -S . -B "$bin" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVAK_TESTS=OFF >/dev/null
cmake --build "$bin" --target tovak tovak-dump tovak-fixture >/dev/null
dump=$bin/tovak-dump

if [ -n "${BENCH_QUICK:-}" ]; then
  runs=(--warmup 1 --runs 3)
else
  runs=(--warmup 2 --min-runs 10)
fi

# --- the base: one real post, its header copied along a sparse 2 GiB .BIN -----------------------
rm -rf "$work"
"$bin/tovak-fixture" "$work" >/dev/null
printf 'Benchmark text\r\n' >"$work/NEWS.TXT"
(cd "$work" && "$bin/tovak" /FILE=NEWS.TXT /DB=GENERAL /SUBJECT=Bench >/dev/null)
python3 - "$work/MSGS/GENERAL.DAT" "$work/MSGS/GENERAL.BIN" <<'PY'
import struct, sys
dat, binf = sys.argv[1], sys.argv[2]
header = bytearray(open(dat, "rb").read()[:582])
text = 30000
count = (2**31 - 1) // text            # texts end to end, the last ending below 2 GiB
with open(dat, "wb") as f:
    for n in range(count):
        struct.pack_into("<i", header, 256, 1000 + n)        # SequenceNumber
        struct.pack_into("<i", header, 478, n * text + 1)    # TextOffset
        struct.pack_into("<i", header, 482, text)            # TextLength
        f.write(header)
with open(binf, "wb") as f:
    f.truncate(count * text)           # sparse: no disk blocks, read back as zeros
print(count, "headers;", count * text, "bytes of text")
PY
ls -ls "$work/MSGS"
# The base must read as whole, or the timing means nothing (its sparse texts are NUL bytes, which
# --check warns of, once per message: only the summary is shown).
(cd "$work" && "$dump" --check MSGS/GENERAL.DAT | tail -n 1)

# --- time: --check against cat of .DAT and .BIN ------------------------------------------------
(cd "$work" && hyperfine -N --style basic --export-json "$out/dump-check.json" "${runs[@]}" \
  -n cat "cat MSGS/GENERAL.DAT MSGS/GENERAL.BIN" \
  -n check "$dump --check MSGS/GENERAL.DAT") | tee "$out/dump-check.log"

# --- peak memory (KiB) and wall time of one run, from /usr/bin/time ----------------------------
peak() {
  (cd "$work" && /usr/bin/time -f '%M %e' -o "$out/dump-time.txt" "$@" >/dev/null) || true
  tail -n 1 "$out/dump-time.txt"
}
headers=$(($(stat -c %s "$work/MSGS/GENERAL.DAT") / 582))
# The first 1000 headers of the same base beside the same .BIN: the difference in peak memory
# between the two is what the headers cost.
head -c $((1000 * 582)) "$work/MSGS/GENERAL.DAT" >"$work/MSGS/SMALL.DAT"
ln -s GENERAL.BIN "$work/MSGS/SMALL.BIN"
read -r cat_kib _ < <(peak cat MSGS/GENERAL.DAT MSGS/GENERAL.BIN)
read -r check_kib _ < <(peak "$dump" --check MSGS/GENERAL.DAT)
read -r small_kib _ < <(peak "$dump" --check MSGS/SMALL.DAT)
# --json writes every text; 2 GiB of NUL bytes become 12 GiB of "\u0000", thrown away here.
read -r json_kib json_seconds < <(peak "$dump" --json MSGS/GENERAL.DAT)

# --- --json on real text: 8000 texts of 30000 bytes (240 MB) written out, against cat ----------
python3 - "$work/MSGS/GENERAL.DAT" "$work/MSGS/TEXT.DAT" "$work/MSGS/TEXT.BIN" <<'PY'
import struct, sys
header = bytearray(open(sys.argv[1], "rb").read()[:582])
line = b"The board is back after the upgrade; new file areas are open. Caf\xe9 \x80 5.\r\n"
text = (line * (30000 // len(line) + 1))[:30000]
with open(sys.argv[2], "wb") as dat, open(sys.argv[3], "wb") as binf:
    for n in range(8000):
        struct.pack_into("<i", header, 478, n * 30000 + 1)
        dat.write(header)
        binf.write(text)
PY
(cd "$work" && hyperfine -N --style basic --export-json "$out/dump-json.json" "${runs[@]}" \
  -n cat "cat MSGS/TEXT.DAT MSGS/TEXT.BIN" \
  -n json "$dump --json MSGS/TEXT.DAT") | tee "$out/dump-json.log"

python3 - "$out/dump-check.json" "$out/dump-json.json" "$headers" "$cat_kib" "$check_kib" \
  "$small_kib" "$json_kib" "$json_seconds" <<'PY' | tee "$out/dump-check.md"
import json, sys
def medians(path):
    return {x["command"]: x["median"] for x in json.load(open(path))["results"]}
r, j = medians(sys.argv[1]), medians(sys.argv[2])
headers, cat_kib, check_kib, small_kib, json_kib = map(int, sys.argv[3:8])
json_s = float(sys.argv[8])
c, k = r["cat"], r["check"]
size = headers * (582 + 30000)
text = 8000 * (582 + 30000)
print("| tovak-dump, release build | median wall time | peak memory |")
print("|---|---|---|")
print("| cat .DAT .BIN: %d headers, sparse 2 GiB .BIN | %.0f ms (%.1f GB/s) | %d KiB |"
      % (headers, c * 1000, size / c / 1e9, cat_kib))
print("| --check, same base | %.0f ms (%.2f x cat) | %d KiB; 1000 headers: %d KiB, so %.1f bytes per header |"
      % (k * 1000, k / c, check_kib, small_kib, (check_kib - small_kib) * 1024 / (headers - 1000)))
print("| --json > /dev/null, same base (NUL texts, one run) | %.1f s | %d KiB |" % (json_s, json_kib))
print("| cat .DAT .BIN: 8000 real texts, 240 MB | %.0f ms | |" % (j["cat"] * 1000))
print("| --json > /dev/null, same base | %.0f ms (%.0f MB/s) | |" % (j["json"] * 1000, text / j["json"] / 1e6))
PY
rm -rf "$work"
