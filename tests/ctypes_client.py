#!/usr/bin/env python3
"""A Python client of the PreltaTrace shared library through ctypes, as a
Python host would use it: start, make the Log folder, trace, read the level
and the trace file's path, end, and check the lines the library wrote.

Usage: ctypes_client.py LIBRARY   (exits 0 when every check holds)
"""
import ctypes
import os
import sys
from ctypes import c_char_p, c_int, c_size_t


def load(path):
    library = ctypes.CDLL(path)
    functions = {
        "prelta_instance": (None, [c_char_p]),
        "prelta_destroy": (None, []),
        "prelta_traceout": (None, [c_int, c_char_p, c_char_p, c_int, c_char_p]),
        "prelta_traceout_n": (
            None, [c_int, c_char_p, c_size_t, c_char_p, c_size_t, c_int, c_char_p, c_size_t]),
        "prelta_get_trace_level": (c_int, []),
        "prelta_set_trace_level": (None, [c_int]),
        "prelta_get_out_file_path": (c_size_t, [c_char_p, c_size_t]),
        "prelta_set_out_file_path": (None, [c_char_p]),
    }
    for name, (result, arguments) in functions.items():
        function = getattr(library, name)
        function.restype = result
        function.argtypes = arguments
    return library


failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def out_file_path(trace):
    """The path through a short buffer first, then one of the right size."""
    short = ctypes.create_string_buffer(8)
    length = trace.prelta_get_out_file_path(short, len(short))
    buffer = ctypes.create_string_buffer(length + 1)
    check(trace.prelta_get_out_file_path(buffer, len(buffer)) == length, "same length twice")
    path = buffer.value
    check(len(path) == length, "the path fits the right-sized buffer")
    check(length > len(short) - 1 and short.value == path[:len(short) - 1],
          "a short buffer holds the path's start: %r of %r" % (short.value, path))
    return path


def start(trace):
    """The library never makes folders: make the Log folder and start again."""
    trace.prelta_instance(b"python client")
    folder = os.path.dirname(out_file_path(trace))
    if not os.path.isdir(folder):
        os.makedirs(folder)
        trace.prelta_destroy()
        trace.prelta_instance(b"python client")


def main():
    trace = load(sys.argv[1])
    start(trace)
    level = trace.prelta_get_trace_level()
    trace.prelta_traceout(3, b"PY", b"/clients/client.py", 42, "warn from Python".encode())
    trace.prelta_traceout(4, b"PY", b"client.py", 43, b"dropped at level 3")
    text = b"bytes\0after a NUL"
    trace.prelta_traceout_n(1, b"PY", 2, b"client.py", 9, 44, text, len(text))
    path = out_file_path(trace)
    trace.prelta_destroy()

    check(level == 3, "level 3 when nothing is configured, not %d" % level)
    expected_end = os.path.join(os.environ.get("XDG_DATA_HOME", "~"),
                                "Corvane", "Tessivo", "Log", "trace_0.txt").encode()
    check(path == expected_end, "path %r, expected %r" % (path, expected_end))
    with open(path, "rb") as file:
        lines = [line[22:] for line in file.read().split(b"\n")]
    expected = [b"WARN PY client.py(line 42):  warn from Python",
                b"CRIT PY client.py(line 44):  bytes\0after a NUL",
                b""]
    check(lines == expected, "lines %r, expected %r" % (lines, expected))

    for failure in failures:
        print("FAILED:", failure)
    print("%s: %d lines" % (path.decode(errors="replace"), len(lines) - 1))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
