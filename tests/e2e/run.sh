#!/usr/bin/env bash
# Runs the end-to-end suite against the program named by TOVAK_BIN (the native tovak, or a
# Tovak.exe that runs under the wine loader TOVAK_WINE), as scripts/test.sh sets them. TOVAK_CLOCK
# is "frozen" (the default: the native program runs under faketime) or "free" (the real clock).
# Without TOVAK_BIN, the programs of build/release-dynamic are tested. Arguments go to the runner
# (build/release/tovak_e2e), so --gtest_filter=NAME runs one test.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ -z "${TOVAK_BIN:-}" ]; then
  export TOVAK_BIN=$PWD/build/release-dynamic/tovak
  export TOVAK_DUMP=${TOVAK_DUMP:-$PWD/build/release-dynamic/tovak-dump}
fi
# faketime is an LD_PRELOAD library: a static program never loads it, and every time field would
# differ from the frozen moment.
if [ "${TOVAK_CLOCK:-frozen}" != free ] && [[ "$TOVAK_BIN" != *.[eE][xX][eE] ]] &&
  file -L "$TOVAK_BIN" | grep -q 'statically linked'; then
  echo "run.sh: $TOVAK_BIN is static, so faketime cannot freeze its clock:" \
    "run it with TOVAK_CLOCK=free, or build it with -DTOVAK_DYNAMIC_LIBC=ON" >&2
  exit 2
fi
exec build/release/tovak_e2e "$@"
