#!/usr/bin/env bash
# Runs one fuzz target: first every input that once crashed it, then libFuzzer from its seeds for a
# number of seconds. Inputs it finds go to a corpus beside the binary, never into the source tree.
#   run-target.sh BINARY NAME SECONDS
set -euo pipefail
binary=$1
name=$2
seconds=$3
here=$(cd "$(dirname "$0")" && pwd)
# Absolute paths: a target may change its working directory.
work=$(cd "$(dirname "$binary")" && pwd)/work/$name
binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")
mkdir -p "$work/corpus" "$work/artifacts"

# -timeout: an input that takes this long counts as a hang.
options=(-timeout=5 -rss_limit_mb=2048 -artifact_prefix="$work/artifacts/")

shopt -s nullglob
crashes=("$here/crashes/$name"/*)
if ((${#crashes[@]})); then
    echo "Replaying ${#crashes[@]} input(s) that once crashed $name"
    "$binary" "${options[@]}" "${crashes[@]}"
fi

"$binary" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 \
    "$work/corpus" "$here/corpus/$name"
