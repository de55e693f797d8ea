// The fortress wall: see fortress_walls.h.
#include "src/stagecommon/fortress_walls.h"

#include <cmath>
#include <iterator>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_land_object.h"
#include "src/boss/common/scaled_draw.h"
#include "src/camera/camera.h"
#include "src/kernel/sequence.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/ef_tint.h"
#include "src/object/plain_square.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/stagecommon/chamber_machines.h"
#include "src/stagecommon/solid_template.h"
#include "src/kernel/world_freeze.h"

namespace {

constexpr const char* kFortressWallItemNames[] = {
    "Wall0", "Wall1", "WallTexlist0", "WallTexlist1", "WallLamp0", "WallLamp1", "WallTemplate",
};
static_assert(std::size(kFortressWallItemNames) == kFortressWallDataCount, "every item has its name");

constexpr int32_t kFortressWallClass = 4;
constexpr uint32_t kFortressWallDrawBits = 0x2400u;
constexpr uint32_t kFortressWallSeeThroughBit = 0x800u;
constexpr uint32_t kFortressWallBlendFactor = 0xFFu;
// The translucent blend setting of the strips (as the see-through doors').
constexpr uint32_t kFortressWallBlendSetting = 0x8800u;
constexpr uint16_t kFortressWallNearFlag = 0x100;
constexpr uint32_t kFortressWallPlainColour = 0xFF8A7A6Au;
constexpr uint32_t kFortressWallPlainLampColour = 0xFFFFC040u;
// The wall's box before the width factor.
constexpr CollisionShape kFortressWallShape = {0,     kShapeBox, 0xFF, 0x0C, 0x2000u, {0.0f, 32.5f, -15.0f},
                                               37.5f, 17.5f,     5.0f, 0,    0,       0x4000};

// Per stage, which stage the wall's task belongs to (the task's first spare word).
FortressWallStage WallStageOf(const Task* task) {
    return task->spare[0] == uintptr_t(FortressWallStage::Stage54) ? FortressWallStage::Stage54
                                                                   : FortressWallStage::Stage28;
}

int32_t WallDesignOf(const ObjectWork* o) { return FortressWallDesign(o->scale.z); }
float WallWidthOf(const ObjectWork* o) { return kFortressWallWidth[WallDesignOf(o)]; }

VxChunkModel* WallChunk(FortressWallStage stage, FortressWallData item) {
    VxObject* node = FortressWallFinds(stage).ChunkNode(item);
    return node != nullptr ? node->chunkModel() : nullptr;
}

FortressWallData WallItem(FortressWallData first, int32_t design) {
    return FortressWallData(int32_t(first) + (design == 1 ? 1 : 0));
}

VxChunkModel* WallPlainShape() {
    static PlainSquareModel shape(1.0f);
    return &shape.model;
}

// The plain wall: a square of the wall's face (37.5 W x 32.5 about
// (0, 32.5, 0)) in the given tint.
void DrawPlainWall(float width, uint32_t tint) {
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, 0.0f, 32.5f, 0.0f);
    vxScale(m, 50.0f * width, 32.5f, 1.0f);
    DrawChunkModelTinted(tint, WallPlainShape());
    vxPopMatrix();
}

void DrawPlainLamp(uint32_t colour) {
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, 0.0f, 60.0f, 1.0f);
    vxScale(m, 3.0f, 3.0f, 1.0f);
    DrawChunkModelTinted(colour == 0xFFFFFFFFu ? kFortressWallPlainLampColour : colour, WallPlainShape());
    vxPopMatrix();
}

void LoadFortressWallOf(Task* task, FortressWallStage stage) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    task->spare[0] = uintptr_t(stage);
    task->exec = &FortressWallExec;
    task->display = &FortressWallDisplay;
    task->destructor = &FreeTaskLandObject;
    const float width = WallWidthOf(o);
    // The land node: without a template or a free node the wall stands
    // without it.
    const VxObject* templ = FindSolidTemplate(FortressWallFinds(stage), int32_t(FortressWallData::Template));
    if (templ != nullptr && task->userWork == nullptr) {
        if (LandObjectNode* n = AllocLandObject()) {
            PlaceSolidNode(&n->node, templ, o);
            n->node.flags = templ->flags & ~7u;
            n->node.ang[0] = 0;
            n->node.ang[1] = o->ang.y;
            n->node.ang[2] = 0;
            n->node.scl[0] = width;
            n->node.scl[1] = 1.0f;
            n->node.scl[2] = 1.0f;
            n->user = 0;
            if (AddDynamicCollision(kFortressWallLandAttribute, task, &n->node) != 0) FreeLandObject(n);
            else task->userWork = reinterpret_cast<TaskUserWork*>(n);
        } else {
            StageDataSayOnce("fortress wall: no free land node; a wall stands without its solid\n");
        }
    }
    if (CollisionInit(task, &kFortressWallShape, 1, kFortressWallClass) != 0 && o->collision != nullptr &&
        o->collision->shapes != nullptr) {
        o->collision->shapes[0].a *= width;
        CollisionCalcRadius(task);
    }
    if (WallChunk(stage, WallItem(FortressWallData::Model0, WallDesignOf(o))) == nullptr)
        StageDataSayOnce("fortress wall: a wall model is missing; a plain shape stands in\n");
}

}  // namespace

const void* FortressWallDataOverride[kFortressWallStages][kFortressWallDataCount] = {};

StageItemFinds<FortressWallData>& FortressWallFinds(FortressWallStage stage) {
    static StageItemFinds<FortressWallData> finds[kFortressWallStages] = {
        {"korvaleStg28", "stage 28 walls", kFortressWallItemNames, kFortressWallDataCount, FortressWallDataOverride[0]},
        {"korvaleStg54", "stage 54 walls", kFortressWallItemNames, kFortressWallDataCount, FortressWallDataOverride[1]},
    };
    return finds[stage == FortressWallStage::Stage54 ? 1 : 0];
}

int32_t FortressWallDesign(float parameterZ) { return ChamberSelector(parameterZ, kFortressWallDesigns); }

uint32_t FortressWallLampColour(uint32_t frames) {
    const uint32_t c = frames % 60u;
    const float alpha = c <= 4u ? float(c) * 0.25f * 255.0f : float(59u - c) / 54.0f * 255.0f;
    const uint32_t a = uint32_t(crt::FloatToInt(alpha)) & 0xFFu;
    return a << 24 | 0x00FFFFFFu;
}

void LoadFortressWall28(Task* task) { LoadFortressWallOf(task, FortressWallStage::Stage28); }
void LoadFortressWall54(Task* task) { LoadFortressWallOf(task, FortressWallStage::Stage54); }

void FortressWallExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    // Without a land node there is nothing for the flag to switch on.
    if (TaskLandObject(task) != nullptr && IsPlayerNearPoint(&o->pos, kFortressWallNearRange) != 0)
        o->flags = uint16_t(o->flags | kFortressWallNearFlag);
    else o->flags = uint16_t(o->flags & ~kFortressWallNearFlag);
    CollisionRegister(task);
}

int32_t FortressWallBlocksView(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return 0;
    const int32_t view = CurrentViewportIndex == 1 ? 1 : 0;
    const ObjectWork* player = PlayerObjectWorks[view];
    const CameraState* camera = CameraStates[view];
    if (player == nullptr || camera == nullptr) return 0;
    // The wall's inverse frame: moved back by its position, turned back by
    // angle y, then 10 along z.
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, 0.0f, 0.0f, 10.0f);
    vxRotateY(&m, -o->ang.y);
    vxTranslate(&m, -o->pos.x, -o->pos.y, -o->pos.z);
    VxVector a, b;
    vxMatrixTransform(&m, &a, &player->pos, 0);
    vxMatrixTransform(&m, &b, &camera->eye, 0);
    const auto sign = [](float v) { return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0); };
    if (a.z == b.z || sign(a.z) == sign(b.z)) return 0;
    const float t = b.z / (b.z - a.z);
    const float x = b.x + (a.x - b.x) * t;
    const float y = b.y + (a.y - b.y) * t;
    const float half = WallWidthOf(o) * 100.0f / 2.0f + 5.0f;
    return x >= -half && x <= half && y >= -10.0f && y <= 60.0f ? 1 : 0;
}

void FortressWallDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const FortressWallStage stage = WallStageOf(task);
    const int32_t design = WallDesignOf(o);
    const float width = kFortressWallWidth[design];
    const VxVector scale = {width, 1.0f, 1.0f};
    const uint32_t lamp = FortressWallLampColour(StageFrameCounter);
    const uint32_t savedFlags = VxDrawFlags;
    VxDrawFlags |= kFortressWallDrawBits;
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        vxRotateY(m, o->ang.y);
        if (VxTexlist* list = FortressWallFinds(stage).Texlist(WallItem(FortressWallData::Texlist0, design)))
            vxSetTexlist(list);
        VxChunkModel* wall = WallChunk(stage, WallItem(FortressWallData::Model0, design));
        if (FortressWallBlocksView(task) != 0) {
            const uint32_t flags = VxDrawFlags, andMask = VxStripFlagAndMask, orMask = VxStripFlagOrMask;
            VxDrawFlags |= kFortressWallSeeThroughBit;
            VxStripFlagAndMask = kFortressWallBlendFactor;
            VxStripFlagOrMask = kFortressWallBlendSetting;
            if (wall != nullptr) {
                if (vxPushMatrix() != 0) {
                    DrawChunkModelScaledTinted(&scale, int32_t(kFortressWallSeeThroughTint), wall);
                    vxPopMatrix();
                }
            } else {
                DrawPlainWall(width, kFortressWallSeeThroughTint & kFortressWallPlainColour);
            }
            VxDrawFlags = flags;
            VxStripFlagAndMask = andMask;
            VxStripFlagOrMask = orMask;
        } else if (wall != nullptr) {
            if (vxPushMatrix() != 0) {
                DrawChunkModelScaled(&scale, wall);
                vxPopMatrix();
            }
        } else {
            DrawPlainWall(width, kFortressWallPlainColour);
        }
        if (VxChunkModel* lampModel = WallChunk(stage, WallItem(FortressWallData::Lamp0, design))) {
            if (lamp == 0xFFFFFFFFu) vxDrawChunkModel(lampModel);
            else DrawChunkModelTinted(lamp, lampModel);
        } else {
            DrawPlainLamp(lamp);
        }
        vxPopMatrix();
    }
    VxDrawFlags = savedFlags & ~kFortressWallDrawBits;
}
