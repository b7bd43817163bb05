#!/usr/bin/env bash
# Runs the README's two commands as a newcomer would, in a fresh minimal Debian system made with
# debootstrap: a clean clone of this clone's committed HEAD, scripts/test.sh then scripts/demo.sh
# as root, each with its time and last line. Needs root, about 10 minutes and 3 GB under
# /var/tmp; the system is removed however the run ends. Not part of the test command.
# Usage: try-debian.sh 12|13 [MIRROR]   (MIRROR: the Debian mirror apt uses here)
set -euo pipefail
zaq_root=$(cd "$(dirname "$0")/.." && pwd)

case "${1:-}" in
  12) release=bookworm ;;
  13) release=trixie ;;
  *) echo "usage: try-debian.sh 12|13 [MIRROR]" >&2; exit 2 ;;
esac
if [ "$(id -u)" != 0 ]; then
  echo "try-debian.sh: making a system and mounting into it needs root" >&2
  exit 1
fi
# The first Debian archive apt is set up with, in either format of its sources (either file may
# be missing).
apt_mirror() {
  cat /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null |
    sed -n -e 's/^URIs: *\([^ ]*\/debian\)\/\?$/\1/p' \
      -e 's/^deb  *\(\[[^]]*\]  *\)\?\([^ ]*\/debian\)\/\? .*/\2/p' | head -n 1
}
mirror=${2:-$(apt_mirror || true)}
if [ -z "$mirror" ]; then
  echo "try-debian.sh: no Debian mirror in apt's sources; name one: try-debian.sh $1 MIRROR" >&2
  exit 1
fi
command -v debootstrap >/dev/null || apt-get install -y -qq --no-install-recommends debootstrap >/dev/null

root=$(mktemp -d /var/tmp/zaq-debian-$1.XXXXXX)
mounts=()
# Unmounts what was mounted, newest first, and only then removes the system: a removal through a
# mount still in place would reach the machine's own /dev or /proc.
clean_up() {
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[i]}" || true; done
  if findmnt -rn -o TARGET | grep -q "^$root"; then
    echo "try-debian.sh: something is still mounted under $root; leaving it in place" >&2
    return
  fi
  rm -rf --one-file-system "$root"
}
trap clean_up EXIT
trap 'exit 130' INT TERM HUP
mount_into() { # mount_into TARGET MOUNT-ARGUMENTS...
  mount "${@:2}" "$root$1"
  mounts+=("$root$1")
}

echo "== Making a minimal Debian $1 ($release) in $root from $mirror"
debootstrap --variant=minbase --include=git,ca-certificates "$release" "$root" "$mirror" >"$root.log" 2>&1 ||
  { tail -n 20 "$root.log" >&2; rm -f "$root.log"; exit 1; }
rm -f "$root.log"
mount_into /proc -t proc proc
mount_into /sys --bind /sys
mount_into /dev --bind /dev
mount_into /dev/pts --bind /dev/pts
mount_into /dev/shm -t tmpfs tmpfs
cp /etc/resolv.conf "$root/etc/resolv.conf"
git clone -q "$zaq_root" "$root/root/zaq"
echo "== A clean clone of $(git -C "$zaq_root" rev-parse --short HEAD) in /root/zaq there"

status=0
for command in scripts/test.sh scripts/demo.sh; do
  echo "== $command in Debian $1"
  start=$(date +%s)
  result=0
  chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c "cd /root/zaq && $command" >"$root/run.log" 2>&1 || result=$?
  cat "$root/run.log"
  echo "== $command in Debian $1: exit $result after $(($(date +%s) - start)) s; last line: $(tail -n 1 "$root/run.log")"
  [ $result -eq 0 ] || status=1
done
exit $status
