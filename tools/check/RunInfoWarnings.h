#pragma once

#include <string>
#include <vector>

#include "RunInfoScan.h"

// The mistakes in RunInfo.ini's text that leave a setting other than its
// writer meant, each as one line that says what was found and what was
// probably meant: a key of [TraceSet] the library does not know, a section
// named nearly [TraceSet] when there is none, a ";" or "#" after white space
// in a value (there are no comments after a value), white space in the
// TracePath file name, a value an opt-in key does not accept, a line without
// "=", and a byte order mark before a section on line 1. The known keys and
// what they accept come from the key table (config/SettingKeys.h).
std::vector<std::string> RunInfoWarnings(const RunInfoScan& scan);

// What an absent key means, from the key table's Markdown as plain text:
// "3", "no bound".
std::string WhenAbsentText(const char* key);
