#!/usr/bin/env python3
"""A listing a guide shows is the file it says it is, to the letter: the first fenced block of
the given language under the given heading of the guide.

Usage: check_listing.py GUIDE HEADING LANGUAGE FILE. Prints how they differ and exits 1 when
they do."""
import difflib
import sys


def listing(guide, heading, language):
    lines = open(guide, encoding='utf-8').read().split('\n')
    start = lines.index(heading)
    opening = lines.index('```' + language, start)
    closing = lines.index('```', opening + 1)
    return lines[opening + 1:closing]


def main():
    guide, heading, language, path = sys.argv[1:5]
    shown = listing(guide, heading, language)
    real = open(path, encoding='utf-8').read().split('\n')
    if real and real[-1] == '':
        real.pop()
    if shown == real:
        return 0
    sys.stdout.writelines(line + '\n' for line in difflib.unified_diff(
        real, shown, path, f'{guide} ({heading})', lineterm=''))
    return 1


if __name__ == '__main__':
    sys.exit(main())
