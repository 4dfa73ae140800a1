# The demo installation, shared by scripts/run-demo and scripts/demo-wizard
# (sourced; the sourcing script runs with set -euo pipefail from the
# repository's root, which it passes as ROOT).
#
#   demo_build ROOT [BUILD_DIR]      sets up and builds; sets $build
#   demo_lay_out BUILD DEMO connected|disconnected
#   demo_serve ROOT BUILD DEMO       the service simulator for the demo, and
#                                    the demo's own system bus for its helper
#   start_bus_daemon CONFIG ADDRESS_FILE PID_VARIABLE WHAT
#                                    a dbus-daemon of the caller's own
#
# The demo's machine store lies inside the demo folder, so the demo needs no
# system folder. Demo account: demo@oakcell.example, password demo, stored
# in the demo's machine store. The WLAN provider is the simulated one with
# adapter wlan0, connected to "Davidudi" through access point
# 00:1A:2B:3C:4D:5E (or disconnected), so the program goes online by itself.
# The service simulator (tools/service-simulator) stands in for the
# service: it runs on free loopback ports beside the program, the demo's
# configuration and settings point at it, and it is stopped when the
# sourcing script ends. The root helper's work is done by the demo's helper
# (nuvella-connect-helper in the demo folder), started as the current user
# by a D-Bus daemon of the demo's own that stands in for the system bus
# (tools/private-bus): a caller with the helper's own user id needs no
# polkit, so the demo needs no administrator.

demo_user=demo@oakcell.example
demo_password=demo

# Builds with the default preset (build/), or in BUILD_DIR, a build folder
# of the same sources.
demo_build() {
  local root=$1
  "$root/scripts/setup"
  if [ $# -ge 2 ]; then
    build=$(realpath -m "$2")
    cmake --preset default -B "$build"
    cmake --build "$build"
  else
    build=$root/build
    cmake --preset default
    cmake --build --preset default
  fi
}

# A fresh installation in DEMO with the demo account stored and the
# simulated wireless network beside it.
demo_lay_out() {
  local build=$1 demo=$2 wlan=$3
  rm -rf "$demo"
  cmake --install "$build" --prefix "$demo"
  # settings.ini is not covered by default.dat: pointing the machine store
  # into the demo folder keeps the installation valid.
  mkdir -p "$demo/machine-store"
  chmod 700 "$demo/machine-store"
  sed -i "s|^machineStore=.*|machineStore=$demo/machine-store|" "$demo/settings.ini"
  grep -q "^machineStore=$demo/machine-store$" "$demo/settings.ini"
  echo "$demo_password" | "$build/tools/credential-store/nvx-store-credentials" "$demo" "$demo_user"

  # The simulated wireless network, with its state file beside it. The real
  # provider goes first: install skips a file whose time stamp matches, and
  # both providers may be linked within the same second.
  rm -f "$demo/libnvxwlan.so"
  cmake --install "$build" --prefix "$demo" --component nvxwlan-simulator
  if [ "$wlan" = connected ]; then
    cat > "$demo/nvxwlan-simulator.state" <<'EOF_STATE'
[interface]
name=wlan0
description=Simulated Wi-Fi adapter
state=connected
ssid=Davidudi
bssid=00:1A:2B:3C:4D:5E
EOF_STATE
  else
    cat > "$demo/nvxwlan-simulator.state" <<'EOF_STATE'
[interface]
name=wlan0
description=Simulated Wi-Fi adapter
state=disconnected
EOF_STATE
  fi
}

# Starts the service simulator on free loopback ports, stopped whenever the
# sourcing script ends, and points the installation in DEMO at it. Its test
# authority is trusted by this demo installation only.
demo_serve() {
  local root=$1 build=$2 demo=$3
  local simulator_state=$demo/simulator
  mkdir -p "$simulator_state"
  local simulator_args=(--state-dir "$simulator_state" --port-file "$simulator_state/ports"
                        --user "$demo_user" --password "$demo_password")
  [ -d "$root/resources/dashboard" ] && simulator_args+=(--dashboard-dir "$root/resources/dashboard")
  [ -f "$root/resources/install/data/hotspots.csv" ] && simulator_args+=(--hotspots "$root/resources/install/data/hotspots.csv")
  "$build/tools/service-simulator/service-simulator" "${simulator_args[@]}" >/dev/null &
  demo_simulator_pid=$!
  trap demo_stop EXIT
  trap 'exit 130' INT TERM HUP
  for _ in $(seq 500); do
    [ -s "$simulator_state/ports" ] && break
    kill -0 "$demo_simulator_pid" 2>/dev/null || { echo "The service simulator did not start" >&2; exit 1; }
    sleep 0.01
  done
  local http_port https_port
  http_port=$(sed -n 's/^http=//p' "$simulator_state/ports")
  https_port=$(sed -n 's/^https=//p' "$simulator_state/ports")
  [ -n "$http_port" ] && [ -n "$https_port" ] || { echo "The service simulator did not start" >&2; exit 1; }
  echo "Service simulator: http://127.0.0.1:$http_port and https://localhost:$https_port"

  # Every service address of the configuration goes to the simulator; the
  # changed config.xml needs a new default.dat.
  sed -i -E -e "s#http://[A-Za-z0-9.-]+(:[0-9]+)?#http://127.0.0.1:$http_port#g" \
            -e "s#https://[A-Za-z0-9.-]+(:[0-9]+)?#https://localhost:$https_port#g" "$demo/data/config.xml"
  "$build/tools/installation-builder/nvx-install-builder" "$demo"
  sed -i -e "s|^usageReportServer=.*|usageReportServer=localhost:$https_port|" \
         -e "/^#\{0,1\}caBundle=/d" "$demo/settings.ini"
  echo "caBundle=$simulator_state/ca.pem" >> "$demo/settings.ini"
  grep -q "^usageReportServer=localhost:$https_port$" "$demo/settings.ini"
  demo_bus "$root" "$demo"
}

# The demo's system bus, whose service file starts the demo's helper on the
# first call; DBUS_SYSTEM_BUS_ADDRESS points the program at it.
demo_bus() {
  local root=$1 demo=$2
  local bus=$demo/bus
  mkdir -p "$bus/services"
  cp "$root/tools/private-bus/private-system-bus.conf" "$bus/bus.conf"
  printf '[D-BUS Service]\nName=example.nuvella.Connect.Helper\nExec=%s\n' "$demo/nuvella-connect-helper" \
    > "$bus/services/example.nuvella.Connect.Helper.service"
  start_bus_daemon "$bus/bus.conf" "$bus/address" demo_bus_pid "The demo's bus"
  export DBUS_SYSTEM_BUS_ADDRESS=$bus_daemon_address
}

# start_bus_daemon CONFIG ADDRESS_FILE PID_VARIABLE WHAT: a dbus-daemon of
# our own on CONFIG, its PID in PID_VARIABLE (set at once, so a failing
# start is still stopped) and its address in bus_daemon_address.
start_bus_daemon() {
  dbus-daemon --config-file="$1" --nofork --print-address=1 >"$2" &
  printf -v "$3" %s "$!"
  local pid=$!
  for _ in $(seq 500); do
    [ -s "$2" ] && break
    kill -0 "$pid" 2>/dev/null || { echo "$4 did not start" >&2; exit 1; }
    sleep 0.01
  done
  bus_daemon_address=$(head -n1 "$2")
  [ -n "$bus_daemon_address" ] || { echo "$4 did not start" >&2; exit 1; }
}

# Stops the simulator and the demo's bus; the helper ends with its bus.
demo_stop() {
  kill "$demo_simulator_pid" 2>/dev/null || true
  wait "$demo_simulator_pid" 2>/dev/null || true
  if [ -n "${demo_bus_pid:-}" ]; then
    kill "$demo_bus_pid" 2>/dev/null || true
    wait "$demo_bus_pid" 2>/dev/null || true
  fi
}
