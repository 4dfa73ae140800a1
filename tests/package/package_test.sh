#!/usr/bin/env bash
# The Debian package, built from this build with CPack and unpacked into a
# temporary root with dpkg-deb -x:
#   package_test.sh CPACK BUILD_DIR WINDOW_DRIVER
# 1. Control fields: dependencies from dpkg-shlibdeps plus the named ones.
# 2. The installation folder: every shipped file, the NetworkManager WLAN
#    provider (not the simulator), the program stripped.
# 3. Menu entry (desktop-file-validate), metainfo (appstreamcli validate),
#    polkit action (its XML against polkit's DTD, and what it grants).
# 4. lintian reports no errors (its whole report is printed).
# 5. An ordinary user without the rights: the rights message under caption
#    109, exit code 1, nothing written; the window driver reads the message,
#    the unpacked program shows it as a box of its own under Xvfb.
# 6. With the rights: the window driver checks the installation's digest
#    with the program's own start-up and waits for the offline page; the
#    unpacked program itself starts under Xvfb, builds its dashboard, shows
#    its window and leaves the home folder without browser data.
# Exits 77 (skipped) where dpkg-deb or dpkg-shlibdeps is missing.
set -euo pipefail
cpack=$1 build=$2 driver=$3

for tool in dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in desktop-file-validate appstreamcli xmllint xvfb-run xdotool xprop setpriv; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup installs it)"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
app_id=example.nuvella.Connect
answer_window=$(dirname "$(realpath "$0")")/../support/answer_window.sh
folder_in_package=opt/nuvella-connect

# 1. The package.
start=$SECONDS
"$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack could not build the package"; }
deb=$(ls "$work"/out/nuvella-connect_*.deb)
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes, built in $((SECONDS - start)) s"
dpkg-deb --info "$deb"
depends=$(dpkg-deb --field "$deb" Depends)
for needed in 'network-manager' 'xdg-utils' 'pkexec | policykit-1' 'libc6' 'libqt6webenginewidgets6' \
              'libnm0' 'libcurl4' 'libxml2'; do
  grep -qF "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
folder=$root/$folder_in_package

# 2. The installation folder.
for file in nuvella-connect libnvxwlan.so settings.ini profile.xml main.ico default.dat \
            data/config.xml data/hotspots.csv data/dashboard.zip; do
  [ -f "$folder/$file" ] || fail "the package lacks /$folder_in_package/$file"
done
[ ! -e "$folder/nvxwlan-simulator.state" ] || fail "the package holds the simulator's state"
readelf --dynamic "$folder/libnvxwlan.so" | grep -q 'libnm\.so' || fail "libnvxwlan.so is not the NetworkManager provider"
for binary in nuvella-connect libnvxwlan.so; do
  ! readelf --section-headers --wide "$folder/$binary" | grep -qE '\.symtab|\.debug_' || fail "$binary is not stripped"
done
dpkg-deb --contents "$deb" | awk '{print $1, $2, $6}' | grep -v '^d' | grep -vE '^-rw-r--r-- root/root|^-rwxr-xr-x root/root' &&
  fail "files that are not root's 0644/0755"

# 3. Desktop integration.
for file in usr/bin/nuvella-connect usr/share/applications/$app_id.desktop usr/share/metainfo/$app_id.metainfo.xml \
            usr/share/icons/hicolor/48x48/apps/$app_id.png usr/share/icons/hicolor/128x128/apps/$app_id.png \
            usr/share/icons/hicolor/scalable/apps/$app_id.svg usr/share/polkit-1/actions/example.nuvella.connect.policy \
            usr/share/doc/nuvella-connect/copyright usr/share/doc/nuvella-connect/changelog.Debian.gz \
            usr/share/man/man1/nuvella-connect.1.gz; do
  [ -f "$root/$file" ] || fail "the package lacks /$file"
done
desktop-file-validate "$root/usr/share/applications/$app_id.desktop" || fail "desktop-file-validate"
grep -qx 'Exec=nuvella-connect' "$root/usr/share/applications/$app_id.desktop" || fail "the menu entry starts something else"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" || fail "appstreamcli validate"
policy=$root/usr/share/polkit-1/actions/example.nuvella.connect.policy
dtd=/usr/share/polkit-1/policyconfig-1.dtd
if [ -f "$dtd" ]; then
  xmllint --noout --nonet --dtdvalid "$dtd" "$policy" || fail "the polkit action does not follow polkit's DTD"
fi
/usr/bin/python3 - "$policy" "/$folder_in_package/nuvella-connect" <<'PY' || fail "the polkit action"
import sys
import xml.etree.ElementTree as ET
action = ET.parse(sys.argv[1]).getroot().find("action[@id='example.nuvella.connect.run']")
assert action is not None, "no action example.nuvella.connect.run"
defaults = {d.tag: d.text for d in action.find("defaults")}
assert defaults == {k: "auth_admin" for k in ("allow_any", "allow_inactive", "allow_active")}, defaults
notes = {a.get("key"): a.text for a in action.findall("annotate")}
assert notes.get("org.freedesktop.policykit.exec.path") == sys.argv[2], notes
assert notes.get("org.freedesktop.policykit.exec.allow_gui") == "true", notes
PY
grep -qx "program='/$folder_in_package/nuvella-connect'" "$root/usr/bin/nuvella-connect" &&
  grep -qx 'exec pkexec "$program"' "$root/usr/bin/nuvella-connect" ||
  fail "the launcher does not start the program through pkexec"

# 4. lintian.
if command -v lintian >/dev/null; then
  start=$SECONDS
  lintian --fail-on error --display-info "$deb" || fail "lintian reports errors"
  echo "lintian: no errors ($((SECONDS - start)) s)"
else
  echo "lintian is not installed: not run"
fi

# Runs a command as an ordinary user ("nobody" when the test runs as root).
as_user() {
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$work/user-home" "$@"
  else
    HOME="$work/user-home" "$@"
  fi
}
listing() { (cd "$folder" && find . -printf '%p %s %T@\n' | sort); }
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24")

# 5. Without the rights. The package's folder is root's (an ordinary user
#    running the tests cannot change it either once it is read-only), and the
#    machine store is /var/lib/nuvella-connect.
mkdir -p "$work/user-home"
chmod 777 "$work/user-home"
[ "$(id -u)" -eq 0 ] || chmod a-w "$folder" "$folder/data"
listing >"$work/before"
rights="message: Nuvella Connect|Administrator rights are needed to run Nuvella Connect. Start it from the applications menu and enter an administrator password when asked."
code=0
out=$(as_user env QT_QPA_PLATFORM=offscreen timeout 120 "$driver" "$folder" startup 2>"$work/driver.err") || code=$?
[ "$code" -eq 1 ] || { cat "$work/driver.err" >&2; fail "without rights: driver exit code $code, expected 1"; }
[ "$out" = "$rights" ] || fail "without rights the driver saw: $out"

code=0
# The box comes before any window: it has no owner.
as_user "${xvfb[@]}" bash "$answer_window" "$folder/nuvella-connect" unowned key Return || code=$?
[ "$code" -eq 1 ] || fail "without rights the unpacked program's exit code is $code, expected 1"
listing | diff "$work/before" - || fail "without rights the program wrote files"
[ "$(id -u)" -eq 0 ] || chmod u+w "$folder" "$folder/data"

# 6. With the rights, as the test's own user: the machine store in the test's
#    folder (settings.ini is not covered by default.dat). Browser data would
#    land below HOME and the XDG folders; they are empty folders of the test.
store=$work/machine-store
sed -i "s|^machineStore=.*|machineStore=$store|" "$folder/settings.ini"
grep -qx "machineStore=$store" "$folder/settings.ini" || fail "could not point the machine store into the test"
home=$work/home
mkdir -p "$home"
run_env=(env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
         XDG_DATA_HOME="$home/.local/share" QT_QPA_PLATFORM=xcb)
code=0
out=$("${xvfb[@]}" "${run_env[@]}" timeout 180 "$driver" "$folder" screenshot "$work/offline.png" offline \
  2>"$work/driver.err") || code=$?
[ "$code" -eq 0 ] || { cat "$work/driver.err" >&2; fail "the driver did not reach the offline page (exit code $code)"; }
[ -s "$work/offline.png" ] || fail "no picture of the offline page"

rm -rf "$folder/dashboard" "$folder/db.dat"
# The main window, not a message box; then File > Exit: the menu opens on its
# first item, Up wraps round to the last.
code=0
"${xvfb[@]}" "${run_env[@]}" bash "$answer_window" "$folder/nuvella-connect" unowned \
  sleep 2 key alt+f sleep 0.5 key Up sleep 0.2 key Return || code=$?
[ "$code" -eq 0 ] || fail "the unpacked program's exit code is $code, expected 0"
[ -f "$folder/db.dat" ] && [ -d "$folder/dashboard/html" ] || fail "the unpacked program did not build its dashboard"
browser_data=$(cd "$home" && find . -mindepth 1 \( -iname '*webengine*' -o -name '.pki' -o -iname '*nuvella*' \
  -o -iname '*shader*' \) -print)
[ -z "$browser_data" ] || fail "browser data below the home folder: $browser_data"
echo "PASS"
