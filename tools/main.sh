#!/usr/bin/env bash
# The main job: install missing build dependencies, build the optimised tree,
# install the sample driver and the printer "ZELM Sample" into a fresh
# machine root, print the sample document through zelmgr.dll into a ZELM
# job, check every page of it against what the driver drew, show the job
# with the decoder and keep a picture of each page; then print it again as
# vector pages, each painted from the job and checked against the reference.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install_packages.sh

cmake --preset release >/dev/null
cmake --build --preset release

build=build/release
out=$build/main-job
root=$(mktemp -d "${TMPDIR:-/tmp}/zelm-main-XXXXXX")
trap 'rm -rf "$root"' EXIT
rm -rf "$out"
mkdir -p "$out"

echo "== checking the sample model description"
"$build/tools/zelmmdl/zelmmdl" check samples/zelmdata.zmd

echo "== installing the driver package and the printer \"ZELM Sample\" in $root"
"$build/tools/zelmprint/zelmprint" install --root "$root"

echo "== opening both property sheets headless, one picture per page"
"$build/tools/zelmsheet/zelmsheet" --root "$root" --document --press ok --png "$out/sheets/document"
"$build/tools/zelmsheet/zelmsheet" --root "$root" --device --press cancel --png "$out/sheets/printer"
"$build/tools/zelmsheet/zelmsheet" --root "$root" --document --press cancel --png "$out/sheets/menus" \
  --page 1001 --rclick 2001 --snap preset-menu
for dialog in 1013 1023 4003 1007 1032 1020 1024 1044 4017; do
  "$build/tools/zelmsheet/zelmsheet" --root "$root" --dialog "$dialog" --png "$out/sheets/dialogs"
done
# The setting-lock dialogs (the installed-options page is the printer sheet's first).
for dialog in 4031 4032; do
  "$build/tools/zelmsheet/zelmsheet" --root "$root" --dialog "$dialog" --png "$out/sheets/dialogs"
done
# The lock dialog as the administrator opens it: the printer sheet's setting-lock button.
"$build/tools/zelmsheet/zelmsheet" --root "$root" --device --press cancel --png "$out/sheets/lock-button" \
  --page 4019 --click 3140 --snap lock-dialog

echo "== printing the sample document (A4, monochrome, 600 dpi), with page pictures and the page check"
"$build/tools/zelmprint/zelmprint" print --root "$root" --out "$out/sample.zelm" \
  --paper A4 --orientation portrait --copies 1 --resolution 600 --png --check --dump > "$out/sample.txt"

echo "== the job, as the decoder reads it"
cat "$out/sample.txt"

echo "== printing it again as vector pages, each page painted from the job and checked against the reference"
"$build/tools/zelmprint/zelmprint" print --root "$root" --out "$out/sample-vector.zelm" \
  --paper A4 --orientation portrait --copies 1 --resolution 600 --png --check --dump --vector \
  > "$out/sample-vector.txt"
echo "   $(grep -c '' "$out/sample-vector.txt") lines of listing in $out/sample-vector.txt"

echo "== main job done; in $out:"
echo "   sample.zelm        the ZELM job the driver wrote"
echo "   sample.txt         the decoder's listing of it (shown above)"
echo "   sample-page-1.png  page 1 as the driver drew it"
echo "   sample-page-2.png  page 2 as the driver drew it"
echo "   sample-vector.zelm the same document as vector pages"
echo "   sample-vector.txt  the decoder's listing of it"
echo "   sample-vector-page-1.png, -page-2.png  each vector page painted from the job"
echo "   sheets/            each page of the document and printer sheets, the preset menu, the lock dialog opened with its button and the pages' dialogs"
