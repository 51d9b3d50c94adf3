#!/usr/bin/env bash
# Builds Gridwarden and starts the server on a simulated UPS, in a demo installation under
# build/demo laid out as an installed system (server/engine/README.md): Server/ with
# Server.ini and the server's language file, Drivers/ with the shipped driver files,
# NETCHIME/, a private profile (GRIDWARDEN_PROFILE) that names the installation, and a private
# state folder (GRIDWARDEN_STATE_DIR) for the mark of a power shutdown.
#
# The demo never shuts the machine down, ends programs or messages users: the shutdown program,
# the shutdown command, the LAN share and the LAN message command are all a recorder that only
# appends to build/demo/actions.log.
#
# Without a display (or with GW_DEMO_HEADLESS=1) the server runs as a service in this terminal,
# which then takes commands for the simulated UPS; Ctrl+D or Ctrl+C stops both. With a display
# the client gward starts too, from build/demo/Client, connected to the demo server; closing it
# leaves the server running. Settings: GW_DEMO_DRIVER (driver file stem), GW_DEMO_PROTOCOL (q1 or smart),
# GW_DEMO_PORT (TCP port for clients, default 63333), GW_RUN_BUILD_DIR, GW_DEMO_DIR,
# GW_RUN_NO_BUILD=1 (run the build folder as it stands).
# The script exits with the server's exit status: 1 when it could not start.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup-deps.sh"
build="${GW_RUN_BUILD_DIR:-$root/build/release}"
if [[ "${GW_RUN_NO_BUILD:-0}" != 1 ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  # What the demo runs: the server (with the libraries it loads) and the simulated UPS.
  cmake --build "$build" --parallel "$(nproc)" --target gwserver gwlan upssim gward
fi

demo="${GW_DEMO_DIR:-$root/build/demo}"
mkdir -p "$demo/Server" "$demo/Drivers" "$demo/NETCHIME"

# Language files and the shipped drivers.
cp "$root/resources/server/server.lng" "$demo/Server/"
cp "$root/resources/Drivers/driver.lng" "$demo/Drivers/"
shopt -s nullglob nocaseglob
drivers=("$root"/resources/drivers/*.drv "$root"/resources/Drivers/*.drv)
shopt -u nocaseglob
for file in "${drivers[@]}"; do cp "$file" "$demo/Drivers/"; done
driver="${GW_DEMO_DRIVER:-}"
if [[ -z "$driver" ]]; then
  for file in "$demo"/Drivers/*.drv; do
    stem="$(basename "$file" .drv)"
    [[ -z "$driver" ]] && driver="$stem"
    if [[ "${stem,,}" == *q1* ]]; then driver="$stem"; break; fi
  done
fi
if [[ -z "$driver" ]]; then
  echo "No driver file is shipped yet: the server runs with empty tables." >&2
  driver="demo"
fi
protocol="${GW_DEMO_PROTOCOL:-q1}"
[[ -z "${GW_DEMO_PROTOCOL:-}" && "${driver,,}" == *smart* ]] && protocol="smart"

# The recorder that stands in for everything that would act on the machine.
recorder="$demo/recorder.sh"
cat > "$recorder" <<EOF
#!/bin/sh
# Demo stand-in: records the call and does nothing else.
printf '%s %s' "\$(date '+%F %T')" "\$0" >> '$demo/actions.log'
printf ' %s' "\$@" >> '$demo/actions.log'
echo >> '$demo/actions.log'
exit 0
EOF
chmod 755 "$recorder"
cp "$recorder" "$demo/Server/gwsd"
ln -sf "$build/server/app/program/gwserver" "$demo/Server/gwserver"

export GRIDWARDEN_STATE_DIR="$demo/state"
mkdir -p "$GRIDWARDEN_STATE_DIR"
export GRIDWARDEN_PROFILE="$demo/profile.ini"
cat > "$GRIDWARDEN_PROFILE" <<EOF
[Gridwarden]
InstallDirectory=$demo
ShutdownCommand=$recorder poweroff
[Gridwarden LAN]
NetProgram=$recorder
MessageCommand=$recorder message
EOF

# The simulated UPS on a pseudo-terminal; it ends with this script.
coproc UPS { exec "$build/tools/upssim/upssim" --protocol "$protocol" --control "$demo/upssim.sock"; }
ups_pid=$UPS_PID
trap 'kill "$ups_pid" 2>/dev/null || true' EXIT
read -r port <&"${UPS[0]}"

cat > "$demo/Server/Server.ini" <<EOF
[Driver]
DriverFile=$driver
[Application]
ListeningPort=${GW_DEMO_PORT:-63333}
[Communications]
Port=$port
BaudRate=2400
PollInterval=1000
[Logging]
DataLogEnabled=1
DataInterval=60
EOF

mode=()
if [[ "${GW_DEMO_HEADLESS:-0}" == 1 || ( -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ) ]]; then
  mode=(--headless)
fi
echo "Demo installation: $demo (UPS on $port, driver $driver, protocol $protocol)"
cd "$demo/Server"
"$demo/Server/gwserver" "${mode[@]}" &
server_pid=$!

# The client, installed beside its language file as a real installation has it, with its own
# client.ini in the demo folder.
client_pid=""
if [[ ${#mode[@]} -eq 0 && -x "$build/client/app/program/gward" ]]; then
  mkdir -p "$demo/Client"
  cp "$build/client/app/program/gward" "$root/resources/gward/client.lng" "$demo/Client/"
  GRIDWARDEN_CLIENT_INI="$demo/Client/client.ini" \
    "$demo/Client/gward" /SYSTEM=localhost "/PORT=${GW_DEMO_PORT:-63333}" &
  client_pid=$!
  echo "Client: $demo/Client/gward (pid $client_pid)"
fi
server_status=""
# Stops the server when it still runs and keeps its exit status (bash keeps a finished
# child's status for `wait`), then ends the simulated UPS.
finish() {
  [[ -n "$client_pid" ]] && kill -TERM "$client_pid" 2>/dev/null || true
  if [[ -z "$server_status" ]]; then
    kill -TERM "$server_pid" 2>/dev/null || true
    server_status=0
    wait "$server_pid" || server_status=$?
  fi
  kill "$ups_pid" 2>/dev/null || true
}
trap finish EXIT
trap 'finish; exit "$server_status"' INT TERM

if [[ -t 0 ]]; then
  echo "Type commands for the simulated UPS (utility-fail, utility-return, battery-low on|off,"
  echo "overload on|off, stop-answering, answer-garbage, resume, status); Ctrl+D or Ctrl+C ends."
fi
while kill -0 "$server_pid" 2>/dev/null; do
  if [[ ! -t 0 ]]; then
    ended=0
    wait "$server_pid" || ended=$?
    server_status=$ended
    break
  fi
  status=0
  read -r -t 1 line || status=$?
  (( status > 128 )) && continue  # nothing typed this second
  (( status != 0 )) && break      # end of input
  [[ -z "$line" || "$line" == quit ]] && continue
  echo "$line" >&"${UPS[1]}"
  read -r reply <&"${UPS[0]}" && echo "upssim: $reply"
done
finish
exit "$server_status"
