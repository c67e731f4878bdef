// Following TraceLevel in RunInfo.ini while the host runs.
#include "config/LevelReload.h"

#include <utility>

#include "config/SettingKeys.h"
#include "config/StartupConfig.h"

namespace prelta {

namespace {

const char kSection[] = "TraceSet";

// Two lookups of a key that differ only in their defaults: a present key
// gives its value to both, an absent one gives each its default.
const char kAbsentOne[] = "absent";
const char kAbsentOther[] = "missing";

}  // namespace

CLevelReload::CLevelReload(std::string runInfoPath, const platform::PathFacts& seen)
    : _runInfoPath(std::move(runInfoPath)), _seen(seen), _lookedAt(0)
{
}

bool CLevelReload::TakesLook(std::time_t now)
{
    if (!_following || !IsDue(now)) return false;
    _lookedAt.store(now, std::memory_order_relaxed);
    return true;
}

bool CLevelReload::Same(const platform::PathFacts& a, const platform::PathFacts& b)
{
    return a.kind == b.kind && a.size == b.size && a.modified == b.modified;
}

// The file is read only when it is a file whose size or time of writing
// differ from the last read's, and the read counts only when they are still
// the same afterwards: otherwise it is read again at a later look. Each key
// counts only when the file gives it a value, so that a file caught half
// written (or empty) changes nothing that it does not say.
std::optional<int> CLevelReload::LookAtRunInfo()
{
    const platform::PathFacts before = platform::LookAtPath(_runInfoPath);
    if (Same(before, _seen) || before.kind != platform::PathKind::kFile) return std::nullopt;
    const SettingKey& levelKey = *FindSettingKey("TraceLevel");
    const SettingKey& reloadKey = *FindSettingKey("TraceReload");
    std::string level[2];
    std::string reload[2];
    const platform::IniQuery queries[] = {
        {levelKey.name, kAbsentOne, &level[0]},
        {levelKey.name, kAbsentOther, &level[1]},
        {reloadKey.name, kAbsentOne, &reload[0]},
        {reloadKey.name, kAbsentOther, &reload[1]},
    };
    platform::ReadIniStrings(_runInfoPath, kSection, queries, sizeof queries / sizeof queries[0]);
    if (!Same(platform::LookAtPath(_runInfoPath), before)) return std::nullopt;

    _seen = before;
    StartupSettings read;
    if (Says(reload)) {
        reloadKey.apply(reload[0], read);
        _following = read.reload;
    }
    if (!Says(level)) return std::nullopt;
    levelKey.apply(level[0], read);
    return read.traceLevel;
}

// Whether the file gave the key a value: it has the key (both lookups agree),
// and something after its "=". A file caught cut short there would otherwise
// read as level 0, or as the end of the following.
bool CLevelReload::Says(const std::string (&lookups)[2])
{
    return lookups[0] == lookups[1] && !lookups[0].empty();
}

void CLevelReload::NoteSilence(std::time_t now)
{
    if (_silentDrops.since == 0) _silentDrops.since = now;
}

void CLevelReload::CountSilentDrop(std::time_t now)
{
    NoteSilence(now);
    ++_silentDrops.count;
}

}  // namespace prelta
