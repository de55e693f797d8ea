// Pedestal-slot objects: see o_pedestal_gimmicks.h.
#include "src/object/o_pedestal_gimmicks.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "src/camera/camera.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"
#include "src/kernel/sequence.h"
#include "src/land/c_colli.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_warphole.h"
#include "src/object/o_itembox.h"
#include "src/object/o_peddai.h"
#include "src/object/o_spring.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"

namespace {

constexpr const char* kWarpSource = "..\\..\\src\\OBJECT\\o_pd_warphole";
constexpr const char* kDoorSource = "..\\..\\src\\OBJECT\\o_pd_door";
constexpr const char* kScaffoldSource = "..\\..\\src\\OBJECT\\o_pd_asiba";

constexpr int32_t kWarpOpenSound = 0x101F;
constexpr int32_t kWarpPullSound = 0x1017;
constexpr int32_t kWarpOutSound = 0x1018;
constexpr int32_t kDoorSound = 0x1016;
constexpr int32_t kScaffoldSound = 0x100B;
constexpr uint8_t kActionWarpCarried = 9;
constexpr uint8_t kActionWarpReleased = 15;
constexpr uint16_t kPlayerMissedStatus = 0x4000;
constexpr uint16_t kSolidNowFlag = 0x100;
constexpr int32_t kPlayersLooked = 2;

uint32_t OwnerOf(const Task* task) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(task)); }

void SetSaved(Task* task, uint8_t value) {
    if (task->setEntry) task->setEntry->savedByte = value;
}

// Both queries of the pedestal must pass before a slot counts as switched on.
bool SlotSwitchedOn(uint32_t slot, VxVector* point = nullptr) {
    VxVector p{};
    if (GetPedestalState(slot) != 1 || !GetPedestalPosition(slot, &p)) return false;
    if (point) *point = p;
    return true;
}

uint32_t AngleSlot(const ObjectWork* o) { return static_cast<uint32_t>(o->ang.x) & 7u; }

// Ends an object for good: a placement never comes back, a loose task is freed.
void EndForGood(Task* task) {
    if (task->setEntry) DestroySetObject(task);
    else task->exec = FreeTask;
}

void SetPlayerScale(int32_t player, float s) {
    if (ObjectWork* po = PlayerObjectWorks[player]) po->scale = {s, s, s};
}

// ---------------------------------------------------------------- warp hole

uint8_t& WarpCoolDown(ObjectWork* o) { return o->character; }

void KeepHole(Task** slot, int32_t mode, const VxVector& at, const PdWarpHoleWork* w) {
    if (*slot == nullptr) {
        Task* hole = CreateWarpHole(mode, &at, 4.0f * w->size, 0.4f, slot);
        if (hole && mode == 1 && hole->objectWork) hole->objectWork->nextAction = 1;  // the glow turns the other way
    }
    if (Task* hole = *slot) {
        if (WarpHoleSizes* s = WarpHoleSizesOf(hole)) {
            s->radius = 4.0f * w->size;
            s->pointSize = w->size / 10.0f * 0.4f;
        }
        SetWarpHoleGlow(hole, w->open);
    }
}

void TurnCarried(ObjectWork* po, int32_t spin) {
    if (const CameraState* cam = CameraStates[0]) po->ang.y = cam->angleY;
    po->ang.x = spin;
    po->ang.z = spin;
}

void ReleaseCarried(int16_t& carried) {
    SetPlayerScale(carried, 1.0f);
    RequestPlayerAction(carried, kActionWarpReleased, 0);
    carried = -1;
}

// One end E (with the other end F) of an open hole.
void WarpEnd(Task* task, PdWarpHoleWork* w, int16_t& carried, const VxVector& e, const VxVector& f) {
    ObjectWork* o = task->objectWork;
    for (int32_t p = 0; p < kPlayersLooked; ++p) {
        const ObjectWork* po = PlayerObjectWorks[p];
        if (po == nullptr || VecDistance(po->pos, e) >= kPdWarpReach) continue;
        if (WarpCoolDown(o) == 0 && carried < 0) {
            carried = static_cast<int16_t>(p);
            o->nextAction = 0;
            o->spare = 0;
            RequestPlayerAction(p, kActionWarpCarried, 15);
        }
        WarpCoolDown(o) = kPdWarpCoolDown;
        break;
    }
    if (carried < 0) return;
    ObjectWork* po = PlayerObjectWorks[carried];
    const PlayerWork* pw = PlayerWorks[carried];
    if (po == nullptr) {
        carried = -1;
        return;
    }
    if (StageEnded == 1 || po->action == kActionWarpReleased || (pw && (pw->status & kPlayerMissedStatus))) {
        ReleaseCarried(carried);
        return;
    }
    if (o->nextAction == 0) {
        o->spare = static_cast<uint16_t>(o->spare + 546);
        VxVector off{(po->pos.x - e.x) * 0.96f, (po->pos.y - e.y) * 0.96f, (po->pos.z - e.z) * 0.96f};
        TurnCarried(po, o->spare);
        const float len = std::sqrt(off.x * off.x + off.y * off.y + off.z * off.z);
        if (len < 0.5f) {
            o->nextAction = 1;
            o->spare = 0;
            return;
        }
        SetPlayerPosition(carried, e.x + off.x, e.y + off.y, e.z + off.z);
        if (len < 10.0f) SetPlayerScale(carried, len / 10.0f);
        PlaySoundEffectTimedAt(OwnerOf(task), &e, kWarpPullSound, 1, 0, 30);
        return;
    }
    if (po->scale.x < 1.0f) {
        const float degrees = (1.0f - po->scale.x) * 3.0f;
        o->spare = static_cast<uint16_t>(o->spare + crt::FloatToInt(degrees * kDegreesToAngleF));
        SetPlayerScale(carried, std::fmin(1.0f, po->scale.x + 1.0f / 120.0f));
        TurnCarried(po, o->spare);
        SetPlayerPosition(carried, f.x, f.y, f.z);
        PlaySoundEffectTimedAt(OwnerOf(task), &f, kWarpOutSound, 1, 0, 30);
        return;
    }
    SetPlayerPosition(carried, f.x, f.y, f.z);
    SetPlayerScale(carried, 1.0f);
    RequestPlayerAction(carried, kActionWarpReleased, 0);
    carried = -1;
}

// ---------------------------------------------------------------- doors

constexpr CollisionShape kDoorShapes[5] = {
    {0, kShapeBox, 0x77, 0, 0, {0.0f, 27.5f, 0.0f}, 29.5f, 32.5f, 5.0f, 0, 0, 0},   // panel
    {0, kShapeBox, 0x77, 0, 0, {0.0f, -7.0f, 0.0f}, 32.5f, 5.5f, 10.0f, 0, 0, 0},   // sill
    {0, kShapeBox, 0x77, 0, 0, {34.5f, 27.5f, 0.0f}, 5.0f, 32.5f, 10.0f, 0, 0, 0},  // posts
    {0, kShapeBox, 0x77, 0, 0, {-34.5f, 27.5f, 0.0f}, 5.0f, 32.5f, 10.0f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0, 0, {0.0f, 62.0f, 0.0f}, 32.5f, 7.5f, 10.0f, 0, 0, 0},  // lintel
};
constexpr int32_t kDoorCollisionClass = 4;

bool FlatDoor(const Task* task) { return task->spare[1] == 1; }

void SayDoorShapes() {
    static bool said = false;
    SayOnce(said, "pedestal doors and scaffold: no models of ours; plain built-in shapes stand in\n");
}

void StartDoor(Task* task, bool flat) {
    if (GetSetObjectSavedByte(task) != 0) {
        DestroySetObject(task);  // opened before: never made again
        return;
    }
    if (CheckRangeOutDefault(task)) return;
    auto* w = static_cast<PdDoorWork*>(CallocTagged(1, sizeof(PdDoorWork), kDoorSource, 211));
    if (w == nullptr) {
        task->exec = FreeTask;
        return;
    }
    FreeTaskVelocityWork(task);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    task->spare[1] = flat ? 1 : 0;
    CollisionShape shapes[5];
    std::memcpy(shapes, kDoorShapes, sizeof shapes);
    if (flat)
        for (CollisionShape& s : shapes) {
            std::swap(s.centre.y, s.centre.z);
            std::swap(s.b, s.c);
        }
    CollisionInit(task, shapes, 5, kDoorCollisionClass);
    task->objectWork->nextAction = kPdDoorShut;
    task->exec = PedestalDoorExec;
    task->display = PedestalDoorDisplay;
    task->destructor = PedestalDoorDestructor;
}

// ---------------------------------------------------------------- scaffold

constexpr float kScaffoldHalfWidth = 30.0f;
constexpr float kScaffoldHalfHeight = 5.0f;

}  // namespace

// ================================================================ warp hole

PdWarpHoleWork* PdWarpHoleWorkOf(Task* task) {
    return task ? reinterpret_cast<PdWarpHoleWork*>(task->velocityWork) : nullptr;
}

void PedestalWarpHole(Task* task) {
    ObjectWork* o = task->objectWork;
    const bool open = GetSetObjectSavedByte(task) != 0;
    if (!open && CheckRangeOutDefault(task)) return;
    auto* w = static_cast<PdWarpHoleWork*>(CallocTagged(1, sizeof(PdWarpHoleWork), kWarpSource, 126));
    if (w == nullptr) {
        task->exec = FreeTask;
        return;
    }
    FreeTaskVelocityWork(task);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    w->carriedA = w->carriedB = -1;
    if (open) {
        o->action = kPdWarpOpen;
        w->open = 1.0f;
        w->size = 10.0f;
    } else {
        o->action = kPdWarpWaiting;
    }
    o->nextAction = 0;
    WarpCoolDown(o) = 0;
    task->exec = PedestalWarpHoleExec;
    task->destructor = PedestalWarpHoleDestructor;
}

void PedestalWarpHoleExec(Task* task) {
    PdWarpHoleWork* w = PdWarpHoleWorkOf(task);
    ObjectWork* o = task->objectWork;
    if (w == nullptr) return;
    const bool carrying = w->carriedA >= 0 || w->carriedB >= 0;
    if (!carrying && CheckRangeOutDefault(task)) return;
    const VxVector a = o->pos;
    const VxVector b = o->scale;
    switch (o->action) {
        case kPdWarpWaiting:
            if (SlotSwitchedOn(AngleSlot(o))) {
                w->open = w->size = 0.0f;
                o->action = kPdWarpOpening;
                SetSaved(task, 1);
            }
            break;
        case kPdWarpOpening:
            w->open += 0.0125f;
            w->size += 0.125f;
            if (w->open > 1.0f) {
                w->open = 1.0f;
                w->size = 10.0f;
                o->action = kPdWarpOpen;
            }
            PlaySoundEffectTimedAt(OwnerOf(task), &a, kWarpOpenSound, 1, 0, 30);
            break;
        default: break;
    }
    if (o->action == kPdWarpWaiting) return;
    KeepHole(&w->holeA, 0, a, w);
    KeepHole(&w->holeB, 1, b, w);
    if (o->action != kPdWarpOpen) return;
    WarpEnd(task, w, w->carriedA, a, b);
    WarpEnd(task, w, w->carriedB, b, a);
    if (w->carriedA < 0 && w->carriedB < 0 && WarpCoolDown(o) > 0) --WarpCoolDown(o);
}

void PedestalWarpHoleDestructor(Task* task) {
    PdWarpHoleWork* w = PdWarpHoleWorkOf(task);
    if (w == nullptr) return;
    for (int16_t* carried : {&w->carriedA, &w->carriedB})
        if (*carried >= 0 && *carried < kPlayerSlotCount) SetPlayerScale(*carried, 1.0f);
    for (Task** hole : {&w->holeA, &w->holeB})
        if (Task* h = *hole) {
            *hole = nullptr;
            if (WarpHoleRecord* r = WarpHoleOf(h); r && r->ownerSlot == hole) r->ownerSlot = nullptr;
            FreeTask(h);
        }
    FreeTagged(w, kWarpSource, 186);
    task->velocityWork = nullptr;
}

// ================================================================ doors

PdDoorWork* PdDoorWorkOf(Task* task) { return task ? reinterpret_cast<PdDoorWork*>(task->velocityWork) : nullptr; }

void PedestalDoor(Task* task) { StartDoor(task, false); }
void PedestalDoorFlat(Task* task) { StartDoor(task, true); }

void PedestalDoorExec(Task* task) {
    if (CheckRangeOutDefault(task)) return;
    PdDoorWork* w = PdDoorWorkOf(task);
    ObjectWork* o = task->objectWork;
    if (w == nullptr) return;
    const bool sideways = (o->ang.x & 0x100) != 0;
    const bool towardMinusX = (o->ang.x & 0x200) != 0;
    if (o->nextAction == kPdDoorShut) {
        if (SlotSwitchedOn(AngleSlot(o))) {
            o->nextAction = kPdDoorOpening;
            SetSaved(task, 1);
        }
    } else if (o->nextAction == kPdDoorOpening) {
        w->open += 1.0f / 12.0f;
        PlaySoundEffectTimedAt(OwnerOf(task), &o->pos, kDoorSound, 1, 0, 30);
        if (!sideways) {
            // A puff at the panel's lower edge, 2.5 in front, moving along the facing axis.
            const float k = o->scale.y + 1.0f;
            VxVector at{(crt::Rand01() * 2.0f - 1.0f) * 25.0f, 0.0f, 2.5f};
            VxVector v{0.0f, 0.0f, k * 0.2f};
            VectorToObjectWorld(&at, o);
            VectorToObjectWorld(&v, o);
            at = {at.x + o->pos.x, at.y + o->pos.y, at.z + o->pos.z};
            SpawnSmokePuffNear(&at, &v, (1.0f + crt::Rand01()) * k);
        }
        if (w->open > (o->scale.y + 1.0f) * 55.0f) {
            EndForGood(task);
            o->nextAction = kPdDoorDone;
        }
    }
    if (o->nextAction != kPdDoorDone && o->collision && o->collision->shapes) {
        CollisionShape& panel = o->collision->shapes[0];
        if (sideways) panel.centre.x = towardMinusX ? -w->open : w->open;
        else if (FlatDoor(task)) panel.centre.z = 27.5f + w->open;
        else panel.centre.y = 27.5f + w->open;
    }
    CollisionRegister(task);
}

void PedestalDoorDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    const PdDoorWork* w = PdDoorWorkOf(task);
    if (o == nullptr || w == nullptr || !vxPushMatrix()) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    vxScale(m, o->scale.x + 1.0f, o->scale.y + 1.0f, o->scale.z + 1.0f);
    const bool flat = FlatDoor(task);
    if (flat) vxRotateX(m, 0x4000);  // laid flat: y and z exchanged
    SayDoorShapes();
    // The frame: sill, posts and lintel.
    const struct {
        float x, y0, w, h, l;
    } frame[] = {{0.0f, -12.5f, 32.5f, 5.5f, 10.0f},
                 {34.5f, -5.0f, 5.0f, 32.5f, 10.0f},
                 {-34.5f, -5.0f, 5.0f, 32.5f, 10.0f},
                 {0.0f, 54.5f, 32.5f, 7.5f, 10.0f}};
    for (const auto& b : frame)
        if (vxPushMatrix()) {
            vxTranslate(vxCurrentMatrix(), b.x, b.y0, 0.0f);
            DrawCarBox(b.w, b.h, b.l, 0xFF806040u, 0xFFFFFFFFu);
            vxPopMatrix();
        }
    if (vxPushMatrix()) {
        // The panel where its collision box stands.
        if (o->ang.x & 0x100) vxTranslate(vxCurrentMatrix(), (o->ang.x & 0x200) ? -w->open : w->open, -5.0f, 0.0f);
        else vxTranslate(vxCurrentMatrix(), 0.0f, -5.0f + w->open, 0.0f);
        DrawCarBox(29.5f, 32.5f, 5.0f, 0xFFB08050u, 0xFFFFFFFFu);
        vxPopMatrix();
    }
    vxPopMatrix();
}

void PedestalDoorDestructor(Task* task) {
    if (PdDoorWork* w = PdDoorWorkOf(task)) {
        FreeTagged(w, kDoorSource, 286);
        task->velocityWork = nullptr;
    }
}

// ================================================================ scaffold

PdScaffoldWork* PdScaffoldWorkOf(Task* task) {
    return task ? reinterpret_cast<PdScaffoldWork*>(task->velocityWork) : nullptr;
}

void PedestalScaffold(Task* task) {
    if (CheckRangeOutDefault(task)) return;
    ObjectWork* o = task->objectWork;
    auto* w = static_cast<PdScaffoldWork*>(CallocTagged(1, sizeof(PdScaffoldWork), kScaffoldSource, 95));
    if (w == nullptr) {
        task->exec = FreeTask;
        return;
    }
    FreeTaskVelocityWork(task);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    w->node.pos[0] = o->pos.x;
    w->node.pos[1] = o->pos.y;
    w->node.pos[2] = o->pos.z;
    w->node.ang[1] = o->ang.y;
    w->node.scl[0] = w->node.scl[1] = w->node.scl[2] = 1.0f;
    o->character = static_cast<uint8_t>(crt::FloatToInt(crt::Rand01() * 30.0f));
    o->nextAction = kPdScaffoldHidden;
    // No model of ours: no solid node joins the dynamic list (said once).
    SayDoorShapes();
    if (SlotSwitchedOn(AngleSlot(o))) {
        o->nextAction = kPdScaffoldFading;
        w->fade = 1.0f;
        task->display = PedestalScaffoldDisplay;
    }
    task->exec = PedestalScaffoldExec;
    task->destructor = PedestalScaffoldDestructor;
}

void PedestalScaffoldExec(Task* task) {
    if (CheckRangeOutDefault(task)) return;
    PdScaffoldWork* w = PdScaffoldWorkOf(task);
    ObjectWork* o = task->objectWork;
    if (w == nullptr) return;
    switch (o->nextAction) {
        case kPdScaffoldHidden: {
            VxVector point{};
            if (SlotSwitchedOn(AngleSlot(o), &point)) {
                o->spare = static_cast<uint16_t>(crt::FloatToInt(std::fmin(160.0f, 0.8f * VecDistance(point, o->pos))));
                o->nextAction = kPdScaffoldSparkling;
            }
            break;
        }
        case kPdScaffoldSparkling:
            if (o->spare < 30 && crt::Rand01() < 0.9f) {
                VxVector at{(crt::Rand01() - 0.5f) * 35.0f, crt::Rand01() * 5.0f, (crt::Rand01() - 0.5f) * 35.0f};
                const int32_t turn = crt::FloatToInt(crt::Rand01() * 65536.0f);
                const float c = vxCos(turn), s = vxSin(turn);
                at = {o->pos.x + at.x * c + at.z * s, o->pos.y + at.y, o->pos.z - at.x * s + at.z * c};
                const VxVector v{(crt::Rand01() - 0.5f) * 0.2f, crt::Rand01() * 0.2f, (crt::Rand01() - 0.5f) * 0.2f};
                SpawnRingSparkle(&at, &v, 1.0f);
            }
            if (o->spare == 0) {
                o->nextAction = kPdScaffoldFading;
                w->fade = 0.0f;
                task->display = PedestalScaffoldDisplay;
                PlaySoundEffectTimedAt(OwnerOf(task), &o->pos, kScaffoldSound, 1, 0, 30);
            } else {
                --o->spare;
            }
            break;
        case kPdScaffoldFading:
            w->fade += 0.0125f;
            if (w->fade > 1.0f) {
                w->fade = 1.0f;
                o->nextAction = kPdScaffoldSolid;
            }
            break;
        default: break;
    }
    if (o->nextAction >= kPdScaffoldFading) {
        w->bob = 2.0f * vxSin(static_cast<int32_t>((o->character + GlobalFrameCounter) * 768u));
        const float before = w->node.pos[1];
        w->node.pos[1] = o->pos.y + w->bob;
        if (task->auxWork) {
            auto* words = reinterpret_cast<float*>(task->auxWork);
            words[1] = w->node.pos[1] - before;
            words[5] = words[1];
        }
    }
    bool near = false;
    if (o->nextAction != kPdScaffoldHidden) {
        const VxVector centre{w->node.pos[0], w->node.pos[1], w->node.pos[2]};
        for (int32_t p = 0; p < kPlayersLooked; ++p)
            if (PlayerObjectWorks[p] &&
                VecDistance(PlayerObjectWorks[p]->pos, centre) < kPdScaffoldDefaultRadius + 5.0f)
                near = true;
    }
    if (near) o->flags |= kSolidNowFlag;
    else o->flags &= static_cast<uint16_t>(~kSolidNowFlag);
}

void PedestalScaffoldDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    const PdScaffoldWork* w = PdScaffoldWorkOf(task);
    if (o == nullptr || w == nullptr || o->nextAction < kPdScaffoldFading || !vxPushMatrix()) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, w->node.pos[0], w->node.pos[1], w->node.pos[2]);
    vxRotateY(m, w->node.ang[1]);
    const uint32_t alpha = static_cast<uint32_t>(crt::FloatToInt(std::fmin(1.0f, std::fmax(0.0f, w->fade)) * 255.0f));
    DrawCarBox(kScaffoldHalfWidth, kScaffoldHalfHeight, kScaffoldHalfWidth, (alpha << 24) | 0x00C0A060u, 0xFFFFFFFFu);
    vxPopMatrix();
}

void PedestalScaffoldDestructor(Task* task) {
    if (PdScaffoldWork* w = PdScaffoldWorkOf(task)) {
        FreeTagged(w, kScaffoldSource, 171);
        task->velocityWork = nullptr;
    }
}

// ================================================================ item box, springs

namespace {

// Makes a child with an ObjectWork running the load function, at the parent's
// position, angles and scale.
Task* MakeChild(Task* task, TaskCallback load) {
    Task* child = CreateChildTask(kTaskWorkObject, load, task);
    if (child == nullptr || child->objectWork == nullptr) return child;
    const ObjectWork* o = task->objectWork;
    child->objectWork->pos = o->pos;
    child->objectWork->ang = o->ang;
    child->objectWork->scale = o->scale;
    return child;
}

// The child ring is circular.
void FreeChildren(Task* task) {
    Task* c = task->child;
    if (c == nullptr) return;
    do {
        c->exec = FreeTask;
        c = c->next;
    } while (c != nullptr && c != task->child);
}

uint32_t SpringSlot(const ObjectWork* o) { return static_cast<uint32_t>(crt::FloatToInt(o->scale.z)) & 7u; }

void StartPedestalSpring(Task* task, bool b) {
    if (CheckRangeOutDefault(task)) return;
    task->objectWork->nextAction = GetSetObjectSavedByte(task) != 0 ? 1 : 0;
    task->spare[1] = b ? 1 : 0;
    task->exec = PedestalSpringExec;
}

}  // namespace

void PedestalItemBox(Task* task) {
    if (CheckRangeOutDefault(task)) return;
    task->objectWork->action = GetSetObjectSavedByte(task) != 0 ? 1 : 0;
    task->exec = PedestalItemBoxExec;
}

void PedestalItemBoxExec(Task* task) {
    if (CheckRangeOutDefault(task)) return;
    ObjectWork* o = task->objectWork;
    if (o->action == 0) {
        if (SlotSwitchedOn(AngleSlot(o))) {
            o->action = 1;
            SetSaved(task, 1);
        }
    } else if (o->action == 1) {
        if (task->child == nullptr) {
            Task* box = MakeChild(task, ItemBoxAir);
            if (box == nullptr) return;  // tried again next frame
            if (box->objectWork) box->objectWork->nextAction = 1;
        }
        o->action = 2;
    }
}

void PedestalSpring(Task* task) { StartPedestalSpring(task, false); }
void PedestalSpringB(Task* task) { StartPedestalSpring(task, true); }

void PedestalSpringExec(Task* task) {
    if (CheckRangeOutDefault(task)) return;
    // The state is the next-action byte; the action byte, once made, ends it.
    ObjectWork* o = task->objectWork;
    if (o->nextAction == 0) {
        FreeChildren(task);
        if (SlotSwitchedOn(SpringSlot(o))) {
            o->nextAction = 1;
            SetSaved(task, 1);
        }
    } else if (o->nextAction == 1) {
        FreeChildren(task);
        Task* spring = MakeChild(task, task->spare[1] == 1 ? SpringB : SpringA);
        if (spring == nullptr) return;  // tried again next frame
        if (spring->objectWork) spring->objectWork->spare = kSpringGrowFrames;
        o->nextAction = 2;
        o->action = 0;
    } else if (o->action != 0) {
        EndForGood(task);
    }
}
