#!/usr/bin/env python3
"""Plants slips one at a time in a copy of the tree and tells which ones the unit tests catch.

Each slip of the list (tools/slips.txt by default) names a file, a text that must occur in it
exactly once and its replacement. The tree is copied to a scratch folder (only files that changed
since the last run are written again, so builds stay incremental); the clean copy is built and
must pass; then each slip is applied alone, the copy is rebuilt and the tests run, and the file
is put back. A slip whose text no longer occurs exactly once is reported as stale, one that does
not compile as broken; neither counts in the share.

    tools/slips.py [--slips FILE] [--work DIR] [--only N,N...] [--timeout SECONDS] [--check]
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FOLDERS = ("shell", "platform", "widgets", "editor", "viewer")
JOBS = "8"


class Slip:
    def __init__(self, number, description, path, find, replace):
        self.number = number
        self.description = description
        self.path = path
        self.find = find
        self.replace = replace


def read_slips(path):
    """Blocks of "== description", the file, "- " lines (the text) and "+ " lines (its
    replacement); several lines of either kind are joined by line breaks."""
    slips, block = [], None

    def finish():
        if block is None:
            return
        description, file, find, replace, line = block
        if file is None or not find:
            sys.exit(f"{path}:{line}: slip without a file or a text to find")
        slips.append(Slip(len(slips) + 1, description, file, "\n".join(find), "\n".join(replace)))

    with open(path, encoding="utf-8") as text:
        for number, raw in enumerate(text, 1):
            line = raw.rstrip("\n")
            if line.startswith("== "):
                finish()
                block = [line[3:].strip(), None, [], [], number]
            elif not line.strip() or line.startswith("#"):
                continue
            elif block is None:
                sys.exit(f"{path}:{number}: text before the first '== ' line")
            elif line == "-" or line.startswith("- "):
                block[2].append(line[2:])
            elif line == "+" or line.startswith("+ "):
                block[3].append(line[2:])
            elif block[1] is None:
                block[1] = line.strip()
            else:
                sys.exit(f"{path}:{number}: expected '- ' or '+ '")
    finish()
    return slips


def tree_files():
    """The files of the tree as git sees them, tracked or new (ignored ones left out)."""
    listed = subprocess.run(["git", "-C", TOP, "ls-files", "-co", "--exclude-standard", "-z"],
                            check=True, capture_output=True).stdout.decode()
    return sorted(name for name in listed.split("\0") if name and os.path.isfile(
        os.path.join(TOP, name)))


def sync_copy(src):
    """Makes src hold the tree: writes the files whose bytes differ, removes those that went."""
    wanted = set(tree_files())
    for name in wanted:
        source, target = os.path.join(TOP, name), os.path.join(src, name)
        with open(source, "rb") as f:
            data = f.read()
        if os.path.isfile(target):
            with open(target, "rb") as f:
                if f.read() == data:
                    continue
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(data)
        shutil.copymode(source, target)
    for folder, _, names in os.walk(src):
        for name in names:
            full = os.path.join(folder, name)
            if os.path.relpath(full, src) not in wanted:
                os.remove(full)


def run(command, cwd, timeout, env=None):
    """Runs command in its own process group; (status, output), status None on a timeout."""
    process = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, start_new_session=True)
    try:
        out, _ = process.communicate(timeout=timeout)
        return process.returncode, out.decode(errors="replace")
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        out, _ = process.communicate()
        return None, out.decode(errors="replace")


def build(build_dir, timeout):
    status, out = run(["cmake", "--build", build_dir, "-j" + JOBS], build_dir, timeout)
    return status == 0, out


def run_tests(build_dir, scratch, timeout):
    """(passed, names of the failed tests); every test gets its own share of the timeout."""
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    os.chmod(scratch, 0o755)  # the unprivileged sessions make their folders in here
    env = dict(os.environ, TMPDIR=scratch)
    per_test = str(max(10, min(timeout, 120)))
    status, out = run(["ctest", "-j" + JOBS, "--timeout", per_test], build_dir, timeout, env)
    failed = []
    if "The following tests FAILED:" in out:
        tail = out.split("The following tests FAILED:", 1)[1]
        failed = re.findall(r"^\s*\d+ - (\S+)", tail, re.M)
    if status is None:
        failed.append("(the run timed out)")
    shutil.rmtree(scratch, ignore_errors=True)
    return status == 0, failed


def folder_of(slip):
    return slip.path.split("/", 1)[0]


def check(slips):
    """Tells which slips no longer match the tree, without building anything."""
    for slip in slips:
        path = os.path.join(TOP, slip.path)
        found = open(path, encoding="utf-8").read().count(slip.find) if os.path.isfile(
            path) else 0
        if found != 1:
            print(f"stale  {slip.number:3}  {slip.path}: {slip.description} (found {found})")
    print(f"slips: {len(slips)} in the list")


def prepare(src, build_dir, scratch, work, timeout):
    """Brings the copy up to date, builds it and runs its tests, which must pass."""
    os.makedirs(src, exist_ok=True)
    sync_copy(src)
    status, out = run(["cmake", "-S", src, "-B", build_dir, "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                       "-DKORVANE_WINDOW=OFF", "-DKORVANE_BENCH=OFF"], work, timeout)
    if status != 0:
        sys.exit("slips: cmake failed\n" + out)
    built, out = build(build_dir, 2 * timeout)
    if not built:
        sys.exit("slips: the clean tree does not build\n" + out[-4000:])
    passed, failed = run_tests(build_dir, scratch, timeout)
    if not passed:
        sys.exit("slips: the clean tree fails its tests: " + ", ".join(failed))


def plant(slip, src, build_dir, scratch, timeout):
    """Applies one slip, builds, runs the tests and puts the file back: (verdict, detail)."""
    target = os.path.join(src, slip.path)
    if not os.path.isfile(target):
        return "stale", "no such file"
    with open(target, "rb") as f:
        original = f.read()
    found = original.decode("utf-8").count(slip.find)
    if found != 1:
        return "stale", f"the text occurs {found} times"
    try:
        with open(target, "wb") as f:
            f.write(original.decode("utf-8").replace(slip.find, slip.replace).encode())
        built, out = build(build_dir, 2 * timeout)
        if not built:
            errors = [line for line in out.splitlines() if "error" in line]
            return "broken", errors[0] if errors else "build failed"
        passed, failed = run_tests(build_dir, scratch, timeout)
        if passed:
            return "missed", ""
        shown = ", ".join(failed[:3]) + (" ..." if len(failed) > 3 else "")
        return "caught", f"{len(failed)} failed: {shown}"
    finally:
        with open(target, "wb") as f:
            f.write(original)


def report(results):
    """The share caught, by folder and in all, and the slips missed."""
    counted = [r for r in results if r[1] in ("caught", "missed")]
    caught = [r for r in counted if r[1] == "caught"]
    print()
    for folder in FOLDERS:
        mine = [r for r in counted if folder_of(r[0]) == folder]
        if mine:
            got = sum(r[1] == "caught" for r in mine)
            print(f"{folder + '/':10} {got:3} of {len(mine):3} caught")
    others = [r for r in results if r[1] in ("stale", "broken")]
    share = 100.0 * len(caught) / len(counted) if counted else 0.0
    print(f"slips: {len(caught)} of {len(counted)} caught ({share:.0f}%)"
          + (f"; {len(others)} stale or broken, not counted" if others else ""))
    for slip, verdict, _ in results:
        if verdict == "missed":
            print(f"  missed {slip.number}: {slip.path}: {slip.description}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--slips", default=os.path.join(TOP, "tools", "slips.txt"))
    parser.add_argument("--work", default="/tmp/korvane-slips",
                        help="scratch folder for the copy and its build (kept between runs)")
    parser.add_argument("--only", default="", help="slip numbers to run, e.g. 3,7,12")
    parser.add_argument("--check", action="store_true",
                        help="only tell which slips are stale, without building anything")
    parser.add_argument("--timeout", type=int, default=300,
                        help="seconds for one slip's test run (and for each build, twice that)")
    args = parser.parse_args()

    slips = read_slips(args.slips)
    if args.only:
        chosen = {int(n) for n in args.only.split(",")}
        slips = [s for s in slips if s.number in chosen]
    if args.check:
        check(slips)
        return
    src, build_dir = os.path.join(args.work, "src"), os.path.join(args.work, "build")
    scratch = os.path.join(args.work, "tmp")
    prepare(src, build_dir, scratch, args.work, args.timeout)
    results = []  # (slip, "caught" | "missed" | "stale" | "broken", detail)
    for slip in slips:
        start = time.monotonic()
        verdict, detail = plant(slip, src, build_dir, scratch, args.timeout)
        results.append((slip, verdict, detail))
        print(f"{verdict:6} {slip.number:3}  {slip.path}: {slip.description}"
              f"{'  (' + detail + ')' if detail else ''}  [{time.monotonic() - start:.0f} s]",
              flush=True)
    report(results)


if __name__ == "__main__":
    main()
