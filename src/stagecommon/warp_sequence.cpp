// The warp pads' shared sequence: see warp_sequence.h.
#include "src/stagecommon/warp_sequence.h"

#include "platform/crt.h"
#include "port/vx_math.h"
#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/kernel/hud_state.h"
#include "src/kernel/stage_session.h"
#include "src/land/c_colli.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_service.h"

const WarpSequenceKind kWarpUprightPad = {
    {65, 66, 67, 0}, 3, kWarpResetsCamera | kWarpSprays | kWarpSceneLights | kWarpStopsClock, 10.0f};
const WarpSequenceKind kWarpFlatPad = {{61, 62, 63, 78}, 4, kWarpResetsCamera | kWarpSprays, 0.5f};
const WarpSequenceKind kWarpVolume = {{0, 0, 0, 0}, 0, kWarpSceneLights, 0.0f};

namespace {

constexpr int32_t kWarpSparkleStartMask = kWarpSparkleStep - 1;  // a start angle below 2,048
constexpr int32_t kWarpFullTurn = 0x10000;
constexpr float kWarpSprayedSize = 1.0f;

uint32_t& WarpCounterWord(Task* task) { return TaskSpareWord32(task, 1); }

SparkleHookFn WarpSprayHook() { return reinterpret_cast<SparkleHookFn>(CommonObjectHooks[kHookSparkle]); }

// About 32 sparkles from the point, one each 2,048 of a turn from a random
// start below 2,048, each heading (sin a r1, r2, cos a r3).
void SprayWarpSparkles(SparkleHookFn hook, const VxVector& at) {
    for (int32_t a = crt::rand() & kWarpSparkleStartMask; a < kWarpFullTurn; a += kWarpSparkleStep) {
        const float r1 = crt::Rand01(), r2 = crt::Rand01(), r3 = crt::Rand01();
        const VxVector direction = {vxSin(a) * r1, r2, vxCos(a) * r3};
        hook(&at, &direction, kWarpSprayedSize);
    }
}

// Frame 75: player 0 set down at the destination, turned, asked for the
// arrival action; the screen full black.
void MoveWarpedPlayer(Task* task, const WarpSequenceKind& kind) {
    ObjectWork* o = task->objectWork;
    const VxVector to = o->scale;
    SetPlayerPosition(0, to.x, to.y, to.z);
    if ((kind.flags & kWarpResetsCamera) != 0) CameraResetBehindPlayer(0, &to);
    ObjectWork* player = PlayerObjectWorks[0];
    if (player != nullptr) {
        RequestObjectAction(player, kWarpArrivalActionNumber);
        if (PlayerWorks[0] != nullptr) PlayerWorks[0]->actionArgument = 0;
        // The angle Y becomes 0x4000 - exit, and so does the target angle.
        SetPlayerAngles(0, 0, o->spare, 0);
    }
    if ((kind.flags & kWarpSceneLights) != 0) {
        SetPlayerLightIndex(0, StageLightIndexes.defaultIndex);
        SetPlayerLightIndex(1, StageLightIndexes.defaultIndex);
    }
    FadeColour = kWarpBlack;
    SparkleHookFn hook = WarpSprayHook();
    if ((kind.flags & kWarpSprays) == 0 || hook == nullptr || player == nullptr) return;
    SprayWarpSparkles(hook, player->pos);
    VxVector up = {0.0f, 1.0f, 0.0f};
    VectorToObjectWorld(&up, player);
    hook(&player->pos, &up, kWarpSprayedSize);
}

}  // namespace

int32_t WarpCounter(const Task* task) { return task != nullptr ? int32_t(uint32_t(task->spare[1])) : 0; }

bool WarpTriggerHolds(const WarpSequenceKind& kind) {
    if (kind.actionCount == 0) return true;
    const ObjectWork* o = PlayerObjectWorks[0];
    const PlayerWork* w = PlayerWorks[0];
    if (o == nullptr || w == nullptr) return false;
    bool inAction = false;
    for (uint8_t i = 0; i < kind.actionCount && i < 4; ++i) inAction = inAction || o->action == kind.actions[i];
    return inAction && w->motion.frame >= kind.leastTrigger;
}

bool RunWarpSequence(Task* task, const WarpSequenceKind& kind) {
    if (task == nullptr || task->objectWork == nullptr) return false;
    uint32_t& n = WarpCounterWord(task);
    const bool idle = n == 0;
    if (idle) {
        if (CheckRangeOutDefault(task) != 0) return false;
    } else {
        const uint32_t was = n;
        ++n;
        if (n > uint32_t(kWarpMoveFrame)) ScreenFadeIn();
        else ScreenFadeOut();
        if (was == uint32_t(kWarpSparkleFrameA) || was == uint32_t(kWarpSparkleFrameB)) {
            SparkleHookFn hook = WarpSprayHook();
            if ((kind.flags & kWarpSprays) != 0 && hook != nullptr) SprayWarpSparkles(hook, task->objectWork->scale);
        }
        if (n == uint32_t(kWarpMoveFrame)) MoveWarpedPlayer(task, kind);
        if (n == uint32_t(kWarpControlBackFrame)) {
            HudVisible = 1;
            if ((kind.flags & kWarpStopsClock) != 0) HudClockFlag = 1;
            PauseLocked = 0;
            n = 0;
        }
    }
    // A touch starts a warp only on a frame that began idle: the frame that
    // ends one does not start the next.
    if (idle && CollisionWasHit(task) != 0 && CollisionNextPlayerHitTask(task) != nullptr && WarpTriggerHolds(kind)) {
        HudVisible = 0;
        if ((kind.flags & kWarpStopsClock) != 0) HudClockFlag = 0;
        PauseLocked = 1;
        // The fade starts from clear black.
        FadeColour = 0;
        n = 1;
    }
    CollisionRegister(task);
    return true;
}
