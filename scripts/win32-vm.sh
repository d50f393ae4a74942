#!/usr/bin/env bash
# Runs the end-to-end suite against the shipped 32-bit Tovak.exe and tovak-dump.exe (build/windows)
# under 32-bit wine, inside an emulated i386 machine: this machine's kernel may start no 32-bit
# program at all, and a full-system emulator does not need it to.
#
# Usage: bash scripts/win32-vm.sh [--ci | RUNNER ARGUMENTS]
#   Without arguments the whole suite runs; runner arguments such as --gtest_filter=PATTERN go to
#   the suite's runner. --ci, which scripts/test.sh gives, runs the cases that touch what differs
#   at 32 bits (ci_filter below), to stay inside CI's time.
#
# What it does, each part skipped when already done:
#   1. installs qemu, mmdebstrap and the i686 Linux cross compiler (scripts/apt-need.sh);
#   2. builds the programs under test (preset windows: Tovak.exe, tovak-dump.exe and the crash
#      tests' tovak-crash.exe and tovak-repair-crash.exe) and the suite's runner tovak_e2e as a
#      32-bit Linux program (preset linux-i686);
#   3. makes the machine's disk once and keeps it outside the clone, in
#      ${XDG_CACHE_HOME:-~/.cache}/tovak-i386vm/<key>, the key a hash of what the disk holds and
#      how it is made. The Debian i386 packages are only unpacked (mmdebstrap's extract variant):
#      no 32-bit code runs on this machine, so nothing is registered with binfmt_misc and the
#      host is left as found. The kernel's disk and file system drivers go into a small initramfs
#      of our own, so no initramfs generator runs either;
#   4. boots the machine (qemu-system-i386, TCG) with the disk as a snapshot (the cached image is
#      never written) and a second disk holding the programs and the job; the job makes a 32-bit
#      wine prefix, keeps one wine server for the whole run, runs the runner with TOVAK_BIN,
#      TOVAK_DUMP and TOVAK_WINE as scripts/test.sh sets them, and writes everything to the serial
#      console, which is kept in build/win32-vm/console.log;
#   5. exits with the suite's status read from the console: non-zero when a case fails, when the
#      machine does not boot, or when it runs past TOVAK_VM_TIMEOUT seconds (default 5400).
# TOVAK_VM_WORK names another folder than build/win32-vm for the job disk and the console, so that
# two machines can run at once.
set -euo pipefail

cd "$(dirname "$0")/.."
root=$PWD
work=${TOVAK_VM_WORK:-$root/build/win32-vm}
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

suite=bookworm
mirrors=("deb http://deb.debian.org/debian $suite main"
         "deb http://deb.debian.org/debian-security $suite-security main")
# The machine's packages: 32-bit wine with its preloader (without it the loader may find the
# address of kernel32.dll taken, and no program starts), a shell and busybox for the job, zones
# for wine's clock, and the kernel, whose modules the initramfs takes.
vm_packages=wine32,wine32-preloader,busybox-static,dash,libc-bin,base-files,base-passwd,tzdata,linux-image-686
# The kernel modules that mount the root disk (ext4 asks for its checksum, crc32c, by name: no
# module loader runs in the initramfs to answer).
boot_modules=(virtio_pci virtio_blk ext4 crc32c_generic)
disk_size=6G

log() { echo "win32-vm: $*"; }

# What --ci runs, to fit CI's time: the cases that touch what differs at 32 bits. The posting
# cases hold the sparse 2 GiB .BIN and text files, the console's bytes and the clock; the dump
# cases read the same positions; one simultaneous post takes the run lock; the take-back crash
# case stops a post at each of its changes to a base that holds a message. The whole suite adds a
# second simultaneous post, the crash test into a new base, and the damaged-file table, which
# differ from these in what they post, not in how 32 bits carry it.
ci_filter='PostingTest.*:DumpTest.*:ConcurrentRunsTest.SimultaneousPostsEachStoreOneIntactMessage'
ci_filter+=':CrashTest.ATakeBackKilledAtAnyChangeLeavesTheBoardWhole'
# A stuck machine must fail the CI step well inside CI's 90 minutes.
ci_timeout=2700

# --- the machine's disk, kernel and initramfs -------------------------------------------------

# Prints the bytes of a kernel module file, compressed or not.
module_bytes() {
  case "$1" in
    *.xz) xz -dc "$1" ;;
    *.zst) zstd -qdc "$1" ;;
    *.gz) gzip -dc "$1" ;;
    *) cat "$1" ;;
  esac
}

# Copies module `name` and, first, the modules it depends on into the initramfs tree `tree`,
# appending each name to tree/modules in load order. A module built into the kernel needs nothing.
add_module() {
  local moddir=$1 tree=$2 name=${3//-/_} file dep
  grep -qx "$name" "$tree/modules" 2>/dev/null && return 0
  file=$(find "$moddir/kernel" -name "$name.ko*" -o -name "${name//_/-}.ko*" | head -n 1)
  if [ -z "$file" ]; then
    grep -Eq "/(${name}|${name//_/-})\.ko$" "$moddir/modules.builtin" && return 0
    log "the kernel has no module $name"
    return 1
  fi
  for dep in $(module_bytes "$file" | tr '\0' '\n' | sed -n 's/^depends=//p' | tr ',' ' '); do
    add_module "$moddir" "$tree" "$dep" || return 1
  done
  module_bytes "$file" >"$tree/lib/modules/$name.ko"
  echo "$name" >>"$tree/modules"
}

# The initramfs's /init: loads the drivers, mounts the root disk and the job disk, and starts the
# job in the root file system. Any failure is said on the console and ends the machine.
write_initramfs_init() {
  cat >"$1" <<'EOF'
#!/bin/busybox sh
/bin/busybox --install -s /bin
mkdir -p /dev /proc /newroot
mount -t devtmpfs dev /dev
exec </dev/console >/dev/console 2>&1
mount -t proc proc /proc
fail() {
  echo "TOVAK-VM-RESULT boot-failed: $*"
  reboot -f
}
for m in $(cat /modules); do insmod "/lib/modules/$m.ko" || fail "insmod $m"; done
n=0
while [ ! -b /dev/vdb ]; do
  n=$((n + 1))
  [ "$n" -le 200 ] || fail "no virtio disks"
  sleep 0.1
done
mount -t ext4 /dev/vda /newroot || fail "mount /dev/vda"
mount -t ext4 /dev/vdb /newroot/job || fail "mount /dev/vdb"
umount /proc
mount --move /dev /newroot/dev
exec switch_root /newroot /bin/sh /job/job.sh
EOF
  chmod 755 "$1"
}

# Makes out/initrd.img from the unpacked root file system `rootfs`: busybox, the boot modules and
# /init.
make_initramfs() {
  local rootfs=$1 out=$2 tree=$2/initramfs moddir m
  moddir=$(echo "$rootfs"/lib/modules/*)
  [ -d "$moddir/kernel" ] || { log "no kernel modules in $rootfs"; return 1; }
  mkdir -p "$tree/bin" "$tree/lib/modules"
  cp "$rootfs/bin/busybox" "$tree/bin/busybox"
  : >"$tree/modules"
  for m in "${boot_modules[@]}"; do add_module "$moddir" "$tree" "$m" || return 1; done
  log "initramfs modules: $(tr '\n' ' ' <"$tree/modules")"
  write_initramfs_init "$tree/init"
  (cd "$tree" && find . | cpio -o -H newc --quiet | gzip -1) >"$out/initrd.img"
  rm -rf "$tree"
}

# What wine's package does when it is installed: it gives the mingw build of zlib wine's builtin
# DLL mark (the text "Wine builtin DLL" at offset 64) and puts it among wine's DLLs.
wine_zlib() {
  local dll
  for dll in "$1"/usr/i686-w64-mingw32/lib/zlib*.dll; do
    { head -c 64 "$dll" && printf 'Wine builtin DLL' && head -c 16 /dev/zero && tail -c +97 "$dll"; } |
      $sudo tee "$1/usr/lib/i386-linux-gnu/wine/i386-windows/${dll##*/}" >/dev/null
  done
}

# Unpacks the packages into out/rootfs, does what their install scripts would have done that the
# job needs (users, the library cache), and makes out/rootfs.img, out/vmlinuz and out/initrd.img.
make_machine() {
  local out=$1 rootfs=$1/rootfs
  $sudo mmdebstrap --mode=root --variant=extract --architectures=i386 --include="$vm_packages" \
    --aptopt='APT::Install-Recommends "false"' "$suite" "$rootfs" "${mirrors[@]}"
  $sudo cp "$rootfs/usr/share/base-passwd/passwd.master" "$rootfs/etc/passwd"
  $sudo cp "$rootfs/usr/share/base-passwd/group.master" "$rootfs/etc/group"
  $sudo mkdir -p "$rootfs/job" "$rootfs/root"
  $sudo chmod 1777 "$rootfs/tmp"
  $sudo ln -sf /usr/share/zoneinfo/Etc/UTC "$rootfs/etc/localtime"
  $sudo ldconfig -r "$rootfs"
  wine_zlib "$rootfs"
  $sudo cp "$(echo "$rootfs"/boot/vmlinuz-*)" "$out/vmlinuz"
  $sudo chmod 644 "$out/vmlinuz"
  make_initramfs "$rootfs" "$out"
  # The modules are in the initramfs; the disk needs none of them.
  $sudo rm -rf "$rootfs"/lib/modules "$rootfs"/boot/* "$rootfs"/var/cache/apt/archives/*.deb
  $sudo mkfs.ext4 -q -F -L tovak-i386 -d "$rootfs" "$out/rootfs.img" "$disk_size"
  $sudo chown "$(id -u):$(id -g)" "$out/rootfs.img"
  $sudo rm -rf "$rootfs"
}

partial=""
rm_partial() { [ -z "$partial" ] || $sudo rm -rf "$partial"; }

# Prints the cache folder of the machine, making the machine when it is not there yet.
machine() {
  local cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/tovak-i386vm key dir start
  # The key covers what the disk holds and every function that makes it.
  key=$( (echo "$suite ${mirrors[*]} $vm_packages ${boot_modules[*]}" \
    "$disk_size"; declare -f module_bytes add_module write_initramfs_init make_initramfs \
    wine_zlib make_machine) | sha256sum | cut -c1-16)
  dir=$cache_root/$key
  mkdir -p "$cache_root"
  exec 9>"$cache_root/.lock"
  flock 9
  if [ ! -f "$dir/done" ]; then
    start=$SECONDS
    log "making the i386 machine in $dir (once; kept for later runs)" >&2
    partial=$dir.partial
    $sudo rm -rf "$partial"
    mkdir -p "$partial"
    trap 'rm_partial' EXIT
    make_machine "$partial" >&2
    # Only one machine is kept.
    find "$cache_root" -mindepth 1 -maxdepth 1 -type d ! -name "$key.partial" -exec $sudo rm -rf {} +
    mv "$partial" "$dir"
    touch "$dir/done"
    trap - EXIT
    log "the machine was made in $((SECONDS - start)) s" >&2
  fi
  flock -u 9
  echo "$dir"
}

# --- the job ------------------------------------------------------------------------------------

# The job, run by the machine's /bin/sh as soon as its disks are mounted. $1: the runner's
# arguments.
write_job() {
  cat >"$1" <<EOF
#!/bin/sh
# Made by scripts/win32-vm.sh: runs the end-to-end suite against the 32-bit Windows programs.
runner_arguments='$2'
EOF
  cat >>"$1" <<'EOF'
/bin/busybox mount -t tmpfs run /run
/bin/busybox mkdir -p /run/bin
/bin/busybox --install -s /run/bin
export PATH=/usr/sbin:/usr/bin:/sbin:/bin:/run/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
mount -t tmpfs shm /dev/shm
uptime() { cut -d' ' -f1 /proc/uptime; }
echo "win32-vm: booted in $(uptime) s"
# The console is a terminal: GoogleTest would colour its lines.
export HOME=/root TMPDIR=/tmp GTEST_COLOR=no WINEPREFIX=/root/wineprefix32 WINEARCH=win32 \
  WINEDEBUG=-all
# No .NET or HTML engine, no menu entries: a console program needs none of them.
export WINEDLLOVERRIDES='mscoree,mshtml,winemenubuilder.exe='
start=$(uptime)
/usr/lib/wine/wine wineboot -i
# The first start in a new prefix sets it up in the background: wait until every wine process of
# it has ended, then keep one server for the whole suite.
/usr/lib/wine/wineserver32 -w
/usr/lib/wine/wineserver32 -p
echo "win32-vm: wine prefix made in $(echo "$(uptime) $start" | awk '{print $1 - $2}') s"
start=$(uptime)
cd /job
# shellcheck disable=SC2086
env TOVAK_BIN=/job/windows/Tovak.exe TOVAK_DUMP=/job/windows/tovak-dump.exe \
  TOVAK_WINE=/usr/lib/wine/wine /job/tovak_e2e $runner_arguments
status=$?
echo "win32-vm: suite ran in $(echo "$(uptime) $start" | awk '{print $1 - $2}') s"
/usr/lib/wine/wineserver32 -k
sync
echo "TOVAK-VM-RESULT $status"
reboot -f
EOF
  chmod 755 "$1"
}

# Makes the job disk: the programs under test, the runner and the job.
make_job_disk() {
  local jobdir=$work/job arguments=$1
  rm -rf "$jobdir"
  mkdir -p "$jobdir/windows"
  cp build/windows/Tovak.exe build/windows/tovak-dump.exe build/windows/tovak-crash.exe \
    build/windows/tovak-repair-crash.exe "$jobdir/windows/"
  cp build/linux-i686/tovak_e2e "$jobdir/"
  write_job "$jobdir/job.sh" "$arguments"
  rm -f "$work/job.img"
  mkfs.ext4 -q -F -L tovak-job -d "$jobdir" "$work/job.img" 256M
}

# Boots the machine and keeps its console in $work/console.log; prints the suite's status.
boot() {
  local dir=$1 limit=${TOVAK_VM_TIMEOUT:-5400} console=$work/console.log status
  : >"$console"
  # -smap,-smep: under TCG, wine's processes crash the guest kernel with them.
  TMPDIR=$work timeout -k 30 "$limit" qemu-system-i386 -accel tcg,thread=multi \
    -cpu max,-smap,-smep -m 2048 -smp 2 -display none -monitor none -nic none -no-reboot \
    -serial "file:$console" -kernel "$dir/vmlinuz" -initrd "$dir/initrd.img" \
    -append "console=ttyS0 panic=-1 loglevel=4" \
    -drive "file=$dir/rootfs.img,format=raw,if=virtio,snapshot=on" \
    -drive "file=$work/job.img,format=raw,if=virtio" || status=$?
  case "${status:-0}" in
    0) ;;
    124 | 137) log "the machine ran past $limit s (TOVAK_VM_TIMEOUT) and was stopped" ;;
    *) log "qemu ended with status $status" ;;
  esac
}

# Builds the `targets` of `preset`, its output in $work/build-<preset>.log.
build() {
  local preset=$1
  shift
  if ! { cmake --preset "$preset" && cmake --build --preset "$preset" -j2 --target "$@"; } \
    >"$work/build-$preset.log" 2>&1; then
    tail -n 40 "$work/build-$preset.log"
    log "the $preset build failed"
    return 1
  fi
}

main() {
  local arguments="$*" dir start result
  bash scripts/apt-need.sh qemu-system-x86 mmdebstrap e2fsprogs cpio xz-utils \
    g++-i686-linux-gnu
  mkdir -p "$work"
  build windows tovak tovak-dump tovak-crash tovak-repair-crash || return 1
  build linux-i686 tovak_e2e || return 1
  start=$SECONDS
  dir=$(machine)
  make_job_disk "$arguments"
  log "booting the i386 machine (runner arguments: ${arguments:-none})"
  start=$SECONDS
  boot "$dir"
  log "the machine ran for $((SECONDS - start)) s; its console:"
  tr -d '\r' <"$work/console.log"
  result=$(tr -d '\r' <"$work/console.log" | sed -n 's/^TOVAK-VM-RESULT //p' | tail -n 1)
  case "$result" in
    0) log "the suite passed against the 32-bit programs" ;;
    "") log "the machine ended without a result (console above: $work/console.log)"; return 1 ;;
    *) log "the suite FAILED against the 32-bit programs ($result)"; return 1 ;;
  esac
}

if [ "${1:-}" = --ci ]; then
  TOVAK_VM_TIMEOUT=${TOVAK_VM_TIMEOUT:-$ci_timeout} main "--gtest_filter=$ci_filter"
else
  main "$@"
fi
