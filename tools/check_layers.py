#!/usr/bin/env python3
"""Checks the include rule of engine/ (docs/architecture.md, "Layers"):

    core -> io -> geometry -> graphics | input | audio -> script -> driver

A native file (any file of a subsystem folder whose name does not end in _binding.h or
_binding.cpp) includes only its own folder and the folders below it, never a peer
(graphics, input and audio know nothing of each other), never the script layer and never the
language's headers. The script layer (script/ and every *_binding file) includes any native
folder and itself, never the driver. The driver, at the top, includes anything.

    python3 tools/check_layers.py ENGINE_DIR

Prints every include that breaks the rule and exits with 1 when there is one.
"""
import os
import re
import sys

# Native folders, bottom up; each may include the folders listed for it (and itself).
BELOW = {
    "core": [],
    "io": ["core"],
    "geometry": ["core", "io"],
    "graphics": ["core", "io", "geometry"],
    "input": ["core", "io", "geometry"],
    "audio": ["core", "io", "geometry"],
}
NATIVE = set(BELOW)
SCRIPT_HEADERS = {"squirrel.h", "sqstdmath.h", "sqstdstring.h", "sqstdaux.h", "sqstdblob.h",
                  "sqstdio.h", "sqstdsystem.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def is_binding(name):
    return name.endswith("_binding.h") or name.endswith("_binding.cpp")


def layer_of(folder, name):
    if folder == "driver":
        return "driver"
    if folder == "script" or is_binding(name):
        return "script"
    return folder


def problems(engine_dir):
    found = []
    for folder in sorted(os.listdir(engine_dir)):
        path = os.path.join(engine_dir, folder)
        if not os.path.isdir(path):
            continue
        for name in sorted(os.listdir(path)):
            if not name.endswith((".h", ".cpp")):
                continue
            source = os.path.join(path, name)
            layer = layer_of(folder, name)
            with open(source, encoding="utf-8") as f:
                text = f.read()
            for bracket, target in INCLUDE.findall(text):
                head = target.split("/")[0] if "/" in target else None
                base = os.path.basename(target)
                why = None
                if layer == "driver":
                    continue
                if layer == "script":
                    if head == "driver":
                        why = "the script layer does not include the driver"
                elif base in SCRIPT_HEADERS:
                    why = "native code does not include the language"
                elif head is None:
                    continue  # a library's or the system's header
                elif head == "driver":
                    why = "native code does not include the driver"
                elif head == "script" or is_binding(base):
                    why = "native code does not include the script layer"
                elif head in NATIVE and head != folder and head not in BELOW[folder]:
                    why = "%s may include only %s" % (folder, ", ".join([folder] + BELOW[folder]))
                if why:
                    found.append("%s/%s: #include %s%s%s: %s" % (
                        folder, name, bracket, target, ">" if bracket == "<" else '"', why))
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    engine_dir = sys.argv[1]
    unknown = [d for d in os.listdir(engine_dir) if os.path.isdir(os.path.join(engine_dir, d))
               and d not in NATIVE | {"script", "driver"}]
    found = problems(engine_dir)
    found += ["%s/: a folder the rule does not know; give it a place in tools/check_layers.py" % d
              for d in sorted(unknown)]
    for line in found:
        print(line)
    print("%d include(s) break the layer rule" % len(found) if found else "every include keeps the layer rule")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
