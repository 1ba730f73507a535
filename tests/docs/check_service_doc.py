#!/usr/bin/env python3
"""docs/monitor-service.md against the code: the option table against
monitor_server's usage text, the settings against the network package's
option table, the error table against the messages and codes the gateway
and its filter send, the limits against their definitions, and the IDL
against Monitor.idl.

Usage: check_service_doc.py WARDEX SOURCE_TREE
"""
import os
import re
import subprocess
import sys

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def read(root, path):
    with open(os.path.join(root, path)) as f:
        return f.read()


def table_rows(doc, heading):
    """The rows (lists of cells) of the first table after a line starting with heading."""
    lines = doc.split("\n")
    i = next(k for k, line in enumerate(lines) if line.startswith(heading))
    while not lines[i].startswith("|"):
        i += 1
    rows = []
    i += 2  # the head and the rule
    while i < len(lines) and lines[i].startswith("|"):
        rows.append([c.strip() for c in lines[i].strip("|").split(" | ")])
        i += 1
    return rows


def c_define(text, name):
    m = re.search(r"#define %s \(?(-?[0-9 *]+)\)?" % name, text)
    return eval(m.group(1)) if m else None  # a product like 1024 * 1024 at most


def main():
    wardex, root = sys.argv[1], sys.argv[2]
    doc = read(root, "docs/monitor-service.md")

    # The options: every flag of the usage line, each in the table once.
    usage = subprocess.run([wardex, "-int", "-quiet"], input="monitor_server -h\nquit\n",
                           capture_output=True, text=True, timeout=120)
    text = usage.stdout + usage.stderr
    m = re.search(r"usage: monitor_server (.*)", text)
    check(m is not None, "monitor_server -h prints its usage")
    flags = re.findall(r"\[(-[a-zA-Z])", m.group(1)) if m else []
    documented = [r[0].strip("`") for r in table_rows(doc, "| Option |")]
    check(sorted(flags) == sorted(documented),
          "options: usage %s, document %s" % (flags, documented))

    # The settings and their defaults.
    net = read(root, "src/wardex/core/network/network.h") + read(
        root, "src/wardex/core/network/network.cpp")
    names = dict(re.findall(r'#define (NETWORK_[A-Z_]+_OPT) "([a-z_]+)"', net))
    defaults = {names[k]: v for k, v in re.findall(r'\{(NETWORK_[A-Z_]+_OPT), "([^"]*)"', net)}
    rows = {r[0].strip("`"): r[1] for r in table_rows(doc, "| Setting |")}
    check(sorted(rows) == sorted(defaults), "settings: code %s, document %s"
          % (sorted(defaults), sorted(rows)))
    for name, value in defaults.items():
        shown = rows.get(name, "")
        check(shown == ("`%s`" % value if value else "(empty)"),
              "setting %s: default %r, document %r" % (name, value, shown))

    # The errors: each (code, message) the gateway or its filter sends is a
    # row, and each row is sent.
    net_src = "".join(read(root, "src/wardex/core/network/jsonrpc/" + f) for f in
                      ("JsonRpcFraming.h", "JsonRpcFraming.cpp", "JsonRpcGateway.cpp",
                       "JsonRpcScan.h")) + read(root, "src/wardex/core/network/ObservationBounds.h")
    codes = {k: c_define(net_src, k) for k in re.findall(r"#define (JSONRPC_[A-Z_]+_ERROR|"
                                                        r"JSONRPC_INVALID_[A-Z]+|"
                                                        r"JSONRPC_METHOD_NOT_FOUND|"
                                                        r"JSONRPC_NO_MONITOR|"
                                                        r"JSONRPC_UNAUTHORIZED|"
                                                        r"JSONRPC_BUSY) ", net_src)}
    net_src = re.sub(r'"\s*G_STRINGIFY\(\s*(\w+)\s*\)\s*"',
                     lambda m: str(c_define(net_src, m.group(1))), net_src)
    # Adjacent literals are one text.
    net_src = re.sub(r'"\s*\n\s*"', "", net_src)
    literal = r'"((?:[^"\\]|\\.)*)"'
    sent = set()
    for code, message in re.findall(r"\{(JSONRPC_[A-Z_]+),\s+" + literal + r"\}", net_src):
        sent.add((codes[code], message.replace('\\"', '"')))
    for code, message in re.findall(r"JsonRpc_error_body\([^,]+, (JSONRPC_[A-Z_]+),\s*" + literal +
                                    r"\)", net_src):
        sent.add((codes[code], message.replace('\\"', '"')))
    for message in re.findall(r"invalid\(\s*" + literal + r"\)", net_src):
        sent.add((codes["JSONRPC_INVALID_REQUEST"], message.replace('\\"', '"')))
    for message in ("Message too large", "Invalid header"):
        check(message in net_src, "the gateway sends %s" % message)
        sent.add((codes["JSONRPC_PARSE_ERROR"], message))
    rows = {(int(r[0].strip("`")), r[1].strip("`")) for r in table_rows(doc, "| Code |")}
    for row in sorted(sent - rows):
        check(False, "error %s %r is sent but not in the document" % row)
    for row in sorted(rows - sent):
        check(False, "error %s %r is in the document but not sent" % row)

    # The limits.
    limits = {r[0]: r[1] for r in table_rows(doc, "| Limit |")}
    gateway_h = read(root, "src/wardex/core/network/jsonrpc/JsonRpcGateway.h")
    expected = {
        "body of a message": c_define(net_src, "JSONRPC_MAX_MESSAGE"),
        "header section": c_define(net_src, "JSONRPC_MAX_HEADER"),
        "nesting of arrays and objects": c_define(net_src, "JSONRPC_MAX_DEPTH"),
        "members of one object": c_define(net_src, "JSONRPC_MAX_MEMBERS"),
        "connections in all": c_define(gateway_h, "JSONRPC_MAX_CONNECTIONS"),
        "connections from one address": c_define(gateway_h, "JSONRPC_MAX_PER_PEER"),
        "idle connection": c_define(gateway_h, "JSONRPC_IDLE_TIMEOUT"),
        "connections waiting to be accepted": c_define(gateway_h, "JSONRPC_LISTEN_BACKLOG"),
        "requests in one batch": c_define(net_src, "JSONRPC_MAX_BATCH"),
        "calls of one connection with the server": c_define(gateway_h, "JSONRPC_READ_AHEAD"),
        "time to send the token": c_define(gateway_h, "JSONRPC_AUTH_DEADLINE"),
        "length of an observation": c_define(net_src, "OBSERVATION_MAX_BYTES"),
        "nesting of an observation": c_define(net_src, "OBSERVATION_MAX_NESTING"),
        "connections waiting for room": c_define(gateway_h, "JSONRPC_MAX_WAITING"),
        "IIOP request in progress, IIOP idle connection": c_define(gateway_h,
                                                                    "JSONRPC_IDLE_TIMEOUT"),
        "ORB threads for IIOP connections": c_define(gateway_h, "JSONRPC_MAX_CONNECTIONS"),
        # The socket's buffer, as the system sizes it: said in words.
        "replies a client leaves untaken": None,
        # What the queues of one connection hold: said in words.
        "what one connection holds": None,
    }
    check(sorted(limits) == sorted(expected), "limits: %s" % sorted(limits))
    for name, value in expected.items():
        check(value is None or "`%d`" % value in limits.get(name, ""),
              "limit %s: code %s, document %r" % (name, value, limits.get(name)))

    # The IDL, as written.
    idl = read(root, "src/wardex/core/network/Monitor.idl")
    body = idl[idl.index("module Monitor"):].strip()
    squeeze = lambda t: re.sub(r"\s+", " ", t).strip()
    check(squeeze(body) in squeeze(doc), "the IDL in the document is Monitor.idl's")

    for f in failures:
        print("FAIL:", f)
    print("monitor-service.md: %d differences from the code" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
