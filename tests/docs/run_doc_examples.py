#!/usr/bin/env python3
"""Runs every example of the documentation and compares its shown output.

The pages mark examples with fenced blocks:

  ```vsk [flags]      a script that runs as a script case (tests/run_script_case.py); the
                      next fenced block, when it is ```output, is its standard output, line
                      by line (an example without one must run without error). Comment
                      lines of the script may add what the runner reads ("// exit: 3",
                      "// args: a b", "// stderr-has: ...", "// start: notepad").
  ```vsk file=NAME    not run: written as NAME beside the page's examples, for the examples
                      and console blocks after it (an included file, a job script).
  ```console          lines "$ command" run with bash in the page's folder, which holds a copy
                      of `vesk` and is first on the PATH (the native program only, so its log
                      and settings files are there too); the other lines are the combined
                      output of the commands, compared line by line.

Flags: "desktop" (needs a desktop: runs under Wine only), "native-only", "wine-only".
Other fenced blocks (```text, ```ini, ...) are not run. Prints one line per failure with the
page and line of the example, and a closing "N passed, N failed" line.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
RUNNER = os.path.join(HERE, "..", "run_script_case.py")
FENCE = re.compile(r"^```(?!`)(\S*)(.*)$")
FLAG_LINES = {"desktop": "// wine-only", "native-only": "// native-only",
              "wine-only": "// wine-only"}


class Block:
    def __init__(self, page, line, kind, words, lines):
        self.page, self.line, self.kind, self.words, self.lines = page, line, kind, words, lines


def read_blocks(page):
    blocks = []
    with open(page, encoding="utf-8") as handle:
        lines = handle.read().split("\n")
    i = 0
    while i < len(lines):
        match = FENCE.match(lines[i])
        if not match:
            i += 1
            continue
        start = i
        body = []
        i += 1
        while i < len(lines) and lines[i] != "```":
            body.append(lines[i])
            i += 1
        if i >= len(lines):
            raise SystemExit(f"{page}:{start + 1}: fenced block is not closed")
        blocks.append(Block(page, start + 1, match.group(1), match.group(2).split(), body))
        i += 1
    return blocks


def examples_of(blocks):
    """Pairs each vsk block with the output block right after it."""
    items = []
    for index, block in enumerate(blocks):
        if block.kind not in ("vsk", "console"):
            continue
        output = None
        if block.kind == "vsk" and index + 1 < len(blocks) and blocks[index + 1].kind == "output":
            output = blocks[index + 1].lines
        items.append((block, output))
    return items


def script_text(block, output):
    head = []
    for word in block.words:
        if word in FLAG_LINES:
            head.append(FLAG_LINES[word])
        elif not word.startswith("file="):
            raise SystemExit(f"{block.page}:{block.line}: unknown example flag {word!r}")
    if output is not None:
        head += ["// stdout: " + line if line else "// stdout:" for line in output]
    return "\n".join(head + block.lines) + "\n"


def run_console(block, folder, program, windows):
    if windows:
        return None
    # A copy in the page's folder: the log and settings files live beside the program.
    bindir = folder
    copy = os.path.join(bindir, "vesk")
    if not os.path.exists(copy):
        shutil.copy2(program, copy)
    commands = [line[2:] for line in block.lines if line.startswith("$ ")]
    expected = [line for line in block.lines if not line.startswith("$ ")]
    env = dict(os.environ, PATH=bindir + os.pathsep + os.environ.get("PATH", ""),
               LANG="en_US.UTF-8")
    for name in list(env):
        if name.startswith("LC_") or name in ("LANGUAGE", "VESK_CONSOLE"):
            del env[name]
    done = subprocess.run(["bash", "-c", "\n".join(commands)], cwd=folder, env=env,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=120)
    actual = done.stdout.decode("utf-8", errors="replace").split("\n")
    if actual and actual[-1] == "":
        actual.pop()
    if actual != expected:
        return f"output {actual!r}, expected {expected!r}"
    return ""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--emulator")
    parser.add_argument("--programs")
    parser.add_argument("--docs", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--only", help="run the pages whose path contains this text")
    options = parser.parse_args()
    windows = options.emulator is not None

    shutil.rmtree(options.work, ignore_errors=True)
    passed, failed, skipped = 0, 0, 0
    pages = []
    for root, _, names in os.walk(options.docs):
        pages += [os.path.join(root, name) for name in names if name.endswith(".md")]
    for page in sorted(pages):
        if options.only and options.only not in page:
            continue
        relative = os.path.relpath(page, options.docs)
        folder = os.path.join(options.work, re.sub(r"[^A-Za-z0-9]+", "_", relative))
        os.makedirs(folder, exist_ok=True)
        for number, (block, output) in enumerate(examples_of(read_blocks(page)), 1):
            where = f"docs/{relative}:{block.line}"
            if block.kind == "console":
                verdict = run_console(block, folder, options.program, windows)
                if verdict is None:
                    skipped += 1
                elif verdict:
                    failed += 1
                    print(f"FAIL {where}: {verdict}")
                else:
                    passed += 1
                continue
            named = [word[5:] for word in block.words if word.startswith("file=")]
            if named:
                with open(os.path.join(folder, named[0]), "w", encoding="utf-8",
                          newline="\r\n") as handle:
                    handle.write("\n".join(block.lines) + "\n")
                continue
            script = os.path.join(folder, f"example{number:03}.vsk")
            with open(script, "w", encoding="utf-8", newline="\r\n") as handle:
                handle.write(script_text(block, output))
            command = [sys.executable, RUNNER, "--program", options.program, "--script", script,
                       "--work", os.path.join(folder, "runs", str(number))]
            if options.emulator:
                command += ["--emulator", options.emulator]
            if options.programs:
                command += ["--programs", options.programs]
            done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            text = done.stdout.decode("utf-8", errors="replace")
            if "skipped on this build" in text:
                skipped += 1
            elif done.returncode == 0:
                passed += 1
            else:
                failed += 1
                print(f"FAIL {where} ({script})")
                print("    " + "\n    ".join(text.rstrip().split("\n")))
    print(f"docs examples: {passed} passed, {failed} failed, {skipped} skipped")
    return 1 if failed or passed == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
