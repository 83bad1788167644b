#!/usr/bin/env bash
# Starts a private PulseAudio server with a null sink (no sound card, its own runtime
# directory), runs the sync probe or any command against it, and stops the server.
#
#   tests/sync/sound_sync.sh PROBE [SECONDS] [FPS]     measure (see sound_sync_probe.cpp)
#   tests/sync/sound_sync.sh --run COMMAND...          run COMMAND with the server up, e.g.
#       tests/sync/sound_sync.sh --run build/kablotz --windowed --run
#     (SDL_AUDIODRIVER=pulseaudio; the sink's monitor is recorded to $SYNC_RECORD if set)
#
# Exits 77 (skipped) when pulseaudio is not installed.
set -euo pipefail

if ! command -v pulseaudio > /dev/null; then
    echo "sound_sync: pulseaudio is not installed (scripts/install-deps adds it); skipped"
    exit 77
fi

if [ "${1:-}" != "--run" ] && [ ! -x "${1:-}" ]; then
    echo "sound_sync: the probe ${1:-} is not built here; skipped"
    exit 77
fi

runtime=$(mktemp -d "${TMPDIR:-/tmp}/kablotz-pulse.XXXXXX")
pid=""
recorder=""
cleanup() {
    if [ -n "$recorder" ]; then kill "$recorder" 2> /dev/null || true; fi
    if [ -n "$pid" ]; then
        kill "$pid" 2> /dev/null || true
        for _ in $(seq 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2> /dev/null || true
    fi
    rm -rf "$runtime"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR="$runtime"
export PULSE_RUNTIME_PATH="$runtime/pulse"
export PULSE_STATE_PATH="$runtime/state"
export PULSE_CONFIG_PATH="$runtime/config"
export HOME="$runtime"  # the server's cookie and state stay in here
export PULSE_SERVER="unix:$runtime/pulse/native"
mkdir -p "$PULSE_RUNTIME_PATH"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    --system=false --log-target=file:"$runtime/server.log" \
    -L "module-null-sink sink_name=k rate=44100" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$runtime/pulse/native" \
    -L "module-always-sink" &
pid=$!
for _ in $(seq 100); do
    if pactl info > /dev/null 2>&1; then break; fi
    if ! kill -0 "$pid" 2> /dev/null; then
        echo "sound_sync: the server did not start:"; cat "$runtime/server.log"; exit 1
    fi
    sleep 0.1
done
pactl set-default-sink k
export SDL_AUDIODRIVER=pulseaudio

if [ "${1:-}" = "--run" ]; then
    shift
    if [ -n "${SYNC_RECORD:-}" ]; then
        parec --device=k.monitor --format=s16le --rate=44100 --channels=2 > "$SYNC_RECORD" &
        recorder=$!
    fi
    "$@"
    exit $?
fi

probe=$1
shift
"$probe" k.monitor "$@"
