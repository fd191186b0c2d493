#!/usr/bin/env bash
# Photographs the mini player (at rest and under the mouse), the close prompt and the update window
# under a private Xvfb, one PNG each:
#   tests/ui/tray-screenshot.sh OUTPUT_FOLDER [build folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:?usage: tray-screenshot.sh OUTPUT_FOLDER [build folder]}
build=${2:-$root/build}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cmake --build "$build" --target tst_TrayScreenshot -j3 >/dev/null
TUVO_SCREENSHOT_DIR=$out "$root/scripts/with-display" --screen 1920x1080x24 "$build/tests/ui/tst_TrayScreenshot"
ls "$out"/*.png
