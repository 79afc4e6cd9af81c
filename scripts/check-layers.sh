#!/usr/bin/env bash
# Fails when a library includes a layer above it, or a core library (or its tests) includes Qt.
# Layers, lowest first: GantrixKit < BrantleCore < Platform < GantrixUI < Brantle. A library's tests follow its
# library's rule and may also use the test support (testsupport/).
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
exit $status
