#!/bin/sh
# The dependency rule of the tree, checked over every #include of ours (ARCHITECTURE.md, "Layers"):
#   core/      includes only core/, and no Qt, X11, xcb, PulseAudio, mosquitto or eSpeak header;
#   platform/  includes core/ and its own backend's folder only;
#   widgets/   includes core/ and widgets/ only;
#   pages (boards/, settings/, manual/) include core/, widgets/ and pages only;
#   nothing but app/ includes from app/ (tests excepted: they test the shell too).
# Prints every breach and fails when there is one. Usage: layers.sh [ROOT], from the repository's root.
cd "${1:-.}" || exit 2
grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' \
     --include='*.cpp' --include='*.h' --include='*.c' --include='*.in' \
     core platform widgets boards settings manual app tools 2>/dev/null |
awk '
{
    file = $0; sub(/:.*/, "", file)
    line = substr($0, length(file) + 2)
    if (!match(line, /[<"][^>"]*[>"]/)) next
    inc = substr(line, RSTART, RLENGTH)
    quoted = substr(inc, 1, 1) == "\""
    path = substr(inc, 2, length(inc) - 2)
    split(file, part, "/")
    top = part[1]
    bad = 0
    if (quoted && path ~ /^app\// && top != "app") bad = 1
    if (top == "core") {
        if (quoted && path !~ /^core\//) bad = 1
        if (!quoted && path ~ /^(Q[A-Za-z0-9]*|X11\/|xcb\/|pulse\/|mosquitto|espeak)/) bad = 1
    } else if (top == "platform") {
        own = "platform/" part[2] "/"
        if (quoted && path !~ /^core\// && index(path, own) != 1) bad = 1
    } else if (top == "widgets") {
        if (quoted && path !~ /^(core|widgets)\//) bad = 1
    } else if (top == "boards" || top == "settings" || top == "manual") {
        if (quoted && path !~ /^(core|widgets|boards|settings|manual)\//) bad = 1
    }
    if (bad) { print file ": includes " inc; breaches++ }
}
END {
    if (breaches) exit 1
    print "every include keeps to its layer"
}'
