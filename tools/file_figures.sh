#!/usr/bin/env bash
# Measures what files cost korvane-headless (built optimised, as for the benchmarks): peak resident
# memory and time for maps of every size and kind (a 1 GiB sparse map, /dev/zero, a FIFO fed
# without end), the write calls of a 500-wall save and of 100 of them, and the start-up in a
# folder of 10,000 maps beside an empty one. A figure, not a test: nothing here passes or fails.
#
#   tools/file_figures.sh [--binary PATH]   PATH: another korvane-headless to measure instead
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/packages.sh" strace time util-linux python3 cmake make g++ libsdl2-dev libpng-dev >/dev/null

binary=""
if [ "${1:-}" = "--binary" ]; then
  binary=$(realpath "$2")
else
  build=${KORVANE_BENCH_BUILD:-$top/build-bench}
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DKORVANE_TESTS=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" --target korvane-headless >/dev/null
  binary=$build/korvane-headless
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
python3 - "$binary" "$scratch" <<'EOF'
import os, re, statistics, subprocess, sys, time

binary, scratch = sys.argv[1], sys.argv[2]
QUIT = "key \\e\nhold 1\nkey x\n"

def click(x, y):
    return "move %d %d\npress left\nhold 12\nrelease left\nhold 12\n" % (x, y)

SHOW = "move 600 400\npress right\nhold 12\nrelease right\nhold 12\n"  # the load hides the window
SAVE = click(77, 107)

def folder(name):
    path = os.path.join(scratch, name)
    os.makedirs(path, exist_ok=True)
    return path

def script(text):
    path = os.path.join(scratch, "script-%d.txt" % abs(hash(text)))
    with open(path, "w") as out:
        out.write(text)
    return path

def run(where, text, args=(), prefix=(), guarded=False):
    """Runs one session; its peak resident memory in MB (from GNU time, whose own small process
    is the one forked), its wall time in ms and its exit status (-9: killed after 60 seconds)."""
    usage = os.path.join(scratch, "usage.txt")
    command = ["/usr/bin/time", "-f", "%M", "-o", usage] if guarded else []
    # A program that took in a file without end must not take the machine with it: 2 GiB of
    # address space at most (it then fails with "Out of memory").
    if guarded:
        command = ["prlimit", "--as=%d" % (2 << 30), "--"] + command
    command += list(prefix) + [binary, "--script", script(text), "--"] + list(args)
    start = time.perf_counter()
    child = subprocess.Popen(command, cwd=where, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        code = child.wait(timeout=60)
    except subprocess.TimeoutExpired:
        os.killpg(child.pid, 9)  # the wrappers and the program under them
        code = child.wait()
        code = -9
    elapsed = (time.perf_counter() - start) * 1e3
    words = open(usage).read().split() if guarded else []
    rss = int(words[-1]) / 1024.0 if words and words[-1].isdigit() else float("nan")
    return rss, elapsed, code

def wall_lines(count):
    return "".join(" %d, %d,-10, %d, %d,-10\r\n" % (i % 300, i % 200, (i + 10) % 300, (i + 5) % 200)
                   for i in range(count))

maps = folder("maps")
with open(os.path.join(maps, "W500.M3D"), "w", newline="") as out:
    out.write("3D Map File v1.2\r\n" + wall_lines(500))
# A gigabyte that is nearly all hole: a real map, then a sparse stretch of zero bytes.
with open(os.path.join(maps, "HUGE.M3D"), "w", newline="") as out:
    out.write("3D Map File v1.2\r\n" + wall_lines(500))
    out.truncate(1 << 30)
os.symlink("/dev/zero", os.path.join(maps, "ZERO.M3D"))
os.symlink("/dev/urandom", os.path.join(maps, "RANDOM.M3D"))
os.mkfifo(os.path.join(maps, "STREAM.M3D"))
# The FIFO is fed walls without end for as long as the measurement runs.
feeder = subprocess.Popen(["sh", "-c", "while :; do echo ' 1, 2,-10, 3, 4,-10'; done > STREAM.M3D"],
                          cwd=maps, stderr=subprocess.DEVNULL)

print("Peak resident memory and time of a session that loads the map named and quits (the most")
print("and the median of 10; the time includes starting GNU time and prlimit)")
print()
print("| Map | Peak RSS | Time | Over the session without a map | Exit |")
print("|---|---|---|---|---|")
cases = [("none (start and quit)", ()), ("500 walls, 13 KB", ("1234567W500",)),
         ("1 GiB sparse file (500 walls, then zero bytes)", ("1234567HUGE",)),
         ("/dev/zero (a link to it)", ("1234567ZERO",)),
         ("/dev/urandom (a link to it)", ("1234567RANDOM",)),
         ("a FIFO fed walls without end", ("1234567STREAM",))]
baseline = None
for label, args in cases:
    runs = []
    while len(runs) < 10 and (not runs or runs[-1][2] != -9):  # one run only when killed
        runs.append(run(maps, QUIT, args, guarded=True))
    rss = max(r[0] for r in runs)
    ms = statistics.median(r[1] for r in runs)
    baseline = ms if baseline is None else baseline
    print("| %s | %.1f MB | %.1f ms | %+.1f ms | %s |" % (
        label, rss, ms, ms - baseline, "killed" if runs[-1][2] == -9 else runs[-1][2]))
feeder.kill()
print()

def write_calls(where, text, args):
    """The write(2) calls of a session by the file they went to, from strace."""
    trace = os.path.join(scratch, "strace.txt")
    run(where, text, args, ["strace", "-f", "-qq", "-y", "-e", "trace=write", "-o", trace])
    counts = {}
    for line in open(trace, errors="replace"):
        found = re.search(r"write\(\d+<([^>]*)>", line)
        if not found:
            continue
        path = os.path.basename(found.group(1))
        # An unnamed temporary file shows as "#INODE (deleted)".
        kind = ("the map's temporary file" if ".tmp-" in path or path.startswith("#") else
                path if path in ("FILES.$$$", "ERROR.LOG") else "other (" + path + ")")
        counts[kind] = counts.get(kind, 0) + 1
    return counts

print("write(2) calls, counted with strace")
print()
print("| Session | Calls | By file |")
print("|---|---|---|")
for label, saves in (("load a 500-wall map, save it once", 1),
                     ("load a 500-wall map, save it 100 times", 100)):
    counts = write_calls(maps, SHOW + SAVE * saves + QUIT, ("1234567W500",))
    detail = ", ".join("%s %d" % (k, v) for k, v in sorted(counts.items()))
    print("| %s | %d | %s |" % (label, sum(counts.values()), detail))
print()

many = folder("many")
for i in range(10000):
    with open(os.path.join(many, "MAP%05d.M3D" % i), "w", newline="") as out:
        out.write("3D Map File v1.2\r\n 0, 0,-10, 50, 20,-10\r\n")
empty = folder("empty")

def startup(where, runs=100):
    """Median and fastest wall time in ms of sessions in where that quit at once."""
    os.chdir(where)
    argv = [binary, "--script", script(QUIT)]
    null = os.open(os.devnull, os.O_WRONLY)
    actions = [(os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)]
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        os.waitpid(os.posix_spawn(binary, argv, os.environ, file_actions=actions), 0)
        times.append((time.perf_counter() - start) * 1e3)
    os.close(null)
    os.chdir(scratch)
    times.sort()
    return statistics.median(times), times[0]

run(many, QUIT)  # the folder's entries in the cache, as on a second start
print("Start-up to the end of a session that quits at once (median and fastest of 100)")
print()
print("| Folder | Median | Fastest |")
print("|---|---|---|")
for label, where in (("10,000 maps", many), ("empty", empty)):
    median, fastest = startup(where)
    print("| %s | %.1f ms | %.1f ms |" % (label, median, fastest))
EOF
