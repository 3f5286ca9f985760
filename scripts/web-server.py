#!/usr/bin/env python3
"""Serves the web build's site folder with the MIME types a browser needs for
WebAssembly, compressed with gzip for browsers that accept it. A file whose
name carries its content digest (haul.3f2a9c1b7d04.wasm) may be kept for
good; every other file is checked again on each visit, against its ETag, so
an unchanged one costs a "304 Not Modified" and no body.

Usage: web-server.py SITE [--host HOST] [--port PORT]
Prints "serving http://HOST:PORT/" once it listens (port 0 picks a free one).
"""
import argparse
import gzip
import hashlib
import http.server
import json
import os
import re
import sys
import threading

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".json": "application/json",
    ".png": "image/png",
    ".ico": "image/x-icon",
    ".webmanifest": "application/manifest+json",
}
DIGEST_NAME = re.compile(r"\.[0-9a-f]{12}\.[a-z]+$")


class Handler(http.server.SimpleHTTPRequestHandler):
    cache = {}
    lock = threading.Lock()

    def log_message(self, fmt, *args):
        if os.environ.get("HAUL_SERVE_QUIET") != "1":
            super().log_message(fmt, *args)

    def account(self, path, status, sent):
        """With HAUL_SERVE_LOG set, one JSON line per answer: what was asked
        for, the status, the body bytes sent (what a visit costs), and
        whether the request carried a validator (If-None-Match)."""
        log = os.environ.get("HAUL_SERVE_LOG")
        if log:
            asked = bool(self.headers.get("If-None-Match"))
            line = json.dumps({"path": path, "status": status, "bytes": sent, "validator": asked})
            with self.lock, open(log, "a") as f:
                f.write(line + "\n")

    def do_GET(self):
        self.send_file(with_body=True)

    def do_HEAD(self):
        self.send_file(with_body=False)

    def send_file(self, with_body):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        ext = os.path.splitext(path)[1]
        if not os.path.isfile(path) or ext not in TYPES:
            self.send_error(404, "not found")
            self.account(self.path, 404, 0)
            return
        stat = os.stat(path)
        plain, body, etag = self.contents(path, (stat.st_ino, stat.st_size, stat.st_mtime_ns))
        gz = "gzip" in self.headers.get("Accept-Encoding", "")
        if not gz:
            body = plain
        # The gzipped and the plain body are two representations: two tags.
        etag = f'"{etag}{"-gz" if gz else ""}"'
        fresh = etag in [t.strip() for t in self.headers.get("If-None-Match", "").split(",")]
        self.send_response(304 if fresh else 200)
        self.send_header("Content-Type", TYPES[ext])
        self.send_header("ETag", etag)
        if gz:
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Vary", "Accept-Encoding")
        if DIGEST_NAME.search(path):
            self.send_header("Cache-Control", "public, max-age=31536000, immutable")
        else:
            # A rebuilt page must be fetched again, never taken from a stale cache.
            self.send_header("Cache-Control", "no-cache")
        if fresh:
            self.end_headers()
            self.account(self.path, 304, 0)
            return
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if with_body:
            self.wfile.write(body)
        self.account(self.path, 200, len(body) if with_body else 0)

    @classmethod
    def contents(cls, path, version):
        """The file, gzipped, and a tag of its content (cached by the file's
        inode, size and time, so a folder swapped under the server is seen)."""
        with cls.lock:
            hit = cls.cache.get(path)
            if hit and hit[0] == version:
                return hit[1]
        with open(path, "rb") as f:
            plain = f.read()
        entry = (plain, gzip.compress(plain, compresslevel=9, mtime=0), hashlib.sha256(plain).hexdigest()[:16])
        with cls.lock:
            cls.cache[path] = (version, entry)
        return entry


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("site")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8080)
    args = parser.parse_args()
    site = os.path.abspath(args.site)
    if not os.path.isfile(os.path.join(site, "index.html")):
        sys.exit(f"web-server: no index.html in {site}")

    def handler(*a, **kw):
        return Handler(*a, directory=site, **kw)

    server = http.server.ThreadingHTTPServer((args.host, args.port), handler)
    host, port = server.server_address[:2]
    print(f"serving http://{host}:{port}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
