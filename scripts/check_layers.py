#!/usr/bin/env python3
"""Fails when an #include of the program's code goes against the layers, or brings Qt into db/ or import/xls/.

The layers, from the top: app; maintain, query, import; dbui; shell; db. A folder includes its own headers and
those of the layers below it. import/xls/, the workbook reader, stands alone below import/: it includes only its
own headers. tests/ and bench/ may include anything.
"""
import os
import re
import sys

ALLOWED = {
    "app": {"app", "maintain", "query", "import", "import/xls", "dbui", "shell", "db"},
    "maintain": {"maintain", "dbui", "shell", "db"},
    "query": {"query", "dbui", "shell", "db"},
    "import": {"import", "import/xls", "dbui", "shell", "db"},
    "import/xls": {"import/xls"},
    "dbui": {"dbui", "shell", "db"},
    "shell": {"shell", "db"},
    "db": {"db"},
}
NO_QT = {"db", "import/xls"}
PROJECT_FOLDERS = ALLOWED.keys() | {"tests", "bench", "demo", "scripts"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
QT_HEADER = re.compile(r"^(Q[A-Za-z0-9_]*|Qt[A-Za-z0-9_]*/.*|q[a-z0-9_]*\.h)$")


def layer_of(folder):
    """The layer a folder of the tree belongs to: the longest layer folder that holds it (db/tools is db)."""
    best = None
    for layer in ALLOWED:
        if folder == layer or folder.startswith(layer + "/"):
            if best is None or len(layer) > len(best):
                best = layer
    return best


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    faults = []
    for top in ("app", "maintain", "query", "import", "dbui", "shell", "db"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(folder, name)
                source = os.path.relpath(path, root)
                layer = layer_of(os.path.dirname(source))
                with open(path, encoding="utf-8") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        kind, header = m.groups()
                        where = f"{source}:{number}: #include {kind}{header}{'>' if kind == '<' else kind}"
                        first = header.split("/")[0]
                        if kind == "<" and first not in PROJECT_FOLDERS:
                            if layer in NO_QT and QT_HEADER.match(header):
                                faults.append(f"{where}: {layer}/ includes no Qt")
                            continue
                        target = os.path.dirname(header) if "/" in header else os.path.dirname(source)
                        target_layer = layer_of(target)
                        if target_layer is None:
                            faults.append(f"{where}: the program's code includes only the program's code")
                        elif target_layer not in ALLOWED[layer]:
                            allowed = ", ".join(sorted(ALLOWED[layer]))
                            faults.append(f"{where}: {layer}/ includes only {allowed}")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
