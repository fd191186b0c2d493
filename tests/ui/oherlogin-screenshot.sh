#!/usr/bin/env bash
# Photographs the WeChat / Weibo login window on its demo page under Xvfb: OUT (default
# build/TuvoOherLogin.png). Needs a built tree in build/.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=$(realpath -m "${1:-build/TuvoOherLogin.png}")
TUVO_SCREENSHOT="$out" ./scripts/with-display --screen 1280x1024x24 build/tests/ui/tst_TuvoOherLogin screenshot
echo "screenshot: $out"
