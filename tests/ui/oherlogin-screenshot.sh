#!/usr/bin/env bash
# Photographs the WeChat / Weibo login window on its demo page under a private Xvfb.
#   tests/ui/oherlogin-screenshot.sh [build folder] [output.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
out=$(realpath -m "${2:-$PWD/oherlogin-screenshot.png}")
cmake --build "$build" --target tst_TuvoOherLogin -j3 >/dev/null
TUVO_SCREENSHOT="$out" "$root/scripts/with-display" --screen 1280x1024x24 "$build/tests/ui/tst_TuvoOherLogin" screenshot
echo "screenshot: $out"
