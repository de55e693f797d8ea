// The platform client, as a local offline stand-in: no network and no sign-in.
// It starts and shuts down, dispatches (no) callbacks once a frame, keeps
// achievement unlocks in a local file, and reports leaderboards and the overlay
// as unavailable. The account number is 0 while the client is not running and
// the configured number (default 0) while it runs.
#pragma once
#include <cstdint>
#include <string>

namespace pclient {

// Achievement names are "achievement01" .. "achievement15"; the client accepts
// any name of 1-63 letters, digits and underscores.
constexpr int MaxAchievementName = 63;

struct ClientSettings {
    uint32_t accountNumber = 0;
    // One unlocked achievement name per line.
    std::string unlockFile = "./resource/gd_PC/SAVEDATA/achievements.txt";
};

// Start-up: reads the unlock file (a missing file means nothing unlocked).
// Returns true once the client runs; a second call keeps the first settings.
bool Init(const ClientSettings& settings = ClientSettings());
// Writes pending unlocks and stops the client. Safe to call when not running.
void Shutdown();
bool IsRunning();
uint32_t AccountNumber();  // 0 when not running

// Per-frame callback dispatch; the offline client has nothing to deliver.
void RunCallbacks();
uint32_t CallbackRuns();  // dispatches since start-up, for diagnostics

// User statistics and achievements. All return false when the client is not
// running or the name is not acceptable.
bool RequestCurrentStats();
bool SetAchievement(const char* name);  // marks it unlocked (pending until StoreStats)
bool GetAchievement(const char* name, bool* achieved);
bool StoreStats();  // writes the unlock file; false when it cannot be written

// Leaderboards: the service is never available offline.
bool LeaderboardServiceAvailable();                          // always false
uint64_t FindLeaderboard(const char* name);                  // always 0 (no board)
bool UploadLeaderboardScore(uint64_t board, int32_t score);  // always false

// The platform overlay (for example the "Achievements" page): not available.
bool ActivateOverlay(const char* page);  // always false

}  // namespace pclient
