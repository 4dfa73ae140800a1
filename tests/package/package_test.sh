#!/usr/bin/env bash
# The Debian package, built from this build with CPack and unpacked into a
# temporary root with dpkg-deb -x:
#   package_test.sh CPACK BUILD_DIR WINDOW_DRIVER
# 1. Control fields: dependencies from dpkg-shlibdeps plus the named ones.
# 2. The installation folder: every shipped file, the NetworkManager WLAN
#    provider (not the simulator), the program and the helper stripped.
# 3. The system's parts: the command (a link to the program, no launcher),
#    the menu entry (desktop-file-validate), metainfo (appstreamcli
#    validate), the helper's D-Bus service file, bus policy and systemd unit
#    (its exposure in systemd-analyze security 2.0 or less), the polkit
#    actions (polkit's DTD, and their defaults); pkexec nowhere; postrm
#    purge deletes only the program's connections from NetworkManager's
#    stand-in, and says what stays when NetworkManager does not run.
# 4. lintian reports no errors (its whole report is printed).
# 5. An ordinary user ("nobody" when the test runs as root) on a system bus
#    as strict as Debian's, holding the package's bus policy and service
#    file, with python-dbusmock's polkitd granting what the actions grant
#    the user at the screen. First polkit grants nothing: the start-up's
#    rebuild is refused, text 120, exit 1, nothing written. Then the window
#    driver reaches the offline page with the engine's sandbox on, and a
#    renderer runs in user and PID namespaces of its own under a seccomp
#    filter; the unpacked program itself starts, has its dashboard rebuilt by
#    the helper and ends from its menu. The bus starts the helper under
#    setpriv with no capability and no new privileges, as its unit does, and
#    the helper's local operations work so. The folder stays root's and
#    closed to users.
# Exits 77 (skipped) where dpkg-deb or dpkg-shlibdeps is missing.
set -euo pipefail
cpack=$1 build=$2 driver=$3

for tool in dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in desktop-file-validate appstreamcli xmllint xvfb-run xdotool xprop setpriv dbus-daemon dbus-send busctl ps unshare \
            systemd-analyze; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup installs it)"
done
/usr/bin/python3 -c 'import dbusmock' 2>/dev/null || fail "python3-dbusmock is not installed (scripts/setup installs it)"

work=$(mktemp -d)
started=()
stop_started() {
  local pid
  for pid in "${started[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap stop_started EXIT
# start_bus FOLDER WHAT: a bus daemon on FOLDER/bus.conf, stopped with the
# test; its address in bus_address.
start_bus() {
  dbus-daemon --config-file="$1/bus.conf" --nofork --print-address=1 >"$1/address" &
  started+=($!)
  until [ -s "$1/address" ]; do
    kill -0 "${started[-1]}" 2>/dev/null || fail "$2 did not start"
    sleep 0.05
  done
  bus_address=$(head -n1 "$1/address")
}
chmod 755 "$work"
here=$(dirname "$(realpath "$0")")
answer_window=$here/../support/answer_window.sh
app_id=example.nuvella.Connect
helper_name=example.nuvella.Connect.Helper
helper_unit=nuvella-connect-helper.service
folder_in_package=opt/nuvella-connect

# 1. The package.
start=$SECONDS
"$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack could not build the package"; }
deb=$(ls "$work"/out/nuvella-connect_*.deb)
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes, built in $((SECONDS - start)) s"
dpkg-deb --info "$deb"
depends=$(dpkg-deb --field "$deb" Depends)
for needed in network-manager xdg-utils dbus polkitd ca-certificates libc6 libqt6webenginewidgets6 \
              libnm0 libcurl4 libxml2 libpolkit-gobject-1-0; do
  grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
folder=$root/$folder_in_package

# 2. The installation folder.
for file in nuvella-connect nuvella-connect-helper libnvxwlan.so settings.ini profile.xml main.ico default.dat \
            data/config.xml data/hotspots.csv data/dashboard.zip; do
  [ -f "$folder/$file" ] || fail "the package lacks /$folder_in_package/$file"
done
[ ! -e "$folder/nvxwlan-simulator.state" ] || fail "the package holds the simulator's state"
readelf --dynamic "$folder/libnvxwlan.so" | grep -q 'libnm\.so' || fail "libnvxwlan.so is not the NetworkManager provider"
for binary in nuvella-connect nuvella-connect-helper libnvxwlan.so; do
  ! readelf --section-headers --wide "$folder/$binary" | grep -qE '\.symtab|\.debug_' || fail "$binary is not stripped"
done
# Readable by users, writable by root alone; the encoder's keys, where the
# installation keeps them apart, for root alone.
dpkg-deb --contents "$deb" | awk '{print $1, $2, $6}' | grep -v '^d' |
  grep -vE '^-rw-r--r-- root/root|^-rwxr-xr-x root/root|^lrwxrwxrwx root/root \./usr/bin/nuvella-connect$' |
  grep -vx -- "-rw------- root/root ./$folder_in_package/keys.ini" &&
  fail "files that are not root's 0644/0755"

# 3. The system's parts.
for file in usr/share/applications/$app_id.desktop usr/share/metainfo/$app_id.metainfo.xml \
            usr/share/icons/hicolor/48x48/apps/$app_id.png usr/share/icons/hicolor/128x128/apps/$app_id.png \
            usr/share/icons/hicolor/scalable/apps/$app_id.svg usr/share/polkit-1/actions/example.nuvella.connect.policy \
            usr/share/dbus-1/system-services/$helper_name.service usr/share/dbus-1/system.d/$helper_name.conf \
            lib/systemd/system/$helper_unit \
            usr/share/doc/nuvella-connect/copyright usr/share/doc/nuvella-connect/changelog.Debian.gz \
            usr/share/man/man1/nuvella-connect.1.gz usr/share/doc/nuvella-connect/README.md \
            usr/share/doc/nuvella-connect/packaging/doc/main-window-online.png; do
  [ -f "$root/$file" ] || fail "the package lacks /$file"
done
# The user guide that Help > About links to, with the section it names.
grep -qx "## Using Nuvella Connect" "$root/usr/share/doc/nuvella-connect/README.md" ||
  fail "the user guide lacks its section"
# The menu starts the program itself, as the user: no launcher in between.
[ -L "$root/usr/bin/nuvella-connect" ] &&
  [ "$(readlink "$root/usr/bin/nuvella-connect")" = "/$folder_in_package/nuvella-connect" ] ||
  fail "/usr/bin/nuvella-connect is not a link to the program"
[ "$(ls "$root/usr/bin")" = nuvella-connect ] || fail "other commands in /usr/bin: $(ls "$root/usr/bin")"
dpkg-deb -e "$deb" "$work/control"

# The encoder's keys are not in the settings every user reads.
[ -f "$folder/keys.ini" ] || fail "the package lacks /$folder_in_package/keys.ini"
! grep -qE '^[[:space:]]*(key1|iv)[[:space:]]*=' "$folder/settings.ini" || fail "settings.ini gives users key1 or iv"

# postrm purge deletes the connections the program made, and only those:
# read and deleted with the real busctl from NetworkManager's stand-in
# (python-dbusmock) on a bus of the test's own. rm is a stub, so nothing of
# this machine goes; nmcli only has to be there, a stub too.
stubs=$work/stubs
mkdir -p "$stubs"
printf '#!/bin/sh\n' >"$stubs/nmcli"
printf '#!/bin/sh\necho "rm $*" >> "$STUB_LOG"\n' >"$stubs/rm"
chmod +x "$stubs/nmcli" "$stubs/rm"
nm_bus=$work/nm-bus
mkdir -p "$nm_bus/services"
cp "$here/../../tools/private-bus/private-system-bus.conf" "$nm_bus/bus.conf"
start_bus "$nm_bus" "NetworkManager's bus"
nm_address=$bus_address
on_nm_bus() { DBUS_SYSTEM_BUS_ADDRESS=$nm_address "$@"; }
nm_settings() {
  on_nm_bus busctl --system call org.freedesktop.NetworkManager /org/freedesktop/NetworkManager/Settings \
    org.freedesktop.NetworkManager.Settings "$@"
}
env DBUS_SYSTEM_BUS_ADDRESS="$nm_address" /usr/bin/python3 -m dbusmock --system \
  --template "$here/../networkmanager/networkmanager_peer.py" >"$work/nm-peer.log" 2>&1 &
nm_peer=$!
started+=($nm_peer)
until nm_settings ListConnections >/dev/null 2>&1; do
  kill -0 "$nm_peer" 2>/dev/null || { cat "$work/nm-peer.log" >&2; fail "NetworkManager's stand-in did not start"; }
  sleep 0.05
done
# add_connection ID UUID [USER-DATA-KEY VALUE ...]
add_connection() {
  local id=$1 uuid=$2
  shift 2
  local user=()
  [ $# -eq 0 ] || user=(user 1 data 'a{ss}' $(($# / 2)) "$@")
  nm_settings AddConnection 'a{sa{sv}}' $((1 + ($# > 0))) connection 3 id s "$id" uuid s "$uuid" \
    type s 802-11-wireless "${user[@]}" >/dev/null || fail "could not add connection $id"
}
add_connection Davidudi 0a000000-0000-4000-8000-000000000001 other.key 'a "quoted" value' \
  example.nuvella.connect.owner 1
add_connection Davidudi 0a000000-0000-4000-8000-000000000002 example.nuvella.connect.owner 1
add_connection Davidudi 0a000000-0000-4000-8000-000000000003
add_connection 'x" "data" a{ss} 1 "example.nuvella.connect.owner" "1' 0a000000-0000-4000-8000-000000000004
add_connection Davidudi 0a000000-0000-4000-8000-000000000005 example.nuvella.connect.owner 0
purge() { on_nm_bus env STUB_LOG="$work/stub.log" PATH="$stubs:$PATH" sh "$work/control/postrm" purge; }
purge 2>"$work/purge.err" || fail "postrm purge: $(cat "$work/purge.err")"
left=$(for path in $(nm_settings ListConnections | grep -o '"/[^"]*"' | tr -d '"'); do
  on_nm_bus busctl --system call org.freedesktop.NetworkManager "$path" \
    org.freedesktop.NetworkManager.Settings.Connection GetSettings | grep -o '0a000000-[-0-9]*'
done | sort | tr '\n' ' ')
[ "$left" = "0a000000-0000-4000-8000-000000000003 0a000000-0000-4000-8000-000000000004 0a000000-0000-4000-8000-000000000005 " ] ||
  fail "postrm purge left the connections $left"
grep -qx "rm -rf /var/lib/nuvella-connect /$folder_in_package" "$work/stub.log" || fail "postrm purge: $(cat "$work/stub.log")"
# Without NetworkManager running, the purge goes on and says what stays.
kill "$nm_peer"
wait "$nm_peer" 2>/dev/null || true
purge 2>"$work/purge.err" || fail "postrm purge without NetworkManager"
grep -q "NetworkManager could not be asked" "$work/purge.err" || fail "postrm purge gave no note: $(cat "$work/purge.err")"
echo "postrm purge: deleted only the marked connections; without NetworkManager: $(cat "$work/purge.err")"
found=$(grep -rl pkexec "$root" "$work/control" || true)
[ -z "$found" ] || fail "pkexec is named in $found"

desktop-file-validate "$root/usr/share/applications/$app_id.desktop" || fail "desktop-file-validate"
grep -qx 'Exec=nuvella-connect' "$root/usr/share/applications/$app_id.desktop" || fail "the menu entry starts something else"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" || fail "appstreamcli validate"

service=$root/usr/share/dbus-1/system-services/$helper_name.service
expected_service="[D-BUS Service]
Name=$helper_name
Exec=/$folder_in_package/nuvella-connect-helper
User=root
SystemdService=$helper_unit"
[ "$(grep -v '^#' "$service")" = "$expected_service" ] || fail "the service file reads: $(cat "$service")"

# The unit the bus has systemd start: the helper's own name and program, and
# confined. What systemd itself scores it, on the unit as shipped.
unit=$root/lib/systemd/system/$helper_unit
for line in Type=dbus BusName=$helper_name ExecStart=/$folder_in_package/nuvella-connect-helper \
            CapabilityBoundingSet= NoNewPrivileges=yes ProtectSystem=strict ReadWritePaths=/$folder_in_package \
            StateDirectory=nuvella-connect StateDirectoryMode=0700; do
  grep -qx -- "$line" "$unit" || fail "the unit lacks $line"
done
systemd-analyze security --offline=true --no-pager "$unit" >"$work/security.txt" 2>&1 ||
  { cat "$work/security.txt" >&2; fail "systemd-analyze security could not read the unit"; }
exposure=$(sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p' "$work/security.txt")
[ -n "$exposure" ] || { cat "$work/security.txt" >&2; fail "no exposure level in systemd-analyze's report"; }
grep -E '^✗' "$work/security.txt" || true
echo "systemd-analyze security: exposure $exposure"
awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }' || fail "the unit's exposure is $exposure, more than 2.0"

bus_policy=$root/usr/share/dbus-1/system.d/$helper_name.conf
xmllint --noout --nonet "$bus_policy" || fail "the bus policy is not well-formed XML"
/usr/bin/python3 - "$bus_policy" "$helper_name" <<'PY' || fail "the bus policy"
import sys
import xml.etree.ElementTree as ET
config, name = ET.parse(sys.argv[1]).getroot(), sys.argv[2]
assert config.tag == "busconfig", config.tag
rules = [(policy.attrib, rule.tag, rule.attrib) for policy in config.findall("policy") for rule in policy]
assert all(tag == "allow" for _, tag, _ in rules), "a policy that denies: %s" % rules
owners = [(policy, rule) for policy, _, rule in rules if "own" in rule or "own_prefix" in rule]
assert owners == [({"user": "root"}, {"own": name})], "who may own: %s" % owners
calls = {rule.get("send_interface") for policy, _, rule in rules if policy == {"context": "default"}}
assert calls == {name + "1", "org.freedesktop.DBus.Introspectable", "org.freedesktop.DBus.Peer"}, calls
for policy, _, rule in rules:
    if "own" not in rule:
        assert policy == {"context": "default"} and rule.get("send_destination") == name, (policy, rule)
PY

policy=$root/usr/share/polkit-1/actions/example.nuvella.connect.policy
dtd=/usr/share/polkit-1/policyconfig-1.dtd
if [ -f "$dtd" ]; then
  xmllint --noout --nonet --dtdvalid "$dtd" "$policy" || fail "the polkit actions do not follow polkit's DTD"
fi
# Each action: its defaults for any session, an inactive one, the active one.
/usr/bin/python3 - "$policy" <<'PY' || fail "the polkit actions"
import sys
import xml.etree.ElementTree as ET
expected = {
    "example.nuvella.connect.content": ("no", "no", "yes"),
    "example.nuvella.connect.login": ("no", "no", "yes"),
    "example.nuvella.connect.secure-network": ("auth_admin_keep", "auth_admin_keep", "auth_admin_keep"),
}
actions = {a.get("id"): a for a in ET.parse(sys.argv[1]).getroot().findall("action")}
assert set(actions) == set(expected), sorted(actions)
for id, action in actions.items():
    defaults = action.find("defaults")
    got = tuple(defaults.findtext(kind) for kind in ("allow_any", "allow_inactive", "allow_active"))
    assert got == expected[id], (id, got)
    assert action.findtext("description") and action.findtext("message"), id
    assert not action.findall("annotate"), (id, "starts a program")
assert "Davidudi" in actions["example.nuvella.connect.secure-network"].findtext("message")
PY

# 4. lintian.
if command -v lintian >/dev/null; then
  start=$SECONDS
  lintian --fail-on error --display-info "$deb" || fail "lintian reports errors"
  echo "lintian: no errors ($((SECONDS - start)) s)"
else
  echo "lintian is not installed: not run"
fi

# 5. As an ordinary user. The machine store lies in the test's folder
#    (settings.ini is not covered by default.dat).
user_home=$work/user-home
source "$here/../../scripts/lib/ordinary-user.sh"
ordinary_user "$user_home"
store=$work/machine-store
sed -i "s|^machineStore=.*|machineStore=$store|" "$folder/settings.ini"
grep -qx "machineStore=$store" "$folder/settings.ini" || fail "could not point the machine store into the test"

# The bus, with the package's policy and its service file pointed at the
# unpacked helper. Run by an ordinary user, the bus starts the helper as
# that user, who is then allowed to own its name.
bus=$work/bus
mkdir -p "$bus/system.d" "$bus/services"
cp "$here/system-bus.conf" "$bus/bus.conf"
cp "$bus_policy" "$bus/system.d/"
# The helper runs as its unit confines it: no capability can be had, and
# nothing it runs gains privileges. Only root may empty the bounding set.
confine=(setpriv --no-new-privs)
[ "$(id -u)" -ne 0 ] || confine=(setpriv --bounding-set=-all --no-new-privs)
sed "s|^Exec=/|Exec=$(command -v setpriv) ${confine[*]:1} $root/|" "$service" >"$bus/services/$helper_name.service"
if [ "$(id -u)" -ne 0 ]; then
  printf '<busconfig><policy user="%s"><allow own="%s"/></policy></busconfig>\n' "$(id -un)" "$helper_name" \
    >"$bus/system.d/test-user.conf"
fi
start_bus "$bus" "the test's system bus"
export DBUS_SYSTEM_BUS_ADDRESS=$bus_address
polkit_has_name() {
  dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.PolicyKit1 2>/dev/null | grep -q 'boolean true'
}
/usr/bin/python3 -m dbusmock --system --template polkitd >"$work/polkitd.log" 2>&1 &
started+=($!)
until polkit_has_name; do
  kill -0 "${started[-1]}" 2>/dev/null || { cat "$work/polkitd.log" >&2; fail "polkitd's stand-in did not start"; }
  sleep 0.05
done
if [ "$(id -u)" -eq 0 ]; then
  as_user dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.RequestName string:$helper_name uint32:0 >/dev/null 2>&1 &&
    fail "an ordinary user may own the helper's name"
fi

listing() { (cd "$folder" && find . -printf '%p %s %T@\n' | sort); }
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24")

# polkit grants nothing: the helper refuses the rebuild of the missing
# dashboard, and the start ends with text 120. Only a caller of another user
# than the helper's is asked about.
if [ "$(id -u)" -eq 0 ]; then
  listing >"$work/before"
  refused="message: Nuvella Connect|Nuvella Connect could not reach its system service, or the service refused. Make sure the nuvella-connect package is installed completely, then start the program again."
  code=0
  out=$(as_user env QT_QPA_PLATFORM=offscreen timeout 120 "$driver" "$folder" startup 2>"$work/driver.err") || code=$?
  [ "$code" -eq 1 ] || { cat "$work/driver.err" >&2; fail "refused: driver exit code $code, expected 1"; }
  [ "$out" = "$refused" ] || fail "refused, the driver saw: $out"
  listing | diff "$work/before" - || fail "a refused start changed the installation folder"
else
  echo "SKIP (refusal): the helper runs as the test's own user here, whose calls polkit is not asked about"
fi

# polkit grants what the package's actions grant the user at the screen
# without a password.
allowed=$(/usr/bin/python3 - "$policy" <<'PY'
import sys
import xml.etree.ElementTree as ET
actions = ET.parse(sys.argv[1]).getroot().findall("action")
print(",".join(a.get("id") for a in actions if a.find("defaults").findtext("allow_active") == "yes"))
PY
)
dbus-send --system --print-reply --dest=org.freedesktop.PolicyKit1 /org/freedesktop/PolicyKit1/Authority \
  org.freedesktop.DBus.Mock.SetAllowed "array:string:$allowed" >/dev/null

# The engine's sandbox needs user namespaces that an ordinary user may make.
sandbox=yes
if ! as_user unshare --user --pid --fork true 2>/dev/null; then
  sandbox=no
  echo "SKIP (sandbox): this machine does not let an ordinary user make user and PID namespaces" \
       "(see /proc/sys/user/max_user_namespaces); the program runs without the engine's sandbox here"
  user_env+=(QTWEBENGINE_DISABLE_SANDBOX=1)
fi

# A renderer below process $1, once the engine has started one. Renderers
# are forked by the engine's zygote inside its sandbox and keep the zygote's
# command line: an engine process whose parent and grandparent are engine
# processes too.
renderer_below() {
  ps -e -o pid=,ppid=,comm= | awk -v top="$1" '
    { parent[$1] = $2; engine[$1] = ($3 == "QtWebEngineProc") }
    END { for (r in parent) { if (!engine[r] || !engine[parent[r]] || !engine[parent[parent[r]]]) continue
                              p = r; while (p in parent && p != top && p > 1) p = parent[p]
                              if (p == top) { print r; exit } } }'
}
# The process that started the engine's processes above renderer $1.
engine_owner() {
  local pid=$1
  while [ "$(cat "/proc/$pid/comm")" = QtWebEngineProc ]; do
    pid=$(awk '/^PPid:/ {print $2}' "/proc/$pid/status")
  done
  echo "$pid"
}
check_sandboxed() {
  local renderer=$1 program ns
  program=$(engine_owner "$renderer")
  echo "renderer $renderer of program $program ($(cat "/proc/$program/comm"))"
  for ns in user pid; do
    local mine theirs
    mine=$(readlink "/proc/$program/ns/$ns") theirs=$(readlink "/proc/$renderer/ns/$ns") ||
      fail "cannot read the renderer's namespaces"
    echo "  $ns namespace: program $mine, renderer $theirs"
    [ "$mine" != "$theirs" ] || fail "the renderer shares the program's $ns namespace"
  done
  grep -E '^(Uid|NSpid|Seccomp):' "/proc/$renderer/status" | sed 's/^/  /'
  grep -qx $'Seccomp:\t2' "/proc/$renderer/status" || fail "the renderer runs without a seccomp filter"
  [ "$(id -u)" -ne 0 ] || [ "$(awk '/^Uid:/ {print $2}' "/proc/$renderer/status")" = 65534 ] ||
    fail "the renderer does not run as the user"
}

# The offline page, while the renderer is looked at in /proc: the driver
# waits a second on the page before it takes its picture.
run_env=(env QT_QPA_PLATFORM=xcb)
as_user "${xvfb[@]}" "${run_env[@]}" timeout 180 "$driver" "$folder" screenshot "$user_home/offline.png" offline \
  >"$work/driver.out" 2>"$work/driver.err" &
driver_run=$!
renderer=
while [ -z "$renderer" ] && kill -0 "$driver_run" 2>/dev/null; do
  renderer=$(renderer_below "$driver_run")
  [ -n "$renderer" ] || sleep 0.05
done
if [ "$sandbox" = yes ]; then
  [ -n "$renderer" ] || fail "no renderer was seen while the driver ran"
  check_sandboxed "$renderer"
fi
code=0
wait "$driver_run" || code=$?
[ "$code" -eq 0 ] || { cat "$work/driver.err" >&2; fail "the driver did not reach the offline page (exit code $code)"; }
[ -s "$user_home/offline.png" ] || fail "no picture of the offline page"

# The unpacked program: its dashboard, gone again, is rebuilt by the helper;
# then File > Exit (the menu opens on its first item, Up wraps round to the
# last).
rm -rf "$folder/dashboard" "$folder/db.dat"
code=0
as_user "${xvfb[@]}" "${run_env[@]}" bash "$answer_window" "$folder/nuvella-connect" unowned \
  sleep 2 key alt+f sleep 0.5 key Up sleep 0.2 key Return || code=$?
[ "$code" -eq 0 ] || fail "the unpacked program's exit code is $code, expected 0"
[ -f "$folder/db.dat" ] && [ -d "$folder/dashboard/html" ] || fail "the helper did not rebuild the dashboard"

# The helper's operations that stay on this machine, asked by the user as
# the window asks them, under its confinement (those that reach the
# service's servers or NetworkManager have their own tests on private buses).
helper_call() {
  as_user busctl --system call $helper_name /example/nuvella/Connect/Helper example.nuvella.Connect.Helper1 "$@"
}
for call in "InstallDashboard:b true" "SaveConfig:b true" "GetStoredUser:bs false \"\""; do
  got=$(helper_call "${call%%:*}" 2>&1) || fail "${call%%:*} under the confinement: $got"
  [ "$got" = "${call#*:}" ] || fail "${call%%:*} under the confinement answered: $got"
done
got=$(helper_call WriteInfoPage ay 8 0x44 0x61 0x76 0x69 0x64 0x75 0x64 0x69 2>&1) ||
  fail "WriteInfoPage under the confinement: $got"
grep -q '<b>Davidudi</b>' "$folder/dashboard/html/info.htm" || fail "WriteInfoPage wrote no information page"
[ -f "$folder/data/config1.xml" ] || fail "SaveConfig wrote no configuration"
helper_pid=$(busctl --system call org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus \
  GetConnectionUnixProcessID s $helper_name | awk '{print $2}')
grep -E '^(CapBnd|CapEff|NoNewPrivs):' "/proc/$helper_pid/status" | sed 's/^/  helper /'
grep -qx $'NoNewPrivs:\t1' "/proc/$helper_pid/status" || fail "the helper may gain privileges"
if [ "$(id -u)" -eq 0 ]; then
  grep -qx $'CapBnd:\t0000000000000000' "/proc/$helper_pid/status" || fail "the helper may have capabilities"
fi

# What the helper wrote is readable by users and writable by its owner only.
open=$(find "$folder" -perm /022 -print)
[ -z "$open" ] || fail "writable by others in the installation folder: $open"
if [ "$(id -u)" -eq 0 ]; then
  foreign=$(find "$folder" ! -user root -print)
  [ -z "$foreign" ] || fail "files of the installation folder that are not root's: $foreign"
fi
echo "PASS"
