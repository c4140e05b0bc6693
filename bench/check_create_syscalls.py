#!/usr/bin/env python3
"""Reads an strace log of one "Create playlists" and checks how every file was written.

    python3 bench/check_create_syscalls.py LOG EXPECTED_FILES

A file written means opened for writing. Logs written with strace -y name the folder of every
descriptor, so files opened relative to an open folder are told apart by their full paths. Each must be opened for writing once, flushed with
exactly one fsync (or fdatasync) after its last write and before it is closed, and closed
before the next file is opened for writing. Nothing may be renamed or removed. Prints one
JSON object with the counts and the faults; exits 1 when there is a fault.
"""

import json
import re
import sys

CALL = re.compile(r"^(?:\[pid\s+)?(\d+)\]?\s+(\w+)\((.*)\)\s+=\s+(-?\d+|\?)")
PATH = re.compile(r'"((?:[^"\\]|\\.)*)"')
WRITE_FLAGS = ("O_WRONLY", "O_RDWR")
# A descriptor as strace -y shows it: "3</media/AQUA/SYSTEM>".
FD = re.compile(r"^\s*(-?\d+)(?:<(.*?)>)?")


def fd_of(text):
    return int(FD.match(text).group(1))


def opened_path(name, args):
    """The path an open names; an openat relative to a folder descriptor is joined to it."""
    paths = PATH.findall(args)
    if not paths:
        return None
    path = paths[0]
    if name == "openat" and not path.startswith("/"):
        folder = FD.match(args)
        if folder and folder.group(2):
            return folder.group(2) + "/" + path
    return path


def parse(lines):
    pending = {}
    for line in lines:
        line = line.rstrip("\n")
        match = re.match(r"^(\d+)\s+(.*)$", line)
        pid, rest = (match.group(1), match.group(2)) if match else ("0", line)
        if rest.endswith("<unfinished ...>"):
            pending[pid] = rest[: -len("<unfinished ...>")]
            continue
        resumed = re.match(r"^<\.\.\. \w+ resumed>(.*)$", rest)
        if resumed and pid in pending:
            rest = pending.pop(pid) + resumed.group(1)
        call = CALL.match(f"{pid} {rest}")
        if call:
            yield call.group(2), call.group(3), call.group(4)


def check(lines, expected_files):
    fds = {}  # fd -> path, for files opened for writing
    opened = {}  # path -> times opened for writing
    flushed = {}  # path -> fsyncs
    dirty = set()  # paths written since their last flush
    faults = []
    current = None
    renames = unlinks = writes = 0
    for name, args, result in parse(lines):
        if name in ("open", "openat", "creat") and result not in ("?",) and int(result) >= 0:
            path = opened_path(name, args)
            if path is None:
                continue
            if name == "creat" or any(flag in args for flag in WRITE_FLAGS):
                if current is not None:
                    faults.append(f"{path} opened for writing while {current} is still open")
                current = path
                opened[path] = opened.get(path, 0) + 1
                fds[int(result)] = path
        elif name in ("write", "pwrite64", "writev", "pwritev", "pwritev2"):
            fd = fd_of(args)
            if fd in fds:
                writes += 1
                dirty.add(fds[fd])
        elif name in ("fsync", "fdatasync"):
            fd = fd_of(args)
            if fd in fds:
                path = fds[fd]
                flushed[path] = flushed.get(path, 0) + 1
                dirty.discard(path)
        elif name == "close":
            fd = fd_of(args)
            if fd in fds:
                path = fds.pop(fd)
                if path in dirty:
                    faults.append(f"{path} closed with writes not flushed")
                if current == path:
                    current = None
        elif name in ("rename", "renameat", "renameat2"):
            renames += 1
        elif name in ("unlink", "unlinkat"):
            unlinks += 1
    for path, count in opened.items():
        if count != 1:
            faults.append(f"{path} opened for writing {count} times")
        if flushed.get(path, 0) != 1:
            faults.append(f"{path} flushed {flushed.get(path, 0)} times")
    if renames:
        faults.append(f"{renames} renames")
    if unlinks:
        faults.append(f"{unlinks} removals")
    if len(opened) != expected_files:
        faults.append(f"{len(opened)} files written, {expected_files} expected")
    return {
        "files_written": len(opened),
        "expected_files": expected_files,
        "opens_for_writing": sum(opened.values()),
        "fsyncs": sum(flushed.values()),
        "writes": writes,
        "renames": renames,
        "removals": unlinks,
        "faults": faults,
    }


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[0], encoding="utf-8", errors="replace") as log:
        report = check(log, int(argv[1]))
    print(json.dumps(report, ensure_ascii=False))
    return 1 if report["faults"] else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
