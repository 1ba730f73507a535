#!/usr/bin/env python3
"""Soak run of the monitor service's JSON-RPC gateway: a finite-state
monitor, then a small SMT monitor, each served by a wardex shell's
monitor_server, stepped by four clients (separate processes) while a
hostile client sends deeply nested and long bodies, opens idle connections
and drops connections mid-message.

Prints per monitor: heartbeats answered, heartbeats/s, ms per heartbeat in
the first and the last tenth of the run, the server's resident memory after
the warm-up (the first tenth), after the first 10^4 heartbeats, at each
tenth of the run, at the end and its peak; and whether every verdict is the
one the same observations get in process (the shell's heartbeat command).

First, NEW_ATOM_HEARTBEATS heartbeats of a thousand atoms each, all over
constants no observation had before, with the server's resident memory
after every tenth of them.

Usage: monitor_server_soak.py WARDEX [FSM_HEARTBEATS] [SMT_HEARTBEATS]
                              [NEW_ATOM_HEARTBEATS]
       (defaults 10^6, 10^5 and 100; half of the finite-state observations
       are distinct texts, each with ten atoms over constants no observation
       had before, so the atoms drawn have no bound)
"""
import json
import multiprocessing
import os
import random
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time

FSM_MODEL = """MODULE main
VAR x : 0..3; v : 0..1023;
ASSIGN init(x) := 0;
LTLSPEC NAME p := G (x < 3)
"""
SMT_MODEL = """MODULE main
VAR x : integer; y : integer;
LTLSPEC NAME p := G (x >= 0)
"""
CLIENTS = 4


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def frame(body):
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


class Rpc:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), 30)
        self.file = self.sock.makefile("rb")

    def call(self, body):
        self.sock.sendall(frame(body))
        length = None
        while True:
            line = self.file.readline()
            if not line:
                return None
            line = line.strip()
            if not line:
                break
            name, _, value = line.partition(b":")
            if name.lower() == b"content-length":
                length = int(value)
        return json.loads(self.file.read(length))


def observation(kind, k, i):
    """The i-th observation of client k: for the finite-state monitor every
    other one a new text."""
    if kind == "fsm":
        if i % 2 == 0:
            return "x = 0"
        rng = random.Random(k * 10 ** 9 + i)
        fresh = 1000 + (k * 10 ** 6 + i) * 10
        return " & ".join(["x = 0"] + ["v != %d" % rng.randrange(1024) for _ in range(10)] +
                          ["x + %d >= %d" % (c, c) for c in range(fresh, fresh + 10)])
    return "x = %d & y = %d" % (i % 7, i % 3)


def client(port, kind, k, n, out):
    rpc = Rpc(port)
    began = time.time()
    times = []
    wrong = 0
    for i in range(n):
        state = observation(kind, k, i)
        body = json.dumps({"jsonrpc": "2.0", "id": i, "method": "heartbeat",
                           "params": {"index": 0, "state": state}}).encode()
        t = time.time()
        reply = rpc.call(body)
        times.append(time.time() - t)
        if reply is None or reply.get("id") != i or reply.get("result") != "unknown":
            wrong += 1
    out.put((k, times, wrong, began))


def hostile(port, stop):
    bodies = [b'{"jsonrpc":"2.0","id":1,"method":"heartbeat","params":' + b"[" * 40000 +
              b"]" * 40000 + b"}",
              b"[" * 40000 + b"]" * 40000,
              b'{"jsonrpc":"2.0","id":1,"z":[' + b",".join([b"0"] * 100000) +
              b'],"method":"heartbeat","params":{"index":0,"state":"x = 0"}}',
              b'{"jsonrpc":"1.0","id":1,"method":"heartbeat","params":{}}',
              b'{"jsonrpc":"2.0","id":18446744073709551616,"method":"heartbeat","params":{}}']
    idle = []
    refused = 0
    while not stop.is_set():
        try:
            rpc = Rpc(port)
            for b in bodies:
                reply = rpc.call(b)
                refused += reply is not None and "error" in reply
            rpc.sock.close()
            # A connection dropped mid-message, and one left idle.
            s = socket.create_connection(("127.0.0.1", port), 30)
            s.sendall(b"Content-Length: 50\r\n\r\n{\"jsonrpc\"")
            s.close()
            if len(idle) < 8:
                idle.append(socket.create_connection(("127.0.0.1", port), 30))
        except OSError:
            pass
        time.sleep(0.2)
    for s in idle:
        s.close()
    return refused


def in_process_verdicts(wardex, tmp, kind, states):
    """The verdicts of the shell's heartbeat command on the states."""
    script = os.path.join(tmp, "replay.cmd")
    with open(script, "w") as f:
        f.write("set input_file m.smv\n")
        f.write("go_qrx\nbuild_monitor -x -n 0\n" if kind == "smt" else "go\nbuild_monitor -n 0\n")
        for s in states:
            f.write('heartbeat %s-n 0 -c "%s"\n' % ("-x " if kind == "smt" else "", s))
        f.write("quit\n")
    out = subprocess.run([wardex, "-quiet", "-source", script], cwd=tmp, capture_output=True,
                         text=True, timeout=3600)
    return re.findall(r"\b(unknown|true|false|error)\b", out.stdout)


def start_server(wardex, kind, model):
    """A naming service and a wardex shell serving the model's monitor:
    (folder, naming service, shell, gateway port)."""
    tmp = tempfile.mkdtemp(prefix="soak_")
    with open(os.path.join(tmp, "m.smv"), "w") as f:
        f.write(model)
    ns_port = free_port()
    ns = subprocess.Popen(["omniNames", "-start", str(ns_port), "-logdir", tmp, "-ORBendPoint",
                           "giop:tcp:127.0.0.1:%d" % ns_port],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
    sh = subprocess.Popen([wardex, "-int", "-quiet"], cwd=tmp, stdin=subprocess.PIPE,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    build = "go_qrx\nbuild_monitor -x -n 0\n" if kind == "smt" else "go\nbuild_monitor -n 0\n"
    sh.stdin.write(("set input_file m.smv\n%sset nameservice corbaloc::127.0.0.1:%d/NameService\n"
                    "monitor_server -i Soak -j 0 -c 32\n" % (build, ns_port)).encode())
    sh.stdin.flush()
    seen = b""
    while True:
        chunk = os.read(sh.stdout.fileno(), 4096)
        if not chunk:
            raise RuntimeError("the server did not start")
        seen += chunk
        m = re.search(rb"TCP 127\.0\.0\.1:(\d+)", seen)
        if m:
            break
    return tmp, ns, sh, int(m.group(1))


def stop_server(ns, sh):
    sh.send_signal(15)
    sh.stdin.write(b"quit\n")
    sh.stdin.close()
    sh.wait(timeout=600)
    ns.terminate()
    ns.wait()


def new_atoms(wardex, n, atoms=1000):
    """n heartbeats of a finite-state monitor, each of `atoms` atoms over
    constants no observation had before: the server's resident memory
    after every tenth of them."""
    _, ns, sh, port = start_server(wardex, "fsm", FSM_MODEL)
    rpc = Rpc(port)
    rpc.sock.settimeout(600)
    k = 1000
    curve = []
    wrong = 0
    start = time.time()
    for i in range(n):
        parts = ["x = 0"]
        for _ in range(atoms):
            k += 1
            parts.append("x + %d >= %d" % (k, k))
        body = json.dumps({"jsonrpc": "2.0", "id": i, "method": "heartbeat",
                           "params": {"index": 0, "state": " & ".join(parts)}}).encode()
        reply = rpc.call(body)
        wrong += reply is None or reply.get("result") != "unknown"
        if (i + 1) % max(1, n // 10) == 0:
            curve.append((i + 1, rss_kib(sh.pid)))
    elapsed = time.time() - start
    stop_server(ns, sh)
    print("new atoms: %d heartbeats of %d new atoms each (%d not unknown), %.1f ms each"
          % (n, atoms, wrong, 1000 * elapsed / n))
    print("  resident memory (KiB) after heartbeats: " +
          ", ".join("%d: %d" % point for point in curve))


def soak(wardex, kind, model, n):
    tmp, ns, sh, port = start_server(wardex, kind, model)
    peak = [rss_kib(sh.pid)]
    samples = []
    stop = threading.Event()

    def sample():
        while not stop.is_set():
            r = rss_kib(sh.pid)
            peak[0] = max(peak[0], r)
            samples.append((time.time(), r))
            time.sleep(0.2)

    sampler = threading.Thread(target=sample)
    sampler.start()
    hostile_stop = threading.Event()
    refused = []
    attacker = threading.Thread(target=lambda: refused.append(hostile(port, hostile_stop)))
    attacker.start()
    per_client = n // CLIENTS
    out = multiprocessing.Queue()
    start = time.time()
    procs = [multiprocessing.Process(target=client, args=(port, kind, k, per_client, out))
             for k in range(CLIENTS)]
    for p in procs:
        p.start()
    results = [out.get() for _ in procs]
    for p in procs:
        p.join()
    elapsed = time.time() - start
    hostile_stop.set()
    attacker.join()
    stop.set()
    sampler.join()
    stop_server(ns, sh)

    times = [t for _, ts, _, _ in sorted(results) for t in ts]
    wrong = sum(w for _, _, w, _ in results)
    tenth = max(1, per_client // 10)
    first = [t for _, ts, _, _ in results for t in ts[:tenth]]
    last = [t for _, ts, _, _ in results for t in ts[-tenth:]]
    warm = [r for t, r in samples if t >= start + elapsed / 10]

    # The resident memory when the clients had sent about h heartbeats in
    # all (client 0's clock: its start and the times of its heartbeats).
    _, times0, _, began0 = sorted(results)[0]
    clock = [began0]
    for t in times0:
        clock.append(clock[-1] + t)

    def rss_at(h):
        at = clock[min(len(clock) - 1, h // CLIENTS)]
        later = [r for t, r in samples if t >= at]
        return later[0] if later else (samples[-1][1] if samples else 0)
    # The same observations in process (client 0's, a sample of them).
    states = [observation(kind, 0, i) for i in range(min(per_client, 2000))]
    expected = in_process_verdicts(wardex, tmp, kind, states)
    print("%s: %d heartbeats answered of %d (%d not as expected), %d hostile bodies refused"
          % (kind, len(times) - wrong, len(times), wrong, refused[0] if refused else 0))
    print("  %.0f heartbeats/s; ms per heartbeat: first tenth %.3f, last tenth %.3f"
          % (len(times) / elapsed, 1000 * sum(first) / len(first), 1000 * sum(last) / len(last)))
    print("  resident memory: after warm-up %d KiB, at the end %d KiB, peak %d KiB"
          % (warm[0] if warm else 0, samples[-1][1] if samples else 0, peak[0]))
    marks = sorted({10 ** 4} | {len(times) * j // 10 for j in range(1, 11)})
    print("  resident memory (KiB) after heartbeats: " +
          ", ".join("%d: %d" % (h, rss_at(h)) for h in marks if h <= len(times)))
    print("  in process: %d of %d sampled verdicts \"unknown\" as served"
          % (expected.count("unknown"), len(states)))


def main():
    wardex = os.path.abspath(sys.argv[1])
    fsm = int(sys.argv[2]) if len(sys.argv) > 2 else 10 ** 6
    smt = int(sys.argv[3]) if len(sys.argv) > 3 else 10 ** 5
    atoms = int(sys.argv[4]) if len(sys.argv) > 4 else 100
    if atoms > 0:
        new_atoms(wardex, atoms)
    if fsm > 0:
        soak(wardex, "fsm", FSM_MODEL, fsm)
    if smt > 0:
        soak(wardex, "smt", SMT_MODEL, smt)


if __name__ == "__main__":
    main()
