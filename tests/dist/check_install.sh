#!/usr/bin/env bash
# The installed tree in a scratch prefix, checked with the desktop's own tools: every
# desktop file passes desktop-file-validate, the metainfo appstreamcli, the manual
# pages man's warnings; the completions complete; the programs print their help
# and version without a display; the program loads every screen.
#   check_install.sh BUILD_DIR PREFIX
set -euo pipefail
BUILD=$1
PREFIX=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

rm -rf "$PREFIX"
cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null

for f in bin/abrinak bin/abrinak-cli \
  share/applications/abrinak.desktop \
  share/kio/servicemenus/abrinak-upload.desktop \
  share/Thunar/sendto/abrinak-upload.desktop \
  share/nautilus-python/extensions/abrinak_upload.py \
  share/metainfo/ir.abrinak.Abrinak.metainfo.xml \
  share/man/man1/abrinak.1.gz share/man/man1/abrinak-cli.1.gz \
  share/bash-completion/completions/abrinak-cli \
  share/zsh/vendor-completions/_abrinak-cli \
  share/fish/vendor_completions.d/abrinak-cli.fish \
  share/icons/hicolor/scalable/apps/abrinak.svg share/icons/hicolor/48x48/apps/abrinak.png \
  share/icons/hicolor/256x256/apps/abrinak.png \
  share/doc/abrinak/copyright share/doc/abrinak/changelog.gz; do
  [ -e "$PREFIX/$f" ] || fail "not installed: $f"
done

# Desktop files: valid, each calling the program's upload, none claiming a MIME
# type in the applications folder (it would make the program a default there).
while IFS= read -r -d '' f; do
  out=$(desktop-file-validate "$f" 2>&1) || fail "desktop-file-validate $f: $out"
  [ -z "$out" ] || fail "desktop-file-validate $f: $out"
  grep -qx 'Exec=abrinak --upload %F' "$f" || fail "$f does not call abrinak --upload %F"
done < <(find "$PREFIX/share" -name '*.desktop' -print0)
entry=$PREFIX/share/applications/abrinak.desktop
if grep -q '^MimeType=' "$entry"; then fail "the desktop entry claims MIME types"; fi
for line in 'Name=Abrinak' 'Name[fa]=ابرینک' 'Icon=abrinak' 'Type=Application'; do
  grep -qxF "$line" "$entry" || fail "desktop entry lacks: $line"
done
for f in share/kio/servicemenus/abrinak-upload.desktop share/Thunar/sendto/abrinak-upload.desktop; do
  grep -qx 'Name=Upload to Abrinak' "$PREFIX/$f" || fail "$f is not named \"Upload to Abrinak\""
  grep -q '^MimeType=application/octet-stream;inode/directory;$' "$PREFIX/$f" || fail "$f does not take files and folders"
done

# AppStream: valid (no network here, so image addresses are not fetched), and it
# names its screenshots and the installed desktop entry.
meta=$PREFIX/share/metainfo/ir.abrinak.Abrinak.metainfo.xml
out=$(appstreamcli validate --no-net "$meta" 2>&1) || fail "appstreamcli validate: $out"
[ "$(grep -c '<image>' "$meta")" -ge 3 ] || fail "the metainfo names fewer than three screenshots"
grep -q '<launchable type="desktop-id">abrinak.desktop</launchable>' "$meta" || fail "the metainfo's launchable is not abrinak.desktop"

# Manual pages: readable by man without a warning, with the options of the help.
for page in abrinak abrinak-cli; do
  text=$(MANWIDTH=100 man --warnings -l "$PREFIX/share/man/man1/$page.1.gz" 2>"$PREFIX/man-warnings") \
    || fail "man $page failed"
  [ ! -s "$PREFIX/man-warnings" ] || fail "man $page warns: $(cat "$PREFIX/man-warnings")"
  case $page in
  abrinak) want=(--upload --config --quit-after-first-frame --check-installation --version) ;;
  abrinak-cli) want=(login "put FILE" --forever mount --cache-size --config "EXIT STATUS") ;;
  esac
  for w in "${want[@]}"; do
    grep -qF -- "$w" <<<"$text" || fail "man $page lacks $w"
  done
done

# The programs answer --help and --version without any display.
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
help=$("${no_display[@]}" "$PREFIX/bin/abrinak" --help) || fail "abrinak --help exited $?"
grep -q '^Usage: abrinak ' <<<"$help" || fail "abrinak --help printed: $help"
version=$("${no_display[@]}" "$PREFIX/bin/abrinak" --version) || fail "abrinak --version exited $?"
[ "$version" = "abrinak $(sed -n 's/^project(Abrinak VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")" ] \
  || fail "abrinak --version printed: $version"
"${no_display[@]}" "$PREFIX/bin/abrinak-cli" --help | grep -q '^Usage: abrinak-cli' || fail "abrinak-cli --help"
# Every screen's QML compiles on its own, and what it loads by name is here.
QT_QPA_PLATFORM=offscreen "$PREFIX/bin/abrinak" --check-installation >/dev/null || fail "abrinak --check-installation"

# Completions: bash completes commands, options and option values; zsh and fish
# read their files (where those shells are installed).
complete_bash() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _abrinak_cli; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$PREFIX/share/bash-completion/completions/abrinak-cli" "$@"
}
[ "$(complete_bash abrinak-cli l | sort | tr '\n' ' ')" = "link login logout ls " ] || fail "bash: commands after l: $(complete_bash abrinak-cli l)"
[ "$(complete_bash abrinak-cli rm --f)" = "--forever" ] || fail "bash: rm's options"
[ "$(complete_bash abrinak-cli --config x.yaml share a b --level e | tr '\n' ' ')" = "edit " ] || fail "bash: share's levels"
# "whoami" is the value of --config here: still the command's place.
[ "$(complete_bash abrinak-cli --config whoami lo | sort | tr '\n' ' ')" = "login logout " ] || fail "bash: the value of --config taken for a command"
work=$(mktemp -d)
mkdir "$work/folder one" && touch "$work/file one"
[ "$(complete_bash abrinak-cli put "$work/fi")" = "$work/file one" ] || fail "bash: put's local files"
[ "$(complete_bash abrinak-cli mount "$work/")" = "$work/folder one" ] || fail "bash: mount's folders"
rm -rf "$work"
if command -v zsh >/dev/null; then zsh -n "$PREFIX/share/zsh/vendor-completions/_abrinak-cli" || fail "zsh -n"; fi
if command -v fish >/dev/null; then fish -n "$PREFIX/share/fish/vendor_completions.d/abrinak-cli.fish" || fail "fish -n"; fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "installed tree: all checks passed"
