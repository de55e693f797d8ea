// Debug output. On the original system this goes to an attached debugger and
// nothing depends on it; here it goes to stderr only when the environment switch
// KORVALE_DEBUG_OUTPUT is set to a non-zero value, and to a sink that tests install.
#pragma once

namespace win {

void OutputDebugString(const char* text);

// Tests capture the output through a sink (null removes it). The sink is called
// for every text, whether or not the environment switch is on.
using DebugOutputSink = void (*)(const char* text, void* context);
void SetDebugOutputSink(DebugOutputSink sink, void* context);

}  // namespace win
