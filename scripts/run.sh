#!/usr/bin/env bash
# Builds the program (optimised, no sanitizers) in build-run and starts it with
# the given arguments, e.g.:
#   bash scripts/run.sh                                # the window
#   bash scripts/run.sh cli reboot 10.0.0.1-255       # the command line
# Build messages go to standard error; the program's output is its own.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-run"

bash "$root/scripts/setup.sh" >&2
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTOOLKIT_SANITIZE=OFF -DTOOLKIT_BUILD_TESTS=OFF -DTOOLKIT_BUILD_BENCH=OFF >&2
fi
cmake --build "$build" --target toolkit -j "${JOBS:-3}" >&2
exec "$build/toolkit/toolkit" "$@"
