#!/usr/bin/env python3
"""Serves the web build's site folder with the MIME types a browser needs for
WebAssembly, compressed with gzip for browsers that accept it.

Usage: web-server.py SITE [--host HOST] [--port PORT]
Prints "serving http://HOST:PORT/" once it listens (port 0 picks a free one).
"""
import argparse
import gzip
import http.server
import os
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
}


class Handler(http.server.SimpleHTTPRequestHandler):
    cache = {}
    lock = threading.Lock()

    def log_message(self, fmt, *args):
        if os.environ.get("HAUL_SERVE_QUIET") != "1":
            super().log_message(fmt, *args)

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
            return
        stat = os.stat(path)
        body = self.compressed(path, stat.st_mtime_ns)
        gz = "gzip" in self.headers.get("Accept-Encoding", "")
        if not gz:
            with open(path, "rb") as f:
                body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", TYPES[ext])
        self.send_header("Content-Length", str(len(body)))
        if gz:
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Vary", "Accept-Encoding")
        # A rebuilt game must be fetched again, never taken from a stale cache.
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        if with_body:
            self.wfile.write(body)

    @classmethod
    def compressed(cls, path, mtime):
        with cls.lock:
            hit = cls.cache.get(path)
            if hit and hit[0] == mtime:
                return hit[1]
        with open(path, "rb") as f:
            body = gzip.compress(f.read(), compresslevel=9, mtime=0)
        with cls.lock:
            cls.cache[path] = (mtime, body)
        return body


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
