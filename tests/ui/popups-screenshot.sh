#!/usr/bin/env bash
# Photographs each pop-up (search, user menu, the play list on its three tabs) on the bars under a
# private Xvfb, one PNG each in the folder given.
#   tests/ui/popups-screenshot.sh [output folder] [build folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$PWD/popups-screenshots}
build=${2:-$root/build}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cmake --build "$build" --target tst_PopupsScreenshot -j3 >/dev/null
TUVO_SCREENSHOT_DIR=$out "$root/scripts/with-display" --screen 1920x1080x24 "$build/tests/ui/tst_PopupsScreenshot"
ls "$out"/*.png
