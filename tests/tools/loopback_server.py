#!/usr/bin/env python3
"""The tests' loopback portal: plays every host role of the portal on
127.0.0.1, one port per role, serves canned replies and records every
request it receives.

Start:   loopback_server.py --state-dir DIR [--content DIR]
It writes, in DIR:
  hosts.ini      the [hosts] section for bin\\Config.ini (one base URL per role)
  ports.json     {"portal": 40123, ...}
  requests.log   one JSON object per request received (role, method, path,
                 query, headers, body as text), appended as they arrive
Replies come from, in this order:
  DIR/routes.d/*.json   routes the tests add while the server runs, each
                        {"role": "update", "path": "/x/start.ini", "status": 200,
                         "body": "...", or "body_base64": "...", or "file": "/abs/path",
                         "headers": {...}, "delay": seconds, "repeat": true,
                         "truncate": n (announce the whole body, send its first n
                         bytes, then close the connection),
                         "hold_after": n, "hold_file": "name" (send the first n
                         bytes, then the rest once DIR/name no longer exists),
                         "trickle": seconds (announce the whole body, then send
                         it one byte at a time, this long apart, until it ends
                         or the client goes away),
                         "trickle_headers": seconds (send the status line, then
                         "header_lines" filler header lines, 600 unless given,
                         one at a time, this long apart, then the route's own
                         headers and body, unless the client went away),
                         "trickle_chunk": seconds (send the headers at once, the
                         body chunked, its chunk line the size and then an
                         extension of "chunk_extension" bytes, 600 unless given,
                         one at a time, this long apart, then the line's end,
                         the body and the last chunk, unless the client went
                         away),
                         "endless": seconds (send the headers without a length,
                         then filler bytes as fast as the client takes them,
                         this long at most, then close: a body that does not
                         end, bounded so that the host stops by itself),
                         "release_file": "name" (a trickle of any kind, or an
                         endless body, ends and
                         the host lets go of the connection once DIR/name no
                         longer exists)}
                        "role" may be "*"; "path" may end in "*" (prefix match);
                        a path with "?" matches the full target, otherwise the path alone;
                        "port" (optional) limits the route to requests on that port
  the content folder    CONTENT/<role>/<path> static files (index.html for folders)
  404 otherwise
Control (not recorded): POST /__control/route with a route as JSON body,
POST /__control/reset (drops added routes and the log), GET /__control/requests,
POST /__control/listen with {"role": "update"}: opens one more port for that
role and answers {"port": N}. A test that needs a fixed path of its own (the
release manifest "/brvqtd/start.ini", say) points the role at that port and
gives its routes "port": N, so that tests running side by side never see each
other's replies. Every request log entry carries the "port" it arrived on.
"""

import argparse
import base64
import json
import os
import pathlib
import signal
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ROLES = ["portal", "client", "pay", "stats", "update", "ads", "forum"]


class State:
    def __init__(self, state_dir, content_dir):
        self.state_dir = pathlib.Path(state_dir)
        self.content_dir = pathlib.Path(content_dir) if content_dir else None
        self.routes_dir = self.state_dir / "routes.d"
        self.routes_dir.mkdir(parents=True, exist_ok=True)
        self.log_path = self.state_dir / "requests.log"
        self.lock = threading.Lock()
        self.control_routes = []
        self.extra_servers = []

    def record(self, entry):
        line = json.dumps(entry, ensure_ascii=False) + "\n"
        with self.lock:
            with open(self.log_path, "a", encoding="utf-8") as log:
                log.write(line)

    def read_log(self):
        with self.lock:
            if not self.log_path.exists():
                return []
            return [json.loads(l) for l in self.log_path.read_text(encoding="utf-8").splitlines() if l]

    def reset(self):
        with self.lock:
            self.control_routes = []
            if self.log_path.exists():
                self.log_path.unlink()
            for f in self.routes_dir.glob("*.json"):
                f.unlink()

    def routes(self):
        found = []
        for f in sorted(self.routes_dir.glob("*.json")):
            try:
                data = json.loads(f.read_text(encoding="utf-8-sig"))
            except (OSError, ValueError):
                continue  # a file still being written
            found.extend(data if isinstance(data, list) else [data])
        with self.lock:
            found.extend(self.control_routes)
        return found


def route_matches(route, role, path, target, port):
    if route.get("role", "*") not in ("*", role):
        return False
    if "port" in route and int(route["port"]) != port:
        return False
    want = route.get("path", "")
    subject = target if "?" in want else path
    if want.endswith("*"):
        return subject.startswith(want[:-1])
    return subject == want


def start_listener(state, role):
    """Serves role on a new loopback port; returns the port."""
    server = ThreadingHTTPServer(("127.0.0.1", 0), make_handler(state, role))
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    with state.lock:
        state.extra_servers.append(server)
    return server.server_address[1]


def make_handler(state, role):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        server_version = "VelLoopback/1.0"

        def log_message(self, fmt, *args):
            pass

        def do_GET(self):
            self.handle_request("GET")

        def do_POST(self):
            self.handle_request("POST")

        def do_HEAD(self):
            self.handle_request("HEAD")

        def read_body(self):
            length = int(self.headers.get("Content-Length") or 0)
            return self.rfile.read(length) if length > 0 else b""

        def send(self, status, body, headers=None, head_only=False, truncate=None, hold=None,
                 trickle=None, trickle_headers=None, header_lines=600, trickle_chunk=None,
                 chunk_extension=600, release=None, endless=None):
            if endless is not None and not head_only:
                self.send_endless(status, headers, float(endless), release)
                return
            if trickle_headers is None:
                self.send_response(status)
            elif self.trickle_status_and_headers(status, float(trickle_headers), int(header_lines), release):
                # The status line is out: the usual headers follow it.
                self.send_header("Server", self.version_string())
                self.send_header("Date", self.date_time_string())
                self.close_connection = True
            else:
                return
            headers = dict(headers or {})
            headers.setdefault("Content-Type", "text/plain; charset=utf-8")
            headers.setdefault("Cache-Control", "no-cache")
            for k, v in headers.items():
                self.send_header(k, v)
            if trickle_chunk is not None and not head_only:
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                self.trickle_chunk_line(body, float(trickle_chunk), int(chunk_extension), release)
                return
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if not head_only:
                if truncate is not None:
                    self.wfile.write(body[:int(truncate)])
                    self.wfile.flush()
                    self.close_connection = True
                    return
                if hold is not None:
                    # A download held mid-way until the test lets it go
                    # (bounded, so that a forgotten hold cannot hang the run).
                    after, hold_path = int(hold[0]), state.state_dir / hold[1]
                    self.wfile.write(body[:after])
                    self.wfile.flush()
                    deadline = time.time() + 60
                    while hold_path.exists() and time.time() < deadline:
                        time.sleep(0.02)
                    body = body[after:]
                if trickle is not None:
                    # A host that answers and then stalls: never silent for
                    # long, so no receive time-out ends the client's wait.
                    for i in range(len(body)):
                        if self.released(release):
                            return
                        try:
                            self.wfile.write(body[i:i + 1])
                            self.wfile.flush()
                        except OSError:
                            self.close_connection = True
                            return
                        time.sleep(float(trickle))
                    return
                self.wfile.write(body)

        def send_endless(self, status, headers, seconds, release):
            """A body without a length that goes on for seconds (or until
            the client goes away or is let go), as fast as it is taken."""
            self.send_response(status)
            for k, v in dict(headers or {}).items():
                self.send_header(k, v)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            block = b"e" * 65536
            stop_at = time.time() + seconds
            try:
                while time.time() < stop_at and not self.released(release):
                    self.wfile.write(block)
                    self.wfile.flush()
            except OSError:
                pass

        def released(self, release):
            """True once the test has let the host go (its release file is
            gone): the connection is then closed, the reply unfinished."""
            if release is None or (state.state_dir / release).exists():
                return False
            self.close_connection = True
            return True

        def send_slowly(self, first, pieces, seconds, release):
            """Sends first at once, then each of pieces a pause of seconds
            after the one before. False when the client went away or the
            test let the host go (the connection is then closed)."""
            try:
                self.wfile.write(first)
                self.wfile.flush()
                for piece in pieces:
                    time.sleep(seconds)
                    if self.released(release):
                        return False
                    self.wfile.write(piece)
                    self.wfile.flush()
            except OSError:
                self.close_connection = True
                return False
            return True

        def trickle_status_and_headers(self, status, seconds, lines, release=None):
            """A host that sends the head of its reply slowly: never silent
            for long, so no receive time-out ends the client's wait. False
            when the client went away or was let go."""
            head = f"HTTP/1.1 {status} Slow\r\n".encode("ascii")
            pieces = (f"X-Slow-{i}: {i}\r\n".encode("ascii") for i in range(lines))
            return self.send_slowly(head, pieces, seconds, release)

        def trickle_chunk_line(self, body, seconds, extension, release=None):
            """A host whose chunked body never ends its first chunk line: the
            client's reader waits inside that line, never silent for long, so
            no receive time-out ends the wait. The rest follows unless the
            client went away or was let go."""
            self.close_connection = True
            size = f"{len(body):x};".encode("ascii")
            if self.send_slowly(size, (b"x" for _ in range(extension)), seconds, release):
                rest = b"\r\n" + body + (b"\r\n0\r\n\r\n" if body else b"\r\n")
                self.send_slowly(rest, (), seconds, release)

        def handle_control(self, method, path):
            body = self.read_body()
            if path == "/__control/route" and method == "POST":
                with state.lock:
                    state.control_routes.append(json.loads(body.decode("utf-8")))
                self.send(200, b"ok")
            elif path == "/__control/reset" and method == "POST":
                state.reset()
                self.send(200, b"ok")
            elif path == "/__control/listen" and method == "POST":
                wanted = json.loads(body.decode("utf-8") or "{}").get("role", "")
                if wanted not in ROLES:
                    self.send(400, b"unknown role")
                    return
                port = start_listener(state, wanted)
                self.send(200, json.dumps({"port": port}).encode("utf-8"),
                          {"Content-Type": "application/json"})
            elif path == "/__control/requests":
                self.send(200, json.dumps(state.read_log(), ensure_ascii=False).encode("utf-8"),
                          {"Content-Type": "application/json"})
            else:
                self.send(404, b"unknown control")

        def handle_request(self, method):
            target = self.path
            parsed = urllib.parse.urlsplit(target)
            path = parsed.path
            if path.startswith("/__control/"):
                self.handle_control(method, path)
                return
            body = self.read_body()
            port = self.server.server_address[1]
            state.record({
                "time": time.time(), "role": role, "port": port, "method": method, "target": target,
                "path": path, "query": parsed.query,
                "headers": {k: v for k, v in self.headers.items()},
                "body": body.decode("utf-8", "replace"),
            })
            for route in reversed(state.routes()):
                if route_matches(route, role, path, target, port):
                    self.reply_route(route, method)
                    return
            static = self.static_file(path)
            if static is not None:
                self.send(200, static.read_bytes(), {"Content-Type": content_type(static)},
                          head_only=method == "HEAD")
                return
            self.send(404, b"<html><body>not found</body></html>", {"Content-Type": "text/html"},
                      head_only=method == "HEAD")

        def reply_route(self, route, method):
            delay = float(route.get("delay", 0))
            if delay > 0:
                time.sleep(delay)
            if "file" in route:
                body = pathlib.Path(route["file"]).read_bytes()
            elif "body_base64" in route:
                body = base64.b64decode(route["body_base64"])
            else:
                body = route.get("body", "").encode(route.get("encoding", "utf-8"))
            hold = None
            if "hold_after" in route and "hold_file" in route:
                hold = (route["hold_after"], route["hold_file"])
            self.send(int(route.get("status", 200)), body, route.get("headers"),
                      head_only=method == "HEAD", truncate=route.get("truncate"), hold=hold,
                      trickle=route.get("trickle"), trickle_headers=route.get("trickle_headers"),
                      header_lines=route.get("header_lines", 600), trickle_chunk=route.get("trickle_chunk"),
                      chunk_extension=route.get("chunk_extension", 600), release=route.get("release_file"),
                      endless=route.get("endless"))

        def static_file(self, path):
            if not state.content_dir:
                return None
            base = (state.content_dir / role).resolve()
            candidate = (base / urllib.parse.unquote(path).lstrip("/")).resolve()
            if base != candidate and base not in candidate.parents:
                return None
            if candidate.is_dir():
                candidate = candidate / "index.html"
            return candidate if candidate.is_file() else None

    return Handler


def content_type(path):
    return {
        ".html": "text/html; charset=utf-8", ".ini": "text/plain; charset=utf-8",
        ".txt": "text/plain; charset=utf-8", ".png": "image/png", ".jpg": "image/jpeg",
        ".exe": "application/octet-stream", ".zip": "application/zip",
    }.get(path.suffix.lower(), "application/octet-stream")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--state-dir", required=True)
    parser.add_argument("--content", default=str(pathlib.Path(__file__).with_name("portal_content")))
    args = parser.parse_args()

    state = State(args.state_dir, args.content)
    servers = {}
    for role in ROLES:
        server = ThreadingHTTPServer(("127.0.0.1", 0), make_handler(state, role))
        server.daemon_threads = True
        servers[role] = server
    ports = {role: s.server_address[1] for role, s in servers.items()}

    hosts = "[hosts]\r\n" + "".join(f"{r}=http://127.0.0.1:{p}\r\n" for r, p in ports.items())
    (state.state_dir / "ports.json").write_text(json.dumps(ports))
    tmp = state.state_dir / "hosts.ini.tmp"
    tmp.write_text(hosts, encoding="utf-8")
    tmp.replace(state.state_dir / "hosts.ini")  # appears whole: the signal that we are up

    for server in servers.values():
        threading.Thread(target=server.serve_forever, daemon=True).start()

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    print(f"loopback portal on {ports}", flush=True)
    stop.wait()
    with state.lock:
        extra = list(state.extra_servers)
    for server in list(servers.values()) + extra:
        server.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
