#!/usr/bin/env python3
"""Runs scripts too big to keep as files: long operator chains, deep nesting of parentheses,
calls and blocks, and long ELSEIF chains. Each is written with its expectations as a script
case and run by run_script_case.py through the same program (natively, or vesk.exe under
Wine), so that a script never crashes either program and the nesting limits hold on the
stack of the Windows main thread too.
"""
import argparse
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
EXPRESSION_LIMIT = 100  # kMaxExpressionNesting
BLOCK_LIMIT = 200  # kMaxBlockNesting


def nested(depth, opening, inner, closing):
    return opening * depth + inner + closing * depth


def cases():
    too_deep = f"V-Script: Expression nested too deeply (limit {EXPRESSION_LIMIT})"
    blocks_too_deep = f"V-Script: Blocks nested too deeply (limit {BLOCK_LIMIT})"
    loops = lambda depth: ("".join(f"FOR I{k} = 1 TO 1\n" for k in range(depth)) +
                           "PRINT \"inside\"\n" + "NEXT\n" * depth)
    return {
        # A left-associative chain is evaluated in a loop, whatever its length.
        "chain_100000_terms": (["stdout: 100000"],
                               "PRINT " + " + ".join(["1"] * 100000) + "\n"),
        "chain_of_names": (["stdout: 60000"],
                           "A = 2\nPRINT " + " + ".join(["A"] * 30000) + "\n"),
        # Nesting up to the limit works; past it the check stops the script at its line
        # (exit code 101: found before the run).
        "parentheses_at_limit": (["stdout: 1"],
                                 "PRINT " + nested(EXPRESSION_LIMIT, "(", "1", ")") + "\n"),
        "parentheses_100000": ([f"stderr-has: {too_deep}", "exit: 101"],
                               "PRINT " + nested(100000, "(", "1", ")") + "\n"),
        "right_nesting_at_limit": ([f"stdout: {EXPRESSION_LIMIT + 1}"],
                                   "PRINT " + nested(EXPRESSION_LIMIT, "1 + (", "1", ")") +
                                   "\n"),
        "builtin_calls_at_limit": (["stdout: 1"],
                                   "PRINT " + nested(EXPRESSION_LIMIT, "ABS(", "-1", ")") + "\n"),
        "builtin_calls_100000": ([f"stderr-has: {too_deep}", "exit: 101"],
                                 "PRINT " + nested(100000, "ABS(", "1", ")") + "\n"),
        "function_calls_at_limit": ([f"stdout: {EXPRESSION_LIMIT}"],
                                    "PRINT " + nested(EXPRESSION_LIMIT, "F(", "0", ")") +
                                    "\nFUNCTION F(x)\n  RESULT = x + 1\nFEND\n"),
        "indexes_100000": ([f"stderr-has: {too_deep}", "exit: 101"],
                           "DIM A[1]\nPRINT " + nested(100000, "A[", "0", "]") + "\n"),
        "loops_at_limit": (["stdout: inside"], loops(BLOCK_LIMIT)),
        "loops_10000": ([f"stderr-has: {blocks_too_deep}",
                         f"stderr-has: : FOR I{BLOCK_LIMIT} = 1 TO 1", "exit: 101"],
                        loops(10000)),
        "ifb_100000": ([f"stderr-has: {blocks_too_deep}", "exit: 101"],
                       "IFB 1 THEN\n" * 100000 + "PRINT 1\n" + "ENDIF\n" * 100000),
        # The ELSEIF lines of one IFB do not nest.
        "elseif_chain_20000": (["stdout: last 19999", "stdout: else"],
                               "FOR X = 19999 TO 20000\n  IFB X = -1 THEN\n" +
                               "".join(f"  ELSEIF X = {k} THEN\n    PRINT \"last {k}\"\n"
                                       for k in range(20000)) +
                               "  ELSE\n    PRINT \"else\"\n  ENDIF\nNEXT\n"),
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--emulator")
    parser.add_argument("--work", required=True)
    options = parser.parse_args()

    folder = os.path.join(os.path.abspath(options.work), "cases")
    os.makedirs(folder, exist_ok=True)
    failed = 0
    for name, (expectations, body) in sorted(cases().items()):
        header = "".join(f"// {line}\n" for line in expectations)
        script = os.path.join(folder, name + ".vsk")
        with open(script, "w", encoding="utf-8") as handle:
            handle.write(f"// {name}\n" + header + body)
        command = [sys.executable, os.path.join(HERE, "..", "run_script_case.py"),
                   "--program", options.program, "--script", script,
                   "--work", os.path.join(os.path.abspath(options.work), "runs", name)]
        if options.emulator:
            command += ["--emulator", options.emulator]
        result = subprocess.run(command, capture_output=True, text=True)
        if result.returncode != 0:
            failed += 1
            print(f"FAIL {name}\n{result.stdout[-2000:]}{result.stderr[-2000:]}")
        else:
            print(f"ok {name}")
    print(f"{len(cases()) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
