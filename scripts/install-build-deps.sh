#!/usr/bin/env bash
# Installs what building the release programs (tovak, tovak-dump and the sample board's
# tovak-fixture) needs on a Debian machine, and nothing more: the demo's needs. The tests, the
# Windows builds and the packages need more: scripts/install-deps.sh installs everything.
# Idempotent: packages already present are skipped (scripts/apt-need.sh).
set -euo pipefail

# nlohmann-json3-dev (header-only) writes tovak-dump's JSON.
need=(cmake ninja-build g++ nlohmann-json3-dev)
exec bash "$(dirname "$0")/apt-need.sh" "${need[@]}"
