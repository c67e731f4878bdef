/*
 * Runs a log shipper and a central rsyslog as child processes on a loopback port and compares the
 * records that arrive with those in the Log folder. Configs are copied into a work folder with
 * paths, addresses and ports replaced, and the daemons start from these copies. Files on both
 * sides are split into records by the same rule and counted by record text, then by file name, so
 * loss, duplication and a wrong file all show as unequal maps. A test starts the central side
 * first, then the shipper, writes its records, waits for them, stops both and compares.
 */
#include "ShipperHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <regex>
#include <thread>
#include <vector>

namespace shipping {

namespace {

// Set by FindSyslogNg and read by StartSyslogNgShipper, so the search has to succeed before the
// start. The last two stay empty when syslog-ng is on the PATH, and the start then adds neither a
// library path nor a module path.
fs::path syslogNgProgram;
fs::path syslogNgModules;
fs::path syslogNgLibraries;

}  // namespace

// A line starts a record when it begins with a bracket, four digits and a dash, as in "[2026-". A
// continuation line with that beginning would be counted as a record of its own.
bool StartsRecord(const std::string& line)
{
    static const std::regex start("^\\[[0-9]{4}-");
    return std::regex_search(line, start);
}

// Lines are gathered until the next start line: "[2026-… a", "b", "[2026-… c" gives two records,
// the first being "[2026-… a\nb". Lines ahead of the first start line form a record too, so stray
// output shows up in the comparison.
std::vector<std::string> RecordsOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> records;
    std::string record;
    const auto add = [&] {
        if (!record.empty()) records.push_back(record);
        record.clear();
    };
    for (std::string line; std::getline(in, line);) {
        if (StartsRecord(line)) add();
        record += record.empty() ? line : "\n" + line;
    }
    add();
    return records;
}

// Flattens a whole path into one file name: /tmp/Log/trace_0.txt becomes _tmp_Log_trace_0.txt.
// Written records are keyed by this name so that they compare equal to records keyed by the
// central file's name.
std::string CentralName(const fs::path& file)
{
    std::string name = file.string();
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return name;
}

int CountOf(const RecordCounts& records)
{
    int count = 0;
    for (const auto& [record, files] : records) {
        for (const auto& [file, times] : files) count += times;
    }
    return count;
}

// Adds the counts, so a record present in both maps is expected as often as both say. This lets a
// test keep a first run's records after a restart has emptied the files.
RecordCounts Merged(RecordCounts first, const RecordCounts& second)
{
    for (const auto& [record, files] : second) {
        for (const auto& [file, times] : files) first[record][file] += times;
    }
    return first;
}

RecordCounts RecordsInLogFolder(const fs::path& folder)
{
    RecordCounts records;
    for (const auto& entry : fs::directory_iterator(folder)) {
        for (const std::string& record : RecordsOf(entry.path())) {
            ++records[record][CentralName(entry.path())];
        }
    }
    return records;
}

RecordCounts RecordsBelow(const fs::path& folder)
{
    RecordCounts records;
    // A folder that does not exist yet counts as nothing received; the iterator would throw on it.
    if (!fs::exists(folder)) return records;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        for (const std::string& record : RecordsOf(entry.path())) {
            ++records[record][entry.path().filename().string()];
        }
    }
    return records;
}

void ExpectSameRecords(const RecordCounts& received, const RecordCounts& written)
{
    EXPECT_EQ(CountOf(received), CountOf(written));
    int reported = 0;
    for (const auto& [record, files] : written) {
        const auto found = received.find(record);
        // Compares the counts per file, so a record written once but received twice, or under
        // another file's name, fails as a missing one does.
        if (found == received.end() || found->second != files) {
            if (++reported <= 5)
                ADD_FAILURE() << "record not received once from its file: " << record;
        }
    }
    for (const auto& [record, files] : received) {
        // The counter carries on from the loop above: after three missing records up to seven
        // unknown ones are listed, after ten or more none.
        if (written.count(record) == 0 && ++reported <= 10) {
            ADD_FAILURE() << "received a record that was never written: " << record;
        }
    }
}

void ExpectFileOrderKept(const fs::path& central, const fs::path& logFolder)
{
    for (const auto& entry : fs::recursive_directory_iterator(central)) {
        if (!entry.is_regular_file()) continue;
        const std::vector<std::string> received = RecordsOf(entry.path());
        std::vector<std::string> written;
        for (const auto& traceFile : fs::directory_iterator(logFolder)) {
            if (CentralName(traceFile.path()) == entry.path().filename().string()) {
                written = RecordsOf(traceFile.path());
            }
        }
        // The position only moves forward, so received records must be a subsequence of the
        // written ones. With A, B, C written, A, C passes, while C, A fails at A. Gaps are left to
        // ExpectSameRecords.
        std::size_t next = 0;
        for (const std::string& record : received) {
            while (next < written.size() && written[next] != record) ++next;
            if (next == written.size()) {
                ADD_FAILURE() << entry.path()
                              << " holds a record out of its file's order: " << record;
                break;
            }
            ++next;
        }
    }
}

std::string Substituted(std::string text, const Replacements& replacements)
{
    for (const auto& [from, to] : replacements) {
        EXPECT_NE(text.find(from), std::string::npos)
            << "the shipped config no longer holds " << from;
        // The search resumes behind the inserted text, because a replacement may contain what it
        // replaces: addMetadata="on" becomes addMetadata="on" reopenOnTruncate="on", which would
        // otherwise match again without end.
        for (std::size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
    }
    return text;
}

bool FindSyslogNg()
{
    if (ProgramOnPath("syslog-ng")) {
        syslogNgProgram = "syslog-ng";
        return true;
    }
    const fs::path unpacked = PRELTATRACE_SYSLOG_NG_ROOT;
    const fs::path program = unpacked / "usr/sbin/syslog-ng";
    if (!fs::exists(program)) return false;
    syslogNgProgram = program;
    syslogNgLibraries = unpacked / "usr/lib/syslog-ng";
    for (const auto& entry : fs::directory_iterator(syslogNgLibraries)) {
        // The modules sit in a subfolder whose name is not fixed here, so it is recognised by a
        // module file in it. Without one, syslog-ng counts as not found.
        if (entry.is_directory() && fs::exists(entry.path() / "libaffile.so")) {
            syslogNgModules = entry.path();
        }
    }
    return !syslogNgModules.empty();
}

Daemons::Daemons(const fs::path& work) : _work(work)
{
    fs::create_directories(_work);
    // Chosen once per object, so a central side that is stopped and started again listens where
    // the running shipper still sends.
    _port = FreeLoopbackPort();
    EXPECT_GT(_port, 0);
}

Daemons::~Daemons()
{
    _shipper.reset();
    _central.reset();
}

std::string Daemons::Output(const std::string& name) const
{
    return ReadWholeFile(_work / (name + ".out"));
}

// The shipped drop-in, included by a main file that holds what a
// distribution's rsyslog.conf gives it: the work folder.
fs::path Daemons::WriteRsyslogConfig(const std::string& name, const char* dropIn,
                                     const Replacements& replacements)
{
    // An existing folder is left as it is, so a restarted daemon finds the state it saved there,
    // such as how far each file was read.
    fs::create_directories(_work / name);
    const fs::path dropInCopy = _work / (name + ".d.conf");
    std::ofstream(dropInCopy) << Substituted(ReadWholeFile(dropIn), replacements);
    const fs::path main = _work / (name + ".conf");
    std::ofstream(main) << "global(workDirectory=\"" << (_work / name).string() << "\")\n"
                        << "include(file=\"" << dropInCopy.string() << "\")\n";
    return main;
}

std::unique_ptr<BackgroundProgram> Daemons::StartRsyslog(const std::string& name,
                                                         const fs::path& conf)
{
    const std::string pidFile = (_work / (name + ".pid")).string();
    // -n keeps rsyslogd in the foreground, so the process held here is the daemon itself. Each
    // instance needs its own pid file, as two run side by side.
    return std::make_unique<BackgroundProgram>(
        std::vector<std::string>{"rsyslogd", "-n", "-f", conf.string(), "-i", pidFile},
        _work / (name + ".out"));
}

void Daemons::StartCentral(const char* conf, Replacements replacements)
{
    const fs::path main = WriteRsyslogConfig("central", conf, replacements);
    // Substituted reports a missing text without stopping, so the check is made here, before a
    // daemon can run with a shipped path. Any earlier failure in the same test also prevents the
    // start.
    ASSERT_FALSE(testing::Test::HasFailure())
        << "not started: a path of the config was left as shipped";
    _central = StartRsyslog("central", main);
    // Waits up to 200 times 50 ms, about ten seconds, and gives up early if the daemon has exited.
    for (int i = 0; i < 200 && _central->IsRunning() && !LoopbackPortListens(_port); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(LoopbackPortListens(_port)) << Output("central");
}

void Daemons::StopCentral()
{
    if (_central != nullptr) {
        EXPECT_EQ(_central->Stop(), 0) << Output("central");
    }
    _central.reset();
}

void Daemons::StartRsyslogShipper(const char* conf, Replacements replacements)
{
    const fs::path main = WriteRsyslogConfig("shipper", conf, replacements);
    ASSERT_FALSE(testing::Test::HasFailure())
        << "not started: a path of the config was left as shipped";
    _shipperName = "shipper";
    _shipper = StartRsyslog("shipper", main);
    ASSERT_TRUE(_shipper->IsRunning()) << Output("shipper");
}

// syslog-ng's state (its persist file, which holds the read positions) and
// control socket go into its work folder.
void Daemons::StartSyslogNgShipper(const char* conf, Replacements replacements)
{
    fs::create_directories(_work / "syslog-ng");
    // The drop-in, included by a main file that holds what a distribution's
    // syslog-ng.conf gives it: the version of the configuration's syntax.
    const fs::path dropInCopy = _work / "syslog-ng.d.conf";
    std::ofstream(dropInCopy) << Substituted(ReadWholeFile(conf), replacements);
    const fs::path main = _work / "syslog-ng.conf";
    std::ofstream(main) << "@version: 3.38\n@include \"" << dropInCopy.string() << "\"\n";
    ASSERT_FALSE(testing::Test::HasFailure())
        << "not started: a path of the config was left as shipped";
    std::vector<std::string> argv;
    if (!syslogNgLibraries.empty()) {
        // env sets the library path for the child alone and then becomes syslog-ng, so stopping
        // the child reaches the daemon.
        argv = {"env", "LD_LIBRARY_PATH=" + syslogNgLibraries.string()};
    }
    const fs::path state = _work / "syslog-ng";
    const std::vector<std::string> arguments = {syslogNgProgram.string(),
                                                "-F",
                                                "-f",
                                                main.string(),
                                                "-p",
                                                (state / "syslog-ng.pid").string(),
                                                "-R",
                                                (state / "syslog-ng.persist").string(),
                                                "-c",
                                                (state / "syslog-ng.ctl").string(),
                                                "--no-caps"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    if (!syslogNgModules.empty()) argv.push_back("--module-path=" + syslogNgModules.string());
    _shipperName = "syslog-ng";
    _shipper = std::make_unique<BackgroundProgram>(argv, _work / "syslog-ng.out");
    // The shipper opens no port to poll; the pause gives a rejected configuration time to end the
    // process before the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(_shipper->IsRunning()) << Output("syslog-ng");
}

bool Daemons::ShipperRunning()
{
    return _shipper != nullptr && _shipper->IsRunning();
}

void Daemons::StopShipper()
{
    if (_shipper != nullptr) {
        EXPECT_EQ(_shipper->Stop(), 0) << Output(_shipperName);
    }
    _shipper.reset();
}

void Daemons::StopBoth()
{
    // The shipper goes first: it may send held records while stopping, and the central side must
    // still be there to take them.
    StopShipper();
    StopCentral();
}

void Daemons::AwaitReceived(int count)
{
    // Gives up after 600 pauses of 100 ms, a minute or more, without reporting a failure, so the
    // caller has to compare the records afterwards.
    for (int i = 0; i < 600 && CountOf(Received()) < count; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void Daemons::KeepForInspection(const fs::path& logFolder, const fs::path& keptFolder) const
{
    // Errors are dropped, so a failed copy does not throw out of the test's teardown. An earlier
    // kept folder of the same name is replaced.
    std::error_code ignored;
    fs::remove_all(keptFolder, ignored);
    fs::create_directories(keptFolder, ignored);
    fs::copy(_work, keptFolder / "daemons", fs::copy_options::recursive, ignored);
    fs::copy(logFolder, keptFolder / "Log", fs::copy_options::recursive, ignored);
    std::cout << "the daemons' work folder and the Log folder are kept in " << keptFolder << "\n";
}

}  // namespace shipping
