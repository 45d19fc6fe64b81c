#!/usr/bin/env python3
"""Runs vesk.exe under Wine on one script case and checks what it did.

A case is a set of files with one name in the cases folder:
  NAME.case    what to run and what to expect (required), lines "key: value":
                 arguments: {script} a b   arguments after "/console" (default "{script}");
                                           {script} is the case's script, {work} its folder,
                                           both as Windows paths
                 console: no               run without "/console" (the environment decides)
                 env: NAME=value           environment of the run (repeatable; "NAME=" unsets)
                 exit: n                   the exit code (default 0)
                 stderr-has: text          standard error contains the text (repeatable)
  NAME.vsk     the script, copied into the case's own folder beside a copy of vesk.exe
  NAME.stdout  the exact standard output (line ends not compared)
  NAME.log     the texts of the log file lines, one per line, in order; the log file
               (the executable's name + ".LOG" beside it) must be UTF-16 LE with a byte-order
               mark and every line must carry the time stamp "yy/mm/dd hh:nn  "
Every case runs in a fresh folder: the log file and the settings of one case never meet
another's. Leftover temporary files there are an error.
"""
import argparse
import datetime
import os
import re
import shlex
import shutil
import subprocess
import sys

STAMPED_LINE = re.compile(r"^(\d\d)/(\d\d)/(\d\d) (\d\d):(\d\d)  (.*)$", re.DOTALL)


def windows_path(path):
    """The path as a Wine program sees it (drive Z: is the Unix root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def read_case(path):
    case = {"arguments": "{script}", "console": True, "env": {}, "exit": 0, "stderr": []}
    with open(path, encoding="utf-8") as handle:
        for number, raw in enumerate(handle, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            key, separator, value = line.partition(":")
            if not separator:
                raise ValueError(f"{path}:{number}: expected 'key: value'")
            key, value = key.strip(), value.strip()
            if key == "arguments":
                case["arguments"] = value
            elif key == "console":
                case["console"] = value.lower() not in ("no", "false", "0")
            elif key == "env":
                name, _, setting = value.partition("=")
                case["env"][name] = setting
            elif key == "exit":
                case["exit"] = int(value)
            elif key == "stderr-has":
                case["stderr"].append(value)
            else:
                raise ValueError(f"{path}:{number}: unknown key {key!r}")
    return case


def environment(case):
    env = dict(os.environ)
    # The language of a run comes from LANG alone; English unless the case says otherwise.
    for name in list(env):
        if name.startswith("LC_") or name in ("LANGUAGE", "VESK_CONSOLE"):
            del env[name]
    env["LANG"] = "en_US.UTF-8"
    for name, value in case["env"].items():
        if value:
            env[name] = value
        else:
            env.pop(name, None)
    return env


def minute_of(stamp_match):
    year, month, day, hour, minute = (int(stamp_match.group(i)) for i in range(1, 6))
    return datetime.datetime(2000 + year, month, day, hour, minute)


def check_log(work, expected_path, started, finished, failures):
    names = [name for name in os.listdir(work) if name.lower() == "vesk.log"]
    if not names:
        failures.append(f"no log file beside vesk.exe (files: {sorted(os.listdir(work))})")
        return
    with open(os.path.join(work, names[0]), "rb") as handle:
        data = handle.read()
    if not data.startswith(b"\xff\xfe"):
        failures.append(f"log file does not start with the UTF-16 LE mark: {data[:8]!r}")
        return
    lines = data[2:].decode("utf-16-le").split("\r\n")
    if lines and lines[-1] == "":
        lines.pop()
    with open(expected_path, encoding="utf-8") as handle:
        expected = handle.read().splitlines()
    texts = []
    earliest = started.replace(second=0, microsecond=0) - datetime.timedelta(minutes=1)
    latest = finished + datetime.timedelta(minutes=1)
    for line in lines:
        match = STAMPED_LINE.match(line)
        if not match:
            failures.append(f"log line without time stamp: {line!r}")
            continue
        try:
            stamp = minute_of(match)
        except ValueError:
            failures.append(f"log line with an impossible time stamp: {line!r}")
            continue
        if not earliest <= stamp <= latest:
            failures.append(f"log time stamp {stamp} is not the time of the run ({started})")
        texts.append(match.group(6))
    if texts != expected:
        failures.append(f"log texts {texts!r}, expected {expected!r}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--emulator", required=True, help="runs a Windows program (wine-run.sh)")
    parser.add_argument("--vesk", required=True, help="vesk.exe")
    parser.add_argument("--cases", required=True, help="folder of the case files")
    parser.add_argument("--work", required=True, help="folder for the runs")
    parser.add_argument("--timeout", type=float, default=120)
    parser.add_argument("case")
    options = parser.parse_args()

    base = os.path.join(options.cases, options.case)
    case = read_case(base + ".case")
    work = os.path.join(options.work, options.case)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    shutil.copy2(options.vesk, os.path.join(work, "vesk.exe"))
    script = os.path.join(work, options.case + ".vsk")
    if os.path.exists(base + ".vsk"):
        shutil.copy2(base + ".vsk", script)

    places = {"{script}": windows_path(script), "{work}": windows_path(work)}

    def expand(text):
        for placeholder, value in places.items():
            text = text.replace(placeholder, value)
        return text

    # Blank-separated, double quotes group; "\" is a path separator, not an escape.
    lexer = shlex.shlex(case["arguments"], posix=True)
    lexer.whitespace_split = True
    lexer.escape = ""
    arguments = [expand(token) for token in lexer]
    command = [options.emulator, os.path.join(work, "vesk.exe")]
    command += (["/console"] if case["console"] else []) + arguments

    started = datetime.datetime.now()
    try:
        done = subprocess.run(command, cwd=work, env=environment(case), capture_output=True,
                              timeout=options.timeout)
    except subprocess.TimeoutExpired:
        print(f"FAIL {options.case}: no exit within {options.timeout} s: {command}")
        return 1
    finished = datetime.datetime.now()
    stdout = done.stdout.decode("utf-8", errors="replace").replace("\r\n", "\n")
    stderr = done.stderr.decode("utf-8", errors="replace").replace("\r\n", "\n")

    failures = []
    if done.returncode != case["exit"]:
        failures.append(f"exit code {done.returncode}, expected {case['exit']}")
    if os.path.exists(base + ".stdout"):
        with open(base + ".stdout", encoding="utf-8") as handle:
            expected = handle.read()
        if stdout != expected:
            failures.append(f"stdout {stdout!r}, expected {expected!r}")
    for wanted in case["stderr"]:
        wanted = expand(wanted)
        if wanted not in stderr:
            failures.append(f"stderr lacks {wanted!r}")
    if os.path.exists(base + ".log"):
        check_log(work, base + ".log", started, finished, failures)
    leftovers = [name for name in os.listdir(work) if name.lower().endswith(".tmp")]
    if leftovers:
        failures.append(f"temporary files left behind: {leftovers}")

    print("command:", " ".join(command))
    if failures:
        print(f"FAIL {options.case}")
        for failure in failures:
            print("  " + failure)
        print("--- stdout\n" + stdout + "--- stderr\n" + stderr)
        return 1
    print(f"ok {options.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
