#!/usr/bin/env python3
"""Opens a large generated text file with FOPEN and prints the wall time and the peak
memory of the run, against the file's size (the file and the script go to a temporary
folder and are removed afterwards).

    python3 bench/large_file.py [--vesk build/native/shell/vesk] [--megabytes 300]
        [--encoding ascii|utf8|utf16]
"""
import argparse
import os
import random
import resource
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

SCRIPT = """id = FOPEN(PARAM_STR[0], F_READ)
PRINT id
PRINT FGET(id, F_LINECOUNT)
FCLOSE(id)
"""


def write_file(path, megabytes, encoding):
    random.seed(1)
    words = ["alpha", "beta", "gamma", "delta", "12345", "x", "lorem", "ipsum"]
    if encoding != "ascii":
        words.append("\u00e9t\u00e9")
    target = megabytes * 1024 * 1024
    with open(path, "wb") as handle:
        if encoding == "utf16":
            handle.write(b"\xff\xfe")
        size = 0
        while size < target:
            lines = "".join(",".join(random.choice(words) for _ in range(random.randint(3, 15)))
                            + "\r\n" for _ in range(10000))
            data = lines.encode("utf-16-le" if encoding == "utf16" else "utf-8")
            handle.write(data)
            size += len(data)
    return os.path.getsize(path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vesk", default=os.path.join(ROOT, "build/native/shell/vesk"))
    parser.add_argument("--megabytes", type=int, default=300)
    parser.add_argument("--encoding", choices=["ascii", "utf8", "utf16"], default="ascii")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        data = os.path.join(folder, "large.txt")
        script = os.path.join(folder, "open.vsk")
        size = write_file(data, args.megabytes, args.encoding)
        with open(script, "w", encoding="utf-8") as handle:
            handle.write(SCRIPT)
        start = time.perf_counter()
        process = subprocess.run([args.vesk, script, data], capture_output=True)
        elapsed = time.perf_counter() - start
        peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024
    if process.returncode != 0:
        sys.exit(f"vesk failed ({process.returncode}): {process.stderr.decode()[:400]}")
    lines = process.stdout.decode().split()
    print(f"{args.encoding} file {size / 2**20:.0f} MiB, {lines[1]} lines: "
          f"{elapsed:.2f} s, peak memory {peak / 2**20:.0f} MiB ({peak / size:.1f} x the file)")


if __name__ == "__main__":
    main()
