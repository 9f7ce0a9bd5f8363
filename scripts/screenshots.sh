#!/usr/bin/env bash
# Starts the configurator (or another program) on a virtual X display and
# writes a PNG of each of its top-level windows, plus the whole screen, so
# the look can be checked by eye.
#
#   scripts/screenshots.sh [options] [-- program arguments]
#     -b DIR    build directory holding src/Configurator (default: build)
#     -p FILE   program to start instead (e.g. <build>/tools/lookgallery)
#     -o DIR    folder for the pictures (default: screenshots)
#     -s N      scale factor, QT_SCALE_FACTOR (default: 1; try 2)
#     -w SECS   extra wait after the first window appears (default: 2)
#
# Needs xvfb-run, xwininfo and ImageMagick's import.
set -euo pipefail

# Top-level windows that are on screen (no window manager: the children of
# the root window).
mapped_windows() {
    xwininfo -root -children 2>/dev/null | awk '/^ +0x[0-9a-f]+ /{print $1}' | while read -r id; do
        if xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
            echo "$id"
        fi
    done
}

# Runs inside the virtual display: start, wait for a window, take pictures.
capture() {
    local program="$1" out="$2" scale="$3" settle="$4"
    shift 4
    QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" "$program" "$@" >"$out/program.log" 2>&1 &
    local pid=$!

    local waited=0
    while [ -z "$(mapped_windows)" ]; do
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "the program ended before showing a window; see $out/program.log" >&2
            return 1
        fi
        sleep 0.5
        waited=$((waited + 1))
        if [ "$waited" -gt 60 ]; then
            echo "no window appeared within 30 s" >&2
            kill "$pid" 2>/dev/null || true
            return 1
        fi
    done
    sleep "$settle"

    import -window root "$out/screen.png"
    local n=0 id title
    : >"$out/windows.txt"
    for id in $(mapped_windows); do
        n=$((n + 1))
        title=$(xwininfo -id "$id" | sed -n 's/^xwininfo: Window id: [^ ]* "\(.*\)"$/\1/p')
        import -window "$id" "$out/window-$n.png"
        printf 'window-%d.png\t%s\t%s\n' "$n" "$id" "$title" >>"$out/windows.txt"
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "$n window(s) and screen.png written to $out (titles in windows.txt)"
}

if [ "${1:-}" = "--capture" ]; then
    shift
    capture "$@"
    exit
fi

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
program=""
out="$root/screenshots"
scale=1
settle=2
while getopts "b:p:o:s:w:h" opt; do
    case "$opt" in
        b) build="$OPTARG" ;;
        p) program="$OPTARG" ;;
        o) out="$OPTARG" ;;
        s) scale="$OPTARG" ;;
        w) settle="$OPTARG" ;;
        *) sed -n '2,13p' "$0"; exit 2 ;;
    esac
done
shift $((OPTIND - 1))

[ -n "$program" ] || program="$build/src/Configurator"
if [ ! -x "$program" ]; then
    echo "no program at $program (build it first, or pass -b / -p)" >&2
    exit 1
fi
for tool in xvfb-run xwininfo import; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
case "$scale" in
    '' | *[!0-9.]*) echo "the scale must be a number" >&2; exit 2 ;;
esac
case "$settle" in
    '' | *[!0-9.]*) echo "the wait must be a number of seconds" >&2; exit 2 ;;
esac

mkdir -p "$out"
out="$(cd "$out" && pwd)"
# Room for the windows at the chosen scale.
width=$(awk -v s="$scale" 'BEGIN { printf "%d", 1920 * (s < 1 ? 1 : s) }')
height=$(awk -v s="$scale" 'BEGIN { printf "%d", 1200 * (s < 1 ? 1 : s) }')

exec xvfb-run -a -s "-screen 0 ${width}x${height}x24" "$0" --capture "$program" "$out" "$scale" "$settle" "$@"
