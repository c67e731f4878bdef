#!/usr/bin/env python3
"""Runs the samples of README.md and docs/*.md that a reader would copy.

A sample is marked by an HTML comment on the line before its fenced block:

    <!-- doc-test: NAME [OPTION...] -->

All blocks of one NAME form a scenario, run in the order of the documents
(README.md first, then docs/ by file name) in a folder of its own that looks
like a checkout of this repository (the entries git tracks and the checkout's
.wine/ linked, and build/ and build-demo/, or build-windows/, the build under
test), with a fresh home folder in which the build under test is already
installed, in ~/preltatrace on Linux and in ~/preltatrace-windows for the
Windows samples. The options:

    (none)        the block is run: a sh block with bash -e, a bat block as a
                  batch file with Wine's cmd /c, stopping at the first
                  command that fails
    file=PATH     the block is written to PATH (relative to the scenario's
                  folder, or ~/...)
    output        the block is what the last block run printed: the same
                  lines, where "..." stands for any text
    setup         no block follows: the comment's own further lines, up to
                  "-->", are run with bash first (what the reader did
                  otherwise, e.g. check out this repository);
                  $PRELTATRACE_SOURCE_DIR is the checkout
    windows       the scenario is run by the Windows build, under Wine: the
                  command wine runs programs in that build's Wine prefix
    uses=OTHER    the files of scenario OTHER are written first (a scenario
                  with files alone is run only as part of those that use it);
                  uses=OTHER:PATH writes only the file PATH of OTHER
    needs=PROGRAM the scenario is skipped when PROGRAM is not installed
                  (a failure with CI=true)

Usage:
    doc_samples.py --source DIR --check
        checks the markers; lists the copyable blocks without one
    doc_samples.py --source DIR --list [--windows]
        the names of the Linux (or Windows) scenarios, one a line
    doc_samples.py --source DIR --build DIR --work DIR --run NAME [--wine-run PATH]
        runs one scenario; exits 0 when every block did what it shows
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

MARKER = re.compile(r"^<!-- doc-test: (.*?)\s*(-->)?\s*$")
FENCE = re.compile(r"^(```+)\s*([\w+-]*)")
COPYABLE = {"sh", "bash", "bat", "cmd", "c", "cpp", "python", "cmake", "ini"}
README_MAX_LINES = 200


class DocError(Exception):
    pass


class Block:
    def __init__(self, where, kind, language, text, options):
        self.where = where
        self.kind = kind  # "run", "file", "output" or "setup"
        self.language = language
        self.text = text
        self.options = options


class Scenario:
    def __init__(self, name):
        self.name = name
        self.blocks = []
        self.windows = False
        self.uses = []
        self.needs = []
        self.runs = False


def documents(source):
    paths = [os.path.join(source, "README.md")]
    docs = os.path.join(source, "docs")
    if os.path.isdir(docs):
        paths += sorted(os.path.join(docs, name) for name in os.listdir(docs) if name.endswith(".md"))
    return [path for path in paths if os.path.isfile(path)]


def parse_options(words, where):
    options = {}
    for word in words:
        key, _, value = word.partition("=")
        if key in ("file", "uses", "needs") and value:
            options.setdefault(key, []).append(value)
        elif key in ("output", "setup", "windows") and not value:
            options[key] = True
        else:
            raise DocError(f"{where}: unknown doc-test option '{word}'")
    if sum(1 for key in ("file", "output", "setup") if key in options) > 1:
        raise DocError(f"{where}: file=, output and setup exclude each other")
    return options


def read_fence(lines, index, where):
    """The fenced block starting at lines[index]: (language, text, next index)."""
    match = FENCE.match(lines[index]) if index < len(lines) else None
    if not match:
        raise DocError(f"{where}: a doc-test marker must be followed by a fenced block")
    fence, language = match.group(1), match.group(2)
    body = []
    index += 1
    while index < len(lines) and not lines[index].startswith(fence):
        body.append(lines[index])
        index += 1
    if index == len(lines):
        raise DocError(f"{where}: the fenced block is not closed")
    return language, "".join(body), index + 1


def parse(source):
    """The scenarios of every document by name, and the copyable blocks without a marker."""
    scenarios = {}
    unmarked = []
    for path in documents(source):
        relative = os.path.relpath(path, source)
        with open(path, encoding="utf-8") as file:
            lines = file.readlines()
        index = 0
        while index < len(lines):
            where = f"{relative}:{index + 1}"
            marker = MARKER.match(lines[index])
            fence = FENCE.match(lines[index])
            if marker:
                words = marker.group(1).split()
                if not words:
                    raise DocError(f"{where}: a doc-test marker needs a name")
                name, options = words[0], parse_options(words[1:], where)
                index += 1
                if options.get("setup"):
                    if marker.group(2):
                        raise DocError(f"{where}: a setup marker holds its commands")
                    body = []
                    while index < len(lines) and lines[index].strip() != "-->":
                        body.append(lines[index])
                        index += 1
                    if index == len(lines):
                        raise DocError(f"{where}: the setup comment is not closed")
                    index += 1
                    block = Block(where, "setup", "sh", "".join(body), options)
                else:
                    if not marker.group(2):
                        raise DocError(f"{where}: the marker is not closed on its line")
                    language, text, index = read_fence(lines, index, where)
                    kind = "file" if "file" in options else "output" if "output" in options else "run"
                    if kind == "run" and language not in ("sh", "bash", "bat", "cmd"):
                        raise DocError(f"{where}: a {language or 'plain'} block is not run; "
                                       "give it file= or output")
                    block = Block(where, kind, language, text, options)
                scenario = scenarios.setdefault(name, Scenario(name))
                scenario.blocks.append(block)
                scenario.windows = scenario.windows or bool(options.get("windows"))
                scenario.uses += options.get("uses", [])
                scenario.needs += options.get("needs", [])
            elif fence:
                language, _, index = read_fence(lines, index, where)
                if language in COPYABLE:
                    unmarked.append(f"{where} ({language})")
            else:
                index += 1
    used = {use.partition(":")[0] for scenario in scenarios.values() for use in scenario.uses}
    for scenario in scenarios.values():
        scenario.runs = any(block.kind == "run" for block in scenario.blocks)
        if not scenario.runs and scenario.name not in used:
            raise DocError(f"scenario {scenario.name}: no block is run, and no scenario uses it")
        for other in (use.partition(":")[0] for use in scenario.uses):
            if other not in scenarios:
                raise DocError(f"scenario {scenario.name}: uses unknown scenario {other}")
    return scenarios, unmarked


def check(source):
    scenarios, unmarked = parse(source)
    failures = []
    with open(os.path.join(source, "README.md"), encoding="utf-8") as file:
        readme_lines = len(file.readlines())
    if readme_lines > README_MAX_LINES:
        failures.append(f"README.md has {readme_lines} lines, more than {README_MAX_LINES}")
    for scenario in scenarios.values():
        last_kind = None
        for block in scenario.blocks:
            if block.kind == "output" and last_kind != "run":
                failures.append(f"{block.where}: an output block must follow a block that is run")
            last_kind = block.kind
    for where in unmarked:
        print(f"not run (no doc-test marker): {where}")
    for failure in failures:
        print(failure, file=sys.stderr)
    print(f"{len(scenarios)} scenarios")
    return 1 if failures else 0


def checkout_entries(source):
    """The top-level entries of the repository: those git tracks, and the
    checkout's Wine prefix, which every Windows build of it shares. Whatever
    else a reader made there (myapp/ of a sample, dist/ of the packages) is
    left out, so that no scenario reads it or writes through it into the
    checkout. Without git, every entry but the build folders and dist/."""
    try:
        listed = subprocess.run(["git", "-C", source, "ls-files", "-z"], check=True,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
        names = {path.split("/", 1)[0] for path in listed.decode().split("\0") if path}
    except (OSError, subprocess.CalledProcessError):
        names = {name for name in os.listdir(source)
                 if not name.startswith("build") and name not in (".git", "dist")}
    if os.path.isdir(os.path.join(source, ".wine")):
        names.add(".wine")
    return sorted(names)


def link_checkout(source, build, folder, windows):
    """A folder that looks like a checkout: the repository's entries linked, and the build."""
    os.makedirs(folder)
    for name in checkout_entries(source):
        os.symlink(os.path.join(source, name), os.path.join(folder, name))
    # (The demo's build folder holds the same library as the Linux build.)
    for name in ["build-windows"] if windows else ["build", "build-demo"]:
        os.symlink(build, os.path.join(folder, name))


def write_file(folder, path, text):
    target = os.path.expanduser(path) if path.startswith("~") else os.path.join(folder, path)
    if os.path.islink(target):
        os.unlink(target)  # a link into the checkout: the sample gets a file of its own
    os.makedirs(os.path.dirname(target) or ".", exist_ok=True)
    with open(target, "w", encoding="utf-8") as file:
        file.write(text)


def expected_pattern(line):
    return re.compile("^" + ".*".join(re.escape(part) for part in line.split("...")) + "$")


def compare_output(block, printed):
    got = [line.rstrip("\r") for line in printed.splitlines()]
    expected = block.text.splitlines()
    if len(got) == len(expected) and all(
            expected_pattern(want).match(line) for want, line in zip(expected, got)):
        return
    raise DocError(f"{block.where}: the output differs from what is shown.\n"
                   "shown:\n  " + "\n  ".join(expected) + "\nprinted:\n  " + "\n  ".join(got))


def batch_file(folder, name, commands):
    """A batch file that stops at the first command that fails, as bash -e does.
    (Wine's cmd /c would see the quotes of a command given as an argument escaped.)"""
    lines = ["@echo off"]
    for command in commands.splitlines():
        if command.strip():
            # (A program that cannot start leaves a negative errorlevel.)
            lines += [command, "@if %errorlevel% neq 0 exit /b 1"]
    with open(os.path.join(folder, name), "w", encoding="utf-8", newline="\r\n") as file:
        file.write("\n".join(lines) + "\n")
    return ["wine", "cmd", "/c", name]


def run_block(block, folder, environment):
    if block.language in ("bat", "cmd"):
        name = "doc-sample-" + re.sub(r"\W", "-", block.where) + ".cmd"
        return run_command(batch_file(folder, name, block.text), block, folder, environment)
    return run_command(["bash", "-e", "-o", "pipefail", "-c", block.text], block, folder,
                       environment)


def run_command(command, block, folder, environment):
    print(f"--- {block.where}\n{block.text}", flush=True)
    result = subprocess.run(command, cwd=folder, env=environment, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT if block.kind == "setup" else None,
                            text=True, errors="replace")
    sys.stdout.write(result.stdout)
    if result.returncode != 0:
        raise DocError(f"{block.where}: exited with {result.returncode}")
    return result.stdout


def environment_for(work, home, wine_run):
    environment = dict(os.environ)
    for name in ("XDG_DATA_HOME", "PKG_CONFIG_PATH", "LD_LIBRARY_PATH", "CMAKE_PREFIX_PATH"):
        environment.pop(name, None)
    environment["HOME"] = home
    environment["CMAKE_BUILD_PARALLEL_LEVEL"] = "2"
    if wine_run:
        # "wine" runs the program in the Wine prefix of the build under test.
        tools = os.path.join(work, "bin")
        os.makedirs(tools)
        wine = os.path.join(tools, "wine")
        with open(wine, "w", encoding="utf-8") as file:
            # (with the PATH without this wrapper, which the run script's wine must not find)
            file.write(f'#!/bin/sh\nPATH="{environment["PATH"]}"\nexec "{wine_run}" "$@"\n')
        os.chmod(wine, 0o755)
        environment["PATH"] = tools + os.pathsep + environment["PATH"]
    return environment


def run(arguments):
    scenarios, _ = parse(arguments.source)
    if arguments.run not in scenarios:
        raise DocError(f"no scenario {arguments.run}")
    scenario = scenarios[arguments.run]
    missing = [program for program in scenario.needs if shutil.which(program) is None]
    if missing:
        print(f"PRELTATRACE-SKIP: {' '.join(missing)} not installed")
        return 1 if os.environ.get("CI") == "true" else 0

    work = os.path.abspath(arguments.work)
    shutil.rmtree(work, ignore_errors=True)
    home = os.path.join(work, "home")
    os.makedirs(home)
    folder = os.path.join(work, scenario.name)
    link_checkout(arguments.source, os.path.abspath(arguments.build), folder, scenario.windows)
    environment = environment_for(work, home, arguments.wine_run if scenario.windows else None)
    environment["PRELTATRACE_SOURCE_DIR"] = arguments.source

    if scenario.windows:
        # A fresh account: no trace folder in the Wine prefix's application-data folder.
        fresh = 'if exist "%APPDATA%\\Corvane" rmdir /s /q "%APPDATA%\\Corvane"'
        subprocess.run(batch_file(folder, "doc-fresh-account.cmd", fresh), cwd=folder,
                       env=environment, check=True)
    prefix = os.path.join(home, "preltatrace-windows" if scenario.windows else "preltatrace")
    subprocess.run(["cmake", "--install", arguments.build, "--prefix", prefix], check=True,
                   stdout=subprocess.DEVNULL)
    for use in scenario.uses:
        other, _, only = use.partition(":")
        for block in scenarios[other].blocks:
            path = block.options["file"][0] if block.kind == "file" else None
            if path and only in ("", path):
                write_file(folder, path, block.text)

    os.environ["HOME"] = home  # for ~ in file= paths
    setups = [block for block in scenario.blocks if block.kind == "setup"]
    printed = None
    for block in setups + [block for block in scenario.blocks if block.kind != "setup"]:
        if block.kind == "file":
            write_file(folder, block.options["file"][0], block.text)
        elif block.kind == "output":
            compare_output(block, printed)
        else:
            printed = run_block(block, folder, environment)
    print(f"scenario {scenario.name}: every block did what it shows")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True)
    parser.add_argument("--build")
    parser.add_argument("--work")
    parser.add_argument("--run")
    parser.add_argument("--wine-run")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--windows", action="store_true")
    parser.add_argument("--check", action="store_true")
    arguments = parser.parse_args()
    arguments.source = os.path.abspath(arguments.source)
    try:
        if arguments.check:
            return check(arguments.source)
        if arguments.list:
            scenarios, _ = parse(arguments.source)
            for scenario in scenarios.values():
                if scenario.runs and scenario.windows == arguments.windows:
                    print(scenario.name)
            return 0
        if not (arguments.run and arguments.build and arguments.work):
            parser.error("--run needs --build and --work")
        return run(arguments)
    except DocError as error:
        print(f"FAILED: {error}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
