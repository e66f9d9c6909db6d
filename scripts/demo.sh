#!/usr/bin/env bash
# Shows the command line at work without real miners: starts simulated devices
# on loopback addresses (127.0.0.101-106, port 80), runs a discovery with an
# operation, a pools change and a network configuration against them through
# `toolkit cli`, and stops the devices. Everything it writes stays in a
# temporary folder.
#
# Where the system allows it (unshare and ip, unprivileged user namespaces),
# the devices and the program run in a network namespace of their own, so no
# root is needed and nothing else on the machine is reached or disturbed;
# otherwise they use the machine's loopback, where port 80 needs root or
# CAP_NET_BIND_SERVICE.
set -euo pipefail
PATH="$PATH:/usr/sbin:/sbin"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-run"

if [ -z "${TOOLKIT_DEMO_IN_NAMESPACE:-}" ]; then
  bash "$root/scripts/setup.sh" >&2
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DTOOLKIT_SANITIZE=OFF -DTOOLKIT_BUILD_TESTS=OFF -DTOOLKIT_BUILD_BENCH=OFF >&2
  fi
  cmake --build "$build" --target toolkit device_simulator_app -j "${JOBS:-3}" >&2
  if command -v unshare >/dev/null && command -v ip >/dev/null && unshare -rn true 2>/dev/null; then
    exec env TOOLKIT_DEMO_IN_NAMESPACE=1 unshare -rn bash "$0" "$@"
  fi
else
  ip link set lo up
fi

work="$(mktemp -d)"
simulator_pid=""
cleanup() {
  if [ -n "$simulator_pid" ]; then kill "$simulator_pid" 2>/dev/null || true; wait "$simulator_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The program's own store and logs go to the temporary folder too.
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
cd "$work"

echo "== Starting simulated devices"
"$build/tools/device_simulator/bin/device_simulator" --max-seconds 300 \
  --device quorrel@127.0.0.101 --device quorrel@127.0.0.102 --device quorrel@127.0.0.103 \
  --device quorrel@127.0.0.104 --device antminer@127.0.0.105 --device cgminer@127.0.0.106 \
  >"$work/simulator.out" 2>&1 &
simulator_pid=$!
for _ in $(seq 1 100); do
  grep -q '^ready' "$work/simulator.out" 2>/dev/null && break
  kill -0 "$simulator_pid" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q '^ready' "$work/simulator.out"; then
  cat "$work/simulator.out" >&2
  echo "the simulated devices did not start (port 80 needs root or CAP_NET_BIND_SERVICE)" >&2
  exit 1
fi
grep -v '^ready' "$work/simulator.out"

toolkit=("$build/toolkit/toolkit" cli)
run() {
  echo
  echo "== toolkit cli $*"
  "${toolkit[@]}" "$@" </dev/null
}

run pause 127.0.0.101-106
run update-pools --p1u stratum+tcp://127.0.0.1:3333 --p1w 'rig{ip4}' --p1p x -m s19jpro 127.0.0.101-104
run reboot -p xil 127.0.0.101-106

echo
echo "== toolkit cli config-network < network.csv"
printf '%s\n' 'Current Address,Hostname,DHCP,IP Address,Mask,Gateway,DNS1,DNS2' \
  '127.0.0.101,rig101,true' '127.0.0.102,rig102,false,127.0.1.102,255.255.255.0,127.0.1.1,127.0.1.1,127.0.1.2' \
  '127.0.0.105,,true' >"$work/network.csv"
"${toolkit[@]}" config-network <"$work/network.csv"

echo "== Done"
