#!/usr/bin/env python3
"""Prints one table from a Google Benchmark JSON file written by
preltatrace_bench: ns per record (the median of the repetitions) for every
case and way of writing, the library's ratio to the raw-write floor with the
library's file switches and without them, spdlog's ratio to the library, and
the ratios of TraceEncoding=UTF-8 and TraceReload=1 to the library without them,
and the C function against Traceout."""
import json
import sys

WAYS = ["floor", "floor_switching", "ofstream", "spdlog", "preltatrace"]
THREADS = {"written_1t": 1, "written_4t": 4, "dropped_1t": 1, "dropped_4t_busy": 4,
           "switch_1t": 1, "written_1t_utf8_text": 1, "written_1t_cp1252_text": 1}


def load(path):
    """{(case, way): ns per record}. Written cases count records of all threads
    together (the inverse of total throughput); dropped cases give the time of
    one call on one thread."""
    with open(path) as f:
        data = json.load(f)
    results = {}
    counters = {}
    for run in data["benchmarks"]:
        if run.get("aggregate_name", "median") != "median" or "items_per_second" not in run:
            continue
        case, way = run["run_name"].split("/")[:2]
        ns = 1e9 / run["items_per_second"]
        if case.startswith("dropped"):
            ns *= THREADS[case]
        results[(case, way)] = ns
        counters[(case, way)] = run
    return results, counters


def fmt_ns(value):
    return "-" if value is None else (f"{value:.2f}" if value < 100 else f"{value:.0f}")


def fmt_ratio(value):
    return "-" if value is None else f"{value:.2f}"


def main():
    r, counters = load(sys.argv[1])
    ns = lambda case, way: r.get((case, way))
    lib = lambda case: ns(case, "preltatrace")

    def ratio(a, b):
        return None if a is None or b is None else a / b

    rows = []

    def row(label, case, note=""):
        to_switching = ratio(lib(case), ns(case, "floor_switching"))
        to_floor = ratio(lib(case), ns(case, "floor"))
        spdlog_over = ratio(ns(case, "spdlog"), lib(case))
        rows.append([label] + [fmt_ns(ns(case, w)) for w in WAYS] +
                    [fmt_ratio(to_switching), fmt_ratio(to_floor), fmt_ratio(spdlog_over), note])

    row("written, 1 thread", "written_1t")
    row("written, 4 threads (total)", "written_4t")
    row("dropped, 1 thread (floor: empty call)", "dropped_1t")
    alone = lib("dropped_1t")
    busy = lib("dropped_4t_busy")
    row("dropped, 4 threads + 1 writer, per call", "dropped_4t_busy",
        "" if alone is None or busy is None else f"{busy / alone:.2f} x dropped 1 thread")
    # The switch row: each way's own record time, and what one switch costs.
    notes = []
    for way, name in (("preltatrace", "PT"), ("preltatrace_keep_runs", "PT TraceKeepRuns"),
                      ("floor_switching", "floor")):
        switch = counters.get(("switch_1t", way), {})
        if "record_ns" not in switch:
            continue
        r[("switch_1t", way)] = switch["record_ns"]
        notes.append(f"{name} {switch['switch_ns'] / 1000:.1f} us/switch "
                     f"({switch['switch_ns_per_record']:.1f} ns/record, "
                     f"{switch['switch_percent']:+.2f}%)")
    row("written, 1 thread, switch apart", "switch_1t", "; ".join(notes))

    header = ["case (ns/record)", "floor", "floor+switches", "ofstream", "spdlog", "PreltaTrace",
              "PT/floor+switches", "PT/floor", "spdlog/PT", ""]
    print_table(header, rows, left=(0, len(header) - 1))

    utf8_rows = []
    for label, case in [("ASCII sample", "written_1t"),
                        ("UTF-8 text (checked)", "written_1t_utf8_text"),
                        ("code page 1252 text (repaired)", "written_1t_cp1252_text")]:
        host, utf8 = lib(case), ns(case, "preltatrace_utf8")
        utf8_rows.append([label, fmt_ns(host), fmt_ns(utf8), fmt_ratio(ratio(utf8, host))])
    print()
    print_table(["written, 1 thread (ns/record)", "host bytes", "TraceEncoding=UTF-8",
                 "UTF-8/host"], utf8_rows, left=(0,))

    reload_rows = []
    for label, case in [("written, 1 thread", "written_1t"), ("dropped, 1 thread", "dropped_1t")]:
        without, reload = lib(case), ns(case, "preltatrace_reload")
        reload_rows.append([label, fmt_ns(without), fmt_ns(reload),
                            fmt_ratio(ratio(reload, without))])
    print()
    print_table(["ns/record", "without the key", "TraceReload=1", "reload/without"],
                reload_rows, left=(0,))
    entry_rows = []
    for label, case in [("ASCII sample", "written_1t"),
                        ("UTF-8 text", "written_1t_utf8_text")]:
        host = lib(case)
        utf16, utf8 = ns(case, "preltatrace_utf16"), ns(case, "preltatrace_declared_utf8")
        entry_rows.append([label, fmt_ns(host), fmt_ns(utf16), fmt_ratio(ratio(utf16, host)),
                           fmt_ns(utf8), fmt_ratio(ratio(utf8, host))])
    print()
    print_table(["written, 1 thread (ns/record)", "Traceout", "UTF-16 entry", "UTF-16/Traceout",
                 "declared UTF-8", "UTF-8/Traceout"], entry_rows, left=(0,))

    c_rows = []
    for label, case in [("written, 1 thread", "written_1t"), ("dropped, 1 thread", "dropped_1t")]:
        cpp, c = lib(case), ns(case, "preltatrace_c")
        c_rows.append([label, fmt_ns(cpp), fmt_ns(c), fmt_ratio(ratio(c, cpp))])
    print()
    print_table(["ns/record", "Traceout", "prelta_traceout", "C/Traceout"], c_rows, left=(0,))

    seconds, milliseconds = lib("written_1t"), ns("written_1t", "preltatrace_ms")
    print()
    print_table(["written, 1 thread (ns/record)", "to the second", "TraceTime=ms", "ms/second"],
                [["sample record", fmt_ns(seconds), fmt_ns(milliseconds),
                  fmt_ratio(ratio(milliseconds, seconds))]], left=(0,))


def print_table(header, rows, left):
    widths = [max(len(str(line[i])) for line in rows + [header]) for i in range(len(header))]
    for line in [header] + rows:
        cells = [str(c).ljust(w) if i in left else str(c).rjust(w)
                 for i, (c, w) in enumerate(zip(line, widths))]
        print("| " + " | ".join(cells) + " |")
        if line is header:
            print("|" + "|".join("-" * (w + 2) for w in widths) + "|")


if __name__ == "__main__":
    main()
