#!/usr/bin/env python3
"""Fails when units of the project include each other, directly or round a loop, or when a unit
includes one on a higher level of the folder order. A unit is a header with its source
(x.hpp + x.cpp); tests and their helpers are left out, since they may reach anywhere.

Run with --self-test to check that a planted climbing include and a planted loop are caught."""

import re
import sys
from pathlib import Path

ROOT = Path(sys.argv[1]) if len(sys.argv) > 1 and sys.argv[1] != "--self-test" \
    else Path(__file__).resolve().parent.parent
LAYERS = ["platform", "runner", "snapshot", "tests", "vask"]
# Lowest first: a unit may include units of its own level and of the levels below. A folder's level
# holds its files, not its subfolders.
ORDER = [
    # A system family's folder implements headers of the platform folder.
    ["platform", "platform/linux", "platform/posix"],
    ["vask"],
    ["runner"],
    ["runner/settings"],
    ["runner/cli"],
    ["runner/report"],
    ["runner/execution"],
    ["runner/main"],
    ["snapshot/settings"],
    ["snapshot/compare"],
    ["snapshot/tool"],
    ["snapshot/store"],
    ["snapshot/formats/directory"],
    ["tests"],
]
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


def level_of(unit: str) -> int:
    for level, places in reversed(list(enumerate(ORDER))):
        if unit in places:
            return level
    folder = unit.rsplit("/", 1)[0]
    for level, places in enumerate(ORDER):
        if folder in places:
            return level
    raise SystemExit(f"{unit} lies in a folder the order does not place")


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


def problems_of(graph):
    problems = [" <-> ".join(c) for c in cycles(graph)]
    for unit, targets in sorted(graph.items()):
        problems += [f"{unit} includes {t}, which lies higher in the folder order"
                     for t in sorted(targets) if level_of(t) > level_of(unit)]
    if not graph:
        problems.append(f"no sources found under {ROOT}")
    return problems


def self_test():
    """The check must catch an include that climbs the order and a loop within one folder."""
    graph = {
        "platform/file": {"runner/failure"},
        "runner/failure": {"runner/notice"},
        "runner/notice": {"runner/failure"},
        "runner/execution/worker": {"runner/report/output", "runner/failure"},
        "runner/report/output": set(),
    }
    found = problems_of(graph)
    expected = ["runner/failure <-> runner/notice",
                "platform/file includes runner/failure, which lies higher in the folder order"]
    if found != expected:
        print(f"expected {expected}, found {found}")
        return 1
    print("a planted climb and a planted loop are both caught")
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    graph = include_graph()
    problems = problems_of(graph)
    for problem in problems:
        print(problem)
    print(f"{len(graph)} units checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
