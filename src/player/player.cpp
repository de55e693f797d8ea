// Common player record and services: see player.h.
#include "src/player/player.h"

#include <cstring>

#include "port/render/render_device.h"
#include "port/vx_pointlight.h"
#include "port/vx_state.h"
#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/kernel/sequence.h"
#include "src/player/player_powerup.h"
#include "src/player/playersub.h"
#include "src/player/score.h"
#include "src/kernel/stage_session.h"

static const char kPlayerSource[] = "..\\..\\src\\player";

Task* PlayerTasks[kPlayerSlotCount] = {};
ObjectWork* PlayerObjectWorks[kPlayerSlotCount] = {};
PlayerWork* PlayerWorks[kPlayerSlotCount] = {};
PlayerVelocityWork* PlayerVelocityWorks[kPlayerSlotCount] = {};

VxVector* PlayerPositionHistory = nullptr;
VxAngle3* PlayerAngleHistory = nullptr;
uint8_t PlayerHistoryIndex[kPlayerSlotCount] = {};
void* PlayerCommonMotionList = nullptr;

uint8_t PoseEffectActive = 0;
int32_t PoseEffect2PPhase = -1;
int32_t PoseEffect2PFrame = 0;

// ---------------------------------------------------------------------------
// Physics table: rows with the same values share one column.

namespace {

#define PHYSICS_COLUMN(...) \
    PlayerPhysicsParams { __VA_ARGS__ }
// 0, 1, 9, 10, 11
constexpr PlayerPhysicsParams kColumnHero = PHYSICS_COLUMN(
    60, 2, 16, 16, 3, 0.6f, 1.66f, 3, 0.23f, 0.46f, 1.39f, 2.3f, 3.7f, 5.09f, 0.076f, 0.05f, 0.031f, -0.06f, -0.18f,
    -0.17f, -0.028f, -0.008f, -0.01f, -0.4f, -0.1f, -0.6f, -0.2825f, 0.3f, 4, 10, 0.08f, 7, 5.4f);
// 2
constexpr PlayerPhysicsParams kColumnFox = PHYSICS_COLUMN(
    40, 1.5f, 16, 16, 0.6f, 0.6f, 1.66f, 3, 0.23f, 0.46f, 1.39f, 2.3f, 3.7f, 4, 0.076f, 0.048f, 0.031f, -0.06f, -0.18f,
    -0.17f, -0.028f, -0.01f, -0.01f, -0.4f, -0.1f, -0.6f, -0.3375f, 0.3f, 3.5f, 9, 0.08f, 6, 4.5f);
// 3
constexpr PlayerPhysicsParams kColumnScientist = PHYSICS_COLUMN(
    0, 3, 16, 16, 3, 1, 1.66f, 3, 0.23f, 0.46f, 1.39f, 2.3f, 3.7f, 5.09f, 0.076f, 0.06f, 0.031f, -0.06f, -0.18f, -0.17f,
    -0.028f, -0.008f, -0.01f, -0.4f, -0.1f, -0.6f, -0.3375f, 0.3f, 8.5f, 15.5f, 0.08f, 14.5f, 10);
// 4, 5
constexpr PlayerPhysicsParams kColumnDigger = PHYSICS_COLUMN(
    60, 2, 16, 16, 2.5f, 0.6f, 1.66f, 3, 0.23f, 0.46f, 1.39f, 3.1f, 3.7f, 5.09f, 0.076f, 0.05f, 0.031f, -0.06f, -0.18f,
    -0.17f, -0.028f, -0.008f, -0.01f, -0.4f, -0.1f, -0.6f, -0.3375f, 0.3f, 4, 11.4f, 0.08f, 9, 5.7f);
// 6, 7
constexpr PlayerPhysicsParams kColumnWalker =
    PHYSICS_COLUMN(16, 3, 16, 16, 1, 1, 2.6f, 3, 0.23f, 0.46f, 1.39f, 1.8f, 2, 3, 0.19f, 0.1f, 0.031f, -0.1f, -0.18f,
                   -0.17f, -0.028f, -0.014f, -0.02f, -0.4f, -0.1f, -0.6f, -0.3375f, 0.3f, 8, 21, 0.2f, 20, 15);
// 8
constexpr PlayerPhysicsParams kColumnSprinter = PHYSICS_COLUMN(
    60, 2, 16, 16, 1.3f, 0.6f, 1.3f, 3, 0.23f, 0.46f, 1.39f, 2.3f, 3.7f, 5.09f, 0.076f, 0.048f, 0.031f, -0.06f, -0.18f,
    -0.17f, -0.028f, -0.008f, -0.01f, -0.4f, -0.1f, -0.6f, -0.2825f, 0.3f, 4, 10, 0.08f, 7, 5.4f);
// 12, 17, 18
constexpr PlayerPhysicsParams kColumnDouble = PHYSICS_COLUMN(
    60, 2, 16, 16, 3, 0.6f, 2.52f, 3, 0.23f, 0.46f, 1.39f, 2.3f, 3.7f, 5.09f, 0.076f, 0.2f, 0.05f, -0.01f, -0.02f,
    -0.03f, -0.028f, -0.008f, -0.01f, -0.4f, -0.4f, -0.6f, -0.2825f, 0.3f, 4, 10, 0.08f, 7, 5.4f);
// 13
constexpr PlayerPhysicsParams kColumnWalkerAltA =
    PHYSICS_COLUMN(16, 3, 16, 16, 1.4f, 1, 2.6f, 3, 0.23f, 0.46f, 1.39f, 1.8f, 2, 3, 0.19f, 0.2f, 0.046f, -0.1f, -0.18f,
                   -0.17f, -0.028f, -0.014f, -0.02f, -0.4f, -0.4f, -0.6f, -0.3375f, 0.3f, 8, 21, 0.2f, 20, 15);
// 14
constexpr PlayerPhysicsParams kColumnWalkerAltB =
    PHYSICS_COLUMN(16, 3, 16, 16, 0.7f, 1, 2.6f, 3, 0.23f, 0.46f, 1.39f, 1.8f, 2, 3, 0.19f, 0.07f, 0.025f, -0.1f,
                   -0.18f, -0.17f, -0.028f, -0.014f, -0.02f, -0.4f, -0.07f, -0.6f, -0.3375f, 0.3f, 8, 21, 0.2f, 20, 15);
// 15
constexpr PlayerPhysicsParams kColumnDiggerAltA = PHYSICS_COLUMN(
    60, 2, 16, 16, 2.5f, 0.6f, 1.66f, 3, 0.23f, 0.46f, 1.39f, 3.1f, 3.7f, 5.09f, 0.076f, 0.06f, 0.031f, -0.06f, -0.2f,
    -0.17f, -0.028f, -0.008f, -0.01f, -0.4f, -0.3f, -0.6f, -0.45f, 0.3f, 4, 11.4f, 0.08f, 9, 5.7f);
// 16
constexpr PlayerPhysicsParams kColumnDiggerAltB = PHYSICS_COLUMN(
    60, 2, 16, 16, 1, 0.6f, 1.66f, 3, 0.23f, 0.46f, 1.39f, 3.1f, 3.7f, 5.09f, 0.076f, 0.05f, 0.031f, -0.06f, -0.18f,
    -0.17f, -0.028f, -0.008f, -0.01f, -0.4f, -0.09f, -0.6f, -0.3375f, 0.3f, 4, 11.4f, 0.08f, 9, 5.7f);
#undef PHYSICS_COLUMN

}  // namespace

const PlayerPhysicsParams PlayerPhysicsTable[kPlayerPhysicsRows] = {
    kColumnHero,       kColumnHero,       kColumnFox,    kColumnScientist,  kColumnDigger,
    kColumnDigger,     kColumnWalker,     kColumnWalker, kColumnSprinter,   kColumnHero,
    kColumnHero,       kColumnHero,       kColumnDouble, kColumnWalkerAltA, kColumnWalkerAltB,
    kColumnDiggerAltA, kColumnDiggerAltB, kColumnDouble, kColumnDouble,
};

// ---------------------------------------------------------------------------
// Stage set-up and release

const uint8_t* PlayerUpgradeFlags() { return StoryStateBlock; }

void InitPlayerCommon() {
    for (int i = 0; i < kPlayerSlotCount; ++i) {
        PlayerTasks[i] = nullptr;
        PlayerObjectWorks[i] = nullptr;
        PlayerWorks[i] = nullptr;
        PlayerVelocityWorks[i] = nullptr;
    }
    ResetCharacterTables();
    if (PlayerCommonMotionList == nullptr) PlayerCommonMotionList = LoadCharacterMotionList("PLCOMMTN.PRS");
    const uint32_t entries = kPlayerSlotCount * kPlayerHistoryLength;
    if (PlayerPositionHistory == nullptr)
        PlayerPositionHistory = static_cast<VxVector*>(CallocTagged(entries, sizeof(VxVector), kPlayerSource, 120));
    if (PlayerAngleHistory == nullptr)
        PlayerAngleHistory = static_cast<VxAngle3*>(CallocTagged(entries, sizeof(VxAngle3), kPlayerSource, 124));
}

void FreePlayerCommon() {
    if (PlayerCommonMotionList != nullptr) ReleaseCharacterMotionList(PlayerCommonMotionList);
    PlayerCommonMotionList = nullptr;
    FreeTagged(PlayerPositionHistory, kPlayerSource, 140);
    FreeTagged(PlayerAngleHistory, kPlayerSource, 141);
    PlayerPositionHistory = nullptr;
    PlayerAngleHistory = nullptr;
}

namespace {

bool LowGravityStage(int32_t stage) {
    switch (stage) {
        case 30:
        case 32:
        case 40:
        case 43:
        case 44:
        case 50:
        case 53: return true;
        default: return false;
    }
}
bool LowGravityCharacter(int32_t id) { return id == 0 || id == 1 || (id >= 4 && id <= 7); }

// Upgrade flag numbers and the bits they set, by character id.
struct UpgradeSpan {
    int8_t firstFlag;
    int8_t count;
    int8_t firstBit;
};
constexpr UpgradeSpan kUpgradeSpans[8] = {
    {0, 6, 0},                            // hero: 0x1-0x20
    {16, 4, 16},                          // rival: 0x10000-0x80000
    {0, 0, 0},   {0, 0, 0}, {10, 5, 10},  // digger: 0x400-0x4000
    {25, 4, 25},                          // bat: 0x2000000-0x10000000
    {6, 4, 6},                            // fox walker: 0x40-0x200
    {20, 5, 20},                          // scientist walker: 0x100000-0x1000000
};

uint32_t UpgradeBitsFor(int32_t id) {
    if (id < 0 || id >= 8) return 0;
    const UpgradeSpan& span = kUpgradeSpans[id];
    if (id == 0 && DebugAllUpgrades != 0) return 0x3Fu;
    const uint8_t* flags = PlayerUpgradeFlags();
    uint32_t bits = 0;
    for (int i = 0; i < span.count; ++i)
        if (flags[span.firstFlag + i] != 0) bits |= 1u << (span.firstBit + i);
    return bits;
}

bool LargeShadeKind(int32_t kind) { return kind == 6 || kind == 7 || kind == 13 || kind == 14 || kind == 16; }

}  // namespace

void ApplyStageGravityOverride(PlayerWork* work) {
    if (work == nullptr) return;
    if (LowGravityStage(CurrentStage) && LowGravityCharacter(work->characterId)) {
        work->physics.gravity = 0.07f;
    } else if (work->characterId >= 0 && work->characterId < kPlayerPhysicsRows) {
        work->physics.gravity = PlayerPhysicsTable[work->characterId].gravity;
    }
}

bool InitPlayerWork(Task* task, int32_t player) {
    if (!ValidPlayerSlot(player) || task == nullptr || task->objectWork == nullptr || task->userWork == nullptr)
        return false;
    auto* work = reinterpret_cast<PlayerWork*>(task->userWork);
    if (work->kind < 0 || work->kind >= kPlayerPhysicsRows) return false;
    // What the set-up allocates comes first, so that a failure enters nothing.
    auto* query = static_cast<PlayerSurfaceWork*>(CallocTagged(1, sizeof(PlayerSurfaceWork), kPlayerSource, 200));
    auto* targets = static_cast<PlayerTargetEntry*>(
        CallocTagged(kPlayerTargetCount, sizeof(PlayerTargetEntry), kPlayerSource, 201));
    if (query == nullptr || targets == nullptr) {
        FreeTagged(query, kPlayerSource, 203);
        FreeTagged(targets, kPlayerSource, 204);
        return false;
    }
    work->sphereQuery = query;
    PlayerTasks[player] = task;
    PlayerObjectWorks[player] = task->objectWork;
    PlayerVelocityWorks[player] = task->velocityWork;
    PlayerWorks[player] = work;

    work->motion.speedA = &work->localSpeed.x;
    work->motion.speedB = &work->motionSpeed;
    work->motion.state = 0;

    work->physics = PlayerPhysicsTable[work->kind];
    ApplyStageGravityOverride(work);
    if (LowGravityStage(CurrentStage) && LowGravityCharacter(work->characterId)) {
        work->physics.airDrag = -0.019f;
        work->physics.groundDrag = -0.007f;
    }
    const float probeWord = work->physics.bodyRadius * 0.2f;
    std::memcpy(&work->probes[0].userWord, &probeWord, sizeof probeWord);

    work->localSpeed = {0.0f, 0.0f, 0.0f};
    work->grip = 1.0f;
    task->objectWork->kind = 1;
    task->objectWork->scale = {1.0f, 1.0f, 1.0f};

    work->targets = targets;
    work->targetCount = 0;
    work->upgrades = UpgradeBitsFor(work->characterId);

    PlayerDrawBlock& draw = work->draw;
    draw.shadeSize = LargeShadeKind(work->kind) ? 256 : 128;
    static const int32_t kShadeState[6] = {0, 0, 1, 1, 0, -1};
    std::memcpy(draw.shadeState, kShadeState, sizeof kShadeState);
    // A render target exists only with a device.
    draw.shadeTarget = Ostrel::RenderCore::GetRenderDevice() != nullptr
                           ? vxCreateTexture(draw.shadeSize, draw.shadeSize, 2, 0)
                           : nullptr;
    return true;
}

void ReleasePlayerWork(int32_t player) {
    if (!ValidPlayerSlot(player)) return;
    PlayerWork* work = PlayerWorks[player];
    PlayerTasks[player] = nullptr;
    PlayerObjectWorks[player] = nullptr;
    PlayerWorks[player] = nullptr;
    PlayerVelocityWorks[player] = nullptr;
    if (work == nullptr) return;
    FreeTagged(work->sphereQuery, kPlayerSource, 260);
    work->sphereQuery = nullptr;
    work->motion.state = 15;
    if (work->motion.blend != nullptr) PlayerMotionControlExec(&work->motion);
    FreeTagged(work->targets, kPlayerSource, 264);
    work->targets = nullptr;
    // The shade's point light (placed by the character's shade pass) projects
    // through the work's matrix into its texture: it goes with them.
    RemovePointLightsProjectedBy(&work->draw.shadeMatrix);
    if (work->draw.shadeTarget != nullptr) vxDeleteTexture(work->draw.shadeTarget);
    work->draw.shadeTarget = nullptr;
}

// ---------------------------------------------------------------------------
// History

static int HistoryEntry(int32_t player, int32_t framesBack) {
    return player * kPlayerHistoryLength + ((PlayerHistoryIndex[player] - framesBack) & 0xFF);
}

void RecordPlayerHistory(int32_t player) {
    if (!ValidPlayerSlot(player)) return;
    PlayerHistoryIndex[player] = uint8_t(PlayerHistoryIndex[player] + 1);
    const ObjectWork* object = PlayerObjectWorks[player];
    if (object == nullptr) return;
    const int entry = HistoryEntry(player, 0);
    if (PlayerPositionHistory != nullptr) PlayerPositionHistory[entry] = object->pos;
    if (PlayerAngleHistory != nullptr) PlayerAngleHistory[entry] = object->ang;
}

int32_t SetPlayerHistoryPosition(int32_t player, const VxVector* position, int32_t framesBack) {
    if (!ValidPlayerSlot(player) || PlayerObjectWorks[player] == nullptr) return 0;
    if (position != nullptr && PlayerPositionHistory != nullptr)
        PlayerPositionHistory[HistoryEntry(player, framesBack)] = *position;
    return 1;
}

bool GetPlayerHistoryPosition(int32_t player, int32_t framesBack, VxVector* out) {
    if (!ValidPlayerSlot(player) || PlayerObjectWorks[player] == nullptr || out == nullptr) return false;
    *out = PlayerPositionHistory != nullptr ? PlayerPositionHistory[HistoryEntry(player, framesBack)]
                                            : PlayerObjectWorks[player]->pos;
    return true;
}

bool GetPlayerHistoryAngles(int32_t player, int32_t framesBack, VxAngle3* out) {
    if (!ValidPlayerSlot(player) || PlayerObjectWorks[player] == nullptr || out == nullptr) return false;
    *out = PlayerAngleHistory != nullptr ? PlayerAngleHistory[HistoryEntry(player, framesBack)]
                                         : PlayerObjectWorks[player]->ang;
    return true;
}

// ---------------------------------------------------------------------------
// End of a character's frame

constexpr int16_t kDrowningCount = 1140;
constexpr uint32_t kWaterSurfaceBits = 0x0002 | 0x2000;

static void CountUnderwater(const ObjectWork* object, PlayerWork* work) {
    const GroundProbe& probe = work->probes[0];
    // A cleared stage (the stage-clear flag) holds no breath: the count stops
    // and no drowning countdown can start while the result plays.
    if ((work->characterId == 4 && (work->upgrades & kPlayerUpgradeDiggerBreathing) != 0) || work->kind == 16 ||
        StageEnded != 0 || (work->status & kPlayerStatusMissed) != 0 ||
        (probe.previousAboveAttributes & kWaterSurfaceBits) == 0) {
        work->underwaterCounter = 0;
        return;
    }
    VxVector eye = {0.0f, work->physics.eyeHeight, 0.0f};
    TransformByObjectAngles(object, &eye);
    const float head = object->pos.y + eye.y;
    if (head > probe.aboveHeight) {
        work->underwaterCounter = 0;
        return;
    }
    work->underwaterCounter = int16_t(work->underwaterCounter + 1);
    if (work->underwaterCounter != kDrowningCount) return;
    // No task when its user work cannot be made; the counter keeps counting.
    StartBreathCounter(work->playerNumber);
}

void ResetPlayerFrameState(PlayerVelocityWork* velocity, ObjectWork* object, PlayerWork* work) {
    if (object == nullptr || work == nullptr) return;
    object->nextAction = 0;
    object->flags = uint16_t(object->flags & ~(kPlayerFlagActionRequest | kPlayerFlagsFrameContacts));
    if (velocity != nullptr) PlayerVelocityOf(velocity)->push = {0.0f, 0.0f, 0.0f};
    work->speedOverflow = 0.0f;
    work->collisionPush = {0.0f, 0.0f, 0.0f};
    work->acceleration = {0.0f, 0.0f, 0.0f};
    if (work->noControlTimer > 0) --work->noControlTimer;
    if (work->viewRemapTimer > 0) --work->viewRemapTimer;
    RecordPlayerHistory(work->playerNumber);
    work->targetCount = 0;
    CountUnderwater(object, work);
    work->draw.attachPlaced = 0;
    work->turnObject = nullptr;
    // The footstep bit is the one kept: the body draw that records the feet
    // comes after every exec, and the stage's footstep tasks read it in the
    // next exec pass, after this reset.
    work->frameWord &= kPlayerFootstepFlag;
    if (work->offeredAction == 50) work->offeredAction = 0;
    CollisionRecord* record = object->collision;
    if (record != nullptr && record->shapeCount > 0 && record->shapes != nullptr)
        record->shapes[0].classMask = uint8_t(record->shapes[0].classMask & ~0x70u);
}

// ---------------------------------------------------------------------------
// Services the callers already use

void SetPlayerAction(ObjectWork* work, uint8_t action) {
    if (work != nullptr) work->action = action;
}

void ReadyPlayerForRestart(int32_t player) {
    if (!ValidPlayerSlot(player) || PlayerObjectWorks[player] == nullptr) return;
    ObjectWork* work = PlayerObjectWorks[player];
    work->nextAction = 0;
    if (TwoPlayerMode == 0 && (work->flags & kPlayerFlagNoControl) != 0 && player < 2) {
        int32_t lives = LiveCounters.lives[player] - 1;
        lives = lives < 0 ? 0 : (lives > 99 ? 99 : lives);
        LiveCounters.lives[player] = lives;
        HudCounters.lives[player] = lives;
    }
    work->flags =
        static_cast<uint16_t>(work->flags & ~(kPlayerFlagsGrounded | kPlayerFlagNoControl | kPlayerFlagActionRequest));
}

int32_t GetPlayerNumberOfTask(const Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return -1;
    if (task->parent == nullptr && task->objectWork->kind == 5) return task->objectWork->nextAction;
    const Task* owner = task->parent != nullptr ? task->parent : task;
    if (owner->objectWork == nullptr || owner->userWork == nullptr) return -1;
    const uint8_t kind = owner->objectWork->kind;
    if (kind < 1 || kind > 4) return -1;
    return reinterpret_cast<const PlayerWork*>(owner->userWork)->playerNumber;
}
