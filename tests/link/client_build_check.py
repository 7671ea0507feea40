#!/usr/bin/env python3
"""Builds a small client with the g++ command of docs/api.md ("Building a client") and runs it.

The command is taken from the page as written (its lines joined where they end in a backslash), run in
the source root; only the build folder (`build/` on the page), the source file and the output file are
put in for the page's placeholders. The client's run ends with its line "built as the page says".
"""
import argparse
import os
import shlex
import subprocess
import sys
import tempfile


def page_command(doc):
    with open(doc, encoding="utf-8") as f:
        lines = f.read().splitlines()
    for i, line in enumerate(lines):
        if "g++ " not in line:
            continue
        text = line
        while text.endswith("\\") and i + 1 < len(lines):
            i += 1
            text = text[:-1] + " " + lines[i]
        return shlex.split(text[text.index("g++ "):])
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--doc", required=True)
    parser.add_argument("--source-root", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source", required=True)
    args = parser.parse_args()

    command = page_command(args.doc)
    if not command:
        print(f"{args.doc}: no g++ command found")
        return 1
    with tempfile.TemporaryDirectory() as work:
        program = os.path.join(work, "my_client")
        built = []
        for word in command:
            if word == "my_client.cpp":
                word = args.source
            elif word == "my_client":
                word = program
            elif word.startswith("build/"):
                word = os.path.join(args.build_dir, word[len("build/"):])
            built.append(word)
        print("$ " + " ".join(shlex.quote(w) for w in built))
        result = subprocess.run(built, cwd=args.source_root, capture_output=True, text=True)
        sys.stdout.write(result.stdout + result.stderr)
        if result.returncode != 0:
            print(f"the page's command failed (status {result.returncode})")
            return 1
        # An empty machine root: no simulator listens there.
        root = os.path.join(work, "machine")
        os.mkdir(root)
        run = subprocess.run([program], capture_output=True, text=True, timeout=60,
                             env=dict(os.environ, VELK_MACHINE_ROOT=root))
        sys.stdout.write(run.stdout + run.stderr)
        if run.returncode != 0 or "built as the page says" not in run.stdout:
            print(f"the client built by the page's command ended with status {run.returncode}")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
