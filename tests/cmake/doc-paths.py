#!/usr/bin/env python3
"""Every file path written in backticks in ARCHITECTURE.md and CONTRIBUTING.md exists, so that a move
cannot leave the maps stale. A token with a slash is a path from the repository's root (a glob is fine, a
generated file counts when its ".in" template is there); a file name without a folder must be somewhere in
the tree. Usage: doc-paths.py ROOT"""
import glob
import os
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else "."
PATH = re.compile(r"^[A-Za-z0-9_.*+-]+(/[A-Za-z0-9_.*+-]*)+$")
FILE = re.compile(r"^[A-Za-z0-9_+-]+\.(h|cpp|c|cmake|txt|py|sh|md|in|qrc|ini)$")
names = {name for _, _, files in os.walk(root) for name in files}
missing = []
for document in ("ARCHITECTURE.md", "CONTRIBUTING.md"):
    with open(os.path.join(root, document), encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            for token in re.findall(r"`([^`]+)`", line):
                token = token.strip('"')
                if PATH.match(token) and not token.startswith(("-", "/", "~")):
                    found = glob.glob(os.path.join(root, token)) or os.path.exists(os.path.join(root, token + ".in"))
                elif FILE.match(token):
                    found = token in names or token + ".in" in names
                else:
                    continue
                if not found:
                    missing.append(f"{document}:{number}: `{token}` is not in the tree")
print("\n".join(missing) if missing else "every path in the maps exists")
sys.exit(1 if missing else 0)
