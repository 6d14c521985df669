"""A stand-in for the analytics collection endpoint: an HTTPS server on
127.0.0.1 port 443 with the test certificate for "localhost" that records each
request (method, path, headers, body length) as one JSON line and answers 204.
Usage: LoopbackCollector.py <certificate> <key> <record file> <ready file>"""
import http.server
import json
import ssl
import sys

cert, key, record, ready = sys.argv[1:5]


class Collector(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        entry = {"method": "POST", "path": self.path, "headers": dict(self.headers.items()), "body": len(body)}
        with open(record, "a") as f:
            f.write(json.dumps(entry) + "\n")
        self.send_response(204)
        self.send_header("Content-Length", "0")
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 443), Collector)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
open(ready, "w").close()
server.serve_forever()
