#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UBSan (and the window-free
# part again with ThreadSanitizer) into build-test/, and runs every test headless. At the end it
# prints how long each phase took: the set-up, the build, and each group of tests (ctest's labels).
#
# Arguments go to ctest, after the ones given here: `bash tools/test.sh -L core` runs one group.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)
phases=()
phase() {
    local now
    now=$(date +%s)
    phases+=("$(printf '%-10s %5d s' "$1" $((now - started)))")
    started=$now
}

bash tools/setup.sh --test
phase set-up
# Line tables only (-g1): the sanitizers' reports name every function, file and line, and the build
# takes a fifth less time than with full debug information.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEK_SANITIZE=address,undefined \
      -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 -DVEK_WERROR=ON -DVEK_TSAN_TESTS=ON >/dev/null
cmake --build build-test
phase build

# Three at a time on two cores: the desktop tests spend most of their time waiting on the desktop,
# and two of them may run at once (two desktop locks, tests/e2e.cmake); tests that need the machine to themselves
# say so (RUN_SERIAL, PROCESSORS 2, or both desktop slots).
status=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT
(cd build-test && ctest --output-on-failure --timeout 600 -j3 "$@") |
    tee "$log" || status=$?
phase tests

echo
echo "Time by phase:"
printf '  %s\n' "${phases[@]}"
# ctest's own summary adds each group's test times up (tests of a group overlap, so these are more
# than the wall time they took together).
if grep -q '^Label Time Summary:' "$log"; then
    echo "Test time by group (each test's own time, added up):"
    sed -n '/^Label Time Summary:/,/^$/p' "$log" | tail -n +2 | sed '/^$/d; s/^/  /'
fi
# The closing line, in the plain form that any reader of the log understands.
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
if [ -n "$summary" ]; then
    failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$summary")
    total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$summary")
    skipped=$(grep -cE '^[[:space:]]*[0-9]+ - .*\(Skipped\)$' "$log" || true)
    echo "tests: $((total - failed - skipped)) passed, $failed failed, $skipped skipped"
fi
exit "$status"
