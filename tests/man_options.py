#!/usr/bin/env python3
"""The man pages and --help name the same options: for kablotz, and for every command of
kistel and anmtool, the options `PROGRAM [COMMAND] --help` lists are exactly those the rendered
man page lists under OPTIONS (or under the command in COMMANDS), and the README's block of
kablotz's options lists them too. Also checks that the pages have the sections a reader looks
for.

    tests/man_options.py BUILD_DIR      (the programs and man/PAGE.1.gz in BUILD_DIR)
"""
import os
import re
import subprocess
import sys

OPTION = re.compile(r"^--?[A-Za-z0-9][A-Za-z0-9-]*$")


def signature_options(line):
    """The options at the start of a help or man line: "-w, --windowed  Text" gives -w and
    --windowed; the value's name ("--rate HZ") ends the list."""
    found = []
    for token in line.split():
        token = token.rstrip(",")
        if not OPTION.match(token):
            break
        found.append(token)
    return found


def help_options(command):
    out = subprocess.run(command + ["--help"], capture_output=True, text=True, check=True).stdout
    options = set()
    section = None
    for line in out.splitlines():
        if line and not line.startswith(" "):
            section = line.rstrip(":")
            continue
        if section == "Options" and line.startswith("  -"):
            options.update(signature_options(line))
    return options


def man_sections(page):
    """The rendered page as {section: {subsection or "": [lines]}}."""
    env = dict(os.environ, MANWIDTH="200")
    env.pop("MAN_KEEP_FORMATTING", None)
    text = subprocess.run(["man", "-l", page], capture_output=True, text=True, env=env,
                          check=True).stdout
    sections = {}
    section, sub = None, ""
    for line in text.splitlines():
        if re.match(r"^[A-Z][A-Z ]+$", line):
            section, sub = line.strip(), ""
            sections.setdefault(section, {})
        elif section and re.match(r"^   \S", line):
            sub = line.strip()
        elif section:
            sections[section].setdefault(sub, []).append(line)
    return sections


def man_options(lines):
    options = set()
    for line in lines:
        if re.match(r"^       -", line):
            options.update(signature_options(line))
    return options


def readme_options():
    """The options of the README's `kablotz [options]` block."""
    readme = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "README.md")
    options = set()
    inside = False
    with open(readme, encoding="utf-8") as f:
        for line in f:
            if line.startswith("kablotz [options]"):
                inside = True
            elif inside and line.startswith("```"):
                break
            elif inside and line.startswith("  -"):
                options.update(signature_options(line))
    return options


def main():
    build = sys.argv[1]
    failures = []

    def compare(what, in_help, in_man, other="the man page"):
        if in_help != in_man:
            failures.append(f"{what}: only in --help: {sorted(in_help - in_man)}, "
                            f"only in {other}: {sorted(in_man - in_help)}")
        elif not in_help:
            failures.append(f"{what}: no options found")

    for program, commands in (("kablotz", [None]),
                              ("kistel", [None, "list", "add", "remove", "extract", "cat", "verify"]),
                              ("anmtool", [None, "encode", "decode", "info"])):
        page = os.path.join(build, "man", program + ".1.gz")
        sections = man_sections(page)
        for needed in ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS"]:
            if needed not in sections:
                failures.append(f"{program}.1: no {needed} section")
        for command in commands:
            argv = [os.path.join(build, program)] + ([command] if command else [])
            if command:
                in_man = man_options(sections.get("COMMANDS", {}).get(command, []))
            else:
                in_man = man_options(sum(sections.get("OPTIONS", {}).values(), []))
            compare(" ".join([program] + ([command] if command else [])), help_options(argv),
                    in_man)
    compare("README's kablotz options", help_options([os.path.join(build, "kablotz")]),
            readme_options(), "the README")
    for needed in ["KEYS", "FILES", "ENVIRONMENT"]:
        if needed not in man_sections(os.path.join(build, "man", "kablotz.1.gz")):
            failures.append(f"kablotz.1: no {needed} section")

    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print("man pages: the options of kablotz, kistel and anmtool agree with --help")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
