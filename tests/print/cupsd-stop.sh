#!/usr/bin/env bash
# Stops the scheduler cupsd-start.sh started in DIR, if it still runs, and removes DIR.
#   cupsd-stop.sh DIR
set -uo pipefail
dir=${1:?usage: cupsd-stop.sh DIR}
pidfile=$dir/cupsd.pid
if [ -f "$pidfile" ]; then
    pid=$(cat "$pidfile")
    # Only ours: a recycled process id must not be killed.
    if [ -n "$pid" ] && tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null \
            | grep -qF -- "$dir/conf/cupsd.conf"; then
        kill -TERM "$pid" 2>/dev/null
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
    fi
fi
rm -rf "$dir"
exit 0
