// The hammers of the road stages: see hammer.h.
#include "src/stg13/hammer.h"

#include <cmath>
#include <cstring>

#include "platform/win_debug.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_tint.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_services.h"
#include "src/stagecommon/traffic.h"
#include "src/kernel/vx_sortqueue.h"

const Hammer3Tuning kHammer3Tuning = {
    1.2f,    // head launch speed
    150.0f,  // vibration range from the strike line
    30,      // vibration value
    7,       // strength at the line
    2,       // strength at the range
    8.0f,    // a rebound slower than this rests
    150,     // resting at the latest 2.5 seconds after the strike
};

HammerReleaseHook Hammer3ReleaseHook = nullptr;

namespace {

constexpr const char* kHammerSource = "hammer";
constexpr float kDefaultRange = 168100.0f;
constexpr uint16_t kHammerNearFlag = 0x100;
constexpr uint32_t kHeadAttributes = 0x8000001u;
constexpr uint32_t kPendulumAttributes = 0x18000001u;
constexpr uint32_t kBaseAttributes = 0x1u;
constexpr uint32_t kDrawControl = 0x2400u;
constexpr float kAngleToRadian = 1.0f / kRadiansToAngle2PlacesF;
// The glow parts' colour before it moves towards white.
constexpr uint32_t kGlowColour = 0xFF3060FFu;
constexpr uint32_t kPlainHeadColour = 0xFF8C8C96u;
constexpr uint32_t kPlainTint = 0xFFFFFFFFu;

// ---- Shared pieces ----

int32_t RangeOut(Task* task) {
    return CheckRangeOut(task, task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kDefaultRange);
}

uint8_t& TimerByte(ObjectWork* o) { return o->character; }
float SizeX(const ObjectWork* o) { return o->scale.x + 1.0f; }
float SizeY(const ObjectWork* o) { return o->scale.y + 1.0f; }

// The offset lives in the task's second spare word.
float StoredOffset(const Task* task) { return FloatOfWord(task->spare[1]); }
void StoreOffset(Task* task, float offset) { task->spare[1] = WordOfFloat(offset); }

// A template node from the stage data (its tree checked), or null, said once.
const VxObject* Template(HammerData which) {
    const VxObject* node = FindStageModelNode(HammerDataName(which));
    if (node != nullptr && LandModelOf(node) != nullptr) return node;
    return nullptr;
}

VxObject* HammerModel(HammerData which) { return FindStageModelNode(HammerDataName(which)); }

// A pool node copied from the template (three low flag bits cleared), or a
// bare node without one (then not solid). Null when the pool is full.
LandObjectNode* TakeHammerNode(HammerData which, const VxVector& pos, int32_t heading, VxVector size) {
    LandObjectNode* n = AllocLandObject();
    if (n == nullptr) return nullptr;
    if (const VxObject* t = Template(which)) {
        n->node = *t;
        n->node.flags &= ~7u;
    } else {
        n->node = VxObject{};
    }
    n->node.child = nullptr;
    n->node.sibling = nullptr;
    n->user = 0;
    n->node.pos[0] = pos.x;
    n->node.pos[1] = pos.y;
    n->node.pos[2] = pos.z;
    n->node.ang[0] = 0;
    n->node.ang[1] = heading;
    n->node.ang[2] = 0;
    n->node.scl[0] = size.x;
    n->node.scl[1] = size.y;
    n->node.scl[2] = size.z;
    return n;
}

// Adds the node to the dynamic list when it has a collision model.
void AddSolid(Task* task, LandObjectNode* n, float radius, uint32_t bits) {
    if (n == nullptr || n->node.model == nullptr) return;
    AddDynamicCollision(GetLandRadiusClass(radius) | bits, task, &n->node);
    n->user = 1;  // listed
}

void ReleaseNode(Task* task, LandObjectNode* n) {
    if (n == nullptr) return;
    if (n->user != 0) RemoveDynamicCollision(task, &n->node);
    FreeLandObject(n);
}

void SetNear(ObjectWork* o, const VxVector& at, float radius) {
    if (IsPlayerNearPoint(&at, radius) != 0) o->flags = static_cast<uint16_t>(o->flags | kHammerNearFlag);
    else o->flags = static_cast<uint16_t>(o->flags & ~kHammerNearFlag);
}

// This frame's movement of the head for both players' carry records.
void ReportCarry(Task* task, const VxVector& change) {
    for (int p = 0; p < 2; ++p) {
        if (LandCarryRecord* r = LandCarryOf(task, p)) {
            r->angleChange = {0, 0, 0};
            r->positionChange = change;
        }
    }
}

VxVector NodePosOf(const LandObjectNode* n) { return {n->node.pos[0], n->node.pos[1], n->node.pos[2]}; }

// Draws a stage model, or the plain head box of the given half sizes (y from 0 to 2h).
void DrawModelOrBox(HammerData which, float w, float h, float l) {
    if (VxObject* m = HammerModel(which)) epDrawObject(m);
    else DrawCarBox(w, h, l, kPlainHeadColour, kPlainTint);
}

// The glow part: the glow colour moved towards white by
// |sin(frame x 512)| x 0.5 + 0.5, then additive blending for what follows.
void DrawGlow() {
    VxObject* glow = HammerModel(HammerData::GlowModel);
    if (glow == nullptr) return;
    const float t = std::fabs(vxSin(static_cast<int32_t>(GlobalFrameCounter * 512u))) * 0.5f + 0.5f;
    const uint32_t c = LerpColor(kGlowColour, 0xFFFFFFFFu, t);
    const uint32_t flags = VxDrawFlags;
    const float saved[4] = {VxColorOverride[0], VxColorOverride[1], VxColorOverride[2], VxColorOverride[3]};
    VxColorOverride[0] = float(c >> 24) / 255.0f;
    VxColorOverride[1] = float((c >> 16) & 0xFF) / 255.0f;
    VxColorOverride[2] = float((c >> 8) & 0xFF) / 255.0f;
    VxColorOverride[3] = float(c & 0xFF) / 255.0f;
    VxDrawFlags = (VxDrawFlags & ~kVxDrawColorAdd) | kVxDrawColorReplace;
    epDrawObject(glow);
    VxDrawFlags = flags;
    std::memcpy(VxColorOverride, saved, sizeof saved);
}

// ---- HAMMER ----

bool IsStage17(const Task* task) { return task->spare[0] == 17u; }
bool IsStage14(const Task* task) { return task->spare[0] == 14u; }

float HeadRadius(const ObjectWork* o) {
    const float h = SizeY(o) * 50.0f;
    return std::sqrt(h * h + 625.0f);
}

void LoadHammer(Task* task, uint32_t stage) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (RangeOut(task)) return;
    ObjectWork* o = task->objectWork;
    task->spare[0] = stage;
    LandObjectNode* n =
        TakeHammerNode(HammerData::HeadTemplate, o->pos, o->ang.y & 0xff00, {SizeX(o), SizeY(o), SizeX(o)});
    if (n == nullptr) {
        task->exec = FreeTask;
        return;
    }
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(n);
    task->exec = ObjectHammerExec;
    task->display = ObjectHammerDisplay;
    task->destructor = ObjectHammerDestructor;
    UpdateHammerCycle(task, GlobalFrameCounter);
    StoreOffset(task, 0.0f);
    AddSolid(task, n, HeadRadius(o), kHeadAttributes);
}

}  // namespace

uint32_t HammerSpeed(int32_t angleZ, bool stage17) {
    return stage17 ? static_cast<uint32_t>(angleZ) & 0xfffu : static_cast<uint32_t>(angleZ) & 0xffffu;
}

int32_t HammerHalfFrames(uint32_t speed) {
    if (speed == 0) return 0x8000;
    // A speed above 0x8000 would give a half of 0 frames and, without a
    // pause, a cycle of 0 frames to divide by: a half takes one frame at least.
    const uint32_t half = 0x8000u / speed;
    return half == 0 ? 1 : static_cast<int32_t>(half);
}

void UpdateHammerCycle(Task* task, uint32_t frame) {
    ObjectWork* o = task->objectWork;
    const uint32_t speed = HammerSpeed(o->ang.z, IsStage17(task));
    const int64_t half = HammerHalfFrames(speed);
    const int64_t pause = o->ang.x & 0xff;
    const int64_t c = half + pause;
    const int64_t full = 2 * c;
    const int64_t phase = o->ang.y & 0xff;
    // (phase / 256 x full + frame) mod full, truncated: the fraction of the
    // phase's start never changes the whole frames.
    const int64_t e = (phase * full / 256 + static_cast<int64_t>(frame)) % full;
    TimerByte(o) = 0;
    int64_t counter;
    if (e < c) {
        o->action = 0;
        counter = e;
    } else {
        o->action = 1;
        counter = e - c;
    }
    if (counter > half) {
        TimerByte(o) = static_cast<uint8_t>(c - counter);
        counter = 0;
        o->action ^= 1;
    }
    o->spare = static_cast<uint16_t>(counter);
}

float HammerOffset(const Task* task) {
    const ObjectWork* o = task->objectWork;
    const int32_t speed = static_cast<int32_t>(HammerSpeed(o->ang.z, IsStage17(task)));
    const int32_t angle = static_cast<int32_t>(o->spare) * speed - (o->action == 0 ? 0x8000 : 0) - 0x4000;
    float offset = (vxSin(angle) * 0.5f + 0.5f) * o->scale.z;
    if (((o->ang.x >> 8) & 0xff) == 0) offset = -offset;
    return offset;
}

LandObjectNode* HammerHeadNode(const Task* task) {
    return task != nullptr ? reinterpret_cast<LandObjectNode*>(task->velocityWork) : nullptr;
}

void ObjectHammer(Task* task) { LoadHammer(task, 13u); }
void ObjectHammer14(Task* task) { LoadHammer(task, 14u); }
void ObjectHammer17(Task* task) { LoadHammer(task, 17u); }

void ObjectHammerExec(Task* task) {
    if (RangeOut(task)) return;
    ObjectWork* o = task->objectWork;
    LandObjectNode* n = HammerHeadNode(task);
    if (n == nullptr) return;
    // Stage 14's hammers stand still while the game-wide freeze holds.
    if (!IsStage14(task) || ObjectFreezeFlag == 0) UpdateHammerCycle(task, GlobalFrameCounter);
    const float offset = HammerOffset(task);
    StoreOffset(task, offset);
    ReportCarry(task, {0.0f, offset + o->pos.y - n->node.pos[1], 0.0f});
    n->node.pos[1] = o->pos.y + offset;
    SetNear(o, NodePosOf(n), HeadRadius(o) + 10.0f);
    if (IsStage17(task) && ((o->ang.z >> 12) & 0xf) != 0 && task->userWork != nullptr) {
        const float floor = GetFloorBelow(o->pos.x, o->pos.y + offset, o->pos.z, nullptr);
        std::memcpy(task->userWork->data, &floor, sizeof floor);
    }
}

void ObjectHammerDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || vxPushMatrix() == 0) return;
    const float offset = StoredOffset(task);
    VxDrawFlags |= kDrawControl;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y + offset, o->pos.z);
    vxRotateY(m, o->ang.y & 0xff00);
    vxScale(m, SizeX(o), SizeY(o), SizeX(o));
    DrawModelOrBox(HammerData::HeadModel, 25.0f, 25.0f, 25.0f);
    if (IsStage14(task) || IsStage17(task)) DrawGlow();
    VxDrawFlags &= ~kDrawControl;
    vxPopMatrix();
    if (IsStage17(task) && ((o->ang.z >> 12) & 0xf) != 0 && task->userWork != nullptr) {
        VxObject* marker = HammerModel(HammerData::FloorMarkerModel);
        float floor;
        std::memcpy(&floor, task->userWork->data, sizeof floor);
        if (marker != nullptr && floor > kNoFloor && vxPushMatrix() != 0) {
            vxTranslate(vxCurrentMatrix(), o->pos.x, floor + 0.02f, o->pos.z);
            epDrawObject(marker);
            vxPopMatrix();
        }
    }
}

void ObjectHammerDestructor(Task* task) {
    ReleaseNode(task, HammerHeadNode(task));
    task->velocityWork = nullptr;
}

// ---- HAMMER2 ----

namespace {
LandObjectNode* SpinBase(const Task* task) {
    return reinterpret_cast<LandObjectNode*>(static_cast<uintptr_t>(task->spare[1]));
}
float SpinRadius(const ObjectWork* o) {
    const float a = SizeY(o) * 25.0f, b = SizeX(o) * 50.0f;
    return std::sqrt(a * a + b * b);
}
}  // namespace

void ObjectHammer2(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (RangeOut(task)) return;
    ObjectWork* o = task->objectWork;
    const float sx = SizeX(o), sy = SizeY(o);
    LandObjectNode* head =
        TakeHammerNode(HammerData::SpinHeadTemplate, {o->pos.x, o->pos.y + sy * 25.0f + 5.0f, o->pos.z},
                       o->ang.y & 0xffff, {sx, sy, sy});
    LandObjectNode* base = head != nullptr ? TakeHammerNode(HammerData::SpinBaseTemplate,
                                                            {o->pos.x, o->pos.y + sy * 5.0f + 2.5f, o->pos.z},
                                                            o->ang.y & 0xffff, {sx, sy, 2.0f * sy})
                                           : nullptr;
    if (head == nullptr || base == nullptr) {
        if (head != nullptr) FreeLandObject(head);
        task->exec = FreeTask;
        return;
    }
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(head);
    task->spare[1] = reinterpret_cast<uintptr_t>(base);
    task->exec = ObjectHammer2Exec;
    task->display = ObjectHammer2Display;
    task->destructor = ObjectHammer2Destructor;
    o->spare = 0;
    const float r = SpinRadius(o);
    AddSolid(task, head, r, kHeadAttributes);
    AddSolid(task, base, r, kBaseAttributes);
}

void ObjectHammer2Exec(Task* task) {
    if (RangeOut(task)) return;
    ObjectWork* o = task->objectWork;
    LandObjectNode* head = HammerHeadNode(task);
    if (head == nullptr) return;
    const int32_t spin = static_cast<int32_t>((static_cast<uint32_t>(o->ang.x) * GlobalFrameCounter) & 0xffffu);
    o->spare = static_cast<uint16_t>(spin);
    head->node.ang[0] = spin;
    SetNear(o, NodePosOf(head), SpinRadius(o) + 10.0f);
    PlaySoundEffectTimedAt(SoundOwnerKey(o), &o->pos, kHammer2Effect, 1, 0, kHammer2EffectFrames);
}

void ObjectHammer2Display(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || vxPushMatrix() == 0) return;
    const float sx = SizeX(o), sy = SizeY(o);
    VxDrawFlags |= kDrawControl;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    vxScale(m, sx, sy, sy);
    DrawModelOrBox(HammerData::SpinHubModel, 10.0f, 5.0f, 10.0f);
    vxTranslate(m, 0.0f, 25.0f + 5.0f / sy, 0.0f);
    vxRotateX(m, o->spare);
    if (VxObject* h = HammerModel(HammerData::SpinHeadModel)) epDrawObject(h);
    else {
        vxTranslate(m, 0.0f, -12.5f, 0.0f);
        DrawCarBox(50.0f, 12.5f, 12.5f, kPlainHeadColour, kPlainTint);
    }
    DrawGlow();
    VxDrawFlags &= ~kDrawControl;
    vxPopMatrix();
}

void ObjectHammer2Destructor(Task* task) {
    ReleaseNode(task, HammerHeadNode(task));
    task->velocityWork = nullptr;
    ReleaseNode(task, SpinBase(task));
    task->spare[1] = 0;
}

// ---- HAMMER3 ----

int32_t (*Hammer3DynamiteCount)(int32_t group) = &::CountDynamitesInGroup;

namespace {

const float kArmLength = std::sqrt(2968.75f);  // 54.49
constexpr float kHeadArmLength = 25.0f;
constexpr int32_t kArmBase = 28504;   // a quarter turn plus atan(2.3094)
constexpr int32_t kHeadBase = 27307;  // a quarter turn plus atan(1.732)
constexpr float kHeadLimit = 11008.0f;

int32_t Slant(const ObjectWork* o) { return o->ang.x & 0x3ff0; }
float StrikeAngle(const ObjectWork* o) { return float(0x4000 - Slant(o)); }
bool Straight(const ObjectWork* o) { return Slant(o) == 0; }

float CosUnits(float units) { return std::cos(units * kAngleToRadian); }
float SinUnits(float units) { return std::sin(units * kAngleToRadian); }

float PendulumRadius(const ObjectWork* o) {
    const float a = 50.0f * SizeY(o), b = 25.0f * SizeX(o);
    return std::sqrt(a * a + b * b);
}

// The pose: translate (with the vertical offset), heading, swing, slant.
void BuildPose(const ObjectWork* o, Hammer3Work* w) {
    VxMatrix* m = &w->pose;
    vxTranslationMatrix(m, o->pos.x, o->pos.y + w->offset, o->pos.z);
    vxRotateY(m, o->ang.y & 0xffff);
    vxRotateX(m, static_cast<int32_t>(w->armAngle));
    vxRotateX(m, Slant(o));
}

VxVector HeadCentre(const ObjectWork* o, Hammer3Work* w) {
    const VxVector local = {0.0f, 50.0f * SizeY(o), 0.0f};
    VxVector out;
    vxTransformPoint(&w->pose, &out, &local);
    return out;
}

// The collision child copies the hammer's pose into its angles and registers.
void Hammer3ChildExec(Task* task) {
    Task* parent = task->parent;
    if (parent == nullptr || parent->objectWork == nullptr || task->objectWork == nullptr) return;
    const Hammer3Work* w = Hammer3WorkOf(parent);
    if (w == nullptr) return;
    ObjectWork* c = task->objectWork;
    c->pos = {parent->objectWork->pos.x, parent->objectWork->pos.y + w->offset, parent->objectWork->pos.z};
    c->ang.x = static_cast<int32_t>(w->armAngle) + Slant(parent->objectWork);
    c->ang.y = parent->objectWork->ang.y;
    c->ang.z = 0;
    CollisionRegister(task);
}

// The shaft and head as one box along the hammer, scaled by
// (scale X + 1, scale X + 1, scale Y + 1); the slanted hammer's box leans back.
const CollisionShape kStraightShape = {0, kShapeBox, 0x77, 0, 0, {0.0f, 37.5f, 0.0f}, 12.5f, 37.5f, 12.5f, 0, 0, 0};
const CollisionShape kSlantedShape = {0, kShapeBox, 0x77, 0, 0, {0.0f, 37.5f, 0.0f}, 12.5f, 37.5f, 12.5f, 0, 0, 0};

// Vibrates every player near the strike line, stronger when nearer.
void VibrateAlongLine(const VxVector& a, const VxVector& b) {
    const Hammer3Tuning& t = kHammer3Tuning;
    for (int p = 0; p < 2; ++p) {
        const ObjectWork* po = PlayerObjectWorks[p];
        if (po == nullptr) continue;
        const VxVector ab = {b.x - a.x, b.y - a.y, b.z - a.z};
        const VxVector ap = {po->pos.x - a.x, po->pos.y - a.y, po->pos.z - a.z};
        const float len2 = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
        float s = len2 > 0.0f ? (ap.x * ab.x + ap.y * ab.y + ap.z * ab.z) / len2 : 0.0f;
        s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
        const VxVector d = {ap.x - ab.x * s, ap.y - ab.y * s, ap.z - ab.z * s};
        const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (dist >= t.vibrationRange) continue;
        const float k = dist / t.vibrationRange;
        const int32_t strength =
            static_cast<int32_t>(float(t.strengthNear) - float(t.strengthNear - t.strengthFar) * k + 0.5f);
        Vibrate(p, t.vibrationValue, 0, strength);
    }
}

void Strike(Task* task, ObjectWork* o, Hammer3Work* w) {
    w->armAngle = StrikeAngle(o);
    BuildPose(o, w);
    // The strike line: the hammer's long axis, 50 (scale Y + 1) either side of its centre.
    const float half = 50.0f * SizeY(o);
    const VxVector la = {0.0f, 50.0f * SizeY(o) - half, 0.0f}, lb = {0.0f, 50.0f * SizeY(o) + half, 0.0f};
    VxVector a, b;
    vxTransformPoint(&w->pose, &a, &la);
    vxTransformPoint(&w->pose, &b, &lb);
    VibrateAlongLine(a, b);
    w->armSpeed = -0.85f * CosUnits(float(Slant(o))) * w->armSpeed;
    w->headSpeed = -0.85f * w->headSpeed;
    w->jolt = 0.75f;
    if (Straight(o)) {
        const float out = 21.65f * SizeX(o) + 50.0f * SizeY(o) + std::fabs(w->offset);
        const int32_t heading = o->ang.y & 0xffff;
        const VxVector at = {o->pos.x + vxSin(heading) * out, o->pos.y, o->pos.z + vxCos(heading) * out};
        const VxAngle3 turn = {0, heading, 0};
        SpawnSmokePuffRectOutline(&at, 50.0f * SizeY(o), 12.5f * SizeX(o), &turn, 10.0f, 2.0f, 1.0f);
    }
    PlaySoundEffectAt(&o->pos, kHammer3StrikeEffect, SoundOwnerKey(o), 0, kHammer3StrikeVolume);
    if (task->setEntry != nullptr) task->setEntry->savedByte = 1;
    w->settleFrames = 0;
    o->action = kHammer3Settling;
}

// The head swings on its own hinge within 0 .. 11008, rebounding at 0.85.
// Returns true when it rests at a limit.
bool StepHead(Hammer3Work* w) {
    w->headAngle += w->headSpeed;
    if (w->headAngle < 0.0f) {
        w->headAngle = 0.0f;
        w->headSpeed = -0.85f * w->headSpeed;
    } else if (w->headAngle > kHeadLimit) {
        w->headAngle = kHeadLimit;
        w->headSpeed = -0.85f * w->headSpeed;
    }
    const bool atLimit = w->headAngle <= 0.0f || w->headAngle >= kHeadLimit;
    return atLimit && std::fabs(w->headSpeed) < kHammer3Tuning.restArmSpeed;
}

void Fall(Task* task, ObjectWork* o, Hammer3Work* w) {
    const float a = w->armAngle + float(kArmBase);
    const float arm = std::sqrt(std::fmax(0.0f, 4.5796f - 0.016f * kArmLength * (1.0f - CosUnits(a)))) / kArmLength;
    w->armSpeed = arm * kRadiansToAngle2PlacesF;
    if (Straight(o)) {
        w->headSpeed = 0.0f;
    } else {
        const float v = kHammer3Tuning.headLaunchSpeed;
        const float b = w->headAngle + float(kHeadBase);
        const float head =
            std::sqrt(std::fmax(0.0f, v * v - 0.016f * kHeadArmLength * (1.0f - CosUnits(b)))) / kHeadArmLength;
        w->headSpeed = head * kRadiansToAngle2PlacesF;
    }
    const float before = w->armAngle;
    w->armAngle += w->armSpeed;
    StepHead(w);
    w->jolt *= 0.75f;
    w->offset += w->jolt;
    if (w->armSpeed > 0.0f)
        w->offset += 0.025f * kArmLength * (w->armSpeed / 16384.0f) * (SinUnits(w->armAngle) - SinUnits(before));
    if (w->armAngle >= StrikeAngle(o)) Strike(task, o, w);
}

void Settle(ObjectWork* o, Hammer3Work* w) {
    ++w->settleFrames;
    const float a = w->armAngle + float(kArmBase);
    w->armSpeed += -0.44f * std::sin(a * kAngleToRadian) / kArmLength * kRadiansToAngle2PlacesF;
    w->armAngle += w->armSpeed;
    const bool headRests = StepHead(w);
    w->jolt *= 0.75f;
    w->offset += w->jolt;
    bool rebound = false;
    if (w->armAngle >= StrikeAngle(o)) {
        w->armAngle = StrikeAngle(o);
        w->armSpeed = -(Straight(o) ? 0.6667f : 0.85f) * w->armSpeed;
        rebound = true;
    }
    const bool slow = std::fabs(w->armSpeed) < kHammer3Tuning.restArmSpeed;
    if ((rebound && slow && headRests) || w->settleFrames >= kHammer3Tuning.settleFrameLimit) {
        w->armAngle = StrikeAngle(o);
        w->armSpeed = 0.0f;
        w->headSpeed = 0.0f;
        w->offset = 0.0f;
        w->jolt = 0.0f;
        o->action = kHammer3Rest;
    }
}

}  // namespace

Hammer3Work* Hammer3WorkOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<Hammer3Work*>(task->userWork) : nullptr;
}

void ObjectHammer3(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (RangeOut(task)) return;
    ObjectWork* o = task->objectWork;
    auto* w = static_cast<Hammer3Work*>(CallocTagged(1, sizeof(Hammer3Work), kHammerSource, __LINE__));
    if (w == nullptr) {
        task->exec = FreeTask;
        return;
    }
    // The slot holds our record (a row that gave the task a user work of its
    // own has it freed first).
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    task->exec = ObjectHammer3Exec;
    task->display = ObjectHammer3Display;
    task->destructor = ObjectHammer3Destructor;
    o->nextAction = kHammer3NoRequest;
    if (task->setEntry != nullptr && task->setEntry->savedByte != 0) {
        o->action = kHammer3Rest;
        w->armAngle = StrikeAngle(o);
    } else {
        o->action = kHammer3Held;
        w->armAngle = 0.0f;
    }
    BuildPose(o, w);
    const float sx = SizeX(o), sy = SizeY(o);
    if (Task* child = CreateChildTask(kTaskWorkObject, Hammer3ChildExec, task)) {
        CollisionInit(child, Straight(o) ? &kStraightShape : &kSlantedShape, 1, 4);
        if (child->objectWork->collision != nullptr && child->objectWork->collision->shapes != nullptr) {
            CollisionShape& s = child->objectWork->collision->shapes[0];
            s.centre = {s.centre.x * sx, s.centre.y * sy, s.centre.z * sx};
            s.a *= sx;
            s.b *= sy;
            s.c *= sx;
        }
        w->collisionChild = child;
    }
    w->headPos = HeadCentre(o, w);
    w->head = TakeHammerNode(HammerData::PendulumHeadTemplate, w->headPos, o->ang.y & 0xffff, {sx, sy, sx});
    if (w->head != nullptr) {
        w->head->node.ang[0] = static_cast<int32_t>(w->armAngle) + Slant(o);
        AddSolid(task, w->head, PendulumRadius(o), kPendulumAttributes);
    }
}

void ObjectHammer3Exec(Task* task) {
    if (RangeOut(task)) return;
    ObjectWork* o = task->objectWork;
    Hammer3Work* w = Hammer3WorkOf(task);
    if (w == nullptr) return;
    if (o->nextAction != kHammer3NoRequest) {
        o->action = o->nextAction;
        o->nextAction = kHammer3NoRequest;
    }
    switch (o->action) {
        case kHammer3Held: {
            const int32_t group = o->ang.z & 0xff;
            const bool release = group != 0 ? Hammer3DynamiteCount(group) == 0
                                            : (Hammer3ReleaseHook != nullptr && Hammer3ReleaseHook(&o->pos) != 0);
            if (release) {
                const VxVector at = {o->pos.x, o->pos.y + std::fabs(21.65f * SizeX(o)), o->pos.z};
                const VxVector still = {0.0f, 0.0f, 0.0f};
                SpawnExplosionParticleSlow(&at, &still, 40.0f * SizeX(o), 0.0f);
                o->nextAction = kHammer3Falling;
            }
            break;
        }
        case kHammer3Falling: Fall(task, o, w); break;
        case kHammer3Settling: Settle(o, w); break;
        default: break;
    }
    BuildPose(o, w);
    const VxVector head = HeadCentre(o, w);
    ReportCarry(task, {head.x - w->headPos.x, head.y - w->headPos.y, head.z - w->headPos.z});
    w->headPos = head;
    if (w->head != nullptr) {
        w->head->node.pos[0] = head.x;
        w->head->node.pos[1] = head.y;
        w->head->node.pos[2] = head.z;
        w->head->node.ang[0] = static_cast<int32_t>(w->armAngle) + Slant(o);
    }
    SetNear(o, head, PendulumRadius(o) + 10.0f);
}

void ObjectHammer3Display(Task* task) {
    const ObjectWork* o = task->objectWork;
    Hammer3Work* w = Hammer3WorkOf(task);
    if (o == nullptr || w == nullptr || vxPushMatrixCopy(&w->pose) == 0) return;
    VxDrawFlags |= kDrawControl;
    vxScale(vxCurrentMatrix(), SizeX(o), SizeY(o), SizeX(o));
    DrawModelOrBox(HammerData::PendulumModel, 12.5f, 37.5f, 12.5f);
    DrawGlow();
    VxDrawFlags &= ~kDrawControl;
    vxPopMatrix();
}

void ObjectHammer3Destructor(Task* task) {
    Hammer3Work* w = Hammer3WorkOf(task);
    if (w == nullptr) return;
    ReleaseNode(task, w->head);
    w->head = nullptr;
    FreeTagged(w, kHammerSource, __LINE__);
    task->userWork = nullptr;
}
