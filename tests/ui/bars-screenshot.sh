#!/usr/bin/env bash
# Photographs the title, left and bottom bars with the volume pop-up open under a private Xvfb.
#   tests/ui/bars-screenshot.sh [build folder] [output.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
out=${2:-$PWD/bars-screenshot.png}
cmake --build "$build" --target tst_BarsScreenshot -j3 >/dev/null
TUVO_SCREENSHOT=$out "$root/scripts/with-display" --screen 1920x1080x24 "$build/tests/ui/tst_BarsScreenshot"
echo "screenshot: $out"
