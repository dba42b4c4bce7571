#!/usr/bin/env python3
"""The layer check must find each kind of break, not only pass on the real tree: a small
engine tree is planted with one file per case and the check's report compared line by line.

    python3 check_layers_test.py TOOLS/check_layers.py
"""
import os
import subprocess
import sys
import tempfile

# (file, its text, the report's line for it, or None when the include keeps the rule)
CASES = [
    ("core/log.cpp", '#include "core/log.h"\n#include <cstdio>\n', None),
    ("core/bad_up.cpp", '#include "io/stream.h"\n', "core may include only core"),
    ("io/file.cpp", '#include "core/log.h"\n#include "io/paths.h"\n', None),
    ("io/bad_graphics.cpp", '#include "graphics/canvas.h"\n', "io may include only io, core"),
    ("graphics/canvas.cpp", '#include "geometry/rect.h"\n#include <SDL.h>\n', None),
    ("graphics/bad_peer.cpp", '#include "audio/sound.h"\n',
     "graphics may include only graphics, core, io, geometry"),
    ("audio/bad_peer.cpp", '  #  include "input/input.h"\n',
     "audio may include only audio, core, io, geometry"),
    ("input/bad_script.cpp", '#include "script/binding.h"\n',
     "native code does not include the script layer"),
    ("input/bad_binding_user.h", '#include "geometry/geometry_binding.h"\n',
     "native code does not include the script layer"),
    ("geometry/bad_language.cpp", "#include <squirrel.h>\n",
     "native code does not include the language"),
    ("audio/bad_driver.cpp", '#include "driver/engine.h"\n',
     "native code does not include the driver"),
    ("geometry/rect_binding.cpp", '#include "script/binding.h"\n#include "io/blob.h"\n#include <squirrel.h>\n', None),
    ("script/host.cpp", '#include "audio/audio.h"\n#include "graphics/video.h"\n', None),
    ("script/bad_driver.cpp", '#include "driver/engine.h"\n',
     "the script layer does not include the driver"),
    ("driver/engine.cpp", '#include "script/host.h"\n#include "graphics/video.h"\n', None),
]


def main():
    tool = sys.argv[1]
    with tempfile.TemporaryDirectory() as root:
        expected = []
        for path, text, why in CASES:
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
            if why:
                include = text.strip().split("include", 1)[1].strip()
                expected.append("%s: #include %s: %s" % (path, include, why))
        os.makedirs(os.path.join(root, "extras"))
        expected.append("extras/: a folder the rule does not know; give it a place in tools/check_layers.py")
        result = subprocess.run([sys.executable, tool, root], stdout=subprocess.PIPE, text=True)
    lines = result.stdout.splitlines()
    report = lines[:-1]
    failures = []
    if result.returncode != 1:
        failures.append("exit code %d, expected 1" % result.returncode)
    for line in expected:
        if line not in report:
            failures.append("missing from the report: " + line)
    for line in report:
        if line not in expected:
            failures.append("reported, but keeps the rule: " + line)
    if lines[-1:] != ["%d include(s) break the layer rule" % len(expected)]:
        failures.append("closing line: %r" % lines[-1:])
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
