#!/usr/bin/env python3
"""The scanner of check_process_state.py on a table of declarations: each
snippet, and the (name, kind) items the scan must find in it.

    check_process_state_scan.py SOURCE_DIR
"""
import importlib.util
import sys

CASES = [
    # pointers to functions, the declarator inside the first parenthesis
    ("void (*hook)(std::size_t size) = nullptr;", [("hook", "namespace scope")]),
    ("int (*table[4])(int);", [("table", "namespace scope")]),
    ("static bool (*check)(Env* e);", [("check", "namespace scope")]),
    ("struct S { static void (*slot)(int); };", [("slot", "static member")]),
    ("void f() { static int (*memo)(int) = g; }", [("memo", "static local")]),
    ("int (Class::*member)(int) = nullptr;", [("member", "namespace scope")]),
    # a constant pointer, declarations of functions and of what others define
    ("void (* const fixed)(int) = g;", []),
    ("void run(std::size_t n, void (*fn)(void*), void* arg);", []),
    ("int set_callback(int (*func)(void* data), void* data);", []),
    ("extern void (*hook)(std::size_t size);", []),
    ("typedef void (*Hook)(int);", []),
    ("using Hook = void (*)(int);", []),
    # plain variables, as before
    ("int counter = 0;", [("counter", "namespace scope")]),
    ("const int limit = 3;", []),
    ("void f() { int local = 0; (void)local; }", []),
]


def main():
    spec = importlib.util.spec_from_file_location(
        "check_process_state", f"{sys.argv[1]}/tests/sanity/check_process_state.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    failures = []
    for text, expected in CASES:
        sc = module.Scanner(text)
        sc.scan()
        found = [(name, kind) for _, name, kind in sc.found]
        if found != expected:
            failures.append(f"{text!r}: found {found}, expected {expected}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
