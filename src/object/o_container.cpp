// Breakable containers, the cage and the signal receivers: see o_container.h.
#include "src/object/o_container.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/land/c_colli.h"
#include "src/land/land_ground.h"
#include "src/object/comobj.h"
#include "src/object/crash3d.h"
#include "src/object/ef_particles.h"
#include "src/object/slot_value.h"
#include "src/object/minimal.h"
#include "src/object/o_carry.h"
#include "src/object/o_key.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_powerup.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/sound/sound.h"

SignalReceiver SignalReceiverTable[kSignalReceiverCount] = {};

SignalReceiver* RegisterSignalReceiver(const VxVector** variable, int32_t channel) {
    if (variable == nullptr) return nullptr;
    for (SignalReceiver& slot : SignalReceiverTable) {
        if (slot.variable != nullptr) continue;
        slot.variable = variable;
        slot.channel = channel;
        *variable = nullptr;
        return &slot;
    }
    return nullptr;
}

void UnregisterSignalReceiver(const VxVector** variable) {
    if (variable == nullptr) return;
    *variable = nullptr;
    for (SignalReceiver& slot : SignalReceiverTable) {
        if (slot.variable != variable) continue;
        slot.variable = nullptr;
        slot.channel = -1;
    }
}

int32_t SendSignal(int32_t channel, const VxVector* position) {
    int32_t reached = 0;
    for (SignalReceiver& slot : SignalReceiverTable) {
        if (slot.variable == nullptr || (slot.channel & 0xFFFF) != (channel & 0xFFFF)) continue;
        *slot.variable = position;
        ++reached;
    }
    return reached;
}

void ResetSignalReceivers() {
    for (SignalReceiver& slot : SignalReceiverTable) slot = {-1, nullptr};
}

namespace {

constexpr const char* kContainerSource = "o_container";
constexpr int32_t kKeyBoxPieces = 9;
constexpr float kKeyDropSpeed = 2.5f;
// Slot flags the boxes use: the animal roll is made (kept across restarts);
// the key box has given what it holds.
constexpr uint16_t kSlotRolled = 0x20;
constexpr uint16_t kSlotGiven = 0x04;
constexpr uint32_t kClimbFlag = 0x4000;
// Player-0 upgrades under which the boxes can be climbed: the hero's rubber
// unit, the digger's claws, the bat's nails; for the iron box the digger's
// gloves, the bat's boots, or the rubber unit with the hero's or the second
// hero's iron-break upgrade.
constexpr uint32_t kWoodClimbUpgrades = 0x10 | 0x400 | 0x2000000;
constexpr uint32_t kIronClimbUpgrades = 0x1000 | 0x8000000;
constexpr uint32_t kIronClimbRubber = 0x10, kIronClimbRubberWith = 0x8 | 0x40000;

enum class BoxKind { Wood, Iron, Key, Cage };

// The shape of the boxes: a cube 20 across standing on the box's origin. The
// wooden and iron boxes and the cage share theirs (a flag written applies to
// every box of the kind); the key box copies its own.
CollisionShape WoodShape[1] = {{0, kShapeBox, 0x77, 4, 0x4400, {0.0f, 10.0f, 0.0f}, 10.0f, 10.0f, 10.0f, 0, 0, 0}};
CollisionShape IronShape[1] = {{0, kShapeBox, 0x77, 4, 0x4400, {0.0f, 10.0f, 0.0f}, 10.0f, 10.0f, 10.0f, 0, 0, 0}};
CollisionShape CageShape[1] = {{0, kShapeBox, 0x77, 0, 0, {0.0f, 10.0f, 0.0f}, 10.0f, 10.0f, 10.0f, 0, 0, 0}};
const CollisionShape kKeyBoxShape = {0, kShapeBox, 0x77, 4, 0x4400, {0.0f, 10.0f, 0.0f}, 10.0f, 10.0f, 10.0f, 0, 0, 0};
constexpr int32_t kBoxCollisionClass = 4;
// The cages' five rotating sound owners: the addresses of these bytes.
const uint8_t kCageSoundOwners[5] = {};

// ---- Built-in debris: small cubes of one vertex colour ----

struct CubeChunk {
    int32_t vlist[2 + 8 * 4 + 1];
    int16_t plist[2 + 1 + 6 * 5 + 1];
    VxChunkModel model;
};

void BuildCube(CubeChunk* c, float hx, float hy, float hz, uint32_t argb) {
    const uint32_t rgba = (argb << 8) | (argb >> 24);  // the vertex colour word: red high, alpha low
    int32_t* v = c->vlist;
    *v++ = kVxChunkVertexColorPos | ((1 + 8 * 4) << 16);
    *v++ = 0 | (8 << 16);
    for (int i = 0; i < 8; ++i) {
        const float p[3] = {(i & 1) ? hx : -hx, (i & 2) ? hy : -hy, (i & 4) ? hz : -hz};
        std::memcpy(v, p, sizeof p);
        v += 3;
        *v++ = static_cast<int32_t>(rgba);
    }
    *v++ = kVxChunkEnd;
    // Six faces, one four-vertex strip each.
    static const int16_t kFaces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 4, 5},
                                         {2, 3, 6, 7}, {0, 2, 4, 6}, {1, 3, 5, 7}};
    int16_t* p = c->plist;
    *p++ = static_cast<int16_t>(kVxPolyStrip | (kVxStripNoLight << 8));
    *p++ = static_cast<int16_t>(1 + 6 * 5);
    *p++ = 6;
    for (const auto& face : kFaces) {
        *p++ = 4;
        for (int16_t index : face) *p++ = index;
    }
    *p++ = kVxPolyEnd;
    c->model.vlist = c->vlist;
    c->model.plist = c->plist;
    c->model.center[0] = c->model.center[1] = c->model.center[2] = 0.0f;
    c->model.r = std::sqrt(hx * hx + hy * hy + hz * hz);
}

// The debris rows of the wooden and iron boxes and the cage: 16 boards, 4
// corner posts, 4 side panels.
struct DebrisRow {
    int32_t count;
    float hx, hy, hz;
};
constexpr DebrisRow kDebrisRows[3] = {{16, 2.5f, 0.6f, 2.5f}, {4, 0.8f, 3.0f, 0.8f}, {4, 3.5f, 3.5f, 0.6f}};
constexpr uint32_t kBoxColours[4] = {0xFFB07838u, 0xFF8890A0u, 0xFFE05050u, 0xFF9070C0u};

struct DebrisSet {
    CubeChunk rows[3];
    CubeChunk keyPiece;
    CrashPiece keyPieces[kKeyBoxPieces];
};

DebrisSet* Debris(BoxKind kind) {
    static DebrisSet sets[4];
    static bool built = false;
    if (!built) {
        for (int k = 0; k < 4; ++k) {
            for (int r = 0; r < 3; ++r)
                BuildCube(&sets[k].rows[r], kDebrisRows[r].hx, kDebrisRows[r].hy, kDebrisRows[r].hz, kBoxColours[k]);
            BuildCube(&sets[k].keyPiece, 3.2f, 3.2f, 3.2f, kBoxColours[k]);
            // The key box's nine pieces: the eight corners of the box and its middle.
            for (int i = 0; i < kKeyBoxPieces; ++i) {
                CrashPiece& piece = sets[k].keyPieces[i];
                piece.texlist = nullptr;
                piece.model = &sets[k].keyPiece.model;
                piece.offset = i == 8
                                   ? VxVector{0.0f, 10.0f, 0.0f}
                                   : VxVector{(i & 1) ? 5.0f : -5.0f, (i & 2) ? 15.0f : 5.0f, (i & 4) ? 5.0f : -5.0f};
                piece.angX = piece.angY = piece.angZ = 0;
            }
        }
        built = true;
    }
    return &sets[static_cast<int>(kind)];
}

// ---- Plain values in work slots ----

void SetFloor(Task* task, float f) { SetSlotFloat(task->userWork, f); }
float Floor(const Task* task) { return SlotFloat(task->userWork); }
bool FloorKnown(const Task* task) { return Floor(task) != kContainerNoFloor; }

// The cage's record in the velocity-work slot.
struct CageWork {
    const VxVector* signal;
};
KORVALE_ASSERT_LAYOUT32(sizeof(CageWork) == 4, "the cage's record is one word behind its guard word");
CageWork* Cage(const Task* task) { return reinterpret_cast<CageWork*>(task->velocityWork); }
int32_t& Delay(Task* task) { return *reinterpret_cast<int32_t*>(&TaskSpareWord32(task, 0)); }

// ---- Shared steps ----

void RemoveWoodBox(Task* task);

void ReleaseBox(Task* task) {
    UnregisterStackedObject(task);
    RemoveWoodBox(task);
    task->userWork = nullptr;  // the floor float
}

void ReleaseCage(Task* task) {
    if (CageWork* cage = Cage(task)) {
        UnregisterSignalReceiver(&cage->signal);
        FreeTagged(cage, kContainerSource, __LINE__);
        task->velocityWork = nullptr;
    }
    ReleaseBox(task);
}

// Steps 2 and 3 of every box: the pending drop with its landing point held by
// a child collision object, then the landing with its ring of dust.
void Fall(Task* task, const CollisionShape* shape) {
    ObjectWork* o = task->objectWork;
    float& h = o->scale.y;
    float& v = o->scale.z;
    if (h > 0.0f) {
        float step = v;
        if (step < -h) step = -h;
        o->pos.y += step;
        h += step;
        v = v * 0.99f - 0.08f;
        if (task->child == nullptr) CreateChildCollisionObject(task, shape, 1, 0);
        if (task->child != nullptr && task->child->objectWork != nullptr)
            task->child->objectWork->pos = {o->pos.x, o->pos.y - h, o->pos.z};
    } else if (task->child != nullptr) {
        FreeTaskWhenChildless(task);
    }
    if (!(h > 0.0f) && v != 0.0f) {
        h = 0.0f;
        v = 0.0f;
        if (FloorKnown(task) && std::fabs(o->pos.y - Floor(task)) < 5.0f)
            SpawnSmokePuffRectOutlineNear(&o->pos, 10.0f, 10.0f, &o->ang, 8.0f, 1.2f, 0.5f);
    }
}

void BreakPuffs(const ObjectWork* o) {
    const VxVector at = {o->pos.x, o->pos.y + 10.0f, o->pos.z};
    for (int i = 0; i < 14; ++i) {
        const float offset = 7.0f + 3.0f * crt::Rand01();
        const float speed = 0.5f + crt::Rand01();
        const float size = 2.5f + 4.0f * crt::Rand01();
        SpawnSmokePuffRandomDir(&at, offset, speed, size);
    }
}

// The debris floor: none with bit 0 of the X angle, else the known floor, else
// the box's height.
float DebrisFloor(const Task* task, bool floorless) {
    if (floorless) return kContainerNoFloor;
    return FloorKnown(task) ? Floor(task) : task->objectWork->pos.y;
}

void SpawnRowDebris(Task* task, BoxKind kind, float floor) {
    const ObjectWork* o = task->objectWork;
    const VxVector at = {o->pos.x, o->pos.y + 10.0f, o->pos.z};
    const VxVector scale = {10.0f, 10.0f, 10.0f};
    DebrisSet* set = Debris(kind);
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < kDebrisRows[r].count; ++i)
            Crash3DSpawnPiece(&at, 1, &scale, o->ang.y, 0.7f + 1.2f * crt::Rand01(), floor, &set->rows[r].model,
                              nullptr, 0);
}

void StopHittingPlayer(Task* partner, BoxKind kind) {
    if (partner == nullptr || partner->objectWork == nullptr || partner->objectWork->kind != 1) return;
    const int32_t p = GetPlayerNumberOfTask(partner);
    if (p < 0 || p >= kPlayerSlotCount || PlayerWorks[p] == nullptr) return;
    const int32_t c = PlayerWorks[p]->characterId;
    const int32_t a = partner->objectWork->action;
    bool stop = true;
    if (kind == BoxKind::Wood) stop = c != 0 && c != 4 && c != 5 && a != 69 && a != 78;
    else if (kind == BoxKind::Iron) stop = c == 0 ? a == 69 : ((c == 4 || c == 5) ? a == 78 : true);
    if (stop) SetPlayerVelocity(p, 0.0f, 0.0f, 0.0f);
}

bool ClimbApplies(BoxKind kind) {
    const PlayerWork* w = PlayerWorks[0];
    if (w == nullptr) return false;
    if (kind == BoxKind::Iron)
        return (w->upgrades & kIronClimbUpgrades) != 0 ||
               ((w->upgrades & kIronClimbRubber) != 0 && (w->upgrades & kIronClimbRubberWith) != 0);
    return (w->upgrades & kWoodClimbUpgrades) != 0;
}

// Sets or clears the climb flag; true when it is set.
bool UpdateClimbFlag(Task* task, BoxKind kind) {
    CollisionRecord* c = task->objectWork->collision;
    const bool applies = ClimbApplies(kind);
    if (c != nullptr && c->shapes != nullptr) {
        if (applies) c->shapes[0].flags |= kClimbFlag;
        else c->shapes[0].flags &= ~kClimbFlag;
    }
    return applies;
}

// The first hit, newest first, that breaks the box; null when none.
Task* BreakingHit(Task* task, BoxKind kind) {
    const int32_t count = CollisionGetHitCount(task);
    for (int32_t i = (count > kCollisionHits ? kCollisionHits : count) - 1; i >= 0; --i) {
        const CollisionHit* hit = CollisionGetHit(task, i);
        if (hit == nullptr || hit->partner == nullptr) continue;
        if (IsObjectHitByPlayerAttack(task, hit->partner) == 0) continue;
        if (kind == BoxKind::Iron && PlayerHasIronBreakUpgrade(hit->partner) == 0) continue;
        return hit->partner;
    }
    return nullptr;
}

void RemoveBox(Task* task) {
    if (task->setEntry != nullptr) DestroySetObject(task);
    else task->exec = &FreeTask;
}

// Intact: the floor query every 32nd frame while none is known.
void CountAndSeekFloor(Task* task) {
    ObjectWork* o = task->objectWork;
    ++o->spare;
    if (!FloorKnown(task) && (o->spare % 32) == 0)
        SetFloor(task, GetFloorBelow(o->pos.x, o->pos.y + 5.0f, o->pos.z, nullptr));
}

// The breaking state's frames shared by every box; true on the fourth, when
// the debris is due.
bool BreakingFrame(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o->spare == 1) DropStackedObjectsAbove(&o->pos);
    return o->spare++ > 2;
}

// The wooden and iron boxes.
void BoxExec(Task* task, BoxKind kind) {
    ObjectWork* o = task->objectWork;
    if (CheckRangeOutDefault(task)) return;
    Fall(task, kind == BoxKind::Iron ? IronShape : WoodShape);
    switch (o->nextAction) {
        case kContainerIntact: {
            if (Task* by = BreakingHit(task, kind)) {
                if (kind == BoxKind::Iron)
                    PlaySoundEffectTimedAt(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(o)), &o->pos,
                                           kIronBreakSound, 1, 127, 80);
                BreakPuffs(o);
                o->spare = 0;
                o->nextAction = kContainerBreaking;
                if (kind == BoxKind::Wood)
                    PlaySoundEffectTimedAt(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(o)), &o->pos,
                                           kWoodBreakSound, 1, 127, 80);
                StopHittingPlayer(by, kind);
                AddScore(kContainerScore);
                return;
            }
            CountAndSeekFloor(task);
            UpdateClimbFlag(task, kind);
            CollisionRegister(task);
            return;
        }
        case kContainerBreaking:
            if (BreakingFrame(task)) {
                SpawnRowDebris(task, kind, DebrisFloor(task, (o->ang.x & 1) != 0));
                o->nextAction = kContainerBroken;
            }
            if (!UpdateClimbFlag(task, kind)) CollisionRegister(task);
            return;
        default: {
            const int32_t m = o->character >> 4;
            SetObjectSlot* slot = task->setEntry;
            if (m != 0 && slot != nullptr && (slot->flags & kSlotRolled) == 0) {
                const float r = crt::Rand01();
                if (r < static_cast<float>(m) * 0.01f || m >= 10)
                    SpawnMinimal((o->character & 0x0F) % 3, o->pos.x, o->pos.y + 10.0f, o->pos.z);
                slot->flags |= kSlotRolled;
            }
            RemoveBox(task);
            return;
        }
    }
}

void WoodExec(Task* task) { BoxExec(task, BoxKind::Wood); }
void IronExec(Task* task) { BoxExec(task, BoxKind::Iron); }

// The key box: what it gives once broken.
void GiveKeyBoxContents(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (IsPomuKeyGoneOrFlying() == 0) {
        SpawnPomuKey(&o->pos, FloorKnown(task) ? Floor(task) : o->pos.y, kKeyDropSpeed);
    } else if ((StageOnceFlags & kKeyBoxFirstRelease) == 0) {
        StageOnceFlags |= kKeyBoxFirstRelease;
        static const int32_t kSelectors[4] = {2, 1, 2, 1};
        for (int i = 0; i < 4; ++i) {
            const float a = static_cast<float>(i) * 3.14159265f * 0.5f;
            SpawnMinimalUncounted(kSelectors[i], o->pos.x + 10.0f * std::cos(a), o->pos.y + 10.0f,
                                  o->pos.z + 10.0f * std::sin(a));
        }
    } else if ((StageOnceFlags & kKeyBoxSecondRelease) == 0) {
        StageOnceFlags |= kKeyBoxSecondRelease;
        SpawnMinimal(0, o->pos.x, o->pos.y + 10.0f, o->pos.z);
    }
}

void KeyBoxExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o->nextAction == kContainerIntact && CheckRangeOutDefault(task)) return;
    Fall(task, &kKeyBoxShape);
    switch (o->nextAction) {
        case kContainerIntact: {
            const CollisionRecord* c = o->collision;
            Task* by = c != nullptr && (c->flags & kCollisionTouched) != 0 && c->lastPartner != nullptr
                           ? c->lastPartner->owner
                           : nullptr;
            if (by != nullptr && IsObjectHitByPlayerAttack(task, by) != 0) {
                PlaySoundEffectTimedAt(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(o)), &o->pos, kIronBreakSound,
                                       1, 127, 80);
                BreakPuffs(o);
                o->spare = 0;
                o->nextAction = kContainerBreaking;
                if (by->objectWork != nullptr && by->objectWork->kind == 1) {
                    const int32_t p = GetPlayerNumberOfTask(by);
                    if (p >= 0) SetPlayerVelocity(p, 0.0f, 0.0f, 0.0f);
                }
                AddScore(kContainerScore);
                return;
            }
            CountAndSeekFloor(task);
            UpdateClimbFlag(task, BoxKind::Key);
            CollisionRegister(task);
            return;
        }
        case kContainerBreaking:
            if (BreakingFrame(task)) {
                const VxVector base = {0.0f, 0.4f, 0.0f};
                Crash3DSpawnPieces(o->ang.y, &o->pos, Debris(BoxKind::Key)->keyPieces, kKeyBoxPieces, 0.3f, 1.2f,
                                   DebrisFloor(task, false), &base, 0);
                o->nextAction = kContainerBroken;
            }
            if (!UpdateClimbFlag(task, BoxKind::Key)) CollisionRegister(task);
            return;
        default: {
            SetObjectSlot* slot = task->setEntry;
            if (slot == nullptr || (slot->flags & (kSlotGiven | kSlotRolled)) == 0) GiveKeyBoxContents(task);
            if (slot != nullptr)
                slot->flags = static_cast<uint16_t>((slot->flags | kSlotGiven | kSlotRolled) &
                                                    ~(kSetSlotActive | kSetSlotLoaded));
            task->exec = &FreeTask;
            return;
        }
    }
}

void CageExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o->action == 0 && CheckRangeOutDefault(task)) return;
    Fall(task, CageShape);
    switch (o->nextAction) {
        case kContainerIntact: {
            CageWork* cage = Cage(task);
            const VxVector* signal = cage != nullptr ? cage->signal : nullptr;
            CollisionResetHitIterator();
            const bool hit = signal == nullptr && CollisionNextHitByPartnerKind(task, kCageOpenerKind) != nullptr;
            if (signal != nullptr || hit) {
                if (signal != nullptr) {
                    const float d = vxDistance(signal, &o->pos) - 18.0f;
                    const int32_t delay = static_cast<int32_t>(d);
                    Delay(task) = delay < 0 ? 0 : delay;
                    char line[64];
                    std::snprintf(line, sizeof line, "cage: signal on channel %d; opens in %d frames\n",
                                  static_cast<int>(o->ang.z & 0x1F), static_cast<int>(Delay(task)));
                    win::OutputDebugString(line);
                } else {
                    Delay(task) = 1;
                }
                if (cage != nullptr) UnregisterSignalReceiver(&cage->signal);
                o->spare = 0;
                o->nextAction = kContainerBreaking;
                // Five cages may sound at once: each takes the next of five owner keys.
                static uint32_t nextKey = 0;
                const uint32_t owner =
                    static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&kCageSoundOwners[nextKey++ % 5]));
                PlaySoundEffectTimedAt(owner, &o->pos, kIronBreakSound, 1, 112, 60);
                AddScore(kContainerScore);
                return;
            }
            CountAndSeekFloor(task);
            CollisionRegister(task);
            return;
        }
        case kContainerBreaking: {
            // The cage stays solid while it waits and breaks (it has no climb flag).
            int32_t& delay = Delay(task);
            if (o->spare == 0 && delay != 0) {
                --delay;
            } else if (BreakingFrame(task)) {
                const int32_t mode = (o->ang.x & 0x0F) % 3;
                if (mode != 2) SpawnRowDebris(task, BoxKind::Cage, DebrisFloor(task, mode == 1));
                BreakPuffs(o);
                o->nextAction = kContainerBroken;
            }
            CollisionRegister(task);
            return;
        }
        default:
            if (task->setEntry != nullptr)
                task->setEntry->flags =
                    static_cast<uint16_t>(task->setEntry->flags & ~(kSetSlotActive | kSetSlotLoaded));
            task->exec = &FreeTask;
            return;
    }
}

// ---- Displays ----

void SayContainerPlainShapes() {
    static bool said = false;
    SayOnce(said, "boxes and cages: models missing from the data; plain built-in shapes stand in\n");
}

// The boxes draw with material flags 0x2400.
constexpr uint32_t kBoxDrawFlags = 0x2400;

void DrawContainerBox(const Task* task, CommonModel model, uint32_t colour) {
    const ObjectWork* o = task->objectWork;
    if (!vxPushMatrix()) return;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(vxCurrentMatrix(), o->ang.y);
    const uint32_t saved = VxDrawFlags;
    VxDrawFlags |= kBoxDrawFlags;
    if (!DrawCommonModelOrBox(model, 10.0f, 10.0f, 10.0f, 0.0f, colour)) SayContainerPlainShapes();
    VxDrawFlags = saved;
    vxPopMatrix();
}

// Stages 60 to 62 see the wooden boxes from close by: a box within 30 of the
// camera is left out of the main pass; in the sorted pass only the one of
// those nearest the camera's target is drawn, half transparent.
constexpr float kSeeThroughRange = 30.0f;
bool SeeThroughStage() { return CurrentStage >= 60 && CurrentStage <= 62; }
const CameraState* ViewCamera() {
    const int32_t i = CameraCurrent >= 0 && CameraCurrent < kCameraCount ? CameraCurrent : 0;
    return CameraStates[i];
}
bool NearCamera(const ObjectWork* o, const CameraState* camera) {
    return camera != nullptr && vxDistance(&o->pos, &camera->eye) < kSeeThroughRange;
}

// The wooden boxes of the stage, for the choice of the one seen through.
constexpr int kWoodListCapacity = kStackedObjectCapacity;
Task* WoodBoxes[kWoodListCapacity] = {};
void AddWoodBox(Task* task) {
    for (Task*& e : WoodBoxes)
        if (e == nullptr) {
            e = task;
            return;
        }
}
void RemoveWoodBox(Task* task) {
    for (Task*& e : WoodBoxes)
        if (e == task) e = nullptr;
}

void DisplayWood(Task* task) {
    if (SeeThroughStage() && NearCamera(task->objectWork, ViewCamera())) return;
    DrawContainerBox(task, CommonModel::ContainerWood, kBoxColours[0]);
}

void DisplayWoodSorted(Task* task) {
    const CameraState* camera = ViewCamera();
    if (!NearCamera(task->objectWork, camera)) {
        DrawContainerBox(task, CommonModel::ContainerWood, kBoxColours[0]);
        return;
    }
    const Task* nearest = nullptr;
    float best = 0.0f;
    for (const Task* e : WoodBoxes) {
        if (e == nullptr || e->objectWork == nullptr || !NearCamera(e->objectWork, camera)) continue;
        const float d = vxDistance(&e->objectWork->pos, &camera->target);
        if (nearest == nullptr || d < best) {
            nearest = e;
            best = d;
        }
    }
    if (nearest != task) return;
    // Half transparent: a constant colour of alpha 0.5 over the model, or the
    // stand-in at that alpha.
    float savedColour[4];
    std::memcpy(savedColour, VxColorOverride, sizeof savedColour);
    const uint32_t savedFlags = VxDrawFlags;
    VxColorOverride[0] = 0.5f;
    VxColorOverride[1] = VxColorOverride[2] = VxColorOverride[3] = 1.0f;
    VxDrawFlags = (VxDrawFlags | kVxDrawColorReplace) & ~static_cast<uint32_t>(kVxDrawColorAdd);
    DrawContainerBox(task, CommonModel::ContainerWood, (kBoxColours[0] & 0x00FFFFFFu) | 0x80000000u);
    VxDrawFlags = savedFlags;
    std::memcpy(VxColorOverride, savedColour, sizeof savedColour);
}

void DisplayIron(Task* task) { DrawContainerBox(task, CommonModel::ContainerIron, kBoxColours[1]); }
void DisplayKeyBox(Task* task) { DrawContainerBox(task, CommonModel::ContainerKey, kBoxColours[2]); }
void DisplayCage(Task* task) { DrawContainerBox(task, CommonModel::Cage, kBoxColours[3]); }

// The load shared by the boxes: the state, the floor, the registry.
void StartBox(Task* task) {
    ObjectWork* o = task->objectWork;
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
    o->nextAction = kContainerIntact;
    o->spare = 0;
    SetFloor(task, kContainerNoFloor);
    o->scale.y = 0.0f;
    o->scale.z = 0.0f;
    RegisterStackedObject(task);
}

}  // namespace

float ContainerFloor(const Task* task) { return task != nullptr ? Floor(task) : kContainerNoFloor; }
const VxVector* CageSignal(const Task* task) {
    return task != nullptr && Cage(task) != nullptr ? Cage(task)->signal : nullptr;
}
int32_t CageDelay(const Task* task) { return task != nullptr ? Delay(const_cast<Task*>(task)) : 0; }

void ObjectContWood(Task* task) {
    if (CheckRangeOutDefault(task)) return;
    task->exec = &WoodExec;
    task->display = &DisplayWood;
    task->destructor = &ReleaseBox;
    if (SeeThroughStage()) task->sortedDisplay = &DisplayWoodSorted;
    StartBox(task);
    AddWoodBox(task);
    ObjectWork* o = task->objectWork;
    CollisionInitShared(task, WoodShape, 1, kBoxCollisionClass);
    o->character = static_cast<uint8_t>(o->ang.z & 0xFF);
}

void ObjectContIron(Task* task) {
    if (CheckRangeOutDefault(task)) return;
    task->exec = &IronExec;
    task->display = &DisplayIron;
    task->destructor = &ReleaseBox;
    StartBox(task);
    ObjectWork* o = task->objectWork;
    CollisionInitShared(task, IronShape, 1, kBoxCollisionClass);
    o->character = static_cast<uint8_t>(o->ang.z & 0xFF);
}

void ObjectContPomu(Task* task) {
    if (CheckRangeOutDefault(task)) return;
    task->exec = &KeyBoxExec;
    task->display = &DisplayKeyBox;
    task->destructor = &ReleaseBox;
    StartBox(task);
    ObjectWork* o = task->objectWork;
    o->ang.x = 0;
    o->ang.z = 0;
    CollisionInit(task, &kKeyBoxShape, 1, kBoxCollisionClass);
}

void ObjectOri(Task* task) {
    if (CheckRangeOutDefault(task)) return;
    ObjectWork* o = task->objectWork;
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
    auto* cage = static_cast<CageWork*>(CallocTagged(1, sizeof(CageWork), kContainerSource, __LINE__));
    if (cage == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(cage);
    task->exec = &CageExec;
    task->display = &DisplayCage;
    task->destructor = &ReleaseCage;
    StartBox(task);
    o->ang.x &= 0x0F;
    o->ang.z &= 0x1F;
    Delay(task) = 0;
    CollisionInitShared(task, CageShape, 1, kBoxCollisionClass);
    // A full table leaves the cage to be opened by a hit alone.
    RegisterSignalReceiver(&cage->signal, o->ang.z);
}
