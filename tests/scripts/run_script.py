#!/usr/bin/env python3
"""Runs one script through a VESK program and checks what it printed and returned.

The expectations are comment lines at the top of the script itself:
  // args: a b            arguments after the script path (split at blanks)
  // env: NAME=value      environment for the run (repeatable)
  // stdout: text         the next line of standard output (in order; "// stdout:" alone
                          expects an empty line); when present, the whole output must match
  // stderr-has: text     standard error contains the text
  // exit: n              the exit code (default 0)
  // script-arg: text     instead of the script path, pass this text (a missing file, say)
Any text "$DIR" in these lines is replaced by the script's folder.
"""
import argparse
import os
import subprocess
import sys


def read_expectations(script, folder):
    spec = {"args": [], "env": {}, "stdout": None, "stderr": [], "exit": 0, "script_arg": None}
    with open(script, "rb") as handle:
        raw = handle.read()
    text = raw.decode("utf-8", errors="replace").lstrip("\ufeff")
    for line in text.splitlines():
        line = line.strip()
        if not line.startswith("//"):
            continue
        body = line[2:].strip()
        key, _, value = body.partition(":")
        value = value[1:] if value.startswith(" ") else value
        value = value.replace("$DIR", folder)
        if key == "args":
            spec["args"] += value.split()
        elif key == "env":
            name, _, setting = value.partition("=")
            spec["env"][name] = setting
        elif key == "stdout":
            spec["stdout"] = (spec["stdout"] or []) + [value]
        elif key == "stderr-has":
            spec["stderr"].append(value)
        elif key == "exit":
            spec["exit"] = int(value)
        elif key == "script-arg":
            spec["script_arg"] = value
    return spec


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", nargs="+", required=True,
                        help="command that runs a script (e.g. the vesk binary)")
    parser.add_argument("--script", required=True)
    parser.add_argument("--timeout", type=float, default=60)
    options = parser.parse_args()

    script = os.path.abspath(options.script)
    folder = os.path.dirname(script)
    spec = read_expectations(script, folder)
    env = dict(os.environ)
    env.update(spec["env"])
    target = spec["script_arg"] if spec["script_arg"] is not None else script
    command = options.program + [target] + spec["args"]
    done = subprocess.run(command, cwd=folder, env=env, capture_output=True,
                          timeout=options.timeout)
    stdout = done.stdout.decode("utf-8", errors="replace").replace("\r\n", "\n")
    stderr = done.stderr.decode("utf-8", errors="replace").replace("\r\n", "\n")

    failures = []
    if done.returncode != spec["exit"]:
        failures.append(f"exit code {done.returncode}, expected {spec['exit']}")
    if spec["stdout"] is not None:
        lines = stdout.split("\n")
        if lines and lines[-1] == "":
            lines.pop()
        if lines != spec["stdout"]:
            failures.append(f"stdout {lines!r}, expected {spec['stdout']!r}")
    for wanted in spec["stderr"]:
        if wanted not in stderr:
            failures.append(f"stderr lacks {wanted!r}")
    if failures:
        print(f"FAIL {options.script}: " + "; ".join(failures))
        print("--- stdout\n" + stdout + "--- stderr\n" + stderr)
        return 1
    print(f"ok {options.script}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
