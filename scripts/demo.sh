#!/usr/bin/env bash
# The main job: build the release program, lay a sample board (once), post a news text into it
# and show the program's output and the stored message.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j2 >/dev/null

board=${1:-demo-board}
if [ ! -f "$board/SYSPATHS.CFG" ]; then
  ./build/release/tovak-fixture "$board"
  echo "Laid a sample board in $board"
fi
board=$(cd "$board" && pwd)
cat > "$board/NEWS.TXT" <<'TXT'
Welcome to this week's news.

The file areas were reorganised and the door games are back online.
Thank you for calling!
TXT

echo "\$ cd $board && tovak /FILE=NEWS.TXT /DB=GENERAL /FROM=Sysop /SUBJECT=News for \$date at \$time"
(cd "$board" && "$OLDPWD/build/release/tovak" /FILE=NEWS.TXT /DB=GENERAL /FROM=Sysop \
  '/SUBJECT=News for $date at $time')
echo
echo "\$ tovak-dump MSGS/GENERAL.DAT"
./build/release/tovak-dump "$board/MSGS/GENERAL.DAT"
