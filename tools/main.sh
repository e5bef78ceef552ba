#!/usr/bin/env bash
# The main job: install missing build dependencies, build the optimised tree
# and run the tools that exist.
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

# Each tool that exists says what it does with --self-test.
for tool in build/release/tools/*/*; do
  if [ -x "$tool" ] && [ -f "$tool" ] && [[ "$tool" != *.so ]] && [[ "$tool" != */CMakeFiles/* ]]; then
    echo "== $(basename "$tool")"
    "$tool" --self-test
  fi
done
echo "main job done"
