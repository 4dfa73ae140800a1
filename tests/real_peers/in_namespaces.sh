#!/usr/bin/env bash
# Runs a command beside a real NetworkManager, a real polkitd and a system
# bus of their own, all in network, mount, UTS and PID namespaces of their
# own: only loopback in the network, configuration, state and connections
# on tmpfs, the polkit rule and the test users only inside. Nothing of the
# machine's network, services or users is touched.
#   in_namespaces.sh COMMAND [ARGUMENTS...]
# Exits 77 (skipped) where it cannot run: not root, or no namespaces.
set -euo pipefail

# The test users: the one who sets the secure network up, and another.
owner=nvxowner owner_id=64101
other=nvxother other_id=64102

if [ "${1:-}" != --inside ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: the real peers need root (namespaces, NetworkManager, polkitd)"
    exit 77
  fi
  if ! unshare --net --mount --uts --pid --fork true 2>/dev/null; then
    echo "SKIPPED: this machine allows no network, mount, UTS and PID namespaces"
    exit 77
  fi
  for program in /usr/sbin/NetworkManager /usr/bin/nmcli /usr/lib/polkit-1/polkitd /usr/bin/dbus-daemon; do
    [ -x "$program" ] || { echo "$program is missing: run scripts/setup" >&2; exit 1; }
  done
  exec unshare --net --mount --uts --pid --fork --kill-child --propagation private --mount-proc \
    -- "$0" --inside "$(readlink /proc/self/ns/net)" "$@"
fi
shift
host_network=$1
shift

# Never the machine's own network, and nothing in it but loopback.
if [ "$(readlink /proc/self/ns/net)" = "$host_network" ]; then
  echo "still in the machine's network namespace" >&2
  exit 1
fi
links=$(ip -o link show | awk -F': ' '{print $2}')
if [ "$links" != lo ]; then
  echo "the namespace holds more than loopback: $links" >&2
  exit 1
fi
ip link set lo up
# NetworkManager sets the host name: only this namespace's.
hostname nvx-real-peers

# This namespace's own view of the network devices, and folders of its own.
mount -t sysfs sysfs /sys
mount -t tmpfs -o mode=0755 tmpfs /run
mount -t tmpfs -o mode=0755 tmpfs /etc/NetworkManager
mount -t tmpfs -o mode=0755 tmpfs /var/lib/NetworkManager
mount -t tmpfs -o mode=0755 tmpfs /etc/polkit-1/rules.d
mkdir -p /run/dbus /run/NetworkManager /run/nvx-real-peers /etc/NetworkManager/conf.d
install -d -m 0700 /etc/NetworkManager/system-connections
work=/run/nvx-real-peers

# Test users that exist only here.
cp /etc/passwd "$work/passwd"
cp /etc/group "$work/group"
echo "$owner:x:$owner_id:$owner_id:Secure network owner:/nonexistent:/usr/sbin/nologin" >>"$work/passwd"
echo "$other:x:$other_id:$other_id:Another user:/nonexistent:/usr/sbin/nologin" >>"$work/passwd"
echo "$owner:x:$owner_id:" >>"$work/group"
echo "$other:x:$other_id:" >>"$work/group"
mount --bind "$work/passwd" /etc/passwd
mount --bind "$work/group" /etc/group

# The owner stands for the user at the screen, whom Debian's policy lets
# manage their own connections; no session manager runs here to say so.
cat >/etc/polkit-1/rules.d/50-nvx-user-at-the-screen.rules <<RULES
polkit.addRule(function(action, subject) {
    if (action.id == "org.freedesktop.NetworkManager.settings.modify.own" && subject.user == "$owner")
        return polkit.Result.YES;
});
RULES
chmod 0644 /etc/polkit-1/rules.d/50-nvx-user-at-the-screen.rules

# A system bus with the installed packages' policies, starting nothing.
cat >"$work/system-bus.conf" <<'BUS'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <auth>EXTERNAL</auth>
  <listen>unix:path=/run/dbus/system_bus_socket</listen>
  <policy context="default">
    <allow user="*"/>
    <deny own="*"/>
    <deny send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus.Introspectable"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus.Properties"/>
  </policy>
  <includedir>/usr/share/dbus-1/system.d</includedir>
  <includedir>/etc/dbus-1/system.d</includedir>
</busconfig>
BUS

cat >"$work/NetworkManager.conf" <<'NM'
[main]
plugins=keyfile
dns=none
rc-manager=unmanaged
systemd-resolved=false
auth-polkit=true
[keyfile]
path=/etc/NetworkManager/system-connections
[connectivity]
enabled=false
[logging]
level=INFO
NM

pids=()
stop_all() {
  local pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap stop_all EXIT

# Waits until the name is on the bus.
wait_for_name() {
  for _ in $(seq 100); do
    [ "$(busctl --system call org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus NameHasOwner s "$1" 2>/dev/null)" = "b true" ] &&
      return 0
    sleep 0.05
  done
  echo "$1 did not come up; its log:" >&2
  cat "$2" >&2
  return 1
}

dbus-daemon --config-file="$work/system-bus.conf" --nofork --nopidfile 2>"$work/dbus.log" &
pids+=($!)
for _ in $(seq 100); do [ -S /run/dbus/system_bus_socket ] && break; sleep 0.02; done
# polkitd takes its own user by itself.
/usr/lib/polkit-1/polkitd --no-debug >"$work/polkitd.log" 2>&1 &
pids+=($!)
wait_for_name org.freedesktop.PolicyKit1 "$work/polkitd.log"
/usr/sbin/NetworkManager --no-daemon --config="$work/NetworkManager.conf" --debug >"$work/NetworkManager.log" 2>&1 &
pids+=($!)
wait_for_name org.freedesktop.NetworkManager "$work/NetworkManager.log"

export NVX_REAL_PEERS_OWNER=$owner NVX_REAL_PEERS_OTHER=$other NVX_REAL_PEERS_LOGS=$work
status=0
"$@" || status=$?
if [ $status -ne 0 ]; then
  echo "--- NetworkManager's log:" >&2
  tail -n 40 "$work/NetworkManager.log" >&2
  echo "--- polkitd's log:" >&2
  tail -n 20 "$work/polkitd.log" >&2
fi
exit $status
