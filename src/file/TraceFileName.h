#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace prelta {

// The path of the file that follows path: the hexadecimal number between the
// file name's last "_" and its last "." counted up by one, with the extension
// ".txt" (trace_9.txt -> trace_A.txt, run_F.log -> run_10.txt). Only the file
// name is searched, never the folders above it, whichever separator the
// system takes ends them. A file name without "_" is its own successor.
std::string NextTraceFilePath(const std::string& path);

// Where the file name of path starts: after its last path separator, or at 0
// when it has none.
std::size_t FileNameStart(std::string_view path);

}  // namespace prelta
