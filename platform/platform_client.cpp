#include "platform/platform_client.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

namespace pclient {
namespace {

// Bounds on the unlock file: it holds a handful of short names.
constexpr long kMaxUnlockFileBytes = 64 * 1024;
constexpr size_t kMaxUnlocks = 1024;

struct Client {
    bool running = false;
    ClientSettings settings;
    std::set<std::string> unlocked;
    bool dirty = false;
    uint32_t callbackRuns = 0;
};

std::mutex g_lock;
Client g_client;

bool AcceptableName(const char* name) {
    if (!name || !*name) return false;
    size_t n = 0;
    for (const char* p = name; *p; ++p, ++n) {
        const char c = *p;
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok || n >= static_cast<size_t>(MaxAchievementName)) return false;
    }
    return true;
}

// Reads the names of the unlock file; lines that are not acceptable names are skipped.
void LoadUnlocks(const std::string& path, std::set<std::string>* out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return;
    std::string data;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), f)) > 0) {
        if (data.size() + got > static_cast<size_t>(kMaxUnlockFileBytes)) {
            data.append(chunk, static_cast<size_t>(kMaxUnlockFileBytes) - data.size());
            break;
        }
        data.append(chunk, got);
    }
    std::fclose(f);
    size_t start = 0;
    while (start < data.size() && out->size() < kMaxUnlocks) {
        size_t end = data.find('\n', start);
        if (end == std::string::npos) end = data.size();
        std::string line = data.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find('\0') == std::string::npos && AcceptableName(line.c_str())) out->insert(line);
        start = end + 1;
    }
}

// Writes the whole list to a temporary file and moves it over the old one, so a
// failed write leaves the previous list intact.
bool WriteUnlocks(const std::string& path, const std::set<std::string>& names) {
    const std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = true;
    for (const std::string& n : names) ok = ok && std::fprintf(f, "%s\n", n.c_str()) > 0;
    ok = (std::fclose(f) == 0) && ok;
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temp.c_str());
    return ok;
}

}  // namespace

bool Init(const ClientSettings& settings) {
    std::lock_guard<std::mutex> g(g_lock);
    if (g_client.running) return true;
    g_client = Client{};
    g_client.settings = settings;
    LoadUnlocks(settings.unlockFile, &g_client.unlocked);
    g_client.running = true;
    return true;
}

void Shutdown() {
    std::lock_guard<std::mutex> g(g_lock);
    if (!g_client.running) return;
    if (g_client.dirty) WriteUnlocks(g_client.settings.unlockFile, g_client.unlocked);
    g_client = Client{};
}

bool IsRunning() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_client.running;
}

uint32_t AccountNumber() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_client.running ? g_client.settings.accountNumber : 0;
}

void RunCallbacks() {
    std::lock_guard<std::mutex> g(g_lock);
    if (g_client.running) ++g_client.callbackRuns;
}

uint32_t CallbackRuns() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_client.callbackRuns;
}

bool RequestCurrentStats() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_client.running;
}

bool SetAchievement(const char* name) {
    std::lock_guard<std::mutex> g(g_lock);
    if (!g_client.running || !AcceptableName(name)) return false;
    if (g_client.unlocked.size() >= kMaxUnlocks && !g_client.unlocked.count(name)) return false;
    if (g_client.unlocked.insert(name).second) g_client.dirty = true;
    return true;
}

bool GetAchievement(const char* name, bool* achieved) {
    std::lock_guard<std::mutex> g(g_lock);
    if (!g_client.running || !AcceptableName(name) || !achieved) return false;
    *achieved = g_client.unlocked.count(name) != 0;
    return true;
}

bool StoreStats() {
    std::lock_guard<std::mutex> g(g_lock);
    if (!g_client.running) return false;
    if (!g_client.dirty) return true;
    if (!WriteUnlocks(g_client.settings.unlockFile, g_client.unlocked)) return false;
    g_client.dirty = false;
    return true;
}

bool LeaderboardServiceAvailable() { return false; }

uint64_t FindLeaderboard(const char*) { return 0; }

bool UploadLeaderboardScore(uint64_t, int32_t) { return false; }

bool ActivateOverlay(const char*) { return false; }

}  // namespace pclient
