// "KAMOME", stage 10's gull flocks: see gulls.h.
#include "src/stg10/gulls.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/object/plain_box.h"
#include "src/sound/sound.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stg10/stg10_data.h"

namespace {

constexpr const char* kGullSource = "gulls.cpp";
// The start: within 1.25 x the box, a velocity of up to 0.2 an axis, 20 more
// frames before the first re-target and up to 0.1 more wing power.
constexpr float kGullStartSpread = 1.25f;
constexpr float kGullStartSpeed = 0.2f;
constexpr int32_t kGullStartDelay = 20;
constexpr float kGullStartPower = 0.1f;
// A target: up to the full box in y, 0.95 of it across.
constexpr float kGullTargetAcross = 0.95f;
constexpr float kGullRetargetPower = 0.003f;
constexpr int32_t kGullRetargetLeast = 120;
constexpr float kGullRetargetSpread = 1000.0f;
// The wing beat: the frame's step per unit of wing power, and its least
// step while a beat is under way.
constexpr float kGullFlapRate = 5.0f;
constexpr float kGullFlapLeastStep = 0.01f;
// Flaps: a gull closing on its target by less than this a frame flaps with
// this chance, for 6 to 17 frames, each adding power; else it glides.
constexpr float kGullSlowApproach = 0.2f;
constexpr float kGullFlapChance = 0.1f;
constexpr int32_t kGullFlapLeast = 6;
constexpr float kGullFlapSpread = 12.0f;
constexpr float kGullFlapPower = 0.007f;
constexpr float kGullGlideDamping = 0.993f;
constexpr float kGullSink = 0.001f;
constexpr float kGullPowerDecay = 0.965f;
// A re-target starts a flap of up to 9 frames.
constexpr float kGullRetargetFlapSpread = 10.0f;
// Steering: a horizontal speed (squared) below this has no heading; a
// steering vector no longer than this is not used.
constexpr float kGullLeastHeading = 0.0001f;
constexpr float kGullLeastSteer = 0.0001f;
constexpr float kGullRollDecay = 0.97f;
constexpr float kGullClimbShare = 0.5f;
constexpr float kGullDiveShare = 0.7f;
// The attitude follows the velocity above this speed.
constexpr float kGullLeastSpeed = 0.01f;
// The model is drawn pitched down a little more than the flight.
constexpr int32_t kGullPitchTrim = 512;
// The plain box a gull without its model stands as (half sizes) and its colour.
constexpr float kGullPlainHalfWidth = 8.0f, kGullPlainHalfHeight = 1.0f, kGullPlainHalfLength = 3.0f;
constexpr uint32_t kGullPlainColour = 0xFFF4F4F0u;
// A gull tree's walk stops at this many nodes.
constexpr uint32_t kGullMaxNodes = 64;

float GullUnit() { return crt::Rand01(); }
// Uniform in [-a, a).
float GullSpread(float a) { return (GullUnit() - 0.5f) * 2.0f * a; }

int32_t GullClamp(int32_t v, int32_t limit) { return v > limit ? limit : (v < -limit ? -limit : v); }
// The 16-bit wrapped difference b - a.
int32_t GullWrapDelta(int32_t a, int32_t b) { return int16_t(uint16_t(uint32_t(b) - uint32_t(a))); }
int32_t GullAngleOf(float y, float x) { return crt::FloatToInt(std::atan2(y, x) * kRadiansToAngle2PlacesF); }
// One step from `from` toward `to`: the wrapped difference clamped to the
// step, kept a 16-bit angle.
int32_t GullToward(int32_t from, int32_t to) {
    const int32_t d = GullClamp(GullWrapDelta(from, to), kGullAngleStep);
    return int16_t(uint16_t(uint32_t(from) + uint32_t(d)));
}

// A horizontal vector turned about y by whole quarter turns (x' = x cos a +
// z sin a, z' = z cos a - x sin a), exactly.
void GullTurnQuarters(int32_t quarters, float x, float z, float* outX, float* outZ) {
    switch (quarters & 3) {
        case 0: *outX = x, *outZ = z; break;
        case 1: *outX = z, *outZ = -x; break;
        case 2: *outX = -x, *outZ = -z; break;
        default: *outX = -z, *outZ = x; break;
    }
}

// The gull model's nodes (the walk stops at kGullMaxNodes; 0 for a node or
// model outside the data module, unless a test supplied the tree).
uint32_t GullTreeNodes(const VxObject* root, bool checked) {
    const VxObject* stack[kGullMaxNodes];
    uint32_t top = 0, n = 0;
    const VxObject* node = root;
    while (node != nullptr || top > 0) {
        if (node == nullptr) node = stack[--top];
        if (checked && (!InsideDataModule(node, sizeof *node) ||
                        (node->model.get() != nullptr && !InsideDataModule(node->model.get(), sizeof(int32_t)))))
            return 0;
        if (++n >= kGullMaxNodes) return 0;
        if (node->child.get() != nullptr) {
            if (node->sibling.get() != nullptr) stack[top++] = node->sibling.get();
            node = node->child.get();
        } else {
            node = node->sibling.get();
        }
    }
    return n;
}

// The gull's look this frame: the tree, its motion (null: the tree's own
// pose) and its texture list.
struct GullLook {
    VxObject* tree;
    const VxMotion* motion;
    VxTexlist* texlist;
};

GullLook GullTakeLook() {
    GullLook look{};
    look.tree = Stg10Node(Stg10Data::Gull);
    const bool treeGiven = Stg10DataOverride[int(Stg10Data::Gull)] != nullptr;
    const uint32_t nodes = look.tree != nullptr ? GullTreeNodes(look.tree, !treeGiven) : 0;
    if (look.tree != nullptr && nodes == 0) {
        Stg10SayOnce("stage 10: the gull model is not a sound tree: the gulls draw as plain boxes\n");
        look.tree = nullptr;
    }
    if (look.tree == nullptr) return look;
    const auto* motion = static_cast<const VxMotion*>(Stg10Record(Stg10Data::GullMotion, sizeof(VxMotion)));
    if (motion != nullptr) {
        const bool sound = Stg10DataOverride[int(Stg10Data::GullMotion)] != nullptr ||
                           (!treeGiven && motion->frameCount != 0 && MotionKeysInsideDataModule(motion, nodes));
        if (sound) look.motion = motion;
        else Stg10SayOnce("stage 10: the gull wing-beat motion does not fit the gull model: the gulls do not flap\n");
    }
    look.texlist = Stg10Texlist(Stg10Data::GullTexlist);
    return look;
}

void GullDraw(const GullLook& look, const Gull& g) {
    if (look.tree == nullptr) {
        DrawCarBox(kGullPlainHalfWidth, kGullPlainHalfHeight, kGullPlainHalfLength, kGullPlainColour, 0xFFFFFFFFu);
        return;
    }
    if (look.motion != nullptr) vxDrawMotionPalette(look.motion, look.tree, g.flapFrame);
    else vxDrawMeshObject(look.tree);
}

}  // namespace

GullFlock* GullFlockOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<GullFlock*>(task->velocityWork) : nullptr;
}

void RetargetGull(const Task* flock, Gull* gull) {
    if (flock == nullptr || flock->objectWork == nullptr || gull == nullptr) return;
    const VxVector& s = flock->objectWork->scale;
    const float y = GullSpread(1.0f) * s.y;
    const float across = GullSpread(kGullTargetAcross) * s.z;
    const int32_t quarters = crt::FloatToInt(GullUnit() * 16.0f);
    float x = 0.0f, z = 0.0f;
    GullTurnQuarters(quarters, 0.0f, across, &x, &z);
    gull->target = {x, y, z};
    gull->wingPower += kGullRetargetPower + GullUnit() * kGullRetargetPower;
    gull->retarget = kGullRetargetLeast + crt::FloatToInt(GullUnit() * kGullRetargetSpread);
}

int32_t SteerGull(Gull* g) {
    if (g == nullptr) return 0;
    VxVector d = VecSub(g->target, g->position);
    const VxVector& v = g->velocity;
    int32_t roll;
    if (v.x * v.x + v.z * v.z > kGullLeastHeading) {
        const int32_t heading = GullAngleOf(v.x, v.z);
        int32_t turn = GullWrapDelta(heading, GullAngleOf(d.x, d.z));
        if (turn > kGullMaxTurn || turn < -kGullMaxTurn) {
            turn = GullClamp(turn, kGullMaxTurn);
            const float horizontal = std::sqrt(d.x * d.x + d.z * d.z);
            const int32_t a = heading + turn;
            d.x = horizontal * vxSin(a);
            d.z = horizontal * vxCos(a);
        }
        roll = -turn;
    } else {
        // Hovering: no heading to turn from; the steering stays level and
        // the bank dies away.
        d.y = 0.0f;
        roll = crt::FloatToInt(float(g->roll) * kGullRollDecay);
    }
    const float length = VecLength(d);
    if (length > kGullLeastSteer) {
        d = VecScale(d, g->wingPower / length);
        d.y *= d.y > 0.0f ? kGullClimbShare : kGullDiveShare;
        g->velocity = VecAdd(g->velocity, d);
    }
    return roll;
}

void StepGull(const Task* flock, Gull* g) {
    if (g == nullptr) return;
    // 1. The wing beat.
    float step = g->wingPower * kGullFlapRate;
    if (g->flapFrame > 1.0f && step < kGullFlapLeastStep) step = kGullFlapLeastStep;
    g->flapFrame += step;
    while (g->flapFrame > kGullLastFlapFrame) g->flapFrame -= kGullLastFlapFrame;
    // 2. How much nearer the next step would bring it.
    const float approach =
        VecDistance(g->position, g->target) - VecDistance(VecAdd(g->position, g->velocity), g->target);
    // 3. A running flap.
    if (g->flap > 0) {
        --g->flap;
        g->wingPower += kGullFlapPower;
    }
    // 4. A new flap when it is losing speed, or a glide.
    if (approach < kGullSlowApproach && GullUnit() < kGullFlapChance && g->flap == 0) {
        g->flap = kGullFlapLeast + crt::FloatToInt(GullUnit() * kGullFlapSpread);
    } else {
        g->velocity = VecScale(g->velocity, kGullGlideDamping);
    }
    // 5.-8. Sink, steer, move, held to the top speed.
    g->velocity.y -= kGullSink;
    const int32_t rollWanted = SteerGull(g);
    g->wingPower *= kGullPowerDecay;
    g->position = VecAdd(g->position, g->velocity);
    const float speed = VecLength(g->velocity);
    if (speed > kGullMaxSpeed) g->velocity = VecScale(g->velocity, kGullMaxSpeed / speed);
    // 9. A new target on arrival or when the time has run out.
    if (VecDistance(g->position, g->target) < kGullArriveDistance || g->retarget-- <= 0) {
        RetargetGull(flock, g);
        g->flap = crt::FloatToInt(GullUnit() * kGullRetargetFlapSpread);
    }
    // 10. The attitude follows the flight.
    int32_t pitchWanted = g->pitch, yawWanted = g->yaw;
    const VxVector& v = g->velocity;
    if (VecLength(v) > kGullLeastSpeed) {
        const float horizontal = std::sqrt(v.x * v.x + v.z * v.z);
        pitchWanted = GullClamp(GullAngleOf(v.y, horizontal), kGullPitchLimit);
        yawWanted = GullAngleOf(v.x, v.z);
    }
    g->pitch = GullToward(g->pitch, pitchWanted);
    g->yaw = GullToward(g->yaw, yawWanted);
    g->roll = GullToward(g->roll, rollWanted);
}

void ObjectGullFlock(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (SceneryRangeOut(task)) return;
    ObjectWork* o = task->objectWork;
    const int32_t count = (o->ang.x & 0xFF) + 1;
    auto* w = static_cast<GullFlock*>(AllocTagged(sizeof(GullFlock), kGullSource, __LINE__));
    Gull* gulls = w != nullptr
                      ? static_cast<Gull*>(CallocTagged(uint32_t(count), uint32_t(sizeof(Gull)), kGullSource, __LINE__))
                      : nullptr;
    if (gulls == nullptr) {
        if (w != nullptr) FreeTagged(w, kGullSource, __LINE__);
        FreeTask(task);
        return;
    }
    *w = GullFlock{gulls, count};
    FreeTaskVelocityWork(task);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    const VxVector& s = o->scale;
    for (int32_t i = 0; i < count; ++i) {
        Gull& g = gulls[i];
        RetargetGull(task, &g);
        g.position.x = GullSpread(kGullStartSpread) * s.x;
        g.position.y = GullSpread(kGullStartSpread) * s.y;
        g.position.z = GullSpread(kGullStartSpread) * s.z;
        g.velocity.x = GullSpread(kGullStartSpeed);
        g.velocity.y = GullSpread(kGullStartSpeed);
        g.velocity.z = GullSpread(kGullStartSpeed);
        g.retarget += kGullStartDelay;
        g.wingPower += GullUnit() * kGullStartPower;
    }
    task->exec = &GullFlockExec;
    task->display = &GullFlockDisplay;
    task->destructor = &GullFlockDestructor;
}

void GullFlockExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (SceneryRangeOut(task)) return;
    ObjectWork* o = task->objectWork;
    int32_t stored = o->ang.x & 0xFF;
    o->ang.x = stored > kGullStoredAngleCap ? kGullStoredAngleCap : stored;
    if (GullUnit() < kGullCryChance) {
        const VxVector& s = o->scale;
        const float x = GullSpread(1.0f) * s.x;
        const float y = GullSpread(1.0f) * s.y;
        const float z = GullSpread(1.0f) * s.z;
        // Turned by the flock's yaw: x' = x cos a + z sin a, z' = z cos a - x sin a.
        const float c = vxCos(o->ang.y), n = vxSin(o->ang.y);
        const VxVector at{o->pos.x + x * c + z * n, o->pos.y + y, o->pos.z + z * c - x * n};
        PlaySoundEffectAt(&at, kGullEffectCry, SoundOwnerKey(o), 0, 0);
    }
    GullFlock* w = GullFlockOf(task);
    if (w == nullptr || w->gulls == nullptr) return;
    for (int32_t i = 0; i < w->count; ++i) StepGull(task, &w->gulls[i]);
}

void GullFlockDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const GullFlock* w = GullFlockOf(task);
    if (o == nullptr || w == nullptr || w->gulls == nullptr) return;
    const GullLook look = GullTakeLook();
    if (look.texlist != nullptr) vxSetTexlist(look.texlist);
    for (int32_t i = 0; i < w->count; ++i) {
        const Gull& g = w->gulls[i];
        const VxVector at = VecAdd(o->pos, g.position);
        VxVector view{};
        vxMatrixTransform(nullptr, &view, &at, 0);
        if (view.z > kGullDrawDepth) continue;
        if (vxPushMatrix() == 0) return;
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, at.x, at.y, at.z);
        vxRotateY(m, g.yaw);
        vxRotateX(m, -(g.pitch + kGullPitchTrim));
        vxRotateZ(m, g.roll);
        GullDraw(look, g);
        vxPopMatrix();
    }
}

void GullFlockDestructor(Task* task) {
    GullFlock* w = GullFlockOf(task);
    if (w == nullptr) return;
    if (w->gulls != nullptr) FreeTagged(w->gulls, kGullSource, __LINE__);
    FreeTagged(w, kGullSource, __LINE__);
    task->velocityWork = nullptr;
}
