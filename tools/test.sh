#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UBSan (and the window-free
# part again with ThreadSanitizer) into build-test/, and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh --test
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEK_SANITIZE=address,undefined \
      -DVEK_WERROR=ON -DVEK_TSAN_TESTS=ON >/dev/null
cmake --build build-test
cd build-test
exec ctest --output-on-failure --timeout 600 -j2
