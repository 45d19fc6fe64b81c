#!/usr/bin/env python3
"""Runs each benchmark program as a VESK script and as its Python 3 equivalent, and prints
the CPU time (user + system) of each, best and median of a few runs taken in turn, the ratio
VESK/Python, the geometric mean of the ratios and the peak memory of each. CPU time rather
than wall time, so that other work on a shared machine changes the figures little.

    python3 bench/run.py [--vesk build/native/shell/vesk] [--runs 3] [--wine] [--vesk-exe
        build/win32/shell/vesk.exe] [name ...]

With --wine each program also runs through the Windows program (--vesk-exe) under Wine, on
the session of tools/wine-run.sh (VESK_DISPLAY chooses the display); its column is the best
CPU time less that of an empty script (Wine's start-up), beside the ratio Wine/native.

A program is a pair bench/programs/NAME.vsk and bench/programs/NAME.py that print the
same lines; the outputs are compared so a benchmark never times a wrong answer. A program
listed in INPUTS gets the name of an input file made for it as its one parameter.
"""
import argparse
import math
import os
import subprocess
import random
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def write_fields_file(path):
    """About 10 MB of lines "name,amount,note <tag> note" (UTF-8, CR LF)."""
    random.seed(7)
    tags = ["urgent", "later", "done", "open"]
    with open(path, "w", encoding="utf-8", newline="") as handle:
        size = 0
        row = 0
        while size < 10 * 1024 * 1024:
            row += 1
            line = (f"name{random.randint(1, 99999)},{random.randint(0, 9999)},"
                    f"note {row} <{random.choice(tags)}> {'x' * random.randint(0, 30)}\r\n")
            handle.write(line)
            size += len(line)


INPUTS = {"long_file_fields": write_fields_file}


def run_once(command):
    """CPU time in seconds (the program's and its children's, user and system) and standard
    output."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        process = subprocess.Popen(command, stdout=out, stderr=err)
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        output, errors = out.read(), err.read()
    if process.returncode != 0:
        raise RuntimeError(f"{command} failed ({process.returncode}): {errors.decode()[:400]}")
    return usage.ru_utime + usage.ru_stime, output.decode("utf-8", "replace").replace("\r\n", "\n")


def timed_in_turn(commands, runs):
    """The sorted CPU times and the output of each command, their runs taken in turn so that a
    change in the machine's load falls on all alike."""
    times = [[] for _ in commands]
    outputs = [None for _ in commands]
    for _ in range(runs):
        for k, command in enumerate(commands):
            elapsed, outputs[k] = run_once(command)
            times[k].append(elapsed)
    return [sorted(t) for t in times], outputs


def median(times):
    return times[len(times) // 2]


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def peak_memory_kib(command):
    """Peak resident set of one run. The child's ru_maxrss would also count the copy of this
    Python process it was forked from, so on Linux the high-water mark of the program's own
    memory (VmHWM) is read while it runs instead."""
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    status = f"/proc/{process.pid}/status"
    if not os.path.exists(status):
        _, _, usage = os.wait4(process.pid, 0)
        return usage.ru_maxrss
    peak = 0
    while process.poll() is None:
        try:
            with open(status) as handle:
                for line in handle:
                    if line.startswith("VmHWM:"):
                        peak = max(peak, int(line.split()[1]))
        except (OSError, ValueError):
            pass
        time.sleep(0.005)
    return peak


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vesk", default=os.path.join(ROOT, "build/native/shell/vesk"))
    parser.add_argument("--python", default=sys.executable)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--wine", action="store_true", help="also run vesk.exe under Wine")
    parser.add_argument("--vesk-exe", default=os.path.join(ROOT, "build/win32/shell/vesk.exe"))
    parser.add_argument("names", nargs="*")
    options = parser.parse_args()

    folder = os.path.join(HERE, "programs")
    names = options.names or sorted(
        name[:-4] for name in os.listdir(folder) if name.endswith(".vsk"))
    inputs = tempfile.TemporaryDirectory()
    wine_start = 0.0
    if options.wine:
        wine = [os.path.join(ROOT, "tools/wine-run.sh"), options.vesk_exe, "/console"]
        empty = os.path.join(inputs.name, "empty.vsk")
        with open(empty, "w") as handle:
            handle.write("// nothing\n")
        run_once(wine + [windows_path(empty)])  # the session starts
        wine_start = timed_in_turn([wine + [windows_path(empty)]], max(options.runs, 5))[0][0][0]
        print(f"Wine start-up (CPU time of an empty script): {wine_start:.3f} s")
    print(f"{'program':<24}{'VESK s':>8}{'median':>8}{'Python s':>10}{'ratio':>7}"
          + (f"{'Wine s':>8}{'Wine/nat':>9}" if options.wine else "")
          + f"{'VESK KiB':>10}{'Python KiB':>11}")
    ratios = []
    for name in names:
        script = os.path.join(folder, name + ".vsk")
        python = os.path.join(folder, name + ".py")
        vesk_command = [options.vesk, script]
        python_command = [options.python, python]
        wine_command = [windows_path(script)]
        if name in INPUTS:
            path = os.path.join(inputs.name, name + ".txt")
            INPUTS[name](path)
            vesk_command.append(path)
            python_command.append(path)
            wine_command.append(windows_path(path))
        commands = [vesk_command, python_command]
        if options.wine:
            commands.append(wine + wine_command)
        times, outputs = timed_in_turn(commands, options.runs)
        for k in range(1, len(commands)):
            if outputs[k] != outputs[0]:
                print(f"{name}: outputs differ\n--- VESK\n{outputs[0]}--- {commands[k][0]}\n"
                      f"{outputs[k]}")
                return 1
        vesk_time, python_time = times[0][0], times[1][0]
        ratio = vesk_time / python_time
        ratios.append(ratio)
        line = f"{name:<24}{vesk_time:>8.3f}{median(times[0]):>8.3f}{python_time:>10.3f}{ratio:>7.2f}"
        if options.wine:
            wine_time = max(times[2][0] - wine_start, 0.0)
            line += f"{wine_time:>8.3f}{wine_time / vesk_time:>9.2f}"
        print(line + f"{peak_memory_kib(vesk_command):>10}{peak_memory_kib(python_command):>11}",
              flush=True)
    print(f"worst ratio VESK/Python: {max(ratios):.2f}; geometric mean: "
          f"{math.exp(sum(math.log(r) for r in ratios) / len(ratios)):.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
