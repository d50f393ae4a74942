#!/usr/bin/env bash
# Tovak's test command: installs what it needs, builds every configuration warning-clean, checks
# what the shipped programs link against, runs the unit tests natively (debug and sanitizers) and
# the Windows unit tests under wine, then the end-to-end suite against both programs, and checks
# the release packages (scripts/check-packages.sh).
#
# Usage: bash scripts/test.sh        (from anywhere; exits non-zero when any step fails)
#
# The end-to-end suite, tests/e2e/run.sh, runs three times and gets its program
# through the environment:
#   TOVAK_BIN    absolute path of the program under test: build/release-dynamic/tovak (the release
#                sources with the C library shared), the static build/release/tovak, then the
#                Windows Tovak.exe (build/windows, or build/windows64 where 32-bit processes
#                cannot run; then build/windows's 32-bit one runs in an emulated i386 machine,
#                scripts/win32-vm.sh, with the runner cross-built as a 32-bit Linux program)
#   TOVAK_DUMP   absolute path of the dump program of the same build: tovak-dump beside the
#                native program, then the Windows tovak-dump.exe beside Tovak.exe, under the same
#                wine loader
#   TOVAK_CLOCK  "frozen" for the dynamic program, whose clock faketime freezes; "free" for the
#                static one, which faketime cannot reach: the suite then checks the time fields
#                against each other and the real clock, as under wine
#   TOVAK_WINE   empty for the native program; for the .exe, the wine loader to start it with
#                (/usr/lib/wine/wine or /usr/lib/wine/wine64), with WINEPREFIX and WINEDEBUG
#                exported for that run.
#   TOVAK_PEER_BIN, TOVAK_PEER_WINE  the other build, for the test that pairs native runs with
#                runs of the Windows program under wine: the Tovak.exe and its wine loader for the
#                native runs, the static native tovak for the Windows run
#   TOVAK_WINEPREFIX2  a second wine prefix (a copy of the first, made once per test run), whose
#                runs meet the first prefix's only through the locks the kernel sees
set -euo pipefail

cd "$(dirname "$0")/.."
root=$PWD
logs=$root/build/test-logs
mkdir -p "$logs"

results=()
failed_logs=()
failed=0

# Runs one named step with its output in build/test-logs/<name>.log; shows the log on failure.
step() {
  local name=$1
  shift
  local log=$logs/$name.log
  local start=$SECONDS
  printf '== %-28s ' "$name"
  if "$@" >"$log" 2>&1; then
    printf 'ok (%ds)\n' $((SECONDS - start))
    # The test runners' closing lines.
    grep -E ' runs in |tests passed|^\[  PASSED  \]|^\[  SKIPPED \]|[0-9]+ passed, [0-9]+ failed' "$log" |
      sed 's/^/   | /' || true
    results+=("ok      $name")
  else
    printf 'FAILED (%ds), log: %s\n' $((SECONDS - start)) "${log#"$root"/}"
    tail -n 60 "$log" | sed 's/^/   | /'
    results+=("FAILED  $name")
    failed_logs+=("$log")
    failed=$((failed + 1))
  fi
}

# Configures and builds a preset; a compiler warning anywhere fails the build.
build() {
  local preset=$1
  cmake --preset "$preset" &&
    cmake --build --preset "$preset" -j2 | tee "$logs/$preset.build-output" &&
    ! grep -E 'warning:' "$logs/$preset.build-output"
}

# The Windows program is a static 32-bit PE whose imports are Windows system DLLs only.
check_windows_exe() {
  local exe=build/windows/Tovak.exe dump
  dump=$(i686-w64-mingw32-objdump -p "$exe") || return 1
  grep -q 'file format pei-i386' <<<"$dump" || { echo "$exe: not a 32-bit PE"; return 1; }
  local dlls bad
  dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump")
  echo "$exe imports:" $dlls
  bad=$(grep -viE '^(kernel32|msvcrt|user32|advapi32)\.dll$' <<<"$dlls" || true)
  [ -z "$bad" ] || { echo "$exe needs DLLs beside it:" $bad; return 1; }
}

# The native release programs are fully static: no interpreter, no shared library, and no
# -static-pie either (that one relocates itself at every start).
check_native_release() {
  local program description needed
  for program in build/release/tovak build/release/tovak-dump; do
    description=$(file -b "$program") || return 1
    echo "$program: $description"
    grep -q 'statically linked' <<<"$description" ||
      { echo "$program is not statically linked"; return 1; }
    needed=$(readelf -d "$program" 2>/dev/null | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    [ -z "$needed" ] || { echo "$program needs:" $needed; return 1; }
    if readelf -l "$program" | grep -q 'INTERP'; then
      echo "$program asks for a program interpreter"
      return 1
    fi
  done
  # The test build keeps the C library shared, so that faketime can freeze its clock.
  needed=$(readelf -d build/release-dynamic/tovak | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p') ||
    return 1
  echo "build/release-dynamic/tovak needs:" $needed
  grep -q '^libc\.so' <<<"$needed" ||
    { echo "build/release-dynamic/tovak: the C library is not shared"; return 1; }
}

step install-deps bash scripts/install-deps.sh

for preset in debug release release-dynamic asan windows linux-i686; do
  step "build-$preset" build "$preset"
done
step check-windows-exe check_windows_exe
step check-native-release check_native_release

# CTest runs every unit test case as a test of its own.
step unit-debug ctest --test-dir build/debug --output-on-failure
step unit-asan ctest --test-dir build/asan --output-on-failure
# The libFuzzer targets, 30 s each on their seed corpus (fuzz/run.sh builds them in build/fuzz).
step fuzz bash fuzz/run.sh 30

# The Windows tests run where wine can start 32-bit processes; this machine's kernel may not run
# 32-bit Linux programs at all, and wine32's loader is one. Then the same sources built as a 64-bit
# program run under wine64 instead: every Windows code path is still tested, only the word size
# differs.
export WINEDEBUG=-all
if [ -x /usr/lib/wine/wine ] && /usr/lib/wine/wine --version >/dev/null 2>&1; then
  windows_build=windows
  export WINEARCH=win32 WINEPREFIX=$root/build/wineprefix32
  wine_loader=/usr/lib/wine/wine
else
  echo "32-bit processes cannot start on this machine ($(uname -r)): the 64-bit Windows build" \
    "(preset windows64) stands in for the 32-bit Tovak.exe under wine64."
  windows_build=windows64
  export WINEARCH=win64 WINEPREFIX=$root/build/wineprefix64
  wine_loader=/usr/lib/wine/wine64
  step build-windows64 build windows64
fi
# One process for every case (each start under wine is slow); the prefix is made on first use.
# tovak-wine-run starts the tests again when wine never got them running, as the end-to-end
# suite does for its programs.
step "unit-$windows_build" build/release/tovak-wine-run '[==========] Running' "$wine_loader" \
  "build/$windows_build/tovak_tests.exe"

# The second prefix, made now that the first exists. One wine server kept for each prefix for the
# whole suite, so no run starts while the last one's server is shutting down.
second_prefix=$WINEPREFIX-second
if ! { rm -rf "$second_prefix" && cp -a "$WINEPREFIX" "$second_prefix"; }; then
  echo "no copy of $WINEPREFIX: the end-to-end suite makes its own second prefix"
  second_prefix=
fi
/usr/lib/wine/wineserver -p >/dev/null 2>&1 || true
if [ -n "$second_prefix" ]; then
  WINEPREFIX=$second_prefix /usr/lib/wine/wineserver -p >/dev/null 2>&1 || true
fi
windows_peer=(TOVAK_PEER_BIN="$root/build/$windows_build/Tovak.exe" TOVAK_PEER_WINE="$wine_loader"
  TOVAK_WINEPREFIX2="$second_prefix")
native_peer=(TOVAK_PEER_BIN="$root/build/release/tovak" TOVAK_PEER_WINE=
  TOVAK_WINEPREFIX2="$second_prefix")

step e2e-native env TOVAK_BIN="$root/build/release-dynamic/tovak" \
  TOVAK_DUMP="$root/build/release-dynamic/tovak-dump" TOVAK_CLOCK=frozen TOVAK_WINE= \
  "${windows_peer[@]}" bash tests/e2e/run.sh
step e2e-native-static env TOVAK_BIN="$root/build/release/tovak" \
  TOVAK_DUMP="$root/build/release/tovak-dump" TOVAK_CLOCK=free TOVAK_WINE= "${windows_peer[@]}" \
  bash tests/e2e/run.sh
step "e2e-$windows_build" env TOVAK_BIN="$root/build/$windows_build/Tovak.exe" \
  TOVAK_DUMP="$root/build/$windows_build/tovak-dump.exe" TOVAK_WINE="$wine_loader" \
  "${native_peer[@]}" bash tests/e2e/run.sh

# The whole-run fuzzer over fixed seeds, so that a failure repeats: damaged boards laid from each
# seed, the board writing beside some runs, every run held to the oracle's rules (README, Tests).
# The static release program for about two minutes, the sanitizer build over the same seeds, the
# Windows program under wine over fewer.
board_seeds=1:2000
step board-fuzz-native build/release/tovak-board-fuzz --program build/release/tovak \
  --seeds "$board_seeds"
step board-fuzz-asan build/asan/tovak-board-fuzz --program build/asan/tovak --seeds "$board_seeds"
step "board-fuzz-$windows_build" build/release/tovak-board-fuzz \
  --program "build/$windows_build/Tovak.exe" --wine "$wine_loader" --seeds 1:100

# The shipped 32-bit Tovak.exe and tovak-dump.exe themselves, where this machine cannot start
# them: under 32-bit wine in an emulated i386 machine, the cases that touch what differs at 32
# bits (`bash scripts/win32-vm.sh` alone runs the whole suite there).
if [ "$windows_build" = windows64 ]; then
  step e2e-windows-i386-vm bash scripts/win32-vm.sh --ci
fi

step packages bash scripts/check-packages.sh

# Leave no wine server of this run behind.
/usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
if [ -n "$second_prefix" ]; then
  WINEPREFIX=$second_prefix /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
fi

echo
echo "Summary:"
printf '  %s\n' "${results[@]}"
# The closing count is of steps, each a build, a check or a whole test suite.
echo "steps: $((${#results[@]} - failed)) passed, $failed failed"
if [ "$failed" -ne 0 ]; then
  # Last, so that a reader of only the end of the output still sees what failed: the failing
  # tests and checks of each failed step.
  for log in "${failed_logs[@]}"; do
    echo "What failed in ${log#"$root"/}:"
    grep -E '^\[  FAILED  \]|: Failure$|FAILED seed|  BROKEN |board beside the run|Expected|Which is|Value of|error:' "$log" |
      grep -v '^\[  FAILED  \] [0-9]* tests\?, listed below' | head -n 14 | cut -c1-200 | sed 's/^/  /'
  done
  echo "test.sh: $failed of ${#results[@]} steps FAILED"
  exit 1
fi
echo "test.sh: all ${#results[@]} steps succeeded"
