#!/usr/bin/env python3
"""Local HTTPS server for the download tests.

  https_test_server.py start ROOT PORT CERT_DIR   starts it in the background
  https_test_server.py stop ROOT                  ends the one started there

Paths it answers (NAME is a file below ROOT):
  /files/NAME          the file, with Content-Length
  /redirect/NAME       302 to /files/NAME
  /redirect-plain/NAME 302 to /files/NAME on the plain HTTP server
  /status/CODE         that status with a short body
  /chunked/NAME        the file in chunked encoding, no length
  /overlong/NAME       the file with a Content-Length of half its size
  /dropped/NAME        announces the whole file, sends half, drops the connection
  /stall/SECONDS       headers, then silence for that long
Every request line is appended to ROOT/requests.log.

Beside it, on ports of the system's choice written to ROOT/plain.port and
ROOT/untrusted.port, the same paths over plain HTTP and over HTTPS with a
self-signed certificate that no client trusts.
"""
import http.server
import os
import signal
import socketserver
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

CHUNK = 1 << 20


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = "."
    plain_port = 0
    log_lock = threading.Lock()

    def log_message(self, *args):
        pass

    def file_path(self, name):
        path = os.path.realpath(os.path.join(self.root, urllib.parse.unquote(name)))
        if not path.startswith(os.path.realpath(self.root) + os.sep) or not os.path.isfile(path):
            return None
        return path

    def send_body_headers(self, status, length=None, chunked=False):
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        if length is not None:
            self.send_header("Content-Length", str(length))
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()

    def stream(self, path, limit=None, chunked=False):
        sent = 0
        with open(path, "rb") as f:
            while limit is None or sent < limit:
                block = f.read(CHUNK if limit is None else min(CHUNK, limit - sent))
                if not block:
                    break
                if chunked:
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(block), block))
                else:
                    self.wfile.write(block)
                sent += len(block)
        if chunked:
            self.wfile.write(b"0\r\n\r\n")

    def do_GET(self):
        with self.log_lock, open(os.path.join(self.root, "requests.log"), "a") as log:
            log.write(f"GET {self.path}\n")
        _, kind, rest = (self.path.split("/", 2) + ["", ""])[:3]
        if kind == "status":
            body = b"status"
            self.send_body_headers(int(rest), len(body))
            self.wfile.write(body)
            return
        if kind == "stall":
            self.send_body_headers(200, 1000)
            self.wfile.flush()
            time.sleep(float(rest))
            self.close_connection = True
            return
        path = self.file_path(rest)
        if path is None:
            self.send_body_headers(404, 0)
            return
        size = os.path.getsize(path)
        if kind == "files":
            self.send_body_headers(200, size)
            self.stream(path)
        elif kind == "redirect":
            self.send_response(302)
            self.send_header("Location", f"https://127.0.0.1:{self.server.server_address[1]}/files/{rest}")
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif kind == "redirect-plain":
            self.send_response(302)
            self.send_header("Location", f"http://127.0.0.1:{self.plain_port}/files/{rest}")
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif kind == "chunked":
            self.send_body_headers(200, chunked=True)
            self.stream(path, chunked=True)
        elif kind == "overlong":
            self.send_body_headers(200, size // 2)
            self.stream(path)
            self.close_connection = True
        elif kind == "dropped":
            self.send_body_headers(200, size)
            self.stream(path, limit=size // 2)
            self.wfile.flush()
            self.close_connection = True
        else:
            self.send_body_headers(404, 0)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def secure(server, cert_dir, name):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(cert_dir, name + ".pem"), os.path.join(cert_dir, name + ".key"))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    return server


def serve(root, port, cert_dir):
    Handler.root = root
    server = secure(Server(("127.0.0.1", int(port)), Handler), cert_dir, "server")
    plain = Server(("127.0.0.1", 0), Handler)
    untrusted = secure(Server(("127.0.0.1", 0), Handler), cert_dir, "untrusted")
    Handler.plain_port = plain.server_address[1]
    for name, side in [("plain", plain), ("untrusted", untrusted)]:
        with open(os.path.join(root, name + ".port"), "w") as f:
            f.write(str(side.server_address[1]))
        threading.Thread(target=side.serve_forever, daemon=True).start()
    with open(os.path.join(root, "server.pid"), "w") as f:
        f.write(str(os.getpid()))

    def shut_down():
        for each in (plain, untrusted, server):
            each.shutdown()

    signal.signal(signal.SIGTERM, lambda *_: threading.Thread(target=shut_down).start())
    server.serve_forever()


def start(root, port, cert_dir):
    stop(root)
    os.makedirs(root, exist_ok=True)
    # Each run of the tests counts its own requests.
    with open(os.path.join(root, "requests.log"), "w"):
        pass
    pid_file = os.path.join(root, "server.pid")
    # Detached, with no inherited output: CTest waits for its pipes to close.
    subprocess.Popen([sys.executable, os.path.abspath(__file__), "serve", root, port, cert_dir],
                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                     start_new_session=True)
    import socket
    for _ in range(100):
        try:
            with socket.create_connection(("127.0.0.1", int(port)), timeout=1):
                if os.path.exists(pid_file):
                    return 0
        except OSError:
            pass
        time.sleep(0.1)
    print(f"the test server did not start on port {port}", file=sys.stderr)
    return 1


def stop(root):
    pid_file = os.path.join(root, "server.pid")
    try:
        with open(pid_file) as f:
            pid = int(f.read())
        os.kill(pid, signal.SIGTERM)
        for _ in range(50):
            os.kill(pid, 0)
            time.sleep(0.1)
    except (OSError, ValueError):
        pass
    try:
        os.remove(pid_file)
    except OSError:
        pass
    return 0


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "serve":
        serve(*sys.argv[2:5])
    elif command == "start":
        sys.exit(start(*sys.argv[2:5]))
    elif command == "stop":
        sys.exit(stop(sys.argv[2]))
