#!/usr/bin/env python3
"""Every relative link of the guides leads somewhere: the file or folder it names exists, and an
anchor (#...) is a heading of that file, as the repository's web view makes anchors of headings.

Usage: check_links.py SOURCE_DIR. Prints each broken link as FILE:LINE: TARGET and exits 1 when
there is any."""
import pathlib
import re
import sys

LINK = re.compile(r'!?\[[^\]]*\]\(([^)\s]+)\)')
HEADING = re.compile(r'^(#{1,6}) +(.*?) *#*$')


def prose_lines(path):
    """The file's lines outside fenced code, with inline code blanked, and their numbers."""
    fenced = False
    for number, line in enumerate(path.read_text(encoding='utf-8').split('\n'), 1):
        if line.lstrip().startswith('```'):
            fenced = not fenced
            continue
        if not fenced:
            yield number, re.sub(r'`[^`]*`', '``', line)


def anchors(path):
    """The anchors of a Markdown file's headings: lower case, punctuation dropped, spaces as
    hyphens, and a count added to a repeated one."""
    seen = {}
    result = set()
    for _, line in prose_lines(path):
        match = HEADING.match(line)
        if not match:
            continue
        text = re.sub(r'\[([^\]]*)\]\([^)]*\)', r'\1', match.group(2)).replace('`', '')
        slug = re.sub(r'[^\w\- ]', '', text.lower()).replace(' ', '-')
        count = seen.get(slug, 0)
        seen[slug] = count + 1
        result.add(slug if count == 0 else f'{slug}-{count}')
    return result


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    guides = sorted(list(root.glob('*.md')) + list(root.glob('docs/*.md')) + list(root.glob('examples/*/*.md')))
    broken = []
    for guide in guides:
        for number, line in prose_lines(guide):
            for target in LINK.findall(line):
                if re.match(r'^[a-z]+:', target):
                    continue  # a web address, not a file of the tree
                name, _, anchor = target.partition('#')
                path = (guide.parent / name).resolve() if name else guide
                if not path.exists() or root not in path.parents and path != root:
                    broken.append(f'{guide.relative_to(root)}:{number}: {target} (no such file in the tree)')
                elif anchor and (path.suffix != '.md' or anchor not in anchors(path)):
                    broken.append(f'{guide.relative_to(root)}:{number}: {target} (no such heading)')
    for line in broken:
        print(line)
    print(f'{len(guides)} guides read, {len(broken)} broken links')
    return 1 if broken else 0


if __name__ == '__main__':
    sys.exit(main())
