#!/usr/bin/env python3
"""Tests of layer_check.py on small fixture trees (not the real sources)."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "layer_check.py")


def run(tree, *flags):
    with tempfile.TemporaryDirectory() as root:
        for rel, text in tree.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, root, *flags], capture_output=True, text=True)
        return done.returncode, done.stdout


CLEAN = {
    "services/memory.h": "#pragma once\n",
    "model/model_db.h": '#pragma once\n#include "services/memory.h"\n#include "zwin/types.h"\n',
    "settings/context.h": '#pragma once\n#include "model/model_db.h"\n#include <cstddef>\n',
    "settings/context.cpp": '#include "settings/context.h"\n#include "context.h"\n',
    "modules/ucf.h": '#pragma once\n#include "settings/context.h"\n',
    "setup/install.cpp": '#include "modules/ucf.h"\n',
    "settings/context_test_hooks.h": '#pragma once\n#include "settings/context.h"\n',
    "settings/context_test_hooks.cpp": '#include "settings/context_test_hooks.h"\n',
}

failures = []


def expect(name, cond, detail=""):
    if not cond:
        failures.append(f"{name}: {detail}")


rc, out = run(CLEAN, "--test-hooks")
expect("clean tree passes", rc == 0 and out == "", out)

planted = dict(CLEAN)
planted["model/model_db.h"] = '#pragma once\n#include "services/memory.h"\n#include "settings/context.h"\n'
rc, out = run(planted)
expect("upward include fails", rc == 1, out)
expect("names file, line and both layers", "model/model_db.h:3: model includes settings (settings/context.h)" in out,
       out)
expect("only the planted include", out.count("\n") == 1, out)

planted = dict(CLEAN)
planted["services/memory.h"] = '#pragma once\n#include "setup/install.h"\n'
rc, out = run(planted)
expect("include from the bottom to the top fails", rc == 1 and "services includes setup" in out, out)

planted = dict(CLEAN)
planted["settings/context.cpp"] = '#include "settings/context.h"\n#include "settings/context_test_hooks.h"\n'
rc, out = run(planted)
expect("test-hook rule only when asked", rc == 0, out)
rc, out = run(planted, "--test-hooks")
expect("production file with a test-hook header fails", rc == 1 and
       "settings/context.cpp:2: production file includes test-hook header" in out, out)

for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)
