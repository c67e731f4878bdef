// Traces one record through an installed PreltaTrace and checks that it is
// the last line of the trace file. Exits 0 when it is.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "PreltaTrace.h"

namespace fs = std::filesystem;

namespace {

// The library never creates folders: make the Log folder, as an installer
// would, and start the library again so that it opens its file there.
CPreltaTrace* StartWithLogFolder()
{
    CPreltaTrace* trace = CPreltaTrace::instance("host");
    const fs::path logFolder = fs::path(trace->GetOutFilePath()).parent_path();
    std::error_code error;
    if (!logFolder.empty() && !fs::exists(logFolder, error)) {
        fs::create_directories(logFolder, error);
        CPreltaTrace::destroy();
        trace = CPreltaTrace::instance("host");
    }
    return trace;
}

// __FILE__ as a macro's record shows it: the file name without its folders,
// whichever separator the compiler wrote.
std::string SourceFileAsWritten(const std::string& path)
{
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string LastLine(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    std::string last;
    while (std::getline(file, line)) last = line;
    return last;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// "Łódź" through the class's Unicode entries and their macros: written in
// code page 1252 without TraceEncoding on Windows, "?" where it has no
// letter, and in UTF-8 on Linux.
bool TracesUnicode(const std::string& path)
{
#ifdef _WIN32
    const std::string written =
        "?\xF3"
        "d?";
#else
    const std::string written =
        "\xC5\x81\xC3\xB3"
        "d\xC5\xBA";
#endif
    const std::u16string lodz = u"\u0141\u00F3d\u017A";
    const std::string lodzUtf8 =
        "\xC5\x81\xC3\xB3"
        "d\xC5\xBA";
    CPreltaTrace* trace = CPreltaTrace::instance("host");
    bool ok = true;
    const auto check = [&](const std::string& expected) {
        const std::string last = LastLine(path);
        if (EndsWith(last, expected)) return;
        std::cout << path << ": " << last << "\nexpected the line to end with: " << expected
                  << "\n";
        ok = false;
    };
    trace->Traceout(2, u"U16", u"h.cpp", 5, lodz);
    check("] ERRO U16 h.cpp(line 5):  " + written);
    trace->TraceoutUtf8(2, "U8", "h.cpp", 6, lodzUtf8);
    check("] ERRO U8 h.cpp(line 6):  " + written);
    PRELTA_ERRO_U16(u"M16", lodz);
    check(" M16 " + SourceFileAsWritten(__FILE__) + "(line " + std::to_string(__LINE__ - 1) +
          "):  " + written);
    PRELTA_ERRO_UTF8("M8", lodzUtf8);
    check(" M8 " + SourceFileAsWritten(__FILE__) + "(line " + std::to_string(__LINE__ - 1) +
          "):  " + written);
#ifdef _WIN32
    PRELTA_ERRO_W(L"MW", L"\u0141\u00F3d\u017A");
    check(" MW " + SourceFileAsWritten(__FILE__) + "(line " + std::to_string(__LINE__ - 1) +
          "):  " + written);
#endif
    CPreltaTrace::destroy();
    return ok;
}

}  // namespace

int main()
{
    CPreltaTrace* trace = StartWithLogFolder();
    const int line = __LINE__ + 1;
    PRELTA_WARN("HOST", "installed library " + std::to_string(trace->GetTraceLevel()));
    PRELTA_INFO("HOST", "dropped at the default level 3");

    const std::string path = trace->GetOutFilePath();
    CPreltaTrace::destroy();

    const std::string expected = "] WARN HOST " + SourceFileAsWritten(__FILE__) + "(line " +
                                 std::to_string(line) + "):  installed library 3";
    const std::string last = LastLine(path);
    std::cout << path << ": " << last << "\n";
    const bool found = EndsWith(last, expected);
    if (!found) std::cout << "expected the line to end with: " << expected << "\n";
    return found && TracesUnicode(path) ? 0 : 1;
}
