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

need=(cmake ninja-build g++ python3 hyperfine time nlohmann-json3-dev)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -ne 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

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
# The base must read as whole, or the timing means nothing.
(cd "$work" && "$dump" --check MSGS/GENERAL.DAT)

# --- time: --check against cat of .DAT and .BIN ------------------------------------------------
(cd "$work" && hyperfine -N --style basic --export-json "$out/dump-check.json" "${runs[@]}" \
  -n cat "cat MSGS/GENERAL.DAT MSGS/GENERAL.BIN" \
  -n check "$dump --check MSGS/GENERAL.DAT") | tee "$out/dump-check.log"

# --- peak memory (KiB) and wall time of one run, from /usr/bin/time ----------------------------
peak() {
  (cd "$work" && /usr/bin/time -f '%M %e' -o "$out/dump-time.txt" "$@" >/dev/null) || true
  tail -n 1 "$out/dump-time.txt"
}
read -r cat_kib _ < <(peak cat MSGS/GENERAL.DAT MSGS/GENERAL.BIN)
read -r check_kib _ < <(peak "$dump" --check MSGS/GENERAL.DAT)
# --json writes every text; 2 GiB of NUL bytes become 12 GiB of "\u0000", thrown away here.
read -r json_kib json_seconds < <(peak "$dump" --json MSGS/GENERAL.DAT)
headers=$(($(stat -c %s "$work/MSGS/GENERAL.DAT") / 582))

python3 - "$out/dump-check.json" "$headers" "$cat_kib" "$check_kib" "$json_kib" "$json_seconds" \
  <<'PY' | tee "$out/dump-check.md"
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
headers, cat_kib, check_kib, json_kib = map(int, sys.argv[2:6])
json_s = float(sys.argv[6])
c, k = r["cat"]["median"], r["check"]["median"]
size = headers * (582 + 30000)
print("| %d headers over a sparse 2 GiB .BIN | median wall time | peak memory |" % headers)
print("|---|---|---|")
print("| cat GENERAL.DAT GENERAL.BIN | %.0f ms (%.1f GB/s) | %d KiB |"
      % (c * 1000, size / c / 1e9, cat_kib))
print("| tovak-dump --check | %.0f ms (%.2f x cat) | %d KiB (%.1f bytes per header above cat) |"
      % (k * 1000, k / c, check_kib, (check_kib - cat_kib) * 1024 / headers))
print("| tovak-dump --json > /dev/null (one run) | %.1f s | %d KiB |" % (json_s, json_kib))
PY
rm -rf "$work"
