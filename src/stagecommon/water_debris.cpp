// Water debris and streams: see water_debris.h.
#include "src/stagecommon/water_debris.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/sequence.h"
#include "src/kernel/world_freeze.h"
#include "src/object/set.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/water_currents.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_services.h"

VxTexlist* WaterMoteTexlist = nullptr;

namespace {

constexpr const char* kWaterDebrisSource = "..\\..\\src\\stagecommon\\water_debris";

// The currents' player actions: pushed (8) and falling (10).
constexpr uint8_t kDebrisPushAction = 8;
constexpr uint8_t kDebrisFallAction = 10;
// The hum: loop 5, heard within 75 of the current's surface.
constexpr int32_t kDebrisHumEffect = 5;
constexpr float kDebrisHearing = 75.0f;
constexpr float kDebrisLoudness = 1.2666667f;
// The motes' steps.
constexpr float kDebrisOvershoot = 25.0f;
constexpr float kDebrisRestart = 0.05f;
constexpr float kDebrisRise = 0.6f;
// The upstream's edge margin and its pull towards the cone's axis.
constexpr float kUpstreamMargin = 2.0f;
constexpr float kUpstreamPull = 2.5f;
constexpr float kUpstreamStillRise = 2.0f;
// A cone's divisor Y + K this near 0 counts as outside.
constexpr double kUpstreamDivisorLeast = 1e-6;
// The stream's lift while it pushes.
constexpr float kStreamLift = 0.067f;

Task*& DebrisSlot(Task* current) { return *reinterpret_cast<Task**>(&current->userWork); }

void SetBlend(uint32_t bits) {
    if (vxRenderState != nullptr) vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | bits;
}

void FreeCloudParts(MoteCloud* w) {
    if (w == nullptr) return;
    FreeTagged(w->motes, kWaterDebrisSource, __LINE__);
    FreeTagged(w->along, kWaterDebrisSource, __LINE__);
    FreeTagged(w, kWaterDebrisSource, __LINE__);
}

// A cloud record with `count` zeroed motes (and along-values); null with all
// of it freed when a part cannot be had.
MoteCloud* MakeCloud(int32_t count, bool along, float halfSize, Task** owner) {
    auto* w = static_cast<MoteCloud*>(CallocTagged(1, sizeof(MoteCloud), kWaterDebrisSource, __LINE__));
    if (w == nullptr) return nullptr;
    w->motes =
        static_cast<VxVector*>(CallocTagged(uint32_t(count), uint32_t(sizeof(VxVector)), kWaterDebrisSource, __LINE__));
    if (along)
        w->along =
            static_cast<float*>(CallocTagged(uint32_t(count), uint32_t(sizeof(float)), kWaterDebrisSource, __LINE__));
    if (w->motes == nullptr || (along && w->along == nullptr)) {
        FreeCloudParts(w);
        return nullptr;
    }
    w->count = count;
    w->owner = owner;
    w->halfSize = halfSize;
    return w;
}

// The pause byte: set while the game is paused.
bool Paused() { return PauseOwner != 0; }

const CameraState* CurrentCamera() {
    const int32_t v = CurrentViewportIndex == 1 ? 1 : 0;
    return CameraStates[v];
}

// The hum of a current: loop 5 for 10 frames, louder the nearer the camera.
void Hum(Task* task, const VxLine& axis, float surface) {
    const CameraState* camera = CurrentCamera();
    if (camera == nullptr) return;
    const float sq = PointSegmentDistanceSq(&axis, &camera->eye);
    const float d = (sq > 0.0f ? std::sqrt(sq) : 0.0f) - surface;
    if (!(d <= kDebrisHearing)) return;
    const uint32_t owner = SoundOwnerKey(task);
    PlaySoundEffectTimed(kDebrisHumEffect, owner, 1, 0, 10);
    SetSoundEffectVolume(crt::FloatToInt((kDebrisHearing - d) * kDebrisLoudness - kDebrisHearing), -1, owner);
}

// The player's motion has just begun a new cycle.
bool MotionJustStarted() {
    const PlayerWork* pw = PlayerWorks[0];
    return pw != nullptr && !(pw->motion.previousFrame > 0.0f) && pw->motion.frame > 0.0f;
}

void StartSlightVibration() { CreateVibSlight(0); }

int32_t HeldCount(double n) {
    if (!(n >= 1.0)) return 1;
    if (n >= double(kWaterMotesMost)) return kWaterMotesMost;
    return crt::DoubleToInt(n);
}

Task* MakeDebrisChild(int32_t count, Task* parent, Task** ownerSlot, TaskCallback exec, bool along) {
    if (parent == nullptr || parent->objectWork == nullptr) return nullptr;
    if (count < 1) count = 1;
    if (count > kWaterMotesMost) count = kWaterMotesMost;
    Task* t = CreateChildTask(kTaskWorkObject, exec, parent);
    if (t == nullptr) return nullptr;
    if (t->objectWork == nullptr) {
        FreeTask(t);
        return nullptr;
    }
    MoteCloud* w = MakeCloud(count, along, kWaterStreamHalfSize, ownerSlot);
    if (w == nullptr) {
        FreeTask(t);
        return nullptr;
    }
    t->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    t->display3 = &water_debris::DebrisDisplay;
    t->destructor = &water_debris::DebrisDestructor;
    t->objectWork->pos = parent->objectWork->pos;
    t->objectWork->ang.y = parent->objectWork->ang.y;
    if (ownerSlot != nullptr) *ownerSlot = t;
    return t;
}

float ParentScaleY(const Task* task) {
    return task->parent != nullptr && task->parent->objectWork != nullptr ? task->parent->objectWork->scale.y : 0.0f;
}

}  // namespace

// ---- The shared pieces ----

float DebrisDriftSpeed(uint32_t frame) {
    return 0.06f * vxSin(int32_t((368u * frame) & 0xFFFFu)) + 0.08f * vxSin(int32_t((176u * frame) & 0xFFFFu)) +
           0.3f * vxSin(int32_t((21u * frame) & 0xFFFFu));
}

void DriftMoteCloud(VxVector* motes, int32_t count, const VxVector& delta, uint32_t frame, float radius) {
    if (motes == nullptr) return;
    const float g = std::fabs(DebrisDriftSpeed(frame));
    const int32_t h = crt::FloatToInt(static_cast<float>(frame) * 8.0f);
    VxMatrix turn;
    vxIdentityMatrix(&turn);
    const int32_t twice = int32_t(uint32_t(h) * 2u);
    if ((twice & 0xFFFF) != 0) vxRotateX(&turn, twice);
    if ((h & 0xFFFF) != 0) vxRotateZ(&turn, h);
    const VxVector up{0.0f, g, 0.0f};
    VxVector c;
    vxTransformVector(&up, &c, &turn);
    const float sx = delta.x + c.x, sy = delta.y + 0.5f * c.y, sz = delta.z + c.z;
    VxVector* p = motes;
    for (int32_t i = 0; i < count; ++i, ++p) {
        const float qx = p->x + sx, qy = p->y + sy, qz = p->z + sz;
        if (qx * qx + qy * qy + qz * qz > radius * radius) {
            MakeRandomDirectionVector(p, radius - crt::Rand01(), 1);
        } else {
            p->x = qx;
            p->y = qy;
            p->z = qz;
        }
    }
}

MoteCloud* MoteCloudOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<MoteCloud*>(task->velocityWork) : nullptr;
}

int32_t StreamMoteCount(float radius, float length) {
    const double r = double(radius) / 10.0;
    return HeldCount(double(length) / 10.0 * r * r * 0.9);
}

int32_t UpstreamMoteCount(float topRadius, float height) {
    const double r = double(topRadius) / 10.0;
    return HeldCount(double(height) / 10.0 * r * r * 0.5);
}

void RandomPointInColumn(VxVector* out, float height, float radius) {
    if (out == nullptr) return;
    out->y = height * crt::Rand01();
    const float d = 0.8f * radius * crt::Rand01();
    const int32_t a = crt::FloatToInt(65536.0f * crt::Rand01());
    out->x = d * vxSin(a);
    out->z = d * vxCos(a);
}

int32_t StreamInside(const ObjectWork* stream, const VxVector* point) {
    if (stream == nullptr || point == nullptr) return 0;
    const float radius = stream->scale.x, length = stream->scale.y;
    if (!(length > 0.0f)) return 0;
    const float dy = point->y - stream->pos.y;
    if (!(std::fabs(dy) <= radius)) return 0;
    // The axis runs from the origin along (-sin Y, 0, -cos Y).
    const float ux = -vxSin(stream->ang.y), uz = -vxCos(stream->ang.y);
    const float dx = point->x - stream->pos.x, dz = point->z - stream->pos.z;
    const float t = dx * ux + dz * uz;
    if (!(t > 0.0f && t < length)) return 0;
    const float ox = dx - ux * t, oz = dz - uz * t;
    return ox * ox + dy * dy + oz * oz < radius * radius ? 1 : 0;
}

int32_t InsideStream(const Task* stream) {
    const ObjectWork* p = PlayerObjectWorks[0];
    if (stream == nullptr || p == nullptr) return 0;
    return StreamInside(stream->objectWork, &p->pos);
}

float StreamStrengthAt(uint32_t frame, float distance, float length) {
    const float pulse = (vxCos(int32_t((frame * 1024u) & 0xFFFFu)) + 1.0f) * 0.125f + 0.75f;
    return pulse * (1.5f - distance / length) * 0.3f;
}

float StreamStrength(const ObjectWork* stream) {
    const ObjectWork* p = PlayerObjectWorks[0];
    if (stream == nullptr || p == nullptr || !(stream->scale.y != 0.0f)) return 0.0f;
    const float dx = p->pos.x - stream->pos.x, dz = p->pos.z - stream->pos.z;
    return StreamStrengthAt(GlobalFrameCounter, std::sqrt(dx * dx + dz * dz), stream->scale.y);
}

void FreeDebrisChild(Task* task) {
    if (task == nullptr) return;
    Task* child = DebrisSlot(task);
    DebrisSlot(task) = nullptr;
    if (child != nullptr) FreeTask(child);
}

// ---- The drifting cloud ----

namespace water_debris {

Task* StartMizugomi(Task** ownerSlot) {
    if (PlayerObjectWorks[0] == nullptr) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 1, &MizugomiExec, "MizugomiExec");
    if (task == nullptr) return nullptr;
    MoteCloud* w = MakeCloud(kWaterCloudMotes, false, kWaterCloudHalfSize, ownerSlot);
    if (w == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    task->display3 = &DebrisDisplay;
    task->destructor = &DebrisDestructor;
    ObjectWork* o = task->objectWork;
    GetPlayerCameraMidpoint(&o->pos);
    o->character = 0;
    o->action = 0;
    for (int32_t i = 0; i < w->count; ++i) MakeRandomDirectionVector(&w->motes[i], kWaterCloudRadius, 0);
    if (ownerSlot != nullptr) *ownerSlot = task;
    return task;
}

void MizugomiExec(Task* task) {
    ObjectWork* o = task->objectWork;
    MoteCloud* w = MoteCloudOf(task);
    if (o == nullptr || w == nullptr || PlayerTasks[0] == nullptr || PlayerObjectWorks[0] == nullptr) {
        FreeTask(task);
        return;
    }
    if (Paused()) return;
    VxVector m;
    GetPlayerCameraMidpoint(&m);
    const VxVector d{o->pos.x - m.x, o->pos.y - m.y, o->pos.z - m.z};
    o->pos = m;
    if (o->action == 1) return;
    DriftMoteCloud(w->motes, w->count, d, StageFrameCounter, kWaterCloudRadius);
}

void DebrisDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    const MoteCloud* w = MoteCloudOf(task);
    if (o == nullptr || w == nullptr || o->action != 0 || w->count <= 0) return;
    vxFogSettings.enable = 0;
    vxApplyFog();
    if (vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
        SetBlend(kWaterMoteAdditive);
        if (WaterMoteTexlist != nullptr) {
            vxSetTexlist(WaterMoteTexlist);
            vxSetTextureNum(0);
        }
        BeginBillboardDraw(1);
        DrawBillboardArray(w->motes, w->count, 0.0f, w->halfSize, w->halfSize, kWaterMoteColour);
        vxPopMatrix();
    }
    SetBlend(kWaterMotePlain);
    vxFogSettings.enable = 1;
    vxApplyFog();
}

void DebrisDestructor(Task* task) {
    MoteCloud* w = MoteCloudOf(task);
    // The slot first: nothing reads the record once it is gone.
    task->velocityWork = nullptr;
    if (w == nullptr) return;
    if (w->owner != nullptr && *w->owner == task) *w->owner = nullptr;
    FreeCloudParts(w);
}

}  // namespace water_debris

// ---- "STREAM" ----

Task* CreateStreamDebris(int32_t count, Task* parent, Task** ownerSlot) {
    Task* t = MakeDebrisChild(count, parent, ownerSlot, &StreamDebrisExec, true);
    if (t == nullptr) return nullptr;
    const ObjectWork* o = parent->objectWork;
    MoteCloud* w = MoteCloudOf(t);
    for (int32_t i = 0; i < w->count; ++i)
        MakeStreamSpeck(&w->motes[i], o->ang.y, o->scale.y, o->scale.x, &w->along[i]);
    return t;
}

Task* CurrentDebrisOf(const Task* current) {
    return current != nullptr ? reinterpret_cast<Task*>(current->userWork) : nullptr;
}

void ObjectStream(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    task->exec = &StreamExec;
    task->display = &EmptyFunction;
    task->destructor = &FreeDebrisChild;
    DebrisSlot(task) = nullptr;
    if (CheckRangeOutDefault(task) != 0) return;
    const ObjectWork* o = task->objectWork;
    if (PlayerTasks[0] != nullptr) CreateStreamDebris(StreamMoteCount(o->scale.x, o->scale.y), task, &DebrisSlot(task));
}

void StreamExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    const ObjectWork* o = task->objectWork;
    ObjectWork* p = PlayerObjectWorks[0];
    PlayerWork* pw = PlayerWorks[0];
    PlayerVelocityWork* vw = PlayerVelocityWorks[0];
    if (p != nullptr && pw != nullptr && vw != nullptr && InsideStream(task) != 0) {
        const float s = StreamStrength(o);
        RequestObjectAction(p, kDebrisPushAction);
        PlayerVelocity* v = PlayerVelocityOf(vw);
        v->push.x += -s * vxSin(o->ang.y);
        v->push.y += kStreamLift;
        v->push.z += -s * vxCos(o->ang.y);
        pw->localSpeed.y = 0.0f;
        if (p->action == kDebrisFallAction && MotionJustStarted()) StartSlightVibration();
    }
    if (!Paused()) {
        const float length = o->scale.y;
        const VxLine axis = {o->pos, {-vxSin(o->ang.y) * length, 0.0f, -vxCos(o->ang.y) * length}};
        Hum(task, axis, o->scale.x);
    }
}

void StreamDebrisExec(Task* task) {
    ObjectWork* o = task->objectWork;
    MoteCloud* w = MoteCloudOf(task);
    if (o == nullptr || w == nullptr || w->along == nullptr || Paused()) return;
    const float length = ParentScaleY(task);
    const float sa = vxSin(o->ang.y), ca = vxCos(o->ang.y);
    for (int32_t i = 0; i < w->count; ++i) {
        VxVector& m = w->motes[i];
        float& d = w->along[i];
        const float v = -(1.0f + crt::Rand01());
        d += v;
        m.x += sa * v;
        m.z += ca * v;
        const float far = std::fabs(d);
        if ((far > length && crt::Rand01() < kDebrisRestart) || far > length + kDebrisOvershoot) {
            m.x -= d * sa;
            m.z -= d * ca;
            d = 0.0f;
        }
    }
}

// ---- "UPSTREAM" ----

Task* CreateUpstreamDebris(int32_t count, Task* parent, Task** ownerSlot) {
    Task* t = MakeDebrisChild(count, parent, ownerSlot, &UpstreamDebrisExec, false);
    if (t == nullptr) return nullptr;
    const ObjectWork* o = parent->objectWork;
    MoteCloud* w = MoteCloudOf(t);
    for (int32_t i = 0; i < w->count; ++i) RandomPointInColumn(&w->motes[i], o->scale.y, o->scale.x);
    return t;
}

int32_t InsideUpstream(const ObjectWork* o, const VxVector& point) {
    if (o == nullptr) return 0;
    const float Y = o->pos.y, y = point.y;
    if (!(y >= Y - kUpstreamMargin && y <= Y + o->scale.y + kUpstreamMargin)) return 0;
    const float dx = point.x - o->pos.x, dz = point.z - o->pos.z;
    const float h = std::sqrt(dx * dx + dz * dz);
    if (o->scale.x == o->scale.z) return h < o->scale.x ? 1 : 0;
    // The object's absolute height enters the ratio; a divisor at 0 is outside.
    const double k = double(o->scale.x) * double(o->scale.y) / (double(o->scale.x) - double(o->scale.z));
    const double divisor = double(Y) + k;
    if (!(std::fabs(divisor) >= kUpstreamDivisorLeast)) return 0;
    return double(h) < double(o->scale.x) * (divisor - double(y)) / divisor ? 1 : 0;
}

float UpstreamStrengthAt(uint32_t frame, float rise, float height) {
    const float pulse = (vxCos(int32_t((frame * 1024u) & 0xFFFFu)) + 1.0f) * 0.25f + 0.5f;
    return pulse * ((1.5f - rise / height) * 0.175f);
}

void ObjectUpstream(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    task->exec = &UpstreamExec;
    task->display = &EmptyFunction;
    task->destructor = &FreeDebrisChild;
    DebrisSlot(task) = nullptr;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    if (PlayerTasks[0] != nullptr)
        CreateUpstreamDebris(UpstreamMoteCount(o->scale.z, o->scale.y), task, &DebrisSlot(task));
    o->ang.z = 0;
    const ObjectWork* p = PlayerObjectWorks[0];
    const float at = p != nullptr ? p->pos.y : 0.0f;
    std::memcpy(&task->spare[0], &at, sizeof at);
}

void UpstreamExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    const ObjectWork* p = PlayerObjectWorks[0];
    if (p != nullptr && InsideUpstream(o, p->pos) != 0) {
        if (o->ang.z == 0) Vibrate(0, kUpstreamVibrateStrength, 0, kUpstreamVibrateStrength);
        o->ang.z = 1;
        const float s = UpstreamStrengthAt(GlobalFrameCounter, p->pos.y - o->pos.y, o->scale.y);
        if (o->scale.x == o->scale.z) {
            PushPlayerToAction8(0, 0.0f, s, 0.0f);
        } else {
            const float k = o->scale.x * o->scale.y / (o->scale.x - o->scale.z);
            VxVector n{o->pos.x - p->pos.x, o->pos.y + k - p->pos.y, o->pos.z - p->pos.z};
            const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            if (len > 0.0f && n.y != 0.0f) {
                n = {n.x / len, n.y / len, n.z / len};
                PushPlayerToAction8(0, kUpstreamPull * s * n.x / n.y, s, kUpstreamPull * s * n.z / n.y);
            } else {
                PushPlayerToAction8(0, 0.0f, s, 0.0f);
            }
        }
        float at = 0.0f;
        std::memcpy(&at, &task->spare[0], sizeof at);
        if (p->pos.y - at < kUpstreamStillRise && p->action == kDebrisFallAction && MotionJustStarted())
            StartSlightVibration();
    } else {
        o->ang.z = 0;
    }
    if (!Paused() && (o->ang.x & 1) != 0) {
        const VxLine axis = {o->pos, {0.0f, o->scale.y, 0.0f}};
        Hum(task, axis, o->scale.z);
    }
}

void UpstreamDebrisExec(Task* task) {
    MoteCloud* w = MoteCloudOf(task);
    if (task->objectWork == nullptr || w == nullptr || Paused()) return;
    const float height = ParentScaleY(task);
    for (int32_t i = 0; i < w->count; ++i) {
        VxVector& m = w->motes[i];
        m.y += kDebrisRise + kDebrisRise * crt::Rand01();
        if ((m.y > height && crt::Rand01() < kDebrisRestart) || m.y > height + kDebrisOvershoot) m.y = 0.0f;
    }
}
