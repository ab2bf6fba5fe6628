#!/usr/bin/env bash
# The package on a bare Debian 12: a minbase root made by debootstrap (or a cached
# copy of one), the package installed there with apt-get, which must pull every
# dependency, and there: abrinak --version, abrinak-cli --help, the program
# offscreen against the local backend to its first frame, and its check of what
# the other screens load (--check-installation). Whatever fails to load in that
# root is a dependency the package lacks.
#   bare_root_check.sh PACKAGE.deb DEVSERVER
# Needs root, debootstrap, mount namespaces and the Debian archive
# (ABRINAK_DEBIAN_MIRROR, else deb.debian.org). The root is cached in
# ABRINAK_BARE_ROOT_CACHE (default ~/.cache/abrinak-dev), with the packages it
# downloads.
#
# Exit status: 0 all checks passed; 1 the package failed (its dependencies cannot be
# met, it does not install, or a check failed in the root); 77 the check could not be
# made here (no archive within the time limits, no mount rights): nothing was learnt
# about the package, and the reason is printed. The steps that use the network share
# one time limit (ABRINAK_NETWORK_LIMIT seconds, default 600, counted from the start),
# so a slow or unreachable archive ends the check instead of hanging it.
set -euo pipefail
DEB=$(realpath "$1")
SERVER=$(realpath "$2")
MIRROR=${ABRINAK_DEBIAN_MIRROR:-http://deb.debian.org/debian}
CACHE=${ABRINAK_BARE_ROOT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/abrinak-dev}
DEADLINE=$(( $(date +%s) + ${ABRINAK_NETWORK_LIMIT:-600} ))
# Seconds left before the deadline (at least one).
left() { local n=$(( DEADLINE - $(date +%s) )); echo $(( n > 0 ? n : 1 )); }
log() { printf '[bare root] %s\n' "$*"; }
skip() { printf '[bare root] NOT CHECKED: %s\n' "$*" >&2; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "it needs root (chroot, mounts)"
command -v debootstrap >/dev/null || skip "it needs debootstrap"
# Containers often give root no right to mount; the root's /proc and /dev need it.
unshare --mount --propagation private -- mount -t tmpfs none /mnt 2>/dev/null \
  || skip "root may not mount here (a container without CAP_SYS_ADMIN?)"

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
  log "debootstrap --variant=minbase bookworm from $MIRROR (at most $(left)s)"
  # Nothing of the package takes part yet: a failure here is the archive's or the machine's.
  if ! timeout --kill-after=10 "$(left)" debootstrap --variant=minbase bookworm "$WORK/fresh" "$MIRROR" \
    >"$WORK/debootstrap.log" 2>&1; then
    tail -20 "$WORK/debootstrap.log" >&2
    skip "debootstrap failed or ran out of time with $MIRROR (above)"
  fi
  rm -f "$WORK"/fresh/var/cache/apt/archives/*.deb
  # Written beside and renamed: a run at the same time never reads half of it.
  part=$(mktemp "$TARBALL.XXXXXX")
  tar -C "$WORK/fresh" -czf "$part" . && mv "$part" "$TARBALL"
  rm -rf --one-file-system "$WORK/fresh"
fi
mkdir "$ROOT"
tar -C "$ROOT" -xzf "$TARBALL" || { rm -f "$TARBALL"; echo "the cached root was damaged: removed, made anew next time" >&2; exit 1; }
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
deadline=$1
left() { local n=$(( deadline - $(date +%s) )); echo $(( n > 0 ? n : 1 )); }
net=(-o Acquire::Retries=3 -o Acquire::http::Timeout=30 -o Acquire::https::Timeout=30)
# Only what the package asks for: its Depends, not its Recommends.
install=(apt-get install -y -q --no-install-recommends)
# The archive's indexes and the packages' files come over the network, each step
# before the deadline; their failure says nothing of the package (exit 77). What
# judges the package needs no network: whether apt can meet its dependencies, and
# the installation from the downloaded files (exit 1).
if ! timeout --kill-after=10 "$(left)" apt-get "${net[@]}" update -q >/tmp/check/apt.log 2>&1; then
  tail -20 /tmp/check/apt.log
  echo "the archive's indexes could not be fetched in time"
  exit 77
fi
if ! apt-get install -s --no-install-recommends "$deb" >>/tmp/check/apt.log 2>&1; then
  tail -30 /tmp/check/apt.log
  echo "apt cannot meet the package's dependencies from Debian 12 (above)"
  exit 1
fi
if ! timeout --kill-after=10 "$(left)" "${install[@]}" "${net[@]}" --download-only "$deb" >>/tmp/check/apt.log 2>&1; then
  tail -20 /tmp/check/apt.log
  echo "the dependencies' files could not be downloaded in time"
  exit 77
fi
# Everything is in the cache now: this step fetches nothing.
"${install[@]}" "${net[@]}" "$deb" >>/tmp/check/apt.log 2>&1 || { tail -30 /tmp/check/apt.log; exit 1; }
echo "installed: $(dpkg-query -W -f='${Package} ${Version}' abrinak), $(dpkg-query -W | wc -l) packages in the root"

echo "== abrinak --version"
timeout 60 abrinak --version
echo "== abrinak-cli --help"
timeout 60 abrinak-cli --help | head -3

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
if grep -Ei 'cannot load|could not load|failed to load|not installed|not loaded|no such file|could not find the qt platform plugin' /tmp/check/first-frame.err; then
  echo "the program could not load something it needs (above)"
  exit 1
fi

# What the first page does not load yet: every other screen's QML modules, the
# SQLite driver and the previews' media decoders, loaded now and named when missing.
echo "== abrinak --check-installation"
timeout 120 abrinak --check-installation
INSIDE

log "installing $(basename "$DEB") with apt-get and running the checks"
# A mount namespace of its own: the mounts end with it, however this script ends.
# The downloaded packages are shared by every run: one apt at a time uses them.
rc=0
flock -E 75 -w "$(left)" "$CACHE/apt-archives.lock" unshare --mount --propagation private -- bash -euo pipefail -c '
  root=$1 archives=$2 deadline=$3
  mount -t proc proc "$root/proc"
  mount -t sysfs sys "$root/sys"
  mount --rbind /dev "$root/dev"
  mount --bind "$archives" "$root/var/cache/apt/archives"
  chroot "$root" /bin/bash /tmp/check/inside.sh "$deadline"
' _ "$ROOT" "$CACHE/apt-archives" "$DEADLINE" || rc=$?
case $rc in
0) log "all checks passed" ;;
77) skip "the Debian archive at $MIRROR did not answer in time (above)" ;;
75) skip "another check held the shared package files until the deadline" ;;
*) echo "[bare root] FAILED: the package on a bare Debian 12 (exit $rc, above)" >&2; exit 1 ;;
esac
