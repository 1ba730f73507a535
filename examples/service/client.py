#!/usr/bin/env python3
"""A client of the Wardex monitor service over JSON-RPC 2.0, using only the
standard library. It connects to the gateway that `monitor_server -j PORT`
started, sends the scripted observations of the bounded buffer
(examples/service/buffer.smv) to both monitors and prints every verdict.

Usage: client.py --port N [--host 127.0.0.1] [--token TEXT]

Each message goes out with a Content-Length header, as the gateway frames
its own replies:

    Content-Length: 83\\r\\n\\r\\n{"jsonrpc":"2.0","id":1,"method":"heartbeat",...}
"""
import argparse
import json
import socket
import sys

PROPERTIES = ["no_overflow", "alarm_when_high"]

# What the running buffer shows, step by step: its fill level and whether
# the alarm is on. RESET resets both monitors (first, so that the script can
# run again against the same server).
STEPS = [
    ("RESET", None),
    ("the buffer starts empty", "level = 0 & !alarm"),
    ("one item put", "level = 1 & !alarm"),
    ("two items", "level = 2 & !alarm"),
    ("three items, the alarm goes on", "level = 3 & alarm"),
    ("four items, the alarm goes off: alarm_when_high is violated", "level = 4 & !alarm"),
    ("five items: no_overflow is violated", "level = 5 & alarm"),
    ("RESET", None),
    ("the system restarted empty", "level = 0 & !alarm"),
    ("three items in one step: impossible in the model", "level = 3 & alarm"),
]


class Connection:
    def __init__(self, host, port, token):
        self.sock = socket.create_connection((host, port), timeout=60)
        self.file = self.sock.makefile("rb")
        self.token = token
        self.next_id = 1

    def send(self, method, params, notification=False):
        if self.token is not None:
            params = dict(params, token=self.token)
        message = {"jsonrpc": "2.0", "method": method, "params": params}
        if not notification:
            message["id"] = self.next_id
            self.next_id += 1
        body = json.dumps(message).encode()
        self.sock.sendall(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        return None if notification else self.receive()

    def receive(self):
        length = None
        while True:
            line = self.file.readline()
            if not line:
                raise ConnectionError("the server closed the connection")
            line = line.strip()
            if not line:
                break
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"content-length":
                length = int(value)
        if length is None:
            raise ConnectionError("a reply without Content-Length")
        return json.loads(self.file.read(length))

    def heartbeat(self, prop, state):
        reply = self.send("heartbeat", {"index": prop, "state": state})
        if "error" in reply:
            return "refused: %s (%d)" % (reply["error"]["message"], reply["error"]["code"])
        return reply["result"]

    def reset(self, prop):
        # A notification: the server answers nothing.
        self.send("reset", {"index": prop, "hard": True}, notification=True)

    def close(self):
        self.file.close()
        self.sock.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--token", default=None, help="the server's monitor_server_token")
    args = parser.parse_args()
    try:
        conn = Connection(args.host, args.port, args.token)
    except OSError as e:
        print("client: cannot connect to %s:%d: %s" % (args.host, args.port, e), file=sys.stderr)
        return 1
    try:
        step = 0
        for what, state in STEPS:
            if state is None:
                print("reset both monitors")
                for prop in PROPERTIES:
                    conn.reset(prop)
                continue
            step += 1
            verdicts = ", ".join("%s %s" % (p, conn.heartbeat(p, state)) for p in PROPERTIES)
            print("step %d (%s): %s" % (step, what, state))
            print("  %s" % verdicts)
    except (OSError, ValueError) as e:
        print("client: %s" % e, file=sys.stderr)
        return 1
    finally:
        conn.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
