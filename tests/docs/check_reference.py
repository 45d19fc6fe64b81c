#!/usr/bin/env python3
"""Checks the reference of docs/reference/ against the program.

  names         with --lister (tests/docs/reference_names): every built-in of the table has
                one entry and no entry names one that is not in it; each entry's call form
                has the table's minimum number of arguments; every constant family has its
                section in constants.md, every constant name stands there, and every
                constant-like name there is one.
  availability  with --program (and --emulator): each built-in whose entry says "Status: not
                available yet" still says "not available on this platform" when called, so
                an entry cannot stay behind when its library arrives.

Built-in entries: a heading "### NAME", then a line holding the call form in backquotes,
optional arguments in brackets (`GETID(title, [class], [wait])`), then a line "Status: ...".
"""
import argparse
import glob
import os
import re
import subprocess
import sys

ENTRY = re.compile(r"^### ([A-Z][A-Z0-9_]*)\s*$")
CALL_FORM = re.compile(r"`([A-Z][A-Z0-9_]*)\((.*?)\)`")
STATUS = re.compile(r"^Status: (.*)$")
CONSTANT_LIKE = re.compile(r"`([A-Z][A-Z0-9]*(?:_[A-Z0-9]+)+)`")
NOT_YET = "not available yet"


def builtin_entries(docs):
    """NAME -> (page, line, call form arguments or None, status or None)."""
    entries = {}
    duplicates = []
    for page in sorted(glob.glob(os.path.join(docs, "reference", "builtins-*.md"))):
        with open(page, encoding="utf-8") as handle:
            lines = handle.read().split("\n")
        for index, line in enumerate(lines):
            match = ENTRY.match(line)
            if not match:
                continue
            name = match.group(1)
            arguments, status = None, None
            for following in lines[index + 1:index + 8]:
                if following.startswith("### "):
                    break
                form = CALL_FORM.search(following)
                if form and form.group(1) == name and arguments is None:
                    arguments = form.group(2)
                state = STATUS.match(following)
                if state and status is None:
                    status = state.group(1)
            where = f"{os.path.relpath(page, os.path.dirname(docs))}:{index + 1}"
            if name in entries:
                duplicates.append(f"{where}: second entry for {name}")
            entries[name] = (where, arguments, status)
    return entries, duplicates


def required_arguments(form):
    """The arguments outside brackets: `a, b, [c]` has 2."""
    depth, count, current = 0, 0, ""
    for character in form + ",":
        if character == "[":
            depth += 1
        elif character == "]":
            depth -= 1
        if character == "," and depth == 0:
            if current.strip() and not current.strip().startswith("["):
                count += 1
            current = ""
        else:
            current += character
    return count


def family_of(name):
    return name[:name.index("_") + 1] if "_" in name else "plain words"


def check_names(options):
    listing = subprocess.run([options.lister], stdout=subprocess.PIPE, check=True)
    table, constants = {}, []
    for line in listing.stdout.decode().split("\n"):
        words = line.split()
        if len(words) == 4 and words[0] == "builtin":
            table[words[1]] = int(words[3])
        elif len(words) == 2 and words[0] == "constant":
            constants.append(words[1])
    problems = []
    entries, duplicates = builtin_entries(options.docs)
    problems += duplicates
    for name in table:
        if name not in entries:
            problems.append(f"built-in {name} has no entry in docs/reference/builtins-*.md")
    for name, (where, arguments, status) in entries.items():
        if name not in table:
            problems.append(f"{where}: {name} is no built-in of the table")
            continue
        if arguments is None:
            problems.append(f"{where}: {name} has no call form `{name}(...)` under its heading")
        elif required_arguments(arguments) != table[name]:
            problems.append(f"{where}: {name} needs {table[name]} arguments, the call form "
                            f"`{name}({arguments})` shows {required_arguments(arguments)}")
        if status is None:
            problems.append(f"{where}: {name} has no line \"Status: ...\"")

    page = os.path.join(options.docs, "reference", "constants.md")
    with open(page, encoding="utf-8") as handle:
        text = handle.read()
    headings = [line for line in text.split("\n") if line.startswith("### ")]
    for family in sorted({family_of(name) for name in constants}):
        label = "Plain words" if family == "plain words" else f"`{family}`"
        if not any(label in heading for heading in headings):
            problems.append(f"constant family {family} has no section \"### ... {label}\" in "
                            f"docs/reference/constants.md")
    quoted = set(re.findall(r"`([A-Z][A-Z0-9_]*)`", text))
    for name in constants:
        if name not in quoted:
            problems.append(f"constant {name} is not named in docs/reference/constants.md")
    candidates = sorted(set(CONSTANT_LIKE.findall(text)))
    unknown = subprocess.run([options.lister, "check"] + candidates, stdout=subprocess.PIPE,
                             check=True).stdout.decode().split()
    for name in unknown:
        problems.append(f"docs/reference/constants.md names {name}, which is no constant")
    return problems, len(table) + len(constants)


def check_availability(options):
    entries, _ = builtin_entries(options.docs)
    waiting = sorted(name for name, (_, arguments, status) in entries.items()
                     if status and status.lower().startswith(NOT_YET))
    if not waiting:
        return [], 0
    os.makedirs(options.work, exist_ok=True)
    script = os.path.join(options.work, "probe.vsk")
    lines = []
    for name in waiting:
        count = required_arguments(entries[name][1] or "")
        lines += ["TRY", f"  x = {name}({', '.join(['0'] * count)})", "EXCEPT",
                  "  PRINT TRY_ERRMSG", "ENDTRY"]
    with open(script, "w", encoding="utf-8", newline="\r\n") as handle:
        handle.write("\n".join(lines) + "\n")
    program = os.path.join(options.work, os.path.basename(options.program))
    subprocess.run(["cp", options.program, program], check=True)
    command = ([options.emulator, program, "/console"] if options.emulator else [program])
    windows = options.emulator is not None
    target = "Z:" + script.replace("/", "\\") if windows else script
    env = dict(os.environ, LANG="en_US.UTF-8")
    for name in list(env):
        if name.startswith("LC_") or name == "LANGUAGE":
            del env[name]
    done = subprocess.run(command + [target], cwd=options.work, env=env,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=300)
    said = done.stdout.decode("utf-8", errors="replace").replace("\r\n", "\n")
    problems = []
    for name in waiting:
        if f"{name}: not available on this platform" not in said:
            problems.append(f"{entries[name][0]}: {name} is called \"not available yet\" but it "
                            f"runs now: document it")
    if done.returncode != 0:
        problems.append(f"the probe script ended with {done.returncode}:\n{said}")
    return problems, len(waiting)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("what", choices=("names", "availability"))
    parser.add_argument("--docs", required=True)
    parser.add_argument("--lister")
    parser.add_argument("--program")
    parser.add_argument("--emulator")
    parser.add_argument("--work")
    options = parser.parse_args()
    if options.what == "names":
        problems, checked = check_names(options)
    else:
        problems, checked = check_availability(options)
    for problem in problems:
        print(problem)
    print(f"reference {options.what}: {max(checked - len(problems), 0)} passed, "
          f"{len(problems)} failed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
