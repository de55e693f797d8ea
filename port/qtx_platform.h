// The port's platform-client objects: the client object that starts, services and
// shuts the platform client down, the achievements object with its unlock queue,
// and the leaderboard object. They sit over the local offline client
// (platform/platform_client.h).
#pragma once
#include <cstdint>
#include <cstddef>
#include <deque>
#include <utility>

// The account number of the signed-in user (0 when the client is not running).
extern uint32_t PlatformAccountNumber;

class VantuClient {
public:
    static VantuClient* GetInstance();  // made on first use
    static void DestroyInstance();
    static bool Exists();

    bool Start();     // the client library's start-up; sets PlatformAccountNumber
    void Update();    // per-frame callback dispatch
    void Shutdown();  // the client library's shutdown

    bool started = false;
    uint32_t updates = 0;
};

class QTXWAchievement {
public:
    static QTXWAchievement* GetInstance();  // made on first use
    static void DestroyInstance();

    // Appends (user, 0-based achievement index) to the unlock queue.
    void QueueUnlock(int32_t user, int32_t index);
    // Drains the queue into the client ("achievement01" ... for indices 0 ...) and
    // requests the statistics.
    void Update();
    size_t Pending() const { return queue_.size(); }

private:
    std::deque<std::pair<int32_t, int32_t>> queue_;
};

class QTXLB {
public:
    static QTXLB* GetInstance();  // made on first use
    static void DestroyInstance();
    static bool Exists();
    void Update();
    // The leaderboard service is never available offline.
    bool Unavailable() const { return true; }
    uint32_t updates = 0;
};
