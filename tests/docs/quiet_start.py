#!/usr/bin/env python3
"""A player's start of the game says one line and nothing more.

    quiet_start.py PROGRAM SCRIPT

PROGRAM is rookmere inside a resource folder make-resources wrote; SCRIPT a
play script of a first minute in the game. Run quietly (no --verbose, no
ROOKMERE_VERBOSE) the program must print the start-up line (version,
resource folder, driver) and then only the play runner's own verdict. Run
with --verbose, the detailed log must come back.
"""
import os
import re
import subprocess
import sys
import tempfile


def run(program, args, env):
    done = subprocess.run([program] + args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env,
                          timeout=600)
    return done.returncode, done.stdout.decode("utf-8", "replace").splitlines()


def main():
    program, script = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    folder = os.path.dirname(os.path.realpath(program)) + "/"
    env = dict(os.environ)
    env.pop("ROOKMERE_VERBOSE", None)
    failures = []

    status, lines = run(program, ["--play", script], env)
    if status != 0:
        failures.append("the quiet run ended with status %d" % status)
    start = re.compile(r"^rookmere [0-9][0-9.]*: resources in (.+), driver (OpenGL ES.*)$")
    if not lines or not start.match(lines[0]):
        failures.append("the first line is not the start-up line")
    elif start.match(lines[0]).group(1) != folder:
        failures.append("the start-up line names %s, not %s" % (start.match(lines[0]).group(1), folder))
    verdict = re.compile(r"^rookmere: %s held to its end \(\d+ lines, \d+ frames\)$" % re.escape(
        os.path.basename(script)))
    extra = [line for line in lines[1:] if not verdict.match(line)]
    if extra:
        failures.append("%d lines beyond the start-up line, the first: %r" % (len(extra), extra[0]))

    # Asked, the log comes back: the engine's information and the calls to
    # the platform stand-in among it.
    with tempfile.NamedTemporaryFile("w", suffix=".play", delete=False) as short:
        short.write("until state GSSplash 30\nwait 5\n")
    try:
        for args, extra_env in ((["--verbose"], {}), ([], {"ROOKMERE_VERBOSE": "1"})):
            status, verbose = run(program, args + ["--play", short.name], dict(env, **extra_env))
            said = "\n".join(verbose)
            if status != 0 or "pdk: PDL_" not in said or len(verbose) < 5:
                failures.append("%s did not bring the log back (status %d, %d lines)" %
                                (" ".join(args) or "ROOKMERE_VERBOSE=1", status, len(verbose)))
    finally:
        os.unlink(short.name)

    for failure in failures:
        print("FAILED: " + failure)
    if failures:
        print("--- the quiet run said:")
        print("\n".join(lines[:60]))
        return 1
    print("quiet start: %s" % lines[0])
    return 0


if __name__ == "__main__":
    sys.exit(main())
