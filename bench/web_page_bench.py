#!/usr/bin/env python3
"""The web page opening a D81 with a full directory (296 files of 10 blocks) in
headless Chromium, from a server on 127.0.0.1: the time from the page's start to the
listing on the page (the page's script and WebAssembly, the image's fetch, the listing,
the check, the block map and the save links of every file), and the part of it from
the image's bytes to the finished page; against IMGDIR listing the same image. Also
the size of what the page loads.
Usage: bench/web_page_bench.py BUILD_DIR [RUNS]"""

import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import web_page  # noqa: E402

build = os.path.abspath(sys.argv[1])
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 11
web = os.path.join(build, "web")
if not os.path.exists(os.path.join(web, "page.js")) or not web_page.find_chromium():
    sys.exit("the web page is not built (cmake --build build --target web) or chromium is missing")

folder = tempfile.mkdtemp(prefix="web-page-bench-")
try:
    for name in ("index.html", "page.js"):
        shutil.copy(os.path.join(web, name), folder)
    subprocess.run([os.path.join(build, "bench", "make_bench_data"), "full-d81", folder, "disk.d81"], check=True)
    server = web_page.Server(folder)
    figures = []
    pattern = (r"listed ([0-9.]+) ms after the start, ([0-9.]+) ms from its bytes; "
               r"shown whole ([0-9.]+) ms after the start, ([0-9.]+) ms from its bytes")
    for _ in range(runs):
        line = web_page.console_line(server.url("index.html?image=disk.d81"), "disk.d81: listed")
        found = re.search(pattern, line or "")
        if not found:
            sys.exit("the page did not show the image: %r" % line)
        figures.append([float(found.group(n)) for n in range(1, 5)])
    page = web_page.Page(web_page.dump_dom(server.url("index.html?image=disk.d81")))
    server.close()
    lines = page.text["listing"].count("\n")

    imgdir = os.path.join(build, "imgdir", "IMGDIR")
    times = []
    for _ in range(max(runs, 51)):
        start = time.perf_counter()
        subprocess.run([imgdir, "-q", os.path.join(folder, "disk.d81")], stdout=subprocess.DEVNULL, check=True)
        times.append(time.perf_counter() - start)
    script = os.path.getsize(os.path.join(web, "page.js"))
    print("page.js (the script with its WebAssembly inside): %s bytes; index.html %s bytes" %
          (format(script, ","), format(os.path.getsize(os.path.join(web, "index.html")), ",")))
    median = [statistics.median(f[n] for f in figures) for n in range(4)]
    print("the page, a full D81 (%d lines), medians over %d runs: the listing %.0f ms after the page's start "
          "(%.0f ms from the image's bytes); the whole page (findings, block map, %d save links) %.0f ms "
          "after the start (%.0f ms from the bytes)" %
          (lines, runs, median[0], median[1], len(page.links), median[2], median[3]))
    print("IMGDIR, the same image: median %.1f ms over %d runs" % (statistics.median(times) * 1000, len(times)))
finally:
    shutil.rmtree(folder, ignore_errors=True)
