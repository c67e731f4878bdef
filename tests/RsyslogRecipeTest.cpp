// The shipper recipes of contrib/, run end to end on 127.0.0.1: a shipper
// with the shipped drop-in (rsyslog imfile, syslog-ng wildcard-file) tails
// the Log folder that the library writes, a central rsyslog with the shipped
// central configuration receives (tests/ShipperHarness.h).
#include <chrono>
#include <thread>

#include "ShipperHarness.h"
#include "TraceTestSupport.h"

namespace {

using namespace shipping;

const char* const kShipperConf = PRELTATRACE_CONTRIB_DIR "/rsyslog/preltatrace.conf";
const char* const kCentralConf = PRELTATRACE_CONTRIB_DIR "/rsyslog/preltatrace-central.conf";
const char* const kRelpShipperConf = PRELTATRACE_CONTRIB_DIR "/rsyslog/preltatrace-relp.conf";
const char* const kRelpCentralConf =
    PRELTATRACE_CONTRIB_DIR "/rsyslog/preltatrace-relp-central.conf";
const char* const kSyslogNgConf = PRELTATRACE_CONTRIB_DIR "/syslog-ng/preltatrace.conf";
const char kShippedGlob[] = "/home/*/.local/share/Corvane/Tessivo/Log/trace_*.txt";

// Skips the test when rsyslogd is missing. CI installs it, unless the machine
// has another system logger, which installing rsyslog would remove.
#define SKIP_WITHOUT_RSYSLOG()                                                              \
  if (!ProgramOnPath("rsyslogd")) {                                                         \
    if (RunningInCi() && !ProgramOnPath("syslog-ng")) FAIL() << "rsyslogd is missing";      \
    GTEST_SKIP() << "rsyslogd is not installed (scripts/deps.sh test installs it where no " \
                    "other system logger is)";                                              \
  }

class ShipperTest : public TraceTest
{
protected:
    void SetUp() override
    {
        TraceTest::SetUp();
        _daemons = std::make_unique<Daemons>(Scratch() / "daemons");
    }

    void TearDown() override
    {
        if (HasFailure()) {
            _daemons->KeepForInspection(LogFolder(), Scratch().string() + "-kept");
        }
        _daemons.reset();
        TraceTest::TearDown();
    }

    std::string Port() const { return std::to_string(_daemons->Port()); }

    void StartCentral()
    {
        _daemons->StartCentral(kCentralConf,
                               {{"/var/log/preltatrace/", _daemons->CentralFolder().string() + "/"},
                                {"address=\"0.0.0.0\"", "address=\"127.0.0.1\""},
                                {"port=\"10514\"", "port=\"" + Port() + "\""}});
    }

    // extra: further replacements in the shipped drop-in.
    void StartRsyslogShipper(Replacements extra = {})
    {
        extra.insert({{kShippedGlob, LogPath("trace_*.txt")},
                      {"target=\"logs.example.com\"", "target=\"127.0.0.1\""},
                      {"port=\"10514\"", "port=\"" + Port() + "\""}});
        _daemons->StartRsyslogShipper(kShipperConf, extra);
    }

    void StartSyslogNgShipper()
    {
        _daemons->StartSyslogNgShipper(
            kSyslogNgConf, {{"/home/alice/.local/share/Corvane/Tessivo/Log", LogFolder().string()},
                            {"\"logs.example.com\"", "\"127.0.0.1\""},
                            {"port(10514)", "port(" + Port() + ")"}});
    }

    // Set by the host rather than RunInfo.ini, which is shared by every test
    // process of this executable.
    CPreltaTrace* StartAtLevel4()
    {
        CPreltaTrace* trace = Start();
        trace->SetTraceLevel(4);
        return trace;
    }

    // A run of the host: a start, count records, and the end of the run.
    static void TraceRun(CPreltaTrace* trace, int run, int count, int multiLineAt)
    {
        for (int i = 0; i < count; ++i) {
            std::string text = "run " + std::to_string(run) + " record " + std::to_string(i);
            if (i == multiLineAt) text += "\nsecond line of the text\n  third line, indented";
            trace->Traceout(1 + i % 4, "SHIP", "shipper.cpp", i, text);
        }
    }

    void HostRun(int run, int count, int multiLineAt = -1)
    {
        TraceRun(StartAtLevel4(), run, count, multiLineAt);
        CPreltaTrace::destroy();
    }

    std::unique_ptr<Daemons> _daemons;
};

using RsyslogRecipeTest = ShipperTest;

// The multi-line record is the last of trace_0.txt: only the read time-out
// sends it, as no start line follows it in that file.
TEST_F(RsyslogRecipeTest, TwentyThousandRecordsArriveOnceEach)
{
    SKIP_WITHOUT_RSYSLOG();
    StartCentral();
    StartRsyslogShipper();
    TraceRun(StartAtLevel4(), 1, 20000, CPreltaTrace::FILE_MAX_RECORD_COUNT - 1);
    const RecordCounts written = RecordsInLogFolder(LogFolder());
    ASSERT_TRUE(fs::exists(LogFolder() / "trace_6.txt"));
    ASSERT_EQ(CountOf(written), 20000);

    _daemons->AwaitReceived(20000);
    _daemons->StopBoth();
    ExpectSameRecords(_daemons->Received(), written);
}

// A host without TraceKeepRuns: a restart empties trace_0.txt and then
// trace_1.txt in place while the shipper keeps running; it had read the first
// run before. The recipe's note for such hosts adds reopenOnTruncate.
TEST_F(RsyslogRecipeTest, RestartedHostAfterTheFirstRunWasReadDeliversTheSecond)
{
    SKIP_WITHOUT_RSYSLOG();
    StartCentral();
    StartRsyslogShipper({{"addMetadata=\"on\"", "addMetadata=\"on\" reopenOnTruncate=\"on\""}});
    TraceRun(StartAtLevel4(), 1, 4000, -1);
    const RecordCounts firstRun = RecordsInLogFolder(LogFolder());
    _daemons->AwaitReceived(4000);
    ASSERT_EQ(CountOf(_daemons->Received()), 4000);

    CPreltaTrace::destroy();
    TraceRun(StartAtLevel4(), 2, 4000, 3500);
    const RecordCounts secondRun = RecordsInLogFolder(LogFolder());
    ASSERT_EQ(CountOf(secondRun), 4000);

    _daemons->AwaitReceived(8000);
    _daemons->StopBoth();
    ExpectSameRecords(_daemons->Received(), Merged(firstRun, secondRun));
}

// Five runs of a host with TraceKeepRuns, through a shipper in the recipe's
// settings: the second and third run while the shipper is stopped, so that
// the host restarts before it has read the run before; the fourth and fifth
// back to back. Every record arrives once, from its file, in its file's order.
class KeptRunsShippingTest : public ShipperTest, public ::testing::WithParamInterface<const char*>
{
protected:
    bool IsRsyslog() const { return std::string(GetParam()) == "rsyslog"; }

    void StartShipper()
    {
        if (IsRsyslog()) {
            StartRsyslogShipper();
        } else {
            StartSyslogNgShipper();
        }
    }
};

// Skips the test when the shipper of its parameter, or the central rsyslog,
// is missing.
#define SKIP_WITHOUT_SHIPPERS()                                                            \
  if (IsRsyslog()) {                                                                       \
    SKIP_WITHOUT_RSYSLOG();                                                                \
  } else if (!FindSyslogNg()) {                                                            \
    if (RunningInCi()) FAIL() << "syslog-ng is missing (scripts/deps.sh test unpacks it)"; \
    GTEST_SKIP() << "syslog-ng is not there (scripts/deps.sh test unpacks it)";            \
  }                                                                                        \
  SKIP_WITHOUT_RSYSLOG() /* the central side */

TEST_P(KeptRunsShippingTest, FiveRunsArriveOnceEachInFileOrder)
{
    SKIP_WITHOUT_SHIPPERS();
    WriteRunInfo("[TraceSet]\nTraceKeepRuns=1\n");
    StartCentral();
    StartShipper();
    HostRun(1, 4000, CPreltaTrace::FILE_MAX_RECORD_COUNT - 1);
    // The last record of a file goes with the read time-out; on a loaded
    // machine rsyslog may hold it until it stops, which sends it.
    _daemons->AwaitReceived(4000);

    _daemons->StopShipper();
    HostRun(2, 4000);
    HostRun(3, 4000, 10);
    StartShipper();
    HostRun(4, 4000);
    HostRun(5, 3500, 3499);

    const RecordCounts written = RecordsInLogFolder(LogFolder());
    EXPECT_EQ(CountOf(written), 4 * 4000 + 3500) << "the host did not keep its runs";
    _daemons->AwaitReceived(CountOf(written));
    _daemons->StopBoth();
    ExpectSameRecords(_daemons->Received(), written);
    ExpectFileOrderKept(_daemons->CentralFolder(), LogFolder());
}

// Records stamped to the millisecond with their offset (TraceTime=ms) start
// with the pattern the recipes join lines by, as those stamped to the second
// do: each arrives whole and once, a text of three lines as one record.
TEST_P(KeptRunsShippingTest, RecordsStampedToTheMillisecondArriveOnceEach)
{
    SKIP_WITHOUT_SHIPPERS();
    WriteRunInfo("[TraceSet]\nTraceKeepRuns=1\nTraceTime=ms\n");
    StartCentral();
    StartShipper();
    HostRun(1, 3500, 1500);
    const RecordCounts written = RecordsInLogFolder(LogFolder());
    ASSERT_EQ(CountOf(written), 3500);
    const std::vector<std::string> lines = ReadLines(LogFolder() / "trace_0.txt");
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines[0].find('.'), 20u) << lines[0];

    _daemons->AwaitReceived(3500);
    _daemons->StopBoth();
    ExpectSameRecords(_daemons->Received(), written);
    ExpectFileOrderKept(_daemons->CentralFolder(), LogFolder());
}

std::string ShipperName(const ::testing::TestParamInfo<const char*>& shipper)
{
    return std::string(shipper.param) == "rsyslog" ? "Rsyslog" : "SyslogNg";
}

INSTANTIATE_TEST_SUITE_P(Shippers, KeptRunsShippingTest, ::testing::Values("rsyslog", "syslog-ng"),
                         ShipperName);

// Whether rsyslog's RELP modules (Debian's rsyslog-relp) are installed.
bool HasRelpModules()
{
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/usr/lib", ignored)) {
        if (fs::exists(entry.path() / "rsyslog" / "omrelp.so", ignored)) return true;
    }
    return fs::exists("/usr/lib/rsyslog/omrelp.so", ignored);
}

// Every record with its count, whichever file it is in.
RecordCounts WithoutFiles(const RecordCounts& records)
{
    RecordCounts counts;
    for (const auto& [record, files] : records) {
        for (const auto& [file, times] : files) counts[record][""] += times;
    }
    return counts;
}

// The RELP forward: the central rsyslog stops for a few seconds while the
// host writes, and starts again; the sender's queue holds the records
// meanwhile and every one arrives once, in one file for the host's program.
TEST_F(RsyslogRecipeTest, RelpForwardDeliversEveryRecordAcrossAStoppedCentralSide)
{
    SKIP_WITHOUT_RSYSLOG();
    if (!HasRelpModules()) {
        if (RunningInCi()) FAIL() << "rsyslog-relp is missing (scripts/deps.sh test)";
        GTEST_SKIP() << "rsyslog-relp is not installed (scripts/deps.sh test installs it)";
    }
    const auto startCentral = [&] {
        _daemons->StartCentral(kRelpCentralConf, {{"/var/log/preltatrace-relp/",
                                                   _daemons->CentralFolder().string() + "/"},
                                                  {"address=\"0.0.0.0\"", "address=\"127.0.0.1\""},
                                                  {"port=\"20514\"", "port=\"" + Port() + "\""}});
    };
    WriteRunInfo("[TraceSet]\nTraceKeepRuns=1\n");
    startCentral();
    _daemons->StartRsyslogShipper(kRelpShipperConf,
                                  {{kShippedGlob, LogPath("trace_*.txt")},
                                   {"target=\"logs.example.com\"", "target=\"127.0.0.1\""},
                                   {"port=\"20514\"", "port=\"" + Port() + "\""}});
    HostRun(1, 3000);
    _daemons->AwaitReceived(3000);  // the last may still wait for the read time-out

    _daemons->StopCentral();
    HostRun(2, 4000, 1500);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    startCentral();
    HostRun(3, 1000);

    const RecordCounts written = RecordsInLogFolder(LogFolder());
    ASSERT_EQ(CountOf(written), 8000);
    _daemons->AwaitReceived(8000);
    _daemons->StopBoth();
    ExpectSameRecords(WithoutFiles(_daemons->Received()), WithoutFiles(written));
    std::vector<std::string> centralFiles;
    for (const auto& entry : fs::recursive_directory_iterator(_daemons->CentralFolder())) {
        if (entry.is_regular_file()) centralFiles.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(centralFiles, std::vector<std::string>{"preltatrace.log"});
}

}  // namespace
