#!/usr/bin/env bash
# Redraws the client's artwork into this folder and rewrites ../images.qrc to list it.
# Needs only the Debian packages of scripts/install-deps (Qt 5 and fonts-wqy-microhei).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck disable=SC2046
g++ -std=c++17 -O1 -fPIC -o "$work/make-images" "$here/make-images.cpp" $(pkg-config --cflags --libs Qt5Gui)
QT_QPA_PLATFORM=offscreen "$work/make-images" "$here" >"$work/list"

{
  echo '<RCC>'
  echo '    <qresource prefix="/">'
  while read -r name; do
    echo "        <file>images/$name</file>"
  done <"$work/list"
  echo '    </qresource>'
  echo '</RCC>'
} >"$here/../images.qrc"
echo "make-images: $(wc -l <"$work/list") pictures"
