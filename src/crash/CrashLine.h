#pragma once

#include <cstddef>
#include <ctime>
#include <string_view>

#include "platform/CrashHandlers.h"

// The record line of a crash, built without the heap, the locale or the C
// runtime's formatting, so that a signal handler can build it:
//   [2026-12-26 01:02:03] CRIT CRASH crash(line 0):  SIGSEGV (11) at host+0x1139,
//   address 0x0 (write), thread 4242
// (one line). It is a record of level 1 (CRIT) with tag CRASH, source file
// "crash" and line 0, so that every reader of the files takes it for one.
namespace prelta::crash {

// The forms of the time stamp: to the second, "[2026-12-26 01:02:03]", or
// with milliseconds and the offset from UTC, "[2026-12-26 01:02:03.042+01:00]".
enum class StampForm { kSeconds, kMilliseconds };

// The longest stamp of either form, and the most bytes a crash line takes.
constexpr std::size_t kLongestCrashStamp = 48;
constexpr std::size_t kCrashLineSize = 512;

// The stamp of the local time that is now + utcOffset seconds, in form, at
// out (kLongestCrashStamp bytes); its length is returned.
std::size_t FormatCrashStamp(StampForm form, const platform::CrashTime& now, long utcOffset,
                             char* out);

// The whole line at out (size bytes), ending in lineEnd; its length is
// returned. A module name longer than fits is cut; its bytes beyond ASCII are
// written as "?", so that the line is valid in every encoding of the files.
std::size_t BuildCrashLine(const platform::CrashFacts& facts, std::string_view stamp,
                           std::string_view lineEnd, char* out, std::size_t size);

}  // namespace prelta::crash
