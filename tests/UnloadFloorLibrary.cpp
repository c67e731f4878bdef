// The floor of the unload cycles: a library that exports the three C
// functions the cycles call and does nothing in them, built as the trace
// library is. What the system keeps of each load of it (Wine keeps some
// memory of every DLL it ever loaded) is what a cycle of the trace library
// may keep too.
#if defined(_WIN32)
#  define FLOOR_API extern "C" __declspec(dllexport)
#else
#  define FLOOR_API extern "C" __attribute__((visibility("default")))
#endif

FLOOR_API void prelta_instance(const char* name);
FLOOR_API void prelta_traceout(int level, const char* tag, const char* file, int line,
                               const char* text);
FLOOR_API void prelta_destroy();

void prelta_instance(const char* /*name*/) {}
void prelta_traceout(int /*level*/, const char* /*tag*/, const char* /*file*/, int /*line*/,
                     const char* /*text*/)
{
}
void prelta_destroy() {}
