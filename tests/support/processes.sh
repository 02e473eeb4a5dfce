# Finding what a test script started, for scripts that run it in a session of their own.
# Sourced by tests/browser/run.sh and tests/standalone/run.sh.

# The processes of session $1, as "pid name" lines; none when $1 is empty.
session_processes() {
    [[ -n "${1:-}" ]] || return 0
    ps -e -o pid=,sid=,comm= | awk -v session="$1" '$2 == session { print $1, $3 }'
}

# The "pid name" lines on standard input whose process still runs. A zombie has ended: once its
# parent is gone, it waits for init, which may take seconds to collect it.
still_running() {
    local pid name state
    while read -r pid name; do
        state=$(ps -o stat= -p "$pid" 2> /dev/null || true)
        if [[ -n "$state" && "$state" != Z* ]]; then echo "$pid $name"; fi
    done
}
