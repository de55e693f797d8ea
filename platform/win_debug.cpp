#include "platform/win_debug.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace win {
namespace {

std::mutex g_sinkLock;
DebugOutputSink g_sink = nullptr;
void* g_sinkContext = nullptr;

// Read on every call, so the switch can be flipped while the program runs.
bool StderrEnabled() {
    const char* v = std::getenv("KORVALE_DEBUG_OUTPUT");
    return v && *v && !(v[0] == '0' && v[1] == '\0');
}

}  // namespace

void OutputDebugString(const char* text) {
    if (!text) return;
    {
        std::lock_guard<std::mutex> lock(g_sinkLock);
        if (g_sink) g_sink(text, g_sinkContext);
    }
    if (StderrEnabled()) std::fputs(text, stderr);
}

void SetDebugOutputSink(DebugOutputSink sink, void* context) {
    std::lock_guard<std::mutex> lock(g_sinkLock);
    g_sink = sink;
    g_sinkContext = context;
}

}  // namespace win
