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
# Without a display (or with GW_DEMO_HEADLESS=1) the server runs as a service in this terminal.
# With a display the client gward starts too, from build/demo/Client, once the server answers on
# its port; closing it leaves the server running. Either way the lines of standard input (a
# terminal, a pipe or a file) go to the simulated UPS as commands. Ctrl+C stops everything, and
# so does Ctrl+D at a terminal; the end of a pipe or file leaves the demo running until Ctrl+C or
# the server's end. Settings: GW_DEMO_DRIVER (driver file stem), GW_DEMO_PROTOCOL (q1 or smart),
# GW_DEMO_PORT (TCP port for clients, default 63333), GW_RUN_BUILD_DIR, GW_DEMO_DIR,
# GW_RUN_NO_BUILD=1 (run the build folder as it stands, installing and building nothing).
# Everything that can fail is done before anything starts; whatever ends the script ends what
# it started. The script exits with the server's exit status: 1 when it could not start, or when
# the demo's client of an earlier run still runs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${GW_RUN_BUILD_DIR:-$root/build/release}"
if [[ "${GW_RUN_NO_BUILD:-0}" != 1 ]]; then
  "$root/tools/setup-deps.sh"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  # What the demo runs: the server (with the libraries it loads) and the simulated UPS.
  cmake --build "$build" --parallel "$(nproc)" --target gwserver gwlan upssim gward
fi

demo="${GW_DEMO_DIR:-$root/build/demo}"
mkdir -p "$demo/Server" "$demo/Drivers" "$demo/NETCHIME"
demo="$(cd "$demo" && pwd -P)"
tcp_port="${GW_DEMO_PORT:-63333}"

mode=()
if [[ "${GW_DEMO_HEADLESS:-0}" == 1 || ( -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ) ]]; then
  mode=(--headless)
fi
with_client=0
[[ ${#mode[@]} -eq 0 && -x "$build/client/app/program/gward" ]] && with_client=1

# A client of an earlier demo that still runs holds the client's single-copy lock: a new one
# would end at once. Say so before anything starts.
if (( with_client )); then
  running="$(find /proc/[0-9]*/exe -maxdepth 0 \( -lname "$demo/Client/gward" -o -lname "$demo/Client/gward (deleted)" \) \
               -printf '%h\n' 2>/dev/null | sed 's|^/proc/||' | paste -sd ' ' || true)"
  if [[ -n "$running" ]]; then
    echo "The demo's client still runs from $demo/Client (process $running): close it, then start the demo again." >&2
    exit 1
  fi
fi

# Language files and the shipped drivers; the server folder holds the client's language file too,
# as an installation lays it out: the setup program's user manager speaks from it.
cp "$root/resources/server/server.lng" "$root/resources/gward/client.lng" "$demo/Server/"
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

# The client, installed beside its language file as a real installation has it, with its own
# client.ini in the demo folder. The program is replaced by a rename, never written over.
if (( with_client )); then
  mkdir -p "$demo/Client"
  cp "$build/client/app/program/gward" "$demo/Client/gward.new"
  mv -f "$demo/Client/gward.new" "$demo/Client/gward"
  cp "$root/resources/gward/client.lng" "$demo/Client/"
fi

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

ups_pid=""
server_pid=""
client_pid=""
server_status=""
# Ends what was started: the client, then the server, whose exit status it keeps when it still
# ran (bash keeps a finished child's status for `wait`), then the simulated UPS.
finish() {
  [[ -n "$client_pid" ]] && kill -TERM "$client_pid" 2>/dev/null || true
  if [[ -n "$server_pid" && -z "$server_status" ]]; then
    kill -TERM "$server_pid" 2>/dev/null || true
    server_status=0
    wait "$server_pid" || server_status=$?
  fi
  if [[ -n "$ups_pid" ]]; then
    # Waited for, so that the script ends only after everything it started has.
    kill "$ups_pid" 2>/dev/null || true
    wait "$ups_pid" 2>/dev/null || true
  fi
}
trap finish EXIT
trap 'finish; exit "${server_status:-1}"' INT TERM

# The simulated UPS on a pseudo-terminal; it ends with this script.
coproc UPS { exec "$build/tools/upssim/upssim" --protocol "$protocol" --control "$demo/upssim.sock"; }
ups_pid=$UPS_PID
read -r port <&"${UPS[0]}"

cat > "$demo/Server/Server.ini" <<EOF
[Driver]
DriverFile=$driver
[Application]
ListeningPort=$tcp_port
[Communications]
Port=$port
BaudRate=2400
PollInterval=1000
[Logging]
DataLogEnabled=1
DataInterval=60
EOF

echo "Demo installation: $demo (UPS on $port, driver $driver, protocol $protocol)"
cd "$demo/Server"
"$demo/Server/gwserver" "${mode[@]}" &
server_pid=$!

# Whether the server answers a keep-alive on its client port (in a subshell: a connection
# refused must not end the script).
server_answers() {
  (
    exec 3<>"/dev/tcp/127.0.0.1/$tcp_port"
    printf '190||103||' >&3
    IFS= read -r -t 2 -d '|' reply <&3
    [[ "$reply" == 191 ]]
  ) 2>/dev/null
}

# The client starts once the server answers, so that its first connection finds it.
if (( with_client )); then
  answered=0
  for (( try = 0; try < 300; try++ )); do
    kill -0 "$server_pid" 2>/dev/null || break
    if server_answers; then answered=1; break; fi
    sleep 0.2
  done
  if (( answered )); then
    GRIDWARDEN_CLIENT_INI="$demo/Client/client.ini" \
      "$demo/Client/gward" /SYSTEM=localhost "/PORT=$tcp_port" &
    client_pid=$!
    echo "Client: $demo/Client/gward (pid $client_pid)"
  elif kill -0 "$server_pid" 2>/dev/null; then
    echo "The server does not answer on TCP port $tcp_port: the client is not started." >&2
  fi
fi

if [[ -t 0 ]]; then
  echo "Type commands for the simulated UPS (utility-fail, utility-return, battery-low on|off,"
  echo "overload on|off, stop-answering, answer-garbage, resume, status); Ctrl+D or Ctrl+C ends."
fi
input_open=1
while kill -0 "$server_pid" 2>/dev/null; do
  if (( ! input_open )); then
    ended=0
    wait "$server_pid" || ended=$?
    server_status=$ended
    break
  fi
  line=""
  status=0
  read -r -t 1 line || status=$?
  (( status > 128 )) && continue  # nothing came this second
  if (( status != 0 )); then
    # The end of input: Ctrl+D at a terminal ends the demo; a pipe or file that ends leaves it
    # running. A last line without a line end still counts.
    input_open=0
    [[ -t 0 ]] && break
  fi
  [[ -z "$line" || "$line" == quit ]] && continue
  echo "$line" >&"${UPS[1]}"
  read -r reply <&"${UPS[0]}" && echo "upssim: $reply"
done
finish
exit "$server_status"
