#!/usr/bin/env python3
"""Table of preltatrace_threads_bench against its baseline build.

Usage: threads_report.py BASELINE_JSON... -- CURRENT_JSON... -- PROFILE_TXT...
Each JSON is a Google Benchmark output of the written/threads cases; the
medians over all files of one build are set against each other. The profile
files hold the lines that --profile prints, labelled "baseline" or "current"
by their first line."""
import json
import statistics
import sys


def throughput(paths):
    """{threads: [records per second, ...]} over the runs in paths."""
    found = {}
    for path in paths:
        with open(path) as file:
            for bench in json.load(file)["benchmarks"]:
                if bench.get("run_type") != "iteration":
                    continue
                threads = int(bench["threads"])
                found.setdefault(threads, []).append(float(bench["items_per_second"]))
    return found


def profile(path):
    rows = {}
    with open(path) as file:
        label = file.readline().strip()
        for line in file:
            if not line.startswith("profile "):
                continue
            fields = dict(item.split("=") for item in line.split()[1:])
            rows[int(fields["threads"])] = fields
    return label, rows


def main():
    groups = " ".join(sys.argv[1:]).split(" -- ")
    baseline, current = (throughput(group.split()) for group in groups[:2])
    print("| threads | baseline ns/record | ns/record | throughput / baseline |")
    print("|--------:|-------------------:|----------:|----------------------:|")
    for threads in sorted(current):
        before = statistics.median(baseline.get(threads, [float("nan")]))
        after = statistics.median(current[threads])
        print(f"| {threads} | {1e9 / before:.0f} | {1e9 / after:.0f} | {after / before:.2f} |")
    if len(groups) > 2:
        print()
        print("| build | threads | records per write | p50 ns | p99 ns | ns/record |")
        print("|---|--:|--:|--:|--:|--:|")
        for path in groups[2].split():
            label, rows = profile(path)
            for threads, fields in sorted(rows.items()):
                print(f"| {label} | {threads} | {fields['records_per_write']} | "
                      f"{fields['p50_ns']} | {fields['p99_ns']} | {fields['ns_per_record']} |")


if __name__ == "__main__":
    main()
