#!/usr/bin/env python3
"""The host side of a screenshot at the end of a session: waits on the machine's COM3 for
"screenshot" (the kernel sends it at shutdown, with screenshot=1 on its command line, and then
waits), has QEMU dump the screen over QMP (screendump, PPM), then answers the machine with one
byte so that it goes on to its exit with its own status.

Usage: screendump.py QMP_SOCKET COM3_SOCKET OUT.ppm
Both sockets are QEMU's (server=on, wait=off); they are waited for while QEMU starts. Ends when
the dump is taken or QEMU goes away; every wait is bounded.
"""
import json
import os
import socket
import sys
import time

CONNECT_SECONDS = 30  # QEMU creating its sockets
DUMP_SECONDS = 30     # QMP answering the screendump


def connect(path):
    deadline = time.monotonic() + CONNECT_SECONDS
    while True:
        try:
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.connect(path)
            return s
        except OSError:
            s.close()
            if time.monotonic() > deadline:
                raise
            time.sleep(0.05)


def qmp_reply(f):
    """The next QMP answer, past any events; None when QEMU goes away."""
    while True:
        line = f.readline()
        if not line:
            return None
        msg = json.loads(line)
        if "return" in msg or "error" in msg:
            return msg


def main():
    qmp_path, com3_path, out = sys.argv[1:4]
    try:
        com3 = connect(com3_path)
        qmp = connect(qmp_path)
    except OSError as e:
        print(f"boot: no screenshot: QEMU's sockets are not there ({e})", file=sys.stderr)
        return 1
    qf = qmp.makefile("rw")
    qf.readline()  # the greeting
    qf.write(json.dumps({"execute": "qmp_capabilities"}) + "\n")
    qf.flush()
    qmp_reply(qf)
    seen = b""
    while b"screenshot\n" not in seen:
        chunk = com3.recv(64)
        if not chunk:
            return 1  # the session ended without asking (a fault, a timeout)
        seen = (seen + chunk)[-64:]
    qmp.settimeout(DUMP_SECONDS)
    qf.write(json.dumps({"execute": "screendump", "arguments": {"filename": os.path.abspath(out)}}) + "\n")
    qf.flush()
    try:
        reply = qmp_reply(qf)
    except (OSError, ValueError):
        reply = None
    com3.sendall(b"g")
    if reply is None or "error" in reply:
        why = reply["error"].get("desc", "") if reply else "QMP did not answer"
        print(f"boot: no screenshot: {why}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
