#!/usr/bin/python3
"""Runs the views' generated qmllint target and fails on every warning the allow-list does not
excuse. Usage: qmllint_check.py <build dir> <allow-list>

An unqualified access is reported with the name it reads ("Unqualified access to id chat" when the
name is an id declared in the same file), so the allow-list can tell Qt 6.4's blind spot for ids
across Component and delegate boundaries from a real unqualified read."""
import re
import subprocess
import sys

build, allow_file = sys.argv[1], sys.argv[2]
run = subprocess.run(["cmake", "--build", build, "--target", "velmora_ui_qmllint"], capture_output=True, text=True)
lines = (run.stdout + run.stderr).splitlines()

allowed = []
for line in open(allow_file, encoding="utf-8"):
    pattern, _, why = line.partition("  # ")
    if pattern.strip() and not line.startswith("#") and why.strip():
        allowed.append(re.compile(pattern.strip()))

ids = {}


def declared_ids(path):
    if path not in ids:
        try:
            with open(path, encoding="utf-8") as source:
                ids[path] = set(re.findall(r"^\s*id:\s*(\w+)\s*$", source.read(), re.M))
        except OSError:
            ids[path] = set()
    return ids[path]


warnings = []
for i, line in enumerate(lines):
    if not line.startswith("Warning: "):
        continue
    found = re.match(r"Warning: (.+?):\d+:\d+: Unqualified access$", line)
    if found and i + 2 < len(lines) and "^" in lines[i + 2]:
        start = lines[i + 2].index("^")
        name = re.match(r"\w*", lines[i + 1][start:]).group(0)
        kind = "id " if name in declared_ids(found.group(1)) else ""
        line = f"{line} to {kind}{name}"
    warnings.append(line)

if run.returncode != 0 and not warnings:
    print("\n".join(lines))
    print("qmllint did not run")
    sys.exit(1)
failed = [w for w in warnings if not any(p.search(w) for p in allowed)]
for warning in failed:
    print(warning)
print(f"qmllint: {len(warnings)} warnings, {len(warnings) - len(failed)} on the allow-list")
print(f"{0 if failed else 1} passed, {1 if failed else 0} failed")
sys.exit(1 if failed else 0)
