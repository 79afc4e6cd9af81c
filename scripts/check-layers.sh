#!/usr/bin/env bash
# Fails when a library (or a feature folder) includes a layer above it, a core library (or its tests) includes Qt, or
# the application's model includes the interface kit or Qt's widgets, or a source file is in no CMake list.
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

# The model holds the application's state and logic, not its views: it includes neither the interface kit nor Qt's
# widget module. The files named here still do and are waiting to move; no other file may join them.
model_waiting=(Brantle/model/BrantleModel.cpp Brantle/model/DesktopServices.cpp Brantle/model/DesktopServices.h
    Brantle/model/IconCache.cpp)
widget_headers=
qt_headers=$(qmake6 -query QT_INSTALL_HEADERS 2>/dev/null || true)
if [ -n "$qt_headers" ] && [ -d "$qt_headers/QtWidgets" ]; then
    widget_headers=$(cd "$qt_headers/QtWidgets" && ls | grep -E '^Q[A-Za-z]+$' | paste -sd'|' -)
fi
model_pattern='^\s*#\s*include\s*("GantrixUI/|<QtWidgets/'
[ -z "$widget_headers" ] || model_pattern+="|<($widget_headers)>"
model_pattern+=')'
for file in $(git ls-files 'Brantle/model/*.cpp' 'Brantle/model/*.h'); do
    [[ " ${model_waiting[*]} " == *" $file "* ]] && continue
    if grep -nE "$model_pattern" "$file"; then
        echo "error: $file is part of the model and includes the interface kit or Qt widgets" >&2
        status=1
    fi
done

# Sources are listed by hand in the CMake files: a source file no list names would silently never be built.
cmake_files=$(git ls-files '*CMakeLists.txt' '*.cmake')
for file in $(git ls-files '*.cpp'); do
    name=$(basename "$file")
    # a folder of one program per file (benchmarks, fuzz targets) lists the programs' names
    if ! grep -qwF -e "$name" -e "${name%.cpp}" $cmake_files; then
        echo "error: $file is named in no CMake source list" >&2
        status=1
    fi
done

exit $status
