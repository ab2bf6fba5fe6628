#!/usr/bin/env bash
# The package on a bare Debian 12: a minbase root made by debootstrap (or a cached
# copy of one), the package installed there with apt-get, which must pull every
# dependency, and there: abrinak --version, abrinak-cli --help, and the program
# offscreen against the local backend to its first frame. Whatever fails to load
# in that root is a dependency the package lacks.
#   bare_root_check.sh PACKAGE.deb DEVSERVER
# Needs root, debootstrap and the Debian archive (ABRINAK_DEBIAN_MIRROR, else
# deb.debian.org). The root is cached in ABRINAK_BARE_ROOT_CACHE (default
# ~/.cache/abrinak-dev), with the packages it downloads.
set -euo pipefail
DEB=$(realpath "$1")
SERVER=$(realpath "$2")
MIRROR=${ABRINAK_DEBIAN_MIRROR:-http://deb.debian.org/debian}
CACHE=${ABRINAK_BARE_ROOT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/abrinak-dev}
log() { printf '[bare root] %s\n' "$*"; }

[ "$(id -u)" -eq 0 ] || { echo "bare_root_check.sh needs root (chroot, mounts)" >&2; exit 2; }
command -v debootstrap >/dev/null || { echo "bare_root_check.sh needs debootstrap" >&2; exit 2; }

mkdir -p "$CACHE/apt-archives/partial"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/abrinak-bare-root.XXXXXX")
SERVER_PID=""
cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null || true
  # The mounts live in a namespace of their own and went with it; nothing of the
  # root is still in use here.
  rm -rf --one-file-system "$WORK"
}
trap cleanup EXIT
ROOT=$WORK/root

# The bare root: unpacked from the cached copy, made once by debootstrap.
TARBALL=$CACHE/bookworm-minbase.tar.gz
if [ ! -s "$TARBALL" ]; then
  log "debootstrap --variant=minbase bookworm from $MIRROR"
  debootstrap --variant=minbase bookworm "$WORK/fresh" "$MIRROR" >"$WORK/debootstrap.log" 2>&1 \
    || { tail -20 "$WORK/debootstrap.log" >&2; exit 1; }
  rm -f "$WORK"/fresh/var/cache/apt/archives/*.deb
  # Written beside and renamed: a run at the same time never reads half of it.
  part=$(mktemp "$TARBALL.XXXXXX")
  tar -C "$WORK/fresh" -czf "$part" . && mv "$part" "$TARBALL"
  rm -rf --one-file-system "$WORK/fresh"
fi
mkdir "$ROOT"
tar -C "$ROOT" -xzf "$TARBALL"
log "root: $(du -sh "$ROOT" | cut -f1), Debian $(cat "$ROOT/etc/debian_version")"

# The local backend runs here, beside the root: the program reaches it over loopback.
mkdir -p "$WORK/server"
"$SERVER" --data "$WORK/server" --port 0 --port-file "$WORK/server/port" >"$WORK/server.log" 2>&1 &
SERVER_PID=$!
for _ in $(seq 100); do [ -s "$WORK/server/port" ] && break; sleep 0.1; done
[ -s "$WORK/server/port" ] || { echo "the local backend did not start" >&2; cat "$WORK/server.log" >&2; exit 1; }
PORT=$(cat "$WORK/server/port")

mkdir -p "$ROOT/tmp/check"
cp "$DEB" "$ROOT/tmp/check/"
printf 'backend_url: http://127.0.0.1:%s\napi_version: v1\n' "$PORT" >"$ROOT/tmp/check/app-config.yaml"
printf 'deb %s bookworm main\ndeb %s bookworm-updates main\n' "$MIRROR" "$MIRROR" >"$ROOT/etc/apt/sources.list"
cp /etc/resolv.conf "$ROOT/etc/resolv.conf" 2>/dev/null || true

# What runs inside the root, as a user would: apt-get install of the package file,
# then the three checks. Its output is kept for the failure report.
cat >"$ROOT/tmp/check/inside.sh" <<'INSIDE'
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 PATH=/usr/sbin:/usr/bin:/sbin:/bin
deb=$(ls /tmp/check/*.deb)
apt-get update -q >/tmp/check/apt.log 2>&1 || { tail -20 /tmp/check/apt.log; exit 1; }
# Only what the package asks for: its Depends, not its Recommends.
apt-get install -y -q --no-install-recommends "$deb" >>/tmp/check/apt.log 2>&1 || { tail -30 /tmp/check/apt.log; exit 1; }
echo "installed: $(dpkg-query -W -f='${Package} ${Version}' abrinak), $(dpkg-query -W | wc -l) packages in the root"

echo "== abrinak --version"
abrinak --version
echo "== abrinak-cli --help"
abrinak-cli --help | head -3

echo "== abrinak offscreen to its first frame"
mkdir -p /tmp/check/home /tmp/check/run
chmod 700 /tmp/check/run
export HOME=/tmp/check/home XDG_RUNTIME_DIR=/tmp/check/run QT_QPA_PLATFORM=offscreen
set +e
timeout 120 abrinak --config /tmp/check/app-config.yaml --quit-after-first-frame >/tmp/check/first-frame.out 2>/tmp/check/first-frame.err
rc=$?
set -e
cat /tmp/check/first-frame.out
if [ $rc -ne 0 ] || ! grep -q '^first_frame_epoch_ms=' /tmp/check/first-frame.out; then
  echo "the program did not reach its first frame (exit $rc):"
  cat /tmp/check/first-frame.err
  exit 1
fi
# A library, plugin or QML module the toolkit could not load is named on standard error.
if grep -Ei 'cannot load|could not load|failed to load|not installed|no such file|could not find the qt platform plugin' /tmp/check/first-frame.err; then
  echo "the program could not load something it needs (above)"
  exit 1
fi
INSIDE

log "installing $(basename "$DEB") with apt-get and running the checks"
# A mount namespace of its own: the mounts end with it, however this script ends.
# The downloaded packages are shared by every run: one apt at a time uses them.
flock "$CACHE/apt-archives.lock" unshare --mount --propagation private -- bash -euo pipefail -c '
  root=$1 archives=$2
  mount -t proc proc "$root/proc"
  mount -t sysfs sys "$root/sys"
  mount --rbind /dev "$root/dev"
  mount --bind "$archives" "$root/var/cache/apt/archives"
  chroot "$root" /bin/bash /tmp/check/inside.sh
' _ "$ROOT" "$CACHE/apt-archives"
log "all checks passed"
