// The entries for UTF-16 text and for text declared UTF-8, through the C
// interface and the class: what reaches the file with and without
// TraceEncoding=UTF-8, and trace files named in UTF-16.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "PreltaTraceC.h"
#include "TraceTestSupport.h"

namespace {

using C16String = std::basic_string<prelta_char16>;

C16String C16(std::u16string_view text)
{
    return C16String(text.begin(), text.end());
}

// "Łódź 東京 Ω ✓ 𝄞" (the last one outside the BMP), in UTF-16 and UTF-8, and
// as code page 1252 spells it: "ó" has a letter there, the rest "?", two for
// the character outside the BMP (one for each of its UTF-16 units, as
// WideCharToMultiByte gives them).
const std::u16string kSample = u"\u0141\u00F3d\u017A \u6771\u4EAC \u03A9 \u2713 \U0001D11E";
const std::string kSampleUtf8 =
    "\xC5\x81\xC3\xB3"
    "d\xC5\xBA \xE6\x9D\xB1\xE4\xBA\xAC \xCE\xA9 \xE2\x9C\x93 \xF0\x9D\x84\x9E";
const std::string kSample1252 =
    "?\xF3"
    "d? ?? ? ? ??";
const std::string kFffd = "\xEF\xBF\xBD";

// What the file's text is without TraceEncoding: the ANSI code page on
// Windows (the tests expect 1252), UTF-8 on POSIX.
bool FileTextIs1252()
{
    const unsigned codePage = AnsiCodePage();
    if (codePage != 0 && codePage != 1252) {
        ADD_FAILURE() << "the Windows tests expect the ANSI code page 1252, not " << codePage;
    }
    return codePage == 1252;
}

// One record through one entry: the tag, source file and text given in UTF-16
// (the UTF-8 entries get their UTF-8).
struct Entry {
    const char* name;
    std::function<void(int, std::u16string_view, std::u16string_view, int, std::u16string_view)>
        trace;
};

std::string Utf8Of(std::u16string_view text)
{
    std::string utf8;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (c >> 18));
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

const Entry kEntries[] = {
    {"prelta_traceout_utf16",
     [](int level, std::u16string_view tag, std::u16string_view file, int line,
        std::u16string_view text) {
         prelta_traceout_utf16(level, C16(tag).c_str(), C16(file).c_str(), line, C16(text).c_str());
     }},
    {"prelta_traceout_utf16_n",
     [](int level, std::u16string_view tag, std::u16string_view file, int line,
        std::u16string_view text) {
         // Units past each length are not read.
         const prelta_char16 past = u'X';
         const C16String t = C16(tag) + past, f = C16(file) + past, x = C16(text) + past;
         prelta_traceout_utf16_n(level, t.data(), tag.size(), f.data(), file.size(), line, x.data(),
                                 text.size());
     }},
    {"prelta_traceout_utf8",
     [](int level, std::u16string_view tag, std::u16string_view file, int line,
        std::u16string_view text) {
         prelta_traceout_utf8(level, Utf8Of(tag).c_str(), Utf8Of(file).c_str(), line,
                              Utf8Of(text).c_str());
     }},
    {"prelta_traceout_utf8_n",
     [](int level, std::u16string_view tag, std::u16string_view file, int line,
        std::u16string_view text) {
         const std::string t = Utf8Of(tag) + 'X', f = Utf8Of(file) + 'X', x = Utf8Of(text) + 'X';
         prelta_traceout_utf8_n(level, t.data(), t.size() - 1, f.data(), f.size() - 1, line,
                                x.data(), x.size() - 1);
     }},
    {"CPreltaTrace::Traceout(u16string_view)",
     [](int level, std::u16string_view tag, std::u16string_view file, int line,
        std::u16string_view text) {
         CPreltaTrace::instance("test")->Traceout(level, tag, file, line, text);
     }},
    {"CPreltaTrace::TraceoutUtf8",
     [](int level, std::u16string_view tag, std::u16string_view file, int line,
        std::u16string_view text) {
         CPreltaTrace::instance("test")->TraceoutUtf8(level, Utf8Of(tag), Utf8Of(file), line,
                                                      Utf8Of(text));
     }},
#ifdef _WIN32
    {"CPreltaTrace::Traceout(wstring_view)",
     [](int level, std::u16string_view tag, std::u16string_view file, int line,
        std::u16string_view text) {
         const std::wstring t(tag.begin(), tag.end()), f(file.begin(), file.end()),
             x(text.begin(), text.end());
         CPreltaTrace::instance("test")->Traceout(level, t, f, line, x);
     }},
#endif
};

class UnicodeEntryTest : public TraceTest
{
protected:
    // The file's bytes after the record's time stamp, each line end as "\n";
    // "no record: ..." when it does not start with one.
    std::string Written(const std::string& settings, const std::function<void()>& trace)
    {
        WriteRunInfo("[TraceSet]\n" + settings);
        Start();
        trace();
        CPreltaTrace::destroy();
        return AfterStamp(ReadFileBytes(LogPath("trace_0.txt")));
    }

    static std::string AfterStamp(std::string bytes)
    {
        if (!StartsWithTimestamp(bytes)) return "no record: " + bytes;
        for (std::size_t end = 0; (end = bytes.find(LineEnd(), end)) != std::string::npos;) {
            bytes.replace(end++, LineEnd().size(), "\n");
        }
        // The stamps of later lines become "[stamp] ".
        for (std::size_t start = 0; (start = bytes.find("\n", start)) != std::string::npos;) {
            ++start;
            if (StartsWithTimestamp(bytes.substr(start))) {
                bytes.replace(start, kTimestampLength + 1, WithStamp(""));
            }
        }
        return bytes.substr(kTimestampLength + 1);
    }

    static std::string WithStamp(const std::string& rest) { return "[stamp] " + rest; }
};

// Each row: the tag, source file and text, and what the record's line holds
// from the tag on, in UTF-8 mode and without it.
struct Case {
    const char* name;
    std::u16string tag;
    std::u16string sourceFile;
    std::u16string text;
    std::string utf8;
    std::string fileText1252;  // without the key on Windows; POSIX writes utf8
};

const Case kCases[] = {
    {"the sample in the text", u"T", u"f.cpp", kSample, "T f.cpp(line 7):  " + kSampleUtf8,
     "T f.cpp(line 7):  " + kSample1252},
    {"every piece, the file cut at its folder", kSample, u"C:\\src\\" + kSample + u".cpp", u"a\nb",
     kSampleUtf8 + " " + kSampleUtf8 + ".cpp(line 7):  a\nb",
     kSample1252 + " " + kSample1252 + ".cpp(line 7):  a\nb"},
    {"ASCII", u"CORE", u"worker.cpp", u"queue empty", "CORE worker.cpp(line 7):  queue empty",
     "CORE worker.cpp(line 7):  queue empty"},
    {"empty", u"", u"", u"", " (line 7):  ", " (line 7):  "},
    {"text longer than the draft", u"T", u"f.cpp", std::u16string(700, u'\u00F3') + kSample,
     "T f.cpp(line 7):  " +
         [] {
             std::string s;
             for (int i = 0; i < 700; ++i) s += "\xC3\xB3";
             return s;
         }() +
         kSampleUtf8,
     "T f.cpp(line 7):  " + std::string(700, '\xF3') + kSample1252},
};

TEST_F(UnicodeEntryTest, EachEntryWritesOneEncodingWithAndWithoutTheKey)
{
    const bool cp1252 = FileTextIs1252();
    for (const Entry& entry : kEntries) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(entry.name) + ", " + c.name);
            const auto trace = [&] { entry.trace(2, c.tag, c.sourceFile, 7, c.text); };
            EXPECT_EQ(Written("TraceEncoding=UTF-8\n", trace), "ERRO " + c.utf8 + "\n");
            EXPECT_EQ(Written("", trace), "ERRO " + (cp1252 ? c.fileText1252 : c.utf8) + "\n");
        }
    }
}

// Ill-formed input, each entry's own kind: an unpaired surrogate and bytes
// that are not UTF-8 become U+FFFD in UTF-8, "?" in code page 1252.
TEST_F(UnicodeEntryTest, IllFormedTextBecomesReplacements)
{
    const bool cp1252 = FileTextIs1252();
    const struct {
        const char* name;
        std::function<void()> trace;
        std::string utf8;
        std::string fileText1252;
        std::string before = "CRIT T f(line 1):  ";
    } cases[] = {
        {"lone lead surrogate",
         [] {
             prelta_traceout_utf16(1, C16(u"T").c_str(), C16(u"f").c_str(), 1,
                                   C16(u"a\xD834"
                                       u"b")
                                       .c_str());
         },
         "a" + kFffd + "b", "a?b"},
        {"lone trail surrogate at the end",
         [] {
             prelta_traceout_utf16(1, C16(u"T").c_str(), C16(u"f").c_str(), 1,
                                   C16(u"a\xDD1E").c_str());
         },
         "a" + kFffd, "a?"},
        {"trail before lead",
         [] {
             const C16String text = C16(u"\xDD1E\xD834");
             prelta_traceout_utf16_n(1, nullptr, 5, nullptr, 9, 1, text.data(), text.size());
         },
         kFffd + kFffd, "??", "CRIT  (line 1):  "},
        {"bytes that are not UTF-8",
         [] {
             prelta_traceout_utf8(1, "T", "f", 1,
                                  "a\xFF"
                                  "b\xC3");
         },
         "a" + kFffd + "b" + kFffd, "a?b?"},
        {"code page 1252 bytes declared UTF-8",
         [] {
             CPreltaTrace::instance("t")->TraceoutUtf8(1, "T", "f", 1,
                                                       "Gr\xF6\xDF"
                                                       "e");
         },
         "Gr" + kFffd + kFffd + "e", "Gr??e"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Written("TraceEncoding=UTF-8\n", c.trace), c.before + c.utf8 + "\n");
        EXPECT_EQ(Written("", c.trace), c.before + (cp1252 ? c.fileText1252 : c.utf8) + "\n");
    }
}

// The narrow entries keep writing the host's bytes, in a file that the
// UTF-16 entry writes too: each record is one encoding, the file as a whole
// holds what each entry writes.
TEST_F(UnicodeEntryTest, NarrowRecordsBesideUtf16OnesKeepTheirBytes)
{
    const bool cp1252 = FileTextIs1252();
    const std::string groesse1252 =
        "Gr\xF6\xDF"
        "e";
    const std::string written = Written("", [&] {
        prelta_traceout(1, "T", "f", 1, groesse1252.c_str());
        prelta_traceout_utf16(1, C16(u"T").c_str(), C16(u"f").c_str(), 2, C16(kSample).c_str());
        prelta_traceout(1, "T", "f", 3, groesse1252.c_str());
        prelta_traceout(1, "T", "f", 4, kSampleUtf8.c_str());
    });
    const std::string second = cp1252 ? kSample1252 : kSampleUtf8;
    EXPECT_EQ(written, "CRIT T f(line 1):  " + groesse1252 + "\n" +
                           WithStamp("CRIT T f(line 2):  ") + second + "\n" +
                           WithStamp("CRIT T f(line 3):  ") + groesse1252 + "\n" +
                           WithStamp("CRIT T f(line 4):  ") + kSampleUtf8 + "\n");
}

// The level filter drops what it drops for every entry, and level 0 is never
// written.
TEST_F(UnicodeEntryTest, FilteredRecordsAreDropped)
{
    for (const Entry& entry : kEntries) {
        SCOPED_TRACE(entry.name);
        WriteRunInfo("[TraceSet]\nTraceLevel=2\n");
        Start();
        entry.trace(3, u"T", u"f", 1, kSample);
        entry.trace(0, u"T", u"f", 2, kSample);
        entry.trace(2, u"T", u"f", 3, u"kept");
        CPreltaTrace::destroy();
        const std::vector<std::string> lines = ReadLines(LogPath("trace_0.txt"));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(WithoutTimestamp(lines[0]), "ERRO T f(line 3):  kept");
    }
}

// "Łódź_0.txt": a name that code page 1252 cannot spell.
const std::u16string kLodz = u"\u0141\u00F3d\u017A";
const std::string kLodzUtf8 =
    "\xC5\x81\xC3\xB3"
    "d\xC5\xBA";

fs::path PathOf(const fs::path& folder, const std::string& utf8Name)
{
    return folder / fs::u8path(utf8Name);
}

// A trace file named in UTF-16 is written under exactly that name, also after
// a switch, which counts up from it; the UTF-16 path comes back whole, and the
// narrow one as the code page spells it.
TEST_F(UnicodeEntryTest, TraceFileNamedInUtf16)
{
    const fs::path first = PathOf(Scratch(), kLodzUtf8 + "_0.txt");
    const fs::path second = PathOf(Scratch(), kLodzUtf8 + "_1.txt");
    CPreltaTrace* trace = Start();
    prelta_set_out_file_path_utf16(C16(first.u16string()).c_str());
    prelta_traceout_utf16(1, C16(u"T").c_str(), C16(u"f").c_str(), 1, C16(kLodz).c_str());
    EXPECT_EQ(trace->GetOutFilePathUtf16(), first.u16string());

    C16String path(first.u16string().size() + 1, u'#');
    EXPECT_EQ(prelta_get_out_file_path_utf16(path.data(), path.size()), path.size() - 1);
    EXPECT_EQ(path, C16(first.u16string()) + prelta_char16(0));
    // Cut as snprintf cuts: at most size - 1 units and a NUL.
    prelta_char16 shortPath[4] = {u'#', u'#', u'#', u'#'};
    EXPECT_EQ(prelta_get_out_file_path_utf16(shortPath, 3), first.u16string().size());
    EXPECT_EQ(C16String(shortPath, 4),
              C16(first.u16string().substr(0, 2)) + prelta_char16(0) + prelta_char16(u'#'));
    EXPECT_EQ(prelta_get_out_file_path_utf16(nullptr, 0), first.u16string().size());

    const std::string narrowName = FileTextIs1252() ? "?\xF3"
                                                      "d?_0.txt"
                                                    : kLodzUtf8 + "_0.txt";
    const std::string narrow = trace->GetOutFilePath();
    EXPECT_EQ(narrow.substr(narrow.size() - narrowName.size()), narrowName);

    TraceNumbered(trace, 1, CPreltaTrace::FILE_MAX_RECORD_COUNT);  // the last into _1
    EXPECT_EQ(trace->GetOutFilePathUtf16(), second.u16string());
    CPreltaTrace::destroy();
    EXPECT_EQ(ReadLines(first).size(),
              static_cast<std::size_t>(CPreltaTrace::FILE_MAX_RECORD_COUNT));
    const std::vector<std::string> lines = ReadLines(second);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(WithoutTimestamp(lines[0]), "CRIT NUM num.cpp(line 3000):  record 3000");
    std::vector<std::string> firstLines = ReadLines(first);
    const std::string lodz = FileTextIs1252() ? "?\xF3"
                                                "d?"
                                              : kLodzUtf8;
    EXPECT_EQ(WithoutTimestamp(firstLines.at(0)), "CRIT T f(line 1):  " + lodz);
}

// With TraceMaxFiles=1 the file named in UTF-16 is removed once the next one
// starts, as any other file of the run is.
TEST_F(UnicodeEntryTest, TraceMaxFilesRemovesFilesNamedInUtf16)
{
    WriteRunInfo("[TraceSet]\nTraceMaxFiles=1\n");
    const fs::path first = PathOf(Scratch(), kLodzUtf8 + "_0.txt");
    const fs::path second = PathOf(Scratch(), kLodzUtf8 + "_1.txt");
    CPreltaTrace* trace = Start();
    trace->SetOutFilePath(first.u16string());
    TraceNumbered(trace, 0, CPreltaTrace::FILE_MAX_RECORD_COUNT + 1);
    CPreltaTrace::destroy();
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(ReadLines(second).size(), 1u);
}

}  // namespace
