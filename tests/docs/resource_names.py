#!/usr/bin/env python3
"""Every file the generated resources name is in the folder.

    resource_names.py FOLDER

FOLDER is what make-resources wrote. Every data file in it (the sounds,
pictures and fonts aside) is searched for file names (a name with one of the extensions the
game reads); each must resolve in FOLDER the way the game resolves it: the
name itself, or for ".tga" and ".bmp" pictures the raw texture named like
them with ".tex" appended. A sprite bank "X.bsprite" also needs its picture
"X.bmp", "X.png", "X.tga" or "X.psd" (as the banks' loader looks for it).
"""
import os
import re
import sys

EXTENSIONS = ("tga", "png", "bmp", "psd", "jpg", "tex", "bcol", "bsprite", "wav", "ogg", "gmap", "array", "bin",
              "swf", "ttf", "world", "glyph")
NAME = re.compile(rb"[A-Za-z0-9_./-]{1,120}\.(?:%s)(?![A-Za-z0-9_])" % "|".join(EXTENSIONS).encode())
# Files whose bytes are media, not lists of names.
MEDIA = (".wav", ".ogg", ".ttf", ".png", ".tex")


def resolves(folder, name):
    base = name[2:] if name.startswith("./") else name
    if os.path.isabs(base) or ".." in base.split("/"):
        return False
    path = os.path.join(folder, base)
    if os.path.isfile(path):
        return True
    return base.lower().endswith((".tga", ".bmp")) and os.path.isfile(path + ".tex")


def main():
    folder = sys.argv[1]
    named = {}
    # The data files: the program beside them names files of its own.
    files = sorted(f for f in os.listdir(folder)
                   if os.path.isfile(os.path.join(folder, f)) and not os.access(os.path.join(folder, f), os.X_OK))
    for f in files:
        if f.endswith(MEDIA):
            continue
        with open(os.path.join(folder, f), "rb") as data:
            content = data.read()
        for match in NAME.findall(content):
            named.setdefault(match.decode("ascii"), set()).add(f)
        if f.endswith(".bsprite"):
            stem = f[: -len(".bsprite")]
            if not any(os.path.isfile(os.path.join(folder, stem + "." + e)) for e in ("bmp", "png", "tga", "psd")):
                named.setdefault(stem + ".png (the bank's picture)", set()).add(f)
    missing = {name: sorted(by) for name, by in named.items() if not resolves(folder, name.split(" ")[0]) or " " in name}
    for name, by in sorted(missing.items()):
        print("MISSING: %s, named by %s" % (name, ", ".join(by[:5])))
    if len(named) < 100:
        print("FAILED: only %d names found in %s; the scan no longer reads the files" % (len(named), folder))
        return 1
    if missing:
        return 1
    print("%d file names in %d files, every one in %s" % (len(named), len(files), folder))
    return 0


if __name__ == "__main__":
    sys.exit(main())
