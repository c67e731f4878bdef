#pragma once

#include <string>

// The record every benchmark writes, on Linux and on Windows alike, and the
// levels at which the library's default level 3 writes or drops it.
namespace bench {

constexpr int kWrittenLevel = 3;  // WARN, passes the library's default level 3
constexpr int kDroppedLevel = 4;  // INFO, dropped by it

struct Record {
    std::string tag;
    std::string sourceFile;
    int line;
    std::string text;
};

}  // namespace bench
