#!/usr/bin/env python3
"""Layer check: a file of common/ includes headers of its own layer and the
layers below, never above; no shipped source holds a test switch.

usage: layer_check.py <common-dir> [--test-hooks] [--library <dir>]...
                      [--shipped <list-file>] [--count]
--test-hooks: the test-switch rules on common/ too.
--library <dir>: the test-switch rules on a library folder (ui64/, gr64/, ...).
--shipped <list-file>: the sources the libraries build, one path a line; a
  test-only source among them is a fault.

Test-switch rules: a shipped file (any file not named *_test_hooks.h/.cpp)
includes no test-hook header and defines nothing in zelm::test; a test-only
file is in no library's sources.
Settings-file rule (common/ and every library folder, always): a shipped file
names no profile write function (WritePrivateProfileString/Section/Struct, A
or W) unless it is one of the wrappers in PROFILE_WRITERS, which hold the
file in a privileged step so that a planted link is replaced, never written
through.
Exit 1 and one line per fault: file:line: <what>.
"""
import os
import re
import sys

LAYERS = ["services", "model", "settings", "store", "plugins", "modules", "setup"]
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
# "namespace zelm::test", "namespace test" (inside namespace zelm) and an
# out-of-line definition "... zelm::test::Name(...) {".
TEST_NAMESPACE = re.compile(r'^\s*namespace\s+(zelm::)?test\b')
TEST_DEFINITION = re.compile(r'^[A-Za-z_].*\bzelm::test::\w+\s*\(')
SOURCE_ENDINGS = (".h", ".cpp", ".c")
PROFILE_WRITE = re.compile(r"\bWritePrivateProfile(?:String|Section|Struct)[AW]\b")
# The files that may call the profile write functions (path from the folder
# above common/), and why.
PROFILE_WRITERS = {
    "common/services/path_ini.cpp": "IniWriteString holds the file while it writes a key",
    "common/services/ini_section.cpp": "IniWriteSectionKeys holds the file while it writes a section's keys",
    "common/services/privileged_write.cpp": "SettingsFileWriteSection holds the file while it writes a section",
}


def layer_of(rel):
    head = rel.split("/", 1)[0]
    return head if head in LAYERS else None


def is_test_hook(header):
    return os.path.basename(header).endswith("_test_hooks.h")


def is_test_source(rel):
    # Sources built only into test targets sit beside their code as *_test_hooks.cpp.
    return os.path.basename(rel).endswith("_test_hooks.cpp") or is_test_hook(rel)


def code_of(line):
    return line.split("//", 1)[0]


def switch_faults(rel, lines):
    """Test switches in a shipped file: a test-hook include, a zelm::test name."""
    faults = []
    if is_test_source(rel):
        return faults
    for lineno, line in enumerate(lines, 1):
        m = INCLUDE.match(line)
        if m and is_test_hook(m.group(1)):
            faults.append(f"{rel}:{lineno}: shipped file includes test-hook header {m.group(1)}")
        code = code_of(line)
        if TEST_NAMESPACE.match(code) or (TEST_DEFINITION.match(code) and not code.rstrip().endswith(";")):
            faults.append(f"{rel}:{lineno}: shipped file defines a name in zelm::test")
    return faults


def profile_faults(where, lines):
    """Profile writes outside the wrappers; where is the file's path from the
    folder above common/ (common/..., ui64/...)."""
    faults = []
    if is_test_source(where) or where in PROFILE_WRITERS:
        return faults
    for lineno, line in enumerate(lines, 1):
        for m in PROFILE_WRITE.finditer(code_of(line)):
            faults.append(f"{where}:{lineno}: {m.group(0)} outside the settings-file wrappers "
                          "(IniWriteString, IniWriteSectionKeys, SettingsFileWriteSection)")
    return faults


def walk(root):
    for dirpath, dirs, files in os.walk(root):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_ENDINGS):
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                with open(path, encoding="utf-8", errors="replace") as f:
                    yield rel, f.read().splitlines()


def check(root, test_hooks=True):
    top = os.path.basename(os.path.normpath(root))
    faults = []
    for rel, lines in walk(root):
        src = layer_of(rel)
        for lineno, line in enumerate(lines, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            header = m.group(1)
            if "/" not in header:
                header = os.path.dirname(rel) + "/" + header
            dst = layer_of(header)
            if dst is None:
                continue
            if src is None:
                faults.append(f"{rel}:{lineno}: outside any layer includes {dst} ({m.group(1)})")
            elif LAYERS.index(dst) > LAYERS.index(src):
                faults.append(f"{rel}:{lineno}: {src} includes {dst} ({m.group(1)})")
        if test_hooks:
            faults.extend(switch_faults(rel, lines))
        faults.extend(profile_faults(f"{top}/{rel}", lines))
    return faults


def check_library(root):
    name = os.path.basename(os.path.normpath(root))
    faults = []
    for rel, lines in walk(root):
        faults.extend(f"{name}/{fault}" for fault in switch_faults(rel, lines))
        faults.extend(profile_faults(f"{name}/{rel}", lines))
    return faults


def check_shipped(list_file):
    faults = []
    with open(list_file, encoding="utf-8") as f:
        # One path a line; CMake writes a target's sources as one ;-list.
        paths = sorted({p.strip() for line in f for p in line.split(";") if p.strip()})
    for path in paths:
        if is_test_source(path):
            faults.append(f"{path}: test-only source built into a library")
    return faults


def main(argv):
    args = argv[1:]
    if not args or args[0].startswith("--"):
        print(__doc__, file=sys.stderr)
        return 2
    libraries, shipped, flags = [], [], []
    i = 1
    while i < len(args):
        if args[i] in ("--library", "--shipped"):
            if i + 1 >= len(args):
                print(__doc__, file=sys.stderr)
                return 2
            (libraries if args[i] == "--library" else shipped).append(args[i + 1])
            i += 2
        else:
            flags.append(args[i])
            i += 1
    faults = check(args[0], "--test-hooks" in flags)
    for library in libraries:
        faults.extend(check_library(library))
    for list_file in shipped:
        faults.extend(check_shipped(list_file))
    for f in faults:
        print(f)
    if "--count" in flags:
        print(f"{len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
