#!/usr/bin/env python3
"""Compiles every source and header of the tree alone, without the precompiled headers.

The build shares precompiled headers between targets, so a file that forgets an include still
compiles there; clangd, clang-tidy and the next reader do not have that help. Each file here is
checked with -fsyntax-only using its own target's flags minus the precompiled header; a header is
checked with the flags of its source file (or of a source beside it).

  scripts/check_headers.py [BUILD_DIR] [-j N] [--cxx COMPILER] [PATH ...]
      (default: build-test; configure it first; PATHs: check only files under these; COMPILER:
      compile with this one instead of the build's, with the same flags)
"""
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys


def strip_pch(args):
    out, skip = [], 0
    for i, a in enumerate(args):
        if skip:
            skip -= 1
            continue
        # clang's form: -Xclang -include-pch -Xclang <file>, -Xclang -include -Xclang <file>
        if a == "-Xclang" and i + 1 < len(args) and args[i + 1] in ("-include-pch", "-include"):
            skip = 3
            continue
        if a in ("-include", "-o", "-c"):
            skip = 1
            continue
        if a.startswith("-Winvalid-pch") or a.endswith(".cpp") or a.startswith("-fpch"):
            continue
        out.append(a)
    return out


def main():
    argv = sys.argv[1:]
    jobs = os.cpu_count() or 2
    if "-j" in argv:
        i = argv.index("-j")
        jobs = int(argv[i + 1])
        del argv[i : i + 2]
    cxx = None
    if "--cxx" in argv:
        i = argv.index("--cxx")
        cxx = argv[i + 1]
        del argv[i : i + 2]
    build = os.path.abspath(argv[0] if argv else "build-test")
    only = [os.path.normpath(p) for p in argv[1:]]
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
        root = next(l.split("=", 1)[1].strip() for l in f if l.startswith("CMAKE_HOME_DIRECTORY:"))
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)

    checks = {}
    by_folder = {}
    expanded = []
    for e in entries:
        if "/Unity/unity_" in e["file"]:
            with open(e["file"], encoding="utf-8") as f:
                for source in re.findall(r'^#include "([^"]+)"', f.read(), re.M):
                    expanded.append(dict(e, file=source))
        else:
            expanded.append(e)
    for e in expanded:
        src = os.path.realpath(e["file"])
        rel = os.path.relpath(src, root)
        if rel.startswith("..") or rel.startswith("build") or "_autogen" in rel or "/pch/" in src:
            continue
        args = e.get("arguments") or shlex.split(e["command"])
        flags = strip_pch(args[1:])
        compiler = args[0]
        if os.path.basename(compiler) == "ccache":
            compiler, flags = flags[0], flags[1:]
        cmd = [cxx or compiler] + flags
        checks[rel] = (cmd + ["-fsyntax-only", src], e["directory"])
        # A header without a source of its own is checked with the widest flags of its folder: a
        # folder can hold a library without Qt beside one with it.
        folder = os.path.dirname(rel)
        if folder not in by_folder or len(cmd) > len(by_folder[folder][0]):
            by_folder[folder] = (cmd, e["directory"])
        header = os.path.splitext(src)[0] + ".h"
        if os.path.exists(header):
            checks[os.path.relpath(header, root)] = (
                cmd + ["-fsyntax-only", "-x", "c++-header", header], e["directory"])
    for dirpath, _, names in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        if rel_dir.startswith("build") or rel_dir.startswith("."):
            continue
        for name in names:
            rel = os.path.normpath(os.path.join(rel_dir, name))
            if name.endswith(".h") and rel not in checks and rel_dir in by_folder:
                cmd, directory = by_folder[rel_dir]
                checks[rel] = (cmd + ["-fsyntax-only", "-x", "c++-header",
                                      os.path.join(root, rel)], directory)

    if only:
        checks = {rel: c for rel, c in checks.items()
                  if any(rel == p or rel.startswith(p + os.sep) for p in only)}

    def run(item):
        rel, (cmd, directory) = item
        p = subprocess.run(cmd, cwd=directory, capture_output=True, text=True)
        return rel, p.returncode, p.stderr

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for rel, code, err in pool.map(run, sorted(checks.items())):
            if code != 0:
                failed += 1
                print(f"--- {rel}\n{err}", end="")
    if failed:
        sys.exit(f"check_headers: {failed} of {len(checks)} files do not compile alone")
    print(f"check_headers: {len(checks)} files compile alone")


if __name__ == "__main__":
    main()
