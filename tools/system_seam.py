#!/usr/bin/env python3
"""Fails when code outside the platform layer's system folders calls what only Linux or the GNU C
library gives, includes such a header, or asks with the preprocessor which system it is built
for; each finding is named by file and line. Comments and string literals are not read. Tests are
left out: they may observe with anything, and say when they skip.

Run with --self-test to check that planted uses are caught and lookalikes are not."""

import re
import sys
from pathlib import Path

# Both checks leave out the same files.
sys.path.insert(0, str(Path(__file__).resolve().parent))
from include_cycles import is_test  # noqa: E402

ROOT = Path(sys.argv[1]) if len(sys.argv) > 1 and sys.argv[1] != "--self-test" \
    else Path(__file__).resolve().parent.parent
FOLDERS = ["platform", "runner", "snapshot", "tests", "vask"]
# Where what only some systems give belongs: one folder per system family.
SEAM = ["platform/linux/"]

HEADERS = re.compile(
    r'^[ \t]*#[ \t]*include[ \t]*<(linux/[^>]+|sys/(prctl|syscall|random|epoll|signalfd|eventfd|inotify|'
    r'sendfile|fsuid|personality)\.h|malloc\.h|execinfo\.h|gnu/[^>]+)>', re.M)
# Functions count where they are called, not as members or variables of the same name.
CALLS = re.compile(
    r'(?<![\w.>])(?:::\s*)?(statx|prctl|syscall|gettid|pthread_[gs]etname_np|mremap|getrandom|'
    r'pipe2|dup3|accept4|pidfd_\w+|sigabbrev_np|sigdescr_np|mallopt|backtrace|backtrace_symbols\w*|'
    r'close_range|memfd_create|sched_getaffinity|getdents64|renameat2|copy_file_range|epoll_\w+|'
    r'signalfd|eventfd|inotify_\w+)\s*\(')
CONSTANTS = re.compile(
    r'\b(STATX_\w+|PR_SET_\w+|SYS_\w+|MADV_(?:POPULATE_\w+|HUGEPAGE|NOHUGEPAGE|DONTDUMP|DODUMP)|'
    r'MREMAP_\w+|F_[GS]ETPIPE_SZ|P_PIDFD|M_MMAP_\w+|M_TRIM_\w+|AT_EMPTY_PATH|O_PATH)\b')
SYSTEM_TEST = re.compile(
    r'^[ \t]*#[ \t]*(if|ifdef|ifndef|elif)\b.*\b(__linux__|__linux|__gnu_linux__|__GLIBC__|__APPLE__|'
    r'__MACH__|__FreeBSD__|__NetBSD__|__OpenBSD__|__sun|_WIN32|__CYGWIN__|__unix__|__musl__)\b',
    re.M)
PROC_PATH = re.compile(r'"/proc(/|")')
# Comments, and string and character literals (raw strings included), in one pass.
HIDDEN = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(\\.|[^"\\\n])*"|\'(\\.|[^\'\\\n])*\'',
                    re.S)


def blank(match: re.Match) -> str:
    # Keeps the lines where they were, so that findings name the right one.
    return re.sub(r'[^\n]', ' ', match.group(0))


def findings_in(relative: str, text: str):
    found = []
    # An include line names its header once, not the calls its name resembles.
    visible = HIDDEN.sub(blank, text)
    code = re.sub(r'^[ \t]*#[ \t]*include[^\n]*', blank, visible, flags=re.M)
    for match in HEADERS.finditer(visible):
        line = visible.count("\n", 0, match.start()) + 1
        found.append(f"{relative}:{line}: includes {match.group(1)}")
    for pattern, what in ((SYSTEM_TEST, "asks which system it is built for:"), (CALLS, "calls"),
                          (CONSTANTS, "uses")):
        for match in pattern.finditer(code):
            line = code.count("\n", 0, match.start()) + 1
            shown = match.group(2) if pattern is SYSTEM_TEST else match.group(1)
            found.append(f"{relative}:{line}: {what} {shown}")
    for match in PROC_PATH.finditer(text):
        line = text.count("\n", 0, match.start()) + 1
        found.append(f"{relative}:{line}: reads /proc")
    return found


def check(root: Path):
    problems = []
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            relative = path.relative_to(root).as_posix()
            if path.suffix not in (".hpp", ".cpp") or is_test(path):
                continue
            if any(relative.startswith(place) for place in SEAM):
                continue
            problems += findings_in(relative, path.read_text(encoding="utf-8"))
    return problems


def self_test():
    planted = (
        '#include <sys/prctl.h>\n'
        '#ifdef __linux__\n'
        'int a = ::syscall(SYS_gettid);\n'
        'void f() { pipe2(fds, 0); read("/proc/self/stat"); }\n'
        '#endif\n')
    lookalikes = (
        '// statx and prctl in a comment\n'
        'const char* s = "a backtrace, mremap";\n'
        'auto r = R"x(getrandom)x";\n'
        'int pipe2_count = 0; int my_statx = 1; bool backtrace = settings.backtrace;\n'
        'void g() { config->backtrace(); }\n')
    caught = findings_in("planted.cpp", planted)
    expected = ["planted.cpp:1: includes sys/prctl.h",
                "planted.cpp:2: asks which system it is built for: __linux__",
                "planted.cpp:3: calls syscall", "planted.cpp:3: uses SYS_gettid",
                "planted.cpp:4: calls pipe2", "planted.cpp:4: reads /proc"]
    missed = findings_in("lookalikes.cpp", lookalikes)
    if sorted(caught) != sorted(expected) or missed:
        raise SystemExit(f"caught {caught}, expected {expected}; lookalikes found {missed}")
    print("planted uses are caught, lookalikes are not")


if __name__ == "__main__":
    if "--self-test" in sys.argv:
        self_test()
        sys.exit(0)
    problems = check(ROOT)
    for problem in problems:
        print(problem)
    if problems:
        raise SystemExit(f"{len(problems)} use(s) of what only some systems give, outside "
                         f"{', '.join(SEAM)}")
    print("nothing outside the system folders asks for what only some systems give")
