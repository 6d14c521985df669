"""A stand-in for the maker's mail exchanger: an SMTP server on 127.0.0.1
port 25 that offers STARTTLS with the test certificate for "localhost" (or,
with "plain", offers no TLS at all) and keeps every message it takes.
Each message becomes a folder <mail folder>/<n>: "message.eml" as received,
"envelope.json" (sender, recipients, whether the session was encrypted, the
parts' file names, the parser's complaints) and each attachment decoded by
Python's own MIME parser as "attachment-<k>" (k from 1, in message order).
Usage: LoopbackMailServer.py tls|plain <certificate> <key> <mail folder> <ready file>"""
import email
import email.policy
import json
import os
import signal
import ssl
import sys
import threading

from aiosmtpd.controller import Controller

mode, cert, key, folder, ready = sys.argv[1:6]
lock = threading.Lock()


class Keeper:
    async def handle_DATA(self, server, session, envelope):
        with lock:
            n = len([d for d in os.listdir(folder) if d.isdigit()]) + 1
            tmp = os.path.join(folder, "%d.partial" % n)
            os.makedirs(tmp)
            with open(os.path.join(tmp, "message.eml"), "wb") as f:
                f.write(envelope.original_content)
            message = email.message_from_bytes(envelope.original_content, policy=email.policy.compat32)
            names = []
            for part in message.walk():
                name = part.get_filename()
                if name is None:
                    continue
                names.append(name)
                with open(os.path.join(tmp, "attachment-%d" % len(names)), "wb") as f:
                    f.write(part.get_payload(decode=True) or b"")
            record = {
                "tls": session.ssl is not None,
                "mail_from": envelope.mail_from,
                "rcpt_tos": envelope.rcpt_tos,
                "multipart": message.is_multipart(),
                "attachments": names,
                "to": message["To"],
                "from": message["From"],
                "subject": message["Subject"],
                "defects": [type(d).__name__ for p in message.walk() for d in p.defects],
            }
            with open(os.path.join(tmp, "envelope.json"), "w") as f:
                json.dump(record, f)
            os.rename(tmp, os.path.join(folder, str(n)))
        return "250 Message accepted"


context = None
if mode == "tls":
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
controller = Controller(Keeper(), hostname="127.0.0.1", port=25, tls_context=context, require_starttls=False)
controller.start()
open(ready, "w").close()
stop = threading.Event()
signal.signal(signal.SIGTERM, lambda *_: stop.set())
while not stop.wait(1):
    pass
controller.stop()
