#!/usr/bin/env bash
# The standalone app as a user sees it, on a virtual X display (Debian's xvfb, imagemagick and
# xdotool): the window shows the page in its web view, a screenshot is kept as a test artefact,
# the app itself loads neither GTK nor WebKit (its web view helper does), "Open in browser" hands
# the page's address to the default browser (here a stand-in xdg-open that records it), keys the
# page does not use (Ctrl+Q, the space bar) reach the app's window (seen by xev), and
# when the app ends no process of it is left: the app runs in a session of its own and every
# process it starts carries a marker in its environment; within two seconds of the app's end no
# process found by either may still run (an ended one may wait a while for init to collect it).
# Whatever is left, also when a check fails, is killed.
#
#   tests/standalone/run.sh <build dir> [product]     (product: "oVlo Pro" by default)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/processes.sh"

build="$(cd "${1:?usage: run.sh <build dir> [product]}" && pwd)"
product="${2:-oVlo Pro}"
target="${product// /}"
app="$build/${target/oVlo/Ovlo}_artefacts/Release/Standalone/$product"
artefacts="$build/test-artefacts"
screenshot="$artefacts/standalone-${product// /-}.png"
pageColour="#15171f" # the page's background (ui/src/styles/main.css)
gridColour="#262a38" # the grid on the page's display (ui/src/display/EqDisplay.ts)
curveColour="#6fc3ff" # the EQ curve there

for tool in xvfb-run import convert xdotool xev stdbuf curl ps setsid; do
    command -v "$tool" > /dev/null || { echo "run.sh: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
[[ -x "$app" ]] || { echo "run.sh: $app is missing; build the target ${target/oVlo/Ovlo}_Standalone" >&2; exit 1; }

if [[ -z "${OVLO_IN_XVFB:-}" ]]; then
    OVLO_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x900x24" "$0" "$@"
fi

work="$(mktemp -d)"
app_pid=""
app_session=""
xev_pid=""
marker="OVLO_TEST_MARKER=standalone-$$-$RANDOM"

# Processes (not this script's) whose environment holds the marker, as "pid name".
marked_processes() {
    local environ pid
    for environ in /proc/[0-9]*/environ; do
        pid="${environ#/proc/}"
        pid="${pid%/environ}"
        [[ "$pid" == "$$" || "$pid" == "$BASHPID" ]] && continue
        if { tr '\0' '\n' < "$environ"; } 2> /dev/null | grep -x "$marker" > /dev/null; then
            echo "$pid $(cat "/proc/$pid/comm" 2> /dev/null)"
        fi
    done
}

# Everything the app started, whichever way it is found, once.
app_processes() {
    { marked_processes; session_processes "$app_session"; } | sort -u -n
}

cleanup() {
    local status=$?
    [[ -z "$xev_pid" ]] || { kill "$xev_pid" 2> /dev/null; wait "$xev_pid" 2> /dev/null; } || true
    if [[ -n "$app_pid" ]]; then
        kill "$app_pid" 2> /dev/null || true
        wait "$app_pid" 2> /dev/null || true
    fi
    app_processes | while read -r pid _; do kill -9 "$pid" 2> /dev/null || true; done
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "--- app output ---" >&2
    grep -v "^[[:space:]]*[0-9]*:[[:space:]]" "$work/app.log" | tail -20 >&2 || true
    exit 1
}

# The default browser: whatever JUCE launches first, xdg-open, records its argument.
mkdir -p "$work/bin" "$work/home" "$artefacts"
cat > "$work/bin/xdg-open" << SCRIPT
#!/bin/sh
printf '%s\n' "\$1" >> "$work/opened.txt"
SCRIPT
chmod +x "$work/bin/xdg-open"

# setsid execs the app in place (a background job of a script leads no process group), so the
# app's pid names its session.
env "$marker" HOME="$work/home" PATH="$work/bin:$PATH" setsid "$app" > "$work/app.log" 2>&1 &
app_pid=$!
app_session=$app_pid

fraction_of_page_colour() {
    convert "$1" -alpha off \( +clone -fill "$pageColour" -colorize 100 \) \
        -compose difference -composite -colorspace gray -threshold 0 -negate -format "%[fx:mean]" info:
}

# How many pixels of one colour the screenshot holds (within a crop box when one is given); the
# screenshot is taken again, for up to 10 s, until there are more than `least`.
wait_for_colour() {
    local colour=$1 least=$2 crop=${3:-} count=0
    for _ in $(seq 1 20); do
        count=$(convert "$screenshot" -alpha off ${crop:+-crop "$crop" +repage} -fill black +opaque "$colour" \
                    -fill white -opaque "$colour" -colorspace gray -format "%[fx:round(mean*w*h)]" info:)
        ((count > least)) && break
        sleep 0.5
        import -window root "$screenshot"
    done
    echo "$count"
}

shown=0
for _ in $(seq 1 60); do
    sleep 0.5
    kill -0 "$app_pid" 2> /dev/null || fail "the app quit"
    import -window root "$screenshot" 2> /dev/null || continue
    if awk "BEGIN { exit !($(fraction_of_page_colour "$screenshot") > 0.05) }"; then
        shown=1
        break
    fi
done
((shown)) || fail "the page never appeared in the window (last screenshot: $screenshot)"
# The page's background comes first; its controls follow.
colours=0
for _ in $(seq 1 20); do
    colours=$(convert "$screenshot" -format "%k" info:)
    ((colours > 50)) && break
    sleep 0.5
    import -window root "$screenshot"
done
((colours > 50)) || fail "the screenshot is nearly blank ($colours colours)"
echo "ok - the window shows the page ($colours colours; $screenshot)"

# The page drew its display: the frequency and gain grid of the canvas, in a colour used
# nowhere else on the page.
gridPixels=$(wait_for_colour "$gridColour" 3000)
((gridPixels > 3000)) || fail "the page did not draw its display ($gridPixels pixels of its grid; $screenshot)"
echo "ok - the page drew its display ($gridPixels pixels of its grid)"

# The app opens on the default preset, as a host's instance does, also without an audio device
# (it never prepares then): the curve's colour lies across the display (the grid's bounds).
gridBox=$(convert "$screenshot" -alpha off -fill black +opaque "$gridColour" -fill white -opaque "$gridColour" \
              -format "%@" info:)
curvePixels=$(wait_for_colour "$curveColour" 300 "$gridBox")
((curvePixels > 300)) || fail "no curve on the display: no preset plays ($curvePixels pixels of it; $screenshot)"
echo "ok - the app opened on a preset and drew its curve ($curvePixels pixels of it)"

toolkit=$(grep -oE "[^ ]*/lib(gtk-|gdk-|webkit|javascriptcore)[^ ]*" "/proc/$app_pid/maps" | sort -u || true)
[[ -z "$toolkit" ]] || fail "the app loaded $toolkit"
running=$(marked_processes)
grep -q " ovlo-webview$" <<< "$running" || fail "no web view helper runs for the app ($running)"
grep -q " ovlo-webview$" <<< "$(session_processes "$app_session")" || fail "the web view helper left the app's session"
echo "ok - the page comes from the web view helper; the app loads neither GTK nor WebKit"

window=$(xdotool search --onlyvisible --name "^$product\$" | head -1)
eval "$(xdotool getwindowgeometry --shell "$window")"
# Keys the page has no use for go on to the app's window. The page is focused outside any of its
# fields or controls: a click on the free space of its header, right of the preset name (the page
# lies below the app's title bar and its "Audio input is muted" bar).
stdbuf -oL xev -id "$window" -event keyboard > "$work/keys.txt" 2>&1 &
xev_pid=$!
# xev listens once it has started: the keys are pressed again until both are seen (30 s at most).
# The space goes on at once, Ctrl+Q only after the page left it unhandled, which may come later.
for _ in $(seq 1 6); do
    xdotool mousemove $((X + 550)) $((Y + 76)) click 1 key ctrl+q space
    for _ in $(seq 1 20); do
        grep -q "(keysym 0x20, space)" "$work/keys.txt" \
            && grep -q "state 0x4, keycode [0-9]* (keysym 0x71, q)" "$work/keys.txt" && break 2
        sleep 0.25
    done
done
kill "$xev_pid" 2> /dev/null || true
wait "$xev_pid" 2> /dev/null || true
xev_pid=""
grep -q "state 0x4, keycode [0-9]* (keysym 0x71, q)" "$work/keys.txt" \
    || fail "Ctrl+Q did not reach the app's window: $(tr '\n' ' ' < "$work/keys.txt" | head -c 600)"
grep -q "(keysym 0x20, space)" "$work/keys.txt" || fail "the space bar did not reach the app's window"
# Sent on by the web view helper, not straight from the keyboard to the window.
grep -q "KeyPress event, serial [0-9]*, synthetic YES" "$work/keys.txt" \
    || fail "the keys came to the window without passing the page"
echo "ok - Ctrl+Q and the space bar, pressed on the page, reach the app's window"

# The page's own "Open in browser", the last button of its preset column at the bottom left (the
# page has the whole window; the window's strip shows only while the page starts or fails).
xdotool mousemove $((X + 110)) $((Y + HEIGHT - 20)) click 1

for _ in $(seq 1 40); do
    [[ -s "$work/opened.txt" ]] && break
    sleep 0.25
done
[[ -s "$work/opened.txt" ]] || fail "\"Open in browser\" opened nothing"
address=$(head -1 "$work/opened.txt")
[[ "$address" =~ ^http://127\.0\.0\.1:[0-9]+/[0-9a-f]{32}/$ ]] || fail "it opened '$address'"
curl -sf "$address" | grep -q 'src="./app.js"' || fail "$address does not serve the page"
echo "ok - \"Open in browser\" opened $address, which serves the same page"

kill "$app_pid"
wait "$app_pid" 2> /dev/null || true
app_pid=""
for _ in $(seq 1 20); do
    left=$(app_processes | still_running)
    [[ -z "$left" ]] && break
    sleep 0.1
done
[[ -z "$left" ]] || fail "left running after the app ended: $left"
echo "ok - no process of the app runs two seconds after it ended"
echo "7 passed, 0 failed"
