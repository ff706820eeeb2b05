#!/usr/bin/env bash
# Runs one command next to simulated GigE Vision cameras, all of them inside
# network namespaces of their own that have no link or route to the
# machine's network: Aravis discovers cameras by broadcasting on every
# interface it can see, and none of that may reach a real network.
#
#   client namespace:   lo, bridge br0 (169.254.77.1/24), one veth end per camera
#   camera namespace k: lo, veth eth0 (169.254.77.<10+k>/24), arv-fake-gv-camera-0.8
#
# The command runs in the client namespace with FENNICK_ARAVIS_NETNS (the
# client namespace's name), FENNICK_ARAVIS_CAMERAS, FENNICK_ARAVIS_LOST_RATIO,
# FENNICK_ARAVIS_LOSSY_CAMERA (0: all) and FENNICK_ARAVIS_LINK_RATE set; the programs check them before they touch
# the network.  Cameras and command are bounded in time, and the namespaces
# and every process in them are removed on exit, also after a failure or an
# interrupt.
#
# Without root no namespace can be made: the command then runs as it is,
# without those variables, and the programs report that they cannot run.
#
# Usage: scripts/aravis-netns.sh [OPTION...] [--] COMMAND [ARG...]
#   --cameras N      simulated cameras to start (default 3, at most 8)
#   --lost-ratio P   packets per thousand every camera drops (default 0)
#   --lossy-camera K only camera K drops them, the others none
#   --link-rate R    shapes each camera's link to R (a tc rate: 1gbit), as a
#                    camera's own Gigabit link would carry its stream
#   --mtu M          MTU of every link and the bridge (default 1500)
#   --no-raw-sockets runs the command without CAP_NET_RAW, so Aravis
#                    receives through ordinary UDP sockets, as it does for
#                    a user who is not root
#   --timeout S      seconds the command may run (default 300)
set -euo pipefail

readonly subnet=169.254.77
readonly client_host=1
readonly camera_host_base=10
readonly prefix_len=24
readonly gvcp_port=3956
readonly max_cameras=8
readonly ready_wait_tenths=100     # how long a camera may take to listen, in 0.1 s
readonly camera_grace_s=30         # cameras outlive the command's limit by this much
readonly kill_after_s=10           # a command that ignores its time-out is killed after this
readonly stop_wait_tenths=30       # how long a camera may take to end after SIGTERM, in 0.1 s
readonly camera_tool=arv-fake-gv-camera-0.8

readonly tbf_burst=256kb          # what the shaper lets through at once
readonly tbf_latency=50ms         # how long a packet may queue before the shaper drops it

cameras=3
lost_ratio=0
lossy_camera=0
link_rate=
mtu=1500
raw_sockets=1
timeout_s=300

usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 2; }

while [ $# -gt 0 ]; do
  case "$1" in
    --cameras) cameras="$2"; shift 2 ;;
    --lost-ratio) lost_ratio="$2"; shift 2 ;;
    --lossy-camera) lossy_camera="$2"; shift 2 ;;
    --link-rate) link_rate="$2"; shift 2 ;;
    --mtu) mtu="$2"; shift 2 ;;
    --no-raw-sockets) raw_sockets=0; shift ;;
    --timeout) timeout_s="$2"; shift 2 ;;
    --help|-h) usage ;;
    --) shift; break ;;
    -*) echo "aravis-netns: unknown option $1" >&2; usage ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || usage
if [ -n "$link_rate" ] && ! [[ "$link_rate" =~ ^[0-9]+[kmg]?bit$ ]]; then
  echo "aravis-netns: --link-rate $link_rate is not a rate such as 1gbit" >&2
  exit 2
fi
for number in "$cameras" "$lost_ratio" "$lossy_camera" "$mtu" "$timeout_s"; do
  [[ "$number" =~ ^[0-9]+$ ]] || { echo "aravis-netns: $number is not a whole number" >&2; exit 2; }
done
if [ "$cameras" -lt 1 ] || [ "$cameras" -gt "$max_cameras" ]; then
  echo "aravis-netns: --cameras must be 1 to $max_cameras" >&2
  exit 2
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "aravis-netns: not root, so no network namespace can be made; running the command without cameras"
  unset FENNICK_ARAVIS_NETNS FENNICK_ARAVIS_CAMERAS FENNICK_ARAVIS_LOST_RATIO
  exec timeout --kill-after="$kill_after_s" "$timeout_s" "$@"
fi

command -v ip >/dev/null || { echo "aravis-netns: ip (iproute2) is missing" >&2; exit 1; }
command -v "$camera_tool" >/dev/null || { echo "aravis-netns: $camera_tool (aravis-tools) is missing" >&2; exit 1; }

# A name no other run uses: this shell's pid and a random number, checked
# against the namespaces that exist.
while :; do
  tag="fnkarv$$x$RANDOM"
  [ -e "/run/netns/${tag}c" ] || break
done
client_ns="${tag}c"
camera_ns=()
camera_pids=()
made_ns=()
command_pid=

cleanup() {
  local status=$?
  trap - EXIT INT TERM HUP
  set +e
  # The command first: it may still be talking to the cameras.
  for pid in $command_pid "${camera_pids[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  for pid in $command_pid "${camera_pids[@]}"; do
    for _ in $(seq "$stop_wait_tenths"); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  # Whatever still runs inside our namespaces was started by this run.
  for ns in "${made_ns[@]}"; do
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -KILL "$pid" 2>/dev/null; done
  done
  for ns in "${made_ns[@]}"; do ip netns del "$ns" 2>/dev/null; done
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

make_ns() {
  ip netns add "$1"
  made_ns+=("$1")
  ip -n "$1" link set lo up
  # No IPv6 chatter either: only the cameras' own traffic is wanted here.
  ip netns exec "$1" sysctl -q -w net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1 \
    >/dev/null 2>&1 || true
}

make_ns "$client_ns"
ip -n "$client_ns" link add br0 type bridge
ip -n "$client_ns" addr add "$subnet.$client_host/$prefix_len" brd + dev br0
ip -n "$client_ns" link set br0 mtu "$mtu" up

for k in $(seq "$cameras"); do
  ns="${tag}k$k"
  make_ns "$ns"
  camera_ns+=("$ns")
  ip -n "$client_ns" link add "vk$k" type veth peer name eth0 netns "$ns"
  ip -n "$client_ns" link set "vk$k" mtu "$mtu" master br0 up
  ip -n "$ns" addr add "$subnet.$((camera_host_base + k))/$prefix_len" brd + dev eth0
  ip -n "$ns" link set eth0 mtu "$mtu" up
  # The stream leaves the camera through eth0: shaping it there is the
  # camera's link.
  if [ -n "$link_rate" ]; then
    ip netns exec "$ns" tc qdisc add dev eth0 root tbf rate "$link_rate" burst "$tbf_burst" latency "$tbf_latency"
  fi
done
# Set up, the bridge takes the smallest MTU of its ports until then.
ip -n "$client_ns" link set br0 mtu "$mtu"

for k in $(seq "$cameras"); do
  ns="${camera_ns[$((k - 1))]}"
  camera_args=(-i eth0 -s "FNK$k")
  if [ "$lost_ratio" -ne 0 ] && { [ "$lossy_camera" -eq 0 ] || [ "$lossy_camera" -eq "$k" ]; }; then
    camera_args+=(-r "$lost_ratio")
  fi
  ip netns exec "$ns" timeout --kill-after="$kill_after_s" "$((timeout_s + camera_grace_s))" \
    "$camera_tool" "${camera_args[@]}" >/dev/null 2>&1 &
  camera_pids+=("$!")
done

# Each camera answers discovery once it listens on its GVCP port.
for k in $(seq "$cameras"); do
  ns="${camera_ns[$((k - 1))]}"
  address="$subnet.$((camera_host_base + k)):$gvcp_port"
  ready=0
  for _ in $(seq "$ready_wait_tenths"); do
    if ip netns exec "$ns" ss -Hlun 2>/dev/null | grep -qF "$address"; then ready=1; break; fi
    sleep 0.1
  done
  if [ "$ready" -ne 1 ]; then
    echo "aravis-netns: camera $k did not start listening on $address" >&2
    exit 1
  fi
done

echo "aravis-netns: $cameras simulated camera(s) in namespaces ${tag}k*, command in $client_ns"
# In the background and waited for, so that a signal to this script is
# handled at once (by the traps above) rather than after the command ends.
without_raw=()
[ "$raw_sockets" = 1 ] || without_raw=(setpriv --bounding-set -net_raw --inh-caps -net_raw --)
ip netns exec "$client_ns" env FENNICK_ARAVIS_NETNS="$client_ns" FENNICK_ARAVIS_CAMERAS="$cameras" \
  FENNICK_ARAVIS_LOST_RATIO="$lost_ratio" FENNICK_ARAVIS_LOSSY_CAMERA="$lossy_camera" \
  FENNICK_ARAVIS_LINK_RATE="${link_rate:-none}" \
  "${without_raw[@]}" timeout --kill-after="$kill_after_s" "$timeout_s" "$@" <&0 &
command_pid=$!
set +e
wait "$command_pid"
status=$?
set -e
command_pid=
exit "$status"
