#!/usr/bin/env python3
"""The command line of both programs: the exit code of each kind of failure, the usage and
version texts, and the error list of --check. Runs the headless vesk, or vesk.exe /console
under Wine (--emulator), on a table of cases; each case gets a folder of its own holding a
copy of the program and the case's script files, removed again when the case passed.
"""
import argparse
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from run_script_case import environment, run_to_files  # noqa: E402

# The documented exit codes (README, shell/exit_codes.h).
CHECK_FOUND_ERRORS = 1
SCRIPT_ERROR = 100
SOURCE_ERROR = 101
MISSING_SCRIPT = 102
MISSING_INCLUDE = 103

CHECKED = ("PRINT \"a\"\n"           # 1
           "CALL inc.vsk\n"           # 2
           "BOGUS\n"                  # 3
           "FOR I = 1 TO 2\n"         # 4
           "  BREAK 3\n"              # 5
           "NEXT\n"                   # 6
           "ENDWITH\n"                # 7
           "X = NOSUCH(1)\n"          # 8
           "FUNCTION F(a)\n"          # 9
           "  RESULT = a +\n"         # 10
           "FEND\n")


def cases(version):
    usage = ["Usage:", "--check", "-R", "/console", "VESK_CONSOLE=1", "Exit codes:",
             "100", "101", "102", "103", "104"]
    return [
        # name, files, arguments, exit code, expectations
        ("no_arguments", {}, [], 0, {"stdout-has": usage, "native-only": True}),
        ("help", {}, ["--help"], 0, {"stdout-has": usage}),
        ("version", {}, ["--version"], 0, {"stdout": [f"VESK {version}"]}),
        # Runs that end normally keep their codes.
        ("normal_end", {"main.vsk": "PRINT \"done\"\n"}, ["{main}"], 0, {"stdout": ["done"]}),
        ("exitexit", {"main.vsk": "EXITEXIT 7\n"}, ["{main}"], 7, {"stdout": []}),
        ("error_caught_by_try",
         {"main.vsk": "TRY\n  DIM A[1]\n  A[5] = 1\nEXCEPT\n  PRINT \"caught\"\nENDTRY\n"},
         ["{main}"], 0, {"stdout": ["caught"]}),
        # One code for each kind of failure.
        ("script_error", {"main.vsk": "PRINT \"before\"\nDIM A[1]\nA[5] = 1\nPRINT \"never\"\n"},
         ["{main}"], SCRIPT_ERROR,
         {"stdout": ["before"], "stderr-has": ["It exceeded arrangement: A", "at line 3"]}),
        ("check_error", {"main.vsk": "PRINT \"never\"\nBREAK\n"}, ["{main}"], SOURCE_ERROR,
         {"stdout": [], "stderr-has": ["There is BREAK sentence outside the loop"]}),
        ("compile_error", {"main.vsk": "PRINT \"never\"\nMODULE M\n"}, ["{main}"],
         SOURCE_ERROR, {"stdout": [], "stderr-has": ["ENDMODULE(ENDCLASS) is not defined"]}),
        ("missing_script", {}, ["{dir}none.vsk"], MISSING_SCRIPT,
         {"stderr-has": ["FILE Not Found :"]}),
        ("missing_include", {"main.vsk": "PRINT \"never\"\nCALL nowhere.vsk\n"}, ["{main}"],
         MISSING_INCLUDE, {"stdout": [], "stderr-has": ["FILE Not Found :", "NOWHERE.VSK"]}),
        # --check: every error it can find, as file:line: message, in the include's file too.
        ("check_clean", {"main.vsk": "PRINT \"not run\"\nEXITEXIT 7\n"}, ["--check", "{main}"],
         0, {"stdout": []}),
        ("check_lists_errors", {"main.vsk": CHECKED, "inc.vsk": "PRINT 1\nCONTINUE\n"},
         ["--check", "{main}"], CHECK_FOUND_ERRORS,
         {"stdout": ["{main}:3: SyntaxError",
                     "{main}:5: Number of BREAK is wrong",
                     "{main}:7: It doesn't pair with \"WITH\"",
                     "{main}:8: It is not here: NOSUCH",
                     "{main}:10: expression is wrong. or a type isn't correct.",
                     "{DIR}INC.VSK:2: There is CONTINUE sentence outside the loop"]}),
        ("check_compile_error", {"main.vsk": "PRINT 1\nMODULE M\n"}, ["--check", "{main}"],
         CHECK_FOUND_ERRORS,
         {"stdout": ["{main}: ENDMODULE(ENDCLASS) is not defined: MODULE(CLASS)M"]}),
        ("check_missing_include", {"main.vsk": "CALL nowhere.vsk\n"}, ["--check", "{main}"],
         CHECK_FOUND_ERRORS, {"stdout": ["{main}: FILE Not Found :{DIR}NOWHERE.VSK"]}),
        ("check_missing_script", {}, ["--check", "{dir}none.vsk"], MISSING_SCRIPT,
         {"stdout-has": ["FILE Not Found :"]}),
    ]


def lines_of(data):
    lines = data.decode("utf-8", errors="replace").replace("\r\n", "\n").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return lines


def run_case(options, name, files, arguments, code, expected):
    windows = options.emulator is not None
    if expected.get("native-only") and windows:
        return []
    work = os.path.join(os.path.abspath(options.work), name)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    program = os.path.join(work, os.path.basename(options.program))
    shutil.copy2(options.program, program)
    for file_name, text in files.items():
        with open(os.path.join(work, file_name), "w", encoding="utf-8") as handle:
            handle.write(text)

    folder = ("Z:" + work.replace("/", "\\") + "\\") if windows else work + "/"
    # An included file is named as the script names it, upper-cased like all script text.
    places = {"{main}": folder + "main.vsk", "{dir}": folder, "{DIR}": folder.upper()}

    def expand(text):
        for key, value in places.items():
            text = text.replace(key, value)
        return text

    command = ([options.emulator, program, "/console"] if windows else [program]) + \
        [expand(argument) for argument in arguments]
    done = run_to_files(command, 120, cwd=work, env=environment({"env": {}}))
    stdout, stderr = lines_of(done.stdout), "\n".join(lines_of(done.stderr))
    failures = []
    if done.returncode != code:
        failures.append(f"exit code {done.returncode}, expected {code}")
    if "stdout" in expected and stdout != [expand(line) for line in expected["stdout"]]:
        failures.append(f"stdout {stdout!r}, expected {[expand(x) for x in expected['stdout']]!r}")
    for wanted in expected.get("stdout-has", []):
        if not any(expand(wanted) in line for line in stdout):
            failures.append(f"stdout lacks {expand(wanted)!r}")
    for wanted in expected.get("stderr-has", []):
        if expand(wanted) not in stderr:
            failures.append(f"stderr lacks {expand(wanted)!r}")
    if failures:
        failures.append(f"command: {command}\n--- stdout\n" + "\n".join(stdout) +
                        "\n--- stderr\n" + stderr)
    else:
        shutil.rmtree(work, ignore_errors=True)  # each holds a copy of the program
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--emulator")
    parser.add_argument("--work", required=True)
    parser.add_argument("--version", required=True, help="the version --version names")
    options = parser.parse_args()

    failed = 0
    table = cases(options.version)
    for name, files, arguments, code, expected in table:
        failures = run_case(options, name, files, arguments, code, expected)
        if failures:
            failed += 1
            print(f"FAIL {name}\n  " + "\n  ".join(failures))
        else:
            print(f"ok {name}")
    print(f"{len(table) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
