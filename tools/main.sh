#!/usr/bin/env bash
# The main job: install missing build dependencies, build the optimised tree,
# install the sample driver and a printer into a fresh machine root, and run
# the tools on it.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
for pkg in $(cat tools/packages.txt); do
  dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
  $SUDO apt-get update
  $SUDO apt-get install -y "${missing[@]}"
fi

cmake --preset release >/dev/null
cmake --build --preset release

build=build/release
root=$(mktemp -d "${TMPDIR:-/tmp}/zelm-main-XXXXXX")
trap 'rm -rf "$root"' EXIT
driver=$(mktemp -d "${TMPDIR:-/tmp}/zelm-driver-XXXXXX")
trap 'rm -rf "$root" "$driver"' EXIT
cp samples/zelmdata.zmd "$driver/"
for lib in zelmui zelmgr; do
  if [ -f "$build/modules/$lib.dll" ]; then cp "$build/modules/$lib.dll" "$driver/"; else : > "$driver/$lib.dll"; fi
done

echo "== installing the sample driver and printer in $root"
"$build/tools/zelmsetup/zelmsetup" --root "$root" \
  install-driver "$driver" --name "ZELM Printer Driver" --driver-file zelmgr.dll \
    --data-file zelmdata.zmd --config-file zelmui.dll \
  add-printer --name "ZELM Printer" --driver "ZELM Printer Driver" --port "FILE:" \
  list

echo "== checking the sample model description"
"$build/tools/zelmmdl/zelmmdl" check samples/zelmdata.zmd

echo "== decoding a ZELM job"
"$build/tools/zelmjob/zelmjob" --self-test

echo "main job done"
