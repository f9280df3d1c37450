#!/usr/bin/env bash
# Loads the built plug-in into real hosts that this project did not write:
# lilv's lv2ls/lv2info, jalv on a dummy JACK server, and Ardour (headless,
# scripted in Lua) for both LV2 and VST3. Exits non-zero on the first failure.
#
# Usage: scripts/host-checks.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=$(cd "${1:-build}" && pwd)
artefacts="$build_dir/Murel_artefacts/Release"
lv2_dir="$artefacts/LV2"
vst3_dir="$artefacts/VST3"
uri="https://tarvo.audio/plugins/murel"
started=$(date +%s)

fail()
{
    echo "host-checks: FAIL: $*" >&2
    exit 1
}

step()
{
    echo "host-checks: [$(($(date +%s) - started))s] $*"
}

[ -f "$lv2_dir/Murel.lv2/manifest.ttl" ] || fail "no LV2 bundle in $lv2_dir (build first)"
[ -d "$vst3_dir/Murel.vst3" ] || fail "no VST3 bundle in $vst3_dir (build first)"

#-------------------------------------------------------------------------------
step "installing the hosts"
packages=(lilv-utils jalv jackd2 python3)
[ "${MUREL_HOST_CHECKS_ARDOUR:-1}" = 1 ] && packages+=(ardour)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo > /dev/null || fail "need root or sudo to install ${missing[*]}"
        sudo="sudo"
    fi
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -q
    $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/murel-host-checks.XXXXXX")
pids=()

cleanup()
{
    for pid in "${pids[@]}"; do
        kill "$pid" 2> /dev/null || true
        wait "$pid" 2> /dev/null || true
    done
    if [ "${MUREL_HOST_CHECKS_KEEP:-0}" = 1 ]; then
        echo "host-checks: logs and sessions kept in $work"
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT

# Hosts look only at this build's bundles and keep their own settings apart
# from the user's.
export HOME="$work/home"
mkdir -p "$HOME"
export LV2_PATH="$lv2_dir"
export VST3_PATH="$vst3_dir"

#-------------------------------------------------------------------------------
step "lilv: the bundle lists the plug-in under its URI"
grep -q "<$uri>" "$lv2_dir/Murel.lv2/manifest.ttl" || fail "manifest.ttl does not name $uri"
grep -A2 "<$uri>" "$lv2_dir/Murel.lv2/manifest.ttl" | grep -q "a lv2:Plugin" || fail "manifest.ttl does not declare $uri an lv2:Plugin"

lv2ls > "$work/lv2ls.txt" || fail "lv2ls failed"
grep -qx "$uri" "$work/lv2ls.txt" || fail "lv2ls does not list $uri: $(cat "$work/lv2ls.txt")"

lv2info "$uri" > "$work/lv2info.txt" 2>&1 || fail "lv2info failed: $(cat "$work/lv2info.txt")"
grep -Eq "^[[:space:]]*Name:[[:space:]]*Murel$" "$work/lv2info.txt" || fail "lv2info shows no name Murel"
for port in audio_in_1 audio_in_2 audio_out_1 audio_out_2; do
    grep -Eq "Symbol:[[:space:]]*$port$" "$work/lv2info.txt" || fail "lv2info shows no port $port"
done

#-------------------------------------------------------------------------------
step "jalv: runs on a dummy JACK server with a click going through it"
export JACK_NO_AUDIO_RESERVATION=1
export JACK_DEFAULT_SERVER="murel-checks-$$"
jackd --no-realtime -d dummy -r 48000 -p 512 > "$work/jackd.log" 2>&1 &
pids+=($!)
jack_wait -w -t 10 > /dev/null 2>&1 || fail "the dummy JACK server did not start: $(cat "$work/jackd.log")"

# The console front end reads commands from stdin: keep it open and idle.
mkfifo "$work/jalv.in"
exec 7<> "$work/jalv.in"
jalv -x -n murel-jalv "$uri" <&7 > "$work/jalv.out" 2> "$work/jalv.err" &
jalv_pid=$!
pids+=("$jalv_pid")

for _ in $(seq 50); do
    jack_lsp 2> /dev/null | grep -q "^murel-jalv:audio_out_2$" && break
    kill -0 "$jalv_pid" 2> /dev/null || fail "jalv quit early: $(cat "$work/jalv.out" "$work/jalv.err")"
    sleep 0.1
done
jack_lsp 2> /dev/null | grep -q "^murel-jalv:audio_out_2$" || fail "jalv registered no ports"

jack_metro -n murel-metro -b 240 -f 440 -A 0.8 -D 100 > "$work/metro.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do
    jack_lsp 2> /dev/null | grep -q "^murel-metro:" && break
    sleep 0.1
done
metro_port=$(jack_lsp 2> /dev/null | grep "^murel-metro:" | head -n 1)
[ -n "$metro_port" ] || fail "jack_metro did not start: $(cat "$work/metro.log")"
jack_connect "$metro_port" murel-jalv:audio_in_1
jack_connect "$metro_port" murel-jalv:audio_in_2

jack_rec -f "$work/jalv-out.wav" -d 3 -b 32 murel-jalv:audio_out_1 murel-jalv:audio_out_2 > "$work/rec.log" 2>&1 \
    || fail "jack_rec failed: $(cat "$work/rec.log")"

kill -INT "$jalv_pid"
jalv_status=0
wait "$jalv_pid" || jalv_status=$?
exec 7>&-

# jalv handles SIGINT itself and leaves with status 0; anything else (a crash,
# a hang killed later, an error exit) is a failure.
[ "$jalv_status" -eq 0 ] || fail "jalv exited with status $jalv_status: $(cat "$work/jalv.err")"
grep -q "Exiting" "$work/jalv.out" "$work/jalv.err" || fail "jalv did not shut down cleanly"
if grep -Eiq "error|fail|could not|cannot" "$work/jalv.out" "$work/jalv.err"; then
    fail "jalv reported a problem: $(cat "$work/jalv.out" "$work/jalv.err")"
fi

python3 - "$work/jalv-out.wav" << 'EOF' || fail "no click came through jalv"
import math, struct, sys, wave

with wave.open(sys.argv[1]) as w:
    frames = w.readframes(w.getnframes())
    width = w.getsampwidth()

if width == 4:
    samples = struct.unpack("<%di" % (len(frames) // 4), frames)
    scale = 2 ** 31
else:
    samples = struct.unpack("<%dh" % (len(frames) // 2), frames)
    scale = 2 ** 15

peak = max(abs(s) for s in samples) / scale if samples else 0.0
print("host-checks: jalv output peak %.3f over %d samples" % (peak, len(samples)))
sys.exit(0 if 0.05 < peak <= 1.0 else 1)
EOF

for pid in "${pids[@]}"; do
    kill "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
done
pids=()
unset JACK_DEFAULT_SERVER

#-------------------------------------------------------------------------------
# Ardour, headless on its dummy backend, whose inputs play fixed sines from
# 1 kHz up in third-octave steps (its plain "Sine Wave" picks random
# frequencies, down to 20 Hz, which no low-pass gate can close on).
# Ardour finds VST3 bundles only through its own scanner's cache and its
# configured search path, so both are prepared here.
ardour_libs=/usr/lib/ardour7
mkdir -p "$HOME/.config/ardour7"
cat > "$HOME/.config/ardour7/config" << EOF
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="plugin-path-vst3" value="$vst3_dir"/>
  </Config>
</Ardour>
EOF
LD_LIBRARY_PATH="$ardour_libs" timeout 120 "$ardour_libs/ardour-vst3-scanner" -q -f "$vst3_dir/Murel.vst3" \
    > "$work/vst3-scan.log" 2>&1 || fail "Ardour's VST3 scanner rejected the bundle: $(cat "$work/vst3-scan.log")"

# Reads and edits the plug-in's own state inside a saved Ardour session: the
# LV2 state file keeps it in JUCE's base64, the VST3 chunk in standard base64.
cat > "$work/session-state.py" << 'EOF'
import base64, os, re, struct, sys

table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"

def juce_decode(text):
    size, data = text.split(".", 1)
    bits = count = 0
    out = bytearray()
    for ch in data:
        bits |= table.index(ch) << count
        count += 6
        while count >= 8 and len(out) < int(size):
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    return bytes(out)

def juce_encode(raw):
    value = int.from_bytes(raw, "little")
    chars = (len(raw) * 8 + 5) // 6
    return "%d.%s" % (len(raw), "".join(table[(value >> (6 * i)) & 63] for i in range(chars)))

def std_decode(text):
    return base64.b64decode(text)

def std_encode(raw):
    return base64.b64encode(raw).decode()

codecs = [(re.compile(r"\d+\.[A-Za-z0-9+.]{40,}"), juce_decode, juce_encode),
          (re.compile(r"[A-Za-z0-9+/]{40,}={0,2}"), std_decode, std_encode)]

def blobs(folder):
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            try:
                text = open(path, encoding="utf-8").read()
            except (UnicodeDecodeError, OSError):
                continue
            for pattern, decode, encode in codecs:
                for match in pattern.finditer(text):
                    try:
                        raw = decode(match.group(0))
                    except Exception:
                        continue
                    start = raw.find(b"VC2!")
                    if start >= 0 and b"<murelparameters" in raw:
                        yield path, text, match, raw, start, encode

def split(raw, start):
    length = struct.unpack("<I", raw[start + 4:start + 8])[0]
    return raw[start + 8:start + 8 + length].decode(), start + 8 + length + 1

command, folder = sys.argv[1], sys.argv[2]
found = list(blobs(folder))
if not found or len(set(f[0] for f in found)) != len(found):
    sys.exit("expected one plug-in state per file in %s, found %d" % (folder, len(found)))
# A re-saved LV2 state goes to a new folder beside the old: the newest is current.
path, text, match, raw, start, encode = max(found, key=lambda f: os.path.getmtime(f[0]))
xml, end = split(raw, start)

if command == "show":
    root = re.search(r"<murelparameters([^>]*)>", xml).group(1)
    values = dict(re.findall(r'(\w+)="([^"]*)"', root))
    params = dict(re.findall(r'<PARAM id="(\w+)" value="([^"]*)"', xml))
    print(" ".join("%s=%s" % kv for kv in sorted({**values, **params}.items())))
else:
    for assignment in sys.argv[3:]:
        key, value = assignment.split("=", 1)
        xml = re.sub(r'(<murelparameters[^>]*\b%s=")[^"]*"' % key, r'\g<1>%s"' % value, xml, count=1)
    body = xml.encode()
    # Keep the blob's length: a VST3 chunk records offsets of what follows it.
    old_length = end - start - 9
    if len(body) > old_length:
        sys.exit("edited state is longer than the original")
    body = body.replace(b"<murelparameters", b"<murelparameters" + b" " * (old_length - len(body)), 1)
    edited = raw[:start] + b"VC2!" + struct.pack("<I", len(body)) + body + b"\0" + raw[end:]
    open(path, "w", encoding="utf-8").write(text[:match.start()] + encode(edited) + text[match.end():])
EOF

ardour_check()
{
    local format=$1 plugin_id=$2 plugin_type=$3
    local session="$work/ardour-$format"

    step "Ardour: $format on a track, set, rolled, saved and reopened"
    cat > "$work/ardour-$format.lua" << EOF
local function check (ok, message)
  if not ok then print ("CHECK FAILED: " .. message); io.stdout:flush (); os.exit (1) end
end

AudioEngine:set_backend ("None (Dummy)", "", ""):set_device_name ("Sine Wave 1K, 1/3 Oct")

local function controls (processor)
  local found = {}
  local automatable = processor:to_automatable ()
  for parameter in automatable:all_automatable_params ():iter () do
    local control = automatable:automation_control (parameter, false)
    for _, id in ipairs ({ "frontier", "deviance", "dissolve" }) do
      if string.find (string.lower (control:name ()), id) then found[id] = control end
    end
  end
  check (found.frontier and found.deviance and found.dissolve, "the three parameters are not all automatable")
  return found
end

-- LV2 controls show the parameters in their own units, VST3 controls
-- normalised to 0..1: map the plug-in's units onto the control's own range.
local ranges = { frontier = { -60, 6 }, deviance = { 1, 16 }, dissolve = { 0.5, 5 } }

local function to_control (control, id, value)
  local r = ranges[id]
  return control:lower () + (value - r[1]) / (r[2] - r[1]) * (control:upper () - control:lower ())
end

local function from_control (control, id)
  local r = ranges[id]
  return r[1] + (control:get_value () - control:lower ()) / (control:upper () - control:lower ()) * (r[2] - r[1])
end

local function set (c, frontier, deviance, dissolve)
  c.frontier:set_value (to_control (c.frontier, "frontier", frontier), PBD.GroupControlDisposition.NoGroup)
  c.deviance:set_value (to_control (c.deviance, "deviance", deviance), PBD.GroupControlDisposition.NoGroup)
  c.dissolve:set_value (to_control (c.dissolve, "dissolve", dissolve), PBD.GroupControlDisposition.NoGroup)
end

-- Rolls for a while, then reports the track's quieter channel peak in dBFS.
local function level (track, seconds)
  Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep (math.floor (seconds * 1000000))
  track:peak_meter ():reset_max ()
  ARDOUR.LuaAPI.usleep (500000)
  local meter = track:peak_meter ()
  return math.min (meter:meter_level (0, ARDOUR.MeterType.MeterPeak), meter:meter_level (1, ARDOUR.MeterType.MeterPeak))
end

local phase = "create"

if phase == "create" then
  check (create_session ("$session", "murel", 48000), "cannot create a session")
  local track = Session:new_audio_track (2, 2, nil, 1, "Gate", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
  track:monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
  local dry = level (track, 1)
  check (dry > -24 and dry < -12, "no input signal on the track: " .. dry)

  local plugin = ARDOUR.LuaAPI.new_plugin (Session, "$plugin_id", ARDOUR.PluginType.$plugin_type, "")
  check (not plugin:isnil (), "Ardour cannot load the $format plug-in")
  check (track:add_processor_by_index (plugin, 0, nil, true), "cannot insert the plug-in")
  check (string.find (plugin:name (), "Murel"), "plug-in is called " .. plugin:name ())
  local c = controls (plugin)

  -- A threshold at the floor opens the gate: the sine passes at its level.
  set (c, -60, 1, 0.5)
  local open = level (track, 1.5)
  print (string.format ("$format open gate: %.1f dBFS (input %.1f)", open, dry))
  check (math.abs (open - dry) < 1.5, "open gate changed the level")

  -- Above the signal with a steep curve, the filter all but closes.
  set (c, 6, 16, 1.5)
  local closed = level (track, 2)
  print (string.format ("$format closed gate: %.1f dBFS", closed))
  check (closed < dry - 30, "closed gate let the sine through")

  Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep (300000)
  check (Session:save_state ("", false, false, false, false, false) == 0, "cannot save the session")
  close_session ()
else
  check (load_session ("$session", "murel"), "cannot reopen the session")
  local track = Session:route_by_name ("Gate")
  check (not track:isnil (), "the track is gone")
  local plugin = track:nth_plugin (0)
  check (not plugin:isnil () and string.find (plugin:name (), "Murel"), "the plug-in is gone")
  local c = controls (plugin)

  -- Ardour reads LV2 parameter values back only when the plug-in announces
  -- a change, so for LV2 the restored values are checked in the saved state.
  if "$format" == "VST3" then
    check (math.abs (from_control (c.frontier, "frontier") - 6) < 0.1 and math.abs (from_control (c.deviance, "deviance") - 16) < 0.1
           and math.abs (from_control (c.dissolve, "dissolve") - 1.5) < 0.1, "parameters not restored")
  end

  -- The restored gate still closes on the sine, and the restored dark design
  -- adds its noise bed on top.
  local reopened = level (track, 2)
  print (string.format ("$format reopened: %.1f dBFS", reopened))
  check (reopened < -40, "the restored parameters do not close the gate")
  check (reopened > -62, "the restored dark design adds no noise")

  Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep (300000)
  check (Session:save_state ("", false, false, false, false, false) == 0, "cannot save the reopened session")
  close_session ()
end

print ("ARDOUR CHECK DONE")
io.stdout:flush ()
-- ardour-lua can hang in its own teardown once the sessions are closed.
os.exit (0)
EOF
    # Each phase in its own process: a real reopen, not a reload in memory.
    for phase in create reopen; do
        sed -i "s/^local phase = .*/local phase = \"$phase\"/" "$work/ardour-$format.lua"
        if [ "$phase" = reopen ]; then
            python3 "$work/session-state.py" set "$session" designMode=Dark windowWidth=345 \
                || fail "cannot find the $format plug-in state in the saved session"
        fi
        timeout 180 ardour7-lua "$work/ardour-$format.lua" > "$work/ardour-$format-$phase.log" 2>&1 || true
        grep -E "open gate|closed gate|reopened|CHECK FAILED" "$work/ardour-$format-$phase.log" || true
        grep -q "ARDOUR CHECK DONE" "$work/ardour-$format-$phase.log" \
            || fail "Ardour $format $phase: $(grep -v '^\[' "$work/ardour-$format-$phase.log" | tail -n 20)"
    done

    local state
    state=$(python3 "$work/session-state.py" show "$session") || fail "no $format plug-in state after reopening"
    echo "host-checks: $format state after reopening: $state"
    for expected in designMode=Dark windowWidth=345 frontier=6 deviance=16 dissolve=1.5; do
        grep -qw -- "$expected" <<< "$state" || fail "Ardour $format did not keep $expected"
    done
}

# MUREL_HOST_CHECKS_ARDOUR=0 skips Ardour (a large package) on a machine without it.
if [ "${MUREL_HOST_CHECKS_ARDOUR:-1}" = 1 ]; then
    ardour_check LV2 "$uri" LV2
    ardour_check VST3 "ABCDEF019182FAEB5472766F4D726C31" VST3
else
    step "Ardour: skipped (MUREL_HOST_CHECKS_ARDOUR=0)"
fi

step "all host checks passed in $(($(date +%s) - started))s"
