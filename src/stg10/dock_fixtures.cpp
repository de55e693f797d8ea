// Stage 10's dock fixtures: see dock_fixtures.h.
#include "src/stg10/dock_fixtures.h"

#include <cstring>
#include <string>

#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/comobj.h"
#include "src/object/crash3d.h"
#include "src/object/o_carry.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/board.h"
#include "src/stagecommon/dock_signals.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg10/dock_state.h"
#include "src/stg10/stg10_data.h"

// ---- Shapes

const CollisionShape kDockDammyShapes[2] = {
    {0, kShapeCapsule, 0x77, 0, 0, {0.0f, -100.0f, 0.0f}, 70.0f, 60.0f, 0.0f, 0, 0, 0},
    {0, kShapeCapsule, 0x77, 0, 0, {0.0f, 250.0f, 0.0f}, 40.0f, 250.0f, 0.0f, 0, 0, 0},
};
const CollisionShape kDockCbriShape = {0,     kShapeBox, 0x77, 0xE0, 0x2000, {0.0f, 5.0f, 0.0f},
                                       12.0f, 5.0f,      0.6f, 0,    0,      0};
const CollisionShape kDockCrateIntactShape = {0, kShapeBox, 0, 0, 0, {0.0f, 0.0f, 0.0f}, 25.0f, 5.0f, 45.0f, 0, 0, 0};
const CollisionShape kDockCrateBrokenShape = {0,     kShapeBox, 0x77,  0, 0, {0.0f, 0.0f, 0.0f},
                                              55.0f, 10.0f,     75.0f, 0, 0, 0};

namespace {

// ---- The walkways' rows

// A rail or post of the walkways: a box of class mask 0x77, strength 0xE0,
// flags 0x2000.
constexpr CollisionShape BridgeBox(uint8_t form, float x, float y, float z, float a, float b, float c,
                                   int32_t tilt = 0) {
    return {0, form, 0x77, 0xE0, 0x2000, {x, y, z}, a, b, c, 0, 0, tilt};
}
// The rails' height over the deck and their half thickness.
constexpr float kBridgeRailY = 6.0f, kBridgeRailHalfHeight = 6.0f, kBridgeRailHalfWidth = 0.5f;
constexpr float kBridgeRailRight = 16.5f, kBridgeRailLeft = -16.0f;
// The slope: it climbs along +x by 15 degrees over 240 units, its posts at
// both ends (z = +-16), its rails sloped boxes over them.
constexpr float kBridgeSlopeHalfRun = 120.0f;
constexpr float kBridgeSlopeRise = 64.31f;             // 240 x tan 15 degrees
constexpr float kBridgeSlopeRailHalfLength = 124.23f;  // 120 / cos 15 degrees
constexpr int32_t kBridgeSlopeTilt = int32_t(15.0 * kDegreesToAngle);
constexpr float kBridgePostHalf = 1.0f, kBridgePostHalfHeight = 6.0f;

const CollisionShape kBridgeLongShapes[2] = {
    BridgeBox(kShapeBox, kBridgeRailRight, kBridgeRailY, 0.0f, kBridgeRailHalfWidth, kBridgeRailHalfHeight, 120.0f),
    BridgeBox(kShapeBox, kBridgeRailLeft, kBridgeRailY, 0.0f, kBridgeRailHalfWidth, kBridgeRailHalfHeight, 120.0f),
};
const CollisionShape kBridgeShortShapes[2] = {
    BridgeBox(kShapeBox, kBridgeRailRight, kBridgeRailY, 0.0f, kBridgeRailHalfWidth, kBridgeRailHalfHeight, 41.5f),
    BridgeBox(kShapeBox, kBridgeRailLeft, kBridgeRailY, 0.0f, kBridgeRailHalfWidth, kBridgeRailHalfHeight, 41.5f),
};
const CollisionShape kBridgeMiniShapes[2] = {
    BridgeBox(kShapeBox, kBridgeRailRight, kBridgeRailY, 0.0f, kBridgeRailHalfWidth, kBridgeRailHalfHeight, 20.0f),
    BridgeBox(kShapeBox, kBridgeRailLeft, kBridgeRailY, 0.0f, kBridgeRailHalfWidth, kBridgeRailHalfHeight, 20.0f),
};
const CollisionShape kBridgeSlopeShapes[6] = {
    BridgeBox(kShapeBox, -kBridgeSlopeHalfRun, kBridgePostHalfHeight, 16.0f, kBridgePostHalf, kBridgePostHalfHeight,
              kBridgePostHalf),
    BridgeBox(kShapeBox, -kBridgeSlopeHalfRun, kBridgePostHalfHeight, -16.0f, kBridgePostHalf, kBridgePostHalfHeight,
              kBridgePostHalf),
    BridgeBox(kShapeBox, kBridgeSlopeHalfRun, kBridgeSlopeRise + kBridgePostHalfHeight, 16.0f, kBridgePostHalf,
              kBridgePostHalfHeight, kBridgePostHalf),
    BridgeBox(kShapeBox, kBridgeSlopeHalfRun, kBridgeSlopeRise + kBridgePostHalfHeight, -16.0f, kBridgePostHalf,
              kBridgePostHalfHeight, kBridgePostHalf),
    BridgeBox(kShapeSlopeBox, 0.0f, kBridgeSlopeRise * 0.5f + kBridgeRailY, 16.0f, kBridgeSlopeRailHalfLength,
              kBridgeRailHalfWidth, kBridgeRailHalfWidth, kBridgeSlopeTilt),
    BridgeBox(kShapeSlopeBox, 0.0f, kBridgeSlopeRise * 0.5f + kBridgeRailY, -16.0f, kBridgeSlopeRailHalfLength,
              kBridgeRailHalfWidth, kBridgeRailHalfWidth, kBridgeSlopeTilt),
};

struct MissileBridgeRow {
    const char* name;
    Stg10Data land, model, texlist;
    const CollisionShape* shapes;
    int32_t shapeCount;
    // The plain deck drawn without the model: half width (x), half length (z).
    float plainHalfWidth, plainHalfLength;
};
const MissileBridgeRow kMissileBridgeRows[kMissileBridgeKinds] = {
    {"MSBRILONG", Stg10Data::BridgeLongLand, Stg10Data::BridgeLong, Stg10Data::BridgeLongTexlist, kBridgeLongShapes, 2,
     17.0f, 120.0f},
    {"MSBRISHORT", Stg10Data::BridgeShortLand, Stg10Data::BridgeShort, Stg10Data::BridgeShortTexlist,
     kBridgeShortShapes, 2, 17.0f, 41.5f},
    {"MSBRIMINI", Stg10Data::BridgeMiniLand, Stg10Data::BridgeMini, Stg10Data::BridgeMiniTexlist, kBridgeMiniShapes, 2,
     17.0f, 20.0f},
    {"MSBRISLOPE", Stg10Data::BridgeSlopeLand, Stg10Data::BridgeSlope, Stg10Data::BridgeSlopeTexlist,
     kBridgeSlopeShapes, 6, kBridgeSlopeHalfRun, 17.0f},
};

constexpr const char* kDockFixturesSource = "dock_fixtures";
// The plain deck's half height and colour.
constexpr float kBridgePlainHalfHeight = 1.0f;
constexpr uint32_t kBridgePlainColour = 0xFF8C8C84u;
// Texture lists and piece tables larger than these are not taken.
constexpr uint32_t kDockFixtureTexlistMost = 256;

bool DockFixtureOutOfRange(Task* task) {
    return task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0;
}

// The item's texture list, or an empty one (the model then draws untextured).
VxTexlist* DockFixtureTexlist(Stg10Data item) {
    static VxTexlist empty = {nullptr, 0};
    VxTexlist* list = Stg10Texlist(item, 0);
    return list != nullptr && list->count <= kDockFixtureTexlistMost ? list : &empty;
}

VxMeshModel* DockFixtureMesh(Stg10Data item) { return Stg10Mesh(item); }

VxChunkModel* DockFixtureChunk(Stg10Data item) {
    VxObject* node = Stg10ChunkNode(item);
    return node != nullptr ? node->chunkModel() : nullptr;
}

// The item's land template: lying in the data module with a sound node over
// a collision model (or the program's own); null (said once) otherwise.
const LandTemplate* DockFixtureTemplate(Stg10Data item) {
    const auto* templ = static_cast<const LandTemplate*>(Stg10Record(item, uint32_t(sizeof(LandTemplate))));
    if (templ == nullptr || Stg10DataOverride[int(item)] != nullptr) return templ;
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    if (LandCheckNodeTree(&templ->object, base, size, true) == 0) {
        Stg10SayOnce(
            (std::string("stage 10: ") + Stg10DataName(item) + " is not a sound land node: the fixture is not solid\n")
                .c_str());
        return nullptr;
    }
    return templ;
}

// A mesh model (or a plain box of half size `half` in its place) at the
// current matrix.
void DrawDockFixtureMesh(VxMeshModel* model, float half) {
    if (model != nullptr) epDrawModel(model);
    else DrawSceneryPlainBox(half);
}

// The placement's matrix times a point of the object's frame.
VxVector DockFixturePlacedPoint(const ObjectWork* o, const VxVector& local) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    SceneryPlaceZYX(&m, o);
    VxVector out;
    vxMatrixTransform(&m, &out, &local, 0);
    return out;
}

void LoadMissileBridge(Task* task, MissileBridgeKind kind) {
    if (DockFixtureOutOfRange(task)) return;
    ObjectWork* o = task->objectWork;
    const MissileBridgeRow& row = kMissileBridgeRows[int(kind)];
    task->spare[0] = uintptr_t(kind);
    task->exec = &MissileBridgeExec;
    task->display = &MissileBridgeDisplay;
    task->destructor = &MissileBridgeDestructor;
    // The display model is borrowed from the stage data (the destructor
    // clears the slot).
    task->userWork = reinterpret_cast<TaskUserWork*>(Stg10MeshNode(row.model));
    CollisionInit(task, row.shapes, row.shapeCount, kDockFixtureClass);
    auto* record =
        static_cast<MissileBridgeRecord*>(CallocTagged(1, sizeof(MissileBridgeRecord), kDockFixturesSource, __LINE__));
    if (record == nullptr) return;
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(record);
    record->texlist = DockFixtureTexlist(row.texlist);
    record->worldCentre = o->pos;
    const LandTemplate* templ = DockFixtureTemplate(row.land);
    if (templ == nullptr) return;
    PlaceLoneNodeCopy(&record->object, templ->object, o->pos, VxAngle3{0, o->ang.y, 0});
    record->word = templ->word;
    const LandCollisionModel* model = LandModelOf(&record->object);
    AddDynamicCollision(MissileBridgeAttributes(model != nullptr ? model->radius : 0.0f), task, &record->object);
    const VxVector centre = model != nullptr ? model->centre : VxVector{0.0f, 0.0f, 0.0f};
    record->worldCentre = DockFixturePlacedPoint(o, centre);
}

// ---- The common model object and the land object of the scenery

void LoadDockScenery(Task* task, Stg10Data model, Stg10Data texlist, const CollisionShape* shapes, int32_t count) {
    if (task == nullptr || task->objectWork == nullptr) return;
    VxChunkModel* chunk = DockFixtureChunk(model);
    // Set-up flag 4: the range test now and in every exec.
    if (SetupComObject(kComObjRangeCheck, task, DockFixtureTexlist(texlist), chunk, shapes, count) == 0) return;
    task->destructor = &ForgetBorrowedWorkSlots;
    if (chunk == nullptr) task->display = &DockPlainFixtureDisplay;
}

// ---- The crate

const CrashPiece* DockCratePieceRows(int32_t* count) {
    *count = 0;
    uint32_t rows = 0;
    const auto* pieces = static_cast<const CrashPiece*>(
        Stg10CountedTable(Stg10Data::CratePieces, sizeof(CrashPiece), uint32_t(kDockCratePieces), &rows));
    if (pieces == nullptr || rows == 0) return nullptr;
    if (Stg10DataOverride[int(Stg10Data::CratePieces)] == nullptr) {
        for (uint32_t i = 0; i < rows; ++i) {
            const CrashPiece& p = pieces[i];
            if (p.model == nullptr || !InsideDataModule(p.model, sizeof(VxMeshModel)) ||
                (p.texlist != nullptr && !InsideDataModule(p.texlist, sizeof(VxTexlist)))) {
                Stg10SayOnce("stage 10: korvaleStg10CratePieces has a piece outside the data module: no pieces fly\n");
                return nullptr;
            }
        }
    }
    *count = int32_t(rows);
    return pieces;
}

void BreakDockCrate(Task* task) {
    ObjectWork* o = task->objectWork;
    const PlayerVelocityWork* pv = PlayerVelocityWorks[0];
    const float lift = pv != nullptr ? PlayerVelocityOf(const_cast<PlayerVelocityWork*>(pv))->velocity.y : 0.0f;
    const VxVector velocity = {0.0f, lift - kDockCrateLiftLoss, 0.0f};
    int32_t count = 0;
    if (const CrashPiece* pieces = DockCratePieceRows(&count))
        Crash3DSpawnPiecesBySize(o->ang.y, &o->pos, pieces, count, kDockCratePieceSpeed, kDockCratePieceSpin,
                                 kDockCratePieceFloor, &velocity, kDockCratePieceFlags, kDockCratePieceRadius);
    PlaySoundEffect(kDockCrateEffect, SoundOwnerKey(task), 0, 0);
    Vibrate(0, kDockCrateRumbleValue, 0, kDockCrateRumbleStrength);
    o->action = 1;
    task->exec = &FreeTask;
}

// ---- The tank's and slider's parts

void DrawDockPartAt(VxMeshModel* model, float x, float y, float z, bool tinted, uint32_t tint) {
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), x, y, z);
    if (model == nullptr) DrawSceneryPlainBox(2.0f);
    else if (tinted) epDrawModelTinted(model, tint);
    else epDrawModel(model);
    vxPopMatrix();
}

}  // namespace

// ---------------------------------------------------------------------------
// The walkways

MissileBridgeRecord* MissileBridgeRecordOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<MissileBridgeRecord*>(task->velocityWork) : nullptr;
}

VxObject* MissileBridgeModelOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<VxObject*>(task->userWork) : nullptr;
}

const CollisionShape* MissileBridgeShapes(MissileBridgeKind kind, int32_t* count) {
    const MissileBridgeRow& row = kMissileBridgeRows[int(kind) % kMissileBridgeKinds];
    *count = row.shapeCount;
    return row.shapes;
}

MissileBridgeKind MissileBridgeKindOf(const Task* task) {
    return MissileBridgeKind(task != nullptr ? task->spare[0] % kMissileBridgeKinds : 0);
}

uint32_t MissileBridgeAttributes(float modelRadius) {
    const float r = modelRadius + kMissileBridgeNearMargin;
    if (r > 200.0f) return 0x00000801u;
    if (r > 100.0f) return 0x20000801u;
    if (r > 30.0f) return 0x40000801u;
    return 0x60000801u;
}

bool MissileBridgesGone() {
    const int32_t state = DockMissileState();
    return (state == kMissileLaunchRider || state == kMissileLaunchAlone) &&
           DockMissileCounter() > kMissileBridgeGoneAfter;
}

void ObjectMissileBridge(Task* task) {
    if (task == nullptr) return;
    for (int kind = 0; kind < kMissileBridgeKinds; ++kind) {
        if (task->name != nullptr && std::strcmp(task->name, kMissileBridgeRows[kind].name) == 0) {
            LoadMissileBridge(task, MissileBridgeKind(kind));
            return;
        }
    }
    Stg10SayOnce("stage 10: a walkway placed under a row of no walkway only keeps to its range\n");
    task->exec = CheckRangeOutExec;
}

void ObjectMissileBridgeLong(Task* task) { LoadMissileBridge(task, MissileBridgeKind::Long); }
void ObjectMissileBridgeShort(Task* task) { LoadMissileBridge(task, MissileBridgeKind::Short); }
void ObjectMissileBridgeMini(Task* task) { LoadMissileBridge(task, MissileBridgeKind::Mini); }
void ObjectMissileBridgeSlope(Task* task) { LoadMissileBridge(task, MissileBridgeKind::Slope); }

void MissileBridgeExec(Task* task) {
    if (DockFixtureOutOfRange(task)) return;
    ObjectWork* o = task->objectWork;
    const MissileBridgeRecord* record = MissileBridgeRecordOf(task);
    const LandCollisionModel* model = record != nullptr ? LandModelOf(&record->object) : nullptr;
    const bool solid = !MissileBridgesGone() && model != nullptr &&
                       IsPlayerNearPoint(&record->worldCentre, model->radius + kMissileBridgeNearMargin) != 0;
    if (solid) o->flags = uint16_t(o->flags | 0x100);
    else o->flags = uint16_t(o->flags & ~0x100);
    CollisionRegister(task);
}

void MissileBridgeDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || MissileBridgesGone()) return;
    const MissileBridgeRecord* record = MissileBridgeRecordOf(task);
    if (record != nullptr && record->texlist != nullptr) vxSetTexlist(record->texlist);
    if (!SceneryPushYaw(o)) return;
    const uint32_t saved = VxDrawFlags;
    VxDrawFlags |= kMissileBridgeDrawFlags;
    const VxObject* node = MissileBridgeModelOf(task);
    if (node != nullptr && node->model != nullptr) {
        epDrawModel(node->meshModel());
    } else {
        const MissileBridgeRow& row = kMissileBridgeRows[int(MissileBridgeKindOf(task))];
        DrawCarBox(row.plainHalfWidth, kBridgePlainHalfHeight, row.plainHalfLength, kBridgePlainColour, 0xFFFFFFFFu);
    }
    VxDrawFlags = saved;
    vxPopMatrix();
}

void MissileBridgeDestructor(Task* task) {
    if (task == nullptr) return;
    if (MissileBridgeRecord* record = MissileBridgeRecordOf(task)) {
        if (record->object.model != nullptr) RemoveDynamicCollision(task, &record->object);
        // The record is freed and its slot cleared, so that the task's release
        // does not free it again.
        FreeTaskWorkSlot(task, &task->velocityWork);
    }
    // The model is the stage data's: the slot is only forgotten.
    task->userWork = nullptr;
}

// ---------------------------------------------------------------------------
// The scenery

void DockPlainFixtureDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !SceneryPushYaw(o)) return;
    DrawSceneryPlainBox(kDockPlainHalf);
    vxPopMatrix();
}

void ObjectDockCover(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const LandTemplate* templ = DockFixtureTemplate(Stg10Data::CoverLand);
    VxMeshModel* model = DockFixtureMesh(Stg10Data::Cover);
    if (templ == nullptr) {
        // Not solid without its template: drawn while it keeps to its range.
        if (DockFixtureOutOfRange(task)) return;
        task->exec = CheckRangeOutExec;
        task->display = &DockPlainFixtureDisplay;
        return;
    }
    if (SetupLandObject(task, DockFixtureTexlist(Stg10Data::CoverTexlist), model, nullptr, 0, templ,
                        kComObjRangeCheck) == 0)
        return;
    if (model == nullptr) task->display = &DockPlainFixtureDisplay;
}

void ObjectDockDammy(Task* task) {
    LoadDockScenery(task, Stg10Data::Dammy, Stg10Data::DammyTexlist, kDockDammyShapes, 2);
}
void ObjectDockCbri(Task* task) { LoadDockScenery(task, Stg10Data::Cbri, Stg10Data::CbriTexlist, &kDockCbriShape, 1); }
void ObjectDockNet(Task* task) { LoadDockScenery(task, Stg10Data::Net, Stg10Data::NetTexlist, nullptr, 0); }
void ObjectDockIsland(Task* task) { LoadDockScenery(task, Stg10Data::Island, Stg10Data::IslandTexlist, nullptr, 0); }

// ---------------------------------------------------------------------------
// The crate

void ObjectDockCrate(Task* task) {
    if (DockFixtureOutOfRange(task)) return;
    ObjectWork* o = task->objectWork;
    o->action = GetSetObjectSavedByte(task) != 0 ? 1 : 0;
    task->exec = &DockCrateExec;
    task->display = &DockCrateDisplay;
    task->destructor = &DockCrateDestructor;
    CollisionInit(task, o->action == 0 ? &kDockCrateIntactShape : &kDockCrateBrokenShape, 1, kDockFixtureClass);
}

void DockCrateExec(Task* task) {
    if (DockFixtureOutOfRange(task)) return;
    ObjectWork* o = task->objectWork;
    if (o->action == 0) {
        if (o->collision != nullptr && (o->collision->flags & kCollisionTouched) != 0) {
            BreakDockCrate(task);
            return;
        }
        CollisionRegister(task);
        return;
    }
    // The broken crate stops a player only from below.
    const ObjectWork* player = PlayerObjectWorks[0];
    if (player != nullptr && o->pos.y > player->pos.y) CollisionRegister(task);
}

void DockCrateDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || o->action != 0) return;
    vxSetTexlist(DockFixtureTexlist(Stg10Data::CrateTexlist));
    if (!SceneryPushYaw(o)) return;
    DrawDockFixtureMesh(DockFixtureMesh(Stg10Data::Crate), kDockPlainHalf);
    vxPopMatrix();
}

void DockCrateDestructor(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || task->setEntry == nullptr) return;
    task->setEntry->savedByte = task->objectWork->action;
}

// ---------------------------------------------------------------------------
// The trigger sphere

void ObjectDockTrigger(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    task->objectWork->action = 0;
    task->exec = &DockTriggerExec;
    task->display = nullptr;
    task->destructor = nullptr;
    DockTriggerExec(task);
}

void DockTriggerExec(Task* task) {
    if (DockFixtureOutOfRange(task)) return;
    ObjectWork* o = task->objectWork;
    if (o->action != 0) return;
    const int32_t near = IsPlayerNearPoint(&o->pos, o->scale.x + kDockTriggerMargin);
    if (near == 0) return;
    const int32_t player = near - 1;
    o->action = 1;
    if ((o->ang.x & 1) == 0) {
        RequestPlayerAction(player, kBoardStopAction, 0);
        return;
    }
    RequestPlayerAction(player, kBoardStartAction, 0);
    // Gone for good (a task without a slot simply ends).
    DestroySetObject(task);
    const int32_t state = DockMissileState();
    if (state >= 0 && state != kMissileEnd) {
        DockMissile->objectWork->action = kMissileEnd;
        DockMissile->objectWork->spare = 0;
    }
}

// ---------------------------------------------------------------------------
// The fuel tank and the slider block

void ObjectDockTank(Task* task) {
    if (DockFixtureOutOfRange(task)) return;
    LoadStopperNode(task, DockFixtureTemplate(Stg10Data::TankLand), &DockTankDisplay);
}

void ObjectDockSlider(Task* task) {
    if (DockFixtureOutOfRange(task)) return;
    LoadStopperNode(task, DockFixtureTemplate(Stg10Data::SliderLand), &DockSliderDisplay);
}

void DockTankDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    vxSetTexlist(DockFixtureTexlist(Stg10Data::TankTexlist));
    if (!SceneryPushYaw(o)) return;
    DrawDockFixtureMesh(DockFixtureMesh(Stg10Data::Tank), kDockPlainHalf);
    DrawDockPartAt(DockFixtureMesh(Stg10Data::TankLid), 0.0f, o->scale.y, 0.0f, false, 0);
    vxPopMatrix();
}

void DockSliderDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    vxSetTexlist(DockFixtureTexlist(Stg10Data::SliderTexlist));
    if (!SceneryPushYaw(o)) return;
    DrawDockFixtureMesh(DockFixtureMesh(Stg10Data::Slider), kDockPlainHalf);
    DrawDockPartAt(DockFixtureMesh(Stg10Data::SliderLamp), kDockSliderLampOffset, 0.0f, 0.0f, true,
                   StopperLampTint(StageFrameCounter));
    vxPopMatrix();
}

// ---------------------------------------------------------------------------
// The pickable object

void ObjectDockPickable(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    VxMeshModel* model = DockFixtureMesh(Stg10Data::Pickable);
    if (SetupPickableObject(task, DockFixtureTexlist(Stg10Data::PickableTexlist), model, kDockPickableValue,
                            kDockPickableFlags) == 0)
        return;
    if (model == nullptr) task->display = &DockPlainFixtureDisplay;
}

// ---------------------------------------------------------------------------
// The board

void Stg10TakeBoardLooks() {
    uint32_t count = 0;
    const auto* rows = static_cast<const BoardLook*>(
        Stg10CountedTable(Stg10Data::BoardLooks, sizeof(BoardLook), uint32_t(kBoardLookCount), &count));
    const BoardLook* looks[kBoardLookCount] = {};
    for (uint32_t i = 0; rows != nullptr && i < count; ++i) looks[i] = &rows[i];
    const bool checked = Stg10DataOverride[int(Stg10Data::BoardLooks)] == nullptr;
    if (TakeBoardLooks(looks, checked) != 0)
        Stg10SayOnce("stage 10: a board look of the stage data is unsound; a plain board is drawn\n");
}

void ObjectDockBoard(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    o->nextAction = uint8_t(o->ang.x & 1);
    Stg10TakeBoardLooks();
    o->action = 0;
    task->exec = &BoardFollowExec;
    task->display = &BoardMainDisplay;
    task->destructor = &EmptyFunction;
}
