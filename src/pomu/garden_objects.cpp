#include "src/pomu/garden_objects.h"

#include <iterator>

#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/object/o_generic.h"
#include "src/object/plain_square.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/pomu/garden_areas.h"
#include "src/pomu/pomu_mode.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_services.h"

namespace {

constexpr const char* kGoItemNames[] = {
    "FenceL",    "FenceM", "FenceS", "HakaA",      "HakaB",    "Kirikabu", "KuwaA",       "DarkKusaB",   "DarkKusaC",
    "DarkKusaD", "Skull",  "Hasira", "Hasirakake", "Hanaaka",  "Hanamura", "HeroKusaA",   "HeroKusaB",   "HeroKusaC",
    "Tower",     "PlantA", "PlantB", "PlantC00",   "PlantC01", "PlantC02", "HakaASecond", "HakaBSecond",
};
static_assert(std::size(kGoItemNames) == kGardenDecorDataCount, "every decoration item has its name");

enum GoDisplay : uint8_t { kGoDark, kGoHero, kGoNeut };

constexpr uint32_t kGoMask = 0x77;
constexpr uint8_t kGoStrength = 0x0C;
constexpr int32_t kGoCubeAngleZ = 16384;
constexpr int32_t kGoDecorClass = 4;

constexpr CollisionShape GoCube(float y, float a, float b, float c) {
    return {kCubeKindWall, kShapeBox, kGoMask, kGoStrength, 0, {0.0f, y, 0.0f}, a, b, c, 0, 0, kGoCubeAngleZ};
}

const CollisionShape kGoFenceL[1] = {GoCube(10.0f, 14.25f, 10.0f, 0.8f)};
const CollisionShape kGoFenceM[1] = {GoCube(5.0f, 5.26f, 15.0f, 0.8f)};
const CollisionShape kGoFenceS[1] = {GoCube(7.0f, 8.0f, 7.0f, 0.3f)};
const CollisionShape kGoHakaA[1] = {GoCube(5.8f, 4.5f, 5.8f, 1.5f)};
const CollisionShape kGoHakaB[1] = {GoCube(7.0f, 4.0f, 7.0f, 1.5f)};
const CollisionShape kGoSkull[1] = {
    {0, kShapeSphere, kGoMask, kGoStrength, 0, {0.0f, 1.4f, 0.0f}, 3.4f, 0.0f, 0.0f, 0, 0, 0}};
const CollisionShape kGoHasira[1] = {
    {kCubeKindWall, kShapeCapsule, kGoMask, kGoStrength, 0, {0.0f, 20.0f, 0.0f}, 5.0f, 20.0f, 0.0f, 0, 0, 0}};
const CollisionShape kGoHasirakake[5] = {
    {kCubeKindWall, kShapeCapsule, kGoMask, kGoStrength, 0x200, {0.0f, 14.0f, 0.0f}, 5.0f, 10.0f, 0.0f, 0, 0, 0},
    {kCubeKindWall, kShapeSphere, kGoMask, kGoStrength, 0x200, {0.0f, 3.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, 0, 0},
    {kCubeKindWall, kShapeSphere, kGoMask, kGoStrength, 0x200, {0.0f, 10.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, 0, 0},
    {kCubeKindWall, kShapeSphere, kGoMask, kGoStrength, 0x200, {0.0f, 15.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, 0, 0},
    {kCubeKindWall, kShapeSphere, kGoMask, kGoStrength, 0x200, {0.0f, 20.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, 0, 0},
};

struct GoDecorRow {
    GoDisplay display;
    const CollisionShape* shapes;
    int32_t shapeCount;
    int32_t second;  // the second model's item, -1 none
};

const GoDecorRow kGoDecors[kDecorCount] = {
    {kGoDark, kGoFenceL, 1, -1},
    {kGoDark, kGoFenceM, 1, -1},
    {kGoDark, kGoFenceS, 1, -1},
    {kGoDark, kGoHakaA, 1, int32_t(GardenDecorData::kSecondHakaA)},
    {kGoDark, kGoHakaB, 1, int32_t(GardenDecorData::kSecondHakaB)},
    {kGoDark, nullptr, 0, -1},
    {kGoDark, nullptr, 0, -1},
    {kGoDark, nullptr, 0, -1},
    {kGoDark, nullptr, 0, -1},
    {kGoDark, nullptr, 0, -1},
    {kGoDark, kGoSkull, 1, -1},
    {kGoHero, kGoHasira, 1, -1},
    {kGoHero, kGoHasirakake, 5, -1},
    {kGoHero, nullptr, 0, -1},
    {kGoHero, nullptr, 0, -1},
    {kGoHero, nullptr, 0, -1},
    {kGoHero, nullptr, 0, -1},
    {kGoHero, nullptr, 0, -1},
    {kGoHero, nullptr, 0, -1},
    {kGoNeut, nullptr, 0, -1},
    {kGoNeut, nullptr, 0, -1},
    {kGoNeut, nullptr, 0, -1},
    {kGoNeut, nullptr, 0, -1},
    {kGoNeut, nullptr, 0, -1},
};

VxChunkModel* GoPlainShape() {
    static PlainSquareModel shape(5.0f);
    return &shape.model;
}

// The model slots of a decoration task: the main model in the velocity-work
// slot, the second in the aux-work slot (both point into the data module).
VxObject* GoMain(const Task* task) { return reinterpret_cast<VxObject*>(task->velocityWork); }
VxObject* GoSecond(const Task* task) { return reinterpret_cast<VxObject*>(task->auxWork); }

void GoDrawTree(VxObject* tree) {
    vxResetChunkDrawState();
    if (tree != nullptr) vxWalkObjectTree(tree, reinterpret_cast<VxModelCallback>(&vxDrawChunkModel));
    else vxDrawChunkModel(GoPlainShape());
}

void GoDisplayDecor(Task* task, bool lights) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    const int32_t decor = AL_DecorOf(task);
    if (decor < 0) return;
    const float s = o->scale.x + 1.0f;
    if (lights) SetStageLight(StageLightIndexes.player[0]);
    // The running garden's object texture list (area slot 1): the dark,
    // hero or neutral one, as the garden loaded it.
    if (VxTexlist* list = AL_AreaObjectTexlist(); list != nullptr) vxSetTexlist(list);
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        if (o->ang.y != 0) vxRotateY(m, o->ang.y);
        if (kGoDecors[decor].second >= 0) {
            vxTranslate(m, 0.0f, -0.1f, 0.0f);
            GoDrawTree(GoSecond(task));
        }
        vxTranslate(m, 0.0f, -1.0f, 0.0f);
        if (o->ang.z != 0) vxRotateZ(m, o->ang.z);
        if (o->ang.x != 0) vxRotateX(m, o->ang.x);
        vxScale(m, s, s, s);
        GoDrawTree(GoMain(task));
        vxPopMatrix();
    }
    if (lights) SetStageLight(StageLightIndexes.objectIndex);
}

// ---- Collision-only objects ----
enum GoCubeKind : uint8_t { kGoKCube, kGoCCube2, kGoCClimb, kGoLobby, kGoEntrance };

void GoCollisionOnly(Task* task, GoCubeKind kind) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    switch (o->action) {
        case kCubeSetUp: {
            CollisionShape shape{};
            shape.form = kind == kGoCCube2 ? kShapeSlopeBox : kShapeBox;
            shape.classMask = kind == kGoCCube2 ? 0x71 : 0x70;
            shape.strength = kGoStrength;
            shape.flags = kind == kGoCCube2 ? 0x200 : 0;
            shape.a = 40.0f;
            shape.b = 30.0f;
            shape.c = 20.0f;
            switch (kind) {
                case kGoKCube: shape.kind = uint8_t(kCubeKindFirst + (o->ang.x & 15)); break;
                case kGoCCube2: shape.kind = 0; break;
                case kGoCClimb: shape.kind = kCubeKindShore; break;
                default: shape.kind = kCubeKindArea; break;
            }
            const int32_t cls = kind == kGoKCube ? 3 : 4;
            if (CollisionInit(task, &shape, 1, cls) == 0) return;
            if (kind == kGoCCube2) AL_CCube2SetSize(o);
            else SetCollisionSizeFromScale(task);
            o->action = kCubeActive;
            return;
        }
        case kCubeActive:
            if (kind == kGoLobby || kind == kGoEntrance) {
                CollisionResetHitIterator();
                while (CollisionHit* hit = CollisionNextPlayerHitOnShape(task, 0)) {
                    if (hit->partnerShape != 0) continue;
                    AL_ChangeArea(kind == kGoLobby ? kAreaLobby : kAreaStadium);
                    o->action = kCubeChangeAsked;
                    return;
                }
            }
            CollisionRegister(task);
            return;
        default: return;
    }
}

template <int32_t Decor>
void GoLoad(Task* task) {
    ALO_LoadGardenDecor(task, Decor);
}

constexpr uint8_t kGoWork = uint8_t(kTaskWorkObject);

ObjectListRow GoRow(TaskCallback load, const char* name) { return {kGoWork, 2, 0, 0.0f, load, name}; }

ObjectListRow g_goNeutRows[kNeutObjectRows] = {
    GoRow(CollisionOnlySphere, "C_SPHERE"),
    GoRow(CollisionOnlyCylinder, "C_CYL"),
    GoRow(CollisionOnlyCube, "C_CUBE"),
    GoRow(CollisionOnlyWall, "WALL_PLANE"),
    GoRow(ALO_LobbyWarp, "LOBBY"),
    GoRow(ALO_EntranceWarp, "ENTRANCE"),
    GoRow(ALO_CClimb, "C CLIMB"),
    GoRow(GoLoad<kDecorPlantA>, "PLANT A"),
    GoRow(GoLoad<kDecorPlantB>, "PLANT B"),
    GoRow(GoLoad<kDecorPlantC00>, "PLANT C00"),
    GoRow(GoLoad<kDecorPlantC01>, "PLANT C01"),
    GoRow(GoLoad<kDecorPlantC02>, "PLANT C02"),
};
ObjectListRow g_goHeroRows[kHeroObjectRows] = {
    GoRow(GoLoad<kDecorHasira>, "HASIRA"),
    GoRow(GoLoad<kDecorHasirakake>, "HASIRAKAKE"),
    GoRow(GoLoad<kDecorHanaaka>, "HANAAKA"),
    GoRow(GoLoad<kDecorHanamura>, "HANAMURA"),
    GoRow(GoLoad<kDecorHeroKusaA>, "KUSA A"),
    GoRow(GoLoad<kDecorHeroKusaB>, "KUSA B"),
    {kGoWork, 2, kSetRowOwnRange, 250000.0f, GoLoad<kDecorHeroKusaC>, "KUSA C"},
    GoRow(GoLoad<kDecorTower>, "TOWER"),
    GoRow(CollisionOnlySphere, "C_SPHERE"),
    GoRow(CollisionOnlyCylinder, "C_CYL"),
    GoRow(CollisionOnlyCube, "C_CUBE"),
    GoRow(CollisionOnlyWall, "WALL_PLANE"),
    GoRow(ALO_LobbyWarp, "LOBBY"),
    GoRow(ALO_CClimb, "C_CLIMB"),
};
ObjectListRow g_goDarkRows[kDarkObjectRows] = {
    GoRow(GoLoad<kDecorFenceL>, "FENCE L"),
    GoRow(GoLoad<kDecorFenceM>, "FENCE M"),
    GoRow(GoLoad<kDecorFenceS>, "FENCE S"),
    GoRow(GoLoad<kDecorHakaA>, "HAKA A"),
    GoRow(GoLoad<kDecorHakaB>, "HAKA B"),
    GoRow(GoLoad<kDecorKirikabu>, "KIRIKABU"),
    GoRow(GoLoad<kDecorKuwaA>, "KUWA A"),
    GoRow(GoLoad<kDecorDarkKusaB>, "KUSA B"),
    GoRow(CollisionOnlySphere, "C_SPHERE"),
    GoRow(CollisionOnlyCylinder, "C_CYL"),
    GoRow(CollisionOnlyCube, "C_CUBE"),
    GoRow(CollisionOnlyWall, "WALL_PLANE"),
    GoRow(ALO_LobbyWarp, "LOBBY"),
    GoRow(ALO_CClimb, "C_CLIMB"),
    GoRow(ALO_CCube2, "C_CUBE2"),
    GoRow(GoLoad<kDecorDarkKusaC>, "KUSA C"),
    GoRow(GoLoad<kDecorDarkKusaD>, "KUSA D"),
    GoRow(GoLoad<kDecorSkull>, "SKULL"),
};
ObjectList g_goLists[3] = {
    {kNeutObjectRows, g_goNeutRows}, {kHeroObjectRows, g_goHeroRows}, {kDarkObjectRows, g_goDarkRows}};

}  // namespace

const void* GardenDecorDataOverride[kGardenDecorDataCount] = {};

StageDataFinds& GardenDecorFinds() {
    static StageDataFinds finds("korvaleGarden", "the garden", kGoItemNames, kGardenDecorDataCount,
                                GardenDecorDataOverride);
    return finds;
}

const char* GardenDecorItemName(int32_t item) {
    return item >= 0 && item < kGardenDecorDataCount ? kGoItemNames[item] : nullptr;
}

ObjectList* AL_GardenObjectList(int32_t garden) { return garden >= 0 && garden < 3 ? &g_goLists[garden] : nullptr; }

int32_t AL_DecorOf(const Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return -1;
    const int32_t decor = task->objectWork->character;
    return decor < kDecorCount ? decor : -1;
}

const CollisionShape* AL_DecorShapes(int32_t decor, int32_t* count) {
    const bool known = decor >= 0 && decor < kDecorCount;
    if (count != nullptr) *count = known ? kGoDecors[decor].shapeCount : 0;
    return known ? kGoDecors[decor].shapes : nullptr;
}

void ALO_LoadGardenDecor(Task* task, int32_t decor) {
    if (task == nullptr || task->objectWork == nullptr || decor < 0 || decor >= kDecorCount) return;
    const GoDecorRow& row = kGoDecors[decor];
    task->objectWork->character = uint8_t(decor);
    if (row.shapes != nullptr && CollisionInit(task, row.shapes, row.shapeCount, kGoDecorClass) != 0)
        task->exec = AL_DecorCollisionExec;
    else task->exec = AL_DecorExec;
    switch (row.display) {
        case kGoDark: task->display = AL_DarkDecorDisplay; break;
        case kGoHero: task->display = AL_HeroDecorDisplay; break;
        default: task->display = AL_NeutPlantDisplay; break;
    }
    task->destructor = AL_DecorDestructor;
    StageDataFinds& finds = GardenDecorFinds();
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(finds.ChunkNode(decor));
    task->auxWork = row.second >= 0 ? reinterpret_cast<TaskAuxWork*>(finds.ChunkNode(row.second)) : nullptr;
}

void AL_DarkDecorDisplay(Task* task) { GoDisplayDecor(task, true); }
void AL_HeroDecorDisplay(Task* task) { GoDisplayDecor(task, true); }
void AL_NeutPlantDisplay(Task* task) { GoDisplayDecor(task, false); }

void AL_DecorDestructor(Task* task) { ForgetBorrowedWorkSlots(task); }

void AL_DecorCollisionExec(Task* task) { RangeCheckAndCollide(task); }
void AL_DecorExec(Task* task) { CheckRangeOutExec(task); }

void ALO_KCube(Task* task) { GoCollisionOnly(task, kGoKCube); }
void ALO_CCube2(Task* task) { GoCollisionOnly(task, kGoCCube2); }
void ALO_CClimb(Task* task) { GoCollisionOnly(task, kGoCClimb); }
void ALO_LobbyWarp(Task* task) { GoCollisionOnly(task, kGoLobby); }
void ALO_EntranceWarp(Task* task) { GoCollisionOnly(task, kGoEntrance); }

void AL_CCube2SetSize(ObjectWork* work) {
    if (work == nullptr || work->collision == nullptr) return;
    CollisionRecord* record = work->collision;
    CollisionShape* shape = record->shapes;
    if (shape == nullptr) return;
    shape->a = work->scale.x + 10.0f;
    shape->b = work->scale.y + 10.0f;
    shape->c = work->scale.z + 10.0f;
    shape->angleX = work->ang.x;
    shape->angleY = work->ang.y;
    shape->angleZ = work->ang.z;
    if (record->owner != nullptr) CollisionCalcRadius(record->owner);
}
