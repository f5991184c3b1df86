#!/usr/bin/env python3
"""The web page in a real browser: build/web/ served on 127.0.0.1, each fixture image
opened with ?image= in headless Chromium, and what the page shows compared with what
the tools print for the same image: IMGDIR's listing and its errors, IMGCHECK's
findings and the titles of its SVG map's cells, the bytes of every file IMGGET saves
(as the C64 loads it, and with -p in its container) and a G64 image's D64 from IMGCONV.
Also opened from the folder itself (file://). Exits 77 (skipped) where the page was
not built or Chromium is missing.
Usage: web_page_test.py BUILD_DIR"""

import base64
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_page  # noqa: E402

build = os.path.abspath(sys.argv[1])
web = os.path.join(build, "web")
if not os.path.exists(os.path.join(web, "page.js")) or not web_page.find_chromium():
    print("skipped: the web page is not built (emscripten) or chromium is missing")
    sys.exit(77)

tool = {name: os.path.join(build, name.lower(), name) for name in ("IMGDIR", "IMGCHECK", "IMGGET", "IMGCONV")}
# The tools show the C64's glyphs in a UTF-8 locale, as the page does.
env = dict(os.environ, LC_ALL="C.UTF-8")
folder = tempfile.mkdtemp(prefix="web-page-test-")
failures = []
compared = {"lines": 0, "titles": 0, "files": 0}


def run(name, *words, cwd=None):
    done = subprocess.run([tool[name], "-q", *words], cwd=cwd or folder, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, check=False)
    return done.stdout.decode("utf-8"), done.stderr.decode("utf-8")


def lines(text):
    return text.splitlines()


def saved_files(image, *options):
    out = tempfile.mkdtemp(dir=folder)
    run("IMGGET", *options, "-d", out, image)
    files = {}
    for name in os.listdir(out):
        with open(os.path.join(out, name), "rb") as f:
            files[name] = f.read()
    return files


def link_bytes(link):
    return base64.b64decode(link["href"].split(",", 1)[1])


def expect(image, what, got, wanted):
    if got != wanted:
        failures.append("%s: %s differs\n  page:  %r\n  tools: %r" % (image, what, got, wanted))


def settled_page(name):
    """The page with the image open, once it has settled: a browser under load may
    dump it before, and is then asked again."""
    for budget in (20000, 60000, 120000):
        page = web_page.Page(web_page.dump_dom(server.url("index.html?image=" + name), budget))
        if page.text.get("status", "").endswith("opened"):
            return page
    failures.append("%s: the page never settled: %r" % (name, page.text.get("status")))
    return page


def check(image):
    page = settled_page(image)
    listing, listing_errors = run("IMGDIR", image)
    findings, check_errors = run("IMGCHECK", image)
    # The lines both tools write to standard error (a refusal is the same line), once.
    errors = list(dict.fromkeys(lines(listing_errors) + lines(check_errors)))
    expect(image, "the errors", lines(page.text.get("messages", "")), errors)
    if not listing:
        expect(image, "a listing", page.text.get("listing", ""), "")
        return
    expect(image, "the listing", page.text["listing"], listing)
    expect(image, "the findings", page.text["findings"], findings)
    svg, _ = run("IMGCHECK", "--svg", "-", image)
    titles = [t for t in re.findall(r"<title>([^<]*)</title>", svg)]
    titles = [t.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", '"').replace("&amp;", "&")
              for t in titles]
    expect(image, "the map's titles", page.titles, titles)
    compared["lines"] += len(lines(listing)) + len(lines(findings))
    compared["titles"] += len(titles)
    wanted = saved_files(image)
    wanted.update(saved_files(image, "-p"))
    saves = {link["name"]: link_bytes(link) for link in page.links if "saves" in link["in"]}
    expect(image, "the saved files' names", sorted(saves), sorted(wanted))
    for name in sorted(set(saves) & set(wanted)):
        expect(image, "the bytes of " + name, saves[name], wanted[name])
        compared["files"] += 1
    d64 = [link for link in page.links if "d64" in link["in"]]
    if image.endswith(".g64"):
        target = os.path.join(tempfile.mkdtemp(dir=folder), "decoded.d64")
        run("IMGCONV", image, target)
        with open(target, "rb") as f:
            expect(image, "the D64 image", [link_bytes(link) for link in d64], [f.read()])
    else:
        expect(image, "a D64 link", d64, [])


try:
    shutil.copy(os.path.join(web, "index.html"), folder)
    shutil.copy(os.path.join(web, "page.js"), folder)
    subprocess.run([os.path.join(build, "tests", "make_web_images"), folder], check=True)
    images = sorted(n for n in os.listdir(folder) if not n.endswith((".html", ".js")) and n != "huge.d64")
    server = web_page.Server(folder)
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for future in [pool.submit(check, image) for image in images]:
            future.result()

    # A file of 16 MB is refused with a line, before the library sees it.
    page = settled_page("huge.d64")
    expect("huge.d64", "the refusal", page.text.get("messages"),
           "ERROR: huge.d64 is 16,777,216 bytes: the page opens files of less than 16 MB\n")
    # A name on another server, or none that is there: a line, never a blank page.
    for name, wanted in [("http://example.invalid/x.d64", "is not on this server"),
                         ("missing.d64", "cannot be fetched: 404")]:
        page = settled_page(name)
        if wanted not in page.text.get("messages", ""):
            failures.append("%s: no line saying it %s: %r" % (name, wanted, page.text.get("messages")))
    # From the folder itself: the library is in the script, nothing is fetched.
    page = web_page.Page(web_page.dump_dom("file://" + os.path.join(folder, "index.html")))
    expect("file://", "the status", page.text.get("status"), "Ready: drop an image.")
    server.close()
finally:
    shutil.rmtree(folder, ignore_errors=True)

for failure in failures:
    print(failure)
print("%d images checked (%d lines, %d map titles, %d saved files), %d differences" %
      (len(images) + 1, compared["lines"], compared["titles"], compared["files"], len(failures)))
sys.exit(1 if failures else 0)
