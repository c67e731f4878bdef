#include "record/RecordLine.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace {

// The line of a record as the record path builds it: drafted, then stamped.
std::string Line(prelta::CRecordLine& record, std::time_t now, int level, const std::string& tag,
                 const std::string& sourceFile, int line, const std::string& text,
                 std::string_view lineEnd = "\n")
{
    const prelta::RecordFields fields{level, tag, sourceFile, line, text};
    prelta::CRecordDraft draft(fields, lineEnd);
    return std::string(record.Stamp(draft, now));
}

std::string Stamp(int year, int month, int day, int hour, int minute, int second)
{
    std::tm time{};
    time.tm_year = year;
    time.tm_mon = month;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    char text[64];
    return std::string(text, prelta::FormatTimestamp(time, text, sizeof text));
}

// The year field counts from 1900 only up to 1900 itself: a clock that reaches
// the year 3801 (tm_year 1901) has its tm_year written as the year.
TEST(RecordLine, TimestampFieldsAndYearRule)
{
    EXPECT_EQ(Stamp(108, 6, 1, 9, 5, 7), "[2008-07-01 09:05:07]");
    EXPECT_EQ(Stamp(126, 11, 31, 23, 59, 59), "[2026-12-31 23:59:59]");
    EXPECT_EQ(Stamp(1900, 0, 1, 0, 0, 0), "[3800-01-01 00:00:00]");
    EXPECT_EQ(Stamp(1901, 0, 1, 0, 0, 0), "[1901-01-01 00:00:00]");
}

// The record text after the timestamp, for a line built at a fixed time.
std::string Body(int level, const std::string& tag, const std::string& sourceFile, int line,
                 const std::string& text)
{
    prelta::CRecordLine record;
    const std::string full = Line(record, 0, level, tag, sourceFile, line, text);
    const std::size_t stampEnd = full.find("] ");
    return stampEnd == std::string::npos ? full : full.substr(stampEnd + 2);
}

TEST(RecordLine, FieldsInOrder)
{
    const struct {
        int level;
        const char* tag;
        const char* sourceFile;
        int line;
        const char* text;
        const char* expected;
    } cases[] = {
        {3, "CORE", "D:\\src\\core\\worker", 42, "queue empty",
         "WARN CORE worker(line 42):  queue empty\n"},
        {1, "T", "a.cpp", 1, "x", "CRIT T a.cpp(line 1):  x\n"},
        {2, "T", "a.cpp", 1, "x", "ERRO T a.cpp(line 1):  x\n"},
        {4, "T", "a.cpp", 1, "x", "INFO T a.cpp(line 1):  x\n"},
        {3, "", "a.cpp", 7, "", "WARN  a.cpp(line 7):  \n"},
        {3, "T", "", 0, "x", "WARN T (line 0):  x\n"},
        {3, "T", "a.cpp", -12, "x", "WARN T a.cpp(line -12):  x\n"},
        {3, "T", "a.cpp", INT_MIN, "x", "WARN T a.cpp(line -2147483648):  x\n"},
        {3, "T", "a.cpp", INT_MAX, "x", "WARN T a.cpp(line 2147483647):  x\n"},
        {3, "T", "C:\\src\\", 1, "x", "WARN T (line 1):  x\n"},
        {5, "T", "a.cpp", 1, "x", "5 T a.cpp(line 1):  x\n"},
        {-1, "T", "a.cpp", 1, "x", "-1 T a.cpp(line 1):  x\n"},
        {INT_MIN, "T", "a.cpp", 1, "x", "-2147483648 T a.cpp(line 1):  x\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Body(c.level, c.tag, c.sourceFile, c.line, c.text), c.expected) << c.expected;
    }
}

TEST(RecordLine, SourceFileCutAtThePlatformSeparators)
{
    const bool slashSeparates = std::strchr(prelta::platform::kPathSeparators, '/') != nullptr;
    EXPECT_EQ(Body(3, "T", "/src/core/worker.cpp", 1, "x"),
              slashSeparates ? "WARN T worker.cpp(line 1):  x\n"
                             : "WARN T /src/core/worker.cpp(line 1):  x\n");
}

TEST(RecordLine, TagAndTextAreCopiedByteForByte)
{
    const std::string tag("a\0b\xFF", 4);
    const std::string text("line\nbreak\0\x80", 13);
    EXPECT_EQ(Body(3, tag, "f", 1, text), "WARN " + tag + " f(line 1):  " + text + "\n");
}

TEST(RecordLine, TimestampFollowsTheSecond)
{
    prelta::CRecordLine record;
    const std::time_t first = 1000000000;
    const std::string a = Line(record, first, 3, "T", "f", 1, "x");
    const std::string b = Line(record, first, 3, "T", "f", 1, "x");
    const std::string c = Line(record, first + 61, 3, "T", "f", 1, "x");
    EXPECT_EQ(a, b);
    EXPECT_NE(a.substr(0, 21), c.substr(0, 21));
    // The C library's own text of the same second in local time.
    const std::time_t later = first + 61;
    char expected[32];
    std::strftime(expected, sizeof expected, "[%Y-%m-%d %H:%M:%S]", std::localtime(&later));
    EXPECT_EQ(c.substr(0, 21), expected);
}

// A clock set back shows the earlier time, not the cached later one.
TEST(RecordLine, TimestampFollowsAClockSetBack)
{
    prelta::CRecordLine record;
    const std::time_t later = 1000000061;
    const std::time_t earlier = later - 3600;
    Line(record, later, 3, "T", "f", 1, "x");
    const std::string line = Line(record, earlier, 3, "T", "f", 1, "x");
    char expected[32];
    std::strftime(expected, sizeof expected, "[%Y-%m-%d %H:%M:%S]", std::localtime(&earlier));
    EXPECT_EQ(line.substr(0, 21), expected);
}

// Line numbers of every length, against the standard library's decimal text.
TEST(RecordLine, LineNumbersOfEveryLength)
{
    prelta::CRecordLine record;
    for (const int line : {0, 7, 10, 42, 99, 100, 101, 999, 1000, 12345, 100000, 999999999,
                           1000000000, -1, -10, -99, -100, -12345}) {
        const std::string written = Line(record, 1000000000, 3, "T", "f", line, "x");
        EXPECT_EQ(written.substr(21), " WARN T f(line " + std::to_string(line) + "):  x\n");
    }
}

// Each "\n" becomes the line end given, wherever it stands, as a text-mode
// stream on Windows writes it; a "\r" already there is kept.
TEST(RecordLine, NewlinesWrittenAsTheLineEnd)
{
    prelta::CRecordLine record;
    const std::string line =
        Line(record, 1000000000, 3, "t\ng", "f\n.cpp", 7, "\none\r\ntwo\n\n", "\r\n");
    EXPECT_EQ(line.substr(21), " WARN t\r\ng f\r\n.cpp(line 7):  \r\none\r\r\ntwo\r\n\r\n\r\n");
    const std::string plain = Line(record, 1000000000, 3, "T", "f", 1, "x", "\r\n");
    EXPECT_EQ(plain.substr(21), " WARN T f(line 1):  x\r\n");
}

// Records around the size of the draft, which is on the caller's stack, and
// beyond it, where the line is built in the shared buffer: the same line
// either way, for both line ends, and the buffer reused after a large record.
TEST(RecordLine, RecordsSmallAndLargeGiveTheSameLine)
{
    prelta::CRecordLine record;
    for (const std::string lineEnd : {"\n", "\r\n"}) {
        for (const std::size_t size : {0, 400, 900, 950, 1000, 1024, 1100, 5000, 100, 70000, 10}) {
            std::string text(size, 'x');
            if (size > 2) text[size / 2] = '\n';
            const std::string textWritten = size > 2 ? std::string(size / 2, 'x') + lineEnd +
                                                           std::string(size - size / 2 - 1, 'x')
                                                     : text;
            EXPECT_EQ(Line(record, 1000000000, 3, "TAG", "d/e\\f.cpp", 9, text, lineEnd).substr(21),
                      " WARN TAG f.cpp(line 9):  " + textWritten + lineEnd)
                << size << " bytes of text";
        }
    }
}

}  // namespace
