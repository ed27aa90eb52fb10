#!/usr/bin/env python3
"""The generated resource folder is byte for byte the committed one.

    resource_checksums.py FOLDER LIST
    resource_checksums.py --write FOLDER LIST

FOLDER is what make-resources wrote; LIST holds a SHA-256 line for every
file in it ("<hash>  <name>", as sha256sum writes). Every data file must be
listed with its hash and every listed file must be there: a change to a
generator's code that moves a single byte of the content fails here. A
change meant to alter the content rewrites LIST with --write (and the
change shows in the commit). The program copied beside the data and hidden
files (a stamp) are not content.
"""
import hashlib
import os
import sys


def content_files(folder):
    names = []
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if name.startswith(".") or name == "rookmere" or not os.path.isfile(path):
            continue
        names.append(name)
    return names


def digest(path):
    sha = hashlib.sha256()
    with open(path, "rb") as data:
        for block in iter(lambda: data.read(1 << 16), b""):
            sha.update(block)
    return sha.hexdigest()


def read_list(path):
    listed = {}
    with open(path, encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            line = line.rstrip("\n")
            if not line:
                continue
            parts = line.split("  ", 1)
            if len(parts) != 2 or len(parts[0]) != 64:
                print("%s:%d: not a checksum line: %r" % (path, number, line))
                return None
            listed[parts[1]] = parts[0]
    return listed


def main():
    args = sys.argv[1:]
    write = bool(args) and args[0] == "--write"
    if write:
        args = args[1:]
    if len(args) != 2:
        print(__doc__.strip())
        return 2
    folder, list_path = args
    found = {name: digest(os.path.join(folder, name)) for name in content_files(folder)}
    if write:
        with open(list_path, "w", encoding="utf-8") as out:
            for name in sorted(found):
                out.write("%s  %s\n" % (found[name], name))
        print("%d files written to %s" % (len(found), list_path))
        return 0
    listed = read_list(list_path)
    if listed is None:
        return 1
    failed = False
    for name in sorted(set(listed) | set(found)):
        if name not in found:
            print("MISSING: %s (listed, not written)" % name)
            failed = True
        elif name not in listed:
            print("EXTRA: %s (written, not listed)" % name)
            failed = True
        elif listed[name] != found[name]:
            print("CHANGED: %s" % name)
            failed = True
    if len(listed) < 100:
        print("FAILED: only %d files listed in %s" % (len(listed), list_path))
        return 1
    if failed:
        print("The content differs from %s; when the change is meant, rewrite it with --write" % list_path)
        return 1
    print("%d files in %s, every one as listed" % (len(found), folder))
    return 0


if __name__ == "__main__":
    sys.exit(main())
