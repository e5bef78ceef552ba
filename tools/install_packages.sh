#!/usr/bin/env bash
# Installs the build dependencies in tools/packages.txt that are missing
# (apt-get; as root or through sudo). Nothing happens when all are there.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
for pkg in $(cat tools/packages.txt); do
  dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y "${missing[@]}"
fi
