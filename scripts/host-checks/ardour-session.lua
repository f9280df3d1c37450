-- One phase of the Ardour check, run by ardour7-lua (headless, on Ardour's
-- dummy backend): puts the plug-in on a track, sets it, rolls and saves the
-- session ("create"), or reopens that session in a fresh process and rolls it
-- again ("reopen"). Prints "ARDOUR CHECK DONE" only when every check passed.
--
-- Arguments, as key=value in any order (ardour7-lua hands them over in `arg`):
--   phase=create|reopen|preset  format=LV2|VST3  plugin=<LV2 URI or VST3 class ID>
--   name=<product name>  session=<session folder>
--   ranges="<id>=<min>:<max>:<default> ..."   the plug-in's parameters, in its units
--   closed="<id>=<value> ..."       a setting that closes the gate on the sine
--   preset=<label> values="<id>=<value> ..."   (preset phase) a factory preset
--                                    and the parameters' values it holds

local function check (ok, message)
  if not ok then print ("CHECK FAILED: " .. message); io.stdout:flush (); os.exit (1) end
end

local args = {}
for _, a in ipairs (arg) do
  local key, value = string.match (a, "^([%w_]+)=(.*)$")
  check (key, "argument is not key=value: " .. a)
  args[key] = value
end
for _, key in ipairs ({ "phase", "format", "plugin", "name", "session", "ranges", "closed" }) do
  check (args[key] and args[key] ~= "", "missing argument " .. key)
end

local ranges, defaults = {}, {}
for id, low, high, default in string.gmatch (args.ranges, "([%w_]+)=([^:%s]+):([^:%s]+):(%S+)") do
  ranges[id] = { tonumber (low), tonumber (high) }
  defaults[id] = tonumber (default)
end
check (next (ranges), "no parameter ranges in: " .. args.ranges)

local function settings (text)
  local values = {}
  for id, value in string.gmatch (text, "([%w_]+)=(%S+)") do
    check (ranges[id], "no range for parameter " .. id)
    values[id] = tonumber (value)
  end
  return values
end

-- Every parameter at its minimum: the threshold sits at the floor, so the
-- gate is fully open.
local open_setting = {}
for id, r in pairs (ranges) do open_setting[id] = r[1] end
local closed_setting = settings (args.closed)

local format, session = args.format, args.session

-- The dummy backend's inputs play fixed sines from 1 kHz up in third-octave
-- steps; its plain "Sine Wave" picks random frequencies, down to 20 Hz, which
-- no low-pass gate can close on.
AudioEngine:set_backend ("None (Dummy)", "", ""):set_device_name ("Sine Wave 1K, 1/3 Oct")

-- Ardour names its controls after the plug-in's parameters; find each by id.
local function controls (processor)
  local found = {}
  local automatable = processor:to_automatable ()
  for parameter in automatable:all_automatable_params ():iter () do
    local control = automatable:automation_control (parameter, false)
    for id in pairs (ranges) do
      if string.find (string.lower (control:name ()), id, 1, true) then found[id] = control end
    end
  end
  for id in pairs (ranges) do check (found[id], "parameter " .. id .. " is not automatable") end
  return found
end

-- LV2 controls show the parameters in their own units, VST3 controls
-- normalised to 0..1: map the plug-in's units onto the control's own range.
local function to_control (control, id, value)
  local r = ranges[id]
  return control:lower () + (value - r[1]) / (r[2] - r[1]) * (control:upper () - control:lower ())
end

local function from_control (control, id)
  local r = ranges[id]
  return r[1] + (control:get_value () - control:lower ()) / (control:upper () - control:lower ()) * (r[2] - r[1])
end

-- What the host shows for each parameter is what the plug-in has: checked
-- through the host's own controls.
local function expect_shown (c, values, what)
  local shown = {}
  for id, value in pairs (values) do
    local value_shown = from_control (c[id], id)
    check (math.abs (value_shown - value) < 0.1, string.format ("%s: %s shows %.3f instead of %g", what, id, value_shown, value))
    table.insert (shown, string.format ("%s %g", id, value_shown))
  end
  table.sort (shown)
  return table.concat (shown, ", ")
end

local function set (c, values)
  for id, value in pairs (values) do
    c[id]:set_value (to_control (c[id], id, value), PBD.GroupControlDisposition.NoGroup)
  end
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

local function stop_and_save (what)
  Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep (300000)
  check (Session:save_state ("", false, false, false, false, false) == 0, "cannot save the " .. what)
  close_session ()
end

if args.phase == "create" then
  check (create_session (session, "murel", 48000), "cannot create a session")
  local track = Session:new_audio_track (2, 2, nil, 1, "Gate", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
  track:monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
  local dry = level (track, 1)
  check (dry > -24 and dry < -12, "no input signal on the track: " .. dry)

  local plugin = ARDOUR.LuaAPI.new_plugin (Session, args.plugin, ARDOUR.PluginType[format], "")
  check (not plugin:isnil (), "Ardour cannot load the " .. format .. " plug-in")
  check (track:add_processor_by_index (plugin, 0, nil, true), "cannot insert the plug-in")
  check (string.find (plugin:name (), args.name, 1, true), "plug-in is called " .. plugin:name ())
  local c = controls (plugin)
  print (string.format ("%s defaults shown after the insert: %s", format, expect_shown (c, defaults, "after the insert")))

  set (c, open_setting)
  local open = level (track, 1.5)
  print (string.format ("%s open gate: %.1f dBFS (input %.1f)", format, open, dry))
  check (math.abs (open - dry) < 1.5, "open gate changed the level")

  set (c, closed_setting)
  local closed = level (track, 2)
  print (string.format ("%s closed gate: %.1f dBFS", format, closed))
  check (closed < dry - 30, "closed gate let the sine through")

  stop_and_save ("session")
elseif args.phase == "reopen" then
  check (load_session (session, "murel"), "cannot reopen the session")
  local track = Session:route_by_name ("Gate")
  check (not track:isnil (), "the track is gone")
  local plugin = track:nth_plugin (0)
  check (not plugin:isnil () and string.find (plugin:name (), args.name, 1, true), "the plug-in is gone")
  local c = controls (plugin)

  print (string.format ("%s reopened showing: %s", format, expect_shown (c, closed_setting, "after the reopen")))

  -- The restored gate still closes on the sine, and the restored dark design
  -- adds its noise bed on top.
  local reopened = level (track, 2)
  print (string.format ("%s reopened: %.1f dBFS", format, reopened))
  check (reopened < -40, "the restored parameters do not close the gate")
  check (reopened > -62, "the restored dark design adds no noise")

  stop_and_save ("reopened session")
elseif args.phase == "preset" then
  -- A factory preset, chosen as a user picks it from the plug-in's preset
  -- list: the host's controls show its values afterwards, and the saved
  -- session keeps them.
  check (args.preset and args.values, "the preset phase needs preset= and values=")
  local preset_setting = settings (args.values)
  check (create_session (session, "murel", 48000), "cannot create a session")
  local track = Session:new_audio_track (2, 2, nil, 1, "Gate", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
  local processor = ARDOUR.LuaAPI.new_plugin (Session, args.plugin, ARDOUR.PluginType[format], "")
  check (not processor:isnil (), "Ardour cannot load the " .. format .. " plug-in")
  check (track:add_processor_by_index (processor, 0, nil, true), "cannot insert the plug-in")
  local c = controls (processor)
  -- Away from the preset's values first, so that only the load can bring
  -- them; played a moment, as a user turns a knob and then picks a preset.
  set (c, open_setting)
  level (track, 0.5)
  expect_shown (c, open_setting, "before the preset")
  local plugin = processor:to_insert ():plugin (0)
  local record = plugin:preset_by_label (args.preset)
  check (record, "Ardour lists no " .. format .. " preset " .. args.preset)
  print (string.format ("%s loading preset %s (%s)", format, args.preset, record.uri))
  io.stdout:flush ()
  check (plugin:load_preset (record), "Ardour could not load the " .. format .. " preset " .. args.preset)
  print (string.format ("%s preset %s shows: %s", format, args.preset, expect_shown (c, preset_setting, "after loading " .. args.preset)))
  -- Still shown after the plug-in has run a while with them.
  level (track, 0.5)
  expect_shown (c, preset_setting, "after rolling with " .. args.preset)
  stop_and_save ("session with the preset")
else
  check (false, "unknown phase " .. args.phase)
end

print ("ARDOUR CHECK DONE")
io.stdout:flush ()
-- ardour-lua can hang in its own teardown once the sessions are closed.
os.exit (0)
