#!/usr/bin/env python3
"""monitor_server from outside: a naming service (omniNames) started here on
127.0.0.1 at a free port with its log in a temporary folder and stopped by
its pid, a wardex shell fed line by line, the CORBA peer monitor_client and
JSON-RPC clients over loopback sockets.

Usage: monitor_server_test.py PART WARDEX MONITOR_CLIENT
PART: corba (the CORBA service, naming and the shell around it), jsonrpc
(the gateway's answers and refusals), load (load, malformed framing,
memory and descriptors), signal (SIGTERM while clients send), hostile
(bodies built to crash or stall the gateway, idle connections), attacks
(slow readers, bursts, floods, batches and partial GIOP requests beside
well-behaved clients, on the default options and with a token), crowds
(backlog floods, steady clients, big observations, killed CORBA clients,
refused observations with new names and unread batches beside well-behaved
clients of the attackers' address and of another), stops
(STOPS servers, default 200, stopped by SIGTERM one after the other: a
soak for scripts/, not for the suite).
"""
import itertools
import json
import os
import random
import re
import resource
import selectors
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

FINITE_MODEL = """MODULE main
VAR x : 0..3;
ASSIGN init(x) := 0;
LTLSPEC NAME p := G (x < 3)
LTLSPEC NAME q := G (x != 2)
"""
SMT_MODEL = """MODULE main
VAR x : integer;
LTLSPEC NAME p := G (x >= 0)
LTLSPEC NAME q := G (x <= 5)
"""

# Every wait below is given at a wide margin over its quiet-machine time and
# scaled by WARDEX_TEST_TIME_SCALE on slow machines.
SCALE = max(1.0, float(os.environ.get("WARDEX_TEST_TIME_SCALE") or 1))

failures = []
started = []  # every process started here, stopped at the end whatever happened


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what, flush=True)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class NameService:
    """A name service of the test's own. Its port is picked free and then
    bound by the service, so another test can take it in between: a service
    that exits during start-up is started again on another port."""

    def __init__(self, tmp):
        for _ in range(5):
            self.port = free_port()
            self.logdir = os.path.join(tmp, "ns-%d" % self.port)
            os.makedirs(self.logdir)
            self.proc = subprocess.Popen(
                ["omniNames", "-start", str(self.port), "-logdir", self.logdir,
                 "-ORBendPoint", "giop:tcp:127.0.0.1:%d" % self.port],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            started.append(self.proc)
            self.ref = "corbaloc::127.0.0.1:%d/NameService" % self.port
            if self._wait_started():
                return
            if self.proc.poll() is None:
                self.proc.kill()
            self.proc.wait()
        raise RuntimeError("omniNames did not start")

    def _wait_started(self):
        deadline = time.time() + 20 * SCALE
        while time.time() < deadline:
            if self.proc.poll() is not None:
                return False
            try:
                socket.create_connection(("127.0.0.1", self.port), 1).close()
                # the listener is this service only if it is still running
                time.sleep(0.2)
                return self.proc.poll() is None
            except OSError:
                time.sleep(0.05)
        return False

    def list(self, path):
        out = subprocess.run(["nameclt", "-ORBInitRef", "NameService=" + self.ref, "list", path],
                             capture_output=True, text=True, timeout=30)
        return out.stdout.split()

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=20)


class Shell:
    """A wardex prompt fed line by line; its output and error streams are
    collected as they come."""

    def __init__(self, wardex, cwd, env=None, files=None):
        limit = (lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (files, files))) if files else None
        self.proc = subprocess.Popen([wardex, "-int"], cwd=cwd, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     env=env, preexec_fn=limit)
        started.append(self.proc)
        self.out = bytearray()
        self.err = bytearray()
        self.lock = threading.Lock()
        for stream, buf in ((self.proc.stdout, self.out), (self.proc.stderr, self.err)):
            threading.Thread(target=self._pump, args=(stream, buf), daemon=True).start()

    def _pump(self, stream, buf):
        while True:
            chunk = os.read(stream.fileno(), 65536)
            if not chunk:
                return
            with self.lock:
                buf.extend(chunk)

    def send(self, line):
        self.proc.stdin.write((line + "\n").encode())
        self.proc.stdin.flush()

    def stdout(self):
        with self.lock:
            return self.out.decode(errors="replace")

    def stderr(self):
        with self.lock:
            return self.err.decode(errors="replace")

    def wait_err_count(self, text, count, start=0, timeout=30):
        """The number of times text is on the error stream after start, once it
        reaches count or the wait ends: the server's error lines reach the
        shell's stream after the answers, so a check waits for them rather than
        for the machine's speed."""
        deadline = time.time() + timeout * SCALE
        while self.stderr()[start:].count(text) < count and time.time() < deadline:
            time.sleep(0.05)
        return self.stderr()[start:].count(text)

    def wait_out(self, pattern, start=0, timeout=60):
        deadline = time.time() + timeout * SCALE
        while time.time() < deadline:
            m = re.compile(pattern).search(self.stdout(), start)
            if m:
                return m
            if self.proc.poll() is not None:
                break
            time.sleep(0.02)
        raise RuntimeError("no %r in the output:\n%s\n-- error stream:\n%s"
                           % (pattern, self.stdout()[start:], self.stderr()[-3000:]))

    def mark(self):
        return len(self.stdout())

    def echo(self, word):
        """Runs `echo word` and waits for it: the prompt reads commands."""
        start = self.mark()
        self.send("echo " + word)
        self.wait_out(re.escape(word), start)

    def echo_until_read(self, word, tries=15):
        """Like echo, sending the line again until the prompt reads it: a
        line typed while the prompt handles an interrupt is dropped, and on a
        loaded machine the handling can take long."""
        start = self.mark()
        for _ in range(tries):
            self.send("echo " + word)
            try:
                self.wait_out(re.escape(word), start, timeout=2)
                return
            except RuntimeError:
                if self.proc.poll() is not None:
                    raise
        self.wait_out(re.escape(word), start)

    def start_server(self, args, host=r"127\.0\.0\.1"):
        start = self.mark()
        self.send("monitor_server " + args)
        m = self.wait_out(r"Starting JSON-RPC 2\.0 gateway at TCP %s:(\d+)\n" % host, start)
        return int(m.group(1))

    def stop_server(self):
        err0 = len(self.stderr())
        self.proc.send_signal(signal.SIGTERM)
        self.echo("after_server")
        check("failed" not in self.stderr()[err0:], "a clean stop: " + self.stderr()[err0:])

    def quit(self):
        self.send("quit")
        self.proc.stdin.close()
        return self.proc.wait(timeout=60)


class Rpc:
    """One JSON-RPC connection (from the given loopback address)."""

    def __init__(self, port, source="127.0.0.1", host="127.0.0.1"):
        self.sock = socket.create_connection((host, port), 60 * SCALE, (source, 0))
        self.file = self.sock.makefile("rb")

    def send_raw(self, data):
        self.sock.sendall(data)

    def send(self, message):
        body = message if isinstance(message, bytes) else json.dumps(message).encode()
        self.sock.sendall(b"Content-Length: %d\r\n\r\n" % len(body) + body)

    def recv(self):
        """The next reply, or None when the server closed the connection."""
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

    def call(self, message):
        self.send(message)
        return self.recv()

    def close(self):
        self.file.close()
        self.sock.close()


def heartbeat(i, index, state, **extra):
    params = {"index": index, "state": state}
    params.update(extra)
    return {"jsonrpc": "2.0", "id": i, "method": "heartbeat", "params": params}


def setup(wardex, tmp, model, smt, ns, env=None, files=None):
    path = os.path.join(tmp, "m.smv")
    with open(path, "w") as f:
        f.write(model)
    sh = Shell(wardex, tmp, env, files)
    sh.send("set input_file m.smv")
    if smt:
        sh.send("go_qrx")
        sh.send("build_monitor -x -n 0")
    else:
        sh.send("go")
        sh.send("build_monitor -n 0")
    if env is None:
        sh.send("set nameservice " + ns.ref)
    sh.echo("ready")
    return sh


# ---- corba ---------------------------------------------------------------------------


def part_corba(wardex, client, tmp):
    ns = NameService(tmp)
    try:
        sh = setup(wardex, tmp, SMT_MODEL, True, ns)
        start = sh.mark()
        port = sh.start_server("-i T1 -j 0")
        check(port > 0, "the gateway's port is chosen by the system")
        check("Binding service reference at name service against id: Wardex/Monitor/T1\n"
              in sh.stdout()[start:], "the binding line")
        check(ns.list("Wardex/Monitor") == ["T1"], "nameclt lists T1")

        def corba(*ops):
            r = subprocess.run([client, "-ORBInitRef", "NameService=" + ns.ref, "T1", *ops],
                               capture_output=True, text=True, timeout=60)
            check(r.returncode == 0, "the client ran: " + r.stderr)
            return r.stdout.split()

        err0 = len(sh.stderr())
        got = corba("hb:long:0:x = 1", "hb:string:p:x = 2", "hb:double:1.5:x = 1",
                    "hb:long:1:x = 1", "hb:long:9:x = 1", "hb:string:nosuch:x = 1",
                    "hb:long:0:x = -1", "hb:long:0:x = 1", "reset:long:0:hard",
                    "hb:long:0:x = 1", "hb:long:0:y = 1")
        check(got == ["RV_Unknown", "RV_Unknown", "RV_Error", "RV_Error", "RV_Error",
                      "RV_Error", "RV_False", "RV_False", "reset", "RV_Unknown",
                      "RV_Error"], "CORBA heartbeats: %s" % got)
        # The state that does not compile left the monitor as it was.
        check(corba("hb:long:0:x = 1") == ["RV_Unknown"], "after a state that does not compile")
        for line, what in (("CORBA: wrong index type (must be string or long).\n", "wrong-type"),
                           ("There's no monitor built!\n", "no-monitor"),
                           ("There's no property at this index!\n", "no-property")):
            check(sh.wait_err_count(line, 1, err0) >= 1, "the %s line" % what)

        sh.stop_server()
        # The shell's SIGINT action is back: an interrupt at the prompt does
        # not end the program.
        sh.proc.send_signal(signal.SIGINT)
        sh.wait_out("Interrupt\n", sh.mark())
        sh.echo_until_read("alive_after_interrupt")
        check(sh.proc.poll() is None, "the shell survives SIGINT after the server")

        # Again in the same process; the option's reference beats -N.
        start = sh.mark()
        sh.start_server("-i T1 -N IOR:00bogus -j 0")
        check(corba("hb:long:0:x = 3") == ["RV_Unknown"], "the second run serves")
        check(ns.list("Wardex/Monitor") == ["T1"], "two runs with one instance: one binding")
        sh.stop_server()

        # A gateway port that cannot be listened on: reported, the ORB
        # cleaned up, and a later run works.
        with socket.socket() as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen()
            busy = taken.getsockname()[1]
            err0 = len(sh.stderr())
            sh.send("monitor_server -i T1 -j %d" % busy)
            sh.echo("after_busy_port")
            check(sh.wait_err_count("Error: cannot listen for JSON-RPC on 127.0.0.1:%d: " % busy,
                                    1, err0) >= 1, "the busy port is reported")
        sh.start_server("-i T1 -j 0")
        check(corba("hb:long:0:x = 3") == ["RV_Unknown"], "a run after the busy port serves")
        sh.stop_server()

        # No naming service: the report, result 1, and the shell goes on.
        dead = free_port()
        start = sh.mark()
        err0 = len(sh.stderr())
        sh.send("set nameservice corbaloc::127.0.0.1:%d/NameService" % dead)
        sh.send("monitor_server -i T2 -j 0")
        sh.echo("after_failed_run")
        check(sh.wait_err_count("failed binding of service IDL:omg.org/CORBA/TRANSIENT:1.0\n",
                                1, err0) >= 1, "the failed binding report")
        check("Starting JSON-RPC" not in sh.stdout()[start:], "nothing started after a failure")
        sh.send("set nameservice " + ns.ref)
        sh.send("monitor_server -i T2")
        deadline = time.time() + 30
        while "T2" not in ns.list("Wardex/Monitor") and time.time() < deadline:
            time.sleep(0.1)
        check(corba_instance(client, ns, "T2", "hb:long:0:x = 4") == ["RV_Unknown"],
              "a later run works")
        sh.stop_server()
        check(sh.quit() == 0, "the shell quits with 0")

        # A finite-state monitor: a state that does not compile answers
        # RV_Error and leaves the monitor as it was.
        fin = setup(wardex, tmp, FINITE_MODEL, False, ns)
        fin.start_server("-i F1 -j 0")
        err0 = len(fin.stderr())
        got = corba_instance(client, ns, "F1", "hb:long:0:x = 0", "hb:long:0:y = 1",
                             "hb:long:0:x = 3", "hb:long:0:((")
        check(got == ["RV_Unknown", "RV_Error", "RV_False", "RV_Error"],
              "finite-state heartbeats: %s" % got)
        fin.stop_server()
        check("Invalid BDD constraints" not in fin.stderr()[err0:],
              "a refused state prints nothing on the server's error stream")
        fin.quit()

        # Neither the option nor -N: the ORB's own configuration names the
        # naming service (here its environment variable).
        env = dict(os.environ, ORBInitRef="NameService=" + ns.ref)
        own = setup(wardex, tmp, FINITE_MODEL, False, ns, env)
        own.start_server("-i O1 -j 0")
        check(corba_instance(client, ns, "O1", "hb:long:0:x = 0") == ["RV_Unknown"],
              "the ORB's own configuration finds the naming service")
        own.stop_server()
        own.quit()
        deep_and_long_states_are_refused_on_both_transports(wardex, client, tmp, ns)
        every_interface_is_warned_of_and_served_on_both_families(wardex, client, tmp, ns)
        unencodable_observations_are_refused_steps(wardex, client, tmp, ns, True)
    finally:
        ns.stop()


def deep_and_long_states_are_refused_on_both_transports(wardex, client, tmp, ns):
    """A million nested negations, or a state of 1.5 MB, is refused before it
    is compiled: -32602 over JSON-RPC, RV_Error over CORBA; the monitor
    answers the next state as before."""
    sh = setup(wardex, tmp, SMT_MODEL, True, ns)
    port = sh.start_server("-i D1 -j 0")
    deep = "!" * 1000000 + "(x = 1)"
    # (The ORB's own cap on a message is 2 MB.)
    long_state = " & ".join(["x = 1"] * 190000)
    rpc = Rpc(port)
    rpc.sock.settimeout(120)
    for what, state, message in [
            ("a million negations", deep, 'Invalid params: "state" is nested deeper than 1024 levels'),
            ("1025 parentheses", "(" * 1025 + "x = 1" + ")" * 1025,
             'Invalid params: "state" is nested deeper than 1024 levels')]:
        reply = rpc.call(heartbeat(1, 0, state))
        check(reply == {"jsonrpc": "2.0", "id": 1,
                        "error": {"code": -32602, "message": message}},
              "%s over JSON-RPC: refused (%s)" % (what, str(reply)[:200]))
    reply = rpc.call(heartbeat(2, 0, "!" * 1000 + "(x = 1)"))
    check(reply is not None and reply.get("result") == "unknown",
          "1000 negations are stepped (%s)" % reply)
    rpc.close()
    files = []
    for name, state in (("deep.txt", deep), ("long.txt", long_state)):
        path = os.path.join(tmp, name)
        with open(path, "w") as f:
            f.write(state)
        files.append(path)
    err0 = len(sh.stderr())
    got = corba_instance(client, ns, "D1", "hbfile:long:0:" + files[0], "hbfile:long:0:" + files[1],
                         "reset:long:0:hard", "hb:long:0:x = 1")
    check(got == ["RV_Error", "RV_Error", "reset", "RV_Unknown"],
          "deep and long states over CORBA: %s" % got)
    for line in ("CORBA: the state is nested deeper than 1024 levels.\n",
                 "CORBA: the state is longer than 1048576 bytes.\n"):
        check(sh.wait_err_count(line, 1, err0) == 1, "the line %r" % line)
    sh.stop_server()
    check(sh.quit() == 0, "the shell quits with 0")


def every_interface_is_warned_of_and_served_on_both_families(wardex, client, tmp, ns):
    """On 0.0.0.0 without a token the server warns that nothing guards it;
    the gateway listens on IPv4 and, where the system has it, IPv6, as the
    ORB does. 500 idle IIOP connections take no thread each."""
    sh = setup(wardex, tmp, FINITE_MODEL, False, ns)
    sh.send("set monitor_server_address 0.0.0.0")
    err0 = len(sh.stderr())
    port = sh.start_server("-i E1 -j 0", host=r"\*")
    check(sh.wait_err_count("Warning: the monitor service on 0.0.0.0 is not guarded: set the "
                            "option monitor_server_token.\n", 1, err0) == 1,
          "the warning on 0.0.0.0 without a token")
    reply = Rpc(port).call(heartbeat(1, 0, "x = 0"))
    check(reply is not None and reply.get("result") == "unknown", "IPv4 is served (%s)" % reply)
    try:
        socket.create_connection(("::1", port), 10, ("::1", 0)).close()
        has_ipv6 = True
    except OSError:
        has_ipv6 = False
    if has_ipv6:
        six = Rpc(port, "::1", "::1")
        reply = six.call(heartbeat(2, 0, "x = 0"))
        check(reply is not None and reply.get("result") == "unknown",
              "IPv6 is served (%s)" % reply)
        six.close()
    # The ORB's port: the one the server listens on besides the gateway's.
    out = subprocess.run(["ss", "-ltnpH"], capture_output=True, text=True).stdout
    orb_ports = sorted({int(m.group(1)) for line in out.splitlines()
                        if "pid=%d," % sh.proc.pid in line
                        for m in [re.search(r":(\d+)\s", line)] if m} - {port})
    check(len(orb_ports) >= 1, "the ORB's port is found (%s)" % out)
    if orb_ports:
        families = [line for line in out.splitlines()
                    if "pid=%d," % sh.proc.pid in line and ":%d " % orb_ports[0] in line]
        gateway = [line for line in out.splitlines()
                   if "pid=%d," % sh.proc.pid in line and ":%d " % port in line]
        check(len(families) == len(gateway), "the ORB and the gateway listen on as many "
              "sockets (%s / %s)" % (families, gateway))
        threads0 = len(os.listdir("/proc/%d/task" % sh.proc.pid))
        idle = []
        for _ in range(500):
            idle.append(socket.create_connection(("127.0.0.1", orb_ports[0]), 30))
        got = corba_instance(client, ns, "E1", "hb:long:0:x = 0")
        check(got == ["RV_Unknown"], "CORBA answers beside 500 idle connections (%s)" % got)
        threads = len(os.listdir("/proc/%d/task" % sh.proc.pid))
        check(threads - threads0 <= 70, "500 idle IIOP connections added %d threads"
              % (threads - threads0))
        for c in idle:
            c.close()
    sh.stop_server()
    check(sh.quit() == 0, "the shell quits with 0")


def corba_instance(client, ns, instance, *ops):
    r = subprocess.run([client, "-ORBInitRef", "NameService=" + ns.ref, instance, *ops],
                       capture_output=True, text=True, timeout=60)
    return r.stdout.split()


# ---- jsonrpc -------------------------------------------------------------------------

REFUSALS = [
    # (what, body, expected error code or None for a result, expected result)
    ("not JSON", b"{nonsense", -32700, None),
    ("a text id", {"jsonrpc": "2.0", "id": "a", "method": "heartbeat", "params": {}}, -32602,
     None),
    ("a fractional id", b'{"jsonrpc":"2.0","id":1.5,"method":"heartbeat","params":{}}', -32600,
     None),
    ("no method", b'{"jsonrpc":"2.0","id":3}', -32600, None),
    ("an unknown method", {"jsonrpc": "2.0", "id": 4, "method": "foo", "params": {}}, -32601,
     None),
    ("no params", {"jsonrpc": "2.0", "id": 5, "method": "heartbeat"}, -32602, None),
    ("params not an object", {"jsonrpc": "2.0", "id": 6, "method": "heartbeat",
                              "params": [0, "x = 1"]}, -32602, None),
    ("no index", {"jsonrpc": "2.0", "id": 7, "method": "heartbeat",
                  "params": {"state": "x = 1"}}, -32602, None),
    ("a fractional index", heartbeat(8, 0.5, "x = 1"), -32602, None),
    ("a Boolean index", heartbeat(9, True, "x = 1"), -32602, None),
    ("no state", {"jsonrpc": "2.0", "id": 10, "method": "heartbeat",
                  "params": {"index": 0}}, -32602, None),
    ("a number state", heartbeat(11, 0, 5), -32602, None),
    ("an index without property", heartbeat(12, 7, "x = 1"), -32602, None),
    ("a name without property", heartbeat(13, "nosuch", "x = 1"), -32602, None),
    ("a state that does not compile", heartbeat(14, 0, "x = = 1"), -32602, None),
    ("another instance", heartbeat(15, 0, "x = 1", instance="Other"), -32602, None),
    ("a property without monitor", heartbeat(16, 1, "x = 1"), -32000, None),
    ("a heartbeat", heartbeat(1, 0, "x = 1"), None, "unknown"),
    ("a heartbeat by name", heartbeat(17, "p", "x = 2", instance="J1"), None, "unknown"),
]


# The hidden h is fixed by no observation and the image through h * h is not
# linear: the monitor's folds fail. v goes up by 1 (h = 0) and then cannot
# go up by 2.
NON_LINEAR_MODEL = """MODULE main
VAR v : integer; h : integer;
INIT v = 0 & h >= 0
TRANS next(v) = v + h * h + 1 & next(h) = h
LTLSPEC NAME p := G (v >= 0)
"""


def non_linear_folds_still_answer(wardex, tmp, ns):
    sh = setup(wardex, tmp, NON_LINEAR_MODEL, True, ns)
    sh.send("build_monitor -x -n 0 -b 600000")
    port = sh.start_server("-i J3 -j 0")
    rpc = Rpc(port)
    got = [rpc.call(heartbeat(40 + i, 0, s)).get("result")
           for i, s in enumerate(["v = 0", "v = 1", "v = 3"])]
    check(got == ["true", "true", "error"], "heartbeats whose folds fail: %s" % got)
    rpc.close()
    sh.stop_server()
    check(sh.quit() == 0, "the shell quits with 0")


SERVED_CASES = [
    # (model, budget, states, the verdicts, or None where any sound verdict will do)
    ("""MODULE main
VAR y : integer;
INIT y = 1;
TRANS next(y) = y + 1;
LTLSPEC NAME p := G (y <= 3)
""", 600000, ["y = 1", "y = 2", "y = 3", "y = 4", "y = 5"],
     [None, None, None, "false", "false"]),
    ("""MODULE main
VAR x : integer;
INIT x = 0;
TRANS next(x) = x + 1;
LTLSPEC NAME p := G (x >= 0)
""", 600000, ["x = 0", "x = 1", "x = 2"], [None, None, "true"]),
    ("""MODULE main
VAR x : real;
IVAR d : real;
INIT x = 0;
TRANS 0 <= d & d <= 3;
TRANS next(x) = x - d;
LTLSPEC NAME p := G (x >= -10)
""", 10000, ["x = 0", "x = 1 & d = 1"], ["unknown", "error"]),
    ("""MODULE main
VAR y : real;
ASSIGN init(y) := 1.0; next(y) := y;
LTLSPEC NAME p := G (y >= 0)
""", 600000, ["y = 1", "y = 1"], ["true", "true"]),
    # A frozen variable keeps its value: observed changed, no run agrees.
    ("""MODULE main
VAR x : integer;
FROZENVAR lim : integer;
INIT x = 0 & lim >= 3;
TRANS next(x) = x + 1;
LTLSPEC NAME p := G (lim >= 3)
""", 600000, ["x = 0 & lim = 4", "x = 1 & lim = 2"], ["true", "error"]),
    # The property reads at step k the input of the transition from k.
    ("""MODULE main
VAR x : integer;
IVAR d : integer;
INIT x = 0;
TRANS 0 <= d & d <= 3;
TRANS next(x) = x + d;
LTLSPEC NAME p := G (d <= 1)
""", 600000, ["x = 0 & d = 2", "x = 2"], ["false", "false"]),
    ("""MODULE main
VAR x : integer;
IVAR d : integer;
INIT x = 0;
TRANS 0 <= d & d <= 3;
TRANS next(x) = x + d;
LTLSPEC NAME p := F (d = 3)
""", 600000, ["x = 0 & d = 3"], ["true"]),
    # Integer mod by a constant is encoded exactly.
    ("""MODULE main
VAR x : integer;
INIT x = 0;
TRANS next(x) = (x + 1) mod 5;
LTLSPEC NAME p := G (x <= 4)
""", 600000, ["x = 0", "x = 1", "x = 3"], ["true", "true", "error"]),
]


def unencodable_models_build_no_monitor(wardex, tmp, ns):
    """A model the SMT encoder does not take (integer mod by the constant 0)
    is refused when the monitor is built, with the reason: the service then
    has no monitor to step and says so, never with a verdict."""
    sh = setup(wardex, tmp, """MODULE main
VAR x : integer; y : integer;
INIT x = 0 & y = 3;
TRANS next(x) = x + 1 & next(y) = y;
LTLSPEC NAME p := G (x mod 0 >= 0)
""", True, ns)
    check("The SMT monitor cannot be built" in sh.stderr() and
          "line 5: Division by zero" in sh.stderr(),
          "the build says why: %r" % sh.stderr())
    port = sh.start_server("-i J5 -j 0")
    rpc = Rpc(port)
    reply = rpc.call(heartbeat(70, 0, "x = 0"))
    check("result" not in reply and reply.get("error", {}).get("code") == -32000 and
          "no monitor" in reply["error"].get("message", ""), "no monitor, no verdict: %s" % reply)
    rpc.close()
    sh.stop_server()
    check(sh.quit() == 0, "the shell quits with 0")


UNENCODABLE_OBSERVATIONS_MODEL = """MODULE main
VAR c : integer;
FROZENVAR lim : integer;
IVAR k : integer;
INIT c = 0 & lim >= 3
TRANS 1 <= k & k <= 2
TRANS next(c) = c + k
LTLSPEC NAME cle := G (c <= lim + 2)
"""


def unencodable_observations_are_refused_steps(wardex, client, tmp, ns, corba):
    """An observation the SMT encoder does not take (mod or a division by
    0) is refused as a state that cannot be stepped, never
    answered with a verdict: over JSON-RPC -32602 with the reason in the
    error's data, named as the observation; over CORBA RV_Error, the reason
    on the server's error stream; the monitor goes on as before it."""
    sh = setup(wardex, tmp, UNENCODABLE_OBSERVATIONS_MODEL, True, ns)
    instance = "U2" if corba else "U1"
    port = sh.start_server("-i %s -j 0" % instance)
    states = ["c = 0 & lim = 3", "c mod 0 = 1", "c / 0 = 1", "c = 1"]
    reasons = ["observation 2: Division by zero: c mod 0",
               "observation 2: Division by zero: c / 0"]
    err0 = len(sh.stderr())
    if corba:
        got = corba_instance(client, ns, instance, *["hb:long:0:" + st for st in states])
        check(got == ["RV_False", "RV_Error", "RV_Error", "RV_False"],
              "CORBA: the refused observations are RV_Error, the others answered: %s" % got)
    else:
        rpc = Rpc(port)
        replies = [rpc.call(heartbeat(80 + i, 0, st)) for i, st in enumerate(states)]
        rpc.close()
        check([r.get("result") for r in replies] == ["false", None, None, "false"],
              "JSON-RPC: no verdict for the refused observations: %s" % replies)
        for r, why in zip(replies[1:3], reasons):
            e = r.get("error", {})
            check(e.get("code") == -32602 and e.get("data") == why and
                  e.get("message") == 'Invalid params: "state" does not compile',
                  "JSON-RPC: the refusal and its reason: %s" % r)
    sh.wait_err_count("observation 2: ", 2, err0)
    err = sh.stderr()[err0:]
    check(all(why + "\n" in err for why in reasons) and " line " not in err,
          "the server's error stream names the observation, no line of the model: %r" % err)
    sh.stop_server()
    check(sh.quit() == 0, "the shell quits with 0")


def served_smt_monitors_answer_as_at_the_prompt(wardex, tmp, ns):
    """A violation observed is false at once, an inductive invariant true,
    an observation no run agrees with error, an integer literal for a real
    is read as the real; a state that does not compile is an error that
    names the observation and leaves the monitor as it was."""
    for model, budget, states, want in SERVED_CASES:
        sh = setup(wardex, tmp, model, True, ns)
        sh.send("build_monitor -x -n 0 -b %d" % budget)
        port = sh.start_server("-i J4 -j 0")
        rpc = Rpc(port)
        got = [rpc.call(heartbeat(50 + i, 0, st)).get("result") for i, st in enumerate(states)]
        for g, w, st in zip(got, want, states):
            check(g in ("unknown", "true", "false", "error") and (w is None or g == w),
                  "%s: %s, wanted %s (all: %s)" % (st, g, w, got))
        err0 = len(sh.stderr())
        reply = rpc.call(heartbeat(60, 0, "y + 1 = "))
        check("error" in reply, "a state that does not compile is refused: %s" % reply)
        data = [reply.get("error", {}).get("data", "")]
        reply = rpc.call(heartbeat(61, 0, "y + 1" if "VAR y" in model else "x + 1"))
        check("error" in reply, "a state that is not Boolean is refused: %s" % reply)
        data.append(reply.get("error", {}).get("data", ""))
        sh.wait_err_count("observation", 2, err0)
        err = sh.stderr()[err0:]
        check("internal error" not in err and " line " not in err and "observation" in err,
              "the errors name the observation: %r" % err)
        # The client gets the same reason in the error's data.
        check(all(re.match(r"observation \d+: ", d) and d in err for d in data)
              and data[1].endswith("not a Boolean expression"),
              "the reasons reach the client as the error stream says them: %r / %r" % (data, err))
        rpc.close()
        sh.stop_server()
        check(sh.quit() == 0, "the shell quits with 0")


def part_jsonrpc(wardex, client, tmp):
    ns = NameService(tmp)
    try:
        sh = setup(wardex, tmp, SMT_MODEL, True, ns)
        port = sh.start_server("-i J1 -j 0 -c 64")
        rpc = Rpc(port)
        for what, body, code, result in REFUSALS:
            reply = rpc.call(body)
            if code is None:
                check(reply.get("result") == result, "%s: %s" % (what, reply))
            else:
                check(reply.get("error", {}).get("code") == code, "%s: %s" % (what, reply))
                expected_id = body.get("id") if isinstance(body, dict) else \
                    json.loads(body).get("id") if what == "no method" else None
                check(reply.get("id") == expected_id, "%s keeps the id: %s" % (what, reply))
        # The exact reply of a heartbeat.
        body = b'{"jsonrpc":"2.0","id":1,"method":"heartbeat","params":{"index":0,"state":"x = 1"}}'
        rpc.send_raw(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        raw = rpc.recv()
        check(raw == {"jsonrpc": "2.0", "id": 1, "result": "unknown"}, "check 8's reply: %s" % raw)
        # reset: no reply; the next heartbeat answers as after a reset.
        check(rpc.call(heartbeat(20, 0, "x = -1"))["result"] == "false", "x = -1 is false")
        rpc.send({"jsonrpc": "2.0", "method": "reset", "params": {"index": 0, "hard": True}})
        err0 = len(sh.stderr())
        rpc.send({"jsonrpc": "2.0", "method": "bogus", "params": {}})
        rpc.send({"jsonrpc": "2.0", "method": "reset", "params": {"index": "nosuch"}})
        reply = rpc.call(heartbeat(21, 0, "x = 1"))
        check(reply == {"jsonrpc": "2.0", "id": 21, "result": "unknown"},
              "a reset notification gets no reply and resets: %s" % reply)
        check(sh.wait_err_count("refused JSON-RPC notification", 2, err0) == 2,
              "refused notifications are told on the error stream")
        # A client that half-closes after its request still gets the reply.
        half = Rpc(port)
        half.send(heartbeat(23, 0, "x = 1"))
        half.sock.shutdown(socket.SHUT_WR)
        reply = half.recv()
        check(reply is not None and reply.get("result") == "unknown", "half-closed: %s" % reply)
        check(half.recv() is None, "then the server closes")
        half.close()
        # A header announcing more than 1 MiB: -32700 and closed before the body.
        big = Rpc(port)
        big.send_raw(b"Content-Length: 2000000\r\n\r\n")
        reply = big.recv()
        check(reply is not None and reply["error"]["code"] == -32700, "too large: %s" % reply)
        check(big.recv() is None, "too large closes the connection")
        big.close()
        # A 65th connection is served: the idle connection served once (the
        # 64th) or a connection never served (the oldest of them) gives
        # way, not the first one, served steadily; the others still answer.
        extra = [Rpc(port) for _ in range(63)]
        check(extra[-1].call(heartbeat(24, 0, "x = 1"))["result"] == "unknown",
              "the 64th connection answers")
        last = Rpc(port)
        reply = last.call(heartbeat(25, 0, "x = 1"))
        check(reply is not None and reply.get("result") == "unknown",
              "the 65th connection answers (%s)" % reply)
        gone = [c for c in (extra[-1], extra[0]) if closed_by_server(c, time.time() + 10 * SCALE)]
        check(len(gone) == 1, "the once-served or the oldest never-served connection gave way")
        reply = rpc.call(heartbeat(26, 0, "x = 1"))
        check(reply is not None and reply.get("result") == "unknown",
              "the connection served steadily keeps its place (%s)" % reply)
        last.close()
        kept = extra[1] if extra[-1] in gone else extra[-1]
        reply = kept.call(heartbeat(22, 0, "x = 1"))
        check(reply is not None and reply.get("result") == "unknown",
              "a connection that did not give way still answers (%s)" % reply)
        for c in extra:
            c.close()
        rpc.close()
        check("received JSON-RPC call" not in sh.stderr(),
              "no line per call on the error stream at the default verbosity")
        sh.stop_server()

        # With a token: every request carries it, compared exactly; it is
        # never printed.
        sh.send("set monitor_server_token s3cr3t-t0ken")
        out0, err0 = sh.mark(), len(sh.stderr())
        port = sh.start_server("-i J1 -j 0")
        rpc = Rpc(port)
        for what, params, code in [
                ("no token", {"index": 0, "state": "x = 1"}, -32001),
                ("a wrong token", {"index": 0, "state": "x = 1", "token": "s3cr3t-t0kem"}, -32001),
                ("a longer token", {"index": 0, "state": "x = 1", "token": "s3cr3t-t0ken!"},
                 -32001),
                ("the token on an unknown method", None, -32601),
                ("the token", {"index": 0, "state": "x = 1", "token": "s3cr3t-t0ken"}, None)]:
            if params is None:
                msg = {"jsonrpc": "2.0", "id": 30, "method": "foo",
                       "params": {"token": "s3cr3t-t0ken"}}
            else:
                msg = {"jsonrpc": "2.0", "id": 30, "method": "heartbeat", "params": params}
            reply = rpc.call(msg)
            if code is None:
                check(reply.get("result") == "unknown", "%s: %s" % (what, reply))
            else:
                check(reply.get("error", {}).get("code") == code, "%s: %s" % (what, reply))
        rpc.send({"jsonrpc": "2.0", "method": "reset", "params": {"index": 0, "token": "bad"}})
        check(rpc.call(heartbeat(31, 0, "x = 1", token="s3cr3t-t0ken"))["result"] == "unknown",
              "the token's heartbeat after a refused reset")
        rpc.close()
        sh.stop_server()
        check("s3cr3t" not in sh.stdout()[out0:] and "s3cr3t" not in sh.stderr()[err0:],
              "the token is never printed")
        sh.quit()
        non_linear_folds_still_answer(wardex, tmp, ns)
        served_smt_monitors_answer_as_at_the_prompt(wardex, tmp, ns)
        unencodable_models_build_no_monitor(wardex, tmp, ns)
        unencodable_observations_are_refused_steps(wardex, client, tmp, ns, False)
    finally:
        ns.stop()


# ---- load ----------------------------------------------------------------------------


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def fd_count(pid):
    return len(os.listdir("/proc/%d/fd" % pid))


def fd_count_settled(pid, want):
    """The descriptor count once it is back at want or below, or the last
    one seen after a generous wait: the server closes a connection when its
    loop gets to it, which on a busy machine can take a while (so the base
    count itself may still hold the first client's connection)."""
    deadline = time.time() + 30 * SCALE
    n = fd_count(pid)
    while n > want and time.time() < deadline:
        time.sleep(0.05)
        n = fd_count(pid)
    return n


def run_sequential(port, n, first_id=0):
    rpc = Rpc(port)
    ok = 0
    for i in range(n):
        reply = rpc.call(heartbeat(first_id + i, 0, "x = %d" % (i % 3)))
        ok += reply is not None and reply.get("result") == "unknown"
    rpc.close()
    return ok


def part_load(wardex, client, tmp):
    ns = NameService(tmp)
    try:
        sh = setup(wardex, tmp, FINITE_MODEL, False, ns)
        port = sh.start_server("-i L1 -j 0 -c 64")
        pid = sh.proc.pid
        # The base count is taken once a first connection has come and gone,
        # so that whatever the server opens once, on its first client, is in it.
        check(run_sequential(port, 1) == 1, "a first request answered")
        # The server closes the first client's connection when its loop
        # gets to it: the base is the least count seen over a while.
        fds = fd_count(pid)
        deadline = time.time() + 2 * SCALE
        while time.time() < deadline:
            time.sleep(0.05)
            fds = min(fds, fd_count(pid))
        check(run_sequential(port, 10000 - 1) == 10000 - 1, "10^4 sequential requests answered")
        rss_1e4 = rss_kib(pid)

        results = [0] * 32

        def worker(k):
            results[k] = run_sequential(port, 500, k * 1000)

        threads = [threading.Thread(target=worker, args=(k,)) for k in range(32)]
        for t in threads:
            t.start()
        # Malformed framing on connections of their own while the others run.
        for what, data in [
                ("no Content-Length", b"Content-Type: x\r\n\r\n{}"),
                ("a negative Content-Length", b"Content-Length: -5\r\n\r\n{}"),
                ("a non-numeric Content-Length", b"Content-Length: abc\r\n\r\n{}"),
                ("Content-Length 10^12", b"Content-Length: 1000000000000\r\n\r\n{}"),
                ("an endless header", b"X: " + b"a" * 20000)]:
            bad = Rpc(port)
            bad.send_raw(data)
            reply = bad.recv()
            check(reply is not None and reply["error"]["code"] == -32700 and bad.recv() is None,
                  "%s: -32700 and closed (%s)" % (what, reply))
            bad.close()
        for data in [b"Content-Length: 50\r\n\r\n", b"Content-Length: 50\r\n\r\n{\"jsonrpc\""]:
            gone = Rpc(port)
            gone.send_raw(data)
            gone.close()  # a header without body; a client gone mid-body
        for t in threads:
            t.join()
        check(results == [500] * 32, "32 concurrent clients x 500 answered")
        check(run_sequential(port, 100) == 100, "the server answers after the malformed ones")

        # A client that sends 30000 requests in one go (more than the
        # gateway queues: it stops reading the client while replies wait)
        # and reads the replies as they come gets every one, in order.
        piped = Rpc(port)
        piped.sock.settimeout(60 * SCALE)
        stream = b"".join(b"Content-Length: %d\r\n\r\n%s" % (len(b), b) for b in
                          (json.dumps(heartbeat(i, 0, "x = 1")).encode() for i in range(30000)))
        sending = threading.Thread(target=piped.send_raw, args=(stream,))
        sending.start()
        ids = [piped.recv()["id"] for _ in range(30000)]
        sending.join()
        check(ids == list(range(30000)), "30000 pipelined requests answered in order")
        piped.close()

        # The bursts above fill the gateway's bounded queues once; the
        # allocator keeps that high-water mark, which is not growth per
        # request, so the base is the larger of the two samples.
        rss_1e4 = max(rss_1e4, rss_kib(pid))
        rest = 100000 - 10000 - 32 * 500 - 100 - 100 - 30000
        check(run_sequential(port, rest) == rest, "the rest of 10^5 requests answered")
        check(run_sequential(port, 100) == 100, "and 100 more")
        rss_1e5 = rss_kib(pid)
        check(rss_1e5 <= rss_1e4 * 1.10,
              "resident memory after 10^5 requests %d KiB within 10%% of %d KiB after 10^4"
              % (rss_1e5, rss_1e4))
        left = fd_count_settled(pid, fds)
        check(left <= fds, "no descriptor left open (%d, then %d)" % (fds, left))
        sh.stop_server()
        check(sh.quit() == 0, "the shell quits with 0")
    finally:
        ns.stop()


# ---- attacks -------------------------------------------------------------------------


class WellBehaved:
    """The clients every attack runs beside, both from 127.0.0.1: one that
    keeps a connection and sends a heartbeat every 0.2 s, and one that
    opens a connection per heartbeat. Each answer's time is kept; a reply
    that is not a verdict, a closed connection or an error is a failure."""

    def __init__(self, port, token=None, sources=("127.0.0.1",), state="x = 0"):
        self.port, self.token, self.state = port, token, state
        self.stop = threading.Event()
        self.latency, self.failures = [], []
        self.threads = [threading.Thread(target=self.run, args=(persistent, source))
                        for source in sources for persistent in (True, False)]
        for t in self.threads:
            t.start()

    def beat(self, i):
        extra = {"token": self.token} if self.token else {}
        return heartbeat(i, 0, self.state, **extra)

    def run(self, persistent, source):
        rpc, i = None, 0
        who = "%s from %s" % ("persistent" if persistent else "fresh", source)
        while not self.stop.is_set():
            i += 1
            t0 = time.time()
            try:
                if rpc is None:
                    rpc = Rpc(self.port, source)
                    rpc.sock.settimeout(30 * SCALE)
                reply = rpc.call(self.beat(i))
                if reply is None or "result" not in reply:
                    self.failures.append("%s: %s" % (who, reply))
                else:
                    self.latency.append(time.time() - t0)
            except OSError as e:
                self.failures.append("%s: %r" % (who, e))
                rpc = None
            if not persistent and rpc is not None:
                rpc.close()
                rpc = None
            self.stop.wait(0.2)
        if rpc is not None:
            rpc.close()

    def end(self, what):
        # The attack may be over sooner than four rounds of the clients (a
        # fast machine serves a burst in a fraction of a second): they go on
        # until they have had four answers, so that what is judged does not
        # depend on how long the attack lasted.
        deadline = time.time() + 10 * SCALE
        while (len(self.latency) + len(self.failures) < 2 * len(self.threads)
               and time.time() < deadline):
            time.sleep(0.05)
        self.stop.set()
        for t in self.threads:
            t.join()
        worst = max(self.latency) if self.latency else -1
        print("%s: well-behaved clients %d answers, slowest %.3f s, %d failures"
              % (what, len(self.latency), worst, len(self.failures)), flush=True)
        check(not self.failures and len(self.latency) >= 2 * len(self.threads) and worst < 5 * SCALE,
              "%s: the well-behaved clients are answered within seconds throughout "
              "(%d answers, slowest %.2f s, failures %s)"
              % (what, len(self.latency), worst, self.failures[:3]))


def beat_frame(i, token=None, state="x = 0"):
    body = json.dumps(heartbeat(i, 0, state, **({"token": token} if token else {}))).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


def slow_readers_do_not_lock_others_out(port, pid, token):
    """Sixteen connections from 127.0.0.1 that pipeline heartbeats without
    end and read a little of the replies now and then: they are no longer
    read once their replies wait, they give way to newcomers, and the
    server's memory stays bounded."""
    stop = threading.Event()
    base = rss_kib(pid)
    frames = b"".join(beat_frame(i, token) for i in range(1000))

    def slow_reader():
        s = socket.socket()
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        try:
            s.connect(("127.0.0.1", port))
            s.settimeout(0.5)

            def send():
                try:
                    while not stop.is_set():
                        s.sendall(frames)
                except OSError:
                    pass
            threading.Thread(target=send, daemon=True).start()
            while not stop.is_set():
                try:
                    s.recv(4096)
                except socket.timeout:
                    pass
                stop.wait(1)
        except OSError:
            pass
        finally:
            s.close()

    readers = [threading.Thread(target=slow_reader) for _ in range(16)]
    for t in readers:
        t.start()
    time.sleep(1)
    good = WellBehaved(port, token)
    time.sleep(6)
    grown = rss_kib(pid) - base
    good.end("slow readers")
    stop.set()
    for t in readers:
        t.join()
    check(grown < 32 * 1024, "slow readers: the server grew %d KiB" % grown)


def a_burst_of_one_shot_clients_is_answered(port, token):
    """500 clients from one address that connect at once, send one request,
    read its reply and close: served in turn at the cap, none reset."""
    n = 500
    barrier = threading.Barrier(n)
    results = [None] * n

    def one(k):
        try:
            s = socket.socket()
            s.settimeout(60 * SCALE)
            barrier.wait()
            s.connect(("127.0.0.1", port))
            s.sendall(beat_frame(k, token))
            f = s.makefile("rb")
            head = f.readline()
            while f.readline().strip():
                pass
            length = int(head.split(b":")[1])
            results[k] = json.loads(f.read(length)).get("result")
            s.close()
        except (OSError, ValueError, IndexError, threading.BrokenBarrierError) as e:
            results[k] = repr(e)

    good = WellBehaved(port, token)
    # Served more than once before the burst: a connection served once may
    # give way to the burst's waiting connections.
    time.sleep(1)
    threads = [threading.Thread(target=one, args=(k,)) for k in range(n)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    good.end("a burst of 500")
    answered = sum(r == "unknown" for r in results)
    check(answered == n, "a burst of %d one-shot clients: %d answered (others: %s)"
          % (n, answered, [r for r in results if r != "unknown"][:3]))


def a_flood_of_connections_evicts_no_served_client(port, pid, token):
    """Connections opened as fast as possible from 127.0.0.1 and held, bare
    or once served: the clients served steadily keep their connections, the
    newcomers get theirs in turn, and the flood's connections are bounded."""
    for mode in ("bare", "served"):
        stop = threading.Event()
        opened = [0]

        def flood():
            held = []
            while not stop.is_set():
                try:
                    s = socket.create_connection(("127.0.0.1", port), 2)
                    if mode == "served":
                        s.settimeout(5 * SCALE)
                        s.sendall(beat_frame(1, token))
                        s.recv(200)
                    held.append(s)
                    opened[0] += 1
                except OSError:
                    pass
                if len(held) > 200:
                    for x in held[:100]:
                        x.close()
                    del held[:100]
            for x in held:
                x.close()

        good = WellBehaved(port, token)
        time.sleep(0.5)
        flooders = [threading.Thread(target=flood) for _ in range(2)]
        for t in flooders:
            t.start()
        time.sleep(5)
        fds = fd_count(pid)
        good.end("a %s flood (%d connections)" % (mode, opened[0]))
        stop.set()
        for t in flooders:
            t.join()
        check(fds < 64 + 1024 + 64, "a %s flood: the server holds %d descriptors" % (mode, fds))


def churn_leaves_no_closed_connection_behind(port, pid, token):
    """Connections opened and closed without a pause, closed at once,
    reset, or closed after one request they never read the reply of (the
    loop is never idle meanwhile): the well-behaved clients are answered,
    and the server keeps nothing of the closed connections (the JSON-RPC
    library's clients of them are let go while the churn lasts)."""
    linger = struct.pack("ii", 1, 0)
    for mode in ("closed", "reset", "unread"):
        stop = threading.Event()
        opened = [0]

        def churn():
            while not stop.is_set():
                try:
                    s = socket.create_connection(("127.0.0.1", port), 2)
                    if mode == "reset":
                        s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, linger)
                    if mode == "unread":
                        s.sendall(beat_frame(1, token))
                    s.close()
                    opened[0] += 1
                except OSError:
                    pass

        fds = fd_count(pid)
        good = WellBehaved(port, token)
        time.sleep(1)
        base = rss_kib(pid)
        churners = [threading.Thread(target=churn) for _ in range(4)]
        for t in churners:
            t.start()
        time.sleep(5)
        grown = rss_kib(pid) - base
        good.end("churn of %s connections (%d)" % (mode, opened[0]))
        stop.set()
        for t in churners:
            t.join()
        # About 3 KiB a connection stayed while the churn lasted: a few
        # thousand connections would show it.
        check(grown < 8 * 1024 + opened[0] // 4,
              "churn of %s connections: the server grew %d KiB over %d connections"
              % (mode, grown, opened[0]))
        check(fd_count_settled(pid, fds) <= fds,
              "churn of %s connections: the server's descriptors settle" % mode)


def part_attacks(wardex, client, tmp):
    ns = NameService(tmp)
    try:
        for token in (None, "k3y"):
            sh = setup(wardex, tmp, FINITE_MODEL, False, ns)
            if token:
                sh.send("set monitor_server_token " + token)
            port = sh.start_server("-i A%d -j 0" % (token is not None))
            pid = sh.proc.pid
            slow_readers_do_not_lock_others_out(port, pid, token)
            a_burst_of_one_shot_clients_is_answered(port, token)
            a_flood_of_connections_evicts_no_served_client(port, pid, token)
            churn_leaves_no_closed_connection_behind(port, pid, token)
            groups_of_pipelined_calls_are_answered_to_the_end(port, token)
            check(sh.proc.poll() is None, "the server is still running")
            sh.stop_server()
            check(sh.quit() == 0, "the shell quits with 0")
        a_batch_ends_with_its_client(wardex, tmp, ns)
        sigterm_answers_no_pending_call_method_not_found(wardex, tmp, ns)
        partial_giop_requests_are_dropped_after_the_idle_timeout(wardex, client, tmp, ns)
    finally:
        ns.stop()


def groups_of_pipelined_calls_are_answered_to_the_end(port, token):
    """A client that writes its calls in groups (1 to 5 at once, as many
    as the server reads ahead and one more, one group split across two
    writes) and reads each group's replies before the next: every reply
    comes, in order, for thousands of calls."""
    rpc = Rpc(port)
    extra = {"token": token} if token else {}
    sizes = [1, 2, 3, 4, 5, 4]
    i, groups = 0, 0
    while i < 4000:
        n = sizes[groups % len(sizes)]
        data = b"".join(beat_frame(i + k, token, "x = %d" % ((i + k) % 3)) for k in range(n))
        if groups % 7 == 3:
            cut = len(data) // 2 + 1
            rpc.send_raw(data[:cut])
            time.sleep(0.001)
            data = data[cut:]
        rpc.send_raw(data)
        for k in range(n):
            reply = rpc.recv()
            if not (isinstance(reply, dict) and reply.get("id") == i + k and "result" in reply):
                check(False, "call %d of groups of pipelined calls: %r" % (i + k, reply))
        i += n
        groups += 1
    check(rpc.call(heartbeat(i, 0, "x = 0", **extra)).get("result") is not None,
          "the connection still serves after %d grouped calls" % i)
    rpc.close()


def a_batch_ends_with_its_client(wardex, tmp, ns):
    """A batch of 4,096 heartbeats whose client resets half a second after
    sending it: its calls go to the server a few at a time, and those not
    stepped by the reset are dropped with the connection."""
    sh = setup(wardex, tmp, SMT_MODEL, True, ns)
    sh.send("set verbose_level 1")
    port = sh.start_server("-i B1 -j 0")
    stepped = "[handle_heartbeat] received JSON-RPC call: heartbeat"
    batch = json.dumps([heartbeat(i, 0, "x = 1") for i in range(4096)]).encode()
    hog = Rpc(port)
    hog.send(batch)
    time.sleep(0.5)
    before = sh.stderr().count(stepped)
    hog.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
    hog.close()
    good = WellBehaved(port)
    time.sleep(1)
    good.end("a batch whose client left")
    after = settled_err_count(sh, stepped) - before
    print("batch: %d stepped before the reset, %d after" % (before, after))
    check(before < 4096 and after <= 4 + 16,
          "a batch's heartbeats stepped after its client's reset: %d (before: %d)" % (after, before))
    sh.stop_server()
    check(sh.quit() == 0, "the shell quits with 0")


def sigterm_answers_no_pending_call_method_not_found(wardex, tmp, ns):
    """200 pipelined heartbeats, then SIGTERM: the calls the server has are
    answered with their verdicts, the others are not answered, and none is
    answered "method not found"."""
    sh = setup(wardex, tmp, SMT_MODEL, True, ns)
    port = sh.start_server("-i B2 -j 0")
    rpc = Rpc(port)
    rpc.send_raw(b"".join(beat_frame(i, None, "x >= 0") for i in range(200)))
    time.sleep(0.2)
    sh.proc.send_signal(signal.SIGTERM)
    replies = []
    while True:
        reply = rpc.recv()
        if reply is None:
            break
        replies.append(reply)
    rpc.close()
    sh.echo_until_read("after_sigterm")
    bad = [r for r in replies if "result" not in r]
    print("sigterm: %d of 200 answered" % len(replies))
    check(not bad, "after SIGTERM only verdicts are sent: %s" % bad[:3])
    check([r["id"] for r in replies] == list(range(len(replies))),
          "the replies sent are those of the first calls, in order")
    check(sh.quit() == 0, "the shell quits with 0")


def orb_port(pid, gateway_port):
    out = subprocess.run(["ss", "-ltnpH"], capture_output=True, text=True).stdout
    for line in out.splitlines():
        if "pid=%d," % pid in line:
            port = int(line.split()[3].rsplit(":", 1)[1])
            if port != gateway_port:
                return port
    return None


def partial_giop_requests_are_dropped_after_the_idle_timeout(wardex, client, tmp, ns):
    """64 IIOP connections that each send 8 bytes of a GIOP header and hold
    every thread of the ORB's pool: the ORB drops them once the idle timeout
    (-t) has passed, and CORBA clients are served again."""
    sh = setup(wardex, tmp, FINITE_MODEL, False, ns)
    port = sh.start_server("-i B3 -j 0 -t 2")
    orb = orb_port(sh.proc.pid, port)
    check(orb is not None, "the ORB's port is found")
    if orb is not None:
        held = []
        for _ in range(64):
            s = socket.create_connection(("127.0.0.1", orb), 5)
            s.sendall(b"GIOP\x01\x02\x01\x00")
            held.append(s)
        t0 = time.time()
        out = subprocess.run([client, "-ORBInitRef", "NameService=" + ns.ref, "B3", "hb:long:0:x = 0"],
                             capture_output=True, text=True, timeout=120 * SCALE)
        took = time.time() - t0
        print("partial GIOP: a CORBA client answered after %.2f s: %s" % (took, out.stdout.strip()))
        check(out.returncode == 0 and took < (2 + 5 + 5) * SCALE,
              "a CORBA client is served within the idle timeout and the ORB's scan (%.2f s, %s %s)"
              % (took, out.stdout.strip(), out.stderr.strip()[-300:]))
        dropped = sum(socket_closed_by_server(s, time.time() + 15 * SCALE) for s in held)
        check(dropped == 64, "the ORB dropped %d of the 64 partial requests" % dropped)
        for s in held:
            s.close()
    sh.stop_server()
    check(sh.quit() == 0, "the shell quits with 0")



# ---- crowds: floods, steady and big clients beside well-behaved ones -------------------

# The well-behaved clients of these cases: a persistent and a fresh-connection
# one from the attackers' address and from another.
BOTH = ("127.0.0.1", "127.0.0.200")


def raise_own_files():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if hard == resource.RLIM_INFINITY or hard > 8192:
        hard = 8192
    if soft < hard:
        resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    return hard


def busy_reply(data):
    return b'"code":-32002' in data


class Flood:
    """n connections from 127.0.0.1 that each send one heartbeat (or nothing,
    bare) and never read: one answered or closed by the server is kept (up
    to a bound) and another opened in its place, so that about n always
    wait. Counts what the server did with them."""

    def __init__(self, port, n, bare):
        self.port, self.n, self.bare = port, n, bare
        self.stop = threading.Event()
        self.answered = self.closed = self.busy = 0
        self.thread = threading.Thread(target=self.run)
        self.thread.start()

    def run(self):
        sel = selectors.DefaultSelector()
        held = []

        def one():
            s = socket.socket()
            s.setblocking(False)
            try:
                s.connect(("127.0.0.1", self.port))
            except BlockingIOError:
                pass
            except OSError:
                s.close()
                return
            sel.register(s, selectors.EVENT_WRITE, "new")

        for _ in range(self.n):
            one()
        while not self.stop.is_set():
            for key, ev in sel.select(0.2):
                s = key.fileobj
                if key.data == "new":
                    if not self.bare:
                        try:
                            s.send(beat_frame(1))
                        except OSError:
                            pass
                    sel.modify(s, selectors.EVENT_READ, "sent")
                    continue
                try:
                    data = s.recv(200, socket.MSG_PEEK)
                except OSError:
                    data = b""
                sel.unregister(s)
                if data and not busy_reply(data):
                    self.answered += 1
                    held.append(s)
                    if len(held) > 400:
                        for x in held[:200]:
                            x.close()
                        del held[:200]
                else:
                    self.busy += busy_reply(data)
                    self.closed += 1
                    s.close()
                one()
        for key in list(sel.get_map().values()):
            key.fileobj.close()
        for s in held:
            s.close()

    def end(self):
        self.stop.set()
        self.thread.join()


def a_backlog_flood_locks_no_one_out(port, pid):
    """300 connections from 127.0.0.1 that each send one heartbeat and never
    read, or send nothing, replaced as they are answered or closed: the
    server goes on accepting, and clients of that address and of another
    are answered within seconds."""
    for bare in (False, True):
        good = WellBehaved(port, sources=BOTH)
        time.sleep(2)
        base = rss_kib(pid)
        flood = Flood(port, 300, bare)
        time.sleep(6)
        fds = fd_count(pid)
        grown = rss_kib(pid) - base
        what = "a backlog flood of %s connections" % ("bare" if bare else "unread")
        good.end("%s (%d answered, %d closed)" % (what, flood.answered, flood.closed))
        flood.end()
        # The flood's connections, closed, leave the server before the next case.
        time.sleep(3)
        # The JSON-RPC library's client of each connection closed in such
        # churn (about 3 KiB) is let go while the flood lasts.
        turned = flood.answered + flood.closed
        check(grown < 32 * 1024 + turned // 4, "%s: the server grew %d KiB over %d connections"
              % (what, grown, turned))
        check(fds < 64 + 1024 + 64, "%s: the server holds %d descriptors" % (what, fds))


def a_full_waiting_room_refuses_the_surplus(wardex, tmp, ns):
    """A server that may open 448 files has a waiting room of 128: a flood
    of 400 connections from one address fills it, its surplus is answered
    busy (-32002) and closed at once, and another address's clients are
    still answered within seconds."""
    sh = setup(wardex, tmp, FINITE_MODEL, False, ns, files=448)
    port = sh.start_server("-i C2 -j 0")
    pid = sh.proc.pid
    flood = Flood(port, 400, True)
    time.sleep(2)
    good = WellBehaved(port, sources=("127.0.0.200",))
    time.sleep(4)
    fds = fd_count(pid)
    good.end("a full waiting room (%d answered busy)" % flood.busy)
    flood.end()
    check(flood.busy > 0, "past the waiting room the surplus is answered busy")
    check(fds < 64 + 128 + 64, "a full waiting room: the server holds %d descriptors" % fds)
    sh.stop_server()
    check(sh.quit() == 0, "the shell quits with 0")


def departed_clients_leave_the_waiting_room(wardex, tmp, ns):
    """With a waiting room of 128: the address's cap held by 16 bare
    connections (none gives way within its first second), then 200 more
    connections of that address opened and closed at once fill the room
    with clients that have gone; a newcomer of the same address still
    waits for its turn and is answered, not turned away busy."""
    sh = setup(wardex, tmp, FINITE_MODEL, False, ns, files=448)
    port = sh.start_server("-i C3 -j 0")
    held = [socket.create_connection(("127.0.0.1", port), 5 * SCALE) for _ in range(16)]
    for _ in range(200):
        socket.create_connection(("127.0.0.1", port), 5 * SCALE).close()
    rpc = Rpc(port)
    rpc.sock.settimeout(30 * SCALE)
    reply = rpc.call(heartbeat(1, 0, "x = 0"))
    check(isinstance(reply, dict) and reply.get("result") is not None,
          "a newcomer beside a waiting room of departed clients is answered: %r" % (reply,))
    rpc.close()
    for s in held:
        s.close()
    sh.stop_server()
    check(sh.quit() == 0, "the shell quits with 0")


def steady_clients_give_way_to_newcomers(port):
    """16 connections from 127.0.0.1, then 64 from 64 addresses, each served
    a heartbeat every second: the cap of the address, then the cap of all,
    is held by clients served steadily, and newcomers of every address are
    still answered within seconds (the one served longest ago gives way)."""
    for sources in (["127.0.0.1"] * 16, ["127.0.0.%d" % (10 + k) for k in range(64)]):
        stop = threading.Event()
        served = [0]

        def steady(source):
            rpc = Rpc(port, source)
            rpc.sock.settimeout(30 * SCALE)
            while not stop.is_set():
                try:
                    if rpc.call(heartbeat(1, 0, "x = 1")) is None:
                        break  # it gave way
                    served[0] += 1
                except OSError:
                    break
                stop.wait(1)
            rpc.close()

        good = WellBehaved(port, sources=BOTH)
        time.sleep(2)
        crowd = [threading.Thread(target=steady, args=(a,)) for a in sources]
        for t in crowd:
            t.start()
        time.sleep(8)
        good.end("%d steady clients from %d addresses (%d served)"
                 % (len(sources), len(set(sources)), served[0]))
        stop.set()
        for t in crowd:
            t.join()


def big_observations_let_others_through(wardex, tmp, ns):
    """Four clients from four addresses sending heartbeats with 256 KiB
    states one after the other: the big calls go to the server one at a
    time, and the others' calls are stepped between them."""
    sh = setup(wardex, tmp, SMT_MODEL, True, ns)
    port = sh.start_server("-i C4 -j 0")
    big = " | ".join(["x = 0"] * (256 * 1024 // 8))
    stop = threading.Event()
    answered = [0]

    def bigger(source):
        rpc = Rpc(port, source)
        rpc.sock.settimeout(120 * SCALE)
        i = 0
        while not stop.is_set():
            reply = rpc.call(heartbeat(i, 0, big))
            i += 1
            answered[0] += reply is not None and "result" in reply
        rpc.close()

    crowd = [threading.Thread(target=bigger, args=("127.0.0.%d" % (20 + k),)) for k in range(4)]
    for t in crowd:
        t.start()
    time.sleep(1)
    good = WellBehaved(port, sources=BOTH, state="x >= 0")
    time.sleep(8)
    good.end("four clients of big observations (%d answered)" % answered[0])
    stop.set()
    for t in crowd:
        t.join()
    check(answered[0] >= 4, "the big observations are answered too (%d)" % answered[0])
    sh.stop_server()
    check(sh.quit() == 0, "the shell quits with 0")


def observations_past_the_budget_are_refused_untaken(wardex, tmp, ns):
    """The time budget (-b) counts the compilation of an observation: at
    1 ms, one of nearly 1 MiB is refused as a step not made, with the
    reason, and leaves the monitor as it was (the next observation takes
    the same number); the server goes on serving."""
    sh = setup(wardex, tmp, SMT_MODEL, True, ns)
    port = sh.start_server("-i C5 -j 0 -b 1")
    rpc = Rpc(port)
    rpc.sock.settimeout(120 * SCALE)
    big = " | ".join(["x = 0"] * (1040000 // 8))
    budget = "not compiled within the time budget of 1 ms"
    small = rpc.call(heartbeat(1, 0, "x = 0"))
    # A loaded machine may not compile even the small one within 1 ms.
    taken = 1 if "result" in small else 0
    check(taken or budget in small.get("error", {}).get("data", ""),
          "a small observation is answered or refused for the budget: %r" % small)
    for i in (2, 3):
        reply = rpc.call(heartbeat(i, 0, big))
        error = reply.get("error", {}) if isinstance(reply, dict) else {}
        check(error.get("code") == -32602 and error.get("message") == "Invalid params" and
              error.get("data") == "observation %d: %s" % (taken + 1, budget),
              "a big observation past the budget is refused untaken: %r" % (reply,))
    check(("observation %d: %s" % (taken + 1, budget)) in sh.stderr(),
          "the error stream says why")
    last = rpc.call(heartbeat(4, 0, "x = 0"))
    check("result" in last or budget in last.get("error", {}).get("data", ""),
          "the server still serves: %r" % last)
    rpc.close()
    sh.stop_server()
    check(sh.quit() == 0, "the shell quits with 0")


def dead_corba_clients_calls_are_dropped(wardex, client, tmp, ns):
    """Sixteen CORBA clients each send one heartbeat with a 512 KiB state and
    are killed: the calls whose client is gone by their turn are not
    stepped, so JSON-RPC clients wait for about one big call, not for all."""
    sh = setup(wardex, tmp, SMT_MODEL, True, ns)
    port = sh.start_server("-i C5 -j 0")
    path = os.path.join(tmp, "big-state.txt")
    with open(path, "w") as f:
        f.write(" | ".join(["x = 0"] * (512 * 1024 // 8)))
    good = WellBehaved(port, sources=BOTH, state="x >= 0")
    time.sleep(1)
    killed = [subprocess.Popen([client, "-ORBInitRef", "NameService=" + ns.ref, "C5",
                                "hbfile:long:0:" + path],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
              for _ in range(16)]
    time.sleep(1.5)
    for p in killed:
        p.kill()
    for p in killed:
        p.wait()
    time.sleep(6)
    good.end("sixteen CORBA clients killed with their big calls")
    out = subprocess.run([client, "-ORBInitRef", "NameService=" + ns.ref, "C5", "hb:long:0:x = 0"],
                         capture_output=True, text=True, timeout=120 * SCALE)
    check(out.stdout.strip() == "RV_Unknown", "a CORBA client is served after them: %s %s"
          % (out.stdout.strip(), out.stderr.strip()[-200:]))
    sh.stop_server()
    check(sh.quit() == 0, "the shell quits with 0")


def refused_new_names_leave_nothing_behind(wardex, tmp, ns):
    """Observations that name a new unknown identifier each time (plain and
    dotted), refused by either kind of monitor, 4 in flight, every 50th a
    valid one: once warm, the server does not grow with them (each kept
    about 40 bytes for good), and the monitor answers as before."""
    for smt in (False, True):
        sh = setup(wardex, tmp, SMT_MODEL if smt else FINITE_MODEL, smt, ns)
        port = sh.start_server("-i C6 -j 0")
        rpc = Rpc(port)
        rpc.sock.settimeout(60 * SCALE)
        shapes = ("zz%d = 1", "a.b%d.c = 1", "x = 1 & q%d", "x = y%d.z")
        refused, valid = [0], [0]

        def flood(first, n):
            # Four in flight, each sent as a reply comes.
            frames = [beat_frame(i, None, "x = 0" if i % 50 == 49 else shapes[i % 4] % i)
                      for i in range(first, first + n)]
            rpc.send_raw(b"".join(frames[:4]))
            for k in range(n):
                reply = rpc.recv() or {}
                refused[0] += reply.get("error", {}).get("code") == -32602
                valid[0] += reply.get("result") == "unknown"
                if k + 4 < n:
                    rpc.send_raw(frames[k + 4])

        flood(0, 20000)
        base = rss_kib(sh.proc.pid)
        flood(20000, 60000)
        grown = rss_kib(sh.proc.pid) - base
        kind = "SMT" if smt else "finite-state"
        print("refused new names (%s): the server grew %d KiB over 60000 refusals" % (kind, grown))
        check(refused[0] == 78400 and valid[0] == 1600,
              "%s: every observation naming an unknown identifier is refused (%d of 78400), "
              "the others answered (%d of 1600)" % (kind, refused[0], valid[0]))
        check(grown < 1024, "%s: the server grew %d KiB over 60000 refused observations with new "
              "names" % (kind, grown))
        reply = rpc.call(heartbeat(1, 0, "zz80001 = 1"))
        check("zz80001" in str(reply.get("error", {}).get("data")),
              "%s: the refusal still names the identifier: %s" % (kind, reply))
        reply = rpc.call(heartbeat(2, 0, "x = 0"))
        check(reply.get("result") == "unknown", "%s: the monitor answers as before: %s" % (kind, reply))
        rpc.close()
        sh.stop_server()
        check(sh.quit() == 0, "the shell quits with 0")


def unread_batches_are_bounded_and_returned(wardex, tmp, ns):
    """Sixteen connections from sixteen addresses each send four batches of
    3,500 calls with 180-byte ids (just under 1 MiB each) and never read:
    each connection holds a few MiB at most, and the memory goes back to the
    system once they close."""
    sh = setup(wardex, tmp, FINITE_MODEL, False, ns)
    port = sh.start_server("-i C7 -j 0")
    pid = sh.proc.pid
    good = WellBehaved(port, sources=BOTH)
    time.sleep(1)
    base = rss_kib(pid)
    body = json.dumps([heartbeat("i%d" % q + "d" * 180, 0, "x = 1") for q in range(3500)]).encode()
    data = (b"Content-Length: %d\r\n\r\n" % len(body) + body) * 4
    stop = threading.Event()
    socks = []

    def hog(source):
        s = socket.socket()
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        s.bind((source, 0))
        s.connect(("127.0.0.1", port))
        s.settimeout(0.5)
        socks.append(s)
        sent = 0
        while not stop.is_set() and sent < len(data):
            try:
                sent += s.send(data[sent:sent + 65536])
            except socket.timeout:
                pass
            except OSError:
                return

    hogs = [threading.Thread(target=hog, args=("127.0.0.%d" % (30 + k),)) for k in range(16)]
    for t in hogs:
        t.start()
    peak = 0
    for _ in range(8):
        time.sleep(1)
        peak = max(peak, rss_kib(pid) - base)
    good.end("sixteen connections of unread batches")
    stop.set()
    for t in hogs:
        t.join()
    for s in socks:
        s.close()
    deadline = time.time() + 10 * SCALE
    left = rss_kib(pid) - base
    while left > peak / 4 and time.time() < deadline:
        time.sleep(0.5)
        left = rss_kib(pid) - base
    print("unread batches: the server grew %d KiB at most, %d KiB left after the closes" % (peak, left))
    check(peak < 16 * 8 * 1024, "unread batches: the server grew %d KiB for 16 connections" % peak)
    check(left <= max(peak / 4, 8 * 1024), "unread batches: %d of the %d KiB stay after the closes"
          % (left, peak))
    sh.stop_server()
    check(sh.quit() == 0, "the shell quits with 0")


def part_crowds(wardex, client, tmp):
    raise_own_files()
    ns = NameService(tmp)
    try:
        sh = setup(wardex, tmp, FINITE_MODEL, False, ns)
        port = sh.start_server("-i C1 -j 0")
        a_backlog_flood_locks_no_one_out(port, sh.proc.pid)
        steady_clients_give_way_to_newcomers(port)
        check(sh.proc.poll() is None, "the server is still running")
        sh.stop_server()
        check(sh.quit() == 0, "the shell quits with 0")
        a_full_waiting_room_refuses_the_surplus(wardex, tmp, ns)
        departed_clients_leave_the_waiting_room(wardex, tmp, ns)
        big_observations_let_others_through(wardex, tmp, ns)
        observations_past_the_budget_are_refused_untaken(wardex, tmp, ns)
        dead_corba_clients_calls_are_dropped(wardex, client, tmp, ns)
        refused_new_names_leave_nothing_behind(wardex, tmp, ns)
        unread_batches_are_bounded_and_returned(wardex, tmp, ns)
    finally:
        ns.stop()


# ---- signal --------------------------------------------------------------------------


def stops_in_a_row(wardex, tmp, ns, n):
    """n servers, each stopped by SIGTERM as soon as it printed its port, or
    after a client's traffic, in turn: every one returns from monitor_server
    and the shell runs the next command and quits with 0."""
    ended = []
    for k in range(n):
        sh = setup(wardex, tmp, FINITE_MODEL, False, ns)
        port = sh.start_server("-i T%d -j 0" % (k % 4))
        if k % 2:
            rpc = Rpc(port)
            for i in range(5):
                rpc.call(heartbeat(i, 0, "x = 0"))
            rpc.close()
        sh.proc.send_signal(signal.SIGTERM)
        try:
            sh.echo_until_read("stopped_%d" % k)
            status = sh.quit()
        except RuntimeError:
            status = sh.proc.wait(timeout=60)
        ended.append(status)
        if status != 0:
            print("stop %d: status %s, error stream: %s" % (k, status, sh.stderr()[-500:]))
    check(ended == [0] * n, "%d stops in a row all return and quit with 0 (%s)"
          % (n, [e for e in ended if e != 0][:5]))


def part_stops(wardex, client, tmp):
    ns = NameService(tmp)
    try:
        stops_in_a_row(wardex, tmp, ns, int(os.environ.get("STOPS", "200")))
    finally:
        ns.stop()


def part_signal(wardex, client, tmp):
    ns = NameService(tmp)
    try:
        sh = setup(wardex, tmp, FINITE_MODEL, False, ns)
        # Each call's lines on the error stream count the heartbeats stepped.
        sh.send("set verbose_level 1")
        port = sh.start_server("-i S1 -j 0 -c 64")
        replied = [0] * 16
        stop = threading.Event()

        def sender(k):
            try:
                rpc = Rpc(port)
                i = 0
                while not stop.is_set():
                    rpc.send(heartbeat(i, 0, "x = %d" % (i % 3)))
                    reply = rpc.recv()
                    if reply is None:
                        return
                    if reply.get("result") == "unknown":
                        replied[k] += 1
                    i += 1
            except OSError:
                return

        threads = [threading.Thread(target=sender, args=(k,)) for k in range(16)]
        for t in threads:
            t.start()
        time.sleep(1.0)
        err0 = len(sh.stderr())
        del err0
        sh.proc.send_signal(signal.SIGTERM)
        sh.echo("after_sigterm")
        stop.set()
        for t in threads:
            t.join(timeout=30)
        got = sum(replied)
        stepped = sh.wait_err_count("[handle_heartbeat] received JSON-RPC call: heartbeat", got)
        check(got > 0, "the senders got replies")
        print("signal: %d heartbeats stepped, %d replied" % (stepped, got))
        check(got <= stepped <= got + 16,
              "heartbeats stepped (%d) are those replied (%d) plus at most one in flight per "
              "sender" % (stepped, got))
        # The monitor answers at the prompt as the replayed observations say
        # (every one of them keeps "unknown").
        start = sh.mark()
        sh.send('heartbeat -n 0 -c "x = 1"')
        sh.wait_out(r"unknown\n", start)
        check(sh.quit() == 0, "the shell quits with 0")
        stops_in_a_row(wardex, tmp, ns, 6)
    finally:
        ns.stop()


# ---- hostile -------------------------------------------------------------------------


def nested(levels, open_, close, inner=b"0"):
    return open_ * levels + inner + close * levels


def raw_heartbeat(i, params):
    return b'{"jsonrpc":"2.0","id":%d,"method":"heartbeat","params":%s}' % (i, params)


def answers_after(rpc, what, i=900):
    """The connection still answers a heartbeat after the refusal."""
    reply = rpc.call(heartbeat(i, 0, "x = 0"))
    check(reply == {"jsonrpc": "2.0", "id": i, "result": "unknown"},
          "%s: the connection answers after it (%s)" % (what, reply))


def refused(rpc, what, body, code, rid):
    reply = rpc.call(body)
    check(reply is not None and reply.get("error", {}).get("code") == code
          and reply.get("id") == rid, "%s: %d under id %s (%s)" % (what, code, rid, reply))
    if reply is not None:
        answers_after(rpc, what)


def deep_nesting_does_not_crash_the_server(port):
    rpc = Rpc(port)
    rpc.sock.settimeout(60)
    deep = "Invalid Request: nested deeper than 64 levels"
    for what, body, rid in [
            ("40000 arrays in the params", raw_heartbeat(41, nested(40000, b"[", b"]")), 41),
            ("40000 objects in the params",
             raw_heartbeat(42, nested(40000, b'{"a":', b"}")), 42),
            ("40000 bare arrays", nested(40000, b"[", b"]", b""), None)]:
        reply = rpc.call(body)
        check(reply is not None and reply["error"]["code"] == -32600 and reply["id"] == rid,
              "%s: refused (%s)" % (what, reply))
        if rid is not None and reply is not None:
            check(reply["error"]["message"] == deep, "%s: the message" % what)
        answers_after(rpc, what)
    rpc.close()


def invalid_messages_are_answered_and_the_connection_kept(port):
    rpc = Rpc(port)
    p = b'"method":"heartbeat","params":{"index":0,"state":"x = 0"}'
    for what, body in [
            ('"jsonrpc":"1.0"', b'{"jsonrpc":"1.0","id":51,' + p + b"}"),
            ("no jsonrpc", b'{"id":51,' + p + b"}"),
            ('"jsonrpc":2', b'{"jsonrpc":2,"id":51,' + p + b"}"),
            ("a result beside the method", b'{"jsonrpc":"2.0","id":51,"result":1,' + p + b"}")]:
        refused(rpc, what, body, -32600, 51)
    rpc.close()


def ids_are_echoed_exactly_or_refused(port):
    rpc = Rpc(port)
    # An id with a lone surrogate cannot be echoed as JSON every reader
    # takes: refused under null.
    body = raw_heartbeat(0, b'{"index":0,"state":"x = 0"}').replace(b'"id":0', b'"id":"a\\ud800"')
    refused(rpc, "an id with a lone surrogate", body, -32600, None)
    for rid in (2 ** 64, 2 ** 63):
        refused(rpc, "id %d" % rid, heartbeat(rid, 0, "x = 0"), -32600, rid)
    for rid in (2 ** 63 - 1, -2 ** 63):
        reply = rpc.call(heartbeat(rid, 0, "x = 0"))
        check(reply == {"jsonrpc": "2.0", "id": rid, "result": "unknown"},
              "id %d is echoed (%s)" % (rid, reply))
    # An index beyond 64 bits names no property (it is not read modulo 2^64).
    for index in (2 ** 64, 2 ** 64 + 1, -2 ** 64):
        reply = rpc.call(heartbeat(7, index, "x = 0"))
        check(reply is not None and reply.get("error", {}).get("code") == -32602,
              "index %d is refused (%s)" % (index, reply))
    rpc.close()


def pipelined_refusals_and_results_keep_their_order(port):
    """Results are written at once, refusals behind the replies before
    them: a client that sends without waiting gets every reply, in order."""
    rpc = Rpc(port)
    expected = []
    data = b""
    for k in range(60):
        i = 1000 + 4 * k
        for rid, message, want in [
                (i, heartbeat(i, 0, "x = 0"), "unknown"),
                (i + 1, {"jsonrpc": "2.0", "id": i + 1, "method": "nothing"}, -32601),
                (i + 2, heartbeat(i + 2, 7, "x = 0"), -32602),
                (i + 3, heartbeat(i + 3, 0, "x = 0"), "unknown")]:
            body = json.dumps(message).encode()
            data += b"Content-Length: %d\r\n\r\n" % len(body) + body
            expected.append((rid, want))
    rpc.send_raw(data)
    got = []
    for _ in expected:
        reply = rpc.recv()
        if reply is None:
            break
        got.append((reply.get("id"), reply.get("result", reply.get("error", {}).get("code"))))
    check(got == expected, "pipelined replies in order (first difference: %s)"
          % next(((g, e) for g, e in zip(got + [None] * len(expected), expected) if g != e),
                 None))
    rpc.close()


def texts_with_nul_or_lone_surrogates_are_refused(sh, port):
    err0 = len(sh.stderr())
    rpc = Rpc(port)
    refused(rpc, "a method with NUL",
            b'{"jsonrpc":"2.0","id":61,"method":"heartbeat\\u0000ignored",'
            b'"params":{"index":0,"state":"x = 0"}}', -32600, 61)
    for what, params in [
            ("a state with NUL", b'{"index":0,"state":"x = 0\\u0000 & (((("}'),
            ("an index name with NUL", b'{"index":"p\\u0000","state":"x = 0"}'),
            ("an instance with NUL", b'{"index":0,"state":"x = 0","instance":"H1\\u0000x"}'),
            ("a key with NUL", b'{"index":0,"state":"x = 0","state\\u0000":"(("}'),
            ("a lone high surrogate", b'{"index":0,"state":"\\ud800x"}'),
            ("a lone low surrogate", b'{"index":"\\udc00","state":"x = 0"}')]:
        refused(rpc, what, raw_heartbeat(62, params), -32602, 62)
    # The monitor still answers as stepped with x = 0 only.
    reply = rpc.call(heartbeat(63, 0, "x = 3"))
    check(reply.get("result") == "false", "the refused states did not step (%s)" % reply)
    rpc.send({"jsonrpc": "2.0", "method": "reset", "params": {"index": 0, "hard": True}})
    answers_after(rpc, "the reset")
    rpc.close()
    check("CRITICAL" not in sh.stderr()[err0:], "no GLib assertion on the error stream")


def long_arrays_are_answered_in_linear_time(port):
    rpc = Rpc(port)
    # A quadratic parse of this 1 MiB body takes minutes; the answer comes
    # within the socket's generous timeout.
    rpc.sock.settimeout(120)
    for n in (100000, (1024 * 1024 - 200) // 2):
        zeros = b"[" + b",".join([b"0"] * n) + b"]"
        for where, body in [
                ("beside the params", b'{"jsonrpc":"2.0","id":71,"zeros":%s,'
                 b'"method":"heartbeat","params":{"index":0,"state":"x = 0"}}' % zeros),
                ("in the params",
                 raw_heartbeat(71, b'{"index":0,"state":"x = 0","zeros":%s}' % zeros))]:
            if len(body) > 1024 * 1024:
                continue
            reply = rpc.call(body)
            check(reply == {"jsonrpc": "2.0", "id": 71, "result": "unknown"},
                  "%d zeros %s: answered (%s)" % (n, where, reply))
    rpc.close()


def listen_backlog_takes_churn(port):
    out = subprocess.run(["ss", "-ltnH", "sport = :%d" % port], capture_output=True, text=True)
    fields = out.stdout.split()
    backlog = int(fields[2]) if len(fields) > 2 else 0
    # The kernel caps it at net.core.somaxconn.
    with open("/proc/sys/net/core/somaxconn") as f:
        cap = int(f.read())
    check(backlog >= min(cap, 1024), "listen backlog %d (somaxconn %d)" % (backlog, cap))
    # Connections that come and go: every one is accepted and answered.
    ok = 0
    for i in range(300):
        rpc = Rpc(port)
        if i % 3 == 0:
            reply = rpc.call(heartbeat(i, 0, "x = 0"))
            ok += reply is not None and reply.get("result") == "unknown"
        rpc.close()
    check(ok == 100, "every third of 300 short connections answered (%d)" % ok)


def a_client_that_does_not_read_cannot_grow_the_server(port, pid):
    """A client that sends without reading its replies: once about 1 MiB
    waits in its connection's queues (requests for the JSON-RPC server,
    replies for the client) the gateway stops reading it, so the sender
    blocks and the server's memory stays flat, while other clients are still
    answered. Each "{}" gets a refusal four times its size at once; the
    heartbeats wait for the JSON-RPC server."""
    beat = json.dumps(heartbeat(1, 0, "x = 0")).encode()
    beat = b"Content-Length: %d\r\n\r\n" % len(beat) + beat
    for what, chunk in [("refusals and heartbeats", (b"Content-Length: 2\r\n\r\n{}" * 20 + beat) * 500),
                        ("heartbeats", beat * 10000)]:
        base = rss_kib(pid)
        hog = Rpc(port)
        limit = 64 << 20
        sent = 0
        # A send that makes no progress for 2 s: the server no longer reads.
        hog.sock.settimeout(2 * SCALE)
        try:
            while sent < limit:
                sent += hog.sock.send(chunk)
        except socket.timeout:
            pass
        grown = rss_kib(pid) - base
        check(sent < limit, "%s: the gateway stops reading a client that does not read "
              "(%d bytes sent)" % (what, sent))
        check(grown < 32 * 1024, "%s: the server grew %d KiB while a client did not read"
              % (what, grown))
        other = Rpc(port)
        reply = other.call(heartbeat(7, 0, "x = 0"))
        check(reply == {"jsonrpc": "2.0", "id": 7, "result": "unknown"},
              "%s: another client is answered meanwhile (%s)" % (what, reply))
        other.close()
        hog.close()


def socket_closed_by_server(sock, deadline):
    """Whether the server closes the socket by the deadline (what it sent
    before is read and dropped)."""
    while True:
        sock.settimeout(max(0.1, deadline - time.time()))
        try:
            got = sock.recv(4096)
        except ConnectionResetError:
            return True
        except (socket.timeout, OSError):
            return False
        if got == b"":
            return True


def closed_by_server(rpc, deadline):
    rpc.sock.settimeout(max(0.1, deadline - time.time()))
    try:
        return rpc.sock.recv(1) == b""
    except (socket.timeout, OSError):
        return False


def idle_connections_do_not_lock_others_out(wardex, tmp, ns):
    """Sixteen connections from one address that keep sending refused frames
    (and unfinished ones) neither lock a 17th local client out nor stay
    past the idle timeout: a refused frame serves nothing."""
    sh = setup(wardex, tmp, FINITE_MODEL, False, ns)
    port = sh.start_server("-i H2 -j 0 -t 3")
    noisy = [Rpc(port) for _ in range(12)]
    partial = [Rpc(port) for _ in range(4)]
    for k, rpc in enumerate(partial):
        rpc.send_raw([b"Content-Len", b"Content-Length: 50\r\n", b"Content-Length: 50\r\n\r\n",
                      b"Content-Length: 50\r\n\r\n{\"jsonrpc\""][k])
    closed = set()
    stop = threading.Event()

    def refuse_forever():
        while not stop.is_set():
            for k, rpc in enumerate(noisy):
                if k in closed:
                    continue
                try:
                    reply = rpc.call(b"{}")
                except OSError:
                    reply = None
                if reply is None:
                    closed.add(k)
            stop.wait(0.3)

    sender = threading.Thread(target=refuse_forever)
    sender.start()
    try:
        # The address's cap (16) is reached: a 17th from it is served, the
        # connection served longest ago giving way.
        extra = Rpc(port)
        reply = extra.call(heartbeat(80, 0, "x = 0"))
        check(reply is not None and reply.get("result") == "unknown",
              "a 17th connection from one address is answered (%s)" % reply)
        extra.close()
        other = Rpc(port, "127.0.0.2")
        reply = other.call(heartbeat(81, 0, "x = 0"))
        check(reply is not None and reply.get("result") == "unknown",
              "another address is answered (%s)" % reply)
        other.close()
        # The refused frames renew nothing: the noisy, idle and unfinished
        # ones are ended after the timeout.
        deadline = time.time() + 60 * SCALE
        while len(closed) < len(noisy) and time.time() < deadline:
            time.sleep(0.1)
    finally:
        stop.set()
        sender.join()
    gone = len(closed) + sum(closed_by_server(rpc, time.time() + 30) for rpc in partial)
    check(gone == 16, "the connections sending refused frames and the unfinished ones are "
          "closed (%d of 16)" % gone)
    for rpc in noisy + partial:
        rpc.close()
    again = Rpc(port)
    reply = again.call(heartbeat(82, 0, "x = 0"))
    check(reply is not None and reply.get("result") == "unknown",
          "the address is served again (%s)" % reply)
    again.close()
    sh.stop_server()
    check(sh.quit() == 0, "the shell quits with 0")


def connections_without_the_token_do_not_count(wardex, tmp, ns):
    """With a token, connections that never send it count against no cap
    and are closed long before the idle timeout; one that sends it is
    served beside them."""
    sh = setup(wardex, tmp, FINITE_MODEL, False, ns)
    sh.send("set monitor_server_token k3y")
    port = sh.start_server("-i H7 -j 0 -t 120")
    strangers = [Rpc(port) for _ in range(16)]
    for rpc in strangers[:8]:
        reply = rpc.call(heartbeat(1, 0, "x = 0", token="wrong"))
        check(reply is not None and reply.get("error", {}).get("code") == -32001,
              "a wrong token is refused (%s)" % reply)
    friend = Rpc(port)
    reply = friend.call(heartbeat(2, 0, "x = 0", token="k3y"))
    check(reply is not None and reply.get("result") == "unknown",
          "a 17th connection with the token is answered (%s)" % reply)
    # Closed after the short deadline, far within the idle timeout.
    deadline = time.time() + 90
    gone = sum(closed_by_server(rpc, deadline) for rpc in strangers)
    check(gone == 16, "the connections without the token are closed early (%d of 16)" % gone)
    reply = friend.call(heartbeat(3, 0, "x = 0", token="k3y"))
    check(reply is not None and reply.get("result") == "unknown",
          "the connection with the token stays (%s)" % reply)
    for rpc in strangers + [friend]:
        rpc.close()
    sh.stop_server()
    check(sh.quit() == 0, "the shell quits with 0")


def settled_err_count(sh, text, quiet=3):
    """The count of text on the error stream once it has not changed for
    `quiet` seconds."""
    n, since = -1, time.time()
    while time.time() - since < quiet * SCALE:
        now = sh.stderr().count(text)
        if now != n:
            n, since = now, time.time()
        time.sleep(0.1)
    return n


def a_gone_clients_requests_are_dropped(wardex, tmp, ns):
    """A client that pipelines thousands of heartbeats without reading and
    leaves: the server steps no more than the few it read ahead, and serves
    the next client at once."""
    sh = setup(wardex, tmp, SMT_MODEL, True, ns)
    sh.send("set verbose_level 1")
    port = sh.start_server("-i H8 -j 0")
    stepped = "[handle_heartbeat] received JSON-RPC call: heartbeat"
    beat = json.dumps(heartbeat(1, 0, "x = 1")).encode()
    beat = b"Content-Length: %d\r\n\r\n" % len(beat) + beat
    hog = Rpc(port)
    hog.sock.setblocking(False)
    sent = 0
    data = beat * 20000
    deadline = time.time() + 2 * SCALE
    while sent < len(data) and time.time() < deadline:
        try:
            sent += hog.sock.send(data[sent:])
        except BlockingIOError:
            time.sleep(0.01)
    # Gone at once, its replies unread (the system resets the connection).
    hog.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
    hog.close()
    queued = sent // len(beat)
    other = Rpc(port)
    reply = other.call(heartbeat(2, 0, "x = 1"))
    check(reply is not None and reply.get("result") == "unknown",
          "the next client is answered (%s)" % reply)
    other.close()
    steps = settled_err_count(sh, stepped)
    print("gone client: %d heartbeats sent, %d stepped" % (queued, steps))
    check(queued > 4000, "the client got %d heartbeats queued" % queued)
    check(steps <= 200, "the server stepped %d of the %d heartbeats of a gone client"
          % (steps, queued))
    sh.stop_server()
    check(sh.quit() == 0, "the shell quits with 0")


def ids_and_batches_are_answered_as_json_rpc_2_says(port):
    rpc = Rpc(port)
    # Text ids are echoed as sent, byte for byte.
    for rid in (b'"a"', b'""', b'"x\\"y"', b'"caf\\u00e9"', b'"\xc3\xa9"'):
        body = raw_heartbeat(0, b'{"index":0,"state":"x = 0"}').replace(b'"id":0', b'"id":' + rid)
        rpc.send(body)
        length = None
        while True:
            line = rpc.file.readline().strip()
            if not line:
                break
            length = int(line.partition(b":")[2])
        raw = rpc.file.read(length)
        check(raw == b'{"jsonrpc":"2.0","id":' + rid + b',"result":"unknown"}',
              "id %r echoed as sent (%r)" % (rid, raw))
    # A batch: one array of replies in the order of its calls, none for its
    # notifications, an error for each element that is no request.
    batch = [heartbeat(1, 0, "x = 0"),
             {"jsonrpc": "2.0", "method": "reset", "params": {"index": 0}},
             heartbeat("two", "p", "x = 0"),
             1,
             {"jsonrpc": "2.0", "id": 5, "method": "nothing"},
             heartbeat(6, 7, "x = 0")]
    reply = rpc.call(json.dumps(batch).encode())
    check(isinstance(reply, list) and [(r.get("id"), r.get("result", r.get("error", {}).get("code")))
                                       for r in reply] ==
          [(1, "unknown"), ("two", "unknown"), (None, -32600), (5, -32601), (6, -32602)],
          "a batch's replies (%s)" % reply)
    # A batch of notifications only is not answered: the next reply is the
    # next call's.
    rpc.send(json.dumps([{"jsonrpc": "2.0", "method": "reset", "params": {"index": 0}}] * 3).encode())
    reply = rpc.call(heartbeat(7, 0, "x = 0"))
    check(reply == {"jsonrpc": "2.0", "id": 7, "result": "unknown"},
          "a batch of notifications gets no reply (%s)" % reply)
    reply = rpc.call(b"[]")
    check(reply == {"jsonrpc": "2.0", "id": None,
                    "error": {"code": -32600, "message": "Invalid Request"}},
          "an empty batch (%s)" % reply)
    answers_after(rpc, "the batches")
    rpc.close()


def json_without_a_header_is_refused_at_once(port):
    """Newline-delimited JSON, or a body without a header, is answered
    -32700 "Invalid header" as soon as its first line or byte arrives (the
    socket's timeout is far below the idle timeout) and the connection
    closes."""
    for what, data in [("newline-delimited JSON",
                        json.dumps(heartbeat(1, 0, "x = 0")).encode() + b"\n"),
                       ("a body without a header", json.dumps(heartbeat(1, 0, "x = 0")).encode()),
                       ("a header line without a name", b"Content-Length: 2\r\n: x\r\n")]:
        rpc = Rpc(port)
        rpc.sock.settimeout(30 * SCALE)
        rpc.send_raw(data)
        try:
            reply = rpc.recv()
        except socket.timeout:
            reply = "no reply"
        check(reply == {"jsonrpc": "2.0", "id": None,
                        "error": {"code": -32700, "message": "Invalid header"}},
              "%s: refused at once (%s)" % (what, reply))
        check(rpc.recv() is None if isinstance(reply, dict) else False,
              "%s: the connection closes" % what)
        rpc.close()


WIDE_MODEL = """MODULE main
VAR x : 0..3; v : 0..1023;
ASSIGN init(x) := 0;
LTLSPEC NAME p := G (x < 3)
"""


def distinct_observations_do_not_stay_in_the_server(wardex, tmp, ns):
    sh = setup(wardex, tmp, WIDE_MODEL, False, ns)
    port = sh.start_server("-i H3 -j 0")
    rpc = Rpc(port)
    rpc.sock.settimeout(120)
    rng = random.Random(7)
    call = lambda i, state: rpc.call(heartbeat(i, 0, state)).get("result")
    check(call(0, "x = 0") == "unknown", "the first heartbeat")
    base = rss_kib(sh.proc.pid)
    n = 300
    ok = 0
    for i in range(n):
        atoms = ["v != %d" % rng.randrange(1024) for _ in range(200)]
        ok += call(i + 1, " & ".join(["x = 0"] + atoms)) == "unknown"
    check(ok == n, "%d distinct observations answered (%d)" % (n, ok))
    grown = rss_kib(sh.proc.pid) - base
    # Each kept whole in the encoder's cache adds about 135 KiB.
    check(grown < n * 90, "the server grew %d KiB over %d distinct observations" % (grown, n))
    # A deep observation leaves nothing that makes the clean-up slow.
    check(call(n + 1, "!" * 1000 + "(x = 0)") == "unknown", "1000 negations of x = 0")
    rpc.close()
    sh.stop_server()
    start = time.time()
    check(sh.quit() == 0, "the shell quits with 0")
    took = time.time() - start
    check(took < 10 * SCALE, "quit after the deep observation took %.1f s" % took)


def distinct_conjunctions_leave_the_server_flat(wardex, tmp, ns):
    sh = setup(wardex, tmp, WIDE_MODEL, False, ns)
    port = sh.start_server("-i H5 -j 0")
    rpc = Rpc(port)
    rpc.sock.settimeout(120)
    rng = random.Random(13)
    n = 600
    ok = 0
    base = 0
    for i in range(n):
        if i == 100:
            base = rss_kib(sh.proc.pid)
        atoms = ["v != %d" % rng.randrange(1024) for _ in range(200)]
        ok += rpc.call(heartbeat(i, 0, " & ".join(["x = 0"] + atoms))).get("result") == "unknown"
    check(ok == n, "%d distinct conjunctions answered (%d)" % (n, ok))
    grown = rss_kib(sh.proc.pid) - base
    # Each conjunction's own nodes stayed shared: about 36 KiB per
    # observation; now only the atoms (bounded by the model) stay.
    check(grown < 6 * 1024, "the server grew %d KiB over %d distinct conjunctions"
          % (grown, n - 100))
    rpc.close()
    sh.stop_server()
    check(sh.quit() == 0, "the shell quits with 0")


def combination(rng, atoms):
    """A distinct Boolean combination of comparisons (negated disjunctions,
    implications, xor, equivalences), all of them true for x = 0 and
    v = 1023."""
    parts = ["x = 0"]
    while len(parts) < atoms:
        a, b = rng.randrange(1000), rng.randrange(1000)
        parts.append(rng.choice(["!(v = %d | v = %d)", "(v = %d -> v > 1020) | v = %d",
                                 "(v = %d xor v != %d)", "!(v = %d) <-> !(v = %d)",
                                 "!!(v != %d & v != %d)"]) % (a, b))
    return " & ".join(parts[:1] + ["(%s)" % " | ".join(parts[1:4])] + parts[4:])


BOOLEAN_MODEL = """MODULE main
VAR x : 0..3; v : 0..1023; b : array 0..31 of boolean; c : boolean;
ASSIGN init(x) := 0;
LTLSPEC NAME p := G (x < 3)
"""


def boolean_combination(rng, atoms):
    """A distinct combination of comparisons and bare Boolean variables
    (and their negations), all of them true for v = 1023 and every b[k]
    false."""
    parts = ["x = 0"]
    while len(parts) < atoms:
        a, k = rng.randrange(200), rng.randrange(32)
        parts.append(rng.choice(["(b[%d] | !b[%d] | v = %d)" % (k, k, a),
                                 "!(c & !c) & v != %d" % a,
                                 "(b[%d] xor !b[%d]) & v != %d" % (k, k, a),
                                 "(c <-> !c) | v > %d" % a,
                                 "!b[%d] & v != %d" % (k, a)]))
    return " & ".join(parts)


NEW_CONSTANTS = itertools.count(1000)


def new_constants(rng, atoms):
    """Ten times as many atoms, each with a constant no observation had
    before (each such observation kept about 650 KiB in the node manager
    once)."""
    return " & ".join(["x = 0"] + ["x + %d >= %d" % (k, k)
                                   for k in (next(NEW_CONSTANTS) for _ in range(10 * atoms))])


def distinct_combinations_leave_the_server_flat(wardex, tmp, ns):
    # With x = 3 each is false. The decision diagrams of the observations
    # over the Boolean variables take their tables about 600 heartbeats to
    # reach their size (7 MiB); the memory is measured from there on.
    for model, shape, warm, n, false in (
            (WIDE_MODEL, combination, 100, 600,
             "!(x = 0 | x = 1 | x = 2) & !(v = 3 -> v = 4)"),
            (BOOLEAN_MODEL, boolean_combination, 600, 1200,
             "(c & x = 3 | !c & !(x != 3)) & !b[5]"),
            (WIDE_MODEL, new_constants, 30, 150, "x + 999 >= 999 & x = 3")):
        combinations_leave_the_server_flat(wardex, tmp, ns, model, shape, warm, n, false)


def combinations_leave_the_server_flat(wardex, tmp, ns, model, shape, warm, n, false):
    sh = setup(wardex, tmp, model, False, ns)
    port = sh.start_server("-i H6 -j 0")
    rpc = Rpc(port)
    rpc.sock.settimeout(120)
    rng = random.Random(17)
    ok = 0
    base = 0
    for i in range(n):
        if i == warm:
            base = rss_kib(sh.proc.pid)
        ok += rpc.call(heartbeat(i, 0, shape(rng, 100))).get("result") == "unknown"
    check(ok == n, "%d distinct combinations (%s) answered (%d)" % (n, shape.__name__, ok))
    grown = rss_kib(sh.proc.pid) - base
    # Each combination stayed whole in the node manager: about 30 KiB per
    # observation; now only its comparisons and variables (bounded by the
    # model) stay.
    check(grown < 6 * 1024, "the server grew %d KiB over %d distinct combinations (%s)"
          % (grown, n - warm, shape.__name__))
    # The verdict is the one of the same observation as a whole.
    check(rpc.call(heartbeat(n, 0, false)).get("result") == "false", "%s is false" % false)
    rpc.close()
    sh.stop_server()
    check(sh.quit() == 0, "the shell quits with 0")


def shell_heartbeats_do_not_keep_distinct_observations(wardex, tmp, ns):
    sh = setup(wardex, tmp, WIDE_MODEL, False, ns)
    rng = random.Random(11)
    sh.send('heartbeat -n 0 -c "x = 0"')
    sh.echo("warm")
    base = rss_kib(sh.proc.pid)
    start = sh.mark()
    n = 300
    for i in range(n):
        atoms = ["v != %d" % rng.randrange(1024) for _ in range(200)]
        sh.send('heartbeat -n 0 -c "%s"' % " & ".join(["x = 0"] + atoms))
    sh.echo("done")
    answered = sh.stdout()[start:].count("unknown")
    check(answered == n, "%d distinct observations answered at the prompt (%d)" % (n, answered))
    grown = rss_kib(sh.proc.pid) - base
    # Each kept whole in the encoder's cache added about 130 KiB; the
    # compiled nodes (about 25 KiB) stay.
    check(grown < n * 60, "the shell grew %d KiB over %d distinct observations" % (grown, n))
    check(sh.quit() == 0, "the shell quits with 0")


TWO_INTEGERS_MODEL = """MODULE main
VAR x : integer; y : integer;
LTLSPEC NAME p := G (x >= 0)
"""


def smt_monitor_memory_stays_flat_when_served(wardex, tmp, ns):
    sh = setup(wardex, tmp, TWO_INTEGERS_MODEL, True, ns)
    port = sh.start_server("-i H4 -j 0")
    rpc = Rpc(port)
    rpc.sock.settimeout(120)
    n = 400
    ok = 0
    base = 0
    for i in range(n):
        if i == 100:
            base = rss_kib(sh.proc.pid)
        state = "x = %d & y = %d" % (i % 7, i % 3)
        ok += rpc.call(heartbeat(i, 0, state)).get("result") == "unknown"
    check(ok == n, "%d heartbeats on the SMT monitor answered unknown (%d)" % (n, ok))
    grown = rss_kib(sh.proc.pid) - base
    # Every engine left its terms in the side's encoder: about 45 kB per
    # heartbeat.
    check(grown < 8 * 1024, "the SMT monitor's server grew %d KiB over %d heartbeats"
          % (grown, n - 100))
    check(rpc.call(heartbeat(n, 0, "x = -1 & y = 0")).get("result") == "false",
          "x = -1 is false")
    rpc.close()
    sh.stop_server()
    check(sh.quit() == 0, "the shell quits with 0")


def part_hostile(wardex, client, tmp):
    ns = NameService(tmp)
    try:
        sh = setup(wardex, tmp, FINITE_MODEL, False, ns)
        port = sh.start_server("-i H1 -j 0")
        deep_nesting_does_not_crash_the_server(port)
        invalid_messages_are_answered_and_the_connection_kept(port)
        ids_are_echoed_exactly_or_refused(port)
        pipelined_refusals_and_results_keep_their_order(port)
        texts_with_nul_or_lone_surrogates_are_refused(sh, port)
        ids_and_batches_are_answered_as_json_rpc_2_says(port)
        json_without_a_header_is_refused_at_once(port)
        long_arrays_are_answered_in_linear_time(port)
        listen_backlog_takes_churn(port)
        a_client_that_does_not_read_cannot_grow_the_server(port, sh.proc.pid)
        check(sh.proc.poll() is None, "the server is still running")
        sh.stop_server()
        check(sh.quit() == 0, "the shell quits with 0")
        idle_connections_do_not_lock_others_out(wardex, tmp, ns)
        connections_without_the_token_do_not_count(wardex, tmp, ns)
        a_gone_clients_requests_are_dropped(wardex, tmp, ns)
        distinct_observations_do_not_stay_in_the_server(wardex, tmp, ns)
        distinct_conjunctions_leave_the_server_flat(wardex, tmp, ns)
        distinct_combinations_leave_the_server_flat(wardex, tmp, ns)
        shell_heartbeats_do_not_keep_distinct_observations(wardex, tmp, ns)
        smt_monitor_memory_stays_flat_when_served(wardex, tmp, ns)
    finally:
        ns.stop()


def main():
    part, wardex, client = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    with tempfile.TemporaryDirectory(prefix="monitor_server_") as tmp:
        try:
            {"corba": part_corba, "jsonrpc": part_jsonrpc, "load": part_load,
             "signal": part_signal, "hostile": part_hostile,
             "attacks": part_attacks, "crowds": part_crowds,
             "stops": part_stops}[part](wardex, client, tmp)
        finally:
            for proc in started:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
    if failures:
        print("%d failed" % len(failures))
        sys.exit(1)
    print("monitor_server %s: passed" % part)


if __name__ == "__main__":
    main()
