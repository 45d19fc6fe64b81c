#!/usr/bin/env python3
"""Runs one script case through a VESK program and checks what it printed, returned and
logged. The same cases run through the native `vesk` and through `vesk.exe` under Wine.

The expectations are comment lines of the script itself, "// key: value":
  args: a b            arguments after the script (blank-separated, double quotes group)
  script-arg: text     passed instead of the script's own path (e.g. a missing file)
  env: NAME=value      environment of the run (repeatable; "NAME=" unsets the variable)
  stdout: text         the next line of standard output ("// stdout:" alone is an empty
                       line); when present, the whole output must match
  stderr-has: text     standard error contains the text (repeatable)
  exit: n              the exit code (default 0)
  log: text            the next line of the log file; every line must carry the time
                       stamp "yy/mm/dd hh:nn  " of the run, the file is UTF-16 LE with mark
  console: no          Windows: run without the "/console" switch
  start: program args  a program started before the script and ended after it
                       (repeatable); a program of --programs is found there, any other
                       name is the system's (Wine's notepad: "start: notepad")
  beside: file         a file of --programs copied beside the program before the run (a
                       DLL the script loads by its name, say); repeatable
  after: program args  run after the script, while the started programs still run; it
                       must exit with 0
  after-stdout: text   the next line of the after program's standard output
  file-has: name=text  the file of the run's folder has a line equal to the text
  jpeg-size: name=WxH  the file of the run's folder decodes as a JPEG (Debian's djpeg) to
                       a picture of that width and height
  native-only          the case runs only through the native program
  wine-only            the case runs only under Wine
In args, script-arg, stderr-has, start and after, {work} is the run's folder and {script}
the script, in the form the program sees them.

Each run gets a fresh folder holding the program (a hard link where it can), so its log and settings files
never meet another run's; the script runs from its own folder (includes and fixtures are
found beside it). Leftover temporary files are an error.
"""
import argparse
import datetime
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

STAMPED_LINE = re.compile(r"^(\d\d)/(\d\d)/(\d\d) (\d\d):(\d\d)  (.*)$", re.DOTALL)
FLAGS = ("native-only", "wine-only")
KEYS = ("args", "script-arg", "env", "stdout", "stderr-has", "exit", "log", "console", "start",
        "after", "after-stdout", "file-has", "jpeg-size", "beside")



def place_program(source, target):
    """Puts the program into a run's folder: a hard link costs no disk (the program is tens of
    megabytes with its debug information and there are hundreds of runs); a copy where the
    folders are on different file systems."""
    try:
        os.link(source, target)
    except OSError:
        shutil.copy2(source, target)

def read_case(path):
    case = {"args": "", "script_arg": None, "env": {}, "stdout": None, "stderr": [],
            "exit": 0, "log": None, "console": True, "flags": set(), "start": [],
            "after": None, "after_stdout": None, "file_has": [],
            "jpeg_size": [], "beside": []}
    with open(path, "rb") as handle:
        text = handle.read().decode("utf-8", errors="replace").lstrip("\ufeff")
    for line in text.splitlines():
        line = line.strip()
        if not line.startswith("//"):
            continue
        body = line[2:].strip()
        if body in FLAGS:
            case["flags"].add(body)
            continue
        key, separator, value = body.partition(":")
        if not separator or key not in KEYS:
            continue
        value = value[1:] if value.startswith(" ") else value
        if key == "args":
            case["args"] = value
        elif key == "script-arg":
            case["script_arg"] = value
        elif key == "env":
            name, _, setting = value.partition("=")
            case["env"][name] = setting
        elif key == "stdout":
            case["stdout"] = (case["stdout"] or []) + [value]
        elif key == "stderr-has":
            case["stderr"].append(value)
        elif key == "exit":
            case["exit"] = int(value)
        elif key == "log":
            case["log"] = (case["log"] or []) + [value]
        elif key == "console":
            case["console"] = value.strip().lower() not in ("no", "false", "0")
        elif key == "start":
            case["start"].append(value)
        elif key == "beside":
            case["beside"].append(value.strip())
        elif key == "after":
            case["after"] = value
        elif key == "after-stdout":
            case["after_stdout"] = (case["after_stdout"] or []) + [value]
        elif key == "file-has":
            name, _, wanted = value.partition("=")
            case["file_has"].append((name.strip(), wanted))
        elif key == "jpeg-size":
            name, _, size = value.partition("=")
            case["jpeg_size"].append((name.strip(), size.strip()))
    return case


def environment(case):
    env = dict(os.environ)
    # The language comes from LANG alone: English unless the case says otherwise.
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


def check_log(work, expected, started, finished, failures):
    names = [name for name in os.listdir(work) if name.lower() == "vesk.log"]
    if not names:
        failures.append(f"no log file beside the program (files: {sorted(os.listdir(work))})")
        return
    with open(os.path.join(work, names[0]), "rb") as handle:
        data = handle.read()
    if not data.startswith(b"\xff\xfe"):
        failures.append(f"log file does not start with the UTF-16 LE mark: {data[:8]!r}")
        return
    lines = data[2:].decode("utf-16-le").split("\r\n")
    if lines and lines[-1] == "":
        lines.pop()
    texts = []
    earliest = started.replace(second=0, microsecond=0) - datetime.timedelta(minutes=1)
    latest = finished + datetime.timedelta(minutes=1)
    for line in lines:
        match = STAMPED_LINE.match(line)
        if not match:
            failures.append(f"log line without time stamp: {line!r}")
            continue
        year, month, day, hour, minute = (int(match.group(i)) for i in range(1, 6))
        try:
            stamp = datetime.datetime(2000 + year, month, day, hour, minute)
        except ValueError:
            failures.append(f"log line with an impossible time stamp: {line!r}")
            continue
        if not earliest <= stamp <= latest:
            failures.append(f"log time stamp {stamp} is not the time of the run ({started})")
        texts.append(match.group(6))
    if texts != expected:
        failures.append(f"log texts {texts!r}, expected {expected!r}")


def check_jpegs(work, wanted, failures):
    """Decodes each file with djpeg into a BMP and reads the size from its header."""
    for name, size in wanted:
        path = os.path.join(work, name)
        if not os.path.isfile(path):
            failures.append(f"no file {name} in the run's folder")
            continue
        decoded = subprocess.run(["djpeg", "-bmp", path], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE)
        data = decoded.stdout
        if decoded.returncode != 0 or len(data) < 26 or data[:2] != b"BM":
            failures.append(f"{name} does not decode as a JPEG: {decoded.stderr!r}")
            continue
        width = int.from_bytes(data[18:22], "little", signed=True)
        height = abs(int.from_bytes(data[22:26], "little", signed=True))
        if f"{width}x{height}" != size:
            failures.append(f"{name} decodes to {width}x{height}, expected {size}")


def split_command(text):
    lexer = shlex.shlex(text, posix=True)
    lexer.whitespace_split = True
    lexer.escape = ""
    return list(lexer)


def program_command(words, emulator, programs):
    """The command line of a started or after program: ours from the programs folder,
    else the system's, under the emulator on Windows."""
    name = words[0]
    if programs:
        for candidate in (name, name + ".exe"):
            path = os.path.join(programs, candidate)
            if os.path.isfile(path):
                name = path
                break
    return ([emulator] if emulator else []) + [name] + words[1:]


def end_process(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def check_files(work, wanted, failures):
    for name, text in wanted:
        path = os.path.join(work, name)
        if not os.path.isfile(path):
            failures.append(f"no file {name} in the run's folder")
            continue
        with open(path, "rb") as handle:
            lines = handle.read().decode("utf-8", errors="replace").replace("\r\n", "\n")
        if text not in lines.split("\n"):
            failures.append(f"{name} has no line {text!r}; it has {lines.splitlines()[-8:]!r}")


def run_to_files(command, timeout, **popen):
    """Runs the command with its output going to files, not pipes, and waits for the process
    itself: a helper process of Wine that inherits the handles cannot keep the run open."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                   **popen)
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            raise
        out.seek(0)
        err.seek(0)
        return subprocess.CompletedProcess(command, process.returncode, out.read(), err.read())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="vesk or vesk.exe")
    parser.add_argument("--emulator", help="runs a Windows program (tools/wine-run.sh)")
    parser.add_argument("--script", required=True)
    parser.add_argument("--work", required=True, help="folder for the run")
    parser.add_argument("--timeout", type=float, default=120)
    parser.add_argument("--programs", help="folder of the test programs that cases start")
    options = parser.parse_args()

    script = os.path.abspath(options.script)
    case = read_case(script)
    windows = options.emulator is not None
    if ("native-only" in case["flags"] and windows) or ("wine-only" in case["flags"]
                                                         and not windows):
        print("skipped on this build")
        return 0

    work = os.path.abspath(options.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    program = os.path.join(work, os.path.basename(options.program))
    place_program(options.program, program)
    for name in case["beside"]:
        shutil.copy2(os.path.join(options.programs or "", name), os.path.join(work, name))

    def seen(path):
        return "Z:" + path.replace("/", "\\") if windows else path

    def expand(text):
        return text.replace("{work}", seen(work)).replace("{script}", seen(script))

    arguments = split_command(expand(case["args"]))
    target = expand(case["script_arg"]) if case["script_arg"] is not None else seen(script)
    command = [options.emulator, program] if windows else [program]
    if windows and case["console"]:
        command.append("/console")
    command += [target] + arguments

    targets = []
    after = None
    try:
        for line in case["start"]:
            targets.append(subprocess.Popen(
                program_command(split_command(expand(line)), options.emulator, options.programs),
                cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL))
        started = datetime.datetime.now()
        try:
            done = run_to_files(command, options.timeout, cwd=os.path.dirname(script),
                                env=environment(case))
        except subprocess.TimeoutExpired:
            print(f"FAIL {options.script}: no exit within {options.timeout} s: {command}")
            return 1
        finished = datetime.datetime.now()
        if case["after"] is not None:
            after = run_to_files(
                program_command(split_command(expand(case["after"])), options.emulator,
                                options.programs), 60, cwd=work)
    finally:
        for target in targets:
            end_process(target)
    stdout = done.stdout.decode("utf-8", errors="replace").replace("\r\n", "\n")
    stderr = done.stderr.decode("utf-8", errors="replace").replace("\r\n", "\n")

    failures = []
    if done.returncode != case["exit"]:
        failures.append(f"exit code {done.returncode}, expected {case['exit']}")
    if case["stdout"] is not None:
        lines = stdout.split("\n")
        if lines and lines[-1] == "":
            lines.pop()
        if lines != case["stdout"]:
            failures.append(f"stdout {lines!r}, expected {case['stdout']!r}")
    for wanted in case["stderr"]:
        if expand(wanted) not in stderr:
            failures.append(f"stderr lacks {expand(wanted)!r}")
    if case["log"] is not None:
        check_log(work, case["log"], started, finished, failures)
    if after is not None:
        after_out = after.stdout.decode("utf-8", errors="replace").replace("\r\n", "\n")
        if after.returncode != 0:
            failures.append(f"after program exit code {after.returncode}: {case['after']}")
        if case["after_stdout"] is not None:
            after_lines = after_out.split("\n")
            if after_lines and after_lines[-1] == "":
                after_lines.pop()
            if after_lines != case["after_stdout"]:
                failures.append(f"after stdout {after_lines!r}, expected {case['after_stdout']!r}")
    check_files(work, case["file_has"], failures)
    check_jpegs(work, case["jpeg_size"], failures)
    leftovers = [name for name in os.listdir(work) if ".tmp" in name.lower()]
    if leftovers:
        failures.append(f"temporary files left behind: {leftovers}")

    print("command:", " ".join(command))
    if failures:
        print(f"FAIL {options.script}")
        for failure in failures:
            print("  " + failure)
        print("--- stdout\n" + stdout + "--- stderr\n" + stderr)
        return 1
    print(f"ok {options.script}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
