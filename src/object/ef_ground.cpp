// Per-player ground effects: see ef_ground.h.
#include "src/object/ef_ground.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/object/ef_particles.h"
#include "src/object/object_hooks.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/player/player_carry.h"
#include "src/sound/sound.h"

Task* GroundEffectTasks[kGroundEffectKinds][2] = {};

namespace {

// The task's state in its ObjectWork: byte 3 the player, the word after the
// action bytes the previous ground flags, the next word the frames since the
// last ring, scale x the previous motion frame and scale y the previous
// absolute y speed.
struct StepState {
    ObjectWork* work;
    int32_t player() const { return work->character; }
    uint16_t& previousFlags() const { return work->flags; }
    uint16_t& counter() const { return work->spare; }
    float& previousFrame() const { return work->scale.x; }
    float& previousSpeedY() const { return work->scale.y; }
};

void OnFreed(Task* task, GroundEffectKind kind) {
    if (task->objectWork == nullptr) return;
    const int32_t player = task->objectWork->character;
    if (player >= 0 && player < 2 && GroundEffectTasks[kind][player] == task) GroundEffectTasks[kind][player] = nullptr;
}
void OnMuddyFreed(Task* task) { OnFreed(task, kGroundMuddy); }
void OnSandyFreed(Task* task) { OnFreed(task, kGroundSandy); }
void OnSmokeFreed(Task* task) { OnFreed(task, kGroundSmoke); }
void OnBrokenDownSmokeFreed(Task* task) { OnFreed(task, kGroundBrokenDownSmoke); }
void OnWhiteBreathFreed(Task* task) { OnFreed(task, kGroundWhiteBreath); }

Task* StartGroundEffect(int32_t player, GroundEffectKind kind, TaskCallback exec, const char* name,
                        TaskCallback destructor) {
    if (player < 0 || player >= 2 || GroundEffectTasks[kind][player] != nullptr) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 1, exec, name);
    if (task == nullptr) return nullptr;
    task->objectWork->character = static_cast<uint8_t>(player);
    task->destructor = destructor;
    GroundEffectTasks[kind][player] = task;
    return task;
}

// One ring of the step table: count, base-velocity factor, radius and size.
struct RingSpec {
    int32_t count;
    float k;
    float radius;
    float size;
};
using RingFn = void (*)(const VxVector* centre, const VxVector* base, float radius, float size, int32_t count);

void MudRing(const VxVector* c, const VxVector* b, float r, float s, int32_t n) { SpawnMudRing(c, b, r, s, n); }
void SandRing(const VxVector* c, const VxVector* b, float r, float s, int32_t n) {
    SpawnBrownDustFallingRing(n, c, b, r, s);
}
void DustRing(const VxVector* c, const VxVector* b, float r, float s, int32_t n) { SpawnBrownDustRing(n, c, b, r, s); }

struct StepTable {
    RingFn ring;
    RingSpec landing, running, second;
    bool smoke;  // the dust variant: dry soft ground, action 64 as a second step for characters 0 and 1
};

const StepTable kMuddy = {MudRing, {7, 0.3f, 2.1f, 1.1f}, {7, 0.3f, 2.1f, 1.1f}, {10, 0.6f, 2.1f, 1.1f}, false};
const StepTable kSandy = {SandRing, {7, 0.3f, 2.1f, 1.1f}, {3, 0.3f, 2.1f, 2.2f}, {5, 0.6f, 2.1f, 2.2f}, false};
const StepTable kSmoke = {DustRing, {7, 0.3f, 2.1f, 1.1f}, {3, 0.3f, 2.1f, 2.2f}, {4, 1.3f, 2.1f, 2.2f}, true};

void GroundRing(const StepTable& t, const RingSpec& spec, const VxVector& p, const VxVector& v, float vy0) {
    const VxVector base{v.x * spec.k, vy0 * 0.1f, v.z * spec.k};
    t.ring(&p, &base, spec.radius, spec.size, spec.count);
}

// The common step pattern; false when the task freed itself.
void Step(Task* task, const StepTable& t) {
    StepState s{task->objectWork};
    const int32_t player = s.player();
    ObjectWork* object = PlayerObjectWorks[player];
    PlayerWork* pw = PlayerWorks[player];
    if (object == nullptr || (t.smoke && pw == nullptr)) {
        FreeTask(task);
        return;
    }
    const PlayerVelocityWork* vw = PlayerVelocityWorks[player];
    const VxVector v = vw != nullptr ? PlayerVelocityOf(const_cast<PlayerVelocityWork*>(vw))->velocity : VxVector{};
    const VxVector p = object->pos;
    const float f = pw != nullptr ? pw->motion.frame : 0.0f;
    const float f0 = s.previousFrame();
    const float vy0 = s.previousSpeedY();
    const uint32_t state = pw != nullptr ? pw->probes[0].aboveAttributes : 0u;
    const uint32_t attributes = pw != nullptr ? pw->probes[0].floorAttributes : 0u;
    const bool soft = (attributes & kGroundSoftBit) != 0;
    const bool water = (state & kGroundWaterBits) != 0;
    const bool active = t.smoke ? (soft && !water) : (soft && water);
    const bool grounded = (object->flags & 1u) != 0;
    const bool wrapped = f >= 0.0f && f < f0;
    if (active) {
        if (grounded && (s.previousFlags() & 1u) == 0 && s.counter() > kGroundRingSpacing) {
            GroundRing(t, t.landing, p, v, vy0);
            s.counter() = 0;
        }
        const float forward = pw != nullptr ? pw->localSpeed.x : 0.0f;
        if (grounded && object->action == 1 && forward >= 0.1f && wrapped && s.counter() > kGroundRingSpacing) {
            GroundRing(t, t.running, p, v, vy0);
            s.counter() = 0;
        }
        const bool secondAction = object->action == 12 || (t.smoke && object->action == 64 && pw != nullptr &&
                                                           (pw->characterId == 0 || pw->characterId == 1));
        if (grounded && secondAction && wrapped && s.counter() > kGroundRingSpacing) {
            GroundRing(t, t.second, p, v, vy0);
            s.counter() = 0;
        }
    }
    if (t.smoke && pw != nullptr) {
        const int16_t motion = pw->motion.current;
        const int8_t id = pw->characterId;
        const bool dusty = (id == 0 && motion == 199) || (id == 7 && motion == 138) || (id == 6 && motion == 189) ||
                           object->action == 56;
        if (dusty && s.counter() % 8 == 0) {
            const VxVector up{0.0f, 0.4f, 0.0f};
            SpawnBrownDustRing(4, &p, &up, pw->physics.bodyRadius, 4.0f);
            int32_t effect = -1;
            switch (CurrentStage) {
                case 21: effect = 6; break;
                case 23: effect = 7; break;
                case 64: effect = 13; break;
                case 67: effect = 15; break;
                default: break;
            }
            if (effect >= 0) PlaySoundEffectTimedAt(0, &task->objectWork->pos, effect, 1, 127, 9);
            if (s.counter() > 64) {
                Vibrate(player, 7, 0, 3);
                s.counter() = 0;
            }
        }
    }
    s.previousFlags() = object->flags;
    s.counter() = static_cast<uint16_t>(s.counter() + 1);
    s.previousSpeedY() = std::fabs(v.y);
    s.previousFrame() = f;
}

}  // namespace

Task* StartMuddy(int32_t player) {
    return StartGroundEffect(player, kGroundMuddy, &MuddyExec, "MuddyExec", &OnMuddyFreed);
}
Task* StartSandy(int32_t player) {
    return StartGroundEffect(player, kGroundSandy, &SandyExec, "SandyExec", &OnSandyFreed);
}
Task* StartSmoke(int32_t player) {
    return StartGroundEffect(player, kGroundSmoke, &SmokeExec, "SmokeExec", &OnSmokeFreed);
}
Task* StartBrokenDownSmoke(int32_t player) {
    return StartGroundEffect(player, kGroundBrokenDownSmoke, &BrokenDownSmokeExec, "BrokenDownSmokeExec",
                             &OnBrokenDownSmokeFreed);
}

Task* StartWhiteBreath(int32_t player) {
    return StartGroundEffect(player, kGroundWhiteBreath, &WhiteBreathExec, "WhiteBreathExec", &OnWhiteBreathFreed);
}

void MuddyExec(Task* task) { Step(task, kMuddy); }
void SandyExec(Task* task) { Step(task, kSandy); }
void SmokeExec(Task* task) { Step(task, kSmoke); }

void BrokenDownSmokeExec(Task* task) {
    const int32_t player = task->objectWork->character;
    const PlayerWork* pw = player < 2 ? PlayerWorks[player] : nullptr;
    if (pw == nullptr) {
        FreeTask(task);
        return;
    }
    if (ParticleFreeze != 0) return;
    const int32_t m = crt::FloatToInt((10.0f - pw->health) * 1.6f);
    const uint32_t frame = GlobalFrameCounter;
    if (m > 0 && (frame & 0xFu) == 0 && static_cast<int32_t>((frame >> 4) & 0xFu) < m) StartBlackSmokeGenerator(player);
}

void WhiteBreathExec(Task* task) {
    StepState s{task->objectWork};
    const int32_t player = s.player();
    const PlayerWork* pw = player < 2 && PlayerTasks[player] != nullptr ? PlayerWorks[player] : nullptr;
    if (pw == nullptr) {
        FreeTask(task);
        return;
    }
    const float f = pw->motion.frame;
    const float forward = pw->localSpeed.x;
    if ((pw->probes[0].aboveAttributes & kGroundWaterBits) == 0 && f <= s.previousFrame() &&
        s.counter() > kBreathSpacing) {
        s.counter() = 0;
        // From the fourth body point a little ahead along the first direction
        // kept after the body points, further the faster the player goes.
        const VxVector& point = pw->draw.nodes[3];
        const VxVector& d = pw->draw.nodes[kBodyPointFirstDirection0];
        const float reach = forward * 0.6f + 0.2f;
        const VxVector position{point.x + d.x * reach, point.y + d.y * reach, point.z + d.z * reach};
        const VxVector velocity{d.x * 0.06f, d.y * 0.06f, d.z * 0.06f};
        SpawnBreathPuff(&position, &velocity, 1.9f);
    }
    s.counter() = static_cast<uint16_t>(s.counter() + (forward > pw->physics.runSpeed ? 2 : 1));
    s.previousFrame() = f;
}

VxVector GetSmokeBodyPoint(const Task* generator) {
    const ObjectWork* w = generator->objectWork;
    const PlayerWork* pw = PlayerWorks[w->nextAction < 2 ? w->nextAction : 0];
    if (pw == nullptr) return w->pos;
    const VxVector* n = pw->draw.nodes;
    // The eight body points are nodes 0-7; the two kept apart are nodes 8 and 9.
    switch (w->action) {
        case 3: return n[0];
        case 4: return n[1];
        case 0: return n[4];
        case 7: return n[5];
        case 8: return n[6];
        case 9: return n[7];
        case 10: return n[8];
        case 11: return n[9];
        default: return {n[2].x + w->scale.x, n[2].y, n[2].z + w->scale.z};
    }
}

Task* StartBlackSmokeGenerator(int32_t player) {
    if (player < 0 || player >= 2) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 5, &BlackSmokeGeneratorExec, "BlackSmokeGeneratorExec");
    if (task == nullptr) return nullptr;
    ObjectWork* w = task->objectWork;
    w->nextAction = static_cast<uint8_t>(player);
    w->character = 2;
    w->action = static_cast<uint8_t>(crt::FloatToInt(crt::Rand01() * 16.0f));
    w->scale.x = crt::Rand01() * 2.0f;
    w->scale.z = crt::Rand01() * 2.0f;
    w->pos = GetSmokeBodyPoint(task);
    if (crt::Rand01() < 0.1f) {
        const VxVector up{0.0f, 0.5f, 0.0f};
        if (ObjectCalls.createPowder != nullptr) ObjectCalls.createPowder(&w->pos, 8, &up, player);
    }
    return task;
}

void BlackSmokeGeneratorExec(Task* task) {
    ObjectWork* w = task->objectWork;
    if (PlayerWorks[w->nextAction < 2 ? w->nextAction : 0] == nullptr) {
        FreeTask(task);
        return;
    }
    if (ParticleFreeze != 0) return;
    if (w->action > 0) {
        --w->action;
        return;
    }
    w->pos = GetSmokeBodyPoint(task);
    const VxVector up{0.0f, 0.45f, 0.0f};
    SpawnDarkSmokeFalling(&w->pos, &up, 0.2f);
    if (w->character < 2) {
        KillTaskNextStep(task);
    } else {
        --w->character;
        w->action = static_cast<uint8_t>(crt::FloatToInt(crt::Rand01() * 24.0f + 8.0f));
    }
}
