#!/bin/sh
# The layer check catches a planted breach of each rule: each line below puts one include where it
# does not belong, in a copy of the tree, and layers.sh must fail naming that file.
root=$(cd "${1:-.}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
plant() {
    file=$1
    line=$2
    rm -rf "$work/tree"
    mkdir "$work/tree"
    for folder in app core platform widgets boards settings manual; do
        cp -R "$root/$folder" "$work/tree/"
    done
    printf '%s\n' "$line" >>"$work/tree/$file"
    if out=$(sh "$root/tests/cmake/layers.sh" "$work/tree"); then
        echo "not caught: $line in $file"
        status=1
    elif ! echo "$out" | grep -q "$file"; then
        echo "caught, but $file not named: $out"
        status=1
    fi
}
plant core/boards/Board.cpp '#include <QString>'
plant core/boards/Board.cpp '#include <X11/Xlib.h>'
plant core/sounds/AlarmSound.h '#include "widgets/Resources.h"'
plant core/keys/KeyStatus.cpp '#include "platform/x11/vornax/Vornax.h"'
plant platform/x11/WindowEffects.cpp '#include "platform/pulse/PulseAlarmPlayer.h"'
plant platform/pulse/PulseAlarmPlayer.cpp '#include "widgets/Resources.h"'
plant widgets/Resources.cpp '#include "boards/BoardPage.h"'
plant boards/BoardPage.cpp '#include "platform/x11/WindowEffects.h"'
plant settings/CDlgHelp.cpp '#include "app/CVekDozov2Dlg.h"'
plant manual/CDlgManual.cpp '#include "app/KeyListener.h"'
[ $status -eq 0 ] && echo "every planted breach was caught"
exit $status
