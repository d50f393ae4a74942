#!/usr/bin/env bash
# Runs the end-to-end suite against the program named by TOVAK_BIN (the native tovak, or a
# Tovak.exe that runs under the wine loader TOVAK_WINE), as scripts/test.sh sets them.
set -euo pipefail
cd "$(dirname "$0")/../.."
: "${TOVAK_BIN:?TOVAK_BIN names the program under test}"
exec build/release/tovak_e2e
