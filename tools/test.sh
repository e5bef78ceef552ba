#!/usr/bin/env bash
# Every test: installs the missing build dependencies, then runs the test
# workflow (a fresh sanitizer build, every test and every fuzz corpus replay).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install_packages.sh
cmake --workflow --preset test --fresh
