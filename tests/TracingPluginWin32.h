#pragma once

#include <string>

#include "PluginHost.h"
#include "PreltaTrace.h"

// One record of a plugin, as a plugin traces while Windows loads or unloads
// it: through instance(), which may make the first call of the process.
inline void TracePluginRecord(const std::string& text)
{
    CPreltaTrace::instance("plugin")->Traceout(3, kPluginTag, __FILE__, __LINE__, text);
}
