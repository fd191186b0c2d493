#!/usr/bin/env bash
# Photographs a message box and the toasts under a private Xvfb screen.
#   tests/shell/screenshot.sh [build folder] [output.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
out=${2:-$PWD/shell-screenshot.png}
cmake --build "$build" --target tst_ShellScreenshot -j3 >/dev/null
TUVO_SCREENSHOT=$out "$root/scripts/with-display" --screen 1920x1080x24 "$build/tests/shell/tst_ShellScreenshot"
echo "screenshot: $out"
