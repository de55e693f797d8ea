// The rocket ride: see o_rocket.h.
#include "src/object/o_rocket.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_angle.h"
#include "port/vx_immediate.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "port/vx_chunk.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/sequence.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/comobj.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_tint.h"
#include "src/object/o_switch.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"

namespace {

constexpr const char* kRocketSource = "..\\..\\src\\OBJECT\\o_rocket";
constexpr int32_t kRocketClass = 4;
constexpr int32_t kRocketTurnStep = 256;
constexpr float kRampStep = 0.05f;
constexpr float kRiseStep = 0.15f;
constexpr float kRiseTop = 8.0f;  // the rocket's height above the launcher once risen
constexpr float kRocketUnfoldStep = 0.3f;
constexpr float kRocketUnfolded = 7.0f;
constexpr uint32_t kAttackAfter = 10;  // counted frames with a rider before the body attacks
constexpr uint8_t kBoardAction = 9;
constexpr uint8_t kReleaseAction = 15;

// Lets the rider go (the release action) and says so in the debug output.
void ReleaseRider(int32_t player) {
    RequestPlayerAction(player, kReleaseAction, 0);
    char line[40];
    std::snprintf(line, sizeof line, "rocket: rider %d released\n", static_cast<int>(player));
    win::OutputDebugString(line);
}

// The body (a capsule that attacks once flying) and the seat (a sphere that
// boards the player touching it).
const CollisionShape kRocketShapes[2] = {
    {0, kShapeCapsule, 0x77, 0xE6 & ~3, 0x00800600, {4.5f, 9.4f, 0.0f}, 2.4f, 6.0f, 0.0f, 0, 0, 0x4000},
    {0, kShapeSphere, 0x77, 0, 0x00800200, {0.0f, 0.0f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, 0, 0x4000},
};

// Plain shapes that stand in for the models: half sizes and colours.
constexpr float kLauncherHalf = 9.0f, kLauncherHalfHeight = 4.0f;
constexpr uint32_t kLauncherColour = 0xFF506878u;
constexpr uint32_t kHatchColour = 0xFFC0A040u;
constexpr float kRocketHalfLength = 6.0f, kRocketHalfWidth = 2.0f;
constexpr uint32_t kRocketColour = 0xFFD03030u;

bool Steep(const ObjectWork* o) { return o->nextAction == kRocketSteep; }
uint16_t& RocketCounter(ObjectWork* o) { return o->spare; }
uint32_t& FramesWithRider(Task* rocket) { return TaskSpareWord32(rocket, 0); }

float RocketSolidRadius(const RocketWork* w) {
    const LandCollisionModel* model = w->solid.model != nullptr ? LandModelOf(&w->solid) : nullptr;
    return model != nullptr ? model->radius : 0.0f;
}

// Heading and pitch from a point toward a target (16-bit angle units).
void AnglesToward(const VxVector& from, const VxVector& to, int32_t* yaw, int32_t* pitch) {
    const float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    *yaw = crt::FloatToInt(-std::atan2(dz, dx) * kRadiansToAngleF);
    *pitch = crt::FloatToInt(std::atan2(dy, std::sqrt(dx * dx + dz * dz)) * kRadiansToAngleF);
}

// A point of the launcher turned by its heading.
VxVector Turned(const ObjectWork* o, VxVector offset) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, o->ang.y);
    VxVector out;
    vxTransformVector(&offset, &out, &m);
    return out;
}

// The rocket's frame with the model's turn: the nozzle is at (+-8.1, 5, 0) in it.
void RocketMatrix(const ObjectWork* r, VxMatrix* m) {
    vxIdentityMatrix(m);
    vxTranslate(m, r->pos.x, r->pos.y, r->pos.z);
    vxRotateY(m, r->ang.y);
    vxRotateZ(m, r->ang.z);
    vxRotateX(m, r->ang.x);
    vxRotateY(m, 0x4000);
    vxRotateZ(m, -0x4000);
    vxRotateX(m, 0x4000);
}

VxVector Nozzle(const ObjectWork* r, bool steep) {
    VxMatrix m;
    RocketMatrix(r, &m);
    const VxVector local{steep ? 8.1f : -8.1f, 5.0f, 0.0f};
    VxVector out;
    vxTransformPoint(&m, &out, &local);
    return out;
}

Task* LauncherOf(Task* rocket) {
    return rocket != nullptr && RocketWorkOf(rocket->parent) != nullptr ? rocket->parent : nullptr;
}

void RocketLoad(Task* rocket);

// A new rocket in the tube: its load runs on its first exec, when it takes
// its place below the launcher.
void MakeRocket(Task* task, RocketWork* w) {
    Task* rocket = CreateChildTask(kTaskWorkObject, &RocketLoad, task);
    if (rocket == nullptr) return;
    rocket->objectWork->pos = task->objectWork->pos;
    w->rocket = rocket;
}

// The player touching the seat, or -1.
int32_t SeatRider(Task* rocket) {
    if (rocket->objectWork->collision == nullptr || CollisionWasHit(rocket) == 0) return -1;
    CollisionResetHitIterator();
    while (CollisionHit* hit = CollisionNextPlayerHitOnShape(rocket, 1)) {
        const int32_t p = GetPlayerNumberOfTask(hit->partner);
        if (p >= 0 && p < kPlayerSlotCount && PlayerObjectWorks[p] != nullptr) return p;
    }
    return -1;
}

void Rising(Task* task, RocketWork* w) {
    ObjectWork* o = task->objectWork;
    Task* rocket = w->rocket;
    if (rocket == nullptr) {
        o->action = kRocketLauncherIdle;
        return;
    }
    ObjectWork* r = rocket->objectWork;
    const bool frozen = FreezeByte != 0;
    if (w->ramp < 1.0f) {
        if (!frozen) w->ramp = w->ramp + kRampStep >= 0.999f ? 1.0f : w->ramp + kRampStep;
        return;
    }
    const float top = o->pos.y + kRiseTop;
    if (r->pos.y < top) {
        if (!frozen) r->pos.y = r->pos.y + kRiseStep >= top - 0.001f ? top : r->pos.y + kRiseStep;
        return;
    }
    if (w->frame < kRocketUnfolded) {
        if (!frozen)
            w->frame = w->frame + kRocketUnfoldStep > kRocketUnfolded ? kRocketUnfolded : w->frame + kRocketUnfoldStep;
        return;
    }
    const int32_t p = SeatRider(rocket);
    if (p < 0) return;
    r->scale = o->scale;
    r->nextAction = static_cast<uint8_t>(p);
    r->action = kRocketBoarded;
    r->character = FreezeByte;
    o->character = FreezeByte;
    RequestPlayerAction(p, kBoardAction, 76);
    ++w->rides;
    o->action = kRocketLauncherAiming;
    RocketCounter(o) = 0;
    PlayerObjectWorks[p]->ang = {0, r->ang.y, 0};
}

void RocketAiming(Task* task, RocketWork* w) {
    ObjectWork* o = task->objectWork;
    Task* rocket = w->rocket;
    if (rocket == nullptr) {
        o->action = kRocketLauncherIdle;
        return;
    }
    ObjectWork* r = rocket->objectWork;
    int32_t yaw = 0, pitch = 0;
    AnglesToward(r->pos, o->scale, &yaw, &pitch);
    const bool yawDone = TurnAngleToward(&r->ang.y, yaw, kRocketTurnStep);
    const bool pitchDone = yawDone && TurnAngleToward(&r->ang.z, pitch, kRocketTurnStep);
    r->pos.y = o->pos.y + kRiseTop;
    const VxVector nozzle = Nozzle(r, Steep(o));
    const VxVector v{(crt::Rand01() - 0.5f) * 0.8f, (crt::Rand01() - 0.5f) * 0.8f, (crt::Rand01() - 0.5f) * 0.8f};
    if (ParticleNode* flame = SpawnRocketThrustTrail(&nozzle, &v, 3.5f + 2.5f * crt::Rand01(), o->pos.y))
        flame->color = 0x90FFFFFFu;
    uint16_t& counter = RocketCounter(o);
    ++counter;
    if (!yawDone || !pitchDone || counter <= 7) return;
    w->ramp -= kRampStep;
    if (w->ramp > 0.001f) return;
    w->ramp = 0.0f;
    RequestPlayerAction(r->nextAction, kBoardAction, 77);
    o->action = kRocketLauncherIdle;
    counter = 0;
    r->action = kRocketFlying;
    w->rocket = nullptr;  // it flies on by itself
}

// The rider held at the seat, turned with the rocket.
void HoldRider(Task* rocket, int32_t p) {
    ObjectWork* r = rocket->objectWork;
    const Task* launcher = LauncherOf(rocket);
    const bool steep = launcher != nullptr && Steep(launcher->objectWork);
    const bool flying = r->action == kRocketFlying;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, r->pos.x, r->pos.y, r->pos.z);
    vxRotateY(&m, r->ang.y);
    if (steep && flying) vxRotateZ(&m, 0x4000);
    ObjectWork* rider = PlayerObjectWorks[p];
    rider->ang = {0, r->ang.y & 0xFFFF, steep && flying ? 0x4000 : 0};
    const PlayerWork* pw = PlayerWorks[p];
    const VxVector offset = flying ? RocketSeatOffset(pw != nullptr ? pw->kind : 0) : VxVector{-3.0f, -6.0f, 0.0f};
    VxVector at;
    vxTransformPoint(&m, &at, &offset);
    SetPlayerPosition(p, at.x, at.y, at.z);
    PlaySoundEffectTimed(kRocketThrustSound, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(r)), 1, 0, 30);
}

// Flying: 9 a frame toward the target; there it blows up and lets the rider
// go. False when the rocket is done (its exec is FreeTask).
// The rider let go and the ride ended: the release, the launcher's count of
// rides, no rider left for the destructor to release again.
void LetRiderGo(Task* rocket) {
    ObjectWork* r = rocket->objectWork;
    if (r->nextAction == kRocketNoRider) return;
    ReleaseRider(r->nextAction);
    RocketWork* w = RocketWorkOf(LauncherOf(rocket));
    if (w != nullptr && w->rides > 0) --w->rides;
    r->nextAction = kRocketNoRider;
}

bool Fly(Task* rocket, int32_t p) {
    ObjectWork* r = rocket->objectWork;
    const VxVector d{r->scale.x - r->pos.x, r->scale.y - r->pos.y, r->scale.z - r->pos.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length < kRocketSpeed || StageEnded != 0 || !std::isfinite(length)) {
        // A target out of range (not finite) is never reached: it blows up
        // where it is.
        if (std::isfinite(length)) r->pos = r->scale;
        const VxVector still{0.0f, 0.0f, 0.0f};
        SpawnExplosionParticle(&r->pos, &still, 15.0f);
        rocket->exec = &FreeTask;
        LetRiderGo(rocket);
        return false;
    }
    const float k = kRocketSpeed / length;
    const VxVector step{d.x * k, d.y * k, d.z * k};
    r->pos.x += step.x;
    r->pos.y += step.y;
    r->pos.z += step.z;
    if (FramesWithRider(rocket) % 19 == 0) Vibrate(p, 60, 1, 1);
    const Task* launcher = LauncherOf(rocket);
    const VxVector nozzle = Nozzle(r, launcher != nullptr && Steep(launcher->objectWork));
    const float back = 0.5f + 0.5f * crt::Rand01();
    const VxVector v{-step.x * back + (crt::Rand01() - 0.5f) * 0.25f, -step.y * back + (crt::Rand01() - 0.5f) * 0.25f,
                     -step.z * back + (crt::Rand01() - 0.5f) * 0.25f};
    if (ParticleNode* flame = SpawnRocketThrust(&nozzle, &v, 3.5f + 3.0f * crt::Rand01())) flame->color = 0xA0FFFFFFu;
    return true;
}

void RocketLoad(Task* rocket) {
    const Task* launcher = LauncherOf(rocket);
    ObjectWork* r = rocket->objectWork;
    if (launcher == nullptr || r == nullptr || CollisionInit(rocket, kRocketShapes, 2, kRocketClass) == 0) {
        rocket->exec = &FreeTask;
        return;
    }
    const ObjectWork* o = launcher->objectWork;
    const bool steep = Steep(o);
    if (steep) {
        const VxVector centre{4.5f, -9.4f, 0.0f};
        CollisionSetShapeCenter(rocket, 0, &centre);
    }
    rocket->exec = &RocketExec;
    rocket->display = &DisplayRocket;
    rocket->destructor = &RocketDestructor;
    const VxVector offset = Turned(o, steep ? VxVector{-5.0f, -13.0f, 0.0f} : VxVector{-5.0f, -10.0f, 0.0f});
    r->pos.x += offset.x;
    r->pos.y += offset.y;
    r->pos.z += offset.z;
    r->ang = {0, o->ang.y & 0xFFFF, steep ? 0x4000 : 0};
    r->nextAction = kRocketNoRider;
    r->action = kRocketWaiting;
    FramesWithRider(rocket) = 0;
    RocketExec(rocket);
}

void SayRocketPlainShapes() {
    static bool said = false;
    SayOnce(said, "rocket launcher: models missing from the data; plain shapes are drawn\n");
}

}  // namespace

VxVector RocketSeatOffset(int32_t kind) {
    switch (kind) {
        case 4: return {-5.6f, -6.0f, 0.0f};
        case 5: return {-3.5f, -5.6f, 0.0f};
        case 8: return {-4.0f, -5.4f, 0.0f};
        case 12: return {-4.0f, -6.0f, 0.0f};
        case 15: return {-4.1f, -5.3f, 0.0f};
        case 16: return {-6.0f, -6.0f, 0.0f};
        default: return {-4.3f, -4.9f, 0.0f};  // kinds 0 and 1, and those without a seat of their own
    }
}

RocketWork* RocketWorkOf(const Task* task) {
    return task != nullptr && task->destructor == &RocketLauncherDestructor
               ? reinterpret_cast<RocketWork*>(task->velocityWork)
               : nullptr;
}

void ObjectRocketLauncher(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
    auto* w = static_cast<RocketWork*>(CallocTagged(1, sizeof(RocketWork), kRocketSource, 70));
    if (w == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    ObjectWork* o = task->objectWork;
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    task->exec = &RocketLauncherExec;
    task->display = &DisplayRocketLauncher;
    task->destructor = &RocketLauncherDestructor;
    o->action = kRocketLauncherIdle;
    int32_t heading = 0, pitch = 0;
    AnglesToward(o->pos, o->scale, &heading, &pitch);
    o->ang.y = heading & 0xFFFF;
    o->nextAction = static_cast<int16_t>(pitch) > 0x2000 ? kRocketSteep : 0;
    o->ang.x &= 1;
    o->ang.z &= 0x1F;
    o->character = 0;
    RocketCounter(o) = 0;
    if (TakeStageSolid(&w->solid, kRocketBaseSolidName, o->pos, {0, o->ang.y, 0})) {
        if (AddDynamicCollision(SolidSizeAttributes(RocketSolidRadius(w), 0x101u), task, &w->solid) != 0) {
            SayOnce("rocket launcher: the dynamic collision list is full; a launcher has no solid\n");
            w->solid.model = nullptr;
        }
    } else {
        SayOnce("rocket launcher: no launcher solid in the data; the launchers have no collision\n");
    }
}

void RocketLauncherExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    RocketWork* w = RocketWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    if (w->rides == 0 && CheckRangeOutDefault(task) != 0) return;
    const bool idle = o->action == kRocketLauncherIdle || (o->action != kRocketLauncherRising && o->character == 0);
    if (FreezeByte == 0 || !idle) {
        switch (o->action) {
            case kRocketLauncherIdle:
                if (w->rocket == nullptr) {
                    if ((o->ang.x & 1) == 0 || (SwitchChannelStates[o->ang.z & 0x1F] & kSwitchChannelOn) != 0) {
                        MakeRocket(task, w);
                        if (w->rocket != nullptr) {
                            o->action = kRocketLauncherRising;
                            PlaySoundEffect(kRocketMadeSound, 0, 0, 0);
                        }
                    }
                } else if (w->rocket->objectWork->action == kRocketWaiting && w->rocket->exec == &RocketExec) {
                    ObjectWork* r = w->rocket->objectWork;
                    const bool steep = Steep(o);
                    const VxVector ahead = steep ? Turned(o, {10.0f, 0.0f, 0.0f}) : VxVector{0.0f, 0.0f, 0.0f};
                    r->nextAction = kRocketNoRider;
                    r->pos = {o->pos.x + ahead.x, o->pos.y + ahead.y - 1.5f, o->pos.z + ahead.z};
                    r->ang = {0, o->ang.y & 0xFFFF, steep ? 0x4000 : 0};
                    w->ramp = 0.0f;
                    w->frame = 0.0f;
                }
                break;
            case kRocketLauncherRising: Rising(task, w); break;
            case kRocketLauncherAiming: RocketAiming(task, w); break;
            default: o->action = kRocketLauncherIdle; break;
        }
    }
    const VxVector at{w->solid.pos[0], w->solid.pos[1], w->solid.pos[2]};
    if (w->solid.model != nullptr && IsPlayerNearPoint(&at, RocketSolidRadius(w) + 32.0f) != 0)
        o->flags = static_cast<uint16_t>(o->flags | 0x100);
    else o->flags = static_cast<uint16_t>(o->flags & ~0x100);
}

void RocketExec(Task* rocket) {
    ObjectWork* r = rocket->objectWork;
    if (r == nullptr || r->collision == nullptr) return;
    CollisionShape* shapes = r->collision->shapes;
    const int32_t p = r->nextAction;
    if (p == kRocketNoRider || p >= kPlayerSlotCount || PlayerObjectWorks[p] == nullptr) {
        CollisionEnableShape(rocket, 1);
        shapes[0].strength = static_cast<uint8_t>(shapes[0].strength & ~3);
        CollisionRegister(rocket);
        return;
    }
    if ((FreezeByte & (1u << p)) != 0 || (FreezeByte != 0 && r->character == 0)) {
        CollisionRegister(rocket);
        return;
    }
    ++FramesWithRider(rocket);
    if (r->action == kRocketFlying && !Fly(rocket, p)) return;
    CollisionDisableShape(rocket, 1);
    if (FramesWithRider(rocket) > kAttackAfter)
        shapes[0].strength = static_cast<uint8_t>((shapes[0].strength | 2) & ~1);
    HoldRider(rocket, p);
    CollisionRegister(rocket);
}

void DisplayRocketLauncher(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const RocketWork* w = RocketWorkOf(task);
    if (o == nullptr || w == nullptr || !vxPushMatrix()) return;
    const uint32_t savedFlags = VxDrawFlags;
    VxDrawFlags |= kComObjMaterialFlags;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    if (DrawStageChunkModel(kRocketBaseModelName)) {
        // the data's launcher
    } else if (vxPushMatrix()) {
        SayRocketPlainShapes();
        vxTranslate(vxCurrentMatrix(), 0.0f, -kLauncherHalfHeight, 0.0f);
        vxDrawPlainBox3D(kLauncherHalf, kLauncherHalfHeight, kLauncherHalf, kLauncherColour);
        vxPopMatrix();
    }
    // The hatch: slides aside as the ramp opens it.
    if (vxPushMatrix()) {
        vxTranslate(vxCurrentMatrix(), -5.0f, 0.3f, w->ramp * 6.0f);
        vxDrawPlainBox3D(3.0f, 0.3f, 3.0f, kHatchColour);
        vxPopMatrix();
    }
    vxPopMatrix();
    VxDrawFlags = savedFlags;
}

void DisplayRocket(Task* rocket) {
    const ObjectWork* r = rocket != nullptr ? rocket->objectWork : nullptr;
    const Task* launcher = LauncherOf(rocket);
    if (r == nullptr || launcher == nullptr || !vxPushMatrix()) return;
    const RocketWork* w = RocketWorkOf(launcher);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, r->pos.x, r->pos.y, r->pos.z);
    vxRotateY(m, r->ang.y);
    vxRotateZ(m, r->ang.z);
    vxRotateX(m, r->ang.x);
    // The body along the rocket's x, its seat at the origin; the fins open
    // with the unfolding (the data's model is drawn whole).
    if (DrawStageChunkModel(kRocketModelName)) {
        vxPopMatrix();
        return;
    }
    SayRocketPlainShapes();
    if (vxPushMatrix()) {
        vxTranslate(vxCurrentMatrix(), 3.0f, 5.0f, 0.0f);
        vxDrawPlainBox3D(kRocketHalfLength, kRocketHalfWidth, kRocketHalfWidth, kRocketColour);
        vxPopMatrix();
    }
    const float fins = w != nullptr && r->action == kRocketWaiting ? w->frame / kRocketUnfolded : 1.0f;
    if (fins > 0.0f && vxPushMatrix()) {
        vxTranslate(vxCurrentMatrix(), -2.0f, 5.0f, 0.0f);
        vxDrawPlainBox3D(1.0f, 0.3f, 2.0f + 2.0f * fins, kRocketColour);
        vxPopMatrix();
    }
    vxPopMatrix();
}

void RocketDestructor(Task* rocket) {
    if (rocket == nullptr || rocket->objectWork == nullptr) return;
    RocketWork* w = RocketWorkOf(LauncherOf(rocket));
    LetRiderGo(rocket);
    if (w != nullptr && w->rocket == rocket) w->rocket = nullptr;
}

void RocketLauncherDestructor(Task* task) {
    if (task == nullptr) return;
    auto* w = reinterpret_cast<RocketWork*>(task->velocityWork);
    if (w != nullptr) {
        if (w->solid.model != nullptr) RemoveDynamicCollision(task, &w->solid);
        FreeTaskWhenChildless(task);  // the rockets, releasing their riders
        FreeTagged(w, kRocketSource, 420);
    }
    task->velocityWork = nullptr;
}
