#!/usr/bin/env python3
"""Checks that classes, functions, members and constants are named as the house names them.

clang-tidy 14 (Debian's clang-tidy) runs its readability-identifier-naming check, configured in
.clang-tidy, over each translation unit of the project's own code listed in the build's
compile_commands.json (our headers with them), in parallel. The names that the player's design
gives, or an interface outside the project, stand in scripts/design_names.txt; `--write` copies
that list into .clang-tidy as the check's ignore pattern, and the check fails while the two differ.

Prints each misnamed identifier with its file and line and exits 1; exits 0 when every name fits.
  scripts/check_naming.py [--build DIR] [-j N]   the check (DIR defaults to build/)
  scripts/check_naming.py FILE.cpp...             only those translation units (and their headers)
  scripts/check_naming.py --write                 the list into .clang-tidy
"""

import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONFIG = os.path.join(ROOT, ".clang-tidy")
NAME_LIST = os.path.join(ROOT, "scripts", "design_names.txt")

# The folders of our own code, as paths below the root start.
OWN_FOLDERS = ("app", "base", "bench", "catalogue", "export", "map", "platform", "playback",
               "reader", "resources", "tests", "tools", "widgets")

# The kinds of name that the design's names may stand for.
IGNORED_KINDS = ("Class", "PrivateMember", "ProtectedMember", "PublicMember", "Method", "Function",
                 "ConstexprVariable", "GlobalConstant")
BLOCK_START = "  # Generated from scripts/design_names.txt by scripts/check_naming.py --write.\n"
BLOCK_END = "  # End of the generated design names.\n"

WARNING = re.compile(r"^(/[^:]+):(\d+):(\d+): warning: (.*) \[readability-identifier-naming\]$")


def design_pattern():
    """The list's lines as one regular expression over the whole name."""
    names = []
    with open(NAME_LIST, encoding="utf-8") as listing:
        for line in listing:
            line = line.strip()
            if line and not line.startswith("#"):
                re.compile(line)  # a broken line fails here, not inside clang-tidy
                names.append(line)
    return "^(" + "|".join(names) + ")$"


def generated_block():
    pattern = design_pattern().replace("'", "''")
    lines = [BLOCK_START]
    for kind in IGNORED_KINDS:
        lines.append(f"  - {{ key: readability-identifier-naming.{kind}IgnoredRegexp, value: '{pattern}' }}\n")
    lines.append(BLOCK_END)
    return "".join(lines)


def config_parts():
    """.clang-tidy as the text before the generated block, the block, and the text after it."""
    with open(CONFIG, encoding="utf-8") as config:
        text = config.read()
    start = text.find(BLOCK_START)
    end = text.find(BLOCK_END)
    if start < 0 or end < start:
        sys.exit(f"{CONFIG}: the generated block of design names is missing")
    end += len(BLOCK_END)
    return text[:start], text[start:end], text[end:]


def write_config():
    before, _, after = config_parts()
    with open(CONFIG, "w", encoding="utf-8") as config:
        config.write(before + generated_block() + after)


def own_path(path):
    relative = os.path.relpath(path, ROOT)
    if relative.startswith("..") or relative.split(os.sep)[0] not in OWN_FOLDERS:
        return None
    return relative


def translation_units(build, only):
    database = os.path.join(build, "compile_commands.json")
    if not os.path.exists(database):
        sys.exit(f"{database} is missing: configure the build first (source scripts/deps.sh && vexa_build)")
    with open(database, encoding="utf-8") as commands:
        files = {os.path.normpath(entry["file"]) for entry in json.load(commands)}
    units = []
    for path in sorted(files):
        relative = own_path(path)
        if relative and (not only or relative in only):
            units.append(path)
    return units


def check_unit(build, header_filter, unit):
    # The build's flags make warnings errors; clang's own warnings (not GCC's) must not stop the
    # unit before the naming check has read it.
    result = subprocess.run(["clang-tidy", "-p", build, "--quiet", "--use-color=false",
                             "--extra-arg=-Wno-error", f"--header-filter={header_filter}", unit],
                            capture_output=True, text=True)
    found = set()
    for line in result.stdout.splitlines():
        match = WARNING.match(line)
        if match:
            relative = own_path(match.group(1))
            if relative:
                found.add((relative, int(match.group(2)), int(match.group(3)), match.group(4)))
    if result.returncode != 0 and not found:
        # A unit that does not compile hides what it would report: say so, and fail.
        sys.stderr.write(result.stdout + result.stderr)
        return None
    return found


def run_check(build, jobs, only):
    _, block, _ = config_parts()
    if block != generated_block():
        print("scripts/design_names.txt and .clang-tidy differ: scripts/check_naming.py --write", file=sys.stderr)
        return 1
    header_filter = "^" + re.escape(ROOT + os.sep) + "(" + "|".join(OWN_FOLDERS) + ")/"
    units = translation_units(build, only)
    found = set()
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for unit, names in zip(units, pool.map(lambda unit: check_unit(build, header_filter, unit), units)):
            if names is None:
                failed.append(os.path.relpath(unit, ROOT))
            else:
                found |= names
    for relative, line, column, message in sorted(found):
        print(f"{relative}:{line}:{column}: {message}")
    if failed:
        print(f"clang-tidy could not read {len(failed)} translation units: {' '.join(failed)}", file=sys.stderr)
    if found:
        print(f"{len(found)} names not as the house names them ({len(units)} translation units); "
              "a name the design gives goes into scripts/design_names.txt", file=sys.stderr)
        return 1
    if failed:
        return 1
    print(f"Names as the house names them ({len(units)} translation units).")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="the build folder")
    parser.add_argument("-j", type=int, default=os.cpu_count() or 2, help="clang-tidy runs at a time")
    parser.add_argument("--write", action="store_true", help="copy the list of names into .clang-tidy")
    parser.add_argument("units", nargs="*", help="only these translation units (paths below the root)")
    args = parser.parse_args()
    if args.write:
        write_config()
        return 0
    only = {os.path.relpath(os.path.abspath(unit), ROOT) for unit in args.units}
    return run_check(os.path.abspath(args.build), max(1, args.j), only)


if __name__ == "__main__":
    sys.exit(main())
