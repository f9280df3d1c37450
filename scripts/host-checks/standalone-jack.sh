#!/usr/bin/env bash
# The Standalone app on a dummy JACK server, picked through the framework's
# own saved device state in the app's settings file: its ports appear, its
# input starts muted on JACK's system ports, and once the user's choice for
# that pair unmutes it, a loud tone comes back at its level and a quiet one
# darker and lower. It runs on a virtual display of its own.
#
# Usage: scripts/host-checks/standalone-jack.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=host-checks/common.sh
. scripts/host-checks/common.sh
on_virtual_display "$helpers/standalone-jack.sh" "$@"
host_check_setup standalone-jack "${1:-build}"

step "Standalone: on the dummy JACK server, its ports appear and a tone comes back gated"
standalone=$MUREL_STANDALONE
[ -x "$standalone" ] || fail "the Standalone at $standalone is not a program"
start_jack_server

client=Murel
settings="$HOME/.config/Murel.settings"
app_pid=""

# The app first, then the tone and the JACK server.
cleanup()
{
    if [ -n "$app_pid" ]; then
        kill "$app_pid" 2> /dev/null || true
        wait "$app_pid" 2> /dev/null || true
    fi
    host_check_cleanup
}
trap cleanup EXIT

# The settings file as the app writes it, JACK's system ports chosen; with
# "unmuted", the user's choice for that pair too.
write_settings()
{
    local choice=""
    if [ "$1" = unmuted ]; then
        choice='<VALUE name="inputMuteChoices"><MUTECHOICES><DEVICES type="JACK" input="system" output="system" muted="0"/></MUTECHOICES></VALUE>'
    fi
    mkdir -p "$(dirname "$settings")"
    cat > "$settings" << XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup"><DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"/></VALUE>
  $choice
</PROPERTIES>
XML
}

start_app()
{
    local log=$1
    "$standalone" > "$log" 2>&1 &
    app_pid=$!
    for _ in $(seq 100); do
        jack_lsp 2> /dev/null | grep -q "^$client:out_2$" && return 0
        kill -0 "$app_pid" 2> /dev/null || fail "the Standalone quit early: $(cat "$log")"
        sleep 0.1
    done
    fail "the Standalone registered no JACK ports: $(jack_lsp 2>&1) $(cat "$log")"
}

# A SIGTERM quits the app as closing its window does, saving its settings.
stop_app()
{
    local status=0
    kill -TERM "$app_pid"
    wait "$app_pid" || status=$?
    app_pid=""
    [ "$status" -eq 0 ] || fail "the Standalone exited with status $status on SIGTERM"
}

# Sends a steady tone at the given amplitude into both inputs and records the
# tone and the app's first output side by side.
record_tone()
{
    local amplitude=$1 file=$2 name=murel-tone
    jack_metro -n "$name" -b 60 -f 4000 -A "$amplitude" -D 950 -a 1 -d 1 > "$work/metro.log" 2>&1 &
    local metro=$!
    pids+=("$metro")
    local port=""
    for _ in $(seq 50); do
        port=$(jack_lsp 2> /dev/null | grep "^$name:" | head -n 1) && [ -n "$port" ] && break
        sleep 0.1
    done
    [ -n "$port" ] || fail "jack_metro did not start: $(cat "$work/metro.log")"
    jack_connect "$port" "$client:in_1"
    jack_connect "$port" "$client:in_2"
    jack_rec -f "$file" -d 2 -b 32 "$port" "$client:out_1" > "$work/rec.log" 2>&1 \
        || fail "jack_rec failed: $(cat "$work/rec.log")"
    kill "$metro"
    wait "$metro" 2> /dev/null || true
}

# First run: no choice for the pair, so the input is muted and nothing plays.
write_settings muted
start_app "$work/standalone-muted.log"
for port in in_1 in_2 out_1 out_2; do
    jack_lsp 2> /dev/null | grep -qx "$client:$port" || fail "no JACK port $client:$port: $(jack_lsp 2>&1)"
done
jack_lsp -c "$client:out_1" 2> /dev/null | grep -q "system:playback_1" || fail "$client:out_1 is not connected to system:playback_1"
record_tone 0.5 "$work/standalone-muted.wav"
stop_app
grep -q 'deviceType="JACK"' "$settings" || fail "the Standalone did not keep its JACK setup: $(cat "$settings")"

# Second run: unmuted by the user's choice for JACK's system ports.
write_settings unmuted
start_app "$work/standalone.log"
record_tone 0.5 "$work/standalone-loud.wav"
record_tone 0.002 "$work/standalone-quiet.wav"
stop_app

"$python" "$helpers/gate-levels.py" "$work/standalone-muted.wav" "$work/standalone-loud.wav" "$work/standalone-quiet.wav" \
    || fail "the Standalone's output through JACK is not gated as it should be"
