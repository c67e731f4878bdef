#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace prelta {

struct StartupSettings;

// The one home of the keys of section [TraceSet]: each key's name, the value
// the lookup gives when it is absent, what it accepts and does, and how its
// value sets the start-up settings. Start-up reads the keys from this table,
// preltatrace-check shows them from it (and prints it as the table of
// docs/configuration.md, which a test compares), so a new key is one row here
// and one field of StartupSettings.
struct SettingKey {
    const char* name;
    // What the lookup returns when the key is absent.
    const char* lookupDefault;
    // For the reader: what an absent key means, what the key accepts and
    // what it does (Markdown, one line each).
    const char* whenAbsent;
    const char* meaning;
    // Sets the key's field of settings from its value as read.
    void (*apply)(const std::string& value, StartupSettings& settings);
    // Whether value is one the key accepts, so that preltatrace-check can
    // warn of one it ignores; null when every value means something.
    bool (*accepts)(const std::string& value);
};

// Every key, in the order start-up reads and preltatrace-check shows them.
extern const SettingKey kSettingKeys[];
extern const std::size_t kSettingKeyCount;

// The key of that name, compared as the lookup compares names (without regard
// to ASCII case); null when the library does not read such a key.
const SettingKey* FindSettingKey(std::string_view name);

// The keys' Markdown table, as docs/configuration.md shows it.
std::string SettingKeysTable();

// Whether value turns an opt-in switch on: "1", and nothing else.
bool IsSwitchOn(const std::string& value);

}  // namespace prelta
