// A plugin that traces from a global constructor and destructor, which run
// under the loader lock as the plugin is loaded and unloaded.
#include "TracingPluginWin32.h"

namespace {

struct PluginTracer {
    PluginTracer() { TracePluginRecord("loaded, from a global constructor"); }
    ~PluginTracer() { TracePluginRecord("unloaded, from a global destructor"); }
} pluginTracer;

}  // namespace
