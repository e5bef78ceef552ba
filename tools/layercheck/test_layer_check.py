#!/usr/bin/env python3
"""Tests of layer_check.py on small fixture trees (not the real sources)."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "layer_check.py")


def run(tree, *flags, library=None, shipped=None):
    """The check on common/ as tree, with a library folder and a list of
    shipped sources when given ({"name": tree} and a list of paths)."""
    with tempfile.TemporaryDirectory() as top:
        root = os.path.join(top, "common")
        trees = [(root, tree)]
        args = [root, *flags]
        if library:
            for name, files in library.items():
                trees.append((os.path.join(top, name), files))
                args += ["--library", os.path.join(top, name)]
        for base, files in trees:
            for rel, text in files.items():
                path = os.path.join(base, rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w") as f:
                    f.write(text)
        if shipped is not None:
            listing = os.path.join(top, "shipped.txt")
            with open(listing, "w") as f:
                f.write("\n".join(shipped) + "\n")
            args += ["--shipped", listing]
        done = subprocess.run([sys.executable, CHECK, *args], capture_output=True, text=True)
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
expect("shipped file with a test-hook header fails", rc == 1 and
       "settings/context.cpp:2: shipped file includes test-hook header" in out, out)

# Names in zelm::test: a block or an out-of-line definition in a shipped file
# fails; the same in a test-only file, a comment or a declaration-only call
# line passes.
for name, rel, text, faulty in [
    ("namespace block in a shipped header", "services/memory.h",
     "#pragma once\nnamespace zelm::test {\nint Count();\n}\n", 2),
    ("nested namespace in a shipped source", "model/model_db.h",
     "#pragma once\nnamespace zelm {\nnamespace test {\nint Count();\n}\n}\n", 3),
    ("out-of-line definition in a shipped source", "settings/context.cpp",
     '#include "settings/context.h"\nvoid zelm::test::SetSwitch(int on) { g_on = on; }\n', 2),
    ("block in a test-only source", "settings/context_test_hooks.cpp",
     '#include "settings/context_test_hooks.h"\nnamespace zelm::test {\nint Count() { return 0; }\n}\n', 0),
    ("comment only", "services/memory.h", "#pragma once\n// namespace zelm::test { is for tests\n", 0),
]:
    planted = dict(CLEAN)
    planted[rel] = text
    rc, out = run(planted, "--test-hooks")
    if faulty:
        expect(name, rc == 1 and f"{rel}:{faulty}: shipped file defines a name in zelm::test" in out, out)
    else:
        expect(name, rc == 0 and out == "", out)

# Library folders: the same rules outside common/, named by the library.
LIBRARY = {
    "src/api/cap_dispatch.cpp": '#include "api/cap_table.h"\n',
    "src/api/api_test_hooks.h": "#pragma once\nvoid DrvTestSwapCapRow(const void* row);\n",
    "src/api/api_test_hooks.cpp": '#include "api/api_test_hooks.h"\nnamespace zelm::test {\n}\n',
}
rc, out = run(CLEAN, "--test-hooks", library={"exclude": LIBRARY})
expect("clean library passes", rc == 0 and out == "", out)
planted = dict(LIBRARY)
planted["src/api/cap_dispatch.cpp"] = '#include "api/cap_table.h"\n#include "api/api_test_hooks.h"\n'
rc, out = run(CLEAN, "--test-hooks", library={"exclude": planted})
expect("library file with a test-hook header fails", rc == 1 and
       "exclude/src/api/cap_dispatch.cpp:2: shipped file includes test-hook header" in out, out)
planted = dict(LIBRARY)
planted["src/exclusion/exc_live.h"] = "#pragma once\nnamespace zelm::test {\nvoid Make();\n}\n"
rc, out = run(CLEAN, library={"exclude": planted})
expect("library rules hold without --test-hooks", rc == 1 and
       "exclude/src/exclusion/exc_live.h:2: shipped file defines a name in zelm::test" in out, out)

# The sources the libraries build: a test-only source among them fails.
rc, out = run(CLEAN, shipped=["/x/exclude/src/api/cap_dispatch.cpp", "/x/common/settings/context.cpp"])
expect("shipped list without test sources passes", rc == 0 and out == "", out)
rc, out = run(CLEAN, shipped=["/x/exclude/src/api/cap_dispatch.cpp;/x/exclude/src/exclusion/exc_test_hooks.cpp"])
expect("test-only source in a library fails", rc == 1 and
       "/x/exclude/src/exclusion/exc_test_hooks.cpp: test-only source built into a library" in out, out)

# Settings files are written only through the wrappers: a profile write
# function named anywhere else in common/ or a library folder fails, with or
# without --test-hooks; reads, comments, test-only files and the wrapper
# files themselves pass.
WRAPPERS = dict(CLEAN)
WRAPPERS["services/path_ini.cpp"] = 'BOOL IniWriteString() { return WritePrivateProfileStringW(s, k, v, p); }\n'
WRAPPERS["services/ini_section.cpp"] = 'BOOL IniWriteSectionKeys() { return WritePrivateProfileSectionW(s, t, p); }\n'
WRAPPERS["services/privileged_write.cpp"] = 'BOOL SettingsFileWriteSection() { return WritePrivateProfileSectionW(s, t, p); }\n'
rc, out = run(WRAPPERS, library={"ui64": LIBRARY})
expect("profile writes in the wrappers pass", rc == 0 and out == "", out)
for name, where, rel, text, faulty in [
    ("key write in a library", "ui64", "src/install/printer_events.cpp",
     'void F() {\n  WritePrivateProfileStringW(section, u"DrvInstVersion", u"", ini);\n}\n', "WritePrivateProfileStringW"),
    ("section write in a library", "ui64", "src/setup/scenario.cpp",
     "  const BOOL written = WritePrivateProfileSectionW(to, text, path);\n", "WritePrivateProfileSectionW"),
    ("ANSI form", "gr64", "src/doc/doc.cpp", "  WritePrivateProfileStringA(s, k, v, p);\n", "WritePrivateProfileStringA"),
    ("struct write", "exclude", "src/api/api.cpp", "  WritePrivateProfileStructW(s, k, &v, n, p);\n",
     "WritePrivateProfileStructW"),
    ("function taken into a table", "devstat", "src/table.cpp", "const Row kRow = {&WritePrivateProfileSectionA};\n",
     "WritePrivateProfileSectionA"),
    ("a wrapper's name in another layer", "common", "store/path_ini.cpp",
     "  WritePrivateProfileStringW(s, k, v, p);\n", "WritePrivateProfileStringW"),
    ("a read", "ui64", "src/setup/scenario.cpp", "  GetPrivateProfileSectionW(s, b, 4, p);\n", None),
    ("a comment", "ui64", "src/setup/scenario.cpp", "// WritePrivateProfileSectionW while the file is held\n", None),
    ("a test-only file", "ui64", "src/setup/setup_test_hooks.cpp", "  WritePrivateProfileStringW(s, k, v, p);\n", None),
]:
    tree, library = dict(WRAPPERS), {"ui64": dict(LIBRARY)}
    if where == "common":
        tree[rel] = text
    else:
        library.setdefault(where, {})[rel] = text
    rc, out = run(tree, library=library)
    if faulty:
        expect(name, rc == 1 and f"{where}/{rel}:" in out and faulty in out and out.count("\n") == 1, out)
    else:
        expect(name, rc == 0 and out == "", out)

for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)
