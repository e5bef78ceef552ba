#!/usr/bin/env python3
"""Layer check for common/: a file includes headers of its own layer and the
layers below, never above, and no production file includes a test-hook header.

usage: layer_check.py <common-dir> [--test-hooks] [--count]
--test-hooks: also fail on a production file that includes a test-hook header.
Exit 1 and one line per fault: file:line: <from> includes <to> (<header>).
"""
import os
import re
import sys

LAYERS = ["services", "model", "settings", "store", "plugins", "modules", "setup"]
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def layer_of(rel):
    head = rel.split("/", 1)[0]
    return head if head in LAYERS else None


def is_test_hook(header):
    return os.path.basename(header).endswith("_test_hooks.h")


def is_test_source(rel):
    # Sources built only into test targets sit beside their layer as *_test_hooks.cpp.
    return os.path.basename(rel).endswith("_test_hooks.cpp") or is_test_hook(rel)


def check(root, test_hooks=True):
    faults = []
    for dirpath, _, files in os.walk(root):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp", ".c")):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            src = layer_of(rel)
            with open(path, encoding="utf-8", errors="replace") as f:
                for lineno, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    header = m.group(1)
                    if "/" not in header:
                        header = os.path.dirname(rel) + "/" + header
                    dst = layer_of(header)
                    if test_hooks and is_test_hook(header) and not is_test_source(rel):
                        faults.append(f"{rel}:{lineno}: production file includes test-hook header {m.group(1)}")
                    if dst is None:
                        continue
                    if src is None:
                        faults.append(f"{rel}:{lineno}: outside any layer includes {dst} ({m.group(1)})")
                    elif LAYERS.index(dst) > LAYERS.index(src):
                        faults.append(f"{rel}:{lineno}: {src} includes {dst} ({m.group(1)})")
    return faults


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    faults = check(argv[1], "--test-hooks" in argv)
    for f in faults:
        print(f)
    if "--count" in argv:
        print(f"{len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
