#include "platform/metrics.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win_debug.h"

namespace metrics {

std::string ConfiguredAppKey() {
    const char* v = std::getenv("KORVALE_METRICS_APP_KEY");
    if (v && std::strlen(v) == 32) {
        bool hex = true;
        for (const char* p = v; *p; ++p) hex = hex && ((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f'));
        if (hex) return v;
    }
    return DefaultAppKey;
}

}  // namespace metrics

namespace {
MetricsAgent* g_agent = nullptr;

struct AgentReaper {
    ~AgentReaper() { MetricsAgent::CleanInstance(); }
} g_agentReaper;

// Keeps a logged text on one line and free of control characters.
std::string Clean(const char* text) {
    std::string out;
    if (!text) return out;
    for (const char* p = text; *p && out.size() < 256; ++p)
        out += (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) ? ' ' : *p;
    return out;
}
}  // namespace

MetricsAgent* MetricsAgent::GetInstance() {
    if (!g_agent) g_agent = new MetricsAgent;
    return g_agent;
}

void MetricsAgent::CleanInstance() {
    delete g_agent;
    g_agent = nullptr;
}

bool MetricsAgent::Initialize(const char* version, int flushInterval, const char* appKey) {
    if (!version || !*version || !appKey || !*appKey) return false;
    version_ = Clean(version);
    flushInterval_ = flushInterval;
    hasKey_ = true;  // the key itself is not kept: nothing here sends it anywhere
    initialized_ = true;
    events_.clear();
    return true;
}

void MetricsAgent::LogEvent(const char* eventName, const char* key, const char* value) {
    if (!initialized_) return;
    const std::string line =
        "event \"" + Clean(eventName) + "\" " + Clean(key) + "=" + Clean(value) + " (version " + version_ + ")";
    events_.push_back(line);
    const char* path = std::getenv("KORVALE_METRICS_LOG");
    if (path && *path) {
        if (FILE* f = std::fopen(path, "ab")) {
            std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
        }
    } else {
        win::OutputDebugString(("[Metrics] " + line + "\n").c_str());
    }
}
