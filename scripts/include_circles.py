#!/usr/bin/env python3
"""Reports every include circle between the files of a source tree.

A file and the header of the same name (x.cpp and x.h) count as one unit: a circle is a chain of
units, each including a header of the next, that comes back to where it started. Every circle is
printed with the include lines that close it; the exit status is 1 when there is any.

Usage: include_circles.py SOURCE_ROOT
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SUFFIXES = ('.h', '.hpp', '.cpp', '.cc', '.c')


def units_and_edges(root):
    edges = {}  # unit -> {unit: [(file, line number, included path)]}
    for folder, _, names in os.walk(root):
        for name in sorted(names):
            if not name.endswith(SUFFIXES):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            unit = os.path.splitext(relative)[0]
            edges.setdefault(unit, {})
            with open(path, encoding='utf-8', errors='replace') as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    included = match.group(1)
                    candidates = [os.path.join(root, included),
                                  os.path.join(folder, included)]
                    target = next((c for c in candidates if os.path.isfile(c)), None)
                    if target is None:
                        continue  # outside the tree (a system or generated header)
                    other = os.path.splitext(os.path.relpath(target, root))[0]
                    if other != unit:
                        edges[unit].setdefault(other, []).append((relative, number, included))
    return edges


def strongly_connected(edges):
    """Tarjan's components, iteratively; only those of two units or more."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            unit, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, {})))))
                elif child in on_stack:
                    low[unit] = min(low[unit], index[child])
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[unit])
            if low[unit] == index[unit]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == unit:
                        break
                if len(component) > 1:
                    found.append(sorted(component))
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = sys.argv[1]
    edges = units_and_edges(root)
    circles = strongly_connected(edges)
    for members in circles:
        inside = set(members)
        print('include circle between ' + ', '.join(members) + ':')
        for unit in members:
            for other, lines in sorted(edges[unit].items()):
                if other in inside:
                    for file, number, included in lines:
                        print(f'  {file}:{number}: #include "{included}"')
    print(f'{len(edges)} units, {len(circles)} include circle(s)')
    return 1 if circles else 0


if __name__ == '__main__':
    sys.exit(main())
