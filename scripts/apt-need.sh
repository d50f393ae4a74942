#!/usr/bin/env bash
# Installs the Debian packages named as arguments that are not installed yet, with apt-get (as
# root, or through sudo). A package of another architecture (name:i386) enables that architecture
# first. Idempotent: when everything is there, it costs one dpkg query per package.
set -euo pipefail

missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
for p in "${missing[@]}"; do
  case "$p" in
    *:*)
      arch=${p#*:}
      dpkg --print-foreign-architectures | grep -qx "$arch" || $sudo dpkg --add-architecture "$arch"
      ;;
  esac
done
export DEBIAN_FRONTEND=noninteractive
# Another install may hold apt's locks for a while: wait for it instead of failing.
lock_wait=(-o DPkg::Lock::Timeout=900)
$sudo apt-get "${lock_wait[@]}" update -qq
$sudo apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}"
