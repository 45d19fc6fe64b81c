#!/usr/bin/env python3
"""Runs each benchmark program as a VESK script and as its Python 3 equivalent, and prints
the best wall time of a few runs (taken in turn), the ratio VESK/Python and the peak memory of each.

    python3 bench/run.py [--vesk build/native/shell/vesk] [--runs 3] [name ...]

A program is a pair bench/programs/NAME.vsk and bench/programs/NAME.py that print the
same lines; the outputs are compared so a benchmark never times a wrong answer. A program
listed in INPUTS gets the name of an input file made for it as its one parameter.
"""
import argparse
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
    """Wall time in seconds and standard output."""
    start = time.perf_counter()
    process = subprocess.run(command, capture_output=True)
    elapsed = time.perf_counter() - start
    output, errors = process.stdout, process.stderr
    if process.returncode != 0:
        raise RuntimeError(f"{command} failed ({process.returncode}): {errors.decode()[:400]}")
    return elapsed, output.decode("utf-8", "replace").replace("\r\n", "\n")


def best_of_both(first, second, runs):
    """The best wall time and the output of each command, their runs taken in turn so that a
    change in the machine's load falls on both alike."""
    best = [None, None]
    outputs = [None, None]
    for _ in range(runs):
        for k, command in enumerate((first, second)):
            elapsed, outputs[k] = run_once(command)
            best[k] = elapsed if best[k] is None else min(best[k], elapsed)
    return best[0], outputs[0], best[1], outputs[1]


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
    parser.add_argument("names", nargs="*")
    options = parser.parse_args()

    folder = os.path.join(HERE, "programs")
    names = options.names or sorted(
        name[:-4] for name in os.listdir(folder) if name.endswith(".vsk"))
    print(f"{'program':<22}{'VESK s':>9}{'Python s':>10}{'ratio':>8}{'VESK KiB':>11}{'Python KiB':>12}")
    worst = 0.0
    inputs = tempfile.TemporaryDirectory()
    for name in names:
        script = os.path.join(folder, name + ".vsk")
        python = os.path.join(folder, name + ".py")
        vesk_command = [options.vesk, script]
        python_command = [options.python, python]
        if name in INPUTS:
            path = os.path.join(inputs.name, name + ".txt")
            INPUTS[name](path)
            vesk_command.append(path)
            python_command.append(path)
        vesk_time, vesk_output, python_time, python_output = best_of_both(
            vesk_command, python_command, options.runs)
        if vesk_output != python_output:
            print(f"{name}: outputs differ\n--- VESK\n{vesk_output}--- Python\n{python_output}")
            return 1
        ratio = vesk_time / python_time
        worst = max(worst, ratio)
        print(f"{name:<22}{vesk_time:>9.3f}{python_time:>10.3f}{ratio:>8.2f}"
              f"{peak_memory_kib(vesk_command):>11}{peak_memory_kib(python_command):>12}")
    print(f"worst ratio VESK/Python: {worst:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
