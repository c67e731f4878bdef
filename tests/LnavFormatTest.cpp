// The lnav format in contrib/lnav, read by lnav itself over a Log folder that
// the library filled.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "Cp1252Sample.h"
#include "ExternalProgram.h"
#include "TraceTestSupport.h"

namespace {

const char* const kFormatFile = PRELTATRACE_CONTRIB_DIR "/lnav/preltatrace.json";

struct Record {
    std::string level;  // as lnav names it
    std::string tag;
    std::string source;
    int line;
    std::string body;
};

const char* const kLnavLevels[] = {"", "critical", "error", "warning", "info"};

// Records numbered i = 0, 1, ...: every level, an empty tag, a tag with a
// space, source files with and without folders, negative line numbers, a
// multi-line text and a text that itself looks like the end of a record head.
Record NumberedRecord(int i, std::string& sourceGiven)
{
    static const char* const tags[] = {"CORE", "", "MY TAG", "NET", "UI"};
    static const char* const sources[] = {"worker.cpp", "D:\\src\\core\\queue.cpp",
                                          "net/socket.cpp"};
    static const char* const sourceNames[] = {"worker.cpp", "queue.cpp", "socket.cpp"};
    Record record{kLnavLevels[1 + i % 4], tags[i % 5], sourceNames[i % 3], i - 100,
                  "record " + std::to_string(i)};
    sourceGiven = sources[i % 3];
    if (i == 4321) record.body = "first line of " + std::to_string(i) + "\nsecond line\nthird line";
    if (i == 4322) record.body = "quoted worker.cpp(line 3):  and more";
    if (i == 4323) record.body = "";
    return record;
}

void WaitForNextSecond()
{
    const std::time_t now = std::time(nullptr);
    while (std::time(nullptr) == now) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Splits CSV as lnav's :write-csv-to writes it: fields quoted when they hold
// a comma, quote or newline, with quotes doubled.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text)
{
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().push_back(field);
            field.clear();
        } else if (c == '\n') {
            rows.back().push_back(field);
            field.clear();
            rows.emplace_back();
        } else {
            field += c;
        }
    }
    if (rows.back().empty()) rows.pop_back();
    return rows;
}

// A process that writes records to its own trace file, file, about one a
// millisecond, as the copies of this program that the two-process test starts.
constexpr int kRecordsPerProcess = 400;

void WriteAboutOneAMillisecond(const char* file, const char* tag)
{
    CPreltaTrace* trace = CPreltaTrace::instance("lnav");
    trace->SetOutFilePath((fs::path(trace->GetOutFilePath()).parent_path() / file).string());
    for (int i = 0; i < kRecordsPerProcess; ++i) {
        trace->Traceout(3, tag, "both.cpp", i, "record " + std::to_string(i));
        std::this_thread::sleep_for(std::chrono::microseconds(700));
    }
    CPreltaTrace::destroy();
}

TEST(LnavProcesses, DISABLED_FirstWrites)
{
    WriteAboutOneAMillisecond("trace_1.txt", "FIRST");
}

TEST(LnavProcesses, DISABLED_SecondWrites)
{
    WriteAboutOneAMillisecond("trace_2.txt", "SECOND");
}

class LnavFormatTest : public TraceTest
{
protected:
    static const int kRecordCount = 7 * CPreltaTrace::FILE_MAX_RECORD_COUNT + 10;
    // The first records of trace_A.txt and trace_F.txt.
    static const int kFileA = CPreltaTrace::FILE_MAX_RECORD_COUNT;
    static const int kFileF = 6 * CPreltaTrace::FILE_MAX_RECORD_COUNT;

    void SetUp() override
    {
        TraceTest::SetUp();
        SKIP_OR_FAIL_WITHOUT("lnav");
        fs::create_directories(Scratch() / "home");
        ASSERT_EQ(Lnav({"-i", kFormatFile}), 0) << Output();
    }

    // lnav with a home folder of the test's own, so that only this format
    // and no one's configuration is installed.
    int Lnav(std::vector<std::string> arguments)
    {
        std::vector<std::string> argv = {"env", "HOME=" + (Scratch() / "home").string(),
                                         "XDG_CONFIG_HOME=" + (Scratch() / "home/.config").string(),
                                         "TERM=dumb", "lnav"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        fs::remove(OutputFile());
        return RunProgram(argv, OutputFile(), 120);
    }

    std::vector<std::vector<std::string>> Query(const std::string& sql)
    {
        const int status =
            Lnav({"-n", "-c", ";" + sql, "-c", ":write-csv-to -", LogFolder().string()});
        EXPECT_EQ(status, 0) << Output();
        auto rows = ParseCsv(Output());
        if (!rows.empty()) rows.erase(rows.begin());  // the column names
        return rows;
    }

    // A run from trace_9.txt to trace_10.txt. trace_A.txt begins a second
    // after trace_9.txt, so trace_10.txt, which sorts first by name, is
    // later in time; trace_F.txt and trace_10.txt begin in a second of their
    // own and share it, so only the file number orders them.
    std::vector<Record> TraceRun()
    {
        // Set by the host rather than RunInfo.ini, which is shared by every
        // test process of this executable.
        CPreltaTrace* trace = Start();
        trace->SetTraceLevel(4);
        trace->SetOutFilePath(LogPath("trace_9.txt"));
        std::vector<Record> written;
        for (int i = 0; i < kRecordCount; ++i) {
            if (i == kFileA || i == kFileF) {
                WaitForNextSecond();
            }
            std::string source;
            written.push_back(NumberedRecord(i, source));
            trace->Traceout(1 + i % 4, written.back().tag, source, written.back().line,
                            written.back().body);
        }
        CPreltaTrace::destroy();
        return written;
    }

    void PrependLine(const std::string& fileName, const std::string& line)
    {
        const std::string content = ReadWholeFile(LogFolder() / fileName);
        std::ofstream(LogFolder() / fileName, std::ios::binary) << line << "\n" << content;
    }

    fs::path OutputFile() { return Scratch() / "lnav-output.txt"; }
    std::string Output() { return ReadWholeFile(OutputFile()); }
};

TEST_F(LnavFormatTest, SampleLinesPassLnavsOwnCheck)
{
    EXPECT_EQ(Lnav({"-C"}), 0) << Output();
}

TEST_F(LnavFormatTest, FindsEveryRecordOnceWithItsFields)
{
    const std::vector<Record> written = TraceRun();
    for (const char* name : {"trace_9.txt", "trace_A.txt", "trace_F.txt", "trace_10.txt"}) {
        ASSERT_TRUE(fs::exists(LogFolder() / name)) << name;
    }
    // What a write that failed part-way leaves, and a line that is no record.
    PrependLine("trace_A.txt", "[2026-12-22 19:00:00] WARN CORE wor");
    PrependLine("trace_C.txt", "leftover line of an earlier run");
    std::ofstream(LogFolder() / "trace_10.txt", std::ios::app)
        << "[2026-12-22 19:00:00] ERRO NET sock";

    const auto rows = Query(
        "SELECT log_level, tag, source, line, typeof(line), log_body "
        "FROM preltatrace_log WHERE line IS NOT NULL");
    std::map<int, int> seen;
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 6u);
        const int line = std::stoi(row[3]);
        const int i = line + 100;
        ASSERT_TRUE(i >= 0 && i < kRecordCount) << row[3];
        ++seen[i];
        const Record& record = written[static_cast<std::size_t>(i)];
        EXPECT_EQ(row[0], record.level) << "record " << i;
        EXPECT_EQ(row[1], record.tag) << "record " << i;
        EXPECT_EQ(row[2], record.source) << "record " << i;
        EXPECT_EQ(row[4], "integer") << "record " << i;
        EXPECT_EQ(row[5], record.body) << "record " << i;
    }
    EXPECT_EQ(seen.size(), written.size());
    for (const auto& [i, times] : seen) EXPECT_EQ(times, 1) << "record " << i;
}

TEST_F(LnavFormatTest, MergesTheFilesInTimeOrder)
{
    TraceRun();
    const auto view = Query(
        "SELECT log_time, log_path, line FROM preltatrace_log "
        "WHERE line IS NOT NULL ORDER BY log_line");
    ASSERT_EQ(view.size(), static_cast<std::size_t>(kRecordCount));
    std::map<std::string, int> lastLineOfFile;
    for (std::size_t k = 1; k < view.size(); ++k) {
        ASSERT_LE(view[k - 1][0], view[k][0]) << "row " << k;
        const int line = std::stoi(view[k][2]);
        auto last = lastLineOfFile.find(view[k][1]);
        if (last != lastLineOfFile.end()) {
            ASSERT_LT(last->second, line) << view[k][1];
        }
        lastLineOfFile[view[k][1]] = line;
    }
}

// The query of docs/collecting.md for the order the records were written in: time, then
// the file's hexadecimal number (shorter names first), then the line.
TEST_F(LnavFormatTest, WrittenOrderQueryGivesEveryRecordInTurn)
{
    TraceRun();
    const auto rows = Query(
        "SELECT line FROM preltatrace_log WHERE line IS NOT NULL "
        "ORDER BY log_time, length(log_path), log_path, log_line");
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kRecordCount));
    for (std::size_t k = 0; k < rows.size(); ++k) {
        ASSERT_EQ(std::stoi(rows[k][0]), static_cast<int>(k) - 100) << "row " << k;
    }
}

// The counts of docs/collecting.md by level and errors by tag.
TEST_F(LnavFormatTest, ReadmeQueriesCountByLevelAndTag)
{
    const std::vector<Record> written = TraceRun();
    std::map<std::string, int> byLevel;
    std::map<std::string, int> errorsByTag;
    for (const Record& record : written) {
        ++byLevel[record.level];
        if (record.level == "critical" || record.level == "error") ++errorsByTag[record.tag];
    }
    std::vector<std::vector<std::string>> expectedLevels;
    for (int level = 1; level <= 4; ++level) {  // lnav orders its levels by severity
        expectedLevels.push_back({kLnavLevels[level], std::to_string(byLevel[kLnavLevels[level]])});
    }
    std::vector<std::pair<int, std::string>> tagOrder;
    for (const auto& [tag, count] : errorsByTag) tagOrder.emplace_back(-count, tag);
    std::sort(tagOrder.begin(), tagOrder.end());
    std::vector<std::vector<std::string>> expectedTags;
    for (const auto& [count, tag] : tagOrder) expectedTags.push_back({tag, std::to_string(-count)});

    EXPECT_EQ(Query("SELECT log_level, count(*) AS records FROM preltatrace_log "
                    "GROUP BY log_level ORDER BY log_level DESC"),
              expectedLevels);
    EXPECT_EQ(
        Query("SELECT tag, count(*) AS errors FROM preltatrace_log "
              "WHERE log_level IN ('critical', 'error') GROUP BY tag ORDER BY errors DESC, tag"),
        expectedTags);
}

// The query of docs/collecting.md for records stamped with TraceTime=ms, by
// the moment they were written in UTC: the stamp's local time less its offset.
const char* const kUtcOrderQuery =
    "SELECT strftime('%Y-%m-%d %H:%M:%f', substr(log_raw_text, 2, 23), "
    "(-(substr(utc_offset, 1, 1) || '1') * (substr(utc_offset, 2, 2) * 60 + "
    "substr(utc_offset, 5, 2))) || ' minutes') AS utc_time, "
    "log_path, log_level, tag, source, line, log_body FROM preltatrace_log "
    "WHERE utc_offset IS NOT NULL ORDER BY utc_time, log_path, log_line";

// The queries of docs/collecting.md.
const char* const kDocumentedQueries[] = {
    "SELECT log_level, count(*) AS records FROM preltatrace_log "
    "GROUP BY log_level ORDER BY log_level DESC",
    "SELECT tag, count(*) AS errors FROM preltatrace_log "
    "WHERE log_level IN ('critical', 'error') GROUP BY tag ORDER BY errors DESC, tag",
    "SELECT log_time, log_path, log_level, tag, source, line, log_body FROM preltatrace_log "
    "WHERE line IS NOT NULL ORDER BY log_time, length(log_path), log_path, log_line",
    kUtcOrderQuery,
};

std::string WithCrLf(const std::string& text)
{
    std::string crlf;
    for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
}

// A file as the Windows library writes it with TraceEncoding=UTF-8 for a host
// in code page 1252 (the lines the Windows suite checks it writes): CR LF line
// ends and UTF-8 text. lnav 0.11 crashes when it shows a body that is not
// UTF-8, as the host's bytes would give.
TEST_F(LnavFormatTest, WindowsUtf8FileReadsWithoutCr)
{
    const std::vector<Cp1252Sample>& samples = Cp1252Samples();
    {
        std::ofstream file(LogFolder() / "trace_0.txt", std::ios::binary);
        int second = 0;
        for (const Cp1252Sample& sample : samples) {
            file << "[2026-12-24 10:00:0" << second++ << "] " << LevelName(sample.level) << " "
                 << sample.utf8Tag << " " << sample.utf8Source << "(line " << sample.line
                 << "):  " << WithCrLf(sample.utf8Text) << "\r\n";
        }
    }
    for (const char* sql : kDocumentedQueries) {
        EXPECT_EQ(Lnav({"-n", "-c", std::string(";") + sql, LogFolder().string()}), 0)
            << sql << "\n"
            << Output();
    }
    const auto rows = Query(
        "SELECT log_level, tag, source, line, log_body, hex(log_body) FROM preltatrace_log "
        "ORDER BY log_line");
    ASSERT_EQ(rows.size(), samples.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Cp1252Sample& sample = samples[i];
        ASSERT_EQ(rows[i].size(), 6u);
        EXPECT_EQ(rows[i][0], kLnavLevels[sample.level]);
        EXPECT_EQ(rows[i][1], sample.utf8Tag);
        EXPECT_EQ(rows[i][2], sample.utf8Source);
        EXPECT_EQ(rows[i][3], std::to_string(sample.line));
        // A text of several lines keeps the file's line ends between them.
        EXPECT_EQ(rows[i][4], WithCrLf(sample.utf8Text));
        const std::string& hex = rows[i][5];
        EXPECT_NE(hex.substr(hex.size() - 2), "0D") << hex;
    }
}

// The stamps to the millisecond of two processes that write at once: lnav's
// merged view puts every record at its own stamp, to the millisecond, so
// their records interleave in the order they were written.
TEST_F(LnavFormatTest, TwoProcessesToTheMillisecondInTheMergedView)
{
    WriteRunInfo("[TraceSet]\nTraceTime=ms\n");
    TestProcess first("LnavProcesses.DISABLED_FirstWrites");
    TestProcess second("LnavProcesses.DISABLED_SecondWrites");
    ASSERT_TRUE(first.IsStarted() && second.IsStarted());
    ASSERT_EQ(first.Wait(120), 0);
    ASSERT_EQ(second.Wait(120), 0);
    // Each record's own stamp, local time to the millisecond, by file and line.
    std::map<std::pair<std::string, int>, std::string> stamps;
    for (const char* name : {"trace_1.txt", "trace_2.txt"}) {
        const fs::path file = LogFolder() / name;
        for (const std::string& line : ReadLines(file)) {
            ASSERT_GE(line.size(), 31u) << line;
            ASSERT_EQ(line[20], '.') << line;
            const std::size_t number = line.find("(line ") + 6;
            stamps[{file.string(), std::atoi(line.c_str() + number)}] = line.substr(1, 23);
        }
    }
    ASSERT_EQ(stamps.size(), 2u * kRecordsPerProcess);

    const auto view =
        Query("SELECT log_time, log_path, line, utc_offset FROM preltatrace_log ORDER BY log_line");
    ASSERT_EQ(view.size(), stamps.size());
    int changesOfFile = 0;
    for (std::size_t k = 0; k < view.size(); ++k) {
        ASSERT_EQ(view[k].size(), 4u);
        const auto stamp = stamps.find({view[k][1], std::stoi(view[k][2])});
        ASSERT_NE(stamp, stamps.end()) << view[k][1] << " " << view[k][2];
        EXPECT_EQ(view[k][0], stamp->second) << "row " << k;
        EXPECT_EQ(view[k][3].size(), 6u) << "row " << k;
        if (k == 0) continue;
        ASSERT_LE(view[k - 1][0], view[k][0]) << "row " << k;
        if (view[k - 1][1] != view[k][1]) ++changesOfFile;
    }
    // Written at once, about one record a millisecond each: the files take
    // turns all through the view.
    EXPECT_GT(changesOfFile, kRecordsPerProcess / 4);
}

// The query of docs/collecting.md that orders records of several zones by
// the moment they were written, in UTC, from each stamp's own offset: files
// of three zones, one of them through the hour that the end of summer time
// repeats, and a file stamped to the second, which has no offset to go by.
TEST_F(LnavFormatTest, UtcOrderQueryHonoursEachOffset)
{
    const struct {
        const char* file;
        const char* stamp;
        int line;  // the place of the record in UTC order
    } records[] = {
        {"trace_1.txt", "2026-10-25 02:59:59.900+02:00", 2},
        {"trace_1.txt", "2026-10-25 02:00:00.100+01:00", 6},
        {"trace_1.txt", "2026-10-25 02:30:00.000+01:00", 7},
        {"trace_2.txt", "2026-10-25 06:29:59.950+05:30", 3},
        {"trace_2.txt", "2026-10-25 07:45:00.000+05:30", 8},
        {"trace_3.txt", "2026-10-24 22:29:59.000-02:30", 1},
        {"trace_3.txt", "2026-10-24 22:30:00.050-02:30", 4},
        {"trace_3.txt", "2026-10-24 22:30:00.060-02:30", 5},
    };
    for (const auto& record : records) {
        std::ofstream(LogFolder() / record.file, std::ios::binary | std::ios::app)
            << "[" << record.stamp << "] WARN ZONE zone.cpp(line " << record.line << "):  at "
            << record.stamp << "\n";
    }
    std::ofstream(LogFolder() / "trace_4.txt", std::ios::binary)
        << "[2026-10-25 01:00:00] WARN ZONE zone.cpp(line 99):  to the second\n";
    const char* const utc[] = {"2026-10-25 00:59:59.000", "2026-10-25 00:59:59.900",
                               "2026-10-25 00:59:59.950", "2026-10-25 01:00:00.050",
                               "2026-10-25 01:00:00.060", "2026-10-25 01:00:00.100",
                               "2026-10-25 01:30:00.000", "2026-10-25 02:15:00.000"};
    const auto rows = Query(kUtcOrderQuery);
    ASSERT_EQ(rows.size(), std::size(utc));
    for (std::size_t k = 0; k < rows.size(); ++k) {
        ASSERT_EQ(rows[k].size(), 7u);
        EXPECT_EQ(rows[k][0], utc[k]) << "row " << k;
        EXPECT_EQ(rows[k][5], std::to_string(k + 1)) << "row " << k;
    }
}

}  // namespace
