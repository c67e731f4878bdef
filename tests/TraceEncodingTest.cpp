// TraceEncoding=UTF-8: every byte the library writes is valid UTF-8.
#include <string>

#include "Cp1252Sample.h"
#include "TraceTestSupport.h"
#include "Utf8Check.h"

namespace {

// The literal is split before "e" because a hex escape takes every hex digit that follows: "\xDFe"
// would be read as one escape, not as DF and a letter.
const std::string kCp1252Groesse =
    "Gr\xF6\xDF"
    "e";  // "Größe" in code page 1252
const std::string kUtf8Groesse =
    "Gr\xC3\xB6\xC3\x9F"
    "e";
// U+FFFD, the replacement character, in UTF-8.
const std::string kFffd = "\xEF\xBF\xBD";

class TraceEncodingTest : public TraceTest
{
protected:
    struct Record {
        std::string tag;
        std::string sourceFile;
        std::string text;
    };

    // The line the record gives with RunInfo.ini's [TraceSet] holding
    // settings: from its level name on, each line end written as "\n".
    std::string Written(const std::string& settings, const Record& record)
    {
        // The order matters: the settings are on disk before the trace starts, and the trace is
        // destroyed before its file is read.
        WriteRunInfo("[TraceSet]\n" + settings);
        CPreltaTrace* trace = Start();
        trace->Traceout(1, record.tag, record.sourceFile, 7, record.text);
        CPreltaTrace::destroy();
        std::string bytes = ReadFileBytes(LogPath("trace_0.txt"));
        // The text returned here can't equal what Line() gives, which begins with "CRIT ", so the
        // caller's comparison fails and prints the bytes found.
        if (!StartsWithTimestamp(bytes)) return "no record: " + bytes;
        // The increment steps past the "\n" just put in. Where LineEnd() is itself "\n", the
        // search would otherwise find the same one forever.
        for (std::size_t end = 0; (end = bytes.find(LineEnd(), end)) != std::string::npos;) {
            bytes.replace(end++, LineEnd().size(), "\n");
        }
        return bytes.substr(kTimestampLength + 1);
    }

    // The level and line number match the fixed 1 and 7 that Written() passes. The source file is
    // printed as given, so callers pass it already cut to its file name.
    static std::string Line(const Record& record)
    {
        return "CRIT " + record.tag + " " + record.sourceFile + "(line 7):  " + record.text + "\n";
    }

    // Windows converts from its ANSI code page, which the tests expect to be
    // 1252; POSIX takes narrow text as UTF-8.
    static bool ConvertsFrom1252()
    {
        // 0 stands for a host without an ANSI code page. Another code page than 1252 fails the
        // test but doesn't stop it; the result is then false.
        const unsigned codePage = AnsiCodePage();
        if (codePage != 0 && codePage != 1252) {
            ADD_FAILURE() << "the Windows tests expect the ANSI code page 1252, not " << codePage;
        }
        return codePage == 1252;
    }
};

TEST_F(TraceEncodingTest, HostBytesWithoutUtf8)
{
    // The tag, source file and text each hold bytes that are not valid UTF-8, so a conversion of
    // any of them would show.
    const Record record{"MA\xDF", "C:\\src\\" + kCp1252Groesse + ".cpp",
                        kCp1252Groesse + " \x80\xFF\xC3"};
    const Record written{record.tag, kCp1252Groesse + ".cpp", record.text};
    // Near misses of the value, such as a missing hyphen or a trailing comment, must leave the
    // bytes as they came, just as no setting does.
    for (const char* settings :
         {"", "TraceEncoding=\n", "TraceEncoding=UTF8\n", "TraceEncoding=UTF-16\n",
          "TraceEncoding=utf_8\n", "TraceEncoding=UTF-8 ; on\n", "TraceEncoding=1252\n"}) {
        EXPECT_EQ(Written(settings, record), Line(written)) << settings;
    }
}

TEST_F(TraceEncodingTest, Utf8InAnyCase)
{
    // Without 1252, F6 can't begin a sequence and DF lacks its continuation byte before "e", so
    // each becomes one replacement and the "e" stays.
    const std::string groesse = ConvertsFrom1252() ? kUtf8Groesse : "Gr" + kFffd + kFffd + "e";
    for (const char* settings :
         {"TraceEncoding=UTF-8\n", "TraceEncoding=utf-8\n", "traceencoding = Utf-8\n"}) {
        EXPECT_EQ(Written(settings, {"T", "f.cpp", kCp1252Groesse}), Line({"T", "f.cpp", groesse}))
            << settings;
    }
}

TEST_F(TraceEncodingTest, Cp1252TagSourceFileAndTextBecomeUtf8)
{
    if (!ConvertsFrom1252()) GTEST_SKIP() << "narrow text is not in code page 1252 here";
    for (const Cp1252Sample& sample : Cp1252Samples()) {
        EXPECT_EQ(Written("TraceEncoding=UTF-8\n", {sample.tag, sample.sourceFile, sample.text}),
                  Line({sample.utf8Tag, sample.utf8Source, sample.utf8Text}))
            << sample.text;
    }
}

// Text in the host's code page and text that is UTF-8 already, in one record.
TEST_F(TraceEncodingTest, MixedRecordStaysValidUtf8)
{
    const Record mixed{"T", "f.cpp", kCp1252Groesse + " / " + kUtf8Groesse};
    const std::string line = Written("TraceEncoding=UTF-8\n", mixed);
    EXPECT_TRUE(IsWellFormedUtf8(line)) << line;
    // 1252 reads the UTF-8 bytes C3 B6 C3 9F as "Ã¶ÃŸ".
    const std::string utf8Read = ConvertsFrom1252() ? "Gr\xC3\x83\xC2\xB6\xC3\x83\xC5\xB8"
                                                      "e"
                                                    : kUtf8Groesse;
    const std::string cp1252Read = ConvertsFrom1252() ? kUtf8Groesse : "Gr" + kFffd + kFffd + "e";
    // Both halves go through the same conversion: under 1252 the UTF-8 half is encoded a second
    // time, elsewhere it passes unchanged.
    EXPECT_EQ(line, Line({"T", "f.cpp", cp1252Read + " / " + utf8Read}));
}

TEST_F(TraceEncodingTest, InvalidBytesBecomeReplacementsAndUtf8IsKept)
{
    if (AnsiCodePage() != 0) GTEST_SKIP() << "narrow text is converted from the ANSI code page";
    // The first and last code points of each encoded length, and those on either side of the
    // surrogates, U+D7FF and U+E000.
    const std::string valid =
        "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80"
        "\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF";
    // A sequence cut short, E2 82, gives one replacement. ED A0 80 (a surrogate) gives three and
    // F4 90 (beyond U+10FFFF) two, since their second byte can't follow the first. The C3 in the
    // folder name goes with the folder, and a line feed after a cut sequence survives.
    const struct {
        Record record;
        Record written;
    } cases[] = {
        {{"T", "f.cpp", valid}, {"T", "f.cpp", valid}},
        {{kUtf8Groesse, "/src/" + kUtf8Groesse + ".cpp", kUtf8Groesse},
         {kUtf8Groesse, kUtf8Groesse + ".cpp", kUtf8Groesse}},
        {{"\xFF", "/src/\xC3/a\xE2\x82.cpp",
          "a\x80"
          "b\xED\xA0\x80"
          "c\xF4\x90"},
         {kFffd, "a" + kFffd + ".cpp",
          "a" + kFffd + "b" + kFffd + kFffd + kFffd + "c" + kFffd + kFffd}},
        {{"T", "f.cpp", "x\xC3\nline two\xE2"}, {"T", "f.cpp", "x" + kFffd + "\nline two" + kFffd}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Written("TraceEncoding=UTF-8\n", c.record), Line(c.written)) << c.record.text;
    }
}

}  // namespace
