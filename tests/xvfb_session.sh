# Sourced by the tests of the show's window. `xvfb_session SIZE TOOL...` skips the test (exit 77)
# unless Xvfb and the tools named are installed, makes the scratch folder $work, starts a private
# X server (Xvfb picks a free display number) of SIZE (e.g. 800x600) and exports DISPLAY, HOME
# and XDG_CONFIG_HOME inside $work and SDL_AUDIODRIVER=dummy. On exit the show ($show, when set)
# and the server are stopped and $work is removed.
xvfb_session() {
    local size=$1 tool
    shift
    for tool in Xvfb "$@"; do
        if ! command -v "$tool" > /dev/null; then
            echo "SKIP: $tool is not installed (scripts/install-deps installs it)"
            exit 77
        fi
    done
    work=$(mktemp -d)
    xvfb=""
    show=""
    trap xvfb_cleanup EXIT
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3> "$work/display" > "$work/xvfb.log" 2>&1 &
    xvfb=$!
    for _ in $(seq 50); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    export DISPLAY=":$(cat "$work/display")"
    unset WAYLAND_DISPLAY
    export HOME="$work/home" XDG_CONFIG_HOME="$work/config" SDL_AUDIODRIVER=dummy
    mkdir -p "$HOME"
}

xvfb_cleanup() {
    if [ -n "$show" ]; then kill "$show" 2> /dev/null || true; fi
    if [ -n "$xvfb" ]; then kill "$xvfb" 2> /dev/null || true; fi
    rm -rf "$work"
}
