#include "src/stg34/o_time_switch.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_dlist.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "src/land/c_colli.h"
#include "src/enemy/enemy.h"
#include "src/player/key_anim.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/object/ef_tint.h"
#include "src/player/player.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/car_crash.h"
#include "src/stagecommon/traffic.h"
#include "src/stg34/last_kit_objects.h"
#include "src/stg34/o_laser.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/kernel/say_once.h"

CountDownState CountDown = {0, 0, 0, 0, 0, 255, nullptr};

namespace {

constexpr const char* kTimeSwitchSource = "o_time_switch";
constexpr float kSpring = 0.01875f;  // 0.125 x 0.15
constexpr float kDamping = 0.95f;
constexpr float kPushGain = 0.2f;
constexpr float kMaxSpeed = 25.0f;
constexpr float kMaxOffset = 8.0f;
constexpr float kTriggerDistance = 0.8f;
constexpr float kLowestY = -0.04f;
constexpr float kPlayerLift = 7.5f;
constexpr float kStickZone = 20.0f;
constexpr uint32_t kTimeSwitchDrawControl = 0x2400u;
constexpr uint32_t kTimeSwitchPlainTint = 0xFFFFFFFFu;
constexpr uint32_t kTimeSwitchPlainColour = 0xFF707078u;
constexpr uint32_t kPlainStickColour = 0xFFB0B0B8u;
constexpr uint16_t kHitFlag = 0x4;

// Switches alive: when the last one ends the countdown stops with it, so its
// manager cannot set the freeze again after the destructor cleared it.
int32_t gLiveSwitches = 0;

float Length(const VxVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

VxObject* TimeSwitchModel(TimeSwitchData which) {
    VxObject* m = FindStageModelNode(TimeSwitchDataName(which));
    static bool said = false;
    if (m == nullptr && which == TimeSwitchData::Ball)
        SayOnce(said, "time switch: no models; it draws as plain shapes\n");
    return m;
}

int32_t RangeOut(Task* task) { return CheckRangeOutDefault(task); }

bool PlayerZeroNear(const ObjectWork* o) {
    const ObjectWork* p = PlayerObjectWorks[0];
    if (p == nullptr) return false;
    const float dx = p->pos.x - o->pos.x, dy = p->pos.y - o->pos.y, dz = p->pos.z - o->pos.z;
    return dx * dx + dy * dy + dz * dz <= kTimeSwitchReachSquared;
}

// The switch's frame: the placement's position and its y, x, z turns.
void SwitchMatrix(const ObjectWork* o, VxMatrix* m) {
    vxIdentityMatrix(m);
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    vxRotateX(m, o->ang.x);
    vxRotateZ(m, o->ang.z);
}

// A world point in the switch's frame.
VxVector ToSwitchFrame(const ObjectWork* o, const VxVector& p) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateZ(&m, -o->ang.z);
    vxRotateX(&m, -o->ang.x);
    vxRotateY(&m, -o->ang.y);
    const VxVector d = {p.x - o->pos.x, p.y - o->pos.y, p.z - o->pos.z};
    VxVector out{};
    vxMatrixTransform(&m, &out, &d, 1);
    return out;
}

float PlayerRadius(int32_t player) {
    const ObjectWork* o = PlayerObjectWorks[player];
    if (o != nullptr && o->collision != nullptr && o->collision->radius > 0.0f) return o->collision->radius;
    if (PlayerWorks[player] != nullptr) return PlayerWorks[player]->physics.bodyRadius;
    return 0.0f;
}

// Where player `player` pushes the ball centre b to (b itself when he does
// not touch it); false when the player is absent.
bool PushedCentre(const ObjectWork* o, int32_t player, const VxVector& b, VxVector* out) {
    const ObjectWork* p = PlayerObjectWorks[player];
    if (p == nullptr) return false;
    const VxVector at = ToSwitchFrame(o, {p->pos.x, p->pos.y + kPlayerLift, p->pos.z});
    const float r = PlayerRadius(player) - 1.5f + 5.0f;
    const VxVector e = {at.x - b.x, at.y - b.y, at.z - b.z};
    // The part of e that counts: all of it above the centre; below it the
    // height counts only beyond the stick zone.
    VxVector counted = e;
    if (e.y <= 0.0f) {
        const float below = -e.y - kStickZone;
        counted.y = below > 0.0f ? -below : 0.0f;
    }
    const float d = Length(counted);
    *out = b;
    if (d > 0.0f && d <= r) {
        const float k = r / d;
        // The player ends at distance r along the counted part; the slack
        // height inside the zone keeps the centre's height.
        out->x = at.x - counted.x * k;
        out->y = at.y - (counted.y * k + (e.y - counted.y));
        out->z = at.z - counted.z * k;
    }
    return true;
}

void SetStickAngles(TimeSwitchWork* w) {
    VxVector s = {w->offset.x, w->offset.y + kTimeSwitchStickTop, w->offset.z};
    const float len = Length(s);
    if (len > kMaxOffset) {
        const float k = kMaxOffset / len;
        s = {s.x * k, s.y * k, s.z * k};
    }
    VectorToAnglesZY(&w->stickAngleA, s.x, s.y, s.z, &w->stickAngleB);
}

// The ball's world position.
VxVector BallPosition(const ObjectWork* o, const TimeSwitchWork* w) {
    VxMatrix m;
    SwitchMatrix(o, &m);
    const VxVector local = {w->offset.x, w->offset.y + kTimeSwitchStickTop, w->offset.z};
    VxVector out{};
    vxMatrixTransform(&m, &out, &local, 1);
    return out;
}

void PlayTick(Task* manager) {
    const uint32_t owner = SoundOwnerKey(manager);
    PlaySoundEffect(kTimeSwitchTickEffect, owner, 0, 0);
    SetSoundEffectVolume(127, kTimeSwitchTickEffect, owner);
}

void ManagerDestroy(Task* task) {
    if (CountDown.manager == task) CountDown.manager = nullptr;
}

float BallSize(const Task* task) {
    const Task* ball = task->child;
    if (ball == nullptr || ball->objectWork == nullptr) return 1.0f;
    return ball->objectWork->scale.x;
}

}  // namespace

TimeSwitchWork* TimeSwitchWorkOf(Task* task) {
    return task != nullptr ? reinterpret_cast<TimeSwitchWork*>(task->userWork) : nullptr;
}

int32_t TimeSwitchLength(float scaleZ) {
    if (!std::isfinite(scaleZ) || scaleZ < 1.0f) return 0;
    if (scaleZ >= static_cast<float>(kTimeSwitchMaxLength)) return kTimeSwitchMaxLength;
    return crt::FloatToInt(scaleZ);
}

int32_t CountDownTickDelay(int32_t remaining, int32_t toggle) {
    const int32_t t = remaining - 40;
    if (t <= 0) return 1;
    const float rate = toggle != 0 ? 0.06f : 0.04f;
    return 1 + crt::FloatToInt(rate * static_cast<float>(t));
}

uint32_t TimeSwitchBallColour(uint8_t flash) {
    const float k = static_cast<float>(flash) / 255.0f;
    uint32_t out = 0xff000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const float a = static_cast<float>((kTimeSwitchBallDim >> shift) & 0xff);
        const float b = static_cast<float>((kTimeSwitchBallLit >> shift) & 0xff);
        const int32_t c = crt::FloatToInt(a + (b - a) * k);
        out |= static_cast<uint32_t>(c < 0 ? 0 : c > 255 ? 255 : c) << shift;
    }
    return out;
}

void StartCountDownTimerManager() {
    if (CountDown.manager == nullptr) {
        Task* t =
            CreateTaskWithWorks(kTaskWorkObject, 2, CountDownTimerManagerTaskExec, "CountDownTimerManagerTaskExec");
        if (t == nullptr) return;  // the next switch load tries again
        t->destructor = ManagerDestroy;
        CountDown.manager = t;
    }
    CountDown.remaining = 0;
    CountDown.previous = 0;
    CountDown.tickDelay = 0;
    CountDown.toggle = 0;
    CountDown.flash = 255;
}

void CountDownTimerManagerTaskExec(Task* task) {
    CountDownState& s = CountDown;
    if (s.remaining != s.previous) {
        // A switch (re)started the count.
        PlayTick(task);
        s.toggle = 1;
        s.flash = 255;
        s.tickDelay = CountDownTickDelay(s.remaining, s.toggle);
    } else if (s.remaining > 0 && s.tickEnable != 0) {
        if (s.tickDelay > 0) {
            --s.tickDelay;
        } else {
            if (s.toggle == 0) {
                s.toggle = 1;
                s.flash = 255;
            } else {
                PlayTick(task);
                s.toggle = 0;
            }
            s.tickDelay = CountDownTickDelay(s.remaining, s.toggle);
        }
    }
    if (s.remaining > 0) {
        if (s.tickEnable != 0) {
            --s.remaining;
            if (s.remaining == 0) {
                PlaySoundEffect(kTimeSwitchEndEffect, SoundOwnerKey(task), 0, 0);
                if (s.toggle != 0) PlayTick(task);
                s.toggle = 0;
            }
        }
        WorldFreeze = 2;
    } else {
        s.tickDelay = 0;
        WorldFreeze = 0;
    }
    s.previous = s.remaining;
    if (s.toggle == 0) s.flash = s.flash >= 50 ? static_cast<uint8_t>(s.flash - 30) : 20;
}

void ObjectTimeSwitch(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (RangeOut(task)) return;
    if (CountDown.manager == nullptr) StartCountDownTimerManager();
    auto* w = static_cast<TimeSwitchWork*>(CallocTagged(1, sizeof(TimeSwitchWork), kTimeSwitchSource, __LINE__));
    if (w == nullptr) {
        task->exec = FreeTask;
        return;
    }
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    ++gLiveSwitches;
    task->destructor = ObjectTimeSwitchDestroy;
    task->display = ObjectTimeSwitchDisplay;
    task->display3 = ObjectTimeSwitchDisplay3;
    ObjectWork* o = task->objectWork;
    o->character = 0;  // the settle counter
    SetStickAngles(w);
    CollisionShape shape{};
    shape.form = kShapeTiltedCylinder;
    shape.classMask = 0x77;
    shape.strength = 0x0c;
    shape.flags = 0x2000;
    shape.centre = {0.0f, 1.0f, 0.0f};
    shape.a = 5.0f;
    shape.b = 1.0f;
    CollisionInit(task, &shape, 1, 4);
    o->action = 1;
    task->exec = ObjectTimeSwitchRun;
    if (Task* ball = CreateChildTask(kTaskWorkObject, TimeSwitchBallTarget, task)) {
        ball->objectWork->pos = BallPosition(o, w);
        ball->objectWork->scale = {1.0f, 1.0f, 1.0f};
    }
}

void ObjectTimeSwitchRun(Task* task) {
    ObjectWork* o = task->objectWork;
    if (PlayerZeroNear(o)) TimeSwitchBallPhysics(task);
    if (o->ang.x == 0 && o->ang.z == 0) CollisionRegister(task);
}

void TimeSwitchBallPhysics(Task* task) {
    ObjectWork* o = task->objectWork;
    TimeSwitchWork* w = TimeSwitchWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    VxVector& q = w->offset;
    VxVector& v = w->velocity;
    VxVector c = {q.x + v.x, q.y + v.y, q.z + v.z};
    const float len = Length(c);
    if (len > 0.001f) {
        v.x -= kSpring * c.x;
        v.y -= kSpring * c.y;
        v.z -= kSpring * c.z;
    }
    if (len < 1.0f && v.x * v.x + v.y * v.y + v.z * v.z < 0.25f && o->character > 0) {
        if (--o->character == 0) CountDown.tickEnable = 1;
    }
    if (len > kTriggerDistance) {
        o->character = kTimeSwitchSettleFrames;
        CountDown.remaining = TimeSwitchLength(o->scale.z);
        CountDown.tickEnable = 0;
    }
    if (len > kMaxOffset) {
        const float k = kMaxOffset / len;
        c = {c.x * k, c.y * k, c.z * k};
    }
    if (c.y < kLowestY) c.y = kLowestY;
    v = {v.x * kDamping, v.y * kDamping, v.z * kDamping};

    const VxVector b = {c.x, c.y + kTimeSwitchStickTop, c.z};
    VxVector sum = {0.0f, 0.0f, 0.0f};
    int32_t count = 0;
    for (int32_t player = 0; player < 2; ++player) {
        VxVector pushed;
        if (!PushedCentre(o, player, b, &pushed)) continue;
        sum.x += pushed.x;
        sum.y += pushed.y;
        sum.z += pushed.z;
        ++count;
    }
    const VxVector p = count > 0 ? VxVector{sum.x / count, sum.y / count, sum.z / count} : b;
    v.x += kPushGain * (p.x - b.x);
    v.y += kPushGain * (p.y - b.y);
    v.z += kPushGain * (p.z - b.z);
    const float speed = Length(v);
    if (speed > kMaxSpeed) {
        const float k = kMaxSpeed / speed;
        v = {v.x * k, v.y * k, v.z * k};
    }
    q = {p.x, p.y - kTimeSwitchStickTop, p.z};
    if (q.y < kLowestY) q.y = kLowestY;
    SetStickAngles(w);
}

void TimeSwitchBallTarget(Task* task) {
    task->exec = TimeSwitchBallTargetExec;
    task->destructor = EnemyCommonDestructor;
    CollisionShape shape{};
    shape.form = kShapeSphere;
    shape.classMask = 0x70;
    shape.flags = 0x800000;
    shape.a = 3.0f;
    CollisionInit(task, &shape, 1, 2);
    TimeSwitchBallTargetExec(task);
}

void TimeSwitchBallTargetExec(Task* task) {
    ObjectWork* o = task->objectWork;
    Task* sw = task->parent;
    if (o == nullptr || sw == nullptr || sw->objectWork == nullptr) return;
    const TimeSwitchWork* w = TimeSwitchWorkOf(sw);
    if (w == nullptr) return;
    o->pos = BallPosition(sw->objectWork, w);
    const float size = (vxCos(static_cast<int32_t>(StageFrameCounter * 512u)) + 1.0f) * 3.0f / 2.0f;
    o->scale = {size, size, size};
    if ((o->flags & kHitFlag) != 0) {
        o->flags = static_cast<uint16_t>(o->flags & ~kHitFlag);
        CreateFlashKindEx(o->pos.x, o->pos.y, o->pos.z, 30.0f, 3, 20.0f);
        CountDown.remaining = TimeSwitchLength(sw->objectWork->scale.z);
        CountDown.tickEnable = 1;
    } else {
        CollisionRegister(task);
    }
}

void ObjectTimeSwitchDestroy(Task* task) {
    TimeSwitchWork* w = TimeSwitchWorkOf(task);
    if (w != nullptr) {
        FreeTagged(w, kTimeSwitchSource, __LINE__);
        task->userWork = nullptr;
        if (gLiveSwitches > 0 && --gLiveSwitches == 0) {
            // No switch left: the count ends with the last one.
            CountDown.remaining = 0;
            CountDown.previous = 0;
            CountDown.tickEnable = 0;
        }
    }
    WorldFreeze = 0;
}

void ObjectTimeSwitchDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    const TimeSwitchWork* w = TimeSwitchWorkOf(task);
    if (o == nullptr || w == nullptr || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    vxRotateX(m, o->ang.x);
    vxRotateZ(m, o->ang.z);
    VxDrawFlags |= kTimeSwitchDrawControl;
    if (PlayerZeroNear(o)) {
        if (VxObject* base = TimeSwitchModel(TimeSwitchData::Base)) epDrawObject(base);
        else DrawCarBox(5.0f, 0.5f, 5.0f, kTimeSwitchPlainColour, kTimeSwitchPlainTint);
        if (vxPushMatrix() != 0) {
            VxMatrix* sm = vxCurrentMatrix();
            vxRotateZ(sm, w->stickAngleB);
            vxRotateX(sm, w->stickAngleA);
            if (VxObject* stick = TimeSwitchModel(TimeSwitchData::Stick)) epDrawObject(stick);
            else DrawCarBox(0.4f, kTimeSwitchStickTop / 2.0f, 0.4f, kPlainStickColour, kTimeSwitchPlainTint);
            vxPopMatrix();
        }
    }
    // The ball: its colour follows the countdown's flash, it turns with the
    // frame counter and pulses with the ball child's size.
    const float size = BallSize(task);
    const uint32_t colour = TimeSwitchBallColour(CountDown.flash);
    if (vxPushMatrix() != 0) {
        VxMatrix* bm = vxCurrentMatrix();
        vxTranslate(bm, w->offset.x, w->offset.y + kTimeSwitchStickTop, w->offset.z);
        vxRotateY(bm, static_cast<int32_t>(StageFrameCounter * 256u));
        const float k = 0.5f + size / 6.0f;  // 0.5 to 1.5 of the model
        vxScale(bm, k, k, k);
        // The ball model's vertex colours all take the blend colour.
        if (VxObject* ball = TimeSwitchModel(TimeSwitchData::Ball); ball != nullptr && ball->model != nullptr) {
            // Not from the display-list cache: its copy keeps the colours of
            // the first draw.
            const uint8_t caching = DisplayListCacheEnabled;
            DisplayListCacheEnabled = 0;
            DrawMeshModelTinted(colour, ball->meshModel());
            DisplayListCacheEnabled = caching;
        } else {
            vxTranslate(bm, 0.0f, -2.0f, 0.0f);
            DrawCarBox(2.0f, 2.0f, 2.0f, colour, kTimeSwitchPlainTint);
        }
        vxPopMatrix();
        const int32_t turnA = static_cast<int32_t>(StageFrameCounter * static_cast<uint32_t>(-240));
        const int32_t turnB = static_cast<int32_t>(StageFrameCounter * static_cast<uint32_t>(-2));
        const TimeSwitchData rings[2] = {TimeSwitchData::RingA, TimeSwitchData::RingB};
        const int32_t turns[2] = {turnA, turnB};
        for (int i = 0; i < 2; ++i) {
            VxObject* ring = TimeSwitchModel(rings[i]);
            if (ring == nullptr || vxPushMatrix() == 0) continue;
            VxMatrix* rm = vxCurrentMatrix();
            vxTranslate(rm, w->offset.x, w->offset.y + kTimeSwitchStickTop, w->offset.z);
            vxRotateY(rm, turns[i]);
            epDrawObject(ring);
            vxPopMatrix();
        }
    }
    VxDrawFlags &= ~kTimeSwitchDrawControl;
    vxPopMatrix();
}

void ObjectTimeSwitchDisplay3(Task* task) {
    const ObjectWork* o = task->objectWork;
    const TimeSwitchWork* w = TimeSwitchWorkOf(task);
    VxObject* halo = TimeSwitchModel(TimeSwitchData::Halo);
    if (o == nullptr || w == nullptr || halo == nullptr || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    vxRotateX(m, o->ang.x);
    vxRotateZ(m, o->ang.z);
    vxTranslate(m, w->offset.x, w->offset.y + kTimeSwitchStickTop, w->offset.z);
    // The halo's shape motion at T modulo its frame count; without one (or
    // with no frames) the halo is drawn as it stands.
    const auto* shape = static_cast<const VxShapeMotion*>(FindStageData(TimeSwitchDataName(TimeSwitchData::HaloShape)));
    if (shape != nullptr && InsideDataModule(shape, sizeof *shape) && shape->frameCount != 0)
        DrawShapeMotionAdditive(halo, shape, static_cast<float>(StageFrameCounter % shape->frameCount));
    else DrawModelAdditive(halo);
    vxPopMatrix();
}
