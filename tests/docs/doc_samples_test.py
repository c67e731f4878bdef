#!/usr/bin/env python3
"""The folder that doc_samples.py runs a scenario in: it holds what the
repository holds, and nothing else of the reader's checkout.

A reader who followed the pages has folders of their own in the checkout
(myapp/ of the check tool's page, dist/ of the packages): a scenario that
saw them would read their files and write through them into the checkout.

Usage: doc_samples_test.py
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doc_samples  # noqa: E402


def make_checkout(top):
    """A git checkout with two tracked entries, the checkout's Wine folder
    (ignored), a build folder, and what a reader left there."""
    os.makedirs(os.path.join(top, "docs"))
    for path in ("README.md", "docs/hosts.md", ".gitignore"):
        with open(os.path.join(top, path), "w", encoding="utf-8") as file:
            file.write("/.wine/\n/build*/\n/dist/\n" if path == ".gitignore" else "# page\n")
    for folder in (".wine/prefix", "build", "dist", "myapp"):
        os.makedirs(os.path.join(top, folder))
    with open(os.path.join(top, "myapp", "RunInfo.ini"), "w", encoding="utf-8") as file:
        file.write("[TraceSet]\nTraceLevel=0\n")
    subprocess.run(["git", "init", "-q", top], check=True)
    subprocess.run(["git", "-C", top, "add", "README.md", "docs", ".gitignore"], check=True)


def main():
    if shutil.which("git") is None:
        print("PRELTATRACE-SKIP: git not installed")
        return 0
    failures = []
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "source")
        make_checkout(source)
        folder = os.path.join(work, "scenario")
        doc_samples.link_checkout(source, os.path.join(source, "build"), folder, windows=False)
        entries = sorted(os.listdir(folder))
        expected = sorted([".gitignore", ".wine", "README.md", "build", "build-demo", "docs"])
        if entries != expected:
            failures.append(f"the scenario's folder holds {entries}, expected {expected}")
        for name in (".wine", "docs"):
            link = os.path.join(folder, name)
            if os.path.realpath(link) != os.path.realpath(os.path.join(source, name)):
                failures.append(f"{name} is not the checkout's")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
