#!/usr/bin/env bash
# Fails when a library (or a feature folder) includes a layer above it, or a core library (or its tests) includes Qt.
# Layers, lowest first: GantrixKit < BrantleCore < Platform < GantrixUI < Brantle. A library's tests follow its
# library's rule and may also use the test support (testsupport/). The feature folders of GantrixUI and Brantle are
# layers of their own, in the order their CMakeLists.txt adds them.
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(GantrixKit BrantleCore Platform GantrixUI Brantle)
status=0
for rank in "${!layers[@]}"; do
    layer=${layers[$rank]}
    above=("${layers[@]:$((rank + 1))}")
    files=$(git ls-files "$layer/*.cpp" "$layer/*.h")
    [ -n "$files" ] || continue
    if [ ${#above[@]} -gt 0 ]; then
        pattern="^\s*#\s*include\s*[\"<]($(IFS='|'; echo "${above[*]}"))/"
        if grep -nE "$pattern" $files; then
            echo "error: $layer includes a layer above it (${above[*]})" >&2
            status=1
        fi
    fi
    if [ "$rank" -le 1 ] && grep -nE '^\s*#\s*include\s*<Qt?[A-Z][A-Za-z]*(/[A-Za-z]+)?>' $files; then
        echo "error: $layer is a core library and includes Qt" >&2
        status=1
    fi
done

# Inside the two largest libraries, the rooms are layers too: a folder includes only the ones before it.
check_rooms() {
    local lib=$1
    shift
    local rooms=("$@")
    for rank in "${!rooms[@]}"; do
        local room=${rooms[$rank]}
        local above=("${rooms[@]:$((rank + 1))}")
        [ ${#above[@]} -gt 0 ] || continue
        local files
        files=$(git ls-files "$lib/$room/*.cpp" "$lib/$room/*.h")
        [ -n "$files" ] || continue
        if grep -nE "^\s*#\s*include\s*\"$lib/($(IFS='|'; echo "${above[*]}"))/" $files; then
            echo "error: $lib/$room includes a folder above it (${above[*]})" >&2
            status=1
        fi
    done
}
check_rooms GantrixUI foundation motion glass controls flow settings
check_rooms Brantle model pieces picker tray notices settings onboarding app intake

exit $status
