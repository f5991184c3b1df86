"""The web page in headless Chromium, for the page's test and its benchmark: a server
of a folder on 127.0.0.1, a page opened and its DOM read back once it has settled."""

import functools
import html.parser
import http.server
import os
import shutil
import subprocess
import tempfile
import threading


def find_chromium():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


class Server:
    """Serves a folder on 127.0.0.1, on a port the system picks."""

    def __init__(self, folder):
        handler = functools.partial(Quiet, directory=folder)
        self.httpd = QuietServer(("127.0.0.1", 0), handler)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path):
        return "http://127.0.0.1:%d/%s" % (self.httpd.server_port, path)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class QuietServer(http.server.ThreadingHTTPServer):
    # The page stops reading a file it refuses by its length: no trace of that.
    def handle_error(self, request, client_address):
        pass


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def chromium_command(profile, *words):
    command = [find_chromium(), "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--user-data-dir=" + profile, *words]
    if os.geteuid() == 0:
        command.insert(1, "--no-sandbox")
    return command


def console_line(url, marker, seconds=60):
    """The first line of the page's console that holds the marker, in real time (the
    page runs without the virtual clock --dump-dom needs); None if none came."""
    profile = tempfile.mkdtemp(prefix="web-page-profile-")
    browser = subprocess.Popen(chromium_command(profile, "--enable-logging=stderr", "--v=0", url),
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    timer = threading.Timer(seconds, browser.kill)
    timer.start()
    try:
        for raw in browser.stderr:
            line = raw.decode("utf-8", "replace")
            if "CONSOLE" in line and marker in line:
                return line
        return None
    finally:
        timer.cancel()
        browser.kill()
        browser.wait()
        shutil.rmtree(profile, ignore_errors=True)


def dump_dom(url, budget_ms=20000):
    """The page's DOM after it has settled, as Chromium serializes it."""
    profile = tempfile.mkdtemp(prefix="web-page-profile-")
    try:
        command = chromium_command(profile, "--virtual-time-budget=%d" % budget_ms, "--dump-dom", url)
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=300, check=False)
        return done.stdout.decode("utf-8")
    finally:
        shutil.rmtree(profile, ignore_errors=True)


class Page(html.parser.HTMLParser):
    """What a test reads of the page: the text of each element with an id, the titles
    of the block map's cells, the save links (name, href, class) and the root's data
    attributes."""

    def __init__(self, dom):
        super().__init__(convert_charrefs=True)
        self.text = {}
        self.titles = []
        self.links = []
        self.root = {}
        self._open = []  # (tag, id) of every open element
        self._in_title = False
        self._title = ""
        self.feed(dom)
        self.close()

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "html":
            self.root = attrs
        element_id = attrs.get("id")
        if element_id:
            self.text.setdefault(element_id, "")
        if tag == "a" and attrs.get("href", "").startswith("data:"):
            self.links.append({"name": attrs.get("download"), "href": attrs["href"], "class": attrs.get("class"),
                               "in": [i for _, i in self._open if i]})
        if tag == "title" and any(i == "map" for _, i in self._open):
            self._in_title = True
            self._title = ""
        if tag not in ("meta", "link", "input", "br", "img"):
            self._open.append((tag, element_id))

    def handle_endtag(self, tag):
        if tag == "title" and self._in_title:
            self.titles.append(self._title)
            self._in_title = False
        while self._open:
            open_tag, _ = self._open.pop()
            if open_tag == tag:
                break

    def handle_data(self, data):
        for _, element_id in self._open:
            if element_id:
                self.text[element_id] += data
        if self._in_title:
            self._title += data
