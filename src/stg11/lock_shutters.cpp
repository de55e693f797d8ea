// Stage 11's lock shutters and the shutter manager: see lock_shutters.h.
#include "src/stg11/lock_shutters.h"

#include <cmath>
#include <cstdio>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/c_colli.h"
#include "src/object/comobj.h"
#include "src/object/crash3d.h"
#include "src/object/ef_flash.h"
#include "src/object/ef_particles.h"
#include "src/object/enemy_work.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg11/rockets.h"
#include "src/stg11/stg11.h"
#include "src/stg11/stg11_data.h"

Task* ShutManTaskPointer = nullptr;

namespace {

constexpr const char* kLockSource = "src/stg11/lock_shutters.cpp";
constexpr int32_t kLockShutterClass = 4, kLockTargetClass = 2;
constexpr int32_t kLockCloseEffect = 8, kLockHalfEffect = 9, kLockSlideEffect = 0x0B;
constexpr int32_t kLockBreakEffect = 0x1022, kLockBreakEffect2 = 0x1011, kLockBreakVolume = 60;
constexpr int32_t kLockScore = 20;
constexpr int32_t kLockCounterEnd = 1000;
constexpr uint32_t kLockDebrisFlags = 0xF30;
constexpr uint32_t kLockSeeThrough = 0x65FFFFFFu, kLampLit = 0xFFFFFFFFu, kLampDim = 0xFF808080u;
constexpr uint32_t kNumberPanelFirst = 8, kNumberPanelLast = 12;

// The door box: 33 high (kind 0x0C, flags 0x00800000) up and down, 30 high sideways.
constexpr CollisionShape kLockDoorV = {0x0C,  kShapeBox, 0x77, 0, 0x00800000u, {0.0f, 25.0f, 0.0f},
                                       35.0f, 33.0f,     5.0f, 0, 0,           0};
constexpr CollisionShape kLockDoorH = {0, kShapeBox, 0x77, 0, 0, {0.0f, 25.0f, 0.0f}, 35.0f, 30.0f, 5.0f, 0, 0, 0};
const CollisionShape kLockSphere = {0x0C, kShapeSphere, 0x77, 0, 0x00800000u, {0.0f, 0.0f, 0.0f},
                                    3.0f, 0.0f,         0.0f, 0, 0,           0};

// The stage data's table per shutter kind: the lock node and the lamp node of
// each of the four locks.
struct LockNodePair {
    Ref32<VxObject> lock;
    Ref32<VxObject> lamp;
};
static_assert(sizeof(LockNodePair) == 8, "LockNodePair is two references");

// Where the locks sit on the door without the table: two above, two below.
constexpr VxVector kPlainLockPoints[kLockCount] = {
    {-25.0f, 45.0f, 5.5f}, {25.0f, 45.0f, 5.5f}, {-25.0f, 10.0f, 5.5f}, {25.0f, 10.0f, 5.5f}};

const CollisionShape* DoorShapes(bool vertical) {
    static CollisionShape v[kShutterShapeCount], h[kShutterShapeCount];
    static bool made = false;
    if (!made) {
        for (int i = 0; i < kShutterShapeCount; ++i) v[i] = h[i] = kBlastShutterShapes[i];
        v[kShutterDoorShape] = kLockDoorV;
        h[kShutterDoorShape] = kLockDoorH;
        made = true;
    }
    return vertical ? v : h;
}

void ShutManDestructor(Task* task) {
    if (ShutManTaskPointer == task) ShutManTaskPointer = nullptr;
}

LockShutterWork* LockWork(Task* task) {
    return task != nullptr ? reinterpret_cast<LockShutterWork*>(task->velocityWork) : nullptr;
}
bool IsLockV(const Task* task) { return task->exec == &LockShutterExecV; }
int32_t LockId(const ObjectWork* o) { return o->ang.x & 0xFF; }
int32_t LockNumber(const ObjectWork* o) { return LockId(o) % 5; }
int32_t AlarmRole(const ObjectWork* o) { return (uint16_t(o->ang.x) >> 12) % 3; }
float LockDoorSign(const ObjectWork* o, bool vertical) {
    const float sign = vertical ? 1.0f : -1.0f;
    return (o->ang.x & 0x100) != 0 ? -sign : sign;
}
// The bit of the alarm zone a role switches: zone B for ids n mod 5 >= 2.
int AlarmBit(const ObjectWork* o, bool on) {
    if (LockNumber(o) >= 2) return on ? kAlarmBOnBit : kAlarmBOffBit;
    return on ? kAlarmAOnBit : kAlarmAOffBit;
}

const LockNodePair* LockNodes(bool vertical) {
    const Stg11Data item = vertical ? Stg11Data::LockNodesV : Stg11Data::LockNodesH;
    auto* pairs = static_cast<const LockNodePair*>(Stg11Finds().Record(item, sizeof(LockNodePair) * kLockCount));
    if (pairs == nullptr) return nullptr;
    if (Stg11Finds().Overridden(item) == nullptr) {
        for (int i = 0; i < kLockCount; ++i) {
            const VxObject* nodes[2] = {pairs[i].lock.get(), pairs[i].lamp.get()};
            for (const VxObject* n : nodes)
                if (n == nullptr || !InsideDataModule(n, sizeof(VxObject)) ||
                    (n->model.get() != nullptr && !InsideDataModule(n->model.get(), sizeof(VxMeshModel)))) {
                    Stg11Finds().SayMissing(item, "a table of four lock and lamp nodes lying in the data module");
                    return nullptr;
                }
        }
    }
    return pairs;
}

VxVector LockPoint(bool vertical, int32_t i) {
    if (const LockNodePair* pairs = LockNodes(vertical)) {
        const VxObject* n = pairs[i].lock.get();
        return {n->pos[0], n->pos[1], n->pos[2]};
    }
    return kPlainLockPoints[i];
}

// Sets the door's number panel (the meshes whose texture is one of the five
// number textures) to the texture of number n.
void SetNumberPanel(VxMeshModel* model, uint32_t texture) {
    const auto setIn = [texture](VxMesh* meshes, uint16_t count) {
        for (uint16_t m = 0; meshes != nullptr && m < count; ++m) {
            VxMeshParam* p = meshes[m].params.get();
            for (uint32_t k = 0; p != nullptr && k < meshes[m].paramCount; ++k) {
                if (p[k].type != 8) continue;
                const uint32_t number = p[k].data & 0x1FFF;
                if (number >= kNumberPanelFirst && number <= kNumberPanelLast)
                    p[k].data = (p[k].data & ~0x1FFFu) | texture;
            }
        }
    };
    setIn(model->opaque.get(), model->opaqueCount);
    setIn(model->translucent.get(), model->translucentCount);
}

void LoadLockShutter(Task* task, TaskCallback exec, bool vertical) {
    CreateShutManTask();
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    SetObjectSlot* slot = task->setEntry;
    const bool opened = slot != nullptr && (slot->flags & kLockSlotOpened) != 0;
    if (opened) {
        SetShutterFlag(LockNumber(o) + 1);
        const int32_t m = AlarmRole(o);
        if (vertical && m != 0) SetShutterFlag(AlarmBit(o, m == 1));
    }
    if (CheckRangeOutDefault(task) != 0) return;
    auto* w = static_cast<LockShutterWork*>(SceneryAttachWork(task, sizeof(LockShutterWork), kLockSource, __LINE__));
    if (w == nullptr) {
        FreeTask(task);
        return;
    }
    task->exec = exec;
    task->display = &LockShutterDisplay;
    task->destructor = &LockShutterDestructor;
    w->doorOffset = kShutterDoorOpen;
    CollisionInit(task, DoorShapes(vertical), kShutterShapeCount, kLockShutterClass);
    uint8_t state = GetSetObjectSavedByte(task);
    if (state > kLockOpened) state = kLockOpen;
    if (opened) state = kLockOpened;
    o->action = state;
    if (state == kLockSecondStroke) w->doorOffset = kShutterDoorHalf;
    else if (state >= kLockClosed) w->doorOffset = 0.0f;
}

// The fourth lock is broken: the door flies off and the shutter stays open.
void OpenLockShutter(Task* task, ObjectWork* o, bool vertical) {
    if (VxMeshModel* debris = Stg11Finds().Mesh(vertical ? Stg11Data::LockDebrisV : Stg11Data::LockDebrisH)) {
        const float s = vxSin(o->ang.y), c = vxCos(o->ang.y);
        const VxVector velocity = {-3.0f * s, 1.5f, -3.0f * c};
        const VxVector spin = {-9.0f, 0.0f, 0.0f};
        Crash3DSpawnPieceAngled(&o->pos, 0, o->ang.y, 0, o->pos.y, &velocity, &spin, debris,
                                Stg11Finds().Texlist(Stg11Data::LockDoorTexlist), kLockDebrisFlags | kCrashMeshModel);
    }
    {
        // The opening in the debug output, with the number the shutter shows
        // and speaks (1 to 5).
        char line[64];
        std::snprintf(line, sizeof line, "%s: opened, number %d\n", vertical ? "SHELTV" : "SHELTH",
                      int(LockNumber(o)) + 1);
        win::OutputDebugString(line);
    }
    AddScore(kLockScore);
    PlaySoundEffectAt(&o->pos, kLockBreakEffect, SoundOwnerKey(o), 0, kLockBreakVolume);
    PlaySoundEffectAt(&o->pos, kLockBreakEffect2, SoundOwnerKey(o), 0, kLockBreakVolume);
    o->action = kLockOpened;
    const int bit = LockNumber(o) + 1;
    if (task->setEntry != nullptr && IsShutterFlagSet(bit) == 0) {
        SetShutterFlag(bit);
        PlayVoice(0, kLockNumberVoice + LockNumber(o));
    }
    o->nextAction = uint8_t(o->nextAction | kLockOpenedMark);
    if (!vertical) return;
    const int32_t m = AlarmRole(o);
    ObjectWork* bg = StageBgTask != nullptr ? StageBgTask->objectWork : nullptr;
    if (m == 1) {
        if (bg != nullptr) bg->nextAction = uint8_t(bg->nextAction | 1);
        if (task->setEntry != nullptr) SetShutterFlag(AlarmBit(o, true));
    } else if (m == 2) {
        if (bg != nullptr) bg->nextAction = uint8_t(bg->nextAction & ~1);
        StopOwnerSoundEffects(SoundOwnerKey(o));
        SetShutterFlag(AlarmBit(o, false));
    }
}

void StepLockShutter(Task* task, bool vertical) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    LockShutterWork* w = LockWork(task);
    if (o == nullptr || w == nullptr || CheckRangeOutDefault(task) != 0) return;
    const uint32_t owner = SoundOwnerKey(o);
    const uint8_t was = o->action;
    switch (o->action) {
        case kLockOpen:
            if (IsPlayerNearPoint(&o->pos, o->scale.z + 100.0f) != 0) {
                o->action = kLockFirstStroke;
                o->spare = 0;
                PlaySoundEffect(kLockCloseEffect, owner, 0, 0);
                if (!vertical && LockNumber(o) == 0 && task->setEntry != nullptr &&
                    IsShutterFlagSet(kShutterHintBit) == 0) {
                    SetShutterFlag(kShutterHintBit);
                    PlayVoice(0, kLockHintVoice);
                }
            }
            break;
        case kLockFirstStroke:
            w->doorOffset -= o->scale.x + 0.05f;
            if (w->doorOffset <= kShutterDoorHalf) {
                w->doorOffset = kShutterDoorHalf;
                ++o->spare;
                if (o->spare > uint16_t(o->ang.z & 0xFFFF)) {
                    PlaySoundEffect(kLockHalfEffect, owner, 0, 0);
                    o->action = kLockSecondStroke;
                }
            }
            break;
        case kLockSecondStroke:
            PlaySoundEffectTimed(kLockSlideEffect, owner, 1, 0, 20);
            w->doorOffset -= o->scale.y + 0.05f;
            if (w->doorOffset <= 0.0f) {
                w->doorOffset = 0.0f;
                o->action = kLockClosed;
                o->spare = 0;
                const VxAngle3 turn = {0, o->ang.y, 0};
                SpawnSmokePuffRectOutlineNear(&o->pos, 30.0f, 5.0f, &turn, 6.0f, 1.0f, 0.5f);
                w->bounceSpeed += 0.5f;
            }
            break;
        case kLockClosed:
            w->doorOffset += w->bounceSpeed;
            w->bounceSpeed = w->bounceSpeed * 0.96f - w->doorOffset * 0.4f;
            if (w->doorOffset < 0.0f) {
                w->doorOffset = 0.0f;
                w->bounceSpeed = std::fabs(w->bounceSpeed);
            }
            if ((o->nextAction & kLocksAllBroken) == kLocksAllBroken) OpenLockShutter(task, o, vertical);
            break;
        default: break;
    }
    // The locks come one after the other while closed (also on the frame
    // the shutter opens, which only counts on).
    if (o->action == kLockClosed || (was == kLockClosed && o->action == kLockOpened)) {
        if (o->spare < kLockCounterEnd) {
            if (o->spare % kLockSpawnEvery == 0 && o->spare / kLockSpawnEvery < kLockCount) {
                Task* lock = CreateChildTask(kTaskWorkObject, &LockTargetInit, task);
                if (lock != nullptr) lock->objectWork->character = uint8_t(o->spare / kLockSpawnEvery);
            }
            ++o->spare;
        }
    }
    if (o->action == kLockSecondStroke || o->action == kLockClosed) {
        if (task->child == nullptr) {
            const VxAngle3 turn = {0, o->ang.y - 0x4000, 0};
            const VxVector size = {130.0f, 100.0f, 1.0f};
            CreateChildCollisionBox(task, &turn, &size);
        }
    } else if (task->child != nullptr) {
        task->child->exec = &FreeTask;
    }
    const float along = LockDoorSign(o, vertical) * w->doorOffset;
    VxVector centre = kBlastShutterShapes[kShutterDoorShape].centre;
    if (vertical) centre.y = 25.0f + along;
    else centre.x = along;
    CollisionSetShapeCenter(task, kShutterDoorShape, &centre);
    if (o->action != kLockOpened) CollisionRegister(task);
}

// ---- Lock targets

void SetLockSlide(Task* task, float slide) { task->auxWork = reinterpret_cast<TaskAuxWork*>(WordOfFloat(slide)); }

// The lock's frame: the shutter, its Y angle and the door's offset.
void LockFrame(const Task* shutter, VxMatrix* m) {
    const ObjectWork* s = shutter->objectWork;
    const LockShutterWork* w = reinterpret_cast<const LockShutterWork*>(shutter->velocityWork);
    const bool vertical = shutter->exec != &LockShutterExecH;
    const float along = LockDoorSign(s, vertical) * (w != nullptr ? w->doorOffset : 0.0f);
    vxTranslationMatrix(m, s->pos.x, s->pos.y, s->pos.z);
    vxRotateY(m, s->ang.y);
    if (vertical) vxTranslate(m, 0.0f, along, 0.0f);
    else vxTranslate(m, along, 0.0f, 0.0f);
}

// Whether the player nearest to the lock stands in front of it (positive z in
// the lock's frame).
bool NearestPlayerInFront(const ObjectWork* lock) {
    const ObjectWork* nearest = nullptr;
    float best = 0.0f;
    for (int p = 0; p < 2; ++p) {
        const ObjectWork* po = PlayerObjectWorks[p];
        if (po == nullptr) continue;
        const float d = VecDistance(po->pos, lock->pos);
        if (nearest == nullptr || d < best) {
            nearest = po;
            best = d;
        }
    }
    if (nearest == nullptr) return false;
    const float dx = nearest->pos.x - lock->pos.x, dz = nearest->pos.z - lock->pos.z;
    return dx * vxSin(lock->ang.y) + dz * vxCos(lock->ang.y) > 0.0f;
}

}  // namespace

// ---- The manager

void CreateShutManTask() {
    if (ShutManTaskPointer != nullptr) return;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 3, &EmptyFunction, "ShutManTask");
    if (t == nullptr) return;
    t->destructor = &ShutManDestructor;
    TaskSpareWord32(t, 1) = 0;
    ShutManTaskPointer = t;
}

uint32_t ShutterFlags() { return ShutManTaskPointer != nullptr ? TaskSpareWord32(ShutManTaskPointer, 1) : 0; }

int32_t IsShutterFlagSet(int bit) {
    CreateShutManTask();
    if (ShutManTaskPointer == nullptr) return 1;
    if (bit < 0 || bit > 31) return 0;
    return (TaskSpareWord32(ShutManTaskPointer, 1) >> bit) & 1;
}

void SetShutterFlag(int bit) {
    CreateShutManTask();
    if (ShutManTaskPointer == nullptr || bit < 0 || bit > 31) return;
    TaskSpareWord32(ShutManTaskPointer, 1) |= 1u << bit;
}

bool ShutterAlarmOn() {
    const uint32_t f = ShutterFlags();
    const auto bit = [f](int b) { return ((f >> b) & 1) != 0; };
    return (bit(kAlarmAOnBit) && !bit(kAlarmAOffBit)) || (bit(kAlarmBOnBit) && !bit(kAlarmBOffBit));
}

// ---- Shutters

void ObjectShelTV(Task* task) { LoadLockShutter(task, &LockShutterExecV, true); }
void ObjectShelTH(Task* task) { LoadLockShutter(task, &LockShutterExecH, false); }
void LockShutterExecV(Task* task) { StepLockShutter(task, true); }
void LockShutterExecH(Task* task) { StepLockShutter(task, false); }

void LockShutterDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const LockShutterWork* w = LockWork(task);
    if (o == nullptr || w == nullptr || vxPushMatrix() == 0) return;
    const bool vertical = IsLockV(task);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    if (VxTexlist* list = Stg11Finds().Texlist(Stg11Data::ShutterFrameTexlist)) vxSetTexlist(list);
    if (VxObject* frame = Stg11Finds().Node(Stg11Data::ShutterFrame)) epDrawObject(frame);
    const float along = LockDoorSign(o, vertical) * w->doorOffset;
    if (vertical) vxTranslate(m, 0.0f, along, 0.0f);
    else vxTranslate(m, along, 0.0f, 0.0f);
    if (o->action == kLockOpened) {
        vxPopMatrix();
        return;
    }
    if (VxTexlist* list = Stg11Finds().Texlist(Stg11Data::LockDoorTexlist)) vxSetTexlist(list);
    VxMeshModel* door = Stg11Finds().Mesh(vertical ? Stg11Data::LockDoorV : Stg11Data::LockDoorH);
    if (door != nullptr) SetNumberPanel(door, kNumberPanelFirst + uint32_t(LockNumber(o)));
    // Seen from behind the viewing player the door turns see-through.
    const int32_t view = CurrentViewportIndex == 1 ? 1 : 0;
    const ObjectWork* viewer = PlayerObjectWorks[view];
    bool seeThrough = false;
    if (viewer != nullptr && DemoMode == 0 && CameraStates[view] != nullptr) {
        const VxVector& eye = CameraBlocks[view].state.eye;
        seeThrough = VecDistance(viewer->pos, eye) > VecDistance(o->pos, eye);
    }
    if (seeThrough) {
        if (door != nullptr) epDrawModelTinted(door, kLockSeeThrough);
    } else {
        if (door != nullptr) epDrawModel(door);
        else if (vxPushMatrix() != 0) {
            VxMatrix* d = vxCurrentMatrix();
            vxTranslate(d, 0.0f, 25.0f, 0.0f);
            vxScale(d, 7.0f, 6.6f, 1.0f);
            DrawSceneryPlainBox(5.0f);
            vxPopMatrix();
        }
        if (VxMeshModel* part = Stg11Finds().Mesh(Stg11Data::LockDoorPart); part != nullptr && vxPushMatrix() != 0) {
            vxTranslate(vxCurrentMatrix(), 0.0f, 24.0f, 5.05f);
            epDrawModel(part);
            vxPopMatrix();
        }
        const LockNodePair* pairs = LockNodes(vertical);
        for (int i = 0; pairs != nullptr && i < kLockCount; ++i) {
            const VxObject* lamp = pairs[i].lamp.get();
            VxMeshModel* model = lamp->meshModel();
            if (model == nullptr || vxPushMatrix() == 0) continue;
            const bool lit =
                o->action == kLockClosed && (o->nextAction & (1u << i)) == 0 && GlobalFrameCounter % 60 < 30;
            vxTranslate(vxCurrentMatrix(), lamp->pos[0], lamp->pos[1], lamp->pos[2]);
            epDrawModelTinted(model, lit ? kLampLit : kLampDim);
            vxPopMatrix();
        }
    }
    vxPopMatrix();
}

void LockShutterDestructor(Task* task) {
    if (task == nullptr) return;
    const ObjectWork* o = task->objectWork;
    if (task->setEntry != nullptr && o != nullptr) {
        task->setEntry->savedByte = o->action;
        if (o->action == kLockOpened) task->setEntry->flags |= kLockSlotOpened;
    }
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
}

// ---- Lock targets

float LockSlide(const Task* task) { return FloatOfWord(reinterpret_cast<uintptr_t>(task->auxWork)); }

void LockTargetInit(Task* task) {
    Task* shutter = task != nullptr ? task->parent : nullptr;
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || shutter == nullptr || shutter->objectWork == nullptr) return;
    CollisionInit(task, &kLockSphere, 1, kLockTargetClass);
    task->exec = &LockTargetExec;
    task->display = &LockTargetDisplay;
    task->destructor = &LockTargetDestructor;
    o->pos = shutter->objectWork->pos;
    o->ang = shutter->objectWork->ang;
    if (AllocEnemyWork(task) == nullptr) return;
    SetLockSlide(task, kLockSlideStart);
}

void LockTargetExec(Task* task) {
    Task* shutter = task != nullptr ? task->parent : nullptr;
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || shutter == nullptr || shutter->objectWork == nullptr) return;
    const bool vertical = shutter->exec != &LockShutterExecH;
    const int32_t i = o->character & 3;
    VxMatrix m;
    LockFrame(shutter, &m);
    const VxVector node = LockPoint(vertical, i);
    vxMatrixTransform(&m, &o->pos, &node, 0);
    o->ang = {0, shutter->objectWork->ang.y, 0};
    o->nextAction = 1;
    float slide = LockSlide(task) - kLockSlideStep;
    if (slide < 0.0f) slide = 0.0f;
    SetLockSlide(task, slide);
    if (slide == 0.0f && (o->flags & 0x0004) != 0) {
        shutter->objectWork->nextAction = uint8_t(shutter->objectWork->nextAction | (1u << i));
        VxMatrix f;
        vxTranslationMatrix(&f, o->pos.x, o->pos.y, o->pos.z);
        vxRotateY(&f, o->ang.y);
        const VxVector point = {0.0f, -1.5f, 4.0f}, push = {0.0f, 0.0f, 0.3f};
        VxVector at, velocity;
        vxMatrixTransform(&f, &at, &point, 0);
        vxMatrixTransform(&f, &velocity, &push, 1);
        SpawnSmokePuff(&at, &velocity, 6.0f);
        CreateFlashKind(&o->pos, 20.0f, 3);
        task->exec = &FreeTask;
        return;
    }
    // The struck mark stays set until it is read: a hit on a lock still
    // sliding in is spent on it, so that it does not break the lock once in.
    if (slide > 0.0f) o->flags = uint16_t(o->flags & ~0x0004);
    if (NearestPlayerInFront(o)) CollisionRegister(task);
}

void LockTargetDisplay(Task* task) {
    Task* shutter = task != nullptr ? task->parent : nullptr;
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || shutter == nullptr || o->nextAction != 1 || vxPushMatrix() == 0) return;
    const bool vertical = shutter->exec != &LockShutterExecH;
    const int32_t i = o->character & 3;
    const VxVector node = LockPoint(vertical, i);
    const float s = node.y > 30.0f ? 1.0f : -1.0f;
    if (VxTexlist* list = Stg11Finds().Texlist(Stg11Data::LockTexlist)) vxSetTexlist(list);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    vxTranslate(m, LockSlide(task) * s, 0.0f, 0.0f);
    const LockNodePair* pairs = LockNodes(vertical);
    VxMeshModel* model = pairs != nullptr ? pairs[i].lock.get()->meshModel() : nullptr;
    if (model != nullptr) epDrawModel(model);
    else {
        vxScale(m, 0.5f, 0.5f, 0.5f);
        DrawSceneryPlainBox(5.0f);
    }
    vxPopMatrix();
}

// The common enemy-like destructor; it also clears the aux-work slot, which
// holds the slide offset's float bits and no record, so that the task's free
// does not take it for one.
void LockTargetDestructor(Task* task) { EnemyCommonDestructor(task); }
