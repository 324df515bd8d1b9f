#!/usr/bin/env bash
# The package test (CTest "package", registered where dpkg-deb and cpack exist): builds the .deb from the
# build folder into a temporary folder, installs it with dpkg into a throwaway root, and checks what a
# user and the desktop see: the file list, the desktop entry (desktop-file-validate), the metainfo
# (appstreamcli validate), `velmora-cli --version`, and that the installed tool keeps its data in the
# user's data folder and writes nothing under the installation.
#   check_package.sh BUILD_DIR
set -euo pipefail
BUILD=$(cd "$1" && pwd)
WORK=$(mktemp -d /tmp/velmora-package-test.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --build "$BUILD" --target package_files >/dev/null
(cd "$BUILD" && cpack -G DEB -B "$WORK/cpack" -D CPACK_OUTPUT_FILE_PREFIX="$WORK/out" >"$WORK/cpack.log" 2>&1) || { cat "$WORK/cpack.log"; fail "cpack"; }
deb=$(ls "$WORK"/out/velmora_*.deb)
version=$(dpkg-deb -f "$deb" Version)
project_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
[ "$version" = "$project_version" ] || fail "package version $version, project version $project_version"

# The control fields a package manager reads.
depends=$(dpkg-deb -f "$deb" Depends)
for dep in fonts-noto-cjk qt6-translations-l10n libqt6sql6-sqlite libqt6widgets6 libqt6charts6; do
  [[ ", $depends," == *", $dep"[\ ,]* ]] || fail "Depends lacks $dep: $depends"
done
[[ "$(dpkg-deb -f "$deb" Suggests)" == *postgresql-client* ]] || fail "Suggests lacks postgresql-client"

# Installed with dpkg into a root of its own (dependencies are the host's business here).
ROOT=$WORK/root
mkdir -p "$ROOT/var/lib/dpkg/info" "$ROOT/var/lib/dpkg/updates"
touch "$ROOT/var/lib/dpkg/status"
dpkg --root="$ROOT" --force-depends --force-not-root --force-script-chrootless --log=/dev/null -i "$deb" >"$WORK/dpkg.log" 2>&1 \
  || { cat "$WORK/dpkg.log"; fail "dpkg -i"; }
dpkg --root="$ROOT" -L velmora | sort >"$WORK/files"

id=org.velmora.Velmora
expected=(
  /usr/bin/velmora /usr/bin/velmora-cli
  /usr/share/applications/$id.desktop /usr/share/metainfo/$id.metainfo.xml
  /usr/share/icons/hicolor/scalable/apps/$id.svg
  /usr/share/man/man1/velmora.1.gz /usr/share/man/man1/velmora-cli.1.gz
  /usr/share/doc/velmora/copyright /usr/share/doc/velmora/changelog.gz
  /usr/share/velmora/help/index.html
  /usr/share/velmora/reports/2001.xml /usr/share/velmora/reports/2002.xml /usr/share/velmora/reports/RPSumStock.xml
)
for size in 16 24 32 48 64 128 256; do expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"); done
for f in "${expected[@]}"; do
  grep -qxF "$f" "$WORK/files" || fail "the package lacks $f"
  [ -e "$ROOT$f" ] || fail "$f is listed but not installed"
done
outside=$(grep -v -e '^/usr/' -e '^/usr$' -e '^/\.$' "$WORK/files" || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"
for f in /usr/bin/velmora /usr/bin/velmora-cli; do [ -x "$ROOT$f" ] || fail "$f is not executable"; done

desktop-file-validate "$ROOT/usr/share/applications/$id.desktop" || fail "desktop-file-validate"
grep -qx 'Categories=Office;Finance;' "$ROOT/usr/share/applications/$id.desktop" || fail "desktop entry categories"
grep -q '^Name\[zh_CN\]=' "$ROOT/usr/share/applications/$id.desktop" || fail "desktop entry lacks Name[zh_CN]"
appstreamcli validate --no-net "$ROOT/usr/share/metainfo/$id.metainfo.xml" >"$WORK/appstream.log" 2>&1 \
  || { cat "$WORK/appstream.log"; fail "appstreamcli validate"; }
gzip -t "$ROOT/usr/share/man/man1/velmora-cli.1.gz" || fail "manual page"

# The installed tool: its version, and its data in the user's data folder, never beside the program.
shown=$(env -u VELMORA_HOME "$ROOT/usr/bin/velmora-cli" --version)
[ "$shown" = "velmora-cli $version" ] || fail "velmora-cli --version says '$shown'"
find "$ROOT/usr" | sort >"$WORK/before"
USER_HOME=$WORK/home
mkdir -p "$USER_HOME"
env -u VELMORA_HOME -u XDG_DATA_HOME HOME="$USER_HOME" "$ROOT/usr/bin/velmora-cli" account create 001 默认账套 >"$WORK/create.log" 2>&1 \
  || { cat "$WORK/create.log"; fail "account create with the installed tool"; }
[ -f "$USER_HOME/.local/share/velmora/data/001.db" ] || fail "the account set is not in the user's data folder"
[ -f "$USER_HOME/.local/share/velmora/config.ini" ] || fail "config.ini is not in the user's data folder"
# The installed tool's own check of the installation passes for the new user.
env -u VELMORA_HOME -u XDG_DATA_HOME HOME="$USER_HOME" "$ROOT/usr/bin/velmora-cli" doctor >"$WORK/doctor.log" 2>&1 \
  || { cat "$WORK/doctor.log"; fail "velmora-cli doctor"; }
grep -q "数据文件夹 $USER_HOME/.local/share/velmora/：可以写入" "$WORK/doctor.log" || { cat "$WORK/doctor.log"; fail "doctor's data folder"; }
find "$ROOT/usr" | sort >"$WORK/after"
diff -u "$WORK/before" "$WORK/after" || fail "the installed tool wrote under /usr"

echo "package $deb: $(wc -l <"$WORK/files") paths, checks passed"
