#!/usr/bin/env bash
# Run after every other test of a ctest run: no process a test program of this run started may still run (one whose
# command line or environment names the run's temporary folders, which every such process inherits), and no such
# folder may remain. Names what is left, ends and removes it, and fails. What another run of the same build has going
# (a developer's second ctest) carries that run's own name and is left alone.
# Usage: check-leftovers.sh <temporary folder prefix>
set -u
prefix=$1

# sets `parent` to the parent of process $1, with the shell's own means (this runs over every process, often)
read_parent() {
    local stat
    read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
    stat=${stat##*) }
    parent=${stat#* }
    parent=${parent%% *}
}

# this check and the processes above it (ctest, the bus make test runs it on) are not leftovers, nor their children;
# the nearest ctest among them names the run, as the test programs name their folders: "r<pid>.<start time>-"
ancestors=" "
run=""
pid=$$
while [ "$pid" -gt 1 ]; do
    ancestors+="$pid "
    if [ -z "$run" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = ctest ]; then
        read -r stat 2>/dev/null <"/proc/$pid/stat"
        read -r -a fields <<<"${stat##*) }"
        run="r$pid.${fields[19]}-"
    fi
    read_parent "$pid" || break
    pid=$parent
done
mark=$prefix$run

leftover_processes() {
    local dir pid parent command
    local -a words environment
    for dir in /proc/[0-9]*; do
        pid=${dir#/proc/}
        [[ $ancestors == *" $pid "* ]] && continue
        read_parent "$pid" || continue
        [[ $ancestors == *" $parent "* ]] && continue
        mapfile -d '' words 2>/dev/null <"$dir/cmdline" || continue
        command="${words[*]}"
        [ -n "$command" ] || continue
        environment=()
        mapfile -d '' environment 2>/dev/null <"$dir/environ"
        if [[ $command == *"$mark"* || " ${environment[*]}" == *"$mark"* ]]; then
            echo "$pid $command"
        fi
    done
}

leftover_folders() {
    compgen -G "${mark}*" || true
}

# a program's servers are stopped as it ends, its folder removed just before: allow them a moment to go
while :; do
    processes=$(leftover_processes)
    folders=$(leftover_folders)
    [ -z "$processes$folders" ] && exit 0
    [ "$SECONDS" -lt 30 ] || break
    sleep 0.2
done

status=0
if [ -n "$processes" ]; then
    echo "processes the test programs left running:"
    echo "$processes"
    # shellcheck disable=SC2046
    kill -TERM $(cut -d' ' -f1 <<<"$processes") 2>/dev/null
    status=1
fi
if [ -n "$folders" ]; then
    echo "temporary folders the test programs left:"
    echo "$folders"
    for folder in $folders; do
        chmod -R u+rwx "$folder" 2>/dev/null
        rm -rf "$folder"
    done
    status=1
fi
exit $status
