// Stage 28's keyholes and key doors: see key_door.h.
#include "src/stg28/key_door.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/chamber_draws.h"
#include "src/stagecommon/chamber_timed_door.h"
#include "src/stagecommon/stage_data_finds.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg28/key.h"
#include "src/stg28/stg28.h"
#include "src/stg28/stg28_data.h"

namespace stg28 {

Task* KeyholeSlots[2] = {};
Task* KeyDoorSlots[2] = {};

namespace {

constexpr const char* kKeyDoorSource = "..\\..\\src\\stg28\\key_door";
constexpr int32_t kKeyDoorClass = 4;
constexpr uint16_t kKeySolidCounts = 0x0100;
constexpr uint32_t kKeyholeNodeLowBits = 0x7u, kKeyDoorNodeLowBits = 0x3u;
constexpr uint32_t kKeyDoorDrawBits = 0x2400u;
constexpr uint32_t kKeyDoorGhostDrawBit = 0x800u, kKeyDoorGhostBlend = 0x8800u;
constexpr float kKeyDoorOpenScaleY = 0.2f;
constexpr float kKeyholeRaise = 0.2f;
constexpr float kLeafShortHeight = 22.5f, kLeafTallHeight = 30.0f;
constexpr float kViewHalfWidth = 30.0f, kViewFloor = -10.0f, kViewTop = 50.0f;
constexpr int32_t kKeyDoorShakeKind = 1;
// Plain shapes of missing models (ARGB).
constexpr uint32_t kKeyholePlainColour = 0xFF707070u, kKeyDoorPlainColour = 0xFF604020u;
// Where the plain squares of missing keyhole lights sit: in a row on the
// plain pedestal's front.
constexpr float kKeyholePlainLightX[3] = {-6.0f, 0.0f, 6.0f};
constexpr float kKeyholePlainLightZ = 10.2f;

// The trigger behind the door, and the leaf's two shapes.
const CollisionShape kTriggerShape = {0,      kShapeBox, 0x70,  0x0C, 0x2000, {0.0f, 50.0f, -50.0f},
                                      100.0f, 100.0f,    10.0f, 0,    0,      0};
const CollisionShape kLeafShapes[2] = {
    {0, kShapeTiltedCylinder, 0xFF, 0x0C, 0x2000, {0.0f, 2.5f, 2.5f}, 2.5f, 30.0f, 0.0f, 0, 0, 0x4000},
    {0, kShapeBox, 0xFF, 0x0C, 0x2000, {0.0f, 25.0f, 2.5f}, 30.0f, 22.5f, 2.5f, 0, 0, 0}};

// The door's velocity-work record: the frame's place and the leaf's base.
struct KeyDoorPlaces {
    VxVector frame;
    VxVector base;
};
static_assert(sizeof(KeyDoorPlaces) <= sizeof(PlayerVelocityWork), "the places fit the velocity work");

KeyDoorPlaces* PlacesOf(Task* door) {
    return door != nullptr && door->velocityWork != nullptr ? reinterpret_cast<KeyDoorPlaces*>(door->velocityWork)
                                                            : nullptr;
}

bool FirstPlayerNear(const VxVector& at, float reach) {
    const ObjectWork* p = PlayerObjectWorks[0];
    return p != nullptr && VecDistance(p->pos, at) < reach;
}

int32_t SlotOf(const Task* task) { return KeyNumberOf(task->objectWork); }

// The land template of an item: a node whose model is a land collision model
// lying in the data module (or the test's record), else null (said once).
const VxObject* LandTemplateOf(Stg28Data item) {
    if (const void* o = Stg28Finds().Overridden(item)) return static_cast<const VxObject*>(o);
    const VxObject* node = Stg28Finds().Node(item);
    if (node == nullptr) return nullptr;
    if (node->model == nullptr || !InsideDataModule(node->model, sizeof(LandCollisionModel))) {
        Stg28Finds().SayMissing(item, "a land template lying in the data; the object stands without its solid");
        return nullptr;
    }
    return node;
}

// The solid: the template's copy at the object, its low flag bits cleared,
// scale 1, turned by angle y, added to the dynamic collision. Null without a
// template, a free node or room on the list.
LandObjectNode* MakeSolid(Task* task, Stg28Data item, uint32_t lowBits) {
    const VxObject* templ = LandTemplateOf(item);
    if (templ == nullptr) return nullptr;
    LandObjectNode* n = AllocLandObject();
    if (n == nullptr) {
        StageDataSayOnce("stage 28: no free land node; a keyhole or key door stands without its solid\n");
        return nullptr;
    }
    const ObjectWork* o = task->objectWork;
    PlaceSolidNode(&n->node, templ, o);
    n->node.flags &= ~lowBits;
    n->node.scl[0] = n->node.scl[1] = n->node.scl[2] = 1.0f;
    n->node.ang[0] = 0;
    n->node.ang[1] = o->ang.y;
    n->node.ang[2] = 0;
    n->node.pos[0] = o->pos.x;
    n->node.pos[1] = o->pos.y;
    n->node.pos[2] = o->pos.z;
    n->user = 0;
    if (AddDynamicCollision(kKeyLandAttributes, task, &n->node) != 0) {
        FreeLandObject(n);
        StageDataSayOnce(
            "stage 28: the dynamic collision list is full; a keyhole or key door stands without its solid\n");
        return nullptr;
    }
    return n;
}

void FreeSolid(Task* task, LandObjectNode*& node) {
    if (node == nullptr) return;
    RemoveDynamicCollision(task, &node->node);
    FreeLandObject(node);
    node = nullptr;
}

// This frame's movement into both carry records.
void WriteMovement(Task* task, const VxVector& change) {
    for (int p = 0; p < 2; ++p)
        if (LandCarryRecord* r = LandCarryOf(task, p)) {
            r->angleChange = {0, 0, 0};
            r->positionChange = change;
        }
}

VxChunkModel* ChunkOfItem(Stg28Data item) {
    VxObject* node = Stg28Finds().ChunkNode(item);
    return node != nullptr ? node->chunkModel() : nullptr;
}
Stg28Data ItemPlus(Stg28Data first, int32_t n) { return Stg28Data(int(first) + n); }
void UseList(Stg28Data item) {
    if (VxTexlist* list = Stg28Finds().Texlist(item)) vxSetTexlist(list);
}

// A model tinted (-1: plainly), or a plain box in its place (said once).
void DrawTintedOrPlain(Stg28Data item, uint32_t colour, float hx, float hy, float hz, uint32_t plain) {
    VxChunkModel* model = ChunkOfItem(item);
    if (model == nullptr) {
        Stg28Finds().SayMissing(item, "a keyhole or key door model; a plain box stands for it");
        vxDrawPlainBox3D(hx, hy, hz, plain);
        return;
    }
    DrawStage28Lamp(model, colour);
}

uint32_t AlphaOverWhite(float alpha) { return (uint32_t(crt::FloatToInt(alpha)) & 0xFFu) << 24 | 0x00FFFFFFu; }

// The trigger's touch by a player this frame: clears the touch.
bool TriggerTouched(Task* trigger) {
    if (trigger == nullptr || trigger->objectWork == nullptr || CollisionWasHit(trigger) == 0) return false;
    const CollisionHit* hit = CollisionNextPlayerHit(trigger);
    if (hit == nullptr || hit->partner == nullptr) return false;
    if (CollisionRecord* r = trigger->objectWork->collision) r->flags = uint16_t(r->flags & ~kCollisionTouched);
    return true;
}

void PlayShutSound(Task* door) {
    PlaySoundEffectAt(&door->objectWork->pos, kKeyDoorShutEffect, SoundOwnerKey(door), 0, kKeyDoorVolume);
}

void SetLift(Task* door, float lift) { door->spare[0] = WordOfFloat(lift); }

// The door's children of an exec (the first found), or null.
Task* ChildWithExec(Task* parent, TaskCallback exec) {
    Task* first = parent->child;
    if (first == nullptr) return nullptr;
    Task* c = first;
    do {
        if (c->exec == exec) return c;
        c = c->next;
    } while (c != nullptr && c != first);
    return nullptr;
}

const Task* KeyholeFor(const Task* door) { return KeyholeSlots[SlotOf(door)]; }
int32_t KeyholeStateOf(const Task* hole) {
    const KeyholeWork* w = hole != nullptr ? reinterpret_cast<const KeyholeWork*>(hole->userWork) : nullptr;
    return w != nullptr ? w->state : -1;
}

}  // namespace

// ---- Keyhole

KeyholeWork* GetKeyholeWork(Task* task) {
    return task != nullptr ? reinterpret_cast<KeyholeWork*>(task->userWork) : nullptr;
}

void KeyholeColours(int32_t state, uint32_t frame, uint32_t lights[3], uint32_t* glow) {
    if (state == kKeyholeWaiting) {
        for (int32_t i = 0; i < 3; ++i) {
            const int32_t c = int32_t((int64_t(frame) - 30 * i) % 180 + 180) % 180;
            const float a = c < 60 ? float(c) / 60.0f * 255.0f : float(179 - c) / 119.0f * 255.0f;
            lights[i] = AlphaOverWhite(a);
        }
        const int32_t c = int32_t(frame % 180u);
        const float a = c >= 90 ? float(179 - c) / 90.0f * 192.0f : float(c) / 89.0f * 192.0f;
        if (glow != nullptr) *glow = AlphaOverWhite(a);
        return;
    }
    const int32_t c = int32_t(frame % 60u);
    const float a = c <= 4 ? float(c) * 0.25f * 255.0f : float(59 - c) / 54.0f * 255.0f;
    for (int32_t i = 0; i < 3; ++i) lights[i] = AlphaOverWhite(a);
    if (glow != nullptr) *glow = 0xFFFFFFFFu;
}

void LoadKeyhole(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
    auto* w = static_cast<KeyholeWork*>(CallocTagged(1, sizeof(KeyholeWork), kKeyDoorSource, __LINE__));
    if (w == nullptr) return;  // tried again next frame
    w->state = kKeyholeWaiting;
    w->requestedState = kKeyholeNoRequest;
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    KeyholeSlots[SlotOf(task)] = task;
    task->exec = &KeyholeExec;
    task->display = &KeyholeDisplay;
    task->destructor = &KeyholeDestructor;
    w->node = MakeSolid(task, Stg28Data::KeyholeTemplate, kKeyholeNodeLowBits);
}

void KeyholeExec(Task* task) {
    KeyholeWork* w = GetKeyholeWork(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    const int32_t number = SlotOf(task);
    KeyholeSlots[number] = task;
    if (w->requestedState != kKeyholeNoRequest) {
        w->state = w->requestedState;
        w->requestedState = kKeyholeNoRequest;
        w->timer = 0;
    }
    Task* key = KeySlots[number];
    switch (w->state) {
        case kKeyholeWaiting: {
            WriteMovement(task, {0.0f, 0.0f, 0.0f});
            const KeyWork* k = GetKeyWork(static_cast<const Task*>(key));
            if (k != nullptr && k->state == kKeySeated) w->requestedState = kKeyholeSinking;
            if (FirstPlayerNear(o->pos, kKeyholeNearSound)) PlaySoundEffectTimedOnTask(task, kKeyholeEffect, 0, 15);
            break;
        }
        case kKeyholeSinking: {
            float step = kKeyholeStep;
            if (w->offset - kKeyholeStep <= kKeyholeDepth) {
                step = w->offset - kKeyholeDepth;
                w->offset = kKeyholeDepth;
                w->requestedState = kKeyholeDown;
            } else {
                w->offset -= kKeyholeStep;
            }
            WriteMovement(task, {0.0f, -step, 0.0f});
            if (w->node != nullptr) w->node->node.pos[1] = o->pos.y + w->offset;
            if (key != nullptr && key->objectWork != nullptr) key->objectWork->pos.y -= step;
            if (FirstPlayerNear(o->pos, kKeyholeNearSound)) PlaySoundEffectTimedOnTask(task, kKeyholeEffect, 0, 15);
            break;
        }
        default: WriteMovement(task, {0.0f, 0.0f, 0.0f}); break;
    }
    ++w->timer;
    o->flags = uint16_t(o->flags | kKeySolidCounts);
}

void KeyholeDisplay(Task* task) {
    const KeyholeWork* w = GetKeyholeWork(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const int32_t n = SlotOf(task);
    uint32_t lights[3], glow = 0xFFFFFFFFu;
    KeyholeColours(w->state, StageFrameCounter, lights, &glow);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y + kKeyholeRaise, o->pos.z);
    vxRotateY(m, o->ang.y);
    UseList(ItemPlus(Stg28Data::KeyholeTexlistA0, n));
    DrawTintedOrPlain(ItemPlus(Stg28Data::KeyholeA10, n), 0xFFFFFFFFu, 10.0f, 5.0f, 10.0f, kKeyholePlainColour);
    DrawTintedOrPlain(ItemPlus(Stg28Data::KeyholeA20, n), glow, 0.0f, 0.0f, 0.0f, kKeyholePlainColour);
    vxTranslate(m, 0.0f, w->offset, 0.0f);
    UseList(ItemPlus(Stg28Data::KeyholeTexlistB0, n));
    DrawTintedOrPlain(ItemPlus(Stg28Data::KeyholeB10, n), 0xFFFFFFFFu, 6.0f, 4.0f, 6.0f, kKeyholePlainColour);
    DrawTintedOrPlain(ItemPlus(Stg28Data::KeyholeB20, n), glow, 0.0f, 0.0f, 0.0f, kKeyholePlainColour);
    for (int32_t i = 0; i < 3; ++i) {
        UseList(ItemPlus(Stg28Data::KeyholeLightTexlist0, i));
        const Stg28Data item = ItemPlus(Stg28Data::KeyholeLight0, i);
        if (VxChunkModel* light = ChunkOfItem(item)) {
            DrawStage28Lamp(light, lights[i]);
        } else {
            // A small plain square in the light's colour, on the pedestal's front.
            Stg28Finds().SayMissing(item, "a keyhole light; a plain square in its colour stands for it");
            if (vxPushMatrix() != 0) {
                vxTranslate(vxCurrentMatrix(), kKeyholePlainLightX[i], 4.5f, kKeyholePlainLightZ);
                vxDrawPlainBox3D(1.5f, 1.5f, 0.1f, lights[i]);
                vxPopMatrix();
            }
        }
    }
    vxPopMatrix();
}

void KeyholeDestructor(Task* task) {
    if (task == nullptr) return;
    KeyholeWork* w = GetKeyholeWork(task);
    if (w != nullptr) {
        FreeSolid(task, w->node);
        FreeTagged(w, kKeyDoorSource, __LINE__);
        task->userWork = nullptr;
    }
    for (Task*& slot : KeyholeSlots)
        if (slot == task) slot = nullptr;
}

// ---- Key door

KeyDoorWork* GetKeyDoorWork(Task* task) {
    return task != nullptr ? reinterpret_cast<KeyDoorWork*>(task->userWork) : nullptr;
}

float KeyDoorLift(const Task* door) { return door != nullptr ? FloatOfWord(door->spare[0]) : 0.0f; }

void LoadKeyDoor(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    // Only the children an earlier, failed try did not make are made.
    Task* trigger = ChildWithExec(task, &KeyDoorTriggerExec);
    if (trigger == nullptr) trigger = CreateChildTask(kTaskWorkObject, &KeyDoorTriggerExec, task);
    if (trigger == nullptr) return;
    Task* leaf = ChildWithExec(task, &KeyDoorLeafCollisionExec);
    if (leaf == nullptr) leaf = CreateChildTask(kTaskWorkObject, &KeyDoorLeafCollisionExec, task);
    if (leaf == nullptr) return;
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
    auto* w = static_cast<KeyDoorWork*>(CallocTagged(1, sizeof(KeyDoorWork), kKeyDoorSource, __LINE__));
    if (w == nullptr) return;  // tried again next frame
    ObjectWork* o = task->objectWork;
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    KeyDoorSlots[SlotOf(task)] = task;
    task->exec = &KeyDoorExec;
    task->display = &KeyDoorDisplay;
    task->display3 = &KeyDoorLeafDisplay;
    task->destructor = &KeyDoorDestructor;
    w->node = MakeSolid(task, Stg28Data::KeyDoorTemplate, kKeyDoorNodeLowBits);
    if (leaf->objectWork != nullptr) CollisionInit(leaf, kLeafShapes, 2, kKeyDoorClass);
    if (trigger->objectWork != nullptr) CollisionInit(trigger, &kTriggerShape, 1, kKeyDoorClass);
    w->trigger = trigger;
    for (Task* c : {trigger, leaf})
        if (ObjectWork* co = c->objectWork) {
            co->pos = o->pos;
            co->ang = {0, o->ang.y, 0};
        }
    SetLift(task, 0.0f);
    w->state = kKeyDoorClosed;
    w->requestedState = kKeyholeNoRequest;
    if (KeyDoorPlaces* p = PlacesOf(task)) {
        p->frame = o->pos;
        p->base = o->pos;
    }
}

void KeyDoorExec(Task* task) {
    KeyDoorWork* w = GetKeyDoorWork(task);
    KeyDoorPlaces* places = PlacesOf(task);
    if (w == nullptr || places == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    KeyDoorSlots[SlotOf(task)] = task;
    if (w->requestedState != kKeyholeNoRequest) {
        w->state = w->requestedState;
        w->requestedState = kKeyholeNoRequest;
    }
    const Task* hole = KeyholeFor(task);
    switch (w->state) {
        case kKeyDoorClosed:
            if (hole != nullptr && KeyholeStateOf(hole) == kKeyholeSinking) {
                w->counter = 0;
                w->requestedState = kKeyDoorOpening;
            }
            break;
        case kKeyDoorOpening:
            if (hole == nullptr) break;
            ++w->counter;
            SetLift(task, float(w->counter) / float(kKeyDoorOpenFrames) * kKeyDoorLift);
            if (w->counter >= kKeyDoorOpenFrames) {
                KeyDoorShakeCamera(task);
                SetLift(task, kKeyDoorLift);
                o->scale.y = kKeyDoorOpenScaleY;
                w->requestedState = kKeyDoorOpen;
            }
            if (TriggerTouched(w->trigger)) {
                SetLift(task, 0.0f);
                PlayShutSound(task);
                w->requestedState = kKeyDoorShut;
            }
            PlaySoundEffectTimedAt(SoundOwnerKey(task), &o->pos, kKeyDoorRunEffect, 1, kKeyDoorVolume, 15);
            break;
        case kKeyDoorOpen:
            if (hole == nullptr) break;
            if (TriggerTouched(w->trigger)) {
                SetLift(task, kKeyDoorLift);
                w->counter = 0;
                w->requestedState = kKeyDoorClosing;
            }
            break;
        case kKeyDoorClosing:
            ++w->counter;
            SetLift(task, vxCos(w->counter * 0x4000 / kKeyDoorCloseFrames) * kKeyDoorLift);
            if (w->counter >= kKeyDoorCloseFrames) {
                KeyDoorShakeCamera(task);
                SetLift(task, 0.0f);
                PlayShutSound(task);
                w->requestedState = kKeyDoorShut;
            }
            break;
        default: break;
    }
    const VxVector was = o->pos;
    o->pos.y = places->base.y + KeyDoorLift(task);
    const VxVector change = {o->pos.x - was.x, o->pos.y - was.y, o->pos.z - was.z};
    WriteMovement(task, change);
    if (w->node == nullptr) return;  // without a solid: nothing to move, no nearness test
    w->node->node.pos[0] = o->pos.x;
    w->node->node.pos[1] = o->pos.y;
    w->node->node.pos[2] = o->pos.z;
    if (IsPlayerNearPoint(&o->pos, kKeyDoorNear) != 0) o->flags = uint16_t(o->flags | kKeySolidCounts);
    else o->flags = uint16_t(o->flags & ~kKeySolidCounts);
}

void KeyDoorLeafCollisionExec(Task* task) {
    ObjectWork* o = chamber::FollowParentDoor(task);
    if (o == nullptr) return;
    const KeyDoorWork* w = GetKeyDoorWork(task->parent);
    if (CollisionRecord* r = o->collision; r != nullptr && r->shapes != nullptr && r->shapeCount >= 2) {
        const bool down = w == nullptr || w->state == kKeyDoorClosed || w->state == kKeyDoorShut;
        r->shapes[1].b = down ? kLeafTallHeight : kLeafShortHeight;
        CollisionCalcRadius(task);
    }
    CollisionRegister(task);
}

int32_t DoorBlocksView(Task* door) {
    if (door == nullptr || door->objectWork == nullptr) return 0;
    const int32_t view = CurrentViewportIndex == 1 ? 1 : 0;
    const ObjectWork* p = PlayerObjectWorks[view];
    const CameraState* c = CameraStates[view];
    if (p == nullptr || c == nullptr) return 0;
    const ObjectWork* o = door->objectWork;
    auto local = [o](const VxVector& v) {
        VxVector l = {0.0f, v.y - o->pos.y, 0.0f};
        RotateOffsetY(int16_t(-o->ang.y), v.x - o->pos.x, v.z - o->pos.z, &l.x, &l.z);
        return l;
    };
    const VxVector a = local(c->eye), b = local(p->pos);
    if ((a.z > 0.0f && b.z > 0.0f) || (a.z < 0.0f && b.z < 0.0f) || a.z == b.z) return 0;
    const float t = a.z / (a.z - b.z);
    const float x = a.x + (b.x - a.x) * t, y = a.y + (b.y - a.y) * t;
    return x > -kViewHalfWidth && x < kViewHalfWidth && y > kViewFloor && y < kViewTop ? 1 : 0;
}

void KeyDoorShakeCamera(Task* door) {
    if (door == nullptr || door->objectWork == nullptr) return;
    const ObjectWork* p = PlayerObjectWorks[0];
    if (p == nullptr) return;
    const float d = VecDistance(p->pos, door->objectWork->pos);
    const float s = d > 1.0f ? kKeyDoorShakeStrength / d : kKeyDoorShakeStrength;
    CameraBlock& c = CameraBlocks[0];
    const bool pending = c.shakeState != 0 && c.shakeTimer != 0;
    if (pending && s < c.shakeAmplitude) return;
    c.shakeState = kKeyDoorShakeKind;
    c.shakeTimer = kKeyDoorShakeFrames;
    c.shakeAmplitude = s;
}

void KeyDoorDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    KeyDoorPlaces* places = PlacesOf(task);
    if (o == nullptr || places == nullptr || GetKeyDoorWork(task) == nullptr) return;
    const int32_t n = SlotOf(task);
    const uint32_t saved = VxDrawFlags;
    VxDrawFlags |= kKeyDoorDrawBits;
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, places->frame.x, places->frame.y, places->frame.z);
        vxRotateY(m, o->ang.y);
        UseList(ItemPlus(Stg28Data::KeyDoorFrameTexlist0, n));
        DrawTintedOrPlain(ItemPlus(Stg28Data::KeyDoorFrame0, n), 0xFFFFFFFFu, 35.0f, 2.0f, 5.0f, kKeyDoorPlainColour);
        vxPopMatrix();
    }
    if (DoorBlocksView(task) == 0 && vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        vxRotateY(m, o->ang.y);
        UseList(ItemPlus(Stg28Data::KeyDoorLeafTexlist0, n));
        VxChunkModel* leaf = ChunkOfItem(ItemPlus(Stg28Data::KeyDoorLeaf0, n));
        if (leaf != nullptr) {
            vxDrawChunkModel(leaf);
        } else {
            Stg28Finds().SayMissing(ItemPlus(Stg28Data::KeyDoorLeaf0, n),
                                    "the key door's leaf; a plain box stands for it");
            vxTranslate(m, 0.0f, 25.0f, 0.0f);
            vxDrawPlainBox3D(30.0f, 25.0f, 2.5f, kKeyDoorPlainColour);
        }
        vxPopMatrix();
    }
    VxDrawFlags = saved;
}

void KeyDoorLeafDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || GetKeyDoorWork(task) == nullptr || DoorBlocksView(task) == 0) return;
    VxChunkModel* leaf = ChunkOfItem(ItemPlus(Stg28Data::KeyDoorLeaf0, SlotOf(task)));
    if (leaf == nullptr || vxPushMatrix() == 0) return;
    float savedColour[4];
    for (int i = 0; i < 4; ++i) savedColour[i] = VxColorOverride[i];
    const uint32_t savedFlags = VxDrawFlags, savedOr = VxStripFlagOrMask;
    VxDrawFlags |= kKeyDoorGhostDrawBit;
    VxStripFlagOrMask = kKeyDoorGhostBlend;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    UseList(ItemPlus(Stg28Data::KeyDoorLeafTexlist0, SlotOf(task)));
    DrawChunkModelScaledGhost(leaf, 1.0f);
    vxPopMatrix();
    VxDrawFlags = savedFlags;
    VxStripFlagOrMask = savedOr;
    for (int i = 0; i < 4; ++i) VxColorOverride[i] = savedColour[i];
}

void KeyDoorDestructor(Task* task) {
    if (task == nullptr) return;
    KeyDoorWork* w = GetKeyDoorWork(task);
    if (w != nullptr) {
        FreeSolid(task, w->node);
        FreeTagged(w, kKeyDoorSource, __LINE__);
        task->userWork = nullptr;
    }
    for (Task*& slot : KeyDoorSlots)
        if (slot == task) slot = nullptr;
}

}  // namespace stg28
