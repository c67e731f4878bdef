#pragma once

#include <string>

// Initialisation-file texts and what the Windows lookup answers for them, as
// measured with GetPrivateProfileStringA. Shared by the test of the POSIX
// parser and by the test of each platform's lookup on real files.
struct IniCase {
    const char* what;
    std::string text;
    const char* expected;  // asked as TraceSet/TraceLevel with default "DEF"; null: kLong300 cut
};

inline const std::string kLong300(300, 'x');

inline const IniCase kIniCases[] = {
    {"plain", "[TraceSet]\nTraceLevel=3\n", "3"},
    {"names ignore case", "[traceset]\ntracelevel=3\n", "3"},
    {"white space trimmed", "[TraceSet]\n \t TraceLevel \t =   3   \n", "3"},
    {"section name trimmed", "[  TraceSet  ]\nTraceLevel=3\n", "3"},
    {"inner space of a name matters", "[TraceSet]\nTrace Level=3\n", "DEF"},
    {"inner spaces of a value kept", "[TraceSet]\nTraceLevel=  C:\\my dir\\a b.log  \n",
     "C:\\my dir\\a b.log"},
    {"double quotes stripped", "[TraceSet]\nTraceLevel=\"C:\\a b\\x.log\"\n", "C:\\a b\\x.log"},
    {"single quotes stripped", "[TraceSet]\nTraceLevel='C:\\x.log'\n", "C:\\x.log"},
    {"quoted spaces kept", "[TraceSet]\nTraceLevel=\"  x  \"\n", "  x  "},
    {"unmatched quotes kept", "[TraceSet]\nTraceLevel=\"x'\n", "\"x'"},
    {"lone quote kept", "[TraceSet]\nTraceLevel=\"\n", "\""},
    {"empty quotes give empty", "[TraceSet]\nTraceLevel=\"\"\n", ""},
    {"no comment syntax ;", "[TraceSet]\n;TraceLevel=3\n", "DEF"},
    {"no comment syntax #", "[TraceSet]\n#TraceLevel=3\n", "DEF"},
    {"no inline comment", "[TraceSet]\nTraceLevel=3 ; three\n", "3 ; three"},
    {"text after header ignored", "[TraceSet] ; comment\nTraceLevel=3\n", "3"},
    {"commented header is no header", ";[TraceSet]\nTraceLevel=3\n", "DEF"},
    {"unclosed header is no header", "[TraceSet\nTraceLevel=3\n", "DEF"},
    {"first key wins", "[TraceSet]\nTraceLevel=1\nTraceLevel=2\n", "1"},
    {"first section only", "[TraceSet]\nOther=1\n[TraceSet]\nTraceLevel=2\n", "DEF"},
    {"other section skipped", "[Other]\nTraceLevel=1\n[TraceSet]\nTraceLevel=2\n", "2"},
    {"next section ends the search", "[TraceSet]\n[Other]\nTraceLevel=1\n", "DEF"},
    {"no equals sign", "[TraceSet]\nTraceLevel\n", "DEF"},
    {"colon is no equals sign", "[TraceSet]\nTraceLevel: 3\n", "DEF"},
    {"split at first equals", "[TraceSet]\nTraceLevel=a=b\n", "a=b"},
    {"empty value is empty", "[TraceSet]\nTraceLevel=\n", ""},
    {"blank value is empty", "[TraceSet]\nTraceLevel=   \n", ""},
    {"key before any header", "TraceLevel=3\n[TraceSet]\n", "DEF"},
    {"empty text", "", "DEF"},
    {"value cut at 259", "[TraceSet]\nTraceLevel=" + kLong300 + "\n", nullptr},
    {"byte order mark skipped", "\xEF\xBB\xBF[TraceSet]\nTraceLevel=3\n", "3"},
    {"quotes stripped after trimming", "[TraceSet]\nTraceLevel=  \"x\"  \n", "x"},
    {"empty key name", "[TraceSet]\n=3\nTraceLevel=4\n", "4"},
    {"header name runs to the last ]", "[Trace]Set]\nTraceLevel=3\n", "DEF"},
    {"header after white space", "  [TraceSet]\nTraceLevel=3\n", "3"},
    {"unclosed header, then a real one", "[TraceSet\n[TraceSet]\nTraceLevel=7\n", "7"},
    {"CRLF", "[TraceSet]\r\nTraceLevel=3\r\n", "3"},
    {"CR only", "[TraceSet]\rTraceLevel=3\r", "3"},
    {"no final line end", "[TraceSet]\nTraceLevel=3", "3"},
    {"NUL ends the value", std::string("[TraceSet]\nTraceLevel=3\0x\n", 26), "3"},
};

inline std::string ExpectedValue(const IniCase& c)
{
    return c.expected != nullptr ? c.expected : kLong300.substr(0, 259);
}

// The default value is returned the way a found value is, once its trailing
// spaces are gone: one pair of matching quotes is stripped. The first
// character is never stripped (Wine only: not confirmed on real Windows).
struct IniDefaultCase {
    const char* defaultValue;
    const char* expected;
};

inline const IniDefaultCase kIniDefaultCases[] = {
    {"DEF", "DEF"},     {"D E F  ", "D E F"}, {"  DEF", "  DEF"},
    {"DEF\t", "DEF\t"}, {"\"DEF\"", "DEF"},   {"'DEF'", "DEF"},
    {"\"D\" ", "D"},    {"\"DEF", "\"DEF"},   {"   ", " "},
    {"", ""},
};
