// The rsyslog recipe in contrib/rsyslog, run end to end on 127.0.0.1: one
// rsyslogd with the shipped preltatrace.conf tails the Log folder that the
// library writes, a second with preltatrace-central.conf receives. Both run in
// the foreground with a work folder of the test's own and are ended by their
// process ids; the test substitutes only paths, the address and the port.
#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <thread>

#include "ExternalProgram.h"
#include "TraceTestSupport.h"

namespace {

const char* const kShipperConf = PRELTATRACE_CONTRIB_DIR "/rsyslog/preltatrace.conf";
const char* const kCentralConf = PRELTATRACE_CONTRIB_DIR "/rsyslog/preltatrace-central.conf";

// A record as the trace files hold it (a multi-line text spans several
// lines), mapped to the file name it was found in and the number of times.
using RecordCounts = std::map<std::string, std::map<std::string, int>>;

bool StartsRecord(const std::string& line)
{
    static const std::regex start("^\\[[0-9]{4}-");
    return std::regex_search(line, start);
}

// Adds the records of one file, joined as the shipper joins them.
void AddRecords(const fs::path& file, const std::string& fileKey, RecordCounts& records)
{
    std::ifstream in(file, std::ios::binary);
    std::string record;
    const auto add = [&] {
        if (!record.empty()) ++records[record][fileKey];
        record.clear();
    };
    for (std::string line; std::getline(in, line);) {
        if (StartsRecord(line)) add();
        record += record.empty() ? line : "\n" + line;
    }
    add();
}

// The central side's file name for a trace file: its path, "/" as "_".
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

// Replaces every occurrence, comments included, so that nothing in the
// config still points at a system folder or the default port.
std::string Substituted(std::string text, const std::map<std::string, std::string>& replacements)
{
    for (const auto& [from, to] : replacements) {
        EXPECT_NE(text.find(from), std::string::npos)
            << "the shipped config no longer holds " << from;
        for (std::size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
    }
    return text;
}

class RsyslogRecipeTest : public TraceTest
{
protected:
    void SetUp() override
    {
        TraceTest::SetUp();
        SKIP_OR_FAIL_WITHOUT("rsyslogd");
        _work = Scratch() / "rsyslog";
        fs::create_directories(_work / "shipper");
        fs::create_directories(_work / "central");
        _port = FreeLoopbackPort();
        ASSERT_GT(_port, 0);
    }

    void TearDown() override
    {
        _shipper.reset();
        _central.reset();
        if (HasFailure()) KeepForInspection();
        TraceTest::TearDown();
    }

    // Copies the rsyslog work folder and the Log folder out of the scratch
    // folder, which TraceTest removes.
    void KeepForInspection()
    {
        const fs::path kept = Scratch().string() + "-kept";
        std::error_code ignored;
        fs::remove_all(kept, ignored);
        fs::create_directories(kept, ignored);
        fs::copy(_work, kept / "rsyslog", fs::copy_options::recursive, ignored);
        fs::copy(LogFolder(), kept / "Log", fs::copy_options::recursive, ignored);
        std::cout << "rsyslog's work folder and the Log folder are kept in " << kept << "\n";
    }

    // The shipped drop-in, included by a main file that holds what a
    // distribution's rsyslog.conf gives it: the work folder.
    fs::path WriteConfig(const std::string& name, const char* dropIn,
                         const std::map<std::string, std::string>& replacements)
    {
        const fs::path dropInCopy = _work / (name + ".d.conf");
        std::ofstream(dropInCopy) << Substituted(ReadWholeFile(dropIn), replacements);
        const fs::path main = _work / (name + ".conf");
        std::ofstream(main) << "global(workDirectory=\"" << (_work / name).string() << "\")\n"
                            << "include(file=\"" << dropInCopy.string() << "\")\n";
        return main;
    }

    std::unique_ptr<BackgroundProgram> StartRsyslog(const std::string& name, const fs::path& conf)
    {
        const std::string pidFile = (_work / (name + ".pid")).string();
        return std::make_unique<BackgroundProgram>(
            std::vector<std::string>{"rsyslogd", "-n", "-f", conf.string(), "-i", pidFile},
            _work / (name + ".out"));
    }

    void StartBoth()
    {
        const std::string port = std::to_string(_port);
        const fs::path central =
            WriteConfig("central", kCentralConf,
                        {{"/var/log/preltatrace/", CentralFolder().string() + "/"},
                         {"address=\"0.0.0.0\"", "address=\"127.0.0.1\""},
                         {"port=\"10514\"", "port=\"" + port + "\""}});
        ASSERT_FALSE(HasFailure()) << "not started: a path of the config was left as shipped";
        _central = StartRsyslog("central", central);
        for (int i = 0; i < 200 && _central->IsRunning() && !LoopbackPortListens(_port); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(LoopbackPortListens(_port)) << ReadWholeFile(_work / "central.out");

        const fs::path shipper = WriteConfig(
            "shipper", kShipperConf,
            {{"/home/*/.local/share/Corvane/Tessivo/Log/trace_*.txt", LogPath("trace_*.txt")},
             {"target=\"logs.example.com\"", "target=\"127.0.0.1\""},
             {"port=\"10514\"", "port=\"" + port + "\""}});
        ASSERT_FALSE(HasFailure()) << "not started: a path of the config was left as shipped";
        _shipper = StartRsyslog("shipper", shipper);
        ASSERT_TRUE(_shipper->IsRunning()) << ReadWholeFile(_work / "shipper.out");
    }

    // Stops the shipper, then the central side, so that all it sent is written.
    void StopBoth()
    {
        EXPECT_EQ(_shipper->Stop(), 0) << ReadWholeFile(_work / "shipper.out");
        EXPECT_EQ(_central->Stop(), 0) << ReadWholeFile(_work / "central.out");
    }

    fs::path CentralFolder() const { return _work / "logs"; }

    // The records the trace files hold now, keyed by their central names.
    RecordCounts RecordsInLogFolder()
    {
        RecordCounts records;
        for (const auto& entry : fs::directory_iterator(LogFolder())) {
            AddRecords(entry.path(), CentralName(entry.path()), records);
        }
        return records;
    }

    RecordCounts RecordsReceived()
    {
        RecordCounts records;
        if (!fs::exists(CentralFolder())) return records;
        for (const auto& entry : fs::recursive_directory_iterator(CentralFolder())) {
            if (entry.is_regular_file()) {
                AddRecords(entry.path(), entry.path().filename().string(), records);
            }
        }
        return records;
    }

    // Waits, a minute at most, until the central side holds count records.
    void AwaitReceived(int count)
    {
        for (int i = 0; i < 600 && CountOf(RecordsReceived()) < count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // Every record once, from the file it was written to; the first few
    // differences as the message.
    static void ExpectSameRecords(const RecordCounts& received, const RecordCounts& written)
    {
        EXPECT_EQ(CountOf(received), CountOf(written));
        int reported = 0;
        for (const auto& [record, files] : written) {
            const auto found = received.find(record);
            if (found == received.end() || found->second != files) {
                if (++reported <= 5)
                    ADD_FAILURE() << "record not received once from its file: " << record;
            }
        }
        for (const auto& [record, files] : received) {
            if (written.count(record) == 0 && ++reported <= 10) {
                ADD_FAILURE() << "received a record that was never written: " << record;
            }
        }
    }

    // Set by the host rather than RunInfo.ini, which is shared by every test
    // process of this executable.
    CPreltaTrace* StartAtLevel4()
    {
        CPreltaTrace* trace = Start();
        trace->SetTraceLevel(4);
        return trace;
    }

    static void TraceRun(CPreltaTrace* trace, int run, int count, int multiLineAt)
    {
        for (int i = 0; i < count; ++i) {
            std::string text = "run " + std::to_string(run) + " record " + std::to_string(i);
            if (i == multiLineAt) text += "\nsecond line of the text\n  third line, indented";
            trace->Traceout(1 + i % 4, "SHIP", "shipper.cpp", i, text);
        }
    }

    static RecordCounts Merged(RecordCounts first, const RecordCounts& second)
    {
        for (const auto& [record, files] : second) {
            for (const auto& [file, times] : files) first[record][file] += times;
        }
        return first;
    }

private:
    fs::path _work;
    int _port = 0;
    std::unique_ptr<BackgroundProgram> _central;
    std::unique_ptr<BackgroundProgram> _shipper;
};

// The multi-line record is the last of trace_0.txt: only the read time-out
// sends it, as no start line follows it in that file.
TEST_F(RsyslogRecipeTest, TwentyThousandRecordsArriveOnceEach)
{
    StartBoth();
    TraceRun(StartAtLevel4(), 1, 20000, CPreltaTrace::FILE_MAX_RECORD_COUNT - 1);
    const RecordCounts written = RecordsInLogFolder();
    ASSERT_TRUE(fs::exists(LogFolder() / "trace_6.txt"));
    ASSERT_EQ(CountOf(written), 20000);

    AwaitReceived(20000);
    StopBoth();
    ExpectSameRecords(RecordsReceived(), written);
}

// A restart empties trace_0.txt and then trace_1.txt in place while the
// shipper keeps running; it had read the first run before.
TEST_F(RsyslogRecipeTest, RestartedHostAfterTheFirstRunWasReadDeliversTheSecond)
{
    StartBoth();
    TraceRun(StartAtLevel4(), 1, 4000, -1);
    const RecordCounts firstRun = RecordsInLogFolder();
    AwaitReceived(4000);
    ASSERT_EQ(CountOf(RecordsReceived()), 4000);

    CPreltaTrace::destroy();
    TraceRun(StartAtLevel4(), 2, 4000, 3500);
    const RecordCounts secondRun = RecordsInLogFolder();
    ASSERT_EQ(CountOf(secondRun), 4000);

    AwaitReceived(8000);
    StopBoth();
    ExpectSameRecords(RecordsReceived(), Merged(firstRun, secondRun));
}

// Stamps to the millisecond with their offset (TraceTime=ms) start records
// as the stamps to the second do: each record arrives whole and once, a text
// of several lines as one record.
TEST_F(RsyslogRecipeTest, RecordsStampedToTheMillisecondArriveOnceEach)
{
    WriteRunInfo("[TraceSet]\nTraceTime=ms\n");
    StartBoth();
    TraceRun(StartAtLevel4(), 1, 3000, 1500);
    const RecordCounts written = RecordsInLogFolder();
    ASSERT_EQ(CountOf(written), 3000);
    const std::vector<std::string> lines = ReadLines(LogFolder() / "trace_0.txt");
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines[0].find('.'), 20u) << lines[0];

    AwaitReceived(3000);
    StopBoth();
    ExpectSameRecords(RecordsReceived(), written);
}

}  // namespace
