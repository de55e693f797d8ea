// The capsule bomb, its damage sphere and the controller pulses: see
// capsule_bomb.h.
#include "src/stagecommon/capsule_bomb.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/enemy/explosion/explosion.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land_ground.h"
#include "src/object/crash3d.h"
#include "src/object/earth_shake.h"
#include "src/object/o_break.h"
#include "src/object/o_itembox.h"
#include "src/object/o_trail.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stagecommon/street_objects.h"

namespace {

constexpr const char* kCapsuleBombNames[] = {
    "CapsuleUpper",       "CapsuleLower",          "CapsuleWhole",          "CapsuleDebrisA",
    "CapsuleDebrisB",     "CapsuleFittingTop",     "CapsuleFittingBottom",  "CapsuleTexlist",
    "CapsuleCoreTexlist", "CapsuleDebrisTexlistA", "CapsuleDebrisTexlistB",
};
static_assert(std::size(kCapsuleBombNames) == kCapsuleBombDataCount, "every capsule item has its name");

constexpr int32_t kCapsuleBodyClass = 4;
constexpr int32_t kDamageSphereClass = 2;
constexpr int32_t kDamageSphereLevel = 3;
constexpr int32_t kVibrationLevel = 3;
// The body (a capsule of radius 5, half length 15) and the two spheres at
// the tube's ends, placed in the world at load.
const CollisionShape kCapsuleShapes[3] = {
    {0, kShapeCapsule, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 5.0f, 15.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x77, 0, kShapeAbsolute, {0.0f, 0.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x77, 0, kShapeAbsolute, {0.0f, 0.0f, 0.0f}, 15.0f, 0.0f, 0.0f, 0, 0, 0},
};
const CollisionShape kDamageSphereShape = {0,    kShapeSphere, 0x70, 0xE2, 0x400, {0.0f, 0.0f, 0.0f},
                                           0.0f, 0.0f,         0.0f, 0,    0,     0};

// The pulses at the explosion: strength, count, period, value.
constexpr int32_t kCapsulePulseStrength = 5, kCapsulePulses = 4, kCapsulePulsePeriod = 10, kCapsulePulseValue = 60;
constexpr int32_t kCapsuleExplosionKind = 3;
// The halves close from this far apart; the core turns this much a frame.
constexpr float kCapsuleHalfGap = 9.5f;
constexpr int32_t kCapsuleCoreTurn = 224;
constexpr float kCapsuleCoreMargin = 15.0f;
constexpr int32_t kCapsuleFadeFrames = 30;
// The fittings' lamps: textures 9 to 21, one step every 2 frames.
constexpr int32_t kFittingLampFirst = 9, kFittingLampSteps = 13;
// The plain shapes of missing halves (half width 5, each half 10 high).
constexpr float kCapsulePlainHalf = 5.0f;
constexpr uint32_t kCapsulePlainColour = 0xFFB8C0C8u;

const CapsuleBombCopy* CapsuleKeptCopy(const Task* task) {
    return task != nullptr ? reinterpret_cast<const CapsuleBombCopy*>(task->spare[1]) : nullptr;
}

float CapsuleRangeSquared(const Task* task) {
    return task != nullptr && task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kCapsuleRangeSquared;
}

bool CapsuleRangeOut(Task* task) { return CheckRangeOut(task, CapsuleRangeSquared(task)) != 0; }

float CapsuleRandom() { return float(crt::rand()) / 32768.0f; }

// The heights of the travel: the base B (kept in scale z), the half length
// |h|, the top T and the bottom L.
struct CapsuleTravel {
    float base, half, top, bottom;
};
CapsuleTravel TravelOf(const ObjectWork* o) {
    const float base = o->scale.z, half = std::fabs(o->scale.y);
    return {base, half, base + half + kCapsuleEndMargin, base - half - kCapsuleEndMargin};
}

void CapsuleAddLight(const CapsuleBombCopy& copy, float amount) {
    if (copy.lightBombLevel != nullptr) *copy.lightBombLevel += amount;
}

// The ring of 40 pieces that bursts when the capsule is struck: eight
// directions 45 degrees apart, five layers each, pieces A and B in turn.
void CapsuleDebrisBurst(const ObjectWork* o, StageItemFinds<CapsuleBombData>& finds, uint32_t flags) {
    const float floor = GetFloorBelow(o->pos.x, o->pos.y, o->pos.z, nullptr);
    VxObject* nodeA = finds.ChunkNode(CapsuleBombData::DebrisA);
    VxObject* nodeB = finds.ChunkNode(CapsuleBombData::DebrisB);
    VxTexlist* listA = finds.Texlist(CapsuleBombData::DebrisTexlistA);
    VxTexlist* listB = finds.Texlist(CapsuleBombData::DebrisTexlistB);
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(&m, o->ang.y);
    for (int32_t i = 0; i < 8; ++i) {
        const int32_t theta = i * 0x2000;
        const float s = vxSin(theta), c = vxCos(theta);
        for (int32_t j = 0; j < 5; ++j) {
            const VxVector local = {10.0f * s, 3.0f * float(j) - 7.5f, 10.0f * c};
            VxVector point;
            vxMatrixTransform(&m, &point, &local, 0);
            const float r = CapsuleRandom();
            const VxVector heading = {s, 0.3f * r + 0.5f * float(j - 2), c};
            VxVector velocity;
            vxMatrixTransform(&m, &velocity, &heading, 1);
            velocity.x *= 0.8f + 1.5f * CapsuleRandom();
            velocity.y *= 0.8f + 1.5f * CapsuleRandom();
            velocity.z *= 0.8f + 1.5f * CapsuleRandom();
            const bool odd = ((i + j) & 1) != 0;
            VxObject* node = odd ? nodeA : nodeB;
            Crash3DSpawnPieceAngled(&point, 0, (o->ang.y + theta) & 0xFFFF, 0, floor, &velocity, nullptr,
                                    node != nullptr ? node->chunkModel() : nullptr, odd ? listA : listB, flags);
        }
    }
}

void CapsuleExplode(Task* task, const CapsuleBombCopy& copy) {
    ObjectWork* o = task->objectWork;
    PlaySoundEffect(copy.explosionSound, 0, 0, copy.explosionVolume);
    o->action = kCapsuleExploded;
    o->spare = 0;
    CreateExplosion(&o->pos, kCapsuleExplosionKind);
    CreateDamageSphere(o->pos);
    AddBombBlast(&o->pos, kCapsuleBlastRadius);
    CreateEsShakeRad(&o->pos, kCapsuleShakeRadius, kCapsuleShakeStrength);
    if (copy.vibrate)
        StartVibrationPulses(kCapsulePulseStrength, kCapsulePulses, kCapsulePulsePeriod, kCapsulePulseValue);
    CapsuleAddLight(copy, copy.lightAtExplosion);
}

// The travel of state 0, then its breakable part.
void CapsuleTravelStep(Task* task, CapsulePartRule rule) {
    ObjectWork* o = task->objectWork;
    bool waiting = false;
    const CapsuleTravel t = TravelOf(o);
    const int32_t wait = o->ang.x & 0xFF;
    const float speed = o->scale.x;
    bool atEnd = false;
    if (speed > 0.0f) {
        if (o->pos.y >= t.top) {
            if (o->spare > wait) {
                o->pos.y = t.bottom;
                o->spare = 0;
            } else {
                o->pos.y = t.top;
                ++o->spare;
                waiting = true;
            }
        } else {
            o->pos.y += speed;
        }
        atEnd = o->pos.y >= t.top - kCapsuleEndMargin;
    } else {
        if (o->pos.y <= t.bottom) {
            if (o->spare > wait) {
                o->pos.y = t.top;
                o->spare = 0;
            } else {
                o->pos.y = t.bottom;
                ++o->spare;
                waiting = true;
            }
        } else {
            o->pos.y += speed;
        }
        atEnd = o->pos.y <= t.bottom + kCapsuleEndMargin;
    }
    if (rule == CapsulePartRule::WhileWaiting) {
        if (waiting && task->child != nullptr) task->child->exec = &FreeTask;
    } else if (atEnd) {
        if (task->child != nullptr) task->child->exec = &FreeTask;
    } else if (task->child == nullptr && o->spare == 0 && o->nextAction == 0) {
        CreateBreakablePart(task, &o->pos);
    }
    if (task->child != nullptr && task->child->objectWork != nullptr) task->child->objectWork->pos.y = o->pos.y;
}

// A mesh half from the data, or a plain box in its place (each half 10
// high, the upper above the origin, the lower below it).
void DrawCapsuleHalf(VxMeshModel* model, bool upper, bool tinted, uint32_t colour) {
    if (model != nullptr) {
        if (tinted) epDrawModelTinted(model, colour);
        else epDrawModel(model);
        return;
    }
    const float y0 = upper ? 0.0f : -2.0f * kCapsulePlainHalf;
    vxTranslate(vxCurrentMatrix(), 0.0f, y0, 0.0f);
    DrawCarBox(kCapsulePlainHalf, kCapsulePlainHalf, kCapsulePlainHalf, kCapsulePlainColour,
               tinted ? colour : 0xFFFFFFFFu);
    vxTranslate(vxCurrentMatrix(), 0.0f, -y0, 0.0f);
}

void DrawCapsuleHalves(const ObjectWork* o, StageItemFinds<CapsuleBombData>& finds, float gap, bool tinted,
                       uint32_t colour) {
    VxMeshModel* upper = finds.Mesh(CapsuleBombData::UpperHalf);
    VxMeshModel* lower = finds.Mesh(CapsuleBombData::LowerHalf);
    for (int half = 0; half < 2; ++half) {
        if (vxPushMatrix() == 0) return;
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y + (half == 0 ? gap : -gap), o->pos.z);
        if (o->ang.y != 0) vxRotateY(m, o->ang.y);
        DrawCapsuleHalf(half == 0 ? upper : lower, half == 0, tinted, colour);
        vxPopMatrix();
    }
}

// A fitting at height y: its chunk model turned by its node's X angle, then
// its lamp child showing the lamp texture of the frame.
void DrawCapsuleFitting(const ObjectWork* o, VxObject* node, float y, int32_t lamp) {
    if (node == nullptr || node->chunkModel() == nullptr || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    if (node->ang[0] != 0) vxRotateX(m, node->ang[0]);
    vxDrawChunkModel(node->chunkModel());
    VxObject* child = node->child.get();
    // A node of the data module has its child and the child's model there too.
    const bool fromModule = InsideDataModule(node, sizeof(VxObject));
    if (child != nullptr && (!fromModule || InsideDataModule(child, sizeof(VxObject)))) {
        VxChunkModel* model = child->chunkModel();
        if (model != nullptr && (!fromModule || InsideDataModule(model, sizeof(VxChunkModel)))) {
            SetFirstStripTexture(model, kFittingLampFirst + lamp);
            vxTranslate(m, 0.0f, child->pos[1], 0.0f);
            vxDrawChunkModel(model);
        }
    }
    vxPopMatrix();
}

}  // namespace

const char* CapsuleBombDataName(CapsuleBombData item) {
    const int i = int(item);
    return i >= 0 && i < kCapsuleBombDataCount ? kCapsuleBombNames[i] : nullptr;
}

const void* CapsuleBombDataOverride24[kCapsuleBombDataCount] = {};
const void* CapsuleBombDataOverride27[kCapsuleBombDataCount] = {};

StageItemFinds<CapsuleBombData>& CapsuleBombFinds24() {
    static StageItemFinds<CapsuleBombData> finds("korvaleStg24", "stage 24's capsule bomb", kCapsuleBombNames,
                                                 kCapsuleBombDataCount, CapsuleBombDataOverride24);
    return finds;
}

StageItemFinds<CapsuleBombData>& CapsuleBombFinds27() {
    static StageItemFinds<CapsuleBombData> finds("korvaleStg27", "stage 27's capsule bomb", kCapsuleBombNames,
                                                 kCapsuleBombDataCount, CapsuleBombDataOverride27);
    return finds;
}

const CapsuleBombCopy kCapsuleBombStage24 = {
    "stage 24", true, true, 0x15, 0, true, nullptr, 0.0f, 0.0f, &CapsuleBombFinds24,
};

const CapsuleBombCopy& CapsuleBombCopyOf(const Task* task) {
    const CapsuleBombCopy* copy = CapsuleKeptCopy(task);
    return copy != nullptr ? *copy : kCapsuleBombStage24;
}

void LoadCapsuleBombCopy(Task* task, const CapsuleBombCopy* copy) {
    if (task == nullptr || task->objectWork == nullptr) return;
    task->spare[1] = reinterpret_cast<uintptr_t>(copy != nullptr ? copy : &kCapsuleBombStage24);
    if (CapsuleRangeOut(task)) return;
    ObjectWork* o = task->objectWork;
    const CapsuleBombCopy& c = CapsuleBombCopyOf(task);
    task->exec = &ObjectCapsuleBombExec;
    task->display = &ObjectCapsuleBombDisplay;
    task->destructor = &ObjectCapsuleBombDestroy;
    if (c.explosionTextures) LoadExplosionTextures();
    o->scale.z = o->pos.y;
    CreateBreakablePart(task, &o->pos);
    CollisionInit(task, kCapsuleShapes, c.endSpheres ? 3 : 1, kCapsuleBodyClass);
    if (c.endSpheres && o->collision != nullptr) {
        const CapsuleTravel t = TravelOf(o);
        const VxVector top = {o->pos.x, t.base + t.half, o->pos.z};
        const VxVector bottom = {o->pos.x, t.base - t.half, o->pos.z};
        CollisionSetShapeCenter(task, 1, &top);
        CollisionSetShapeCenter(task, 2, &bottom);
        CollisionCalcRadius(task);
    }
    if (GetSetObjectSavedByte(task) != 0) {
        o->action = kCapsuleExploded;
        o->spare = 0;
    }
}

void ObjectCapsuleBombExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CapsuleRangeOut(task)) return;
    ObjectWork* o = task->objectWork;
    const CapsuleBombCopy& copy = CapsuleBombCopyOf(task);
    switch (o->action) {
        case kCapsuleTravel:
            if (o->nextAction != 0) {
                o->action = kCapsuleClosing;
                o->spare = 0;
                if (copy.hitSound >= 0) PlaySoundEffect(copy.hitSound, 0, 0, 0);
                CapsuleDebrisBurst(o, copy.finds(), copy.debrisFlags);
            } else if (copy.partRule == CapsulePartRule::WhileWaiting && task->child == nullptr && o->spare == 0) {
                // The sections' rule: a missing part comes back while the
                // counter is 0; the wait at an end takes it away.
                CreateBreakablePart(task, &o->pos);
            }
            break;
        case kCapsuleClosing: {
            const uint16_t old = o->spare++;
            if (old > kCapsuleCloseFrames) CapsuleExplode(task, copy);
            break;
        }
        case kCapsuleExploded: {
            const uint16_t old = o->spare++;
            if (old > kCapsuleExplodedFrames) {
                o->nextAction = 0;
                o->spare = 0;
                o->action = kCapsuleTravel;
                o->pos.y = TravelOf(o).bottom;
            }
            if (o->spare == kCapsuleAfterShockFrame) {
                CreateEsShakeRad(&o->pos, kCapsuleAfterShockRadius, kCapsuleAfterShockStrength);
                CapsuleAddLight(copy, copy.lightAtAfterShock);
            }
            break;
        }
        default: break;
    }
    if (o->action != kCapsuleTravel) return;
    CapsuleTravelStep(task, copy.partRule);
    CollisionRegister(task);
}

void ObjectCapsuleBombDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    if (!IsViewDepthInRange(&o->pos, -kCapsuleDrawNear, kCapsuleDrawFar)) return;
    const CapsuleBombCopy& copy = CapsuleBombCopyOf(task);
    StageItemFinds<CapsuleBombData>& finds = copy.finds();
    if (VxTexlist* list = finds.Texlist(CapsuleBombData::Texlist)) vxSetTexlist(list);
    if (o->action == kCapsuleClosing) {
        float t = float(o->spare) / float(kCapsuleCloseFrames);
        t = std::clamp(t * t, 0.0f, 1.0f);
        DrawCapsuleHalves(o, finds, kCapsuleHalfGap * (1.0f - t), false, 0xFFFFFFFFu);
    } else if (o->action == kCapsuleExploded && o->spare < kCapsuleFadeFrames) {
        const float f = std::clamp(1.0f - float(o->spare) / float(kCapsuleFadeFrames), 0.0f, 1.0f);
        DrawCapsuleHalves(o, finds, 0.0f, true, LerpColor(kCapsuleFadeFrom, 0xFFFFFFFFu, f));
    }
    if (VxTexlist* list = finds.Texlist(CapsuleBombData::CoreTexlist)) vxSetTexlist(list);
    if (o->action == kCapsuleTravel || (o->action == kCapsuleClosing && o->spare == 0)) {
        VxObject* whole = finds.ChunkNode(CapsuleBombData::Whole);
        if (whole != nullptr && whole->chunkModel() != nullptr && vxPushMatrix() != 0) {
            VxMatrix* m = vxCurrentMatrix();
            vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
            const int32_t turn =
                int32_t((uint32_t(kCapsuleCoreTurn) * StageFrameCounter + uint32_t(o->ang.y)) & 0xFFFFu);
            if (turn != 0) vxRotateY(m, turn);
            const VxVector origin = {0.0f, 0.0f, 0.0f};
            epQueueCallback(&origin, task, &DrawCapsuleBombCore, whole->chunkModel()->r + kCapsuleCoreMargin);
            vxPopMatrix();
        }
    }
    if ((o->ang.x & 0x100) != 0) {
        const CapsuleTravel t = TravelOf(o);
        const int32_t lamp = int32_t((StageFrameCounter / 2u) % uint32_t(kFittingLampSteps));
        DrawCapsuleFitting(o, finds.ChunkNode(CapsuleBombData::FittingTop), t.base + t.half, lamp);
        DrawCapsuleFitting(o, finds.ChunkNode(CapsuleBombData::FittingBottom), t.base - t.half, lamp);
    }
}

void DrawCapsuleBombCore(Task* owner) {
    if (owner == nullptr) return;
    StageItemFinds<CapsuleBombData>& finds = CapsuleBombCopyOf(owner).finds();
    VxObject* whole = finds.ChunkNode(CapsuleBombData::Whole);
    if (whole == nullptr || whole->chunkModel() == nullptr) return;
    if (VxTexlist* list = finds.Texlist(CapsuleBombData::CoreTexlist)) vxSetTexlist(list);
    vxDrawChunkModel(whole->chunkModel());
}

void ObjectCapsuleBombDestroy(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (task->setEntry != nullptr && task->objectWork->action == kCapsuleExploded) task->setEntry->savedByte = 1;
}

// ---- The damage sphere

Task* CreateDamageSphere(const VxVector& at) {
    Task* t = CreateTaskWithWorks(kTaskWorkObject, kDamageSphereLevel, &DmgColExec, "DmgColExec");
    if (t == nullptr) return nullptr;
    if (t->objectWork == nullptr) {
        FreeTask(t);
        return nullptr;
    }
    t->objectWork->pos = at;
    t->objectWork->scale.x = 0.0f;
    if (CollisionInit(t, &kDamageSphereShape, 1, kDamageSphereClass) == 0 || t->objectWork->collision == nullptr) {
        FreeTask(t);
        return nullptr;
    }
    return t;
}

void DmgColExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    o->scale.x += kDamageSphereStep;
    if (o->scale.x > kDamageSphereEnd) {
        task->exec = &FreeTask;
        return;
    }
    if (o->collision != nullptr && o->collision->shapes != nullptr) o->collision->shapes[0].a = o->scale.x;
    CollisionCalcRadius(task);
    CollisionRegister(task);
}

// ---- The controller pulses

Task* StartVibrationPulses(int32_t strength, int32_t pulses, int32_t period, int32_t value) {
    // Nothing to pulse without a pulse; a period below one frame pulses every frame.
    if (pulses < 1) return nullptr;
    if (period < 1) period = 1;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, kVibrationLevel, &TaVibExec, "TaVibExec");
    if (t == nullptr) return nullptr;
    if (t->objectWork == nullptr) {
        FreeTask(t);
        return nullptr;
    }
    ObjectWork* o = t->objectWork;
    o->ang = {period, pulses, value};
    o->spare = uint16_t(period);
    t->spare[1] = uintptr_t(uint32_t(strength));
    return t;
}

void TaVibExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    const int32_t period = o->ang.x;
    if (int32_t(o->spare) == period) Vibrate(0, o->ang.z, 0, int32_t(uint32_t(task->spare[1])));
    --o->spare;
    if (o->spare == 0) {
        const int32_t left = o->ang.y--;
        o->spare = uint16_t(period);
        if (left <= 1) task->exec = &FreeTask;
    }
}

void LoadObjectCapsuleBomb(Task* task) { LoadCapsuleBombCopy(task, &kCapsuleBombStage24); }
