#!/usr/bin/env bash
# Installs what the build, the tests and the packages need on a Debian machine: what the release
# programs need (scripts/install-build-deps.sh), then the rest. Idempotent: packages already
# present are skipped (scripts/apt-need.sh).
set -euo pipefail

bash "$(dirname "$0")/install-build-deps.sh"
# googletest for the unit and end-to-end tests; faketime freezes their clock; tzdata gives the zone
# tests real zones. clang and its runtime libraries (libFuzzer, the sanitizers) build the fuzz
# targets of fuzz/. wine64 and the x86-64 mingw build the Windows program as 64-bit too: the
# stand-in that wine runs on machines whose kernel cannot start 32-bit processes. lintian checks
# the .deb. The i686 Linux cross compiler builds the end-to-end runner for the i386 machine that
# runs the 32-bit Tovak.exe (scripts/win32-vm.sh installs the rest of what that machine needs).
need=(googletest libgtest-dev faketime tzdata unzip file
      lintian
      g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine32:i386
      g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64
      clang libclang-rt-14-dev g++-i686-linux-gnu)
exec bash "$(dirname "$0")/apt-need.sh" "${need[@]}"
