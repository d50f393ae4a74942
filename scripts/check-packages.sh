#!/usr/bin/env bash
# Builds the release packages from the release and windows preset builds into build/packages and
# checks them: each holds the programs and the operator docs (the ZIP's with CR LF line ends), and
# the .deb, whose programs are static, depends on no package and passes lintian without an error.
# scripts/test.sh runs it as a step.
#
# Usage: bash scripts/check-packages.sh   (after building the release and windows presets)
set -euo pipefail

cd "$(dirname "$0")/.."
out=$PWD/build/packages
rm -rf "$out" && mkdir -p "$out"
(cd build/release && cpack -G DEB -B "$out" && cpack -G TGZ -B "$out")
(cd build/windows && cpack -G ZIP -B "$out")
deb=$(ls "$out"/tovak_*.deb)
tgz=$(ls "$out"/tovak-*-Linux.tar.gz)
zip=$(ls "$out"/tovak-*-win32.zip)

depends=$(dpkg-deb -f "$deb" Depends)
[ -z "$depends" ] || { echo "$deb depends on: $depends"; exit 1; }
for f in ./usr/bin/tovak ./usr/bin/tovak-dump; do
  dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "$f" | file -b - | grep -q 'statically linked' ||
    { echo "$deb: $f is not statically linked"; exit 1; }
done
listing=$(dpkg-deb -c "$deb")
for f in ./usr/bin/tovak ./usr/bin/tovak-dump ./usr/share/man/man1/tovak.1.gz \
  ./usr/share/man/man1/tovak-dump.1.gz ./usr/share/doc/tovak/usage.md \
  ./usr/share/doc/tovak/copyright ./usr/share/doc/tovak/changelog.gz \
  ./usr/share/lintian/overrides/tovak; do
  grep -q " $f\$" <<<"$listing" || { echo "$deb lacks $f"; exit 1; }
done
# The developer README is not an operator's document.
if grep -q 'README' <<<"$listing"; then echo "$deb holds the developer README"; exit 1; fi
# lintian (installed by scripts/install-deps.sh) must find no error; what else it says is shown.
bash scripts/apt-need.sh lintian
lintian --fail-on error --display-info "$deb"
listing=$(tar tzf "$tgz")
for f in bin/tovak bin/tovak-dump share/man/man1/tovak.1.gz share/man/man1/tovak-dump.1.gz; do
  grep -q "/$f\$" <<<"$listing" || { echo "$tgz lacks $f"; exit 1; }
done
listing=$(unzip -Z1 "$zip")
for f in Tovak.exe tovak-dump.exe README.TXT USAGE.TXT; do
  grep -qx "$f" <<<"$listing" || { echo "$zip lacks $f"; exit 1; }
done
# The ZIP's README.TXT is the operator's: it points at USAGE.TXT and holds no build instructions.
readme=$(unzip -p "$zip" README.TXT)
grep -q 'USAGE.TXT' <<<"$readme" || { echo "README.TXT does not point at USAGE.TXT"; exit 1; }
if grep -qiE 'preset|cmake|scripts/' <<<"$readme"; then
  echo "README.TXT holds build instructions"
  exit 1
fi
# Every line of the Windows docs ends in CR LF.
for f in README.TXT USAGE.TXT; do
  if unzip -p "$zip" "$f" | grep -q $'[^\r]$\|^$'; then echo "$f has LF-only lines"; exit 1; fi
done
ls -l "$out"
