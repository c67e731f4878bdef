#pragma once

namespace prelta::platform {

// Chooses the clock of CurrentClockTime and makes the first conversion of
// LocalTimeWithOffset; part of PrepareLocalTime.
void PrepareClockTime();

}  // namespace prelta::platform
