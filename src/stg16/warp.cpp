// Stage 16's warps: see warp.h.
#include "src/stg16/warp.h"

#include <cstring>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "src/boss/common/scaled_draw.h"
#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/hud_state.h"
#include "src/kernel/stage_session.h"
#include "src/land/c_colli.h"
#include "src/object/objects.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/stg16/stg16_data.h"
#include "src/stg16/stg16_level.h"

namespace {

constexpr int32_t kWarpClass = 4;
constexpr int32_t kWarpSizes[3] = {60, 50, 40};
constexpr uint16_t kWarpSizeMask = 0x0F, kWarpKeptBits = 0x1F, kWarpLookBit = 0x10;
constexpr float kWarpCubeHalf = 10.0f;  // × size / 60, and as far below the position
constexpr uint8_t kWarpActionFirst = 65, kWarpActionLast = 67;
constexpr int32_t kWarpRingStep = 0x800;  // 32 sparkles a turn
constexpr float kWarpSparkleSize = 1.0f;
// Additive drawing: source alpha onto the frame, depth writes off.
constexpr uint32_t kWarpAdditiveBlendWord = (4u << 11) | (1u << 8);
constexpr uint32_t kWarpBlendDirty = 8;
// The built-in cube without the stage's template (unit half size).
const CollisionShape kWarpCubeBuiltIn = {0, kShapeBox, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 1.0f, 0, 0, 0};

float WarpRandom() { return float(crt::rand()) / 32768.0f; }

uint32_t& WarpTimerWord(Task* task) { return TaskSpareWord32(task, 1); }

SparkleHookFn WarpSparkleHook() { return reinterpret_cast<SparkleHookFn>(CommonObjectHooks[kHookSparkle]); }

VxVector WarpDestination(const ObjectWork* o) { return o->scale; }

// A ring of 32 sparkles about the destination: one each 2,048 of angle from
// a random start, each within 1 of it and up to 1 above it.
void WarpSparkleRing(SparkleHookFn hook, const VxVector& at) {
    const int32_t start = crt::rand();
    const VxVector still = {0.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i < kWarpRingSparkles; ++i) {
        const uint16_t angle = uint16_t(start + i * kWarpRingStep);
        const float r = WarpRandom();
        const VxVector p = {at.x + vxCos(angle) * r, at.y + WarpRandom(), at.z + vxSin(angle) * r};
        hook(&p, &still, kWarpSparkleSize);
    }
}

// The arrival's sparkles: a ring about the player turned into his frame, and
// one straight up.
void WarpArrivalSparkles(SparkleHookFn hook, const ObjectWork* player) {
    const int32_t start = crt::rand();
    const VxVector still = {0.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i < kWarpRingSparkles; ++i) {
        const uint16_t angle = uint16_t(start + i * kWarpRingStep);
        const float r = WarpRandom();
        VxVector offset = {vxCos(angle) * r, WarpRandom(), vxSin(angle) * r};
        VectorToObjectWorld(&offset, player);
        const VxVector p = {player->pos.x + offset.x, player->pos.y + offset.y, player->pos.z + offset.z};
        hook(&p, &still, kWarpSparkleSize);
    }
    VxVector up = {0.0f, 1.0f, 0.0f};
    VectorToObjectWorld(&up, player);
    const VxVector p = {player->pos.x + up.x, player->pos.y + up.y, player->pos.z + up.z};
    hook(&p, &still, kWarpSparkleSize);
}

bool WarpTouchedBy(const ObjectWork* o, const Task* player) {
    const CollisionRecord* record = o->collision;
    if (record == nullptr || player == nullptr) return false;
    for (int32_t i = 0; i < record->hitCount && i < kCollisionHits; ++i)
        if (record->hits[i].partner == player) return true;
    return false;
}

// A player in actions 65 to 67 from the tenth frame of the motion on.
bool WarpReady(int32_t p) {
    const ObjectWork* o = PlayerObjectWorks[p];
    const PlayerWork* w = PlayerWorks[p];
    if (o == nullptr || w == nullptr) return false;
    return o->action >= kWarpActionFirst && o->action <= kWarpActionLast && w->motion.frame >= kWarpLeastMotionFrame;
}

void WarpArrive(Task* task) {
    ObjectWork* o = task->objectWork;
    const int32_t p = o->nextAction & 1;
    ObjectWork* player = PlayerObjectWorks[p];
    const VxVector to = WarpDestination(o);
    SetPlayerPosition(p, to.x, to.y, to.z);
    CameraResetBehindPlayer(p, &to);
    if (player != nullptr) {
        RequestObjectAction(player, kWarpArrivalAction);
        if (PlayerWorks[p] != nullptr) PlayerWorks[p]->actionArgument = 0;
    }
    SetPlayerAngles(p, 0, o->spare, 0);
    SetPlayerLightIndex(0, StageLightIndexes.defaultIndex);
    SetPlayerLightIndex(1, StageLightIndexes.defaultIndex);
    FadeColour = kWarpFadeBlack;
    if (SparkleHookFn hook = WarpSparkleHook(); hook != nullptr && player != nullptr) WarpArrivalSparkles(hook, player);
}

}  // namespace

int32_t WarpSizeFor(uint32_t code) { return kWarpSizes[(code & kWarpSizeMask) % 3]; }

int32_t Warp16Timer(const Task* task) { return task != nullptr ? int32_t(uint32_t(task->spare[1])) : 0; }

void ObjectWarp16(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (Stg16LevelOrRangeGone(task)) return;
    ObjectWork* o = task->objectWork;
    const int32_t size = WarpSizeFor(uint32_t(o->ang.x));
    o->character = uint8_t(size);
    o->spare = uint16_t(o->ang.z);
    o->ang.z = 0;
    o->ang.x &= kWarpKeptBits;
    WarpTimerWord(task) = 0;
    CollisionShape cube = kWarpCubeBuiltIn;
    if (const void* record = Stg16Finds().Record(Stg16Data::WarpCube, sizeof(CollisionShape)))
        std::memcpy(&cube, record, sizeof cube);
    const float k = kWarpCubeHalf * float(size) / 60.0f;
    cube.centre = {0.0f, -k, 0.0f};
    cube.a = cube.b = cube.c = k;
    CollisionInit(task, &cube, 1, kWarpClass);
    task->exec = &Warp16Exec;
    task->display = &Warp16Display;
    task->destructor = &EmptyFunction;
}

void Warp16Exec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    uint32_t& timer = WarpTimerWord(task);
    if (timer == 0) {
        if (Stg16LevelOrRangeGone(task)) return;
        const int32_t players = TwoPlayerMode != 0 ? 2 : 1;
        for (int32_t p = 0; p < players; ++p) {
            if (!WarpTouchedBy(o, PlayerTasks[p]) || !WarpReady(p)) continue;
            HudClockFlag = 0;
            PauseLocked = 1;
            // The fade starts from clear black.
            FadeColour = 0;
            timer = 1;
            o->nextAction = uint8_t(p);
            break;
        }
    } else {
        ++timer;
        if (timer <= uint32_t(kWarpPlayerMoveStep)) ScreenFadeOut();
        else ScreenFadeIn();
        SparkleHookFn hook = WarpSparkleHook();
        if ((timer == uint32_t(kWarpSparkleStepA) || timer == uint32_t(kWarpSparkleStepB)) && hook != nullptr)
            WarpSparkleRing(hook, WarpDestination(o));
        if (timer == uint32_t(kWarpPlayerMoveStep)) WarpArrive(task);
        if (timer == uint32_t(kWarpEndStep)) {
            HudClockFlag = 1;
            PauseLocked = 0;
            timer = 0;
        }
    }
    CollisionRegister(task);
}

void Warp16Display(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const float k = float(o->character) / 60.0f;
    const Stg16Data look = (o->ang.x & kWarpLookBit) != 0 ? Stg16Data::WarpModel1 : Stg16Data::WarpModel0;
    VxObject* node = Stg16Finds().ChunkNode(look);
    vxPushMatrix();
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(vxCurrentMatrix(), o->ang.y);
    const uint32_t flags = VxDrawFlags;
    const uint8_t forceBlend = VxForceBlend;
    const uint32_t blendWord = VxChunkBlendWord;
    VxDrawFlags |= kWarpRenderFlags | kVxDrawKeepBlend;
    VxForceBlend = 1;
    VxChunkBlendWord = kWarpAdditiveBlendWord;
    VxChunkDirty |= kWarpBlendDirty;
    if (node != nullptr) {
        const VxVector scale = {k, k, 1.0f};
        DrawChunkModelScaled(&scale, static_cast<VxChunkModel*>(node->model));
    } else {
        const float half = kWarpCubeHalf * k;
        vxTranslate(vxCurrentMatrix(), 0.0f, -2.0f * half, 0.0f);
        DrawCarBox(half, half, half, kWarpPlainColour16, 0xFFFFFFFFu);
    }
    VxDrawFlags = flags;
    VxForceBlend = forceBlend;
    VxChunkBlendWord = blendWord;
    VxChunkDirty |= kWarpBlendDirty;
    vxPopMatrix();
}
