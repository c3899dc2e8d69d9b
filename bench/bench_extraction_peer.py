#!/usr/bin/python3
"""harvexa --extract against a peer baseline, in one run, over 200 saved real result pages (copies of
the ones in tests/fixtures/real):

  - harvexa --extract pages/s on one core (--jobs 1) and on all cores, and the ratio of the two;
  - the lxml reader (lxml_reader.py, one Python process, so one core) pages/s, and harvexa's ratio
    to it on one core;
  - removing duplicates from 1,000,000 result lines (bench_results' BM_RemoveDuplicates, in the C
    locale and in en_US).

    bench/bench_extraction_peer.py [BUILD_DIR] [RUNS]      (default: build, 5)

Each figure is the best of RUNS whole-process runs, with that run's CPU seconds (all threads), so
start-up is counted for both readers. The load average is printed before and after: other work on
the machine slows the all-cores figure first, since the scheduler shares the cores out per session.
"""

import json
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REAL_PAGES = os.path.join(SOURCE, "tests", "fixtures", "real")
PAGE_COUNT = 200
BASE_URL = "https://www.yellowpages.com/search"
NEWLINE = b"\n"


def copy_pages(folder):
    originals = sorted(name for name in os.listdir(REAL_PAGES) if name.startswith("search_") and name.endswith(".html"))
    if not originals:
        sys.exit(f"no result pages in {REAL_PAGES}")
    copies = []
    for i in range(PAGE_COUNT):
        copy = os.path.join(folder, f"page{i:03}_{originals[i % len(originals)]}")
        shutil.copyfile(os.path.join(REAL_PAGES, originals[i % len(originals)]), copy)
        copies.append(copy)
    return copies


def best_run(command, runs):
    """The shortest wall time of `runs` runs, the CPU time (user and system, all threads) of that run,
    and the output of the last (to count its lines)."""
    best = None
    output = b""
    for _ in range(runs):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        finished = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
        seconds = time.perf_counter() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        if finished.returncode != 0:
            sys.exit(f"{command[0]} failed ({finished.returncode}): {finished.stderr.decode(errors='replace')}")
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        output = finished.stdout
        if best is None or seconds < best[0]:
            best = (seconds, cpu)
    return best[0], best[1], output


def dedupe_runs(build):
    """bench_results' de-duplication of 1,000,000 lines, in each locale it measures."""
    program = os.path.join(build, "bench", "bench_results")
    environment = dict(os.environ, QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "offscreen"))
    finished = subprocess.run([program, "--benchmark_filter=BM_RemoveDuplicates", "--benchmark_format=json"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=environment, check=True)
    return json.loads(finished.stdout)["benchmarks"]


def load_average():
    return "%.2f %.2f %.2f" % os.getloadavg()


def main(arguments):
    build = os.path.abspath(arguments[0]) if arguments else os.path.join(SOURCE, "build")
    runs = int(arguments[1]) if len(arguments) > 1 else 5
    harvexa = os.path.join(build, "app", "harvexa")
    # Debian's python3-lxml belongs to the system interpreter, whichever python3 runs this script.
    python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
    reader = [python, os.path.join(SOURCE, "bench", "lxml_reader.py")]
    cores = os.cpu_count()
    print(f"load average before: {load_average()}   cores: {cores}   runs: best of {runs}")

    with tempfile.TemporaryDirectory() as folder:
        pages = copy_pages(folder)
        one_core, one_core_cpu, one_core_out = best_run(
            [harvexa, "--extract", "--jobs", "1", "--base-url", BASE_URL] + pages, runs)
        all_cores, all_cores_cpu, all_cores_out = best_run([harvexa, "--extract", "--base-url", BASE_URL] + pages, runs)
        peer, peer_cpu, peer_out = best_run(reader + ["--base-url", BASE_URL] + pages, runs)
    if all_cores_out != one_core_out:
        sys.exit("harvexa wrote other bytes on all cores than on one core")

    def rate(seconds):
        return PAGE_COUNT / seconds

    # CPU seconds show whether the work itself grew with the workers; on a busy machine the wall time
    # of all cores says little (the scheduler shares the cores out per session, not per thread).
    print(f"{'':34} {'pages/s':>9} {'CPU s':>7} {'lines':>7}")
    for name, seconds, cpu, output in (("harvexa --extract --jobs 1", one_core, one_core_cpu, one_core_out),
                                       ("lxml reader (one process)", peer, peer_cpu, peer_out),
                                       (f"harvexa --extract (all {cores} cores)", all_cores, all_cores_cpu,
                                        all_cores_out)):
        print(f"{name:34} {rate(seconds):9.1f} {cpu:7.2f} {output.count(NEWLINE):7}")
    print(f"harvexa one core / lxml one core: {peer / one_core:.2f}x   (target at least 2x)")
    print(f"harvexa all cores / one core:     {one_core / all_cores:.2f}x   (target at least 1.8x on 2 cores)")

    for run in dedupe_runs(build):
        locale = run["name"].split("/")[1]
        print(f"removing duplicates from {int(run['lines']):,} lines ({locale} locale): {run['real_time']:.0f} ms"
              f" (CPU of all threads {run['all_threads_cpu_ms']:.0f} ms), {int(run['kept']):,} kept   (target at most 1000 ms)")
    print(f"load average after: {load_average()}")


if __name__ == "__main__":
    main(sys.argv[1:])
