#!/usr/bin/env bash
# Tovak's benchmarks: the cost of one post against the floor of starting a process (and of making
# and flushing the changes a post must flush, byte for byte), the two record scans against cat of the
# same file, and a post into a nearly full message base against a post into an empty one. Prints a table of ratios and writes build/bench-results/ and the scan plot
# docs/scan-time.png. Not part of the tests: nothing here fails on a slow figure.
#
# Usage: bash bench/run.sh            (from anywhere; installs what it needs with apt-get)
#        BENCH_QUICK=1 bash bench/run.sh   fewer runs, for trying the script itself
#        BENCH_POST_ONLY=1 bash bench/run.sh   only the post against its floors
#        BENCH_BASELINE=/path/to/older/tovak bash bench/run.sh   also count the system calls of
#                                            an older static build's post, for the table
set -euo pipefail

cd "$(dirname "$0")/.."
root=$PWD
bin=$root/build/bench-release
out=$root/build/bench-results
# The boards live under a short root: the board's directory fields hold 40 characters.
work=/tmp/tvb
mkdir -p "$out"

# --- what the benchmarks need -------------------------------------------------------------------
bash scripts/apt-need.sh cmake ninja-build g++ gcc libc6-dev python3 hyperfine valgrind gnuplot-nox time strace file

# --- the programs: the release build in a directory of its own, and the static floors -----------
cmake -S . -B "$bin" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVAK_TESTS=OFF >/dev/null
cmake --build "$bin" --target tovak tovak-fixture >/dev/null
gcc -O2 -static -o "$bin/noop" bench/noop.c
gcc -O2 -static -o "$bin/flush_floor" bench/flush_floor.c
tovak=$bin/tovak
file "$tovak" | grep -q 'statically linked' || { echo "bench: $tovak is not static" >&2; exit 1; }
# The same program with the C library shared (TOVAK_DYNAMIC_LIBC, the frozen-clock test build),
# for comparison: what the dynamic loader costs.
dynamic_bin=$root/build/bench-dynamic
cmake -S . -B "$dynamic_bin" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVAK_TESTS=OFF \
  -DTOVAK_DYNAMIC_LIBC=ON >/dev/null
cmake --build "$dynamic_bin" --target tovak >/dev/null

# The post against the flush floors: rounds of runs_per_round runs of each, the three taking turns
# at going first, so that a slow spell of the machine falls on all; the table quotes the round
# whose ratio is the median.
rounds=15
runs_per_round=20
if [ -n "${BENCH_QUICK:-}" ]; then
  rounds=3
  runs_per_round=10
  post_runs=(--warmup 5 --runs 30)
  scan_runs=(--warmup 1 --runs 5)
  mem_runs=3
else
  post_runs=(--warmup 30 --runs 300)
  scan_runs=(--warmup 3 --min-runs 15)
  mem_runs=15
fi

# Lays a fresh fixture board with a 2 KB text to post (NEWS.TXT, CR LF lines) in $1.
lay_board() {
  rm -rf "$1"
  "$bin/tovak-fixture" "$1"
  python3 - "$1/NEWS.TXT" <<'EOF'
import sys
line = b"The board is back after the upgrade; new file areas are open.   "  # 64 characters
with open(sys.argv[1], "wb") as f:
    f.write((line[:62] + b"\r\n") * 32)                                   # 2048 bytes
EOF
}

# Checks that a command run in board $1 closes with line $2 (the console lines end in CR LF).
expect_line() {
  local board=$1 line=$2
  shift 2
  local got
  got=$(cd "$board" && "$@" | tr -d '\r' | tail -n 1)
  [ "$got" = "$line" ] || { echo "bench: expected \"$line\", got \"$got\" from $*" >&2; exit 1; }
}

# hyperfine, without a shell in between, from board directory $1; JSON to $out/$2.json.
bench() {
  local board=$1 name=$2
  shift 2
  (cd "$board" && hyperfine -N --style basic --export-json "$out/$name.json" "$@") \
    >"$out/$name.log" 2>&1 || { cat "$out/$name.log"; exit 1; }
}

# Peak resident set in KiB (the largest of several runs), from /usr/bin/time -f %M in board $1.
# $2 is a command run before each measured run (the board reset), or "".
peak_kib() {
  local board=$1 reset=$2 peak=0 kib
  shift 2
  for _ in $(seq "$mem_runs"); do
    [ -z "$reset" ] || bash "$reset"
    (cd "$board" && /usr/bin/time -f %M -o "$out/time.txt" "$@" >/dev/null)
    kib=$(tail -n 1 "$out/time.txt")
    [ "$kib" -le "$peak" ] || peak=$kib
  done
  echo "$peak"
}

# Instructions of the whole process (callgrind's total Ir) for a command run in board $1.
instructions() {
  local board=$1
  shift
  (cd "$board" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null) |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

post=(/FILE=NEWS.TXT /DB=GENERAL /FROM=Sysop '/SUBJECT=News for $date at $time')
post_cmd="$tovak ${post[*]@Q}"
dynamic_cmd="$dynamic_bin/tovak ${post[*]@Q}"

# --- 1. a complete post against the floor of starting a process ---------------------------------
echo "1/4 post against the static no-op and the flush floor"
# The measured post is the second into the base: the board is kept as it was after a first post
# (in p0, a copy whose records still name p) and put back before every run. A first post would
# create the base, which an operator's post mostly does not.
lay_board "$work/p"
expect_line "$work/p" "Message successfully posted." "$tovak" "${post[@]}"
rm -rf "$work/p0"
cp -a "$work/p" "$work/p0"
# Each reset ends with sync: the first flush after it would otherwise write out the files the reset
# copied, and the run measured would pay for them.
cat >"$work/reset-p.sh" <<EOF
rm -f $work/p/MSGS/* $work/p/DATA/SPOOL.NET $work/p/KQZERROR.LOG
cp -a $work/p0/. $work/p/
sync
EOF
bash "$work/reset-p.sh"
expect_line "$work/p" "Message successfully posted." "$tovak" "${post[@]}"
# The system calls of one post, and from them how often it flushes (fdatasync, and fsync of a
# folder). The floor makes the same flushed changes: the sequence number written over, then the
# text, the header and the spool entry appended, each as long as the post's own.
bash "$work/reset-p.sh"
(cd "$work/p" && strace -f -c -o "$out/post-syscalls.txt" "$tovak" "${post[@]}" >/dev/null)
syscalls=$(awk '$NF == "total" {print $4}' "$out/post-syscalls.txt")
post_flushes=$(awk '$NF == "fdatasync" || $NF == "fsync" {n += $4} END {print n + 0}' \
  "$out/post-syscalls.txt")
[ "$post_flushes" -eq 4 ] || { echo "bench: the post flushed $post_flushes times, not 4" >&2; exit 1; }
grown() { echo $(($(stat -c %s "$work/p/$1") - $(stat -c %s "$work/p0/$1"))); }
floor_changes="=4 +$(grown MSGS/GENERAL.BIN) +$(grown MSGS/GENERAL.DAT) +$(grown DATA/SPOOL.NET)"
spool_bytes=$(stat -c %s "$work/p/DATA/SPOOL.NET")
baseline_syscalls=null
if [ -n "${BENCH_BASELINE:-}" ]; then
  bash "$work/reset-p.sh"
  (cd "$work/p" && strace -f -c -o "$out/baseline-syscalls.txt" "$BENCH_BASELINE" "${post[@]}" \
    >/dev/null)
  baseline_syscalls=$(awk '$NF == "total" {print $4}' "$out/baseline-syscalls.txt")
fi
rm -rf "$work/floor" "$work/small-floor"
mkdir -p "$work/floor" "$work/small-floor"
flush_cmd="$bin/flush_floor $work/floor $floor_changes"
# The floor of earlier tables, for comparison: four appends of 30 bytes, which seldom take a block.
small_cmd="$bin/flush_floor $work/small-floor +30 +30 +30 +30"
sync
bench "$work/p" post "${post_runs[@]}" --prepare "bash $work/reset-p.sh" \
  -n noop "$bin/noop" -n post "$post_cmd" -n dynamic "$dynamic_cmd"
for round in $(seq "$rounds"); do
  case $((round % 3)) in
    1) order=(-n flush "$flush_cmd" -n post "$post_cmd" -n small "$small_cmd") ;;
    2) order=(-n post "$post_cmd" -n small "$small_cmd" -n flush "$flush_cmd") ;;
    *) order=(-n small "$small_cmd" -n flush "$flush_cmd" -n post "$post_cmd") ;;
  esac
  bench "$work/p" "round-$round" --warmup 2 --runs "$runs_per_round" \
    --prepare "bash $work/reset-p.sh" "${order[@]}"
done
rm -rf "$work/floor" "$work/small-floor"
bash "$work/reset-p.sh"
post_ir=$(instructions "$work/p" "$tovak" "${post[@]}")
bash "$work/reset-p.sh"
dynamic_ir=$(instructions "$work/p" "$dynamic_bin/tovak" "${post[@]}")
noop_ir=$(instructions "$work/p" "$bin/noop")
post_kib=$(peak_kib "$work/p" "$work/reset-p.sh" "$tovak" "${post[@]}")
dynamic_kib=$(peak_kib "$work/p" "$work/reset-p.sh" "$dynamic_bin/tovak" "${post[@]}")
noop_kib=$(peak_kib "$work/p" "" "$bin/noop")
cat >"$out/post-counts.json" <<EOF
{"post_ir": $post_ir, "dynamic_ir": $dynamic_ir, "noop_ir": $noop_ir,
 "post_kib": $post_kib, "dynamic_kib": $dynamic_kib, "noop_kib": $noop_kib,
 "flushes": $post_flushes, "floor_changes": "$floor_changes", "syscalls": $syscalls, "baseline_syscalls": $baseline_syscalls,
 "rounds": $rounds, "runs_per_round": $runs_per_round, "spool_bytes": $spool_bytes}
EOF
if [ -n "${BENCH_POST_ONLY:-}" ]; then
  python3 bench/table.py "$out" | tee "$out/table.md"
  exit 0
fi

# --- 2. FindHandle over the handle index against cat, 10k to 1M records -------------------------
echo "2/4 FindHandle scan against cat"
lay_board "$work/i"
from_missing=("/FILE=NEWS.TXT" "/DB=GENERAL" "/FROM=Caller 9999999")
expect_line "$work/i" "User was not found." "$tovak" "${from_missing[@]}"
python3 bench/make_records.py index "$work/all.idx" 1000000
: >"$out/scan.dat"
for n in 10000 30000 100000 300000 1000000; do
  head -c $((n * 82)) "$work/all.idx" >"$work/i/DATA/USERFILE.IDX"
  expect_line "$work/i" "User was not found." "$tovak" "${from_missing[@]}"
  bench "$work/i" "scan-$n" "${scan_runs[@]}" \
    -n cat "cat DATA/USERFILE.IDX" -n tovak "$tovak ${from_missing[*]@Q}"
  python3 - "$out/scan-$n.json" "$n" >>"$out/scan.dat" <<'EOF'
import json, sys
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
print(sys.argv[2], "%.3f" % (r["tovak"] * 1000), "%.3f" % (r["cat"] * 1000))
EOF
done
rm -f "$work/all.idx"
scan_ir=$(instructions "$work/i" "$tovak" "${from_missing[@]}")

# --- 3. FindDatabaseNo over 100,000 database records against cat --------------------------------
echo "3/4 FindDatabaseNo scan against cat"
lay_board "$work/d"
python3 bench/make_records.py database "$work/d/DATABASE.CFG" 100000
db_missing=(/FILE=NEWS.TXT /DB=D9999999)
expect_line "$work/d" "Database was not found." "$tovak" "${db_missing[@]}"
bench "$work/d" dbscan "${scan_runs[@]}" \
  -n cat "cat DATABASE.CFG" -n tovak "$tovak ${db_missing[*]@Q}"

# --- 4. a post into a message base near 2 GiB against one into an empty base --------------------
echo "4/4 post into a nearly full message base against an empty one"
lay_board "$work/e"
lay_board "$work/f"
big=$((2147483648 - 1048576))              # 2 GiB - 1 MiB
big_dat=$((big / 582 * 582))               # whole header records
# Both bases exist, the one empty, the other full: only their length differs. The full base's last
# header claims the text at the end of its .BIN, as in a real base (a header of zeros would be
# logged as damaged by every post); the spool files exist, so no measured post creates a file.
python3 - "$work/last-header.bin" $((big - 1000 + 1)) 1000 <<'PY'
import struct, sys
header = bytearray(582)
header[478:486] = struct.pack("<ii", int(sys.argv[2]), int(sys.argv[3]))
open(sys.argv[1], "wb").write(header)
PY
cat >"$work/reset-e.sh" <<EOF
: >$work/e/DATA/SPOOL.NET
truncate -s 0 $work/e/MSGS/GENERAL.DAT $work/e/MSGS/GENERAL.BIN
sync
EOF
cat >"$work/reset-f.sh" <<EOF
: >$work/f/DATA/SPOOL.NET
truncate -s $big_dat $work/f/MSGS/GENERAL.DAT
dd if=$work/last-header.bin of=$work/f/MSGS/GENERAL.DAT bs=582 seek=$((big_dat / 582 - 1)) \
  conv=notrunc status=none
truncate -s $big $work/f/MSGS/GENERAL.BIN
sync
EOF
bash "$work/reset-f.sh"
expect_line "$work/f" "Message successfully posted." "$tovak" "${post[@]}"
bench "$work/e" post-empty "${post_runs[@]}" --prepare "bash $work/reset-e.sh" \
  -n empty "$post_cmd"
bench "$work/f" post-full "${post_runs[@]}" --prepare "bash $work/reset-f.sh" \
  -n full "$post_cmd"
bash "$work/reset-f.sh"
full_ir=$(instructions "$work/f" "$tovak" "${post[@]}")
bash "$work/reset-e.sh"
empty_ir=$(instructions "$work/e" "$tovak" "${post[@]}")
rm -f "$work/f/MSGS/"*
cat >"$out/ir.json" <<EOF
{"scan_ir": $scan_ir, "full_ir": $full_ir, "empty_ir": $empty_ir}
EOF

# --- the table and the plot ---------------------------------------------------------------------
python3 bench/table.py "$out" | tee "$out/table.md"
gnuplot <<EOF
set terminal pngcairo size 800,500 noenhanced
set output "$root/docs/scan-time.png"
set title "FindHandle over USERFILE.IDX (82-byte records): tovak beside cat of the same file"
set xlabel "records in USERFILE.IDX"
set ylabel "median wall time (ms)"
set logscale xy
set format x "%.0s%c"
set key top left
set grid
plot "$out/scan.dat" using 1:2 with linespoints title "tovak /FROM=<missing handle>", \
     "$out/scan.dat" using 1:3 with linespoints title "cat USERFILE.IDX"
EOF
echo "plot: docs/scan-time.png; raw results: ${out#"$root"/}/"
bash bench/dump_check.sh
