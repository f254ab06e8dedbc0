#!/usr/bin/env python3
"""Fails on a capturing lambda written inside a co_await expression.

GCC 12 destroys such a closure twice (its captures are freed twice), so the lambda is named
on a line of its own and moved into the awaited call instead.
"""
import pathlib
import re
import sys

LAMBDA = re.compile(r'\[([^\[\]]*)\]\s*(\([^)]*\))?\s*(mutable\s*)?(->[^{]*)?\{')


def awaited_expression(text, start):
    depth = 0
    for end in range(start, len(text)):
        ch = text[end]
        if ch in '([{':
            depth += 1
        elif ch in ')]}':
            depth -= 1
            if depth < 0:
                return text[start:end]
        elif ch == ';' and depth == 0:
            return text[start:end]
    return text[start:]


def owned_captures(capture_list):
    captures = [c.strip() for c in capture_list.split(',') if c.strip()]
    return [c for c in captures if c not in ('this', '&', '*this') and not c.startswith('&')]


def main(roots):
    faults = []
    for root in roots:
        for path in sorted(pathlib.Path(root).rglob('*.cpp')):
            text = path.read_text(encoding='utf-8', errors='replace')
            for found in re.finditer(r'\bco_await\b', text):
                for closure in LAMBDA.finditer(awaited_expression(text, found.end())):
                    if owned_captures(closure.group(1)):
                        line = text.count('\n', 0, found.start()) + 1
                        faults.append(f'{path}:{line}: name the lambda before co_await')
                        break
    print('\n'.join(faults) or 'no capturing lambda inside a co_await expression')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
