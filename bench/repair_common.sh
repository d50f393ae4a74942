# What the repair benchmarks share, sourced by them from the repository's root: the release
# programs ($bin: BENCH_BIN, else built in build/bench-release), the results folder ($out), a
# board laid in $work holding one posted 2048-byte message, and `timed`.

out=$root/build/bench-results
mkdir -p "$out"

if [ -n "${BENCH_BIN:-}" ]; then
  bin=$(cd "$BENCH_BIN" && pwd)
else
  bin=$root/build/bench-release
  cmake -S . -B "$bin" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVAK_TESTS=OFF >/dev/null
  cmake --build "$bin" --target tovak tovak-dump tovak-fixture >/dev/null
fi

rm -rf "$work"
"$bin/tovak-fixture" "$work" >/dev/null
head -c 2048 /dev/zero | tr '\0' 'x' >"$work/NEWS.TXT"
(cd "$work" && "$bin/tovak" /FILE=NEWS.TXT /DB=GENERAL >/dev/null)

timed() {  # seconds of wall time for the command
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  python3 -c "print(f'{$end - $start:.2f}')"
}
