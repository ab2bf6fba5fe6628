#!/usr/bin/env bash
# The Debian package as `./dev package` makes it: every file `cmake --install`
# installs, under /usr; dependencies from dpkg-shlibdeps and the run-time pieces;
# lintian with no error and no warning.
#   check_package.sh BUILD_DIR SCRATCH
set -euo pipefail
BUILD=$1
SCRATCH=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

rm -rf "$SCRATCH"
mkdir -p "$SCRATCH"
(cd "$SCRATCH" && cpack --config "$BUILD/CPackConfig.cmake" -G DEB -B "$SCRATCH" >cpack.log 2>&1) \
  || { cat "$SCRATCH/cpack.log" >&2; exit 1; }
deb=$(ls "$SCRATCH"/abrinak_*_"$(dpkg --print-architecture)".deb)
version=$(dpkg-deb -f "$deb" Version)
[ "$(basename "$deb")" = "abrinak_${version}_$(dpkg --print-architecture).deb" ] || fail "file name $(basename "$deb")"

# The same files as an installation into a prefix, moved to /usr.
cmake --install "$BUILD" --prefix "$SCRATCH/tree" >/dev/null
(cd "$SCRATCH/tree" && find . -type f -o -type l | sed 's#^\./#./usr/#' | sort) >"$SCRATCH/installed"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort >"$SCRATCH/packaged"
diff -u "$SCRATCH/installed" "$SCRATCH/packaged" >"$SCRATCH/contents.diff" \
  || fail "the package's files differ from the installation: $(cat "$SCRATCH/contents.diff")"

# Dependencies: the libraries the binaries link, and what they load at run time.
depends=$(dpkg-deb -f "$deb" Depends)
for p in 'libqt6core6 (>=' 'libqt6quick6 (>=' 'libqt6keychain1 (>=' 'libfuse3-3 (>=' 'libc6 (>=' \
  libqt6sql6-sqlite qml6-module-qtquick-controls qml6-module-qtquick-templates qml6-module-qtquick-pdf \
  qml6-module-qtmultimedia gstreamer1.0-plugins-good fuse3 shared-mime-info; do
  grep -qF -- "$p" <<<"$depends" || fail "Depends lacks $p: $depends"
done

# lintian: no error, no warning (infos and overrides are listed, not counted).
if command -v lintian >/dev/null; then
  lintian --display-info "$deb" >"$SCRATCH/lintian.txt" 2>&1 || true
  cat "$SCRATCH/lintian.txt"
  if grep -E '^[EW]: ' "$SCRATCH/lintian.txt"; then fail "lintian reports errors or warnings"; fi
else
  fail "lintian is not installed"
fi

# The local backend publishes this very package as the "linux" release.
server=$BUILD/server/abrinak-devserver
if [ -x "$server" ]; then
  mkdir -p "$SCRATCH/server"
  "$server" --data "$SCRATCH/server" --port 0 --port-file "$SCRATCH/server/port" \
    --publish-update 99.0.0 --update-package "$deb" >"$SCRATCH/server.log" 2>&1 &
  server_pid=$!
  trap 'kill $server_pid 2>/dev/null || true' EXIT
  for _ in $(seq 100); do [ -s "$SCRATCH/server/port" ] && break; sleep 0.1; done
  site=http://127.0.0.1:$(cat "$SCRATCH/server/port")
  release=$(curl -sf "$site/update.json" | python3 -c 'import json, sys
r = json.load(sys.stdin)["linux"]
print(r["latest_version"], r["file"]["name"], r["file"]["size"], r["file"]["sha256"], r["download"]["url"])') \
    || fail "no manifest from the local backend"
  read -r latest name size digest url <<<"$release"
  [ "$latest $name" = "99.0.0 $(basename "$deb")" ] || fail "published release: $release"
  [ "$size" = "$(stat -c %s "$deb")" ] || fail "published size $size"
  [ "$digest" = "$(sha256sum "$deb" | cut -d' ' -f1)" ] || fail "published digest $digest"
  curl -sf -o "$SCRATCH/downloaded.deb" "$url" && cmp -s "$SCRATCH/downloaded.deb" "$deb" \
    || fail "the published package is not the package"
  kill $server_pid
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "package $(basename "$deb") ($(stat -c %s "$deb") bytes): all checks passed"
