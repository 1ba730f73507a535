#!/usr/bin/env python3
"""The examples of docs/monitor-service.md, run in the document's order.

The blocks, by their info strings:
  file=NAME       a file the examples use, written into the scratch folder
  console names   `$ COMMAND` starting the naming service, left running
  console server  `$ COMMAND` starting the server, left running, and the
                  lines it must print (its gateway's port there any number)
  text frame      bytes sent to the gateway, `\\r\\n` standing for those two
                  bytes; the next `text frame-reply` block is the reply
  text jsonrpc    `--> BODY` lines each sent framed, `<-- BODY` lines each
                  the body of the next reply (as JSON: members in any order)
  console         `$ COMMAND` run to its end, its output exactly the rest
The commands run through bash in a scratch folder that shows the source
tree and `build`, the folder of the built program, whose directory leads
PATH. The naming service's port 2809 is replaced by a free one and its
log folder /tmp/names by one in the scratch folder, so that the check
binds no fixed port and writes nowhere else. At the end the server must
stop on SIGTERM.

Usage: check_service_examples.py WARDEX SOURCE_TREE
"""
import json
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_doc_examples import blocks, scratch_folder  # noqa: E402

SCALE = max(1.0, float(os.environ.get("WARDEX_TEST_TIME_SCALE") or 1))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def frame_bytes(lines):
    """The bytes a frame block stands for."""
    return "\n".join(lines).replace("\\r\\n\n", "\r\n").replace("\\r\\n", "\r\n").encode()


def read_frame(conn, limit):
    """One reply frame as received (header and body), within limit seconds."""
    conn.settimeout(limit)
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(4096)
        if not chunk:
            raise RuntimeError("the gateway closed the connection after %r" % data)
        data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    m = re.search(rb"Content-Length: *([0-9]+)", head)
    if m is None:
        raise RuntimeError("a reply without Content-Length: %r" % head)
    length = int(m.group(1))
    while len(body) < length:
        chunk = conn.recv(4096)
        if not chunk:
            raise RuntimeError("the gateway closed the connection within a reply")
        body += chunk
    if len(body) > length:
        raise RuntimeError("more than one reply: %r" % body[length:])
    return head + b"\r\n\r\n" + body


def frame(body):
    data = body.encode()
    return b"Content-Length: %d\r\n\r\n" % len(data) + data


def await_lines(path, patterns, process, limit):
    """Waits until the file holds a line matching each pattern, in order; the matches."""
    deadline = time.time() + limit
    while True:
        with open(path) as f:
            text = f.read().split("\n")
        found, at = [], 0
        for pattern in patterns:
            while at < len(text) and not re.fullmatch(pattern, text[at]):
                at += 1
            if at == len(text):
                break
            found.append(re.fullmatch(pattern, text[at]))
            at += 1
        if len(found) == len(patterns):
            return found
        if process.poll() is not None or time.time() > deadline:
            raise RuntimeError("expected lines %s, printed:\n%s" % (patterns, "\n".join(text)))
        time.sleep(0.1)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    wardex, root = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2])
    with open(os.path.join(root, "docs", "monitor-service.md")) as f:
        lines = f.read().split("\n")
    failures, ran = [], 0
    background = []
    conn = None
    with tempfile.TemporaryDirectory() as work:
        scratch_folder(work, wardex, root)
        env = dict(os.environ, HOME=work,
                   PATH=os.path.dirname(wardex) + os.pathsep + os.environ["PATH"])
        env.pop("WARDEX_LIBRARY_PATH", None)
        port = str(free_port())

        def local(command):
            return command.replace("2809", port).replace("/tmp/names",
                                                         os.path.join(work, "names"))

        try:
            pending_frame = None
            for info, start, end in blocks(lines):
                words = info.split()
                body = lines[start:end]
                where = "line %d" % start
                names = [w[5:] for w in words if w.startswith("file=")]
                if names:
                    with open(os.path.join(work, names[0]), "w") as out:
                        out.write("\n".join(body) + "\n")
                elif words in (["console", "names"], ["console", "server"]):
                    out = os.path.join(work, "%s.out" % words[1])
                    with open(out, "w") as sink:
                        process = subprocess.Popen(["bash", "-c", local(body[0][2:])], cwd=work,
                                                   env=env, stdin=subprocess.DEVNULL,
                                                   stdout=sink, stderr=subprocess.STDOUT,
                                                   start_new_session=True)
                    background.append(process)
                    ran += 1
                    if words[1] == "names":
                        deadline = time.time() + 60 * SCALE
                        while True:
                            try:
                                socket.create_connection(("127.0.0.1", int(port)), 1).close()
                                break
                            except OSError:
                                if process.poll() is not None or time.time() > deadline:
                                    raise RuntimeError("%s: the naming service did not start:\n%s"
                                                       % (where, open(out).read()))
                                time.sleep(0.1)
                    else:
                        patterns = [re.escape(x).replace("40153", "([0-9]+)") for x in body[1:]]
                        found = await_lines(out, patterns, process, 120 * SCALE)
                        gateway = next(int(m.group(1)) for m in found if m.groups())
                        conn = socket.create_connection(("127.0.0.1", gateway), 10)
                elif words == ["text", "frame"]:
                    pending_frame = body
                    sent = frame_bytes(body)
                    head, _, payload = sent.partition(b"\r\n\r\n")
                    declared = int(re.search(rb"Content-Length: *([0-9]+)", head).group(1))
                    if declared != len(payload):
                        failures.append("%s: Content-Length %d, the body has %d bytes"
                                        % (where, declared, len(payload)))
                    conn.sendall(sent)
                    ran += 1
                elif words == ["text", "frame-reply"]:
                    if pending_frame is None:
                        failures.append("%s: a reply with no frame before it" % where)
                        continue
                    got = read_frame(conn, 60 * SCALE)
                    if got != frame_bytes(body):
                        failures.append("%s: the reply is %r, the document shows %r"
                                        % (where, got, frame_bytes(body)))
                    pending_frame = None
                elif words == ["text", "jsonrpc"]:
                    ran += 1
                    for line in body:
                        if line.startswith("--> "):
                            conn.sendall(frame(line[4:]))
                        elif line.startswith("<-- "):
                            got = read_frame(conn, 60 * SCALE).partition(b"\r\n\r\n")[2].decode()
                            # The same members and values; their order is the
                            # JSON library's.
                            if json.loads(got) != json.loads(line[4:]):
                                failures.append("%s: the reply is %s, the document shows %s"
                                                % (where, got, line[4:]))
                elif words == ["console"]:
                    ran += 1
                    run = subprocess.run(["bash", "-c", local(body[0][2:])], cwd=work, env=env,
                                         stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                         timeout=300 * SCALE)
                    got = run.stdout.rstrip("\n").split("\n") if run.stdout else []
                    if got != body[1:] or run.returncode != 0:
                        failures.append("%s: `%s` ended with %d and printed:\n%s\n-- expected:\n%s"
                                        "\n-- error stream:\n%s"
                                        % (where, body[0][2:], run.returncode, "\n".join(got),
                                           "\n".join(body[1:]), run.stderr[-2000:]))
            if conn is not None:
                conn.close()
            server = background[-1] if len(background) > 1 else None
            if server is not None:
                os.killpg(server.pid, signal.SIGTERM)
                if server.wait(timeout=120 * SCALE) != 0:
                    failures.append("the server ended with %d on SIGTERM" % server.returncode)
        except (RuntimeError, OSError, subprocess.TimeoutExpired) as e:
            failures.append(str(e))
        finally:
            for process in background:
                if process.poll() is None:
                    os.killpg(process.pid, signal.SIGTERM)
                    try:
                        process.wait(timeout=30)
                    except subprocess.TimeoutExpired:
                        os.killpg(process.pid, signal.SIGKILL)
                        process.wait()
    for f in failures:
        print("FAIL:", f)
    if ran == 0:
        print("FAIL: no example in docs/monitor-service.md")
        return 1
    print("docs/monitor-service.md: %d examples, %d failed" % (ran, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
