/*
 * An exported function with an empty body, so calling it costs just the call.
 */
#include "CallFloor.h"

void EmptyTraceout(int, const std::string&, const std::string&, int, const std::string&) {}
