#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

// A small benchmark harness: every way of writing a record runs as samples of
// a fixed number of records per thread, the repetitions of all ways in a fresh
// random order each round, so that a change in the machine's load touches
// every way alike.
namespace winbench {

struct Way {
    std::string name;
    int threads = 1;
    // Report the time of one call on one thread (elapsed / records per
    // thread) rather than the inverse of the total throughput.
    bool perCall = false;
    // Untimed, around each sample: open files, start a background writer.
    std::function<void()> before;
    std::function<void()> after;
    // One thread's share of a sample; false when a write failed.
    std::function<bool(long records)> body;
    // Instead of before, body and after: a way that takes its own figures in
    // ns, one set per sample, with no calibration (a switch timed apart). Each
    // figure is reported as "name/key".
    std::function<std::map<std::string, double>()> measure;
};

struct Settings {
    int repetitions = 15;
    double minSeconds = 0.07;  // the least time of one sample
    long minRecords = 100;     // records per thread of the first calibration sample
    std::string ways;          // only the ways whose names contain this
};

// ns per record of each repetition, by way name. failed is set when any
// sample reported a failed write.
std::map<std::string, std::vector<double>> RunInterleaved(const std::vector<Way>& ways,
                                                          const Settings& settings, bool& failed);

double Median(std::vector<double> values);

// The performance counter, and a span of it in seconds.
long long Ticks();
double TicksToSeconds(long long ticks);

}  // namespace winbench
