#!/usr/bin/env python3
"""The layers' include roots refuse an include going up: a file compiled
against the services root may include a services header but not a settings
one, and one compiled against the settings root may not include the store.

usage: test_layer_roots.py <c++ compiler> <layer-roots dir> <include dir>...
"""
import os
import subprocess
import sys
import tempfile

CASES = [
    # (root, header, compiles)
    ("services", "services/memory.h", True),
    ("services", "settings/context.h", False),
    ("model", "model/model_db.h", True),
    ("model", "settings/cond_eval.h", False),
    ("settings", "settings/context.h", True),
    ("settings", "store/item_store.h", False),
    ("store", "modules/ucf_modules.h", False),
]


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    compiler, roots, includes = argv[1], argv[2], argv[3:]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for root, header, compiles in CASES:
            source = os.path.join(work, "probe.cpp")
            with open(source, "w") as f:
                f.write(f'#include "{header}"\n')
            flags = ["-std=c++20", "-fsyntax-only", "-I", os.path.join(roots, root)]
            for inc in includes:
                flags += ["-I", inc]
            done = subprocess.run([compiler, *flags, source], capture_output=True, text=True)
            if compiles and done.returncode != 0:
                failures.append(f"{root} root: {header} should compile:\n{done.stderr}")
            if not compiles and (done.returncode == 0 or header not in done.stderr):
                failures.append(f"{root} root: {header} should not be found:\n{done.stderr}")
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
