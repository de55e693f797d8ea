// Stage 28's key: see key.h.
#include "src/stg28/key.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/land/c_colli.h"
#include "src/object/o_carry.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/chamber_draws.h"
#include "src/stagecommon/screen_point.h"
#include "src/stg28/key_door.h"
#include "src/stg28/stg28_data.h"

namespace stg28 {

Task* KeySlots[kKeyNumbers] = {};

namespace {

constexpr const char* kKeySource = "..\\..\\src\\stg28\\key";
constexpr int32_t kKeyLooseClass = 9, kKeyFixedClass = 4;
constexpr uint8_t kKeyChildKind = 6;
constexpr uint16_t kKeyCarriableFlags = 0x240;
constexpr uint16_t kKeyHeldFlag = 0x8000;
// The plain shapes of missing models (ARGB).
constexpr uint32_t kKeyPlainColour = 0xFFE0C040u, kKeyHomePlainColour = 0xFF806020u;

// The child: a sphere over the key, taken by the players' attacks as kind 6.
const CollisionShape kKeyChildShape = {0,    kShapeSphere, 0x70, 0x0C, 0x2000, {0.0f, 3.0f, 0.0f},
                                       6.0f, 0.0f,         0.0f, 0,    0,      0};
// The loose key: three spheres along its length; from state 1 on one sphere.
const CollisionShape kKeyLooseShapes[3] = {
    {0, kShapeSphere, 0x77, 0x0C, 0x2000, {0.0f, 2.0f, -4.0f}, 2.5f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x77, 0x0C, 0x2000, {0.0f, 2.0f, 0.0f}, 2.5f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x77, 0x0C, 0x2000, {0.0f, 2.0f, 4.0f}, 2.5f, 0.0f, 0.0f, 0, 0, 0}};
const CollisionShape kKeyFixedShape = {0,    kShapeSphere, 0x70, 0x0C, 0x2000, {0.0f, 2.0f, 0.0f},
                                       5.0f, 0.0f,         0.0f, 0,    0,      0};

VxVector HomeOf(const KeyWork* w) { return {w->homeX, w->homeY, w->homeZ}; }

int32_t NumberOf(const Task* task) { return KeyNumberOf(task->objectWork); }

Task* KeyholeOf(const Task* key) { return KeyholeSlots[NumberOf(key)]; }

// The first player within the distance of the point.
bool FirstPlayerWithin(const VxVector& at, float reach) {
    const ObjectWork* p = PlayerObjectWorks[0];
    return p != nullptr && VecDistance(p->pos, at) < reach;
}

void PlayKeyNear(Task* task) {
    if (FirstPlayerWithin(task->objectWork->pos, kKeyNearSound))
        PlaySoundEffectTimedOnTask(task, kKeyNearEffect, kKeyNearVolume, kKeyNearFrames);
}

void PlayKeyEffect(Task* task, int32_t effect) {
    const uint32_t owner = SoundOwnerKey(task);
    PlaySoundEffect(effect, owner, 0, 0);
    SetSoundEffectVolume(kKeyEffectVolume, -1, owner);
}

// ---- State enter steps

void EnterLoose(Task* task) {
    if (GetObjectMoveWork(task) == nullptr) {
        CollisionInit(task, kKeyLooseShapes, 3, kKeyLooseClass);
        AttachObjectMoveWork(task);
    }
    if (ObjectMoveWork* m = GetObjectMoveWork(task)) {
        m->wallRestitution = kKeyWallBounce;
        m->floorRestitution = kKeyFloorBounce;
        m->floorFriction = kKeyFloorFriction;
        m->flags |= kKeyMoveFlags;
    }
}

void EnterHoming(Task* task) {
    CollisionInit(task, &kKeyFixedShape, 1, kKeyFixedClass);
    PlayKeyEffect(task, kKeyHomingEffect);
}

void EnterSinking(Task* task, KeyWork* w) {
    if (const Task* hole = KeyholeOf(task); hole != nullptr && hole->objectWork != nullptr)
        task->objectWork->ang.y = hole->objectWork->ang.y;
    w->vx = w->vy = w->vz = 0.0f;
}

void EnterState(Task* task, KeyWork* w) {
    switch (w->state) {
        case kKeyLoose: EnterLoose(task); break;
        case kKeyHoming: EnterHoming(task); break;
        case kKeySinking: EnterSinking(task, w); break;
        case kKeySeated: PlayKeyEffect(task, kKeySeatedEffect); break;
        case kKeyReturnHome: task->objectWork->pos = HomeOf(w); break;
        default: break;
    }
}

// ---- State frame steps

void LooseStep(Task* task, KeyWork* w) {
    ObjectWork* o = task->objectWork;
    if ((o->flags & kKeyHeldFlag) != 0) {
        for (int32_t p = 0; p < 2; ++p) {
            const PlayerWork* pw = PlayerWorks[p];
            const ObjectWork* po = PlayerObjectWorks[p];
            if (pw == nullptr || po == nullptr || pw->carriedObject != task) continue;
            o->ang.x = po->ang.x;
            o->ang.y = 0x4000 - po->ang.y;
            o->ang.z = po->ang.z;
            break;
        }
        UpdateObjectMoveWork(task);
        return;
    }
    o->ang.x = 0;
    o->ang.z = 0;
    if (KeyIsSeatable(task) != 0) {
        w->requestedState = kKeyHoming;
        CollisionFree(task);
        FreeObjectMoveWork(task);
        o->flags = uint16_t(o->flags & ~kKeyCarriableFlags);
        return;
    }
    if (KeyCanGoHome(task) != 0 && FirstPlayerWithin(HomeOf(w), kKeyHomeStep)) {
        w->requestedState = kKeyReturnHome;
        return;
    }
    PlayKeyNear(task);
    UpdateObjectMoveWork(task);
}

void HomingStep(Task* task, KeyWork* w) {
    const Task* hole = KeyholeOf(task);
    if (hole != nullptr && hole->objectWork != nullptr) {
        ObjectWork* o = task->objectWork;
        const VxVector& h = hole->objectWork->pos;
        o->ang.y += kKeyHomingTurn;
        const float dx = h.x - o->pos.x, dz = h.z - o->pos.z;
        const float length = std::sqrt(dx * dx + dz * dz);
        const float ux = length > 0.0f ? dx / length : 0.0f, uz = length > 0.0f ? dz / length : 0.0f;
        w->vx += kKeyPull * ux;
        w->vz += kKeyPull * uz;
        w->vy -= kKeyFall;
        w->vx *= kKeyDamping;
        w->vz *= kKeyDamping;
        const float seat = h.y + kKeySeatHeight;
        if ((o->pos.y == seat && dx * dx + dz * dz < w->vx * w->vx + w->vz * w->vz) || w->timer > kKeyHomingFrames) {
            o->pos = {h.x, seat, h.z};
            w->requestedState = kKeySinking;
        } else {
            o->pos.x += w->vx;
            o->pos.y += w->vy;
            o->pos.z += w->vz;
            if (o->pos.y < seat) o->pos.y = seat;
        }
    }
    CollisionRegister(task);
}

void SinkingStep(Task* task, KeyWork* w) {
    const Task* hole = KeyholeOf(task);
    if (hole != nullptr && hole->objectWork != nullptr) {
        ObjectWork* o = task->objectWork;
        const float seat = hole->objectWork->pos.y + kKeySunkHeight;
        w->vy -= kKeyFall;
        o->pos.y += w->vy;
        if (o->pos.y <= seat || w->timer > kKeySinkingFrames) {
            o->pos.y = seat;
            w->requestedState = kKeySeated;
        }
        PlayKeyNear(task);
    }
    CollisionRegister(task);
}

void RunStep(Task* task, KeyWork* w) {
    switch (w->state) {
        case kKeyLoose: LooseStep(task, w); break;
        case kKeyHoming: HomingStep(task, w); break;
        case kKeySinking: SinkingStep(task, w); break;
        case kKeySeated: CollisionRegister(task); break;
        case kKeyReturnHome: w->requestedState = kKeyLoose; break;
        default: break;
    }
}

// ---- Drawing

VxChunkModel* KeyModel(Stg28Data first, int32_t number) {
    VxObject* node = Stg28Finds().ChunkNode(Stg28Data(int(first) + number));
    return node != nullptr ? node->chunkModel() : nullptr;
}

void UseKeyList(Stg28Data first, int32_t number) {
    if (VxTexlist* list = Stg28Finds().Texlist(Stg28Data(int(first) + number))) vxSetTexlist(list);
}

// Part A (blinking when `blink`) and part B of the key at the current matrix.
void DrawKeyParts(int32_t number, bool blink, float level) {
    VxChunkModel* a = KeyModel(Stg28Data::KeyPartA0, number);
    VxChunkModel* b = KeyModel(Stg28Data::KeyPartB0, number);
    if (a == nullptr) {
        Stg28Finds().SayMissing(Stg28Data(int(Stg28Data::KeyPartA0) + number),
                                "the key's part A; a plain box stands for it");
        vxDrawPlainBox3D(1.5f, 1.5f, 6.0f, kKeyPlainColour);
    } else if (blink) {
        DrawChunkModelColored(a, 1.0f, level, level, level);
    } else {
        vxDrawChunkModel(a);
    }
    if (b != nullptr) {
        vxDrawChunkModel(b);
    } else {
        Stg28Finds().SayMissing(Stg28Data(int(Stg28Data::KeyPartB0) + number),
                                "the key's part B; a plain box stands for it");
        vxDrawPlainBox3D(1.0f, 0.75f, 1.0f, kKeyPlainColour);
    }
}

}  // namespace

int32_t KeyNumberOf(const ObjectWork* o) {
    if (o == nullptr) return 0;
    return int32_t(uint32_t(crt::FloatToInt(std::fabs(o->scale.z))) % uint32_t(kKeyNumbers));
}

KeyWork* GetKeyWork(Task* task) { return task != nullptr ? reinterpret_cast<KeyWork*>(task->userWork) : nullptr; }
const KeyWork* GetKeyWork(const Task* task) {
    return task != nullptr ? reinterpret_cast<const KeyWork*>(task->userWork) : nullptr;
}

int32_t KeyIsSeatable(const Task* task) {
    const KeyWork* w = GetKeyWork(task);
    if (w == nullptr || task->objectWork == nullptr || w->state != kKeyLoose) return 0;
    const Task* hole = KeyholeOf(task);
    if (hole == nullptr || hole->objectWork == nullptr) return 0;
    const VxVector& k = task->objectWork->pos;
    const VxVector& h = hole->objectWork->pos;
    if (!(fortress::HorizontalDistance(k, h) < kKeySeatReach)) return 0;
    return std::fabs(k.y - (h.y + kKeySeatHeight)) < kKeySeatSlack ? 1 : 0;
}

int32_t KeyCanGoHome(const Task* task) {
    const KeyWork* w = GetKeyWork(task);
    if (w == nullptr || task->objectWork == nullptr || w->state != kKeyLoose) return 0;
    const VxVector key = task->objectWork->pos;
    const VxVector home = HomeOf(w);
    if (!(VecDistance(key, home) >= kKeyGoHomeLeast)) return 0;
    if (fortress::IsPointOnScreen(&key) == 0 || fortress::IsPointOnScreen(&home) == 0) return 1;
    const CameraState* c = CameraStates[0];
    if (c == nullptr) return 0;
    return VecDistance(key, c->eye) >= kKeyGoHomeSight || VecDistance(home, c->eye) >= kKeyGoHomeSight ? 1 : 0;
}

float KeyBlinkLevel(uint32_t frame) {
    const uint32_t c = frame % 60u;
    const float f = c < 15u ? float(c) / 14.0f : float(59u - c) / 44.0f;
    return 0.4f + 0.6f * f;
}

void LoadKey(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    Task* child = CreateChildTask(kTaskWorkObject, &KeyChildExec, task);
    if (child == nullptr) return;  // tried again next frame
    if (child->objectWork != nullptr) {
        child->objectWork->pos = o->pos;
        CollisionInit(child, &kKeyChildShape, 1, kKeyLooseClass);
        child->objectWork->kind = kKeyChildKind;
    }
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
    auto* w = static_cast<KeyWork*>(CallocTagged(1, sizeof(KeyWork), kKeySource, __LINE__));
    if (w == nullptr) {
        child->exec = &FreeTask;  // the key keeps its load function and tries again
        return;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    w->homeX = o->pos.x;
    w->homeY = o->pos.y;
    w->homeZ = o->pos.z;
    w->fade = 1.0f;
    w->state = kKeyLoose;
    w->requestedState = kKeyNoRequest;
    w->timer = 0;
    EnterState(task, w);
    w->flagsCopy = o->flags;
    KeySlots[NumberOf(task)] = task;
    task->exec = &KeyExec;
    task->display = &KeyDisplay;
    task->destructor = &KeyDestructor;
}

void KeyExec(Task* task) {
    KeyWork* w = GetKeyWork(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    KeySlots[NumberOf(task)] = task;
    if (w->requestedState != kKeyNoRequest) {
        w->state = w->requestedState;
        w->requestedState = kKeyNoRequest;
        w->timer = 0;
        EnterState(task, w);
    }
    RunStep(task, w);
    ++w->timer;
    w->flagsCopy = task->objectWork->flags;
}

void KeyDisplay(Task* task) {
    const KeyWork* w = GetKeyWork(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const int32_t number = NumberOf(task);
    const float level = KeyBlinkLevel(StageFrameCounter);
    const bool blink = w->state == kKeyLoose && (o->flags & kKeyHeldFlag) == 0;
    UseKeyList(Stg28Data::KeyTexlist0, number);
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        if (o->ang.z != 0) vxRotateZ(m, o->ang.z);
        if (o->ang.x != 0) vxRotateX(m, o->ang.x);
        if (o->ang.y != 0) vxRotateY(m, o->ang.y);
        DrawKeyParts(number, blink, level);
        vxPopMatrix();
    }
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, w->homeX, w->homeY, w->homeZ);
    if (KeyCanGoHome(task) != 0) DrawKeyParts(number, true, level);
    vxTranslate(m, 0.0f, 0.2f, 0.0f);
    UseKeyList(Stg28Data::KeyHomeTexlist0, number);
    if (VxChunkModel* marker = KeyModel(Stg28Data::KeyHome0, number)) {
        vxDrawChunkModel(marker);
    } else {
        Stg28Finds().SayMissing(Stg28Data(int(Stg28Data::KeyHome0) + number),
                                "the key's home marker; a plain slab stands for it");
        vxDrawPlainBox3D(6.0f, 0.2f, 6.0f, kKeyHomePlainColour);
    }
    vxPopMatrix();
}

void KeyDestructor(Task* task) {
    if (task == nullptr) return;
    if (GetObjectMoveWork(task) != nullptr) FreeObjectMoveWork(task);
    KeyWork* w = GetKeyWork(task);
    if (w != nullptr && task->setEntry != nullptr) task->setEntry->savedByte = uint8_t(w->state);
    if (w != nullptr) {
        FreeTagged(w, kKeySource, __LINE__);
        task->userWork = nullptr;
    }
    for (Task*& slot : KeySlots)
        if (slot == task) slot = nullptr;
}

void KeyChildExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const Task* key = task != nullptr ? task->parent : nullptr;
    if (o == nullptr || key == nullptr || key->objectWork == nullptr) return;
    o->pos = key->objectWork->pos;
    CollisionRegister(task);
}

}  // namespace stg28
