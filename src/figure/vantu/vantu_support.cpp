// The hero family's action support routines that are built (the rubber
// unit's bounce, the light-speed charge, the rail trick's grade and ramp
// bonus, the versus goal table) and stand-ins for the rest, which answer 0
// or do nothing (see vantu_support.h).
#include "src/figure/vantu/vantu_support.h"

#include <cmath>

#include "platform/crt.h"
#include "src/figure/commoneffect/breath_bubbles.h"
#include "src/figure/vantu/vantu_effects.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_powerup.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"

namespace {

constexpr int32_t kBounceSound = 0x200A;

bool VantuActionPressed(const PlayerWork* work) {
    const int32_t n = work->playerNumber;
    return n >= 0 && n < 2 && ActionButtons[n].actionPressed != 0;
}

int32_t StartBounce(ObjectWork* object, PlayerWork* work, float upSpeed) {
    if ((work->upgrades & kPlayerUpgradeHeroRubberUnit) == 0 || !VantuActionPressed(work)) return 0;
    work->motion.requested = 30;
    object->action = 69;
    object->flags = uint16_t(object->flags | kPlayerFlagsBallPose);
    work->localSpeed.y = upSpeed;
    PlaySoundEffect(kBounceSound, 0, 0, 0);
    return 1;
}

// The light-speed charge's work: the player's records and the free-run speed
// (word 4) it keeps.
struct LightSpinChargeWork {
    ObjectWork* object;
    PlayerWork* work;
    float freeRunSpeed;
    int8_t player;
    uint8_t pad[3];
};
static_assert(sizeof(LightSpinChargeWork) <= sizeof(TaskUserWork), "the charge work fits the user work");

LightSpinChargeWork* ChargeOf(Task* task) { return reinterpret_cast<LightSpinChargeWork*>(task->userWork); }

void EndVantuLightSpinCharge(Task* task) {
    LightSpinChargeWork* charge = ChargeOf(task);
    if (charge == nullptr) return;
    const int32_t n = charge->player;
    if (n < 0 || n >= kPlayerSlotCount) return;
    // Written back (and handed on to a later change) only while the player
    // still has its records.
    if (PlayerObjectWorks[n] == nullptr || PlayerWorks[n] == nullptr) {
        EndPhysicsKeep(n, task);
        return;
    }
    if (!EndPhysicsKeep(n, task)) PlayerWorks[n]->physics.freeRunSpeed = charge->freeRunSpeed;
}

void ManageVantuLightSpinCharge(Task* task) {
    LightSpinChargeWork* charge = ChargeOf(task);
    const int32_t n = charge->player;
    const bool released = n >= 0 && n < 2 && ActionButtons[n].actionReleased != 0;
    if ((charge->work->status & kPlayerStatusMissed) != 0 || (charge->object->flags & kPlayerFlagCharged) == 0 ||
        released) {
        FreeTask(task);
        return;
    }
    // The charged glow: an expanding spiral every fourth frame.
    if ((GlobalFrameCounter & 3u) == 0) CreateExpandingSpiral(n);
}

// The race goals of versus play by stage.
const VersusGoalRow kVersusGoals[kVersusGoalRows] = {
    {14, -9970.0f, -6973.0f, -18440.0f},
    {4, 9135.0f, -3120.0f, -5058.0f},
    {13, 7660.0f, -14415.0f, 6180.0f},
    {52, -1540.0f, -6030.0f, 9056.0f},
    {54, 13385.0f, -35250.0f, 10050.0f},
    {3, 10936.0f, -1850.0f, 11060.0f},
    {57, 4913.0f, 0.0f, -10317.0f},
    {6, -1343.7f, -4928.0f, 10098.0f},
    {30, 2531.0f, -20915.0f, 11260.0f},
    {40, 4380.0f, -4970.0f, 10531.0f},
    {91, 0.0f, 0.0f, 0.0f},
};

}  // namespace

const VersusGoalRow* VersusGoalTable = kVersusGoals;

int32_t GetVersusGoalPosition(VxVector* out) {
    if (out != nullptr) *out = {0.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i < kVersusGoalRows; ++i) {
        if (kVersusGoals[i].stage != CurrentStage) continue;
        if (out != nullptr) *out = {kVersusGoals[i].x, kVersusGoals[i].y, kVersusGoals[i].z};
        return i;
    }
    return kVersusGoalRows;
}

int32_t CheckVantuBounce(ObjectWork* object, PlayerVelocityWork*, PlayerWork* work, VantuWork* vantu) {
    if (StartBounce(object, work, -5.0f) == 0) return 0;
    vantu->actionTimer = 0;
    return 1;
}

int32_t CheckVantuBounceAgain(ObjectWork* object, PlayerWork* work) { return StartBounce(object, work, -7.0f); }

void StartVantuLightSpinCharge(ObjectWork* object, PlayerWork* work) {
    if (object == nullptr || work == nullptr) return;
    Task* task = CreateTaskWithWorks(kTaskWorkUser, 0, &ManageVantuLightSpinCharge, "ManageVantuLightSpinCharge");
    if (task == nullptr) return;
    LightSpinChargeWork* charge = ChargeOf(task);
    *charge = {};
    charge->object = object;
    charge->work = work;
    charge->freeRunSpeed = work->physics.freeRunSpeed;
    charge->player = work->playerNumber;
    task->destructor = &EndVantuLightSpinCharge;
    JoinPhysicsKeep(work->playerNumber, task, &charge->freeRunSpeed, nullptr, nullptr);
    work->physics.freeRunSpeed = 0.5f;
}

VantuRailTrick GradeVantuRailTrick(float v, float jumpSpeed) {
    if (v >= 9.2f || v <= -9.2f) return {v < 0.0f ? -11.96f : 11.96f, 114, 5.0f, 0};
    if (v >= 6.44f || v <= -6.44f) return {v < 0.0f ? -9.2f : 9.2f, 115, 4.0f, 1};
    if (v >= 3.68f || v <= -3.68f) return {v, 116, 3.0f, 2};
    return {v, 15, jumpSpeed, 3};
}

float VantuRampSpeedBonus(float scale) {
    const float whole = std::trunc(scale);
    const int32_t n = crt::FloatToInt(std::fabs((scale - whole) * 100.0f));
    if (n >= 51) return float(n - 100) * 0.2f;
    if (n >= 1) return 0.2f * float(n);
    return 0.0f;
}

Task* FindVantuPullTarget(ObjectWork*, PlayerWork*) { return nullptr; }
int32_t RunVantuAttackAction(ObjectWork*, PlayerVelocityWork*, PlayerWork*, VantuWork*) { return 0; }

// The breath bubbles of the player (the robot double's loader starts none).
void StartVantuWaterSplash(int32_t player) { CreateBreathBubbles(player); }
