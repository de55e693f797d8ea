// The players' manager of the second final boss fight: see last2_manager.h.
#include "src/boss/last2/last2_manager.h"

#include <cmath>

#include "port/pad.h"
#include "port/vx_math.h"
#include "src/boss/last2/last2_super.h"
#include "src/boss/last2/last2_weak.h"
#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/hud_state.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/object/ef_particles.h"
#include "src/object/o_msger.h"
#include "src/player/camera_requests.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_miss.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"
#include "src/player/playersub.h"
#include "src/player/score.h"
#include "src/player/stage_clear.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_helpers.h"
#include "platform/crt.h"

PlayersManagerWork* PlayersManager = nullptr;

namespace {

constexpr int32_t kBL2ManagerVoiceClass = 3;
constexpr int16_t kBL2ManagerVoiceCooldown = 20;
constexpr int16_t kBL2ManagerStartRings = 50;
constexpr int16_t kBL2ManagerLaterRings = 40;
constexpr int32_t kBL2ManagerWarningFrame = 14400;
constexpr int32_t kBL2ManagerWarningSound = 14;

// The timed messages: the stage frame of each step and the message shown
// (one more while the rival is active).
struct BL2ManagerMessageStep {
    uint32_t frame;
    int32_t base;
};
constexpr BL2ManagerMessageStep kBL2ManagerMessages[10] = {
    {1800, 4},   {3600, 14},  {5400, 6},   {7200, 8},   {9000, 10},
    {10800, 12}, {12600, 16}, {14400, 18}, {16200, 20}, {17400, 22},
};

// The manager's task and the message it shows (a child of the task).
Task* g_bl2ManagerTask = nullptr;
Task* g_bl2ManagerMessage = nullptr;

float BL2ManagerRandom() { return float(crt::rand()) / 32768.0f; }

bool BL2ManagerStageOver() { return StageEnded != 0 || (PlayersManager != nullptr && PlayersManager->state == 4); }

// A manager line unless another voice plays; the cooldown starts.
void BL2ManagerSay(PlayersManagerWork* m, int32_t voice) {
    if (IsVoicePlaying() != 0) return;
    PlayVoice(kBL2ManagerVoiceClass, voice);
    m->voiceCooldown = kBL2ManagerVoiceCooldown;
}

int32_t BL2ManagerRings(int32_t player) { return player == 0 || player == 1 ? LiveCounters.rings[player] : 0; }
void BL2ManagerSetRings(int32_t player, int32_t count) { AddRings(player, count - BL2ManagerRings(player)); }

bool BL2ManagerMotionIs(int32_t player, int16_t motion) {
    const PlayerWork* w = PlayerWorks[player];
    return w != nullptr && (w->motion.current == motion || w->motion.requested == motion);
}

void BL2ManagerSetAction(int32_t player, uint8_t action, int16_t motion) {
    if (PlayerObjectWorks[player] == nullptr || PlayerWorks[player] == nullptr) return;
    PlayerObjectWorks[player]->action = action;
    PlayerWorks[player]->motion.requested = motion;
}

// A camera motion of the character's motion list at the character.
void BL2ManagerCameraMotion(int32_t player, int32_t slot, float speed) {
    const ObjectWork* object = PlayerObjectWorks[player];
    if (object == nullptr) return;
    CameraMotionRequest request{};
    request.frameStep = speed;
    request.yaw = 0x8000 - object->ang.y;
    request.motion = CharacterMotionAt(slot);
    request.origin = &object->pos;
    request.flags = 0x51;
    CameraStartMotion(0, &request);
}

void BL2ManagerFreeMessage(Task* manager) {
    if (g_bl2ManagerMessage == nullptr) return;
    // Only a message still among the manager's children is live.
    bool live = false;
    if (Task* first = manager != nullptr ? manager->child : nullptr) {
        Task* t = first;
        do {
            if (t == g_bl2ManagerMessage) live = true;
            t = t->next;
        } while (t != nullptr && t != first && !live);
    }
    if (live) g_bl2ManagerMessage->exec = &FreeTask;
    g_bl2ManagerMessage = nullptr;
}

bool BL2ManagerMessageShowing(Task* manager) {
    if (g_bl2ManagerMessage == nullptr || manager == nullptr) return false;
    Task* first = manager->child;
    Task* t = first;
    while (t != nullptr) {
        if (t == g_bl2ManagerMessage) return t->exec != &FreeTask;
        t = t->next;
        if (t == first) break;
    }
    g_bl2ManagerMessage = nullptr;
    return false;
}

void BL2ManagerMessages(Task* task, PlayersManagerWork* m) {
    if ((StageFrameCounter & 3u) != 0) return;
    if (BL2ManagerStageOver()) {
        BL2ManagerFreeMessage(task);
        return;
    }
    if (m->voiceCooldown > 0 || m->messageStep < 0 || m->messageStep >= 10) return;
    const BL2ManagerMessageStep& step = kBL2ManagerMessages[m->messageStep];
    if (StageFrameCounter < step.frame) return;
    // The previous message still shows, or a voice plays: this one waits.
    if (BL2ManagerMessageShowing(task)) {
        BL2ManagerFreeMessage(task);
        return;
    }
    if (IsVoicePlaying() != 0) return;
    ++m->messageStep;
    g_bl2ManagerMessage =
        CreateMessenger(0, task, nullptr, m->active, PlayersManagerMessageNumber(m->messageStep - 1, m->active));
}

void BL2ManagerDrain(PlayersManagerWork* m) {
    if (StageEnded != 0) return;
    if (++m->drainCounter <= kPlayersManagerDrainFrames - 1) return;
    m->drainCounter = 0;
    const int32_t active = m->active, other = 1 - active;
    if (StageFrameCounter >= uint32_t(kPlayersManagerAllGoneFrame)) {
        BL2ManagerSetRings(0, 0);
        BL2ManagerSetRings(1, 0);
        m->ringGrant = 0;
    } else {
        AddRings(active, -1);
        BL2ManagerSetRings(other, m->ringGrant - BL2ManagerRings(active));
    }
    switch (BL2ManagerRings(active)) {
        case 15: BL2ManagerSay(m, active == 0 ? 0x869 : 0x867); break;
        case 4: BL2ManagerSay(m, active == 0 ? 0x86A : 0x868); break;
        case 0:
            KillPlayer(active);
            m->state = kPlayersManagerLost;
            DisablePlayerControl(0);
            DisablePlayerControl(1);
            CameraPushMode(0, 11);
            CameraSetAdjust(0, 0, 0);
            break;
        default: break;
    }
}

void BL2ManagerCrossing(PlayersManagerWork* m) {
    if (m->bossHit != 0) return;
    if (Task* weak = LastBoss2WeakPoint(); weak != nullptr && IsWeakPointStruck(weak) != 0) return;
    if (BL2ManagerMotionIs(0, kSuperMotionHeroStruck) || BL2ManagerMotionIs(1, kSuperMotionRivalStruck)) return;
    const ObjectWork* object = PlayerObjectWorks[m->active & 1];
    if (object == nullptr) return;
    if ((m->active == 0 && object->pos.z < -kPlayersManagerCrossing) ||
        (m->active == 1 && object->pos.z > kPlayersManagerCrossing))
        StartPlayerHandOver();
}

void BL2ManagerStopAtStart(int32_t player) {
    if (PlayerWorks[player] == nullptr) return;
    ClearPlayerSpeed(PlayerWorks[player], PlayerVelocityWorks[player]);
    PlacePlayerAtStartKeepCounters(player);
}

void BL2ManagerHandOut(PlayersManagerWork* m) {
    const bool faded = ScreenFadeToColour(255, 0, 0, 0) != 0;
    if (m->stateTimer <= 120 || !faded) return;
    const int32_t outgoing = m->active, incoming = 1 - outgoing;
    m->state = kPlayersManagerHandIn;
    m->stateTimer = 0;
    m->active = int8_t(incoming);
    BL2ManagerStopAtStart(0);
    BL2ManagerStopAtStart(1);
    BL2ManagerSetAction(outgoing, kSuperActionHandOverPose, kSuperMotionOutgoing);
    if (CameraGetTopLayer(0) > 13) CameraReleaseTopLayer(0);
    BL2ManagerCameraMotion(incoming, incoming == 0 ? kSuperCameraSlotHeroOut : kSuperCameraSlotRivalOut, 1.0f);
}

void BL2ManagerHandIn(PlayersManagerWork* m) {
    if (ScreenFadeToColour(0, 0, 0, 0) == 0) return;
    const int32_t incoming = m->active;
    m->state = kPlayersManagerSettle;
    m->stateTimer = 0;
    BL2ManagerSetAction(incoming, kSuperActionHandOverPose, kSuperMotionIncoming);
    if (PlayerWorks[incoming] != nullptr) PlayerWorks[incoming]->motion.next = kSuperMotionHover;
    CameraEndMotion(0);
    BL2ManagerCameraMotion(incoming, incoming == 0 ? kSuperCameraSlotHeroIn : kSuperCameraSlotRivalIn, 0.5f);
    const int8_t count = m->handOvers[incoming];
    if (incoming == 0) BL2ManagerSay(m, count <= 1 ? 0x871 : 0x872);
    else BL2ManagerSay(m, count == 0 ? 0x873 : 0x874);
}

void BL2ManagerSettle(PlayersManagerWork* m) {
    if (m->stateTimer <= 180) return;
    m->state = kPlayersManagerPlay;
    m->stateTimer = 0;
    PauseForbidden = 0;
    EnablePlayerControl(2);
    DisplaySwitches[1] = 1;
    CameraEndMotion(0);
}

void BL2ManagerLost(PlayersManagerWork* m) {
    const int32_t lost = m->active & 1;
    ObjectWork* object = PlayerObjectWorks[lost];
    if (object == nullptr) return;
    if ((m->stateTimer & 3) == 0) {
        const VxVector v = {-0.2f - 0.1f * BL2ManagerRandom(), 0.08f - 0.04f * BL2ManagerRandom(),
                            0.1f * BL2ManagerRandom() - 0.05f};
        VxVector at;
        RandomPointInSphere(&at, 4.0f + 3.0f * BL2ManagerRandom());
        at = {at.x + object->pos.x, at.y + object->pos.y, at.z + object->pos.z};
        SpawnRingSparkle(&at, &v, 1.0f + 0.5f * BL2ManagerRandom());
    }
    if (PlayerVelocityWorks[lost] != nullptr) {
        VxVector& push = PlayerVelocityOf(PlayerVelocityWorks[lost])->push;
        push.x = 0.2f;
        push.y = 0.01f;
    }
}

// The arena's bounds: within 1,499 of the centre when beyond 1,500, then
// x at most 250 and y within -500..300.
void BL2ManagerBounds() {
    for (int32_t p = 0; p < 2; ++p) {
        const ObjectWork* object = PlayerObjectWorks[p];
        if (object == nullptr) continue;
        VxVector at = object->pos;
        const float h = std::sqrt(at.x * at.x + at.z * at.z);
        if (h > 1500.0f) {
            at.x = at.x * 1499.0f / h;
            at.z = at.z * 1499.0f / h;
        }
        at.x = std::fmin(at.x, 250.0f);
        at.y = std::fmax(std::fmin(at.y, 300.0f), -500.0f);
        SetPlayerPosition(p, at.x, at.y, at.z);
    }
}

void BL2ManagerFree(Task* task) {
    if (PlayersManager != nullptr && task->userWork != nullptr &&
        PlayersManager == reinterpret_cast<PlayersManagerWork*>(task->userWork))
        PlayersManager = nullptr;
    HudRingPlayer = 0;
    if (g_bl2ManagerTask == task) {
        g_bl2ManagerTask = nullptr;
        g_bl2ManagerMessage = nullptr;
    }
}

}  // namespace

Task* CreatePlayersManager() {
    if (PlayersManager != nullptr) return nullptr;
    Task* task = CreateTask(0, &LastBoss2GamePlayersManagerExecutor, "LastBoss2GamePlayersManagerExecutor");
    if (task == nullptr) return nullptr;
    task->userWork = AllocUserWork();
    if (task->userWork == nullptr) {
        task->exec = &FreeTask;  // it frees itself on its first exec
        return task;
    }
    auto* m = reinterpret_cast<PlayersManagerWork*>(task->userWork);
    m->ringGrant = kBL2ManagerStartRings;
    task->destructor = &BL2ManagerFree;
    PlayersManager = m;
    g_bl2ManagerTask = task;
    g_bl2ManagerMessage = nullptr;
    return task;
}

void LastBoss2GamePlayersManagerExecutor(Task* task) {
    auto* m = reinterpret_cast<PlayersManagerWork*>(task->userWork);
    if (m == nullptr) return;
    // 1. The pre-play step after the start and after a restart.
    if (SequenceState == 7) {
        m->active = 0;
        m->state = kPlayersManagerPlay;
        m->stateTimer = 0;
        m->ringGrant = kBL2ManagerStartRings;
        m->hits = 0;
        m->bossHit = 0;
        m->handOvers[0] = m->handOvers[1] = 0;
        m->messageStep = 0;
    }
    // 2. Port 0 drives player 1 while it has control (a demo's playback
    // brings its own input for both).
    if (PlayerControlEnabled[1] == 1 && DemoMode != 1) {
        const uint32_t last = ControlRecords[1].held;
        ControlRecords[1] = StepPadRecord(0);
        ControlRecords[1].reserved1[0] = last;
        UpdateAnalogInput();
        UpdateActionButtonBytes();
    }
    // 3-5.
    HudRingPlayer = uint8_t(m->active & 1);
    if (StageFrameCounter == uint32_t(kBL2ManagerWarningFrame)) PlaySoundEffect(kBL2ManagerWarningSound, 0, 0, 0);
    if (m->voiceCooldown > 0) --m->voiceCooldown;
    // 6.
    switch (m->state) {
        case kPlayersManagerPlay:
            BL2ManagerDrain(m);
            if (m->state == kPlayersManagerPlay) BL2ManagerCrossing(m);
            break;
        case kPlayersManagerHandOut: BL2ManagerHandOut(m); break;
        case kPlayersManagerHandIn: BL2ManagerHandIn(m); break;
        case kPlayersManagerSettle: BL2ManagerSettle(m); break;
        case kPlayersManagerLost: BL2ManagerLost(m); break;
        default: break;
    }
    // 7. Only the active player keeps the controller.
    if (PlayerControlEnabled[0] == 1 && PlayerControlEnabled[1] == 1) DisablePlayerControl(1 - (m->active & 1));
    // 8-10.
    if (m->state != kPlayersManagerLost) BL2ManagerBounds();
    BL2ManagerMessages(task, m);
    if (m->stateTimer < 0x7FFF) ++m->stateTimer;
}

void StartPlayerHandOver() {
    PlayersManagerWork* m = PlayersManager;
    if (m == nullptr) return;
    m->state = kPlayersManagerHandOut;
    m->stateTimer = 0;
    PauseForbidden = 1;
    DisablePlayerControl(0);
    DisablePlayerControl(1);
    DisplaySwitches[1] = 0;
    const int32_t outgoing = m->active & 1, incoming = 1 - outgoing;
    if (StageEnded == 0) {
        int32_t voice;
        if (m->handOvers[outgoing] == 0) voice = outgoing == 0 ? 0x86B : 0x86E;
        else if (m->bossHit != 0) voice = outgoing == 0 ? 0x86D : 0x870;
        else voice = outgoing == 0 ? 0x86C : 0x86F;
        BL2ManagerSay(m, voice);
    }
    if (m->bossHit != 0) {
        if (m->hits < 127) ++m->hits;
        m->ringGrant = m->hits <= 3 ? kBL2ManagerStartRings : kBL2ManagerLaterRings;
        BL2ManagerSetRings(incoming, m->ringGrant);
        BL2ManagerSetRings(outgoing, 0);
        if (PlayerWorks[outgoing] != nullptr)
            PlayerWorks[outgoing]->motion.requested = outgoing == 0 ? kSuperMotionHeroStruck : kSuperMotionRivalStruck;
    }
    m->bossHit = 0;
    if (m->handOvers[outgoing] < 127) ++m->handOvers[outgoing];
}

int32_t IsVoicePlaying() {
    const AdxTaskWork* adx = GetAdxTaskWork();
    int32_t result = 0;
    for (int32_t stream = 0; stream < kVoiceStreams; ++stream) {
        const int32_t status = VoiceStreamStatus(stream);
        const bool busy = status < -1 || (status > 0 && status != 5);
        if (!busy) continue;
        if (adx != nullptr && adx->voiceClass[stream] == kBL2ManagerVoiceClass) StopVoice(stream);
        else result = -1;
    }
    return result;
}

int32_t PlayersManagerMessageNumber(int32_t step, int32_t active) {
    if (step < 0 || step >= 10) return -1;
    return kBL2ManagerMessages[step].base + (active == 1 ? 1 : 0);
}
uint32_t PlayersManagerMessageFrame(int32_t step) {
    return step >= 0 && step < 10 ? kBL2ManagerMessages[step].frame : 0;
}

int32_t PlayersManagerActivePlayer() { return PlayersManager != nullptr ? PlayersManager->active : 0; }
int32_t PlayersManagerState() { return PlayersManager != nullptr ? PlayersManager->state : 0; }
void ReportPlayersManagerBossHit() {
    if (PlayersManager != nullptr) PlayersManager->bossHit = 1;
}
void ResetPlayersManagerDrain() {
    if (PlayersManager != nullptr) PlayersManager->drainCounter = 0;
}
