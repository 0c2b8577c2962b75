#!/usr/bin/env python3
"""Fails when a file includes a header of a library its own library does not build on, when a
folder's libraries stand both above and below another folder's, when a folder includes a
header another folder keeps to itself (the inside of a window that others reach through its
interface), when a part of a window that has a host interface of its own includes the window, and
when an include loop among a folder's files grows past the folder's limit.

The libraries and what each links come from CMake itself (the build folder's compile_commands.json
and `cmake --graphviz`), so the rule is the one the build uses: a file of library T may include the
headers of T and of the libraries T links, directly or through others, never of a library above it.
A folder is one layer: when a library of one folder links a library of another folder and a library
of that other folder links one of the first, the two folders stand both above and below each other
and the map of layers no longer reads from the bottom up.

  scripts/check_layers.py [BUILD_DIR]     (default: build-test; configure it first)
"""
import json
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))  # the build's own source folder wins
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
OBJECT = re.compile(r"(?:^|/)CMakeFiles/([^/]+)\.dir/")
EDGE = re.compile(r'^\s*"[^"]+"\s*->\s*"[^"]+".*//\s*(\S+)\s*->\s*(\S+)')


# Headers only their own folder (and the tests) include, with the header others include instead.
PRIVATE_HEADERS = {
    "estimate/tfrmmis.h": "estimate/estimatewindow.h",
    "estimate/detailentry.h": "estimate/estimatewindow.h",
    "estimate/coverpage.h": "estimate/estimatewindow.h",
}


def private_includes(path, text, private=None):
    """The faults of `path` (relative to the source folder) including a header of PRIVATE_HEADERS
    from outside that header's folder; tests may include any."""
    private = PRIVATE_HEADERS if private is None else private
    if path.startswith("tests/"):
        return []
    folder = os.path.dirname(path)
    return [f"{path}: includes {inc}, which only {os.path.dirname(inc)}/ includes; use {private[inc]}"
            for inc in INCLUDE.findall(text)
            if inc in private and os.path.dirname(inc) != folder]


# Parts of a window reached through a host interface of their own, and the window headers they
# may not include: the window implements the host, the part knows nothing else of it.
KEPT_APART = {
    "estimate/coverpage": "estimate/tfrmmis",
}

# The most files (a header and its source count as one) an include loop of a folder may join.
LOOP_LIMITS = {"estimate": 2}


def apart_includes(path, text, apart=None):
    """The faults of `path` including a window header its part of KEPT_APART may not include."""
    apart = KEPT_APART if apart is None else apart
    stem = os.path.splitext(path)[0]
    if stem not in apart:
        return []
    window = apart[stem]
    return [f"{path}: includes {inc}; the window is reached through the part's host interface"
            for inc in INCLUDE.findall(text) if os.path.splitext(inc)[0].startswith(window)]


def include_loops(texts, limit):
    """The include loops among `texts` ({path: text} of one folder) that join more than `limit` files,
    each as the sorted list of its files' stems; a header and its source count as one file."""
    graph = {}
    for path, text in texts.items():
        stem = os.path.splitext(path)[0]
        graph.setdefault(stem, set())
        for inc in INCLUDE.findall(text):
            other = os.path.splitext(inc)[0]
            if other != stem and os.path.dirname(other) == os.path.dirname(stem):
                graph[stem].add(other)
    loops, index, low, stack, on_stack = [], {}, {}, [], set()

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            loop = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                loop.append(w)
                if w == v:
                    break
            if len(loop) > limit:
                loops.append(sorted(loop))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return sorted(loops)


def link_graph(build):
    with tempfile.TemporaryDirectory() as tmp:
        dot = os.path.join(tmp, "g.dot")
        subprocess.run(["cmake", "--graphviz=" + dot, "."], cwd=build, check=True,
                       stdout=subprocess.DEVNULL)
        graph = {}
        with open(dot, encoding="utf-8") as f:
            for line in f:
                m = EDGE.match(line)
                if m:
                    graph.setdefault(m.group(1), set()).add(m.group(2))
        return graph


def closure(graph, target):
    seen, todo = set(), [target]
    while todo:
        t = todo.pop()
        for d in graph.get(t, ()):
            if d not in seen:
                seen.add(d)
                todo.append(d)
    return seen


def source_targets(build):
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    owner = {}
    for e in entries:
        out = e.get("output") or e["command"].split(" -o ", 1)[1].split()[0]
        m = OBJECT.search(out)
        if not m:
            continue
        for source in unity_sources(e["file"]) or [e["file"]]:
            path = os.path.relpath(os.path.realpath(source), ROOT)
            if not path.startswith("..") and not path.startswith("build"):
                owner.setdefault(path, m.group(1))
    return owner


def unity_sources(path):
    """The sources a unity batch file includes; empty for an ordinary source."""
    if "/Unity/unity_" not in path:
        return []
    with open(path, encoding="utf-8") as f:
        return re.findall(r'^#include "([^"]+)"', f.read(), re.M)


def header_owner(header, owner):
    stem = os.path.splitext(header)[0]
    for ext in (".cpp", ".cc"):
        if stem + ext in owner:
            return owner[stem + ext]
    # A header without a source belongs to the folder's library; where a folder holds a logic
    # library and a forms library, to the logic one (the stricter reading for its includers). The
    # test and bench programs of a folder own none of its shared headers.
    folder = os.path.dirname(header)
    targets = sorted({t for p, t in owner.items() if os.path.dirname(p) == folder})
    logic = [t for t in targets if not t.endswith("_ui") and not t.startswith(("test_", "bench_"))]
    return (logic or targets or [None])[0]


def library_folders(owner):
    """The folder of each library of the suite (not the tests' own programs and helpers)."""
    folders = {}
    for path, target in owner.items():
        if target.startswith("zolt_") and not path.startswith("tests/"):
            folders.setdefault(target, os.path.dirname(path))
    return folders


def straddles(graph, folders):
    """(folder, other), folder first by name, for each two folders each of which has a library above
    one of the other's."""
    reach = {lib: closure(graph, lib) for lib in folders}
    libs_of = {}
    for lib, folder in folders.items():
        libs_of.setdefault(folder, set()).add(lib)
    found = []
    for folder, mine in sorted(libs_of.items()):
        for other, theirs in sorted(libs_of.items()):
            if other <= folder:
                continue
            above = any(reach[m] & theirs for m in mine)
            below = any(reach[t] & mine for t in theirs)
            if above and below:
                found.append((folder, other))
    return found


def main():
    global ROOT
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-test"))
    if not os.path.exists(os.path.join(build, "compile_commands.json")):
        sys.exit(f"check_layers: {build} is not a configured build folder")
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("CMAKE_HOME_DIRECTORY:"):
                ROOT = line.split("=", 1)[1].strip()
    graph = link_graph(build)
    owner = source_targets(build)
    files = dict(owner)
    for path, target in owner.items():
        stem = os.path.splitext(path)[0]
        if os.path.exists(os.path.join(ROOT, stem + ".h")):
            files.setdefault(stem + ".h", target)
    faults = []
    for path, target in sorted(files.items()):
        allowed = closure(graph, target) | {target}
        with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for inc in INCLUDE.findall(text):
            if not os.path.exists(os.path.join(ROOT, inc)):
                continue  # a header beside the file, or generated
            lib = header_owner(inc, owner)
            if lib and lib not in allowed:
                faults.append(f"{path}: includes {inc} of {lib}, which {target} does not link")
        faults.extend(private_includes(path, text))
        faults.extend(apart_includes(path, text))
    for folder, limit in sorted(LOOP_LIMITS.items()):
        texts = {}
        for name in sorted(os.listdir(os.path.join(ROOT, folder))):
            if name.endswith((".h", ".cpp")):
                with open(os.path.join(ROOT, folder, name), encoding="utf-8", errors="replace") as f:
                    texts[f"{folder}/{name}"] = f.read()
        for loop in include_loops(texts, limit):
            faults.append(f"{folder}/: an include loop joins {len(loop)} files (at most {limit}): "
                          + ", ".join(loop))
    for folder, other in straddles(graph, library_folders(owner)):
        faults.append(f"{folder}/ and {other}/: their libraries stand both above and below each other")
    for fault in faults:
        print(fault)
    if faults:
        sys.exit(f"check_layers: {len(faults)} fault(s) of the layers")
    print(f"check_layers: {len(files)} files, every include within its layer")


if __name__ == "__main__":
    main()
