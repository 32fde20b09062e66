#!/usr/bin/env bash
# Installs Tonewick for the current user (or under PREFIX): the binaries, the desktop entry
# with its tonewick:// URL handler, the icon and the session-bus service file.
#
#   scripts/install-desktop.sh [build-dir]      PREFIX=/usr/local DESTDIR=/tmp/stage ...
#
# PREFIX defaults to $HOME/.local. With DESTDIR set, files go under DESTDIR/PREFIX and the
# desktop databases are left alone (packaging).
set -euo pipefail

build_dir=${1:-build}
prefix=${PREFIX:-$HOME/.local}
destdir=${DESTDIR:-}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
app_id=com.plomet.Tonewick

die() { echo "install-desktop: $*" >&2; exit 1; }

[[ -x "$build_dir/bin/tonewick" ]] || die "no $build_dir/bin/tonewick; build first (make build)"
[[ "$prefix" == /* ]] || die "PREFIX must be an absolute path, not \"$prefix\""
# The prefix ends up inside desktop-entry Exec lines and the bus service file: keep it to
# characters that need no quoting there.
[[ "$prefix" =~ ^[A-Za-z0-9_./+-]+$ ]] ||
    die "PREFIX \"$prefix\" holds characters that a desktop entry cannot take unquoted (use letters, digits, _ . / + -)"

root="$destdir$prefix"
bindir="$prefix/bin"
install -d "$root/bin" "$root/share/applications" "$root/share/icons/hicolor/scalable/apps" \
    "$root/share/dbus-1/services"

install -m 0755 "$build_dir/bin/tonewick" "$root/bin/tonewick"
if [[ -x "$build_dir/bin/tonewickctl" ]]; then
    install -m 0755 "$build_dir/bin/tonewickctl" "$root/bin/tonewickctl"
fi

# The desktop entry names its programs by absolute path, so it works without PREFIX/bin on PATH.
sed -e "s|^Exec=tonewick\\b|Exec=$bindir/tonewick|" \
    -e "s|^TryExec=tonewick\$|TryExec=$bindir/tonewick|" \
    -e "s|^Exec=tonewickctl\\b|Exec=$bindir/tonewickctl|" \
    "$source_dir/packaging/$app_id.desktop" >"$root/share/applications/$app_id.desktop.tmp"
chmod 0644 "$root/share/applications/$app_id.desktop.tmp"
mv -f "$root/share/applications/$app_id.desktop.tmp" "$root/share/applications/$app_id.desktop"

install -m 0644 "$source_dir/packaging/$app_id.svg" "$root/share/icons/hicolor/scalable/apps/$app_id.svg"
sed -e "s|@BINDIR@|$bindir|g" "$source_dir/packaging/$app_id.service.in" \
    >"$root/share/dbus-1/services/$app_id.service"
chmod 0644 "$root/share/dbus-1/services/$app_id.service"

if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$root/share/applications/$app_id.desktop"
fi

if [[ -z "$destdir" ]]; then
    # Make the new entry and its URL scheme known; none of these is required to run Tonewick.
    command -v update-desktop-database >/dev/null &&
        update-desktop-database -q "$prefix/share/applications" 2>/dev/null || true
    command -v gtk-update-icon-cache >/dev/null &&
        gtk-update-icon-cache -q -t "$prefix/share/icons/hicolor" 2>/dev/null || true
    command -v xdg-mime >/dev/null &&
        xdg-mime default "$app_id.desktop" x-scheme-handler/tonewick 2>/dev/null || true
fi

echo "Installed Tonewick under $root"
