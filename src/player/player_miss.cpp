// Death zones and the player miss: see player_miss.h.
#include "src/player/player_miss.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/metrics.h"
#include "port/qtx_datadll.h"
#include "port/shell_state.h"
#include "src/sound/adx.h"
#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/hud_state.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/player/camera_requests.h"
#include "src/player/player.h"
#include "src/player/player_effects.h"
#include "src/player/player_hooks.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/player/stage_clear.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/say_once.h"

Task* CurrentDeathZoneTask = nullptr;
const DeathZoneEntry* CurrentDeathZoneList = nullptr;

namespace {

constexpr uint8_t kPosingAction = 54;
constexpr uint8_t kMissAction = 15;
constexpr uint8_t kKillRequest = 37;
constexpr uint8_t kSinkRequest = 28;

DeathZoneWatchWork* WatchOf(Task* task) {
    return task != nullptr ? reinterpret_cast<DeathZoneWatchWork*>(task->userWork) : nullptr;
}
PlayerMissWork* MissOf(Task* task) {
    return task != nullptr ? reinterpret_cast<PlayerMissWork*>(task->userWork) : nullptr;
}
static_assert(sizeof(DeathZoneWatchWork) <= sizeof(TaskUserWork), "the watcher work fits the user work");
static_assert(sizeof(PlayerMissWork) <= sizeof(TaskUserWork), "the miss work fits the user work");

bool IsDown(int32_t player) {
    return ValidPlayerSlot(player) && PlayerWorks[player] != nullptr &&
           (PlayerWorks[player]->status & kPlayerStatusMissed) != 0;
}

bool PlayerExists(int32_t player) { return ValidPlayerSlot(player) && PlayerTasks[player] != nullptr; }

// In one-player play: the other of players 0 and 1 exists and is down.
bool OtherPlayerDown(int32_t player) {
    if (TwoPlayerMode != 0 || player < 0 || player > 1) return false;
    const int32_t other = 1 - player;
    return PlayerExists(other) && IsDown(other);
}

bool WalkerCharacter(int32_t character) { return character == 6 || character == 7; }

bool DownStage(int32_t stage) { return stage == 21 || stage == 23 || stage == 45 || stage == 64 || stage == 67; }

void LockPauseAndClock() {
    PauseLocked = 1;
    StageClockStopped = 1;
}

void ClearSpecials(int32_t player) {
    if (player < 0 || player > 1) return;
    for (uint8_t& level : SpecialReady[player]) level = 0;
}

int32_t CharacterOf(int32_t player) { return player >= 0 && player < 2 ? PlayerCharacter[player] : -1; }

// Voices of a miss by character kind (-1: none) and whether action 15 is asked.
struct MissEffect {
    int16_t voice;
    bool action;
};
MissEffect MissEffectOf(int32_t kind) {
    switch (kind) {
        case 0: return {1571, false};
        case 1: return {1568, false};
        case 2: return {1679, false};
        case 3: return {1678, false};
        case 4: return {1304, true};
        case 5: return {1305, true};
        case 6: return {1679, true};
        case 7: return {1678, true};
        case 8: return {2666, false};
        case 15:
        case 16: return {-1, true};
        default: return {-1, false};
    }
}

void MissCamera(int32_t player) {
    const int32_t top = cameras::TopLayer(player);
    if (top + 1 < 16) cameras::SetMode(player, top + 1, kCameraModeLeave);
    cameras::SetAdjust(cameras::TopLayer(player), player, 0);
}

Task* NewMissTask(Task* watcher, int32_t player, TaskCallback exec) {
    Task* task = nullptr;
    if (watcher != nullptr) {
        task = CreateChildTask(kTaskWorkUser, exec, watcher);
    } else {
        task = CreateTaskWithWorks(kTaskWorkUser, 0, exec, "GamePlayerMissed");
    }
    if (task == nullptr) return nullptr;
    task->destructor = &EmptyFunction;
    MissOf(task)->player = int8_t(player);
    MissOf(task)->counter = 0;
    return task;
}

// The watcher that a miss task runs under, or null.
Task* WatcherOf(Task* task) {
    return task != nullptr && task->parent != nullptr && task->parent == CurrentDeathZoneTask ? task->parent : nullptr;
}

bool MissTaskRunsFor(Task* watcher, int32_t player) {
    Task* first = watcher->child;
    if (first == nullptr) return false;
    if (first->userWork != nullptr && MissOf(first)->player == player) return true;
    Task* second = first->next;
    return second != nullptr && second != first && second->userWork != nullptr && MissOf(second)->player == player;
}

void WatcherDestructor(Task* task) {
    if (CurrentDeathZoneTask == task) {
        CurrentDeathZoneTask = nullptr;
        CurrentDeathZoneList = nullptr;
    }
}

// The watcher draws the display-only markers while a player is present.
void WatcherDisplay(Task* task) {
    DeathZoneWatchWork* watch = WatchOf(task);
    if (watch == nullptr || watch->list == nullptr) return;
    if (PlayerObjectWorks[0] == nullptr && PlayerObjectWorks[1] == nullptr) return;
    for (const DeathZoneEntry* e = watch->list; e->model != nullptr; ++e)
        if ((e->flags & kDeathZoneMarker) != 0) vxDrawChunkObject(e->model);
}

void SinkHoldExec(Task* task);
void SinkHoldDownExec(Task* task);
void SinkMissExec(Task* task);
void BuoyancyExec(Task* task);

void CatchPlayer(Task* watcher, const DeathZoneEntry& zone, int32_t player, float surface) {
    const ObjectWork* object = PlayerObjectWorks[player];
    if (MetricsEnabled == 1) {
        char text[96];
        FormatMissPosition(text, sizeof text, object->pos.x, object->pos.y, object->pos.z);
        MetricsAgent::GetInstance()->LogEvent("Player died", "Player location", text);
    }
    if ((zone.flags & kDeathZoneSink) != 0) {
        if (IsDown(player)) {
            Task* hold = CreateChildTask(kTaskWorkUser, &SinkHoldDownExec, watcher);
            if (hold != nullptr) {
                MissOf(hold)->player = int8_t(player);
                MissOf(hold)->surfaceHeight = surface;
            }
        } else {
            StartPlayerSink(watcher, player, surface);
        }
    } else if ((zone.flags & kDeathZoneWater) != 0) {
        SplashPlayerIntoWater(&object->pos, player);
        StartPlayerWaterMiss(watcher, player);
    } else {
        NewMissTask(watcher, player, &GamePlayerMissed);
        StartPlayerMissedEffects(player);
    }
}

// The end of a miss wait (the 122nd run). The task frees itself at once, so
// that the watcher sees the just-missed bit in the very next frame.
void EndMissWait(Task* task, int32_t p) {
    if (OtherPlayerDown(p)) {
        FreeTask(task);
        return;
    }
    PlayerWork* work = PlayerWorks[p];
    if (work != nullptr) work->status = uint16_t(work->status | kPlayerStatusMissed);
    if (TwoPlayerMode == 0) {
        const ObjectWork* object = PlayerObjectWorks[p];
        if (object != nullptr && object->kind == 3) StageClear(FindOtherPlayerOfKind(p));
        else PlayInterruptCode = 2;
    } else if (WalkerCharacter(CharacterOf(0))) {
        StageClear(FindOtherPlayerOfKind(p));
        if (work != nullptr) work->status = uint16_t(work->status | kPlayerStatusMissed);
    } else if (StageEnded == 0) {
        ReturnVersusPlayer(p);
    }
    // Or-ed, so that two misses ending in one frame both get their frame of
    // immunity.
    if (Task* watcher = WatcherOf(task)) {
        if (p >= 0 && p < 8) WatchOf(watcher)->justMissed = uint8_t(WatchOf(watcher)->justMissed | (1u << p));
    }
    FreeTask(task);
}

// Shared counting of the miss waits: false while waiting.
bool CountMissWait(PlayerMissWork* miss) {
    const int16_t old = miss->counter;
    miss->counter = int16_t(old + 1);
    return old > 120;
}

// Moves the player down into a sink zone: 0.25 a frame, 0.07 once its
// height + 10 is at or below the zone's surface.
void SinkStep(int32_t p, float surfaceHeight, bool holdHeight) {
    const ObjectWork* object = PlayerObjectWorks[p];
    VxVector pos = object->pos;
    if (holdHeight) {
        VxVector last{};
        if (GetPlayerHistoryPosition(p, 1, &last)) pos.y = last.y;
    }
    const float step = pos.y + 10.0f <= surfaceHeight ? 0.07f : 0.25f;
    pos.x += Gravity.direction.x * step;
    pos.z += Gravity.direction.z * step;
    if (!holdHeight) pos.y += Gravity.direction.y * step;
    if (CurrentStage == 21 && PlayerWorks[p] != nullptr && PlayerWorks[p]->wallNormal.z >= 0.0f) pos.z += 0.5f;
    SetPlayerPosition(p, pos.x, pos.y, pos.z);
}

void SinkHoldExec(Task* task) {
    PlayerMissWork* hold = MissOf(task);
    const int32_t p = hold != nullptr ? hold->player : -1;
    if (!ValidPlayerSlot(p) || PlayerObjectWorks[p] == nullptr || IsDown(p)) {
        task->exec = &FreeTask;
        return;
    }
    SinkStep(p, hold->surfaceHeight, false);
}

// A player already down on the stages that keep watching it: held at its last
// recorded height for the frame it was caught (the watcher makes one a frame).
void SinkHoldDownExec(Task* task) {
    PlayerMissWork* hold = MissOf(task);
    const int32_t p = hold != nullptr ? hold->player : -1;
    if (ValidPlayerSlot(p) && PlayerObjectWorks[p] != nullptr) SinkStep(p, hold->surfaceHeight, true);
    task->exec = &FreeTask;
}

void SinkMissExec(Task* task) {
    PlayerMissWork* miss = MissOf(task);
    const int32_t p = miss->player;
    const ObjectWork* object = ValidPlayerSlot(p) ? PlayerObjectWorks[p] : nullptr;
    if (StageEnded == 1 || object == nullptr || (object->action != 56 && object->action != 57)) {
        task->exec = &FreeTask;
        return;
    }
    ClearSpecials(p);
    const int16_t old = miss->counter;
    miss->counter = int16_t(old + 1);
    if (old == 60) StartPlayerMissedEffectsWithMotion(p);
    if (old <= 120) return;
    EndMissWait(task, p);
}

void BuoyancyExec(Task* task) {
    PlayerMissWork* miss = MissOf(task);
    const int32_t p = miss != nullptr ? miss->player : -1;
    if (!ValidPlayerSlot(p) || PlayerWorks[p] == nullptr || IsDown(p)) {
        task->exec = &FreeTask;
        return;
    }
    PlayerWork* work = PlayerWorks[p];
    float& v = work->localSpeed.y;
    bool lift = false;
    if (v < -3.0f) {
        v = -2.0f;
    } else if (v < -0.2f) {
        v *= 0.95f;
        lift = true;
    } else if (v < 0.0f) {
        lift = true;
    }
    if (lift && PlayerVelocityWorks[p] != nullptr) {
        const float g = 0.8f * work->physics.gravity;
        PlayerVelocityOf(PlayerVelocityWorks[p])->push = {-Gravity.direction.x * g, -Gravity.direction.y * g,
                                                          -Gravity.direction.z * g};
    }
}

}  // namespace

void FormatMissPosition(char* out, uint32_t capacity, float x, float y, float z) {
    if (out == nullptr || capacity == 0) return;
    // Written by hand so that the decimal point is '.' in every locale; the
    // value is rounded to hundredths as "%.2f" rounds it.
    auto one = [](char* at, size_t room, float value) {
        const double v = value;
        if (!std::isfinite(v)) return std::snprintf(at, room, "%s", std::isnan(v) ? "nan" : (v < 0 ? "-inf" : "inf"));
        const double a = std::fabs(v);
        const long long cents = std::llround(a * 100.0);
        return std::snprintf(at, room, "%s%lld.%02lld", std::signbit(v) ? "-" : "", cents / 100, cents % 100);
    };
    size_t used = 0;
    const float values[3] = {x, y, z};
    for (int i = 0; i < 3 && used < capacity; ++i) {
        if (i > 0) {
            const int n = std::snprintf(out + used, capacity - used, ", ");
            if (n < 0) break;
            used += size_t(n);
            if (used >= capacity) break;
        }
        const int n = one(out + used, capacity - used, values[i]);
        if (n < 0) break;
        used += size_t(n);
    }
    out[capacity - 1] = '\0';
}

// ---------------------------------------------------------------------------
// The list from the data module

const DeathZoneEntry* TakeDeathZoneList(const void* symbol) {
    if (symbol == nullptr) return nullptr;
    const auto* list = static_cast<const DeathZoneEntry*>(symbol);
    const DataModuleBytes span = DataModuleSpan(symbol);
    if (!span.Holds(1)) return list;
    const DataModuleBytes image = DataModuleImageBytes();
    const uint8_t* base = image.data;
    const size_t size = image.size;
    static DeathZoneEntry taken[kDeathZoneCapacity + 1];
    int count = 0;
    bool bad = false;
    bool ended = false;
    for (size_t at = 0; at + sizeof(DeathZoneEntry) <= span.size; at += sizeof(DeathZoneEntry)) {
        DeathZoneEntry e;
        std::memcpy(&e, span.data + at, sizeof e);
        if (e.model == nullptr) {
            ended = true;
            break;
        }
        const bool marker = (e.flags & kDeathZoneMarker) != 0;
        if (!LandCheckNodeTree(e.model, base, size, !marker) || count == kDeathZoneCapacity) {
            bad = true;
            continue;
        }
        taken[count++] = e;
    }
    static bool said = false;
    if (bad || !ended) SayOnce(said, "death zones: a bad entry of the list was skipped\n");
    taken[count] = {0, nullptr};
    return count > 0 ? taken : nullptr;
}

// ---------------------------------------------------------------------------
// The watcher

int32_t KillPlayerFallingDownStage(const DeathZoneEntry* list) {
    Task* task = CreateTaskWithWorks(kTaskWorkUser, 0, &KillPlayerFallingDownStageP, "KillPlayerFallingDownStageP");
    if (task == nullptr) return 0;
    task->destructor = &WatcherDestructor;
    task->display = &WatcherDisplay;
    WatchOf(task)->list = list;
    CurrentDeathZoneTask = task;
    CurrentDeathZoneList = list;
    return 1;
}

void KillPlayerFallingDownStageP(Task* task) {
    DeathZoneWatchWork* watch = WatchOf(task);
    if (watch == nullptr || StageEnded == 1) return;
    const DeathZoneEntry* list = watch->list;
    if (list == nullptr || list->model == nullptr) return;
    for (int32_t p = 0; p < 2; ++p) {
        const uint8_t bit = uint8_t(1u << p);
        const ObjectWork* object = PlayerObjectWorks[p];
        if (object == nullptr || (IsDown(p) && !DownStage(CurrentStage)) || MissTaskRunsFor(task, p)) {
            watch->justMissed = uint8_t(watch->justMissed & ~bit);
            continue;
        }
        if ((watch->justMissed & bit) != 0) {
            watch->justMissed = uint8_t(watch->justMissed & ~bit);
            continue;
        }
        const int32_t character = CharacterOf(p);
        for (const DeathZoneEntry* e = list; e->model != nullptr; ++e) {
            if ((e->flags & kDeathZoneMarker) != 0) continue;
            if (character < 0 || character > 7 || (e->flags & (1u << character)) == 0) continue;
            LandFloorQuery query{};
            query.point = object->pos;
            ProbeObjectFloorAndCeiling(&query, e->model);
            const bool below = query.floor.found != 0;
            const bool above = query.ceiling.found != 0;
            const bool caught = ((e->flags & kDeathZoneAnyPolygon) != 0 && below) ||
                                (above && (e->flags & (kDeathZoneAnyPolygon | kDeathZoneAnyAbove)) != 0) ||
                                (above && std::fabs(query.ceiling.value - object->pos.y) <= kDeathZoneReach);
            if (!caught) continue;
            CatchPlayer(task, *e, p, query.ceiling.value);
            object = PlayerObjectWorks[p];
            if (object == nullptr) break;
        }
    }
}

// ---------------------------------------------------------------------------
// Misses

void KillPlayer(int32_t player) {
    if (!ValidPlayerSlot(player) || PlayerWorks[player] == nullptr || PlayerObjectWorks[player] == nullptr) return;
    PlayerWork* work = PlayerWorks[player];
    if (work->health > 0.0f) return;
    if (OtherPlayerDown(player)) {
        work->health = 0.01f;
        return;
    }
    ObjectWork* object = PlayerObjectWorks[player];
    object->nextAction = kKillRequest;
    object->flags = uint16_t(object->flags | kPlayerFlagActionRequest);
    work->status = uint16_t(work->status | kPlayerStatusMissed);
    NewMissTask(nullptr, player, &GamePlayerMissed);
    if (TwoPlayerMode == 0 || WalkerCharacter(CharacterOf(0))) LockPauseAndClock();
}

void StartPlayerMissed(int32_t player) {
    if (!ValidPlayerSlot(player)) return;
    if (PlayerWorks[player] != nullptr && IsDown(player)) return;
    NewMissTask(CurrentDeathZoneTask, player, &GamePlayerMissed);
    StartPlayerMissedEffects(player);
}

void StartPlayerMissedEffects(int32_t player) {
    if (!ValidPlayerSlot(player)) return;
    MissCamera(player);
    const PlayerWork* work = PlayerWorks[player];
    if (work != nullptr) {
        const MissEffect effect = MissEffectOf(work->kind);
        if (effect.action) RequestPlayerAction(player, kMissAction, 0);
        if (effect.voice >= 0) PlayVoice(2, effect.voice);
    }
    if (TwoPlayerMode == 0) LockPauseAndClock();
    ClearSpecials(player);
}

void StartPlayerMissedEffectsWithMotion(int32_t player) {
    if (!ValidPlayerSlot(player)) return;
    MissCamera(player);
    PlayerWork* work = PlayerWorks[player];
    if (work != nullptr) {
        int16_t motion = -1;
        int16_t voice = -1;
        bool action = false;
        switch (work->kind) {
            case 0: motion = 199, voice = 1571; break;
            case 1: motion = 199, voice = 1568; break;
            case 12: motion = 199; break;
            case 6: motion = 189, voice = 1679; break;
            case 7: motion = 138, voice = 1678; break;
            default: {
                const MissEffect effect = MissEffectOf(work->kind);
                voice = effect.voice;
                action = effect.action;
                break;
            }
        }
        if (motion >= 0) work->motion.requested = motion;
        if (action) RequestPlayerAction(player, kMissAction, 0);
        if (voice >= 0) PlayVoice(2, voice);
    }
    if (TwoPlayerMode == 0) LockPauseAndClock();
}

void GamePlayerMissed(Task* task) {
    PlayerMissWork* miss = MissOf(task);
    if (miss == nullptr) {
        FreeTask(task);
        return;
    }
    const int32_t p = miss->player;
    ClearSpecials(p);
    const ObjectWork* object = ValidPlayerSlot(p) ? PlayerObjectWorks[p] : nullptr;
    if (StageEnded == 1 || (object != nullptr && object->action == kPosingAction)) {
        FreeTask(task);
        return;
    }
    if (!CountMissWait(miss)) return;
    EndMissWait(task, p);
}

void ReturnVersusPlayer(int32_t player) {
    RevivePlayer(player);
    PlacePlayerAtStart(player);
    if (player >= 0 && player < 2) AddRings(player, -LiveCounters.rings[player]);
    cameras::ResetLayers(player);
    GrantMissComebackLevel(player);
}

void RevivePlayer(int32_t player) {
    if (!ValidPlayerSlot(player) || PlayerTasks[player] == nullptr) return;
    if (ObjectWork* object = PlayerObjectWorks[player]) {
        object->nextAction = kPlayerActionRestartRequest;
        object->flags = uint16_t(object->flags | kPlayerFlagActionRequest);
        if (CollisionRecord* record = object->collision) {
            record->lastPartnerShape = -1;
            record->lastPartner = nullptr;
            record->flags = uint16_t(record->flags & ~0x1Fu);
        }
        object->flags = uint16_t(object->flags & ~kPlayerFlagsStepContacts);
        object->spare = 0;
        if (PlayerWork* work = PlayerWorks[player]) {
            work->actionArgument = 0;
            work->surfaceAttributes = 0;
            work->underwaterCounter = 0;
        }
    }
    PlayerWork* work = PlayerWorks[player];
    if (work == nullptr) return;
    if ((work->status & kPlayerStatusMissed) != 0 && TwoPlayerMode == 0 && player < 2) {
        int32_t lives = LiveCounters.lives[player] - 1;
        if (lives > kLivesMax) lives = kLivesMax;
        LiveCounters.lives[player] = lives;
        HudCounters.lives[player] = lives;
    }
    work->status = uint16_t(work->status & ~kPlayerStatusRestartClear);
    // Only the walkers carry a health gauge; a full gauge on another character
    // would make `KillPlayer` spare it for good.
    if ((work->characterId == 6 || work->characterId == 7) && PlayerCalls.resetWalkerGauge != nullptr)
        PlayerCalls.resetWalkerGauge(player);
    if (PlayerObjectWorks[player] != nullptr) DropPlayerCarriedObject(PlayerObjectWorks[player], work);
}

void GrantMissComebackLevel(int32_t player) {
    if (player < 0 || player > 1) return;
    int32_t level = 0;
    switch (CharacterOf(player)) {
        case 0:
        case 1: {
            if (PlayerObjectWorks[0] == nullptr || PlayerObjectWorks[1] == nullptr) {
                level = 1;
                break;
            }
            const float d = vxDistance(&PlayerObjectWorks[0]->pos, &PlayerObjectWorks[1]->pos);
            level = d >= 2500.0f ? 3 : (d >= 1000.0f ? 2 : 1);
            break;
        }
        // The diggers' level counts the treasure hunt's found pieces; without a
        // running hunt nothing is granted.
        default: return;
    }
    for (uint8_t& b : SpecialReady[player]) b = 0;
    SpecialReady[player][level - 1] = 1;
    SpecialCooldown[player] = kSpecialHoldOff;
}

// ---------------------------------------------------------------------------
// Sink and water zones

void StartPlayerSink(Task* watcher, int32_t player, float surfaceHeight) {
    if (!ValidPlayerSlot(player)) return;
    Task* miss = NewMissTask(watcher, player, &SinkMissExec);
    if (miss != nullptr) {
        Task* hold = CreateChildTask(kTaskWorkUser, &SinkHoldExec, miss);
        if (hold != nullptr) {
            MissOf(hold)->player = int8_t(player);
            MissOf(hold)->surfaceHeight = surfaceHeight;
        }
    }
    RequestPlayerAction(player, kSinkRequest, 0);
}

void StartPlayerWaterMiss(Task* watcher, int32_t player) {
    if (!ValidPlayerSlot(player)) return;
    Task* miss = NewMissTask(watcher, player, &GamePlayerMissed);
    StartPlayerMissedEffects(player);
    if (miss == nullptr) return;
    Task* buoyancy = CreateChildTask(kTaskWorkUser, &BuoyancyExec, miss);
    if (buoyancy != nullptr) MissOf(buoyancy)->player = int8_t(player);
}
