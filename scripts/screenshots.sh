#!/usr/bin/env bash
# Pictures of Tonewick's windows, as a user sees them: one `tonewick --mock` per configuration
# under Xvfb, with private XDG folders, its own session bus and accessibility bus. States are
# reached only as a user or a screen reader reaches them: tonewickctl, the local API of the
# --mock run, the accessibility tree (tests/scripts/atspi-tool.py) and window resizes and
# clicks (tests/scripts/x11-tool.py).
#
#   scripts/screenshots.sh [OUTDIR]      (default build/screenshots)
#
# TONEWICK_ATSPI_CHECK=1 also finds and works every control of the faceplate, of the tray
# panel and of the Spotify browser's search through the accessibility tree (the window test
# does).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$here/build/screenshots}" && cd "${1:-$here/build/screenshots}" && pwd)
bin=${TONEWICK_BIN_DIR:-$here/build/bin}

# Everything below runs on a session bus of its own, which ends with the script.
if [ -z "${TONEWICK_SCREENSHOT_BUS:-}" ]; then
    exec dbus-run-session -- env TONEWICK_SCREENSHOT_BUS=1 "$0" "$@"
fi

x11() { python3 "$here/tests/scripts/x11-tool.py" "$@"; }
atspi() { /usr/bin/python3 "$here/tests/scripts/atspi-tool.py" "$@"; }
fail() { echo "screenshots: $*" >&2; exit 1; }
# Waits up to 15 s for a command to succeed.
wait_for() {
    local end=$((SECONDS + 15))
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.1
    done
}

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

exec 5> >(cat > "$work/display")
Xvfb -displayfd 5 -screen 0 2100x1100x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
wait_for test -s "$work/display" || fail "Xvfb did not start"
exec 5>&-
export DISPLAY=":$(head -n1 "$work/display")"
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids+=($!)
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb

app_pid=
# More arguments for the next start_app (after --mock).
app_args=()
# Starts one Tonewick with a fresh home; $1 is the mock settings file's content, $2 the
# standard one's (where the local API's settings live), if any.
start_app() {
    local home="$work/home-$RANDOM"
    mkdir -p "$home/config/plomet" "$home/data" "$home/runtime"
    chmod 700 "$home/runtime"
    [ -n "${1:-}" ] && printf '%s\n' "$1" > "$home/config/plomet/TonewickMock.conf"
    [ -n "${2:-}" ] && printf '%s\n' "$2" > "$home/config/plomet/Tonewick.conf"
    HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/runtime \
        "$bin/tonewick" --mock "${app_args[@]}" 2>>"$work/tonewick.log" &
    app_pid=$!
    pids+=("$app_pid")
    wait_for x11 viewable class:tonewick || fail "the main window did not show"
}
stop_app() {
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
}
# The main window (at the screen's top-left corner without a window manager) as a PNG.
grab() {
    local size
    size=$(x11 geometry class:tonewick)
    import -window root -crop "${size/ /x}+0+0" +repage "$out/$1"
}
# Grabs until the picture differs from the one named $2 (the screen has caught up).
grab_changed() {
    local end=$((SECONDS + 10))
    grab "$1"
    while cmp -s "$out/$1" "$out/$2"; do
        [ $SECONDS -lt $end ] || fail "$1 looks like $2"
        sleep 0.1
        grab "$1"
    done
}
# The accessible element named $2 (role $3, if given) with a margin of 12 pixels, cut out of the
# screen into $1: the focus pictures.
grab_around() {
    local box
    box=($(atspi extents "$app_pid" "$2" ${3:+"$3"})) || fail "no element $2"
    import -window root -crop "$((box[2] + 24))x$((box[3] + 24))+$((box[0] - 12))+$((box[1] - 12))" +repage "$out/$1"
}
# Tab pressed $2 times from the element named $3 (given the focus first); the stops it reached,
# one "role|name" a line, go to $1 in the output folder. Every stop must have a name.
tab_walk() {
    atspi focus "$app_pid" "$3" || fail "could not focus $3"
    sleep 0.3
    atspi tab-order "$app_pid" "$2" > "$out/$1" || fail "the tab walk failed"
    if grep -qE '\|$' "$out/$1"; then cat "$out/$1" >&2; fail "a tab stop without a name in $1"; fi
}

# Waits until the window has the size it was given (the canvas is laid out for it).
resize_to() {
    local size
    size=$(x11 resize class:tonewick "$@")
    wait_for test "$(x11 geometry class:tonewick)" = "$size" || fail "the window did not take $size"
}

# 1. The faceplate as --mock starts, at its default, smallest and a wide size; zone 2; standby.
start_app ""
atspi find "$app_pid" "Main" || fail "the faceplate did not reach the accessibility tree"
grab faceplate.png
resize_to min
grab faceplate-min.png
resize_to 2000 800
grab faceplate-wide.png
resize_to 1152 768
atspi press "$app_pid" "Zone 2" || fail "could not press Zone 2"
grab_changed faceplate-zone2.png faceplate.png
atspi press "$app_pid" "Main" || fail "could not press Main"
# Keyboard focus shows as a ring in the hardware look: a favourite input, the zone switch, the
# power button, a lamp button.
for focus in "TV:faceplate-focus-input.png:check box" "Zone 2:faceplate-focus-zone.png:check box" \
             "Power off:faceplate-focus-power.png:push button" "Extra Bass:faceplate-focus-lamp.png:check box"; do
    IFS=: read -r name picture role <<< "$focus"
    atspi focus "$app_pid" "$name" "$role" || fail "could not focus $name"
    sleep 0.4
    grab_around "$picture" "$name" "$role"
done
# Tab from the volume knob: the faceplate in reading order, every stop named.
tab_walk faceplate-tab-order.txt 24 "Volume"
grep -n "Power off" "$out/faceplate-tab-order.txt" | head -n1 | grep -q '^1:' ||
    { cat "$out/faceplate-tab-order.txt" >&2; fail "Tab from the volume knob does not reach Power first"; }
if [ -n "${TONEWICK_ATSPI_CHECK:-}" ]; then
    atspi check-faceplate "$app_pid" || fail "the accessibility check failed"
fi
"$bin/tonewickctl" power off >/dev/null || fail "tonewickctl power off failed"
atspi find "$app_pid" "Power on" || fail "the receiver did not go to standby"
grab_changed faceplate-standby.png faceplate.png
stop_app

# 2. The front-panel display, from a settings file that has it on.
start_app $'[General]\nfrontPanelDisplay=true'
atspi find "$app_pid" "Show Controls" || fail "the front-panel display did not show"
grab front-panel.png
stop_app

# 3. With a tray (trayer) and the local API on: the now-playing panel cropped to its accessible
# group "Now playing" as --mock starts, sending the computer's audio and in standby; the tray
# panel opened by a click on the icon.
trayer --edge top --align right --widthtype request --height 26 --transparent false \
    --SetDockType false --SetPartialStrut false >/dev/null 2>&1 &
pids+=($!)
wait_for x11 viewable panel || fail "trayer did not start"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
token="screenshots-$RANDOM$RANDOM"
api="http://127.0.0.1:$port/api/v1"
start_app "" $'[General]\napiEnabled=true\napiLocalhostOnly=true\napiPort='"$port"$'\napiMockToken='"$token"
call_api() { curl -sf -H "Authorization: Bearer $token" -H "Content-Type: application/json" "$@"; }
wait_for call_api "$api/status" || fail "the local API did not start"
call_api -X POST --data '{"name": "Evening", "input": "tuner"}' "$api/scenes" >/dev/null || fail "could not save a scene"
# The accessible group "Now playing" cut out of the screen.
grab_now_playing() {
    local box
    box=($(atspi extents "$app_pid" "Now playing")) || fail "no Now playing group"
    import -window root -crop "${box[2]}x${box[3]}+${box[0]}+${box[1]}" +repage "$out/$1"
}
atspi find "$app_pid" "Midnight Drive" || fail "the now-playing panel does not show the track"
grab_now_playing now-playing-on.png
# The icon docks into trayer's panel, which then grows from its empty width.
wait_for test "$(x11 geometry panel | cut -d' ' -f1)" -ge 16 || fail "the tray icon did not dock"
x11 click panel
wait_for x11 viewable "Tonewick Panel" || fail "a click on the tray icon did not open the panel"
atspi find "$app_pid" "Evening" || fail "the tray panel does not list the saved scene"
import -window "Tonewick Panel" "$out/tray-panel.png"
if [ -n "${TONEWICK_ATSPI_CHECK:-}" ]; then
    atspi check-panel "$app_pid" "$api" "$token" || fail "the tray panel's accessibility check failed"
fi
atspi focus "$app_pid" "Open Tonewick" || fail "could not focus Open Tonewick"
sleep 0.4
import -window "Tonewick Panel" "$out/tray-panel-focus.png"
tab_walk tray-panel-tab-order.txt 12 "Power"
x11 click panel
wait_for sh -c '! python3 "$0" viewable "Tonewick Panel"' "$here/tests/scripts/x11-tool.py" ||
    fail "a click on the icon did not close the open panel"
# 35 scenes: the panel stays on the screen, the scene list scrolls, Quit stays reachable.
for n in $(seq 2 35); do
    call_api -X POST --data "{\"name\": \"Scene $n with a rather long name\", \"input\": \"tuner\"}" "$api/scenes" >/dev/null ||
        fail "could not save scene $n"
done
x11 click panel
wait_for x11 viewable "Tonewick Panel" || fail "a click on the tray icon did not open the panel"
atspi find "$app_pid" "Scene 35 with a rather long name" || fail "the tray panel does not list 35 scenes"
sleep 0.5
import -window "Tonewick Panel" "$out/tray-panel-35-scenes.png"
panel_height=$(x11 geometry "Tonewick Panel" | cut -d' ' -f2)
[ "$panel_height" -le 1100 ] || fail "the tray panel is $panel_height pixels high on a 1100-pixel screen"
atspi find "$app_pid" "Quit" || fail "Quit is not on the tray panel"
x11 click panel
wait_for sh -c '! python3 "$0" viewable "Tonewick Panel"' "$here/tests/scripts/x11-tool.py" ||
    fail "a click on the icon did not close the open panel"
"$bin/tonewickctl" input AirPlay >/dev/null || fail "tonewickctl input AirPlay failed"
atspi find "$app_pid" "Stop" "Send Computer Audio" || fail "no computer-audio buttons"
grab_now_playing now-playing-mac-audio.png
"$bin/tonewickctl" power off >/dev/null || fail "tonewickctl power off failed"
atspi find "$app_pid" "Power on" || fail "the receiver did not go to standby"
grab_now_playing now-playing-standby.png
stop_app

# 3b. Long zone names: a receiver stand-in (a real receiver's replies, its zones renamed) on
#     loopback, the faceplate and the tray panel (trayer still runs).
receiver=$work/receiver
cp -r "$here/tests/data/realdata/yxc/RX-V685" "$receiver"
cat > "$receiver/system_getNameText.json" <<'JSON'
{"response_code": 0,
 "zone_list": [{"id": "main", "text": "Living Room and Dining Area"}, {"id": "zone2", "text": "Kitchen and Garden Terrace"}],
 "input_list": [], "sound_program_list": []}
JSON
python3 -u "$here/tests/fakes/fake_receiver.py" --folder "$receiver" --port 0 > "$work/fake.out" 2>&1 &
pids+=($!)
wait_for grep -q '^listening ' "$work/fake.out" || fail "the receiver stand-in did not start"
home="$work/home-long-zones"
mkdir -p "$home/config/plomet" "$home/data" "$home/runtime" && chmod 700 "$home/runtime"
printf '[General]\nreceiverHost=%s\n' "$(sed -n 's/^listening //p' "$work/fake.out")" > "$home/config/plomet/Tonewick.conf"
HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/runtime \
    "$bin/tonewick" 2>>"$work/tonewick.log" &
app_pid=$!
pids+=("$app_pid")
wait_for x11 viewable class:tonewick || fail "the main window did not show"
atspi described "$app_pid" "Kitchen and Garden Terrace" || fail "the zone names did not arrive"
sleep 0.5
grab faceplate-long-zones.png
wait_for test "$(x11 geometry panel | cut -d' ' -f1)" -ge 16 || fail "the tray icon did not dock"
x11 click panel
wait_for x11 viewable "Tonewick Panel" || fail "a click on the tray icon did not open the panel"
sleep 0.5
import -window "Tonewick Panel" "$out/tray-panel-long-zones.png"
stop_app

# 4. The settings window (the whole form) and the save-scene sheet over it, reached through the
#    accessibility tree; the form's sections come in order.
start_app ""
atspi press "$app_pid" "Settings…" || fail "could not open the settings"
wait_for x11 viewable "Tonewick Settings" || fail "the settings window did not show"
x11 resize "Tonewick Settings" 440 1090 >/dev/null
atspi tree "$app_pid" > "$work/tree.txt"
order=$(awk -F'|' '$1 == "panel" && $2 ~ /^(Receiver|Display|Spotify|Safety|API|Scenes|Startup)$/ {printf "%s ", $2}' "$work/tree.txt")
[ "$order" = "Receiver Display Spotify Safety API Scenes Startup " ] || { grep -E "Receiver|Startup|Scenes" "$work/tree.txt" >&2; fail "settings sections out of order: '$order'"; }
sleep 0.5
import -window "Tonewick Settings" "$out/settings.png"
# "Maximum volume" as a screen reader sets it: held to -80.0 ... 16.5 dB, on the half-dB grid.
for pair in "30:16.5 dB" "-45.26:-45.5 dB" "-100:-80.0 dB"; do
    atspi set-value "$app_pid" "Maximum volume" "${pair%%:*}" || fail "could not set Maximum volume to ${pair%%:*}"
    atspi described "$app_pid" "${pair#*:}" || fail "Maximum volume set to ${pair%%:*} does not read ${pair#*:}"
done
atspi press "$app_pid" "Save Current as Scene…" || fail "could not open the save-scene sheet"
wait_for x11 viewable "Save Current as Scene" || fail "the save-scene sheet did not show"
atspi find "$app_pid" "Power" || fail "the save-scene sheet did not read the receiver"
sleep 0.5
import -window "Save Current as Scene" "$out/save-scene.png"
stop_app

# 5. The Spotify browser, opened with "Browse Spotify" and worked through the accessibility tree
#    as a screen reader would: a search, a song played on the receiver (with the check, every
#    control of the search and the now-playing bar), a playlist, a new playlist, the device
#    picker, then sign-out and sign-in in the settings.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
token="screenshots-$RANDOM$RANDOM"
api="http://127.0.0.1:$port/api/v1"
# The mock's settings name a Spotify client id, so that "Sign In" is offered after a sign-out.
start_app $'[General]\nspotifyClientID=0123456789abcdef0123456789abcdef' \
    $'[General]\napiEnabled=true\napiLocalhostOnly=true\napiPort='"$port"$'\napiMockToken='"$token"
wait_for call_api "$api/status" || fail "the local API did not start"
# The sheet, and what shows over it, cut out of the screen.
grab_sheet() {
    local origin size
    origin=($(x11 origin Spotify)) && size=$(x11 geometry Spotify) || fail "no Spotify window"
    import -window root -crop "${size/ /x}+${origin[0]}+${origin[1]}" +repage "$out/$1"
}
input_is() { call_api "$api/status" | python3 -c 'import json, sys; sys.exit(json.load(sys.stdin).get("input") != sys.argv[1])' "$1"; }
atspi press "$app_pid" "Browse Spotify" || fail "could not press Browse Spotify"
wait_for x11 viewable Spotify || fail "the Spotify browser did not show"
atspi set-text "$app_pid" "Songs, playlists, albums, artists" "night" || fail "could not type the search"
atspi submit "$app_pid" "Songs, playlists, albums, artists" || fail "could not start the search"
for heading in SONGS PLAYLISTS ALBUMS ARTISTS; do
    atspi described "$app_pid" "$heading" || fail "the search results have no $heading"
done
atspi find "$app_pid" "Play Velvet Hours by The Night Owls" || fail "the search did not list Velvet Hours"
sleep 0.5
grab_sheet spotify-browser-search.png
atspi focus "$app_pid" "Done" || fail "could not focus Done"
sleep 0.4
grab_sheet spotify-browser-focus.png
tab_walk spotify-browser-tab-order.txt 16 "Search"
"$bin/tonewickctl" input Tuner >/dev/null || fail "tonewickctl input Tuner failed"
atspi press "$app_pid" "Play Velvet Hours by The Night Owls" || fail "could not play Velvet Hours"
wait_for input_is Spotify || fail "playing a song did not switch the receiver to Spotify"
atspi described "$app_pid" "Velvet Hours" || fail "the now-playing bar does not name Velvet Hours"
if [ -n "${TONEWICK_ATSPI_CHECK:-}" ]; then
    atspi check-browser "$app_pid" || fail "the Spotify browser's accessibility check failed"
fi
atspi press "$app_pid" "Dinner Jazz" || fail "could not open Dinner Jazz"
atspi find "$app_pid" "More for *" || fail "Dinner Jazz listed no songs"
atspi find "$app_pid" "Play" || fail "the playlist has no Play button"
sleep 0.5
grab_sheet spotify-browser-playlist.png
atspi press "$app_pid" "New Playlist" || fail "could not press New Playlist"
atspi set-text "$app_pid" "Name" "Road Trip" || fail "could not name the new playlist"
atspi press "$app_pid" "Create" || fail "could not press Create"
atspi find "$app_pid" "Road Trip" || fail "the new playlist is not in the sidebar"
atspi press "$app_pid" "Play on: *" || fail "could not open the device picker"
atspi find "$app_pid" "Refresh devices" || fail "the device picker did not open"
atspi find "$app_pid" "MacBook Air" || fail "the device picker lists no MacBook Air"
sleep 0.5
grab_sheet spotify-device-picker.png
atspi press "$app_pid" "MacBook Air" || fail "could not pick the MacBook Air"
atspi find "$app_pid" "Play on: MacBook Air" || fail "the device button does not name the MacBook Air"
atspi press "$app_pid" "Settings…" || fail "could not open the settings"
wait_for x11 viewable "Tonewick Settings" || fail "the settings window did not show"
x11 resize "Tonewick Settings" 440 1090 >/dev/null
atspi press "$app_pid" "Sign Out" || fail "could not sign out"
atspi find "$app_pid" "Open Settings" || fail "the browser does not ask to sign in"
# The settings window opens where the sheet is; it goes for the picture and comes back.
x11 close "Tonewick Settings"
wait_for sh -c '! python3 "$0" viewable "Tonewick Settings"' "$here/tests/scripts/x11-tool.py" ||
    fail "the settings window did not close"
sleep 0.5
grab_sheet spotify-browser-signed-out.png
atspi press "$app_pid" "Open Settings" || fail "could not press Open Settings"
wait_for x11 viewable "Tonewick Settings" || fail "Open Settings did not show the settings"
atspi press "$app_pid" "Sign In" || fail "could not sign in"
atspi find "$app_pid" "Sign Out" || fail "signing in did not finish"
atspi find "$app_pid" "Liked Songs" || fail "the browser did not come back signed in"
box=($(atspi extents "$app_pid" Spotify panel)) || fail "no Spotify section in the settings"
sleep 0.5
# With a little of the form around it, so that the title is whole.
import -window root -crop "$((box[2] + 16))x$((box[3] + 16))+$((box[0] - 8))+$((box[1] - 8))" +repage "$out/settings-spotify.png"
stop_app

# 5b. Sending the computer's audio, as the now-playing panel shows it. With a receiver address
#     saved the fixture's sending back end runs: getting ready (the volume check and settle),
#     then sending; with a network that fails every connect (--mock-airplay=network), the
#     reconnect attempts.
sending_look() {
    start_app $'[General]\nreceiverHost=192.0.2.10'
    "$bin/tonewickctl" input AirPlay >/dev/null || fail "tonewickctl input AirPlay failed"
    atspi press "$app_pid" "Send Computer Audio" || fail "could not press Send Computer Audio"
}
sending_look
atspi find "$app_pid" "Getting ready to send this computer's audio" || fail "sending did not get ready"
grab_now_playing now-playing-sending-preparing.png
atspi find "$app_pid" "Sending this computer's audio to *" || fail "the computer's audio was not sent"
grab_now_playing now-playing-sending.png
stop_app
app_args=(--mock-airplay=network)
sending_look
atspi find "$app_pid" "Reconnecting to *" || fail "a failing network did not show the reconnect"
grab_now_playing now-playing-reconnecting.png
stop_app
app_args=()

# 6. A first start without a receiver (no --mock): the setup sheet. The run gets a network
#    namespace of its own with only loopback up, so the search finds nothing and reaches no
#    one, and a session bus on a path socket (abstract sockets stay in their namespace).
netns=tonewick-shots-$$
if ip netns add "$netns" 2>/dev/null; then
    ip netns exec "$netns" ip link set lo up
    home="$work/home-setup"
    mkdir -p "$home/config" "$home/data" "$home/runtime" && chmod 700 "$home/runtime"
    sed "s|<listen>.*</listen>|<listen>unix:dir=$work</listen>|" /usr/share/dbus-1/session.conf > "$work/bus.conf"
    ip netns exec "$netns" env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
        XDG_RUNTIME_DIR="$home/runtime" dbus-run-session --config-file="$work/bus.conf" -- \
        "$bin/tonewick" 2>>"$work/tonewick-setup.log" &
    app_pid=$!
    pids+=("$app_pid")
    wait_for x11 viewable "Choose Your Receiver" || fail "the setup sheet did not show"
    # Grabs until the sheet has been drawn (more than one colour).
    end=$((SECONDS + 15))
    until import -window "Choose Your Receiver" "$out/setup-sheet.png" 2>/dev/null &&
        [ "$(identify -format %k "$out/setup-sheet.png")" -gt 1 ]; do
        [ $SECONDS -lt $end ] || fail "the setup sheet stayed blank"
        sleep 0.2
    done
    pkill -TERM -P "$app_pid" 2>/dev/null || true
    kill "$app_pid" 2>/dev/null || true
    wait_for bash -c "! kill -0 $app_pid" || kill -KILL "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    # What the private bus started (the bus itself, a keyring) lives on in the namespace.
    ip netns pids "$netns" | xargs -r kill 2>/dev/null || true
    ip netns del "$netns"
    # A bus daemon that outlived its session would hold this script's output open.
    pkill -f "$work/bus.conf" 2>/dev/null || true
    ls "$out/setup-sheet.png"
else
    echo "screenshots: network namespaces are not allowed here; skipping setup-sheet.png" >&2
fi

# The Spotify browser sheet in states that only a real account's timing reaches (the busy bar
# with a long message, the end of a search's results), at pixel ratio 1 and 2.
"$bin/spotify-sheet-pictures" "$out" >/dev/null || fail "could not draw the Spotify sheet's pictures"
QT_SCALE_FACTOR=2 "$bin/spotify-sheet-pictures" "$out" @2x >/dev/null ||
    fail "could not draw the Spotify sheet's pictures at pixel ratio 2"

ls "$out"/faceplate*.png "$out"/front-panel.png "$out"/tray-panel*.png "$out"/*-tab-order.txt "$out"/now-playing-*.png \
    "$out"/now-playing-sending-preparing.png "$out"/now-playing-sending.png "$out"/now-playing-reconnecting.png "$out"/settings.png "$out"/save-scene.png \
    "$out"/spotify-*.png "$out"/settings-spotify.png
echo "screenshots: done" >&2
