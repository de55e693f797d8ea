// Item boxes, bomb blasts and the item panel: see o_itembox.h.
#include "src/object/o_itembox.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_texlist.h"
#include "port/vx_immediate.h"
#include "port/vx_object.h"
#include "port/vx_screen2d.h"
#include "port/vx_view.h"
#include "src/land/c_colli.h"
#include "src/object/enemy_work.h"
#include "src/kernel/hud_state.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/object/ef_particles.h"
#include "src/object/o_ring.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player.h"
#include "src/player/player_powerup.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/texture.h"
#include "src/kernel/say_once.h"

namespace {

constexpr const char* kItemBoxSource = "o_itembox";

constexpr int32_t kBreakSound = 0x800D;
constexpr int32_t kBalloonPopSound = 0x1006;
constexpr int32_t kExtraLifeSound = 0x1008;
constexpr int32_t kNothingRow = 9;  // the row of kind 7

void DisplayItemBox(Task* task);
void DisplayItemBoxShell(Task* task);
void DisplayItemBoxBalloon(Task* task);
void DisplayItemBoxBalloonFading(Task* task);
void DisplayItemBoxAir(Task* task);
void DisplaySGItemBox(Task* task);
void DisplaySGItemBoxShell(Task* task);

bool ItemBoxPlayerMissed(int32_t p) {
    const PlayerWork* w = ValidPlayerSlot(p) ? PlayerWorks[p] : nullptr;
    return w != nullptr && (w->status & kPlayerStatusMissed) != 0;
}

// A box broken by a player who has not missed shows its content on the panel,
// gives it and bounces the player off.
void GiveBoxContents(Task* task, int32_t row, int32_t p) {
    if (ItemBoxPlayerMissed(p)) return;
    ShowItemPanel(p, ItemBoxContents[row].kind);
    ItemBoxContents[row].handler(task, p);
    BouncePlayerAfterHit(p);
}

// The placement slot a box marks: its own, or its parent's when the box is a
// child of another object (next-action byte not 0).
SetObjectSlot* BoxSlot(Task* task) {
    if (task->objectWork->nextAction != 0) return task->parent != nullptr ? task->parent->setEntry : nullptr;
    return task->setEntry;
}

// The row lives in the ObjectWork's character byte: no plain value is kept in
// a pointer slot that the kernel would free.
void SetRow(Task* task, int32_t row) { task->objectWork->character = static_cast<uint8_t>(row); }

int32_t RowFor(SetObjectSlot* slot, float p1) {
    int32_t row = ItemBoxRowOf(p1);
    if (ItemBoxContents[row].kind == kItemExtraLife && slot != nullptr && (slot->flags & kItemSlotLifeTaken) != 0 &&
        (slot->flags & kItemSlotBroken) == 0)
        row = kNothingRow;
    return row;
}

// ---------------------------------------------------------------------------
// Handlers: each first adds its points.

void GiveSpeedUp(Task*, int32_t p) {
    AddScore(200);
    StartPlayerSpeedUp(p);
}
void GiveFiveRings(Task*, int32_t p) {
    AddScore(50);
    AddRings(p, 5);
    AddPlayerHealth(p, 0.25f);
}
void GiveTenRings(Task*, int32_t p) {
    AddScore(100);
    AddRings(p, 10);
    AddPlayerHealth(p, 0.5f);
}
void GiveTwentyRings(Task*, int32_t p) {
    AddScore(200);
    AddRings(p, 20);
    AddPlayerHealth(p, 1.0f);
}
void GiveNBarrier(Task*, int32_t p) {
    AddScore(200);
    GivePlayerNBarrier(p);
}
void GiveBomb(Task* box, int32_t) {
    AddScore(200);
    if (box != nullptr && box->objectWork != nullptr) AddItemBoxBomb(&box->objectWork->pos);
}
void GiveRepair(Task*, int32_t p) {
    AddScore(200);
    AddPlayerHealth(p, 12.0f);
}
void GiveTBarrier(Task*, int32_t p) {
    AddScore(200);
    GivePlayerTBarrier(p);
}
void GiveNothing(Task*, int32_t) {}
void GiveInvincibility(Task*, int32_t p) {
    AddScore(200);
    GivePlayerInvincibility(p);
}
void GiveExtraLife(Task* box, int32_t p) {
    AddScore(200);
    PlaySoundEffect(kExtraLifeSound, 0, 0, 0);
    const int32_t i = p & 1;
    int32_t lives = LiveCounters.lives[i] + 1;
    if (lives > kLivesMax || lives < 0) lives = kLivesMax;
    LiveCounters.lives[i] = lives;
    HudCounters.lives[i] = lives;
    if (box != nullptr && box->objectWork != nullptr)
        if (SetObjectSlot* slot = BoxSlot(box)) slot->flags |= kItemSlotLifeTaken;
}
// Balloons mark their own slot.
void GiveExtraLifeBalloon(Task* box, int32_t p) {
    AddScore(200);
    PlaySoundEffect(kExtraLifeSound, 0, 0, 0);
    const int32_t i = p & 1;
    int32_t lives = LiveCounters.lives[i] + 1;
    if (lives > kLivesMax || lives < 0) lives = kLivesMax;
    LiveCounters.lives[i] = lives;
    HudCounters.lives[i] = lives;
    if (box != nullptr && box->setEntry != nullptr) box->setEntry->flags |= kItemSlotLifeTaken;
}

ItemBoxHandler HandlerFor(const Task* box, int32_t row, bool balloon) {
    if (balloon && row == 2) return GiveExtraLifeBalloon;
    (void)box;
    return ItemBoxContents[row].handler;
}

// ---------------------------------------------------------------------------
// Collision shapes.

CollisionShape g_intactShapes[2] = {
    {0, 2, 0x77, 0xE0, 0x800600u, {0.0f, 5.0f, 0.0f}, 5.0f, 5.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x77, 0xE0, 0x800200u, {0.0f, 10.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, 0, 0},
};
const CollisionShape kBrokenShapes[2] = {
    {12, kShapeSphere, 0x77, 0, 0x80A000u, {0.0f, 0.0f, 0.0f}, 4.0f, 0.0f, 0.0f, 0, 0, 0},
    {13, kShapeSphere, 0x70, 0, 0xCC0010u, {0.0f, 0.0f, 0.0f}, 4.0f, 0.0f, 0.0f, 0, 0, 0},
};
const CollisionShape kBalloonShape = {0,     kShapeSphere, 0xB0, 0xE0, 0x800000u, {0.0f, -4.13f, 0.0f},
                                      38.0f, 0.0f,         0.0f, 0,    0,         0};

const CollisionShape kAirShape = {0,     kShapeSphere, 0xB0, 0xE0, 0x800020u, {0.0f, 14.0f, 0.0f},
                                  10.0f, 0.0f,         0.0f, 0,    0,         0};

// The hidden box's repair row does nothing; its extra life marks its own slot.
ItemBoxHandler HiddenHandler(int32_t row) {
    if (ItemBoxContents[row].kind == kItemRepair) return GiveNothing;
    if (ItemBoxContents[row].kind == kItemExtraLife) return GiveExtraLifeBalloon;
    return ItemBoxContents[row].handler;
}

void BuildBroken(Task* task) {
    if (task->objectWork->collision != nullptr) CollisionFree(task);
    CollisionInit(task, kBrokenShapes, 2, 4);
}

// The player who broke the box, or -1.
int32_t BreakingPlayer(Task* task) {
    const ObjectWork* o = task->objectWork;
    const EnemyWork* e = GetEnemyWork(task);
    if ((o->flags & 0x4) != 0 && e != nullptr && e->catcherPlayer != 0xFF) return e->catcherPlayer;
    if (o->collision == nullptr) return -1;
    Task* by = CollisionNextPlayerHitTask(task);
    if (by == nullptr) by = CollisionNextClass1HitTask(task);
    if (by == nullptr) return -1;
    int32_t p = GetPlayerNumberOfTask(by);
    if (p < 0 && e != nullptr && e->catcherPlayer != 0xFF) p = e->catcherPlayer;
    return p;
}

void Grow(ObjectWork* o, float step, bool freezeRule) {
    if (freezeRule && WorldFrozen()) {
        o->scale.z = 1.0f;
        o->action = kItemBoxIdle;
        return;
    }
    o->scale.z += step;
    if (o->scale.z >= 1.0f) {
        o->scale.z = 1.0f;
        o->action = kItemBoxIdle;
    }
    o->scale.y += 5.0f;
}

void RemoveForGood(Task* task) {
    if (task->setEntry != nullptr) DestroySetObject(task);
    else task->exec = FreeTask;
}

void ItemBoxStep(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o->nextAction == 0 && CheckRangeOutDefault(task)) return;
    switch (o->action) {
        case kItemBoxStart: {
            o->action = kItemBoxGrow;
            o->scale.z = 0.0f;
            o->scale.y = 0.0f;
            SetObjectSlot* slot = BoxSlot(task);
            SetRow(task, RowFor(slot, o->scale.x));
            if (slot != nullptr && (slot->flags & kItemSlotBroken) != 0) {
                BuildBroken(task);
                o->action = kItemBoxBroken;
            } else if (o->collision == nullptr) {
                CollisionInitShared(task, g_intactShapes, 2, 2);
            }
            if (GetEnemyWork(task) == nullptr && AllocEnemyWork(task) == nullptr) return;
            task->destructor = EnemyCommonDestructor;
            task->display = DisplayItemBox;
            task->sortedDisplay = DisplayItemBoxShell;
            return;
        }
        case kItemBoxGrow: Grow(o, 0.11f, true); return;
        case kItemBoxIdle: {
            const int32_t p = BreakingPlayer(task);
            if (p >= 0) {
                const int32_t row = ItemBoxRowOfTask(task);
                GiveBoxContents(task, row, p);
                o->action = kItemBoxBreak;
                const VxVector at{o->pos.x, o->pos.y + 7.5f, o->pos.z};
                const VxVector up{0.0f, 0.1f, 0.0f};
                SpawnBreakPowder(&at, &up, 6.0f);
                PlaySoundEffect(kBreakSound, 0, 0, 0);
                Vibrate(p, 48, 0, 1);
                if (SetObjectSlot* slot = BoxSlot(task)) slot->flags |= kItemSlotBroken;
            }
            CollisionRegister(task);
            if (!WorldFrozen()) o->scale.y += 5.0f;
            return;
        }
        case kItemBoxBreak:
            BuildBroken(task);
            o->action = kItemBoxBroken;
            return;
        case kItemBoxBroken:
        case kItemBoxSolid: CollisionRegister(task); return;
        case kItemBoxRestart:
            EnemyCommonDestructor(task);
            o->action = kItemBoxStart;
            return;
        default: o->action = kItemBoxStart; return;
    }
}

void BalloonStep(Task* task) {
    ObjectWork* o = task->objectWork;
    if (CheckRangeOutDefault(task)) return;
    if (!WorldFrozen()) ++o->spare;
    switch (o->action) {
        case kItemBoxStart: {
            o->action = kItemBoxGrow;
            o->scale.z = 0.0f;
            o->scale.y = 0.0f;
            SetRow(task, RowFor(task->setEntry, o->scale.x));
            if (o->collision == nullptr) CollisionInit(task, &kBalloonShape, 1, 2);
            task->display = DisplayItemBoxBalloon;
            task->sortedDisplay = DisplayItemBoxBalloonFading;
            if (task->setEntry != nullptr && (task->setEntry->flags & kItemSlotBroken) != 0) o->action = kItemBoxBreak;
            o->spare = 0;
            return;
        }
        case kItemBoxGrow: Grow(o, 0.11f, false); return;
        case kItemBoxIdle: {
            const CollisionRecord* c = o->collision;
            const CollisionRecord* partner = c != nullptr && c->hitCount > 0 ? c->lastPartner : nullptr;
            const int32_t p = partner != nullptr && partner->collisionClass <= 1 && partner->owner != nullptr
                                  ? GetPlayerNumberOfTask(partner->owner)
                                  : -1;
            if (p != -1) {
                const int32_t row = ItemBoxRowOfTask(task);
                if (!ItemBoxPlayerMissed(p)) {
                    ShowItemPanel(p, ItemBoxContents[row].kind);
                    HandlerFor(task, row, true)(task, p);
                    const ObjectWork* po = ValidPlayerSlot(p) ? PlayerObjectWorks[p] : nullptr;
                    if (po != nullptr && (po->flags & 1) == 0) SetPlayerVelocity(p, 0.0f, 2.0f, 0.0f);
                }
                o->action = kItemBoxBreak;
                const VxVector up{0.0f, 0.3f, 0.0f};
                SpawnBreakPowder(&o->pos, &up, 26.0f);
                PlaySoundEffect(kBreakSound, 0, 0, 0);
                Vibrate(p, 48, 0, 1);
                if (task->setEntry != nullptr) task->setEntry->flags |= kItemSlotBroken;
            }
            CollisionRegister(task);
            o->scale.y += 5.0f;
            return;
        }
        case kItemBoxBreak:
            o->action = kItemBoxBroken;
            PlaySoundEffect(kBalloonPopSound, 0, 0, 0);
            return;
        case kItemBoxBroken:
            o->scale.z += 0.05f;
            if (o->scale.z > 3.0f) RemoveForGood(task);
            return;
        case kItemBoxSolid: CollisionRegister(task); return;
        case kItemBoxRestart:
            SetRow(task, 0);
            o->action = kItemBoxStart;
            return;
        default: return;
    }
}

// ---------------------------------------------------------------------------
// Drawing: the models are the data's (none: nothing drawn).

VxChunkModel* g_baseModel = nullptr;

void FindModels() {
    g_baseModel = FindCommonModel(CommonModel::ItemBoxBase);
    ItemBoxShellModel = FindCommonModel(CommonModel::ItemBoxShell);
    ItemBoxBalloonModel = FindCommonModel(CommonModel::Balloon);
}

bool PlaceBox(const ObjectWork* o) {
    if (!vxPushMatrix()) return false;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    if (o->ang.z != 0) vxRotateZ(m, o->ang.z);
    return true;
}

void DisplayItemBox(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (g_baseModel == nullptr || !PlaceBox(o)) return;
    // The broken base keeps its full size; the intact box grows.
    const float s = o->action >= kItemBoxBreak ? 1.0f : o->scale.z;
    vxScale(vxCurrentMatrix(), s, s, s);
    vxDrawChunkModel(g_baseModel);
    vxPopMatrix();
}

void DisplayItemBoxShell(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o->action >= kItemBoxBreak || ItemBoxShellModel == nullptr || !PlaceBox(o)) return;
    const uint8_t fog = vxFogSettings.enable;
    if (!vxFogSettings.lock && fog) {
        vxFogSettings.enable = 0;
        vxApplyFog();
    }
    vxScale(vxCurrentMatrix(), o->scale.z, o->scale.z, o->scale.z);
    const int32_t kind = ItemBoxContents[ItemBoxRowOfTask(task)].kind;
    // The content icon: size 6 at (0, 7.5, 0), turned by the spin.
    const VxVector iconAt{0.0f, 7.5f, 0.0f};
    if (kind != kItemNothing) DrawItemIcon(kind, &iconAt, static_cast<int32_t>(o->scale.y * kDegreesToAngleF), 6.0f);
    vxDrawChunkModel(ItemBoxShellModel);
    vxPopMatrix();
    if (!vxFogSettings.lock && fog) {
        vxFogSettings.enable = fog;
        vxApplyFog();
    }
}

// A model at an alpha below 1 draws faded: blended, its material alpha
// lowered by the colour offset.
void DrawModelFaded(VxChunkModel* model, float alpha) {
    if (alpha >= 1.0f) {
        vxDrawChunkModel(model);
        return;
    }
    const uint32_t flags = VxDrawFlags;
    const uint8_t blend = VxForceBlend;
    float saved[4];
    for (int i = 0; i < 4; ++i) saved[i] = VxColorOverride[i];
    SetMaterialColorOffset(alpha - 1.0f, 0.0f, 0.0f, 0.0f);
    VxDrawFlags = (VxDrawFlags & ~kVxDrawColorReplace) | kVxDrawColorAdd;
    VxForceBlend = 1;
    vxDrawChunkModel(model);
    VxForceBlend = blend;
    VxDrawFlags = flags;
    for (int i = 0; i < 4; ++i) VxColorOverride[i] = saved[i];
}

// The balloon bobs and sways.
void DrawBalloon(const ObjectWork* o, float alpha) {
    if (ItemBoxBalloonModel == nullptr || !vxPushMatrix()) return;
    const float c = static_cast<float>(o->spare);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y + 4.0f * vxSin(static_cast<int32_t>((c + 800.0f) * 256.0f)), o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    vxRotateX(m, static_cast<int32_t>(3.5f * vxSin(static_cast<int32_t>(c * 640.0f)) * kDegreesToAngleF));
    const float s = o->scale.z;
    vxScale(m, s + 0.01f * vxCos(static_cast<int32_t>(c * 2304.0f)),
            s + 0.01f * vxSin(static_cast<int32_t>(c * 2048.0f)), s + 0.01f * vxCos(static_cast<int32_t>(c * 2128.0f)));
    DrawModelFaded(ItemBoxBalloonModel, alpha);
    vxPopMatrix();
}

// Up to its full size the balloon draws in the main pass.
void DisplayItemBoxBalloon(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o->scale.z <= 1.0f) DrawBalloon(o, 1.0f);
}

// Popping (size above 1) it draws in the sorted pass, fading with
// 0.7 x (1 - (size - 1) x 0.5), held to 0..1.
void DisplayItemBoxBalloonFading(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o->scale.z <= 1.0f) return;
    float alpha = 0.7f * (1.0f - (o->scale.z - 1.0f) * 0.5f);
    if (alpha < 0.0f) alpha = 0.0f;
    if (alpha > 1.0f) alpha = 1.0f;
    DrawBalloon(o, alpha);
}

// The air box pops: its shell grows to five times its size.
void DisplayItemBoxAir(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o->action >= kItemBoxBreak) {
        // Popping: the shell grows to five times its size and fades with
        // 0.7 x (1 - (size - 1) / 4), held to 0..1, fog off.
        if (ItemBoxShellModel == nullptr || !PlaceBox(o)) return;
        float alpha = 0.7f * (1.0f - (o->scale.z - 1.0f) / 4.0f);
        if (alpha < 0.0f) alpha = 0.0f;
        if (alpha > 1.0f) alpha = 1.0f;
        const uint8_t fog = vxFogSettings.enable;
        if (!vxFogSettings.lock && fog) {
            vxFogSettings.enable = 0;
            vxApplyFog();
        }
        vxScale(vxCurrentMatrix(), o->scale.z, o->scale.z, o->scale.z);
        DrawModelFaded(ItemBoxShellModel, alpha);
        vxPopMatrix();
        if (!vxFogSettings.lock && fog) {
            vxFogSettings.enable = fog;
            vxApplyFog();
        }
        return;
    }
    DisplayItemBox(task);
    DisplayItemBoxShell(task);
}

bool SeenHere() { return ShowHiddenObjects != 0 || (HiddenObjectMask & (1u << (CurrentViewportIndex & 1))) != 0; }
void DisplaySGItemBox(Task* task) {
    if (SeenHere()) DisplayItemBox(task);
}
void DisplaySGItemBoxShell(Task* task) {
    if (SeenHere()) DisplayItemBoxShell(task);
}

// The air box: removed for good once broken (its own placement or its
// parent's for a child).
void RemoveAirBoxForGood(Task* task) {
    SetObjectSlot* slot = BoxSlot(task);
    if (slot != nullptr) slot->flags = static_cast<uint16_t>(slot->flags & ~(kSetSlotActive | kSetSlotLoaded));
    Task* owner = task->objectWork->nextAction != 0 && task->parent != nullptr ? task->parent : task;
    owner->exec = FreeTask;
}

void ItemBoxAirStep(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o->nextAction == 0 && CheckRangeOutDefault(task)) return;
    switch (o->action) {
        case kItemBoxStart: {
            SetObjectSlot* slot = BoxSlot(task);
            if (slot != nullptr && (slot->flags & kItemSlotBroken) != 0) {
                RemoveAirBoxForGood(task);
                return;
            }
            o->action = kItemBoxGrow;
            o->scale.z = 0.0f;
            o->scale.y = 0.0f;
            SetRow(task, RowFor(slot, o->scale.x));
            if (o->collision == nullptr) {
                // The sphere's centre is absolute (shape flag 0x20): the box's
                // position plus (0, 14, 0) turned by its Y and then its Z angle.
                VxMatrix m;
                vxIdentityMatrix(&m);
                vxRotateY(&m, o->ang.y);
                vxRotateZ(&m, o->ang.z);
                const VxVector up{0.0f, 14.0f, 0.0f};
                VxVector turned{};
                vxTransformPoint(&m, &turned, &up);
                CollisionShape shape = kAirShape;
                shape.centre = {o->pos.x + turned.x, o->pos.y + turned.y, o->pos.z + turned.z};
                if (!CollisionInit(task, &shape, 1, 2)) return;
                CollisionCalcRadius(task);
            }
            if (GetEnemyWork(task) == nullptr && AllocEnemyWork(task) == nullptr) return;
            task->destructor = EnemyCommonDestructor;
            task->display = DisplayItemBoxAir;
            return;
        }
        case kItemBoxGrow: Grow(o, 0.05f, true); return;
        case kItemBoxIdle: {
            const int32_t p = BreakingPlayer(task);
            if (p >= 0) {
                const int32_t row = ItemBoxRowOfTask(task);
                GiveBoxContents(task, row, p);
                o->action = kItemBoxBreak;
                const VxVector up{0.0f, 0.1f, 0.0f};
                SpawnBreakPowder(&o->pos, &up, 6.0f);
                PlaySoundEffect(kBreakSound, 0, 0, 0);
                Vibrate(p, 48, 0, 1);
                if (SetObjectSlot* slot = BoxSlot(task)) slot->flags |= kItemSlotBroken;
            }
            CollisionRegister(task);
            if (!WorldFrozen()) o->scale.y += 5.0f;
            return;
        }
        case kItemBoxBreak: o->action = kItemBoxBroken; return;
        case kItemBoxBroken:
            o->scale.z += 0.2f;
            if (o->scale.z > 5.0f) RemoveAirBoxForGood(task);
            return;
        case kItemBoxSolid: CollisionRegister(task); return;
        case kItemBoxRestart:
            EnemyCommonDestructor(task);
            o->action = kItemBoxStart;
            return;
        default: return;
    }
}

// The hidden box: taken by distance by a player who sees hidden objects.
void SGItemBoxStep(Task* task) {
    ObjectWork* o = task->objectWork;
    if (CheckRangeOutDefault(task)) return;
    switch (o->action) {
        case kItemBoxStart:
            o->action = kItemBoxGrow;
            o->scale.z = 0.0f;
            o->scale.y = 0.0f;
            SetRow(task, RowFor(task->setEntry, o->scale.x));
            if (task->setEntry != nullptr && (task->setEntry->flags & kItemSlotBroken) != 0) o->action = kItemBoxBreak;
            task->display = DisplaySGItemBox;
            task->sortedDisplay = DisplaySGItemBoxShell;
            return;
        case kItemBoxGrow: Grow(o, 0.11f, true); return;
        case kItemBoxIdle: {
            const VxVector centre{o->pos.x, o->pos.y + 5.0f, o->pos.z};
            for (int32_t p = 0; p < 2; ++p) {
                ObjectWork* po = PlayerObjectWorks[p];
                if (po == nullptr || po->collision == nullptr || po->collision->shapes == nullptr ||
                    po->collision->shapeCount == 0)
                    break;
                if ((HiddenObjectMask & (1u << p)) == 0) continue;
                VxVector at{};
                CollisionShapeCenter(po, &po->collision->shapes[0], &at);
                const float dx = at.x - centre.x, dy = at.y - centre.y, dz = at.z - centre.z;
                if (dx * dx + dy * dy + dz * dz >= 15.0f * 15.0f) continue;
                const int32_t row = ItemBoxRowOfTask(task);
                ShowItemPanel(p, ItemBoxContents[row].kind);
                HiddenHandler(row)(task, p);
                BouncePlayerAfterHit(p);
                PlaySoundEffect(kBreakSound, 0, 0, 0);
                o->action = kItemBoxBreak;
                Vibrate(p, 48, 0, 1);
                const VxVector puff{o->pos.x, o->pos.y + 7.5f, o->pos.z};
                const VxVector up{0.0f, 0.1f, 0.0f};
                SpawnBreakPowder(&puff, &up, 6.0f);
                if (task->setEntry != nullptr) task->setEntry->flags |= kItemSlotBroken;
                break;
            }
            if (!WorldFrozen()) o->scale.y += 5.0f;
            return;
        }
        case kItemBoxBreak: RemoveForGood(task); return;
        case kItemBoxBroken:
            SetRow(task, 0);
            o->action = kItemBoxStart;
            return;
        default: return;
    }
}

constexpr int32_t kBalloonRows[12] = {0, 1, 3, 3, 3, 3, 4, 4, 4, 5, 5, 1};

// ---------------------------------------------------------------------------
// Bomb blasts.

// Each blast's fireball at its position, turned about Y by 288 x the frame
// counter, growing with its radius and fading towards its maximum.
void DisplayBombBlasts(Task*) {
    for (const BombBlast* b = BombBlasts; b != nullptr; b = b->next) {
        if (!vxPushMatrix()) return;
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, b->position.x, b->position.y, b->position.z);
        vxRotateY(m, static_cast<int32_t>(288u * GlobalFrameCounter));
        DrawBombFireball(b->radius, b->maximum > 0.0f ? b->radius / b->maximum : 1.0f);
        vxPopMatrix();
    }
}

void FreeBombBlasts(Task* task) {
    BombBlast* b = BombBlasts;
    BombBlasts = nullptr;
    while (b != nullptr) {
        BombBlast* next = b->next;
        FreeTagged(b, kItemBoxSource, __LINE__);
        b = next;
    }
    if (BombBlastTask == task) BombBlastTask = nullptr;
    if (BlastAreaHook == IsInBombBlast) BlastAreaHook = nullptr;
}

// ---------------------------------------------------------------------------
// The item panel.

ItemPanel* PanelOf(Task* task) { return reinterpret_cast<ItemPanel*>(task->userWork); }

void FreeItemPanel(Task* task) {
    const int32_t player = task->objectWork != nullptr ? task->objectWork->character : 0;
    if (task->userWork != nullptr) {
        FreeTagged(task->userWork, kItemBoxSource, __LINE__);
        task->userWork = nullptr;
    }
    if (player >= 0 && player < 2 && ItemPanelTasks[player] == task) ItemPanelTasks[player] = nullptr;
}

void GrowIcons(ItemPanel* panel) {
    for (int32_t i = 0; i < panel->count; ++i) {
        panel->icons[i].size += 0.2f;
        if (panel->icons[i].size > 64.0f) panel->icons[i].size = 64.0f;
    }
}

void DisplayItemPanel(Task* task) {
    const ItemPanel* panel = PanelOf(task);
    if (panel == nullptr || ActiveViewportCount < 1) return;
    const int32_t player = task->objectWork->character;
    const int32_t views = ActiveViewportCount;
    if (views > 1 && CurrentViewportIndex != player) return;
    for (int32_t i = 0; i < panel->count; ++i) {
        float x = panel->icons[i].x, size = panel->icons[i].size;
        if (views > 1) {
            x = x / static_cast<float>(views) + 320.0f * static_cast<float>(CurrentViewportIndex);
            size /= static_cast<float>(views);
        }
        const VxVector at{x, 370.0f, 0.0f};
        DrawItemIcon2D(&at, panel->icons[i].kind, size);
    }
}

}  // namespace

const ItemBoxContent ItemBoxContents[kItemBoxRows] = {
    {kItemSpeedUp, GiveSpeedUp},
    {kItemFiveRings, GiveFiveRings},
    {kItemExtraLife, GiveExtraLife},
    {kItemTenRings, GiveTenRings},
    {kItemTwentyRings, GiveTwentyRings},
    {kItemNBarrier, GiveNBarrier},
    {kItemBomb, GiveBomb},
    {kItemRepair, GiveRepair},
    {kItemTBarrier, GiveTBarrier},
    {kItemNothing, GiveNothing},
    {kItemInvincible, GiveInvincibility},
};

int32_t ItemBoxRowOf(float p1) {
    int32_t row = crt::FloatToInt(p1);
    if (row > 10) row = 10;
    if (row < 0) row = 0;
    return row;
}

int32_t ItemBoxRowOfTask(const Task* box) {
    if (box == nullptr || box->objectWork == nullptr) return kNothingRow;
    const int32_t row = box->objectWork->character;
    return row < kItemBoxRows ? row : kNothingRow;
}

void ItemBox(Task* task) {
    if (task->objectWork == nullptr) return;
    FindModels();
    task->exec = ItemBoxStep;
    ItemBoxStep(task);
}
void ItemBox2B(Task* task) { ItemBox(task); }

void ItemBoxBalloon(Task* task) {
    if (task->objectWork == nullptr) return;
    FindModels();
    task->exec = BalloonStep;
    BalloonStep(task);
}

void ItemBoxAir(Task* task) {
    if (task->objectWork == nullptr) return;
    FindModels();
    task->exec = ItemBoxAirStep;
    ItemBoxAirStep(task);
}

void SGItemBox(Task* task) {
    if (task->objectWork == nullptr) return;
    FindModels();
    task->exec = SGItemBoxStep;
    SGItemBoxStep(task);
}

void ItemBoxBalloonGenerator(Task* task) {
    if (task->objectWork == nullptr) return;
    task->objectWork->spare = static_cast<uint16_t>(task->objectWork->ang.z);
    task->exec = ItemBoxBalloonGeneratorExec;
}

void ItemBoxBalloonGeneratorExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (CheckRangeOutDefault(task)) return;
    if (task->child != nullptr) {
        o->spare = 0;
        return;
    }
    const int32_t before = o->spare;
    o->spare = static_cast<uint16_t>(before + 1);
    if (before <= o->ang.x) return;
    Task* balloon = CreateChildTask(kTaskWorkObject, ItemBoxBalloon, task);
    o->spare = 0;
    if (balloon == nullptr) return;
    balloon->objectWork->pos = o->pos;
    balloon->objectWork->ang.y = o->ang.y;
    const int32_t r = crt::rand() * 12 / 32768;
    balloon->objectWork->scale.x = static_cast<float>(kBalloonRows[r]);
}

void ApplyItemContent(int32_t kind, int32_t player) {
    if (ItemBoxPlayerMissed(player)) return;
    for (const ItemBoxContent& row : ItemBoxContents) {
        if (row.kind != kind) continue;
        ShowItemPanel(player, kind);
        row.handler(nullptr, player);
        return;
    }
}

VxChunkModel* ItemBoxBalloonModel = nullptr;
VxChunkModel* ItemBoxShellModel = nullptr;

// ---------------------------------------------------------------------------
// Bomb blasts

BlastAreaHookFn BlastAreaHook = nullptr;
Task* BombBlastTask = nullptr;
BombBlast* BombBlasts = nullptr;

BombBlast* AddBombBlast(const VxVector* position, float maximumRadius) {
    if (position == nullptr) return nullptr;
    if (BombBlastTask == nullptr) {
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 3, ExpManExec, "ExpManExec");
        if (task == nullptr) return nullptr;
        task->destructor = FreeBombBlasts;
        task->display = DisplayBombBlasts;
        BombBlastTask = task;
    }
    auto* blast = static_cast<BombBlast*>(AllocTagged(sizeof(BombBlast), kItemBoxSource, __LINE__));
    if (blast == nullptr) return nullptr;
    *blast = BombBlast{*position, 0.0f, maximumRadius, BombBlasts};
    if (BlastAreaHook == nullptr) BlastAreaHook = IsInBombBlast;
    BombBlasts = blast;
    return blast;
}

BombBlast* AddItemBoxBomb(const VxVector* position) { return AddBombBlast(position, kItemBoxBombRadius); }

void ExpManExec(Task* task) {
    BombBlast** link = &BombBlasts;
    while (*link != nullptr) {
        BombBlast* b = *link;
        b->radius += 10.0f;
        if (b->radius > b->maximum) {
            *link = b->next;
            FreeTagged(b, kItemBoxSource, __LINE__);
        } else {
            link = &b->next;
        }
    }
    if (BombBlasts == nullptr) FreeTask(task);
}

int32_t IsInBombBlast(const VxVector* point) {
    if (BombBlastTask == nullptr || point == nullptr) return 0;
    for (const BombBlast* b = BombBlasts; b != nullptr; b = b->next) {
        const float dx = point->x - b->position.x, dy = point->y - b->position.y, dz = point->z - b->position.z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        const float d = d2 < 0.025f ? 0.0f : std::sqrt(d2);
        if (d < b->radius) return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Item panel

Task* ItemPanelTasks[2] = {};

ItemPanel* ItemPanelOf(int32_t player) {
    if (player < 0 || player > 1 || ItemPanelTasks[player] == nullptr) return nullptr;
    return PanelOf(ItemPanelTasks[player]);
}

void ShowItemPanel(int32_t player, int32_t kind) {
    if (kind == kItemNothing || player < 0 || player > 1 || HudVisible == 0) return;
    Task* task = ItemPanelTasks[player];
    if (task == nullptr) {
        task = CreateTaskWithWorks(kTaskWorkObject, 3, itemBoxManager, "itemBoxManager");
        if (task == nullptr) return;
        auto* panel = static_cast<ItemPanel*>(AllocTagged(sizeof(ItemPanel), kItemBoxSource, __LINE__));
        if (panel == nullptr) {
            FreeTask(task);
            return;
        }
        *panel = ItemPanel{};
        task->userWork = reinterpret_cast<TaskUserWork*>(panel);
        task->objectWork->character = static_cast<uint8_t>(player);
        task->display4 = DisplayItemPanel;
        task->destructor = FreeItemPanel;
        ItemPanelTasks[player] = task;
    }
    ItemPanel* panel = PanelOf(task);
    if (panel->count < kItemPanelCapacity) {
        panel->icons[panel->count] = ItemPanelIcon{kind, -60.0f, 64.0f};
        ++panel->count;
    }
    task->objectWork->action = 1;
}

void itemBoxManager(Task* task) {
    ObjectWork* o = task->objectWork;
    ItemPanel* panel = PanelOf(task);
    if (panel == nullptr || o->action == 0) {
        task->exec = FreeTask;
        if (task->objectWork->character < 2 && ItemPanelTasks[task->objectWork->character] == task)
            ItemPanelTasks[task->objectWork->character] = nullptr;
        return;
    }
    switch (o->action) {
        case 1: {
            bool all = true;
            for (int32_t i = 0; i < panel->count; ++i) {
                ItemPanelIcon& icon = panel->icons[i];
                const float target =
                    320.0f + static_cast<float>(panel->count - 1) * 40.0f - 80.0f * static_cast<float>(i);
                icon.x += 30.0f;
                if (icon.x >= target) icon.x = target;
                else all = false;
            }
            GrowIcons(panel);
            if (all) {
                o->action = 2;
                panel->timer = 0;
            }
            return;
        }
        case 2:
            GrowIcons(panel);
            ++panel->timer;
            if (panel->timer > 60) {
                panel->timer = 60;
                o->action = 3;
            }
            return;
        case 3:
            for (int32_t i = 0; i < panel->count; ++i)
                panel->icons[i].size = static_cast<float>(panel->timer) * 64.0f / 60.0f;
            --panel->timer;
            if (panel->timer <= 0) {
                panel->count = 0;
                o->action = 0;
            }
            return;
        default: o->action = 0; return;
    }
}

float ItemIconScreenX(float x, float width, float height) {
    if (width <= 0.0f || height <= 0.0f) return x;
    return x + ((width / 640.0f) / (height / 480.0f) - 1.0f) * (x - 320.0f);
}

uint32_t ItemIconColor(int32_t kind) {
    static const uint32_t kColors[] = {0xFFFFD000u, 0xFFFFE040u, 0xFFFFC000u, 0xFF40A0FFu, 0xFF404040u, 0xFF40FF40u,
                                       0xFFFFFF40u, 0xFF808080u, 0xFFFF4040u, 0xFFFF40FFu, 0xFF40FFFFu};
    if (kind < 0 || kind > 10) return 0xFFFFFFFFu;
    return kColors[kind];
}

namespace {

VxTexName g_itemBoxNames[kItemBoxTextureCount] = {};
bool g_itemBoxLoaded = false;

void ResetItemBoxNames() {
    for (uint32_t i = 0; i < kItemBoxTextureCount; ++i) {
        g_itemBoxNames[i].name = kItemBoxTextureNames[i];
        g_itemBoxNames[i].attributes = 0;
        g_itemBoxNames[i].entry = nullptr;
    }
}

// Selects the texture; false while it is not loaded.
bool SelectItemBoxTexture(int32_t index) {
    if (!g_itemBoxLoaded || index < 0 || static_cast<uint32_t>(index) >= ItemBoxTexlist.count) return false;
    if (ItemBoxTexlist.textures[index].entry == nullptr) return false;
    vxSetTexlist(&ItemBoxTexlist);
    vxSetTextureNum(index);
    return true;
}

// The fireball sphere: 2 poles and 7 rings of 8 every 22.5 degrees, as 8
// bands of 18 vertices; u once round, v from the top pole to the bottom one.
struct FireballModel {
    VxTexturedVertex3D v[8][18];
    FireballModel() {
        constexpr float kPi = 3.14159265358979f;
        for (int32_t band = 0; band < 8; ++band) {
            for (int32_t i = 0; i <= 8; ++i) {
                for (int32_t k = 0; k < 2; ++k) {
                    const float e = (90.0f - 22.5f * static_cast<float>(band + k)) * kPi / 180.0f;
                    const float a = static_cast<float>(i % 8) * (2.0f * kPi / 8.0f);
                    const float r = kBombFireballRadius;
                    v[band][i * 2 + k] = {r * std::cos(e) * std::sin(a),       r * std::sin(e),
                                          r * std::cos(e) * std::cos(a),       static_cast<float>(i) / 8.0f,
                                          static_cast<float>(band + k) / 8.0f, 0xFFFFFFFFu};
                }
            }
        }
    }
};

}  // namespace

const char* const kItemBoxTextureNames[kItemBoxTextureCount] = {
    "item_icon00", "item_icon01", "item_icon02", "item_icon03", "item_icon04", "item_icon05", "item_icon06",
    "item_icon07", "item_icon08", "item_icon09", "item_life0",  "item_life1",  "item_life2",  "item_life3",
    "item_life4",  "item_life5",  "item_life6",  "item_life7",  "bombfire",
};

VxTexlist ItemBoxTexlist = {g_itemBoxNames, kItemBoxTextureCount};

int32_t LoadItemBoxTextures() {
    if (g_itemBoxLoaded) ReleaseItemBoxTextures();
    ResetItemBoxNames();
    ItemBoxTexlist = {g_itemBoxNames, kItemBoxTextureCount};
    if (LoadTexlistFile(kItemBoxTexturePack, &ItemBoxTexlist) != 1) {
        ResetItemBoxNames();
        static bool said = false;
        SayOnce(said, "the item box textures (objtex_itembox) are missing\n");
        return 0;
    }
    g_itemBoxLoaded = true;
    return 1;
}

void ReleaseItemBoxTextures() {
    if (g_itemBoxLoaded) vxReleaseTexlist(&ItemBoxTexlist);
    g_itemBoxLoaded = false;
    ResetItemBoxNames();
}

bool ItemBoxTexturesLoaded() { return g_itemBoxLoaded; }

int32_t ItemIconTexture(int32_t kind, int32_t characterId) {
    if (kind < 0 || kind > kItemExtraLife) return -1;
    if (kind < kItemExtraLife) return kind;
    if (characterId < 0 || characterId >= kItemIconCharacters) characterId = 0;
    return kItemExtraLife + characterId;
}

void DrawItemIcon(int32_t kind, const VxVector* position, int32_t angleY, float size) {
    if (position == nullptr || kind < 0 || kind > kItemExtraLife || !vxPushMatrix()) return;
    const PlayerWork* viewer = CurrentViewportIndex >= 0 && CurrentViewportIndex < kPlayerSlotCount
                                   ? PlayerWorks[CurrentViewportIndex]
                                   : nullptr;
    const int32_t texture = ItemIconTexture(kind, viewer != nullptr ? viewer->characterId : 0);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, position->x, position->y, position->z);
    if (angleY != 0) vxRotateY(m, angleY);
    const float h = size * 0.5f;
    const bool textured = SelectItemBoxTexture(texture);
    vxBeginPolygon3D(textured ? 1 : 0);
    if (textured) {
        vxSetBlendFactors(4, 5, 1);
        const VxTexturedVertex3D q[4] = {{-h, h, 0.0f, 0.0f, 0.0f, 0xFFFFFFFFu},
                                         {-h, -h, 0.0f, 0.0f, 1.0f, 0xFFFFFFFFu},
                                         {h, h, 0.0f, 1.0f, 0.0f, 0xFFFFFFFFu},
                                         {h, -h, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu}};
        vxSetTexturedVertexFormat();
        vxDrawTexturedStrip3D(q, 4);
    } else {
        const uint32_t c = ItemIconColor(kind);
        const VxColoredVertex3D q[4] = {{-h, h, 0.0f, c}, {-h, -h, 0.0f, c}, {h, h, 0.0f, c}, {h, -h, 0.0f, c}};
        vxDrawColoredStrip3D(q, 4);
    }
    vxPopMatrix();
}

void DrawItemIcon2D(const VxVector* position, int32_t kind, float size) {
    if (position == nullptr || kind < 0) return;
    const float x = ItemIconScreenX(position->x, vxBackBufferWidth(), vxBackBufferHeight());
    const float h = size * 0.5f;
    const float depth = 0.952381f;
    if (SelectItemBoxTexture(ItemIconTexture(kind, 0))) {
        const VxScreenVertexTextured v[4] = {{x - h, position->y - h, depth, 0.0f, 0.0f, 0xFFFFFFFFu},
                                             {x + h, position->y - h, depth, 1.0f, 0.0f, 0xFFFFFFFFu},
                                             {x - h, position->y + h, depth, 0.0f, 1.0f, 0xFFFFFFFFu},
                                             {x + h, position->y + h, depth, 1.0f, 1.0f, 0xFFFFFFFFu}};
        vxDrawTexturedQuad2D(v, 1);
        return;
    }
    const uint32_t c = ItemIconColor(kind);
    const VxScreenVertexColored v[4] = {{x - h, position->y - h, depth, c},
                                        {x + h, position->y - h, depth, c},
                                        {x - h, position->y + h, depth, c},
                                        {x + h, position->y + h, depth, c}};
    vxDrawPolygon2D(0, 4, v);
}

void DrawGlowSphere(float radius, float factor) { DrawBombFireball(radius + 10.0f, factor); }

void DrawBombFireball(float radius, float fade) {
    static const FireballModel model;
    if (!vxPushMatrix()) return;
    const float k = radius / kBombFireballRadius;
    vxScale(vxCurrentMatrix(), k, k, k);
    const uint32_t colour = LerpColor(0xFFFFFFFFu, 0x10FFFF80u, fade);
    const bool textured = SelectItemBoxTexture(static_cast<int32_t>(kItemBoxTexFireball));
    vxBeginPolygon3D(1);
    vxSetBlendFactors(4, 5, 1);
    for (const auto& band : model.v) {
        if (textured) {
            VxTexturedVertex3D out[18];
            for (int32_t i = 0; i < 18; ++i) {
                out[i] = band[i];
                out[i].color = colour;
            }
            vxSetTexturedVertexFormat();
            vxDrawTexturedStrip3D(out, 18);
        } else {
            VxColoredVertex3D out[18];
            for (int32_t i = 0; i < 18; ++i) out[i] = {band[i].x, band[i].y, band[i].z, colour};
            vxSetColoredVertexFormat();
            vxDrawColoredStrip3D(out, 18);
        }
    }
    vxPopMatrix();
}
