#pragma once

// Records as a Windows host whose ANSI code page is 1252 passes them, and what
// a trace file in UTF-8 mode (TraceEncoding=UTF-8) holds for each. The
// Windows suite checks that the library writes these lines; the lnav test
// reads a file of them.

#include <string>
#include <vector>

struct Cp1252Sample {
    int level;
    // What the host passes, in code page 1252.
    std::string tag;
    std::string sourceFile;
    int line;
    std::string text;
    // What the file holds, in UTF-8: the tag, the source file's name, the text
    // (each "\n" of it a line end of the file).
    std::string utf8Tag;
    std::string utf8Source;
    std::string utf8Text;
};

inline const std::vector<Cp1252Sample>& Cp1252Samples()
{
    static const std::vector<Cp1252Sample> samples = {
        {3, "CORE", "C:\\src\\core\\worker.cpp", 42, "queue empty",  //
         "CORE", "worker.cpp", "queue empty"},
        // "Größe: 5 €" with "Maß" and "Größe.cpp"
        {2, "MA\xDF",
         "C:\\src\\Gr\xF6\xDF"
         "e.cpp",
         7,
         "Gr\xF6\xDF"
         "e: 5 \x80",
         "MA\xC3\x9F",
         "Gr\xC3\xB6\xC3\x9F"
         "e.cpp",
         "Gr\xC3\xB6\xC3\x9F"
         "e: 5 \xE2\x82\xAC"},
        // "Größe" in 1252, then the UTF-8 bytes of "ö", which 1252 reads as "Ã¶"
        {1, "UI", "dialog.cpp", 3,
         "Gr\xF6\xDF"
         "e / \xC3\xB6",  //
         "UI", "dialog.cpp",
         "Gr\xC3\xB6\xC3\x9F"
         "e / \xC3\x83\xC2\xB6"},
        {4, "NET", "socket.cpp", -1, "caf\xE9\nsecond line",  //
         "NET", "socket.cpp", "caf\xC3\xA9\nsecond line"},
    };
    return samples;
}
