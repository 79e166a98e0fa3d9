#!/usr/bin/env python3
"""Fails when units of the project include each other, directly or round a loop, or when the
platform layer includes anything above it. A unit is a header with its source (x.hpp + x.cpp);
tests and their helpers are left out, since they may reach anywhere."""

import re
import sys
from pathlib import Path

ROOT = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent
LAYERS = ["platform", "runner", "tests", "vask"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def is_test(path: Path) -> bool:
    return "test" in path.stem or "e2e" in path.parts or "testdata" in path.parts


def unit_of(relative: str) -> str:
    return relative.rsplit(".", 1)[0]


def include_graph():
    graph = {}
    for layer in LAYERS:
        for path in sorted((ROOT / layer).rglob("*")):
            if path.suffix not in (".hpp", ".cpp") or is_test(path):
                continue
            unit = unit_of(path.relative_to(ROOT).as_posix())
            targets = graph.setdefault(unit, set())
            for included in INCLUDE.findall(path.read_text(encoding="utf-8")):
                # Public headers include their neighbours relative to themselves.
                beside = path.parent / included
                if beside.exists():
                    included = beside.resolve().relative_to(ROOT.resolve()).as_posix()
                if (ROOT / included).exists() and not is_test(Path(included)):
                    target = unit_of(included)
                    if target != unit:
                        targets.add(target)
    return graph


def cycles(graph):
    """Strongly connected components of more than one unit (Tarjan, iteratively)."""
    index, low, on_stack, stack, found, counter = {}, {}, set(), [], [], [0]
    for start in graph:
        if start in index:
            continue
        work = [(start, iter(sorted(graph.get(start, ()))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph.get(child, ())))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))
    return found


def main():
    graph = include_graph()
    problems = [" <-> ".join(c) for c in cycles(graph)]
    for unit, targets in sorted(graph.items()):
        if unit.startswith("platform/"):
            problems += [f"{unit} includes {t} above the platform layer"
                         for t in sorted(targets) if not t.startswith("platform/")]
    if not graph:
        problems.append(f"no sources found under {ROOT}")
    for problem in problems:
        print(problem)
    print(f"{len(graph)} units checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
