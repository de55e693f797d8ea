#include "port/qtx_platform.h"

#include <cstdio>

#include "platform/platform_client.h"

uint32_t PlatformAccountNumber = 0;

namespace {
VantuClient* g_client = nullptr;
QTXWAchievement* g_achievements = nullptr;
QTXLB* g_leaderboards = nullptr;

// Destroyed at program exit in the reverse order of their registration: the
// leaderboards first, then the achievements, then the client object.
struct PlatformObjectsDestroyer {
    ~PlatformObjectsDestroyer() {
        QTXLB::DestroyInstance();
        QTXWAchievement::DestroyInstance();
        VantuClient::DestroyInstance();
    }
} g_destroyer;

constexpr int32_t kAchievementCount = 15;
}  // namespace

VantuClient* VantuClient::GetInstance() {
    if (g_client == nullptr) g_client = new VantuClient;
    return g_client;
}

void VantuClient::DestroyInstance() {
    delete g_client;
    g_client = nullptr;
}

bool VantuClient::Exists() { return g_client != nullptr; }

bool VantuClient::Start() {
    started = pclient::Init();
    PlatformAccountNumber = pclient::AccountNumber();
    return started;
}

void VantuClient::Update() {
    ++updates;
    pclient::RunCallbacks();
}

void VantuClient::Shutdown() {
    pclient::Shutdown();
    started = false;
}

QTXWAchievement* QTXWAchievement::GetInstance() {
    if (g_achievements == nullptr) g_achievements = new QTXWAchievement;
    return g_achievements;
}

void QTXWAchievement::DestroyInstance() {
    delete g_achievements;
    g_achievements = nullptr;
}

void QTXWAchievement::QueueUnlock(int32_t user, int32_t index) { queue_.emplace_back(user, index); }

void QTXWAchievement::Update() {
    if (queue_.empty() || !pclient::IsRunning()) return;
    bool any = false;
    while (!queue_.empty()) {
        const int32_t index = queue_.front().second;
        queue_.pop_front();
        if (index < 0 || index >= kAchievementCount) continue;
        char name[32];
        std::snprintf(name, sizeof name, "achievement%02d", static_cast<int>(index + 1));
        any = pclient::SetAchievement(name) || any;
    }
    if (any) pclient::StoreStats();
    pclient::RequestCurrentStats();
}

QTXLB* QTXLB::GetInstance() {
    if (g_leaderboards == nullptr) g_leaderboards = new QTXLB;
    return g_leaderboards;
}

void QTXLB::DestroyInstance() {
    delete g_leaderboards;
    g_leaderboards = nullptr;
}

bool QTXLB::Exists() { return g_leaderboards != nullptr; }

void QTXLB::Update() { ++updates; }
