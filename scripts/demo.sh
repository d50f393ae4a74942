#!/usr/bin/env bash
# The main job, in one command: install what the release programs need, build them, lay a sample
# board (once), post a news text into it and show the program's output and the stored message.
# Each step says what it does as it goes.
#
# Usage: bash scripts/demo.sh [board folder]   (default: demo-board beside the sources)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

step() { printf '\n== %s\n' "$*"; }

step "1/6 Installing what the build needs (cmake, ninja, g++, nlohmann-json), where missing"
bash scripts/install-build-deps.sh

step "2/6 Configuring the release build (build/demo)"
cmake --preset demo --log-level=WARNING

step "3/6 Building tovak, tovak-dump and tovak-fixture (the first build takes a few minutes)"
cmake --build --preset demo -j2

# The board's records hold its folders in fields of 40 characters: "<board>\DATA" must fit. A board
# under a deep clone goes into a short folder of its own instead.
board=$(realpath -m "${1:-demo-board}")
if [ ! -f "$board/SYSPATHS.CFG" ] && [ $((${#board} + 5)) -gt 40 ]; then
  echo "$board is too long for the board's 40-character path fields;"
  board=$(mktemp -d /tmp/tovak-demo.XXXXXX)
  echo "the sample board goes into $board instead."
fi
if [ -f "$board/SYSPATHS.CFG" ]; then
  step "4/6 Using the sample board in $board"
else
  step "4/6 Laying out a sample board in $board"
  ./build/demo/tovak-fixture "$board"
  ls "$board"
fi

step "5/6 Posting NEWS.TXT into the database GENERAL"
# The board's texts end their lines in CR LF.
printf '%s\r\n' "Welcome to this week's news." "" \
  "The file areas were reorganised and the door games are back online." \
  "Thank you for calling!" > "$board/NEWS.TXT"
echo "\$ cd $board && tovak /FILE=NEWS.TXT /DB=GENERAL /FROM=Sysop '/SUBJECT=News for \$date at \$time'"
(cd "$board" && "$root/build/demo/tovak" /FILE=NEWS.TXT /DB=GENERAL /FROM=Sysop \
  '/SUBJECT=News for $date at $time')

step "6/6 Showing the stored messages"
echo "\$ tovak-dump MSGS/GENERAL.DAT"
./build/demo/tovak-dump "$board/MSGS/GENERAL.DAT"
