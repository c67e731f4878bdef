#pragma once

#include <string>
#include <string_view>

// preltatrace-check --set-level N HOST_EXE: writes TraceLevel=N into the
// host's RunInfo.ini as the Windows profile functions write a key, so that a
// running host with TraceReload=1 changes its level.

// A RunInfo.ini's text with TraceLevel=level in its first [TraceSet] section:
// the key's first line there gets the new value, or the key is added at the
// section's end; the section is added at the file's end when it has none; and
// TraceReload=1 is added beside TraceLevel when the section has no
// TraceReload. Every other line and byte stays as it was, a UTF-8 byte order
// mark included; new lines end as the file's first line does, or with CR LF.
struct LevelSetting {
    std::string text;
    bool levelWasSet = false;  // the section had TraceLevel
    std::string previousLevel;
    bool reloadWasSet = false;  // the section had TraceReload
    std::string reloadValue;    // as written there, or "1" when added
};
LevelSetting SetTraceLevelInText(std::string_view text, int level);

// The command's arguments: N and the host's executable, which are the
// command line's arguments 2 and 3. Exits 0 when the file now holds the
// level, 2 on a wrong call or a file it could not read or write.
int SetLevelCommand(char** arguments);
