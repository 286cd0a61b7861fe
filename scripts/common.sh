# Shared by the project's commands: build, Wine prefix and a private X server.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"
export WINEPREFIX="$build/wineprefix"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d"

command_name=$(basename "$0")

# No command ends without a word: whatever step fails and is not reported
# on its own says what it was.
set -E
trap 'report_stop $?' ERR
report_stop() {
    echo "$command_name: stopped: \"$BASH_COMMAND\" failed (exit status $1)" >&2
}

# Runs a step with its output held back, so a good run stays quiet. When it
# fails: what failed and all it printed, and the command ends there.
#   run_quietly "what it does" command [arguments...]
run_quietly() {
    local what=$1 output status=0
    shift
    output=$(mktemp)
    "$@" >"$output" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        {
            echo "$command_name: $what failed (exit status $status): $*"
            sed 's/^/    /' "$output"
        } >&2
        rm -f "$output"
        trap - ERR
        exit "$status"
    fi
    rm -f "$output"
}

build_project() {
    run_quietly "configuring the build" cmake -S "$root" -B "$build" \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release
    run_quietly "building" cmake --build "$build" -j"$(nproc)"
}

# Starts Xvfb on a free display and exports DISPLAY; stopped at exit.
start_xvfb() {
    local fifo log
    fifo=$(mktemp -u)
    log=$(mktemp)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >"$log" 2>&1 &
    xvfb_pid=$!
    trap 'stop_session' EXIT
    if ! read -r display <"$fifo"; then
        rm -f "$fifo"
        {
            echo "$command_name: Xvfb did not start:"
            sed 's/^/    /' "$log"
        } >&2
        rm -f "$log"
        trap - ERR
        exit 1
    fi
    rm -f "$fifo" "$log"
    export DISPLAY=":$display"
}

stop_session() {
    wineserver -k 2>/dev/null || true
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
}

prepare_wine_prefix() {
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        run_quietly "making the Wine prefix $WINEPREFIX (wineboot -i)" wineboot -i
    fi
    wineserver -w 2>/dev/null || true
}
