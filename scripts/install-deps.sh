#!/usr/bin/env bash
# Installs what the build, the tests and the demo need on a Debian machine. Idempotent: packages
# already present are skipped (scripts/apt-need.sh).
set -euo pipefail

# clang and its runtime libraries (libFuzzer, the sanitizers) build the fuzz targets of fuzz/.
# wine64 and the x86-64 mingw build the Windows program as 64-bit too: the stand-in that wine runs
# on machines whose kernel cannot start 32-bit processes. tzdata gives the zone tests real zones.
# nlohmann-json3-dev (header-only) writes tovak-dump's JSON. lintian checks the .deb.
need=(cmake ninja-build g++ googletest libgtest-dev nlohmann-json3-dev faketime tzdata unzip file
      lintian
      g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine32:i386
      g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64
      clang libclang-rt-14-dev)
exec bash "$(dirname "$0")/apt-need.sh" "${need[@]}"
