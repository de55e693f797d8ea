#include "src/stg26/robot.h"

#include <cmath>
#include <cstring>
#include <string>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/landcoll.h"
#include "src/land/pathctrl.h"
#include "src/object/plain_box.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/draw_additive.h"
#include "src/stagecommon/last_kit.h"
#include "src/stg26/hiding.h"
#include "src/stg26/stg26_data.h"
#include "src/stg26/stg26_zones.h"

namespace stg26 {

PatrolRobotState PatrolRobots = {};

namespace {

constexpr const char* kRobotSource = "..\\..\\src\\stg26\\robot";
constexpr int32_t kRobotClass = 4;
constexpr int32_t kHalfTurn = 0x8000;
constexpr int32_t kQuarterTurn = 0x4000;
constexpr float kLampHeight = 9.9187f;
constexpr float kAimRaise = 5.0f;
constexpr int32_t kGlowLife = 8;
constexpr int32_t kPuffLife = 24;
constexpr int32_t kEyePlaceStep = 5461;
constexpr float kEyeCameraRange = 25.0f;
constexpr int32_t kEyeGrowFrames = 20;
constexpr uint32_t kEyeBlendWord = 0xD00u;

// The searchlight's two parts and the body (kind, form, class mask,
// strength, flags, centre, a, b, c, angles).
constexpr CollisionShape kSearchlightShapes[2] = {
    {0, kShapeTiltedCylinder, 0x70, 0x0C, 0x2200u, {0.0f, -9.92f, -35.0f}, 30.0f, 25.0f, 0.0f, 0, kQuarterTurn, 0},
    {0, kShapeTiltedCylinder, 0x70, 0x0C, 0x2200u, {0.0f, -9.92f, -85.0f}, 50.0f, 25.0f, 0.0f, 0, kQuarterTurn, 0},
};
constexpr CollisionShape kRobotBodyShape = {0,     kShapeSphere, 0x77, 0x0C, 0x2200u, {0.0f, -10.0f, 0.0f},
                                            20.0f, 0.0f,         0.0f, 0,    0,       0};
// The eye's sphere and its beam (index 1, size b the beam's length).
constexpr int32_t kEyeBeamShape = 1;
constexpr CollisionShape kEyeShapes[2] = {
    {0, kShapeSphere, 0x77, 0x0C, 0x2000u, {0.0f, 0.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeTiltedCylinder, 0x70, 0x22, 0x600u, {0.0f, 1.7276f, -3.2056f}, 2.5f, 0.0f, 0.0f, 0, kQuarterTurn, 0},
};

// The effect points' offsets in the robot's frame.
constexpr VxVector kGlowOffset = {0.0f, -9.9187f, -19.4185f};
constexpr VxVector kJetOffsets[2] = {{4.7461f, -6.1f, 11.4836f}, {-4.7461f, -6.1f, 11.4836f}};
// The glow and puff billboards' half sizes (192 x 0.75 hundredths, 5.5 x 0.75).
constexpr float kGlowHalfSize = 192.0f * 0.75f * 0.01f;
constexpr float kPuffHalfSize = 5.5f * 0.75f;

// ---- Small helpers

// b + (a - b as signed 16 bits) x wa / (wa + wb), truncated (weights that
// are fractions: the turning rates).
int32_t LerpAngle(int32_t a, int32_t b, float wa, float wb) {
    const float sum = wa + wb;
    if (!(sum != 0.0f)) return b;
    const int32_t d = int16_t(uint16_t(uint32_t(a - b)));
    return b + crt::FloatToInt(float(d) * wa / sum);
}

int32_t Wrap(int32_t i) {
    const int32_t m = i % kRobotPathSegments;
    return m < 0 ? m + kRobotPathSegments : m;
}

float Length(const VxVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
VxVector Sub(const VxVector& a, const VxVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

float SegmentLength(const VxVector* p, int32_t i) { return Length(Sub(p[Wrap(i + 1)], p[Wrap(i)])); }

void SegmentAngles(const VxVector* p, int32_t i, int32_t* x, int32_t* y) {
    const VxVector d = Sub(p[Wrap(i + 1)], p[Wrap(i)]);
    VectorToAnglesXY(x, d.x, d.y, d.z, y);
}

float PlayerDistance(const VxVector& from) {
    const ObjectWork* p = PlayerObjectWorks[0];
    if (p == nullptr) return 0.0f;
    return Length(Sub(p->pos, from));
}

// The point `local` of a frame at `pos` turned by Y, X and Z.
VxVector InRobotFrame(const ObjectWork* o, const VxVector& local) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(&m, o->ang.y);
    vxRotateX(&m, o->ang.x);
    vxRotateZ(&m, o->ang.z);
    VxVector out;
    vxMatrixTransform(&m, &out, &local, 0);
    return out;
}

// 1 when the segment between the points meets the land.
bool LandLineHit(const VxVector& from, const VxVector& to) {
    const VxVector d = Sub(to, from);
    const float length = Length(d);
    if (!(length > 0.0f)) return false;
    LandRayQuery q{};
    q.maxDistance = length;
    q.origin = from;
    q.direction = {d.x / length, d.y / length, d.z / length};
    return CastRayAtLand(&q) != 0 && q.found != 0;
}

void ScaleSearchlight(Task* task, float k) {
    CollisionRecord* r = task->objectWork != nullptr ? task->objectWork->collision : nullptr;
    if (r == nullptr || r->shapes == nullptr) return;
    for (int32_t i = 0; i < r->shapeCount && i < 2; ++i) {
        r->shapes[i].a *= k;
        r->shapes[i].b *= k;
    }
    CollisionCalcRadius(task);
}

void ClearTouched(Task* task) {
    if (task != nullptr && task->objectWork != nullptr && task->objectWork->collision != nullptr)
        task->objectWork->collision->flags = uint16_t(task->objectWork->collision->flags & ~kCollisionTouched);
}

void RequestState(RobotWork* w, int32_t state) { w->requested = state; }

// ---- Effect points

void AddEffectPoint(RobotEffectPoint** list, const VxVector& at, float size) {
    auto* p = static_cast<RobotEffectPoint*>(CallocTagged(1, sizeof(RobotEffectPoint), kRobotSource, 0));
    if (p == nullptr) return;
    p->position = at;
    p->size = size;
    p->age = 0;
    p->next = *list;
    *list = p;
}

void AgeEffectPoints(RobotEffectPoint** list, int32_t life) {
    for (RobotEffectPoint** link = list; *link != nullptr;) {
        RobotEffectPoint* p = *link;
        if (++p->age >= life) {
            *link = p->next;
            FreeTagged(p, kRobotSource, 1);
        } else {
            link = &p->next;
        }
    }
}

void FreeEffectPoints(RobotEffectPoint** list) {
    while (*list != nullptr) {
        RobotEffectPoint* p = *list;
        *list = p->next;
        FreeTagged(p, kRobotSource, 2);
    }
}

// ---- States

void AimAtPlayer(ObjectWork* o) {
    const ObjectWork* p = PlayerObjectWorks[0];
    if (p == nullptr) return;
    int32_t tx = 0, ty = 0;
    VectorToAnglesXY(&tx, p->pos.x - o->pos.x, p->pos.y + kAimRaise - (o->pos.y - kLampHeight), p->pos.z - o->pos.z,
                     &ty);
    o->ang.x = LerpAngle(tx, o->ang.x, 0.1f, 1.0f);
    o->ang.y = LerpAngle(ty, o->ang.y, 0.1f, 1.0f);
}

void SettleRoll(ObjectWork* o, RobotWork* w) {
    w->rollSpeed = crt::FloatToInt(float(w->rollSpeed) - (float(o->ang.z) * 0.003f + float(w->rollSpeed) * 0.04f));
    o->ang.z += w->rollSpeed;
}

void MoveAlongPath(ObjectWork* o, RobotWork* w, float distance) {
    int32_t ax = 0, ay = 0;
    VxVector at = o->pos;
    AdvanceOnRobotPath(&w->pointIndex, &w->fraction, distance, &at, &ax, &ay);
    w->previousPosition = o->pos;
    o->pos = at;
    w->targetAngleX = ax;
    w->targetAngleY = ay;
}

// The noticing test of states 0 and 1.
void NoticePlayer(Task* task, RobotWork* w) {
    if (RobotStageCleared() || IsRobotTooClose(w) != 0) return;
    if (w->cooldown != 0 || w->registered == 0) return;
    CollisionResetHitIterator();
    if (CollisionNextPlayerHitTask(task) != nullptr && IsPlayerHidden() == 0) {
        ClearTouched(task);
        RequestState(w, kRobotPursue);
        return;
    }
    CollisionResetHitIterator();
    if (task->child != nullptr && CollisionNextPlayerHitTask(task->child) != nullptr && IsPlayerHidden() == 0) {
        ClearTouched(task->child);
        RequestState(w, kRobotAlarm);
    }
}

void Hum(Task* task) {
    if (RobotStageLost()) return;
    PlaySoundEffectTimedAt(SoundOwnerKey(task) + 2u, &task->objectWork->pos, kRobotHumEffect, 1, 50, 15);
}

void RobotHalt(Task* task, RobotWork* w) {
    if (!RobotPlayRunsNormally() || IsRobotTooClose(w) != 0) return;
    NoticePlayer(task, w);
    Hum(task);
    // A touch noticed this frame keeps its request.
    if (PatrolRobots.alarm == 0 && EventInputByte == 0 && w->requested == kRobotNoRequest)
        RequestState(w, kRobotPatrol);
}

void RobotPatrol(Task* task, RobotWork* w) {
    ObjectWork* o = task->objectWork;
    MoveAlongPath(o, w, -kRobotStep);
    const int32_t oldY = o->ang.y;
    o->ang.x = LerpAngle(w->targetAngleX, o->ang.x, 0.05f, 1.0f);
    o->ang.y = LerpAngle(w->targetAngleY, o->ang.y, 0.025f, 1.0f);
    const int32_t d = int16_t(uint16_t(uint32_t(o->ang.y - oldY)));
    w->rollSpeed =
        crt::FloatToInt(float(w->rollSpeed) + float(24 * d - o->ang.z) * 0.003f - float(w->rollSpeed) * 0.04f);
    o->ang.z += w->rollSpeed;
    if (w->cooldown > 0) --w->cooldown;
    if (PatrolRobots.alarm != 0 || RobotStageCleared() || EventInputByte != 0 || IsRobotTooClose(w) != 0) {
        RequestState(w, kRobotHalted);
        return;
    }
    NoticePlayer(task, w);
    Hum(task);
}

// The debug output's line of a robot's pursuit or alarm.
void SayRobot(const RobotWork* w, const char* what) {
    const std::string line = "ObjectRobotExec: robot " + std::to_string(w->index) + " " + what + "\n";
    win::OutputDebugString(line.c_str());
}

void RobotPursueEnter(Task* task, RobotWork* w) {
    SayRobot(w, "pursues the player");
    w->previousPosition = task->objectWork->pos;
    ScaleSearchlight(task, kRobotPursueScale);
}

void RobotPursue(Task* task, RobotWork* w) {
    ObjectWork* o = task->objectWork;
    if (PlayerDistance(o->pos) > kRobotHoverDistance)
        MoveAlongPath(o, w, IsPlayerAheadOnPath(w) != 0 ? kRobotStep : -kRobotStep);
    AimAtPlayer(o);
    SettleRoll(o, w);
    if (RobotStageLost()) {
        RequestState(w, kRobotHalted);
        return;
    }
    bool lost = IsPlayerHidden() != 0;
    if (!lost && w->registered != 0) {
        CollisionResetHitIterator();
        lost = CollisionNextPlayerHitTask(task) == nullptr;
    }
    if (lost) {
        ClearTouched(task);
        ScaleSearchlight(task, 1.0f / kRobotPursueScale);
        RequestState(w, kRobotPatrol);
    } else if (w->stateFrames >= kRobotPursueFrames) {
        ScaleSearchlight(task, 1.0f / kRobotPursueScale);
        RequestState(w, kRobotAlarm);
    }
    if (!RobotStageLost()) PlaySoundEffectTimedOnTask(task, kRobotSirenEffect, 22, 15);
}

void RobotAlarmEnter(Task* task, RobotWork* w) {
    SayRobot(w, "raises the alarm");
    const int32_t places = FindEyePlaces();
    const int32_t n = places < kEyesPerAlarm ? places : kEyesPerAlarm;
    PatrolRobots.alarm = 1;
    PatrolRobots.liveEyes = 0;
    const uint32_t key = SoundOwnerKey(task) + 1u;
    PlaySoundEffect(kRobotAlarmEffect, key, 0, 0);
    SetSoundEffectVolume(25, -1, key);
    for (int32_t i = 0; i < n; ++i) CreateEye();
}

void RobotAlarm(Task* task, RobotWork* w) {
    ObjectWork* o = task->objectWork;
    if (PlayerDistance(o->pos) > kRobotHoverDistance) MoveAlongPath(o, w, -kRobotStep);
    AimAtPlayer(o);
    SettleRoll(o, w);
    if (PatrolRobots.liveEyes <= 0) {
        RequestState(w, kRobotPatrol);
        PatrolRobots.alarm = 0;
        w->cooldown = kRobotCooldownFrames;
    }
}

void EnterState(Task* task, RobotWork* w) {
    if (w->state == kRobotPursue) RobotPursueEnter(task, w);
    else if (w->state == kRobotAlarm) RobotAlarmEnter(task, w);
}

void StepRobotState(Task* task, RobotWork* w) {
    if (w->requested != kRobotNoRequest) {
        w->state = w->requested;
        w->requested = kRobotNoRequest;
        w->stateFrames = 0;
        EnterState(task, w);
    }
    switch (w->state) {
        case kRobotHalted: RobotHalt(task, w); break;
        case kRobotPatrol: RobotPatrol(task, w); break;
        case kRobotPursue: RobotPursue(task, w); break;
        case kRobotAlarm: RobotAlarm(task, w); break;
        default: break;
    }
    ++w->stateFrames;
}

void BuildMatrix(const ObjectWork* o, VxMatrix* m) {
    vxIdentityMatrix(m);
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    vxRotateX(m, o->ang.x);
    vxRotateZ(m, o->ang.z);
}

// ---- Eyes

EyeWork* EyeWorkOf(Task* task) { return task != nullptr ? reinterpret_cast<EyeWork*>(task->userWork) : nullptr; }

int32_t EyePlaceOf(const Task* task) { return int32_t(task->spare[1]); }

VxVector EyePlaceOffset(int32_t k) {
    const int32_t a = kEyePlaceStep * k;
    return {kEyePlaceRadius * vxSin(a), kEyePlaceHeight, kEyePlaceRadius * vxCos(a)};
}

void EnterEyeState(Task* task, EyeWork* e) {
    if (e->state == 1) {
        const uint32_t key = SoundOwnerKey(task);
        PlaySoundEffect(kEyeEffect, key, 0, 0);
        SetSoundEffectVolume(25, -1, key);
    } else if (e->state == 2) {
        e->beamLength = 0.0f;
        e->spinSpeed = 0x400;
        e->sizeSpeedA = -0.015f;
        e->sizeSpeedB = 0.04f;
        e->alphaSpeed = -0.01f;
        CollisionRecord* r = task->objectWork->collision;
        if (r != nullptr && r->shapes != nullptr && r->shapeCount > kEyeBeamShape) r->shapes[kEyeBeamShape].b = 0.0f;
    }
}

// The eye's state function; true when the eye freed itself.
bool RunEyeState(Task* task, EyeWork* e) {
    ObjectWork* o = task->objectWork;
    switch (e->state) {
        case 0: e->requested = 1; break;
        case 1: {
            if (e->phase == 0) {
                if (const ObjectWork* p = PlayerObjectWorks[0]) {
                    const VxVector d = Sub(o->pos, p->pos);
                    int32_t ax = 0, ay = 0;
                    VectorToAnglesXY(&ax, d.x, d.y, d.z, &ay);
                    o->ang.x = ax;
                    o->ang.y = ay;
                    e->beamLength = Length(d) * 0.25f * float(e->stateFrames);
                    CollisionRecord* r = o->collision;
                    if (r != nullptr && r->shapes != nullptr && r->shapeCount > kEyeBeamShape)
                        r->shapes[kEyeBeamShape].b = e->beamLength;
                }
                if (e->stateFrames >= kEyeGrowFrames) e->phase = 1;
            }
            if (e->stateFrames >= kEyeFireFrames) e->requested = 2;
            break;
        }
        case 2: {
            e->spinSpeed += 0x100;
            e->spinAngle += e->spinSpeed;
            e->sizeSpeedA -= 0.0025f;
            e->sizeSpeedB += 0.01f;
            e->alphaSpeed -= 0.0025f;
            e->sizeA += e->sizeSpeedA;
            if (e->sizeA < 0.0f) e->sizeA = 0.0f;
            e->sizeB += e->sizeSpeedB;
            e->alpha += e->alphaSpeed;
            if (e->alpha < 0.0f) {
                FreeTask(task);
                return true;
            }
            break;
        }
        default: break;
    }
    return false;
}

// ---- Drawing

VxChunkModel* ChunkOf(VxObject* node) { return node != nullptr ? node->chunkModel() : nullptr; }

int DrawTreeNode(void* model) { return model != nullptr ? vxDrawChunkModel(static_cast<VxChunkModel*>(model)) : 0; }

void PushRobotMatrix(const ObjectWork* o) {
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    vxRotateX(m, o->ang.x);
    vxRotateZ(m, o->ang.z);
}

int32_t g_lampScratch[kLampScratchWords];

void DrawLamp(const ObjectWork* o) {
    VxChunkModel* lamp = ChunkOf(Stg26Finds().ChunkNode(Stg26Data::RobotLamp));
    if (!vxPushMatrix()) return;
    PushRobotMatrix(o);
    vxRotateY(vxCurrentMatrix(), kHalfTurn);
    vxTranslate(vxCurrentMatrix(), 0.0f, -14.0f, 0.0f);
    if (lamp == nullptr) {
        DrawCarBox(2.0f, 2.0f, 2.0f, kRobotPlainColour, 0xFFFFFFFFu);
    } else {
        vxScale(vxCurrentMatrix(), 1.0f, 1.2f, 1.0f);
        const float radius = lamp->r;
        lamp->r = radius * 1.2f;
        if (PoseLampVertices(lamp, o->ang.x, o->ang.z, g_lampScratch, kLampScratchWords) != 0) {
            const Ref32<int32_t> saved = lamp->vlist;
            lamp->vlist = g_lampScratch;
            vxDrawChunkModel(lamp);
            lamp->vlist = saved;
        } else {
            vxDrawChunkModel(lamp);
        }
        lamp->r = radius;
    }
    vxPopMatrix();
}

void DrawEffectPoints(const RobotEffectPoint* list, VxTexlist* texlist, bool glow) {
    if (list == nullptr) return;
    // The billboards draw with the list's first texture.
    if (texlist != nullptr) {
        vxSetTexlist(texlist);
        vxSetTextureNum(0);
    }
    BeginBillboardDraw(1);
    for (const RobotEffectPoint* p = list; p != nullptr; p = p->next) {
        float a = 0.0f;
        if (glow) {
            a = p->age >= kGlowLife ? 0.0f : vxCos(p->age * 1024);
            a *= 255.0f;
        } else {
            a = 255.0f * (vxCos(crt::FloatToInt(float(p->age) / 30.0f * 8192.0f)) - 0.7071f) / 0.2929f;
        }
        if (a < 0.0f) a = 0.0f;
        if (a > 255.0f) a = 255.0f;
        const uint32_t colour = uint32_t(crt::FloatToInt(a)) << 24 | 0x00FFFFFFu;
        const float half = (glow ? kGlowHalfSize : kPuffHalfSize) * p->size;
        DrawBillboard(&p->position, 0.0f, half, half, 0, colour, 0);
    }
}

}  // namespace

// ---- Play state

bool RobotStageCleared() { return StageEnded == 1; }
bool RobotStageLost() { return StageResultBytes[0] != 0 && StageEnded != 1; }
bool RobotHardMission() { return MissionNumber == 4; }
bool RobotPlayRunsNormally() {
    return PortInPlayFlag != 0 && !RobotStageCleared() && TimeStopOwner == 0 && PauseLocked != 1;
}

void ClearPatrolRobots() { PatrolRobots = {}; }

RobotWork* RobotWorkOf(Task* task) { return task != nullptr ? reinterpret_cast<RobotWork*>(task->userWork) : nullptr; }

const VxVector* RobotPathPoints() {
    StageItemFinds<Stg26Data>& finds = Stg26Finds();
    const auto* path = static_cast<const PathRecord*>(finds.Record(Stg26Data::RobotLoop, sizeof(PathRecord)));
    if (path == nullptr) return nullptr;
    const auto* points = static_cast<const VxVector*>(path->points.get());
    const bool overridden = finds.Overridden(Stg26Data::RobotLoop) != nullptr;
    if ((path->kind & 0x7FFF) != 0 || path->count < kRobotPathPoints || points == nullptr ||
        (!overridden && !InsideDataModule(points, sizeof(VxVector) * kRobotPathPoints))) {
        finds.SayMissing(Stg26Data::RobotLoop, " is not a loop of 301 points lying in the data module: no robots\n");
        return nullptr;
    }
    return points;
}

int32_t AdvanceOnRobotPath(int32_t* pointIndex, float* fraction, float distance, VxVector* position, int32_t* angleX,
                           int32_t* angleY) {
    const VxVector* p = RobotPathPoints();
    if (p == nullptr || pointIndex == nullptr || fraction == nullptr) return 0;
    int32_t i = Wrap(*pointIndex);
    float f = *fraction;
    float s = distance;
    int32_t passed = 0;
    float length = SegmentLength(p, i);
    // At most one lap of segments a call (a loop of zero-length segments
    // would otherwise never be left).
    if (s > 0.0f) {
        for (int32_t guard = 0; guard < kRobotPathSegments && s > length - f * length; ++guard) {
            s -= length - f * length;
            f = 0.0f;
            if (++i >= kRobotPathSegments) {
                i = 0;
                passed = 1;
            }
            length = SegmentLength(p, i);
        }
        f = length > 0.0f ? (f * length + s) / length : 0.0f;
        if (f > 1.0f) f = 1.0f;
    } else if (s < 0.0f) {
        for (int32_t guard = 0; guard < kRobotPathSegments && -s > f * length; ++guard) {
            s += f * length;
            if (--i < 0) {
                i = kRobotPathSegments - 1;
                passed = 1;
            }
            f = 1.0f;
            length = SegmentLength(p, i);
        }
        f = length > 0.0f ? (f * length + s) / length : 0.0f;
        if (f < 0.0f) f = 0.0f;
    }
    *pointIndex = i;
    *fraction = f;
    const VxVector& a = p[Wrap(i)];
    const VxVector& b = p[Wrap(i + 1)];
    if (position != nullptr) *position = {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z)};
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    SegmentAngles(p, i, &x0, &y0);
    SegmentAngles(p, i + 1, &x1, &y1);
    if (angleX != nullptr) *angleX = LerpAngle(x0, x1, 1.0f - f, f);
    if (angleY != nullptr) *angleY = LerpAngle(y0, y1, 1.0f - f, f);
    return passed;
}

int32_t IsRobotTooClose(const RobotWork* robot) {
    if (robot == nullptr) return 0;
    const RobotWork* other = PatrolRobots.robots[robot->index == 0 ? 1 : 0];
    if (other == nullptr) return 0;
    const int32_t d =
        ((robot->pointIndex - other->pointIndex) % kRobotPathPoints + kRobotPathPoints) % kRobotPathPoints;
    return d < kRobotMinGap ? 1 : 0;
}

int32_t IsPlayerAheadOnPath(const RobotWork* robot) {
    const VxVector* p = RobotPathPoints();
    const ObjectWork* player = PlayerObjectWorks[0];
    if (p == nullptr || player == nullptr || robot == nullptr) return 0;
    const VxVector& a = p[Wrap(robot->pointIndex)];
    const VxVector& b = p[Wrap(robot->pointIndex + 1)];
    const float sx = b.x - a.x, sz = b.z - a.z;
    const float squared = sx * sx + sz * sz;
    if (!(squared > 0.0f)) return 0;
    const float dot = (player->pos.x - a.x) * sx + (player->pos.z - a.z) * sz;
    const float t = dot / squared;
    return dot > 0.0f && robot->fraction < t ? 1 : 0;
}

void SetRobotState(Task* task, int32_t state) {
    RobotWork* w = RobotWorkOf(task);
    if (w == nullptr) return;
    w->state = state;
    w->requested = kRobotNoRequest;
    w->stateFrames = 0;
    EnterState(task, w);
}

Task* CreatePatrolRobot(int32_t index) {
    if (index != 0 && index != 1) return nullptr;
    const VxVector* path = RobotPathPoints();
    if (path == nullptr) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, &ObjectRobotExec, "ObjectRobotExec");
    if (task == nullptr) return nullptr;
    Task* body = CreateChildTask(kTaskWorkObject, &ObjectRobotBodyExec, task);
    auto* w = static_cast<RobotWork*>(CallocTagged(1, sizeof(RobotWork), kRobotSource, 3));
    auto* matrix = w != nullptr ? static_cast<VxMatrix*>(CallocTagged(1, sizeof(VxMatrix), kRobotSource, 4)) : nullptr;
    if (body == nullptr || w == nullptr || matrix == nullptr) {
        if (w != nullptr) FreeTagged(w, kRobotSource, 5);
        FreeTask(task);
        return nullptr;
    }
    ObjectWork* o = task->objectWork;
    const int32_t start = crt::FloatToInt(float(kRobotPathPoints) * 0.5f * float(index) + 120.0f) % kRobotPathPoints;
    // The robot stands at its start point from its first frame.
    o->pos = path[Wrap(start)];
    w->startPosition = o->pos;
    w->previousPosition = o->pos;
    w->startAngles = o->ang;
    w->pointIndex = 0;
    w->fraction = 0.0f;
    w->cooldown = 0;
    w->rollSpeed = 0;
    w->matrix = matrix;
    w->visible = IsVisibleFromPlayerZone(task);
    vxIdentityMatrix(matrix);
    vxTranslate(matrix, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(matrix, o->ang.y);
    vxRotateX(matrix, o->ang.x);
    w->index = index;
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    PatrolRobots.robots[index] = w;
    PatrolRobots.robotTasks[index] = task;
    PatrolRobots.positions[index] = o->pos;
    task->display = &ObjectRobotDisplay;
    task->display3 = &ObjectRobotEffectDisplay;
    task->destructor = &ObjectRobotDestroy;
    CollisionInit(task, kSearchlightShapes, 2, kRobotClass);
    CollisionInit(body, &kRobotBodyShape, 1, kRobotClass);
    body->objectWork->pos = o->pos;
    struct {
        int32_t shape;
        VxVector centre;
        int32_t angleX, angleY, angleZ;
        float halfWidth, halfHeight, halfDepth;
    } area = {1, o->pos, 0, 0, 0, kRobotCameraRadius, 0.0f, kRobotCameraRadius * kRobotCameraRadius};
    static_assert(sizeof area == 40, "the camera area body is 40 bytes");
    w->cameraArea = CameraAddCollisionArea(&area);
    SetRobotState(task, kRobotPatrol);
    w->pointIndex = start;
    return task;
}

void ObjectRobotExec(Task* task) {
    RobotWork* w = RobotWorkOf(task);
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (w == nullptr || o == nullptr) return;
    w->visible = IsVisibleFromPlayerZone(task);
    StepRobotState(task, w);
    w->searching = w->cooldown == 0 ? 1 : 0;
    if (w->matrix != nullptr) BuildMatrix(o, w->matrix);
    if ((StageFrameCounter & 1u) != 0 && w->visible != 0) {
        if (w->searching != 0) AddEffectPoint(&w->glows, InRobotFrame(o, kGlowOffset), 1.0f);
        for (const VxVector& jet : kJetOffsets)
            AddEffectPoint(&w->puffs, InRobotFrame(o, jet), 0.9f + float(crt::rand()) / 32768.0f * 0.2f);
    }
    if (RobotPlayRunsNormally()) {
        if (w->visible != 0) {
            CollisionRegister(task);
            w->registered = 1;
        } else {
            w->registered = 0;
        }
        if (w->cameraArea != nullptr) w->cameraArea->centre = o->pos;
    } else {
        RequestState(w, kRobotHalted);
    }
    AgeEffectPoints(&w->glows, kGlowLife);
    AgeEffectPoints(&w->puffs, kPuffLife);
    if (w->index == 0 || w->index == 1) PatrolRobots.positions[w->index] = o->pos;
}

void ObjectRobotBodyExec(Task* task) {
    if (task == nullptr || task->parent == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* robot = task->parent->objectWork;
    if (robot == nullptr) return;
    task->objectWork->ang = robot->ang;
    task->objectWork->pos = robot->pos;
    CollisionRegister(task);
}

void ObjectRobotDisplay(Task* task) {
    const RobotWork* w = RobotWorkOf(task);
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (w == nullptr || o == nullptr || w->visible == 0) return;
    StageItemFinds<Stg26Data>& finds = Stg26Finds();
    VxObject* tree = finds.Node(Stg26Data::RobotTree);
    if (!vxPushMatrix()) return;
    PushRobotMatrix(o);
    vxRotateY(vxCurrentMatrix(), kHalfTurn);
    VxDrawFlags |= 0x2400u;
    if (tree == nullptr) {
        DrawCarBox(10.0f, 8.0f, 12.0f, kRobotPlainColour, 0xFFFFFFFFu);
    } else {
        if (VxTexlist* list = finds.Texlist(Stg26Data::RobotTexlist)) vxSetTexlist(list);
        vxResetChunkDrawState();
        vxWalkObjectTree(tree, &DrawTreeNode);
    }
    VxDrawFlags &= ~0x2400u;
    vxPopMatrix();
}

void ObjectRobotEffectDisplay(Task* task) {
    const RobotWork* w = RobotWorkOf(task);
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (w == nullptr || o == nullptr || w->visible == 0) return;
    StageItemFinds<Stg26Data>& finds = Stg26Finds();
    const bool red = w->cooldown == 0;
    const float r = red ? 1.0f : 0.3f, g = red ? 0.3f : 1.0f, b = 0.3f;
    if (vxPushMatrix()) {
        PushRobotMatrix(o);
        vxRotateY(vxCurrentMatrix(), kHalfTurn);
        if (VxChunkModel* cone = ChunkOf(finds.ChunkNode(Stg26Data::RobotCone))) {
            DrawChunkModelAdditive(cone, 1.0f, r, g, b);
        } else {
            // The plain searchlight: a long box ahead of the robot in the
            // searchlight's colour.
            vxTranslate(vxCurrentMatrix(), 0.0f, -25.0f, 60.0f);
            const uint32_t colour = 0x80000000u | uint32_t(crt::FloatToInt(r * 255.0f)) << 16 |
                                    uint32_t(crt::FloatToInt(g * 255.0f)) << 8 | uint32_t(crt::FloatToInt(b * 255.0f));
            DrawCarBox(20.0f, 15.0f, 50.0f, colour, 0xFFFFFFFFu);
        }
        vxPopMatrix();
    }
    DrawLamp(o);
    VxFogOffScope fogOff;
    DrawEffectPoints(w->glows, finds.Texlist(Stg26Data::RobotGlowTexlist), true);
    DrawEffectPoints(w->puffs, finds.Texlist(Stg26Data::RobotPuffTexlist), false);
}

void ObjectRobotDestroy(Task* task) {
    RobotWork* w = RobotWorkOf(task);
    if (w == nullptr) return;
    FreeEffectPoints(&w->glows);
    FreeEffectPoints(&w->puffs);
    if (w->matrix != nullptr) {
        FreeTagged(w->matrix, kRobotSource, 6);
        w->matrix = nullptr;
    }
    for (int32_t i = 0; i < 2; ++i)
        if (PatrolRobots.robots[i] == w) {
            PatrolRobots.robots[i] = nullptr;
            PatrolRobots.robotTasks[i] = nullptr;
        }
    FreeTaskWorkSlot(task, &task->userWork);
}

int32_t FindEyePlaces() {
    PatrolRobots.freePlaceCount = 0;
    const ObjectWork* player = PlayerObjectWorks[0];
    if (player == nullptr) return 0;
    const CameraState* camera = CameraStates[0];
    for (int32_t k = 0; k < kEyePlaces; ++k) {
        const VxVector offset = EyePlaceOffset(k);
        const VxVector at = {player->pos.x + offset.x, player->pos.y + offset.y, player->pos.z + offset.z};
        if (LandLineHit(player->pos, at)) continue;
        if (camera != nullptr && Length(Sub(camera->eye, at)) < kEyeCameraRange) continue;
        if (PatrolRobots.freePlaceCount < kEyePlaces) PatrolRobots.freePlaces[PatrolRobots.freePlaceCount++] = k;
    }
    return PatrolRobots.freePlaceCount;
}

Task* CreateEye() {
    const ObjectWork* player = PlayerObjectWorks[0];
    if (player == nullptr || PatrolRobots.freePlaceCount <= 0) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, &ObjectEyeExec, "ObjectEyeExec");
    if (task == nullptr) return nullptr;
    auto* e = static_cast<EyeWork*>(CallocTagged(1, sizeof(EyeWork), kRobotSource, 7));
    if (e == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    e->sizeA = e->sizeB = e->alpha = 1.0f;
    task->userWork = reinterpret_cast<TaskUserWork*>(e);
    int32_t pick = crt::FloatToInt(float(crt::rand()) / 32768.0f * float(PatrolRobots.freePlaceCount));
    if (pick < 0 || pick >= PatrolRobots.freePlaceCount) pick = PatrolRobots.freePlaceCount - 1;
    const int32_t place = PatrolRobots.freePlaces[pick];
    for (int32_t i = pick; i + 1 < PatrolRobots.freePlaceCount; ++i)
        PatrolRobots.freePlaces[i] = PatrolRobots.freePlaces[i + 1];
    --PatrolRobots.freePlaceCount;
    const VxVector offset = EyePlaceOffset(place);
    ObjectWork* o = task->objectWork;
    o->pos = {player->pos.x + offset.x, player->pos.y + offset.y, player->pos.z + offset.z};
    int32_t ax = 0, ay = 0;
    VectorToAnglesXY(&ax, offset.x, offset.y, offset.z, &ay);
    o->ang = {ax, ay, 0};
    CollisionInit(task, kEyeShapes, 2, kRobotClass);
    task->display = &ObjectEyeDisplay;
    task->destructor = &ObjectEyeDestroy;
    e->state = 0;
    e->requested = kRobotNoRequest;
    e->stateFrames = 0;
    ++PatrolRobots.liveEyes;
    task->spare[1] = uintptr_t(place);
    PatrolRobots.eyePositions[place] = o->pos;
    return task;
}

void ObjectEyeExec(Task* task) {
    EyeWork* e = EyeWorkOf(task);
    if (e == nullptr || task->objectWork == nullptr) return;
    if (e->requested != kRobotNoRequest) {
        e->state = e->requested;
        e->requested = kRobotNoRequest;
        e->stateFrames = 0;
        EnterEyeState(task, e);
    }
    if (RunEyeState(task, e)) return;
    ++e->stateFrames;
    if (e->state == 2 || RobotPlayRunsNormally()) CollisionRegister(task);
    else e->requested = 2;
    const int32_t place = EyePlaceOf(task);
    if (place >= 0 && place < kEyePlaces) PatrolRobots.eyePositions[place] = task->objectWork->pos;
}

void ObjectEyeDisplay(Task* task) {
    const EyeWork* e = EyeWorkOf(task);
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (e == nullptr || o == nullptr) return;
    StageItemFinds<Stg26Data>& finds = Stg26Finds();
    VxChunkModel* eye = ChunkOf(finds.ChunkNode(Stg26Data::EyeModel));
    VxChunkModel* beam = ChunkOf(finds.ChunkNode(Stg26Data::BeamModel));
    const float alpha = e->alpha < 0.0f ? 0.0f : (e->alpha > 1.0f ? 1.0f : e->alpha);
    if (!vxPushMatrix()) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    vxRotateX(m, o->ang.x);
    if (VxTexlist* list = finds.Texlist(Stg26Data::EyeTexlist)) vxSetTexlist(list);
    if (vxPushMatrix()) {
        vxRotateZ(vxCurrentMatrix(), e->spinAngle);
        vxScale(vxCurrentMatrix(), e->sizeA, e->sizeB, e->sizeA);
        if (eye != nullptr) {
            // The flame material with the eye's own blend word.
            const AdditiveDrawState saved = BeginAdditiveDraw();
            VxChunkBlendWord = kEyeBlendWord;
            VxChunkDirty |= 8;
            VxColorOverride[0] = alpha;
            VxColorOverride[1] = VxColorOverride[2] = VxColorOverride[3] = 1.0f;
            vxDrawChunkModel(eye);
            for (float& c : VxColorOverride) c = 0.0f;
            EndAdditiveDraw(saved);
        } else {
            const uint32_t a = uint32_t(crt::FloatToInt(alpha * 255.0f)) << 24;
            DrawCarBox(3.0f, 3.0f, 3.0f, (kEyePlainColour & 0x00FFFFFFu) | a, 0xFFFFFFFFu);
        }
        vxPopMatrix();
    }
    if (e->beamLength > 0.0f) {
        // The beam runs from the eye towards the player (the eye faces away
        // from the player: its -z).
        vxScale(vxCurrentMatrix(), 1.0f, 1.0f, e->beamLength);
        if (beam != nullptr) {
            DrawChunkModelAdditive(beam, 1.0f, 1.0f, 0.4f, 0.4f);
        } else {
            vxTranslate(vxCurrentMatrix(), 0.0f, -0.5f, -0.5f);
            DrawCarBox(0.5f, 0.5f, 0.5f, kEyePlainColour, 0xFFFFFFFFu);
        }
    }
    vxPopMatrix();
}

void ObjectEyeDestroy(Task* task) {
    if (task == nullptr || task->userWork == nullptr) return;
    FreeTaskWorkSlot(task, &task->userWork);
    if (PatrolRobots.liveEyes > 0) --PatrolRobots.liveEyes;
}

int32_t PoseLampVertices(const VxChunkModel* model, int32_t angleX, int32_t angleZ, int32_t* scratch,
                         uint32_t scratchWords) {
    if (model == nullptr || scratch == nullptr || model->vlist == nullptr) return 0;
    const int32_t* chunk = model->vlist.get();
    // A chunk that starts in the data module must lie whole in it; one made
    // in memory is bounded by its own size word.
    const bool inModule = InsideDataModule(chunk, 0);
    if (inModule && !InsideDataModule(chunk, 8)) return 0;
    const uint32_t head = uint32_t(chunk[0]);
    if ((head & 0xFFu) != 34u) return 0;
    const uint32_t size = head >> 16;
    const uint32_t n = uint32_t(chunk[1]) >> 16;
    constexpr uint32_t kStride = 6;
    if (size < 1 || n > (size - 1) / kStride) return 0;
    const uint64_t words = 2 + uint64_t(kStride) * n + 1;
    if (words > scratchWords) return 0;
    if (inModule && !InsideDataModule(chunk, size_t(2 + kStride * n) * 4)) return 0;
    // The turn: about X by -angleX, then about Z by -angleZ, as the
    // drawing's own matrices turn.
    VxMatrix turn;
    vxIdentityMatrix(&turn);
    vxRotateZ(&turn, -angleZ);
    vxRotateX(&turn, -angleX);
    scratch[0] = int32_t(uint32_t(kVxChunkVertexNormal) | (head & 0xFF00u) | ((1u + kStride * n) << 16));
    scratch[1] = chunk[1];
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t* v = chunk + 2 + kStride * i;
        int32_t* out = scratch + 2 + kStride * i;
        VxVector p;
        std::memcpy(&p.x, &v[0], 4);
        std::memcpy(&p.y, &v[1], 4);
        std::memcpy(&p.z, &v[2], 4);
        const VxVector flat = {p.x, 0.0f, p.z};
        VxVector posed;
        vxMatrixTransform(&turn, &posed, &flat, 1);
        posed.y += p.y;
        std::memcpy(&out[0], &posed.x, 4);
        std::memcpy(&out[1], &posed.y, 4);
        std::memcpy(&out[2], &posed.z, 4);
        out[3] = v[3];
        out[4] = v[4];
        out[5] = v[5];
    }
    scratch[words - 1] = kVxChunkEnd;
    return int32_t(words);
}

}  // namespace stg26
