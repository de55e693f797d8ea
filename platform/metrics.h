// The usage-metrics agent, as a local stand-in: nothing leaves the machine. The
// program initialises it only when the user allows analytics; events then go to
// a local log (the file named by KORVALE_METRICS_LOG when set, else the debug
// output). The application key is a setting (KORVALE_METRICS_APP_KEY, with the
// program's own key as default); the agent never writes it anywhere.
#pragma once
#include <string>
#include <vector>

namespace metrics {

constexpr const char* DefaultAppKey = "c3a1f7e29b4d8e06a5c1f3b7d9e2a4c6";

// The key setting: the environment value when it is 32 lower-case hexadecimal
// characters, else DefaultAppKey.
std::string ConfiguredAppKey();

}  // namespace metrics

class MetricsAgent {
public:
    static MetricsAgent* GetInstance();  // made on first use
    static void CleanInstance();         // destroys the agent; safe when there is none

    // Starts the agent for the program version; flushInterval is in seconds. An
    // empty or missing version or key leaves it stopped and returns false.
    bool Initialize(const char* version, int flushInterval, const char* appKey);
    bool IsInitialized() const { return initialized_; }

    // One named event with one key and its value text. Dropped while not initialised.
    void LogEvent(const char* eventName, const char* key, const char* value);

    // The event lines written since Initialize, for tests and diagnostics.
    const std::vector<std::string>& LoggedEvents() const { return events_; }

private:
    MetricsAgent() = default;
    bool initialized_ = false;
    bool hasKey_ = false;
    std::string version_;
    int flushInterval_ = 0;
    std::vector<std::string> events_;
};
