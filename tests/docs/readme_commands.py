#!/usr/bin/env python3
"""The README's commands run as written.

    readme_commands.py SOURCE_DIR BUILD_DIR

Every line of the README's shell blocks is checked: the scripts it names
exist, are executable, parse and read the variables the line sets; the
targets a `cmake --build` line names are programs of this build; a line
that runs a program of `build/release/` runs here with this build's program
(and a fresh folder in place of /tmp) and must succeed, in order, so that
later lines read what earlier ones wrote. The README stays within 1,500
words, and every project path it names exists.
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile

WORD_LIMIT = 1500


def shell_lines(text):
    lines, inside = [], False
    for number, line in enumerate(text.splitlines(), 1):
        fence = line.strip()
        if fence.startswith("```"):
            inside = not inside and fence[3:].strip() in ("sh", "bash", "shell")
            continue
        if inside and line.strip() and not line.lstrip().startswith("#"):
            lines.append((number, line.strip()))
    return lines


def main():
    source, build = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    failures = []

    words = len(re.sub(r"```.*?```", " ", readme, flags=re.S).split())
    if words > WORD_LIMIT:
        failures.append("the README has %d words, more than %d" % (words, WORD_LIMIT))

    # Paths of the project the text names: docs, scripts, tools, sources, the
    # picture.
    for path in sorted(set(re.findall(r"(?<![\w/.-])((?:docs|scripts|tools|sources)/[\w./-]*\w)", readme))):
        if not os.path.exists(os.path.join(source, path)):
            failures.append("the README names %s, which does not exist" % path)

    lines = shell_lines(readme)
    if not lines:
        failures.append("the README has no shell block")
    scratch_dir = tempfile.TemporaryDirectory(prefix="readme-")
    scratch = scratch_dir.name
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
    ran = 0
    for number, line in lines:
        words_ = shlex.split(line)
        settings = {}
        while words_ and re.match(r"^[A-Z_]+=", words_[0]):
            name, value = words_.pop(0).split("=", 1)
            settings[name] = value
        where = "README.md:%d: %s" % (number, line)
        if not words_:
            failures.append(where + ": nothing to run")
        elif words_[0].startswith("scripts/"):
            script = os.path.join(source, words_[0])
            if not os.access(script, os.X_OK):
                failures.append(where + ": not an executable script")
                continue
            if subprocess.run(["bash", "-n", script]).returncode != 0:
                failures.append(where + ": the script does not parse")
            with open(script, encoding="utf-8") as f:
                body = f.read()
            for name in settings:
                if not re.search(r"\$\{?%s\b" % name, body):
                    failures.append(where + ": the script does not read %s" % name)
        elif words_[:2] == ["cmake", "--build"] and "--target" in words_:
            for target in words_[words_.index("--target") + 1:]:
                if not os.access(os.path.join(build, target), os.X_OK):
                    failures.append(where + ": %s is no program of the build" % target)
        elif words_[0].startswith("build/release/"):
            args = [os.path.join(build, words_[0][len("build/release/"):])]
            args += [w.replace("/tmp/", scratch + "/") for w in words_[1:]]
            done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=dict(env, **settings),
                                  timeout=600)
            ran += 1
            if done.returncode != 0:
                said = done.stdout.decode("utf-8", "replace").splitlines()
                failures.append(where + ": status %d, %s" % (done.returncode, said[-1] if said else "no output"))
            elif not done.stdout.strip() and "make-resources" not in words_[0]:
                failures.append(where + ": printed nothing")
        else:
            failures.append(where + ": not a line this test knows how to run")

    for failure in failures:
        print("FAILED: " + failure)
    if failures:
        return 1
    print("README: %d words, %d shell lines, %d of them run" % (words, len(lines), ran))
    return 0


if __name__ == "__main__":
    sys.exit(main())
