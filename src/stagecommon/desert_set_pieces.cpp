// The set pieces of the desert stages: see desert_set_pieces.h.
#include "src/stagecommon/desert_set_pieces.h"

#include <cmath>
#include <cstdlib>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_land_object.h"
#include "src/boss/common/scaled_draw.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/player/player_service.h"
#include "src/stagecommon/desert_props.h"
#include "src/stagecommon/desert_props_data.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_services.h"

namespace desertprops {
namespace {

constexpr int32_t kPieceClass = 4;
constexpr uint16_t kNearFlag = 0x100;
constexpr uint32_t kColumnLandAttribute = 1;
constexpr float kColumnNearBase = 153.0f, kColumnNearMargin = 15.0f;
constexpr int32_t kWallFlagTilt = 12743;
constexpr float kMatRaise = 0.5f;
constexpr uint32_t kOilPlainFrames = 60;
constexpr float kFixedBlockHeight[kFixedBlockHeights] = {10.0f, 60.0f, 110.0f, 160.0f, 210.0f};
constexpr uint32_t kPlainColour = 0xFF9A8A70u, kClothPlainColour = 0xFFC03030u, kWeedPlainColour = 0xFF4A8A3Au;

constexpr CollisionShape Solid(uint8_t form, VxVector centre, float a, float b, float c) {
    return {0, form, 0x77, 0xC, 0x2000, centre, a, b, c, 0, 0, 0};
}
constexpr CollisionShape kFenceShape = Solid(kShapeBox, {0.0f, 20.0f, 0.0f}, 25.0f, 20.0f, 5.0f);
constexpr CollisionShape kCornerShapes[2] = {
    Solid(kShapeBox, {-80.0f, 20.0f, 0.0f}, 85.0f, 20.0f, 5.0f),
    Solid(kShapeBox, {0.0f, 20.0f, 75.0f}, 5.0f, 20.0f, 70.0f),
};
constexpr CollisionShape kGateShapes[4] = {
    Solid(kShapeBox, {0.0f, 137.5f, 0.0f}, 14.0f, 17.5f, 100.0f),
    Solid(kShapeCylinder, {0.0f, 60.0f, 0.0f}, 15.0f, 60.0f, 0.0f),
    Solid(kShapeCylinder, {0.0f, 60.0f, 85.0f}, 15.0f, 60.0f, 0.0f),
    Solid(kShapeCylinder, {0.0f, 60.0f, -85.0f}, 15.0f, 60.0f, 0.0f),
};
constexpr CollisionShape kGraveShapes[7] = {
    Solid(kShapeBox, {0.0f, 27.5f, 0.0f}, 25.0f, 27.5f, 50.0f),
    Solid(kShapeCylinder, {20.0f, 67.5f, 45.0f}, 5.0f, 12.5f, 0.0f),
    Solid(kShapeCylinder, {20.0f, 67.5f, 0.0f}, 5.0f, 12.5f, 0.0f),
    Solid(kShapeCylinder, {20.0f, 67.5f, -45.0f}, 5.0f, 12.5f, 0.0f),
    Solid(kShapeCylinder, {-20.0f, 67.5f, 45.0f}, 5.0f, 12.5f, 0.0f),
    Solid(kShapeCylinder, {-20.0f, 67.5f, 0.0f}, 5.0f, 12.5f, 0.0f),
    Solid(kShapeCylinder, {-20.0f, 67.5f, -45.0f}, 5.0f, 12.5f, 0.0f),
};

DesertStage PieceStageOf(const ObjectWork* o) { return o->character == 0 ? DesertStage::Sands : DesertStage::Compound; }
float SizeOf(const ObjectWork* o) { return o->scale.x + 1.0f; }
// The whole part of |v| (through the float-to-int conversion) modulo n,
// the remainder taken unsigned.
int32_t WholeModulo(float v, uint32_t n) { return int32_t(uint32_t(crt::FloatToInt(std::fabs(v))) % n); }
int32_t PieceVariantOf(const ObjectWork* o) { return WholeModulo(o->scale.z, 2u); }

// The fence's count n from scale y, held to +-64.
int32_t FenceCount(const ObjectWork* o) {
    const int32_t n = crt::FloatToInt(o->scale.y);
    if (n > kFenceMostSegments) return kFenceMostSegments;
    if (n < -kFenceMostSegments) return -kFenceMostSegments;
    return n;
}

void SelectPieceTexlist(DesertStage stage, DesertData item) {
    if (VxTexlist* list = DesertFinds(stage).Texlist(item)) vxSetTexlist(list);
}

// The chunk model of the item scaled by k, or a plain box of those half
// sizes standing on the origin (times k).
void DrawScaledOrBox(DesertStage stage, DesertData item, float k, float hx, float hy, float hz, uint32_t colour) {
    VxObject* node = DesertFinds(stage).ChunkNode(item);
    if (node != nullptr && node->model != nullptr) {
        DrawChunkModelUniformScaled(node->chunkModel(), k);
        return;
    }
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), 0.0f, hy * k, 0.0f);
    vxDrawPlainBox3D(hx * k, hy * k, hz * k, colour);
    vxPopMatrix();
}

// The common load: range test, exec, display, nothing to free.
bool LoadPiece(Task* task, DesertStage stage, TaskCallback exec, TaskCallback display) {
    if (task == nullptr || task->objectWork == nullptr) return false;
    if (CheckRangeOutDefault(task) != 0) return false;
    task->exec = exec;
    task->display = display;
    task->destructor = &EmptyFunction;
    task->objectWork->character = uint8_t(stage);
    return true;
}

// Shapes times k (centres and sizes) as the task's collision.
template <size_t N>
void ScaledShapes(Task* task, const CollisionShape (&shapes)[N], float k) {
    CollisionShape s[N];
    for (size_t i = 0; i < N; ++i) {
        s[i] = shapes[i];
        s[i].centre = {shapes[i].centre.x * k, shapes[i].centre.y * k, shapes[i].centre.z * k};
        s[i].a *= k;
        s[i].b *= k;
        s[i].c *= k;
    }
    CollisionInit(task, s, int32_t(N), kPieceClass);
}

void LoadFence(Task* task, DesertStage stage) {
    if (!LoadPiece(task, stage, &RangeCheckAndCollide, &FenceDisplay)) return;
    const int32_t n = FenceCount(task->objectWork);
    CollisionShape s = kFenceShape;
    if (n > 1 || n < -1) {
        s.centre.x = float(n > 1 ? n - 1 : n + 1) * (kFenceSpacing / 2.0f);
        s.a = kFenceShape.a * float(std::abs(n));
    }
    CollisionInit(task, &s, 1, kPieceClass);
}

void LoadCorner(Task* task, DesertStage stage) {
    if (!LoadPiece(task, stage, &RangeCheckAndCollide, &CornerDisplay)) return;
    CollisionInit(task, kCornerShapes, 2, kPieceClass);
}

void LoadFlag(Task* task, DesertStage stage, TaskCallback display) {
    if (!LoadPiece(task, stage, CheckRangeOutExec, display)) return;
    TaskSpareWord32(task, 0) = uint32_t(crt::FloatToInt(float(crt::rand()) / 32768.0f * float(kFlagFrames)));
}

// A flag's cloth at frame counter F: the frame's model with its list, or a
// plain panel.
void DrawCloth(Task* task, DesertData table, uint32_t frames, float k) {
    const DesertStage stage = PieceStageOf(task->objectWork);
    const uint32_t frame = FlagFrame(task, StageFrameCounter);
    const FlagFrameRow* rows = DesertFlagFrames(stage, table, frames);
    if (rows != nullptr && frame < frames && rows[frame].model != nullptr) {
        if (rows[frame].texlist != nullptr) vxSetTexlist(rows[frame].texlist);
        DrawChunkModelUniformScaled(rows[frame].model, k);
        return;
    }
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), 10.0f * k, 30.0f * k, 0.0f);
    vxDrawPlainBox3D(10.0f * k, 6.0f * k, 0.5f * k, kClothPlainColour);
    vxPopMatrix();
}

// The mesh of a height with the point lights near it.
void DrawLitMesh(VxMeshModel* mesh, const ObjectWork* o, const VxVector& scale) {
    const VxVector centre = {o->pos.x, o->pos.y, o->pos.z};
    const VxAngle3 turn = {0, o->ang.y, 0};
    EnableNearPointLights(&centre, mesh->r);
    SetPointLightTransform(&o->pos, &turn);
    DrawMeshModelScaled(mesh, &scale);
    DisablePointLights();
}

// The arm's parts, drawn through the matrices the motion walk leaves.
int DrawDerrickArmPart(void* model) { return vxDrawChunkModelPreTransformed(static_cast<VxChunkModel*>(model)); }

uint32_t OilFrames(const ObjectWork* o, VxObject** tree, const VxMotion** motion, const VxShapeMotion** shape) {
    const DesertStage stage = PieceStageOf(o);
    VxObject* arm = DesertTree(stage, DesertData::OilArm);
    const VxMotion* m = DesertMotion(stage, DesertData::OilMotion, arm);
    if (tree != nullptr) *tree = arm;
    if (motion != nullptr) *motion = m;
    if (shape != nullptr)
        *shape = reinterpret_cast<const VxShapeMotion*>(m != nullptr ? DesertMotion(stage, DesertData::OilShape, arm)
                                                                     : nullptr);
    return m != nullptr ? m->frameCount : kOilPlainFrames;
}

}  // namespace

uint32_t FlagFrame(const Task* task, uint32_t frameCounter) {
    if (task == nullptr || task->objectWork == nullptr) return 0;
    const ObjectWork* o = task->objectWork;
    const uint32_t phase = uint32_t(task->spare[0]);
    if (task->display == &HataDisplay && PieceStageOf(o) == DesertStage::Compound && PieceVariantOf(o) == 1)
        return (frameCounter / 2u + phase) % kFlagHalfSpeedFrames;
    return (phase + frameCounter) % kFlagFrames;
}

// ---- FENCE, CORNER ----

void ObjectFenceSands(Task* task) { LoadFence(task, DesertStage::Sands); }
void ObjectFenceCompound(Task* task) { LoadFence(task, DesertStage::Compound); }
void ObjectCornerSands(Task* task) { LoadCorner(task, DesertStage::Sands); }
void ObjectCornerCompound(Task* task) { LoadCorner(task, DesertStage::Compound); }

void FenceDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    const DesertStage stage = PieceStageOf(o);
    const int32_t n = FenceCount(o);
    const int32_t segments = n == 0 ? 1 : std::abs(n);
    const float step = n < 0 ? -kFenceSpacing : kFenceSpacing;
    const int32_t v = int32_t(uint32_t(o->ang.z) & 1u);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    SelectPieceTexlist(stage, DesertDataAt(DesertData::FenceTexlist0, v));
    const uint32_t saved = VxDrawFlags;
    VxDrawFlags |= kPropDrawBits;
    for (int32_t i = 0; i < segments; ++i) {
        if (vxPushMatrix() == 0) break;
        vxTranslate(vxCurrentMatrix(), step * float(i), 0.0f, 0.0f);
        DrawScaledOrBox(stage, DesertDataAt(DesertData::FenceModel0, v), 1.0f, 25.0f, 20.0f, 5.0f, kPlainColour);
        vxPopMatrix();
    }
    VxDrawFlags = saved;
    vxPopMatrix();
}

void CornerDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    const DesertStage stage = PieceStageOf(o);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    SelectPieceTexlist(stage, DesertData::SetPieceTexlist);
    const uint32_t saved = VxDrawFlags;
    VxDrawFlags |= kPropDrawBits;
    DrawScaledOrBox(stage, DesertData::CornerModel, 1.0f, 5.0f, 20.0f, 5.0f, kPlainColour);
    VxDrawFlags = saved;
    vxPopMatrix();
}

// ---- HATA, HATA2 ----

void ObjectHataSands(Task* task) { LoadFlag(task, DesertStage::Sands, &HataDisplay); }
void ObjectHataCompound(Task* task) { LoadFlag(task, DesertStage::Compound, &HataDisplay); }
void ObjectHata2Sands(Task* task) { LoadFlag(task, DesertStage::Sands, &Hata2Display); }
void ObjectHata2Compound(Task* task) { LoadFlag(task, DesertStage::Compound, &Hata2Display); }

void HataDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    const DesertStage stage = PieceStageOf(o);
    const float k = SizeOf(o);
    const bool halfSpeed = stage == DesertStage::Compound && PieceVariantOf(o) == 1;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    DrawCloth(task, halfSpeed ? DesertData::FlagFrames1 : DesertData::FlagFrames0,
              halfSpeed ? kFlagHalfSpeedFrames : kFlagFrames, k);
    SelectPieceTexlist(stage, DesertData::FlagPoleTexlist);
    DrawScaledOrBox(stage, DesertData::FlagPole, k, 1.0f, 40.0f, 1.0f, kPlainColour);
    vxPopMatrix();
}

void Hata2Display(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    const DesertStage stage = PieceStageOf(o);
    const float k = SizeOf(o);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    SelectPieceTexlist(stage, DesertData::FlagBracketTexlist);
    DrawScaledOrBox(stage, DesertDataAt(DesertData::FlagBracket0, PieceVariantOf(o)), k, 2.0f, 2.0f, 2.0f,
                    kPlainColour);
    vxRotateX(m, kWallFlagTilt);
    DrawCloth(task, DesertData::WallFlagFrames, kFlagFrames, k);
    vxPopMatrix();
}

// ---- HATADAI, PILLAR2, PILLAR3, PILLAR4, GRAVE, PILLAR ----

void ObjectHatadai(Task* task) {
    if (!LoadPiece(task, DesertStage::Sands, &RangeCheckAndCollide, &HatadaiDisplay)) return;
    const float k = SizeOf(task->objectWork);
    const CollisionShape s = Solid(kShapeCylinder, {0.0f, 50.0f * k, 0.0f}, 10.0f * k, 50.0f * k, 0.0f);
    CollisionInit(task, &s, 1, kPieceClass);
}

void ObjectPillar2(Task* task) {
    if (!LoadPiece(task, DesertStage::Sands, &RangeCheckAndCollide, &Pillar2Display)) return;
    const float k = SizeOf(task->objectWork);
    const CollisionShape s = Solid(kShapeTiltedCylinder, {0.0f, 80.0f * k, 0.0f}, 15.0f * k, 80.0f * k, 0.0f);
    CollisionInit(task, &s, 1, kPieceClass);
}

void ObjectPillar3(Task* task) {
    if (!LoadPiece(task, DesertStage::Sands, &RangeCheckAndCollide, &Pillar3Display)) return;
    ScaledShapes(task, kGateShapes, SizeOf(task->objectWork));
}

void ObjectPillar4(Task* task) {
    if (!LoadPiece(task, DesertStage::Sands, &Pillar4Exec, &Pillar4Display)) return;
    task->destructor = &FreeTaskLandObject;
    ObjectWork* o = task->objectWork;
    const VxObject* templ = DesertLandTemplate(DesertStage::Sands, DesertData::Pillar4Land);
    if (templ == nullptr || task->userWork != nullptr) return;
    LandObjectNode* n = AllocLandObject();
    if (n == nullptr) return;
    const float k = SizeOf(o);
    PlaceSolidNode(&n->node, templ, o);
    n->node.ang[0] = 0;
    n->node.ang[1] = o->ang.y;
    n->node.ang[2] = 0;
    n->node.scl[0] = n->node.scl[1] = n->node.scl[2] = k;
    n->user = 0;
    if (AddDynamicCollision(kColumnLandAttribute, task, &n->node) != 0) {
        FreeLandObject(n);
        return;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(n);
}

void Pillar4Exec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    const LandObjectNode* n = TaskLandObject(task);
    if (n == nullptr) return;
    const VxVector at = {n->node.pos[0], n->node.pos[1], n->node.pos[2]};
    if (IsPlayerNearPoint(&at, SizeOf(o) * kColumnNearBase + kColumnNearMargin) != 0)
        o->flags = uint16_t(o->flags | kNearFlag);
    else o->flags = uint16_t(o->flags & ~kNearFlag);
}

void ObjectGrave(Task* task) {
    if (!LoadPiece(task, DesertStage::Sands, &RangeCheckAndCollide, &GraveDisplay)) return;
    ScaledShapes(task, kGraveShapes, SizeOf(task->objectWork));
}

void ObjectColumn(Task* task) {
    if (!LoadPiece(task, DesertStage::Compound, &RangeCheckAndCollide, &ColumnDisplay)) return;
    const float k = SizeOf(task->objectWork);
    const CollisionShape s = Solid(kShapeBox, {0.0f, 125.0f * k, 0.0f}, 35.0f * k, 125.0f * k, 35.0f * k);
    CollisionInit(task, &s, 1, kPieceClass);
}

namespace {
// A piece turned by its yaw and drawn × k (with the draw-control bits when
// asked).
void DrawTurned(Task* task, DesertData model, float hx, float hy, float hz, bool bits) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    const DesertStage stage = PieceStageOf(o);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    SelectPieceTexlist(stage, DesertData::SetPieceTexlist);
    const uint32_t saved = VxDrawFlags;
    if (bits) VxDrawFlags |= kPropDrawBits;
    DrawScaledOrBox(stage, model, SizeOf(o), hx, hy, hz, kPlainColour);
    VxDrawFlags = saved;
    vxPopMatrix();
}
}  // namespace

void HatadaiDisplay(Task* task) { DrawTurned(task, DesertData::HatadaiModel, 10.0f, 50.0f, 10.0f, false); }
void Pillar3Display(Task* task) { DrawTurned(task, DesertData::Pillar3Model, 14.0f, 77.5f, 100.0f, false); }
void Pillar4Display(Task* task) { DrawTurned(task, DesertData::Pillar4Model, 30.0f, 150.0f, 30.0f, true); }
void GraveDisplay(Task* task) { DrawTurned(task, DesertData::GraveModel, 25.0f, 40.0f, 50.0f, false); }
void ColumnDisplay(Task* task) { DrawTurned(task, DesertData::ColumnModel, 35.0f, 125.0f, 35.0f, false); }

void Pillar2Display(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    const DesertStage stage = PieceStageOf(o);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateX(m, o->ang.x);
    SelectPieceTexlist(stage, DesertData::SetPieceTexlist);
    DrawScaledOrBox(stage, DesertData::Pillar2Model, SizeOf(o), 15.0f, 80.0f, 15.0f, kPlainColour);
    vxPopMatrix();
}

// ---- KOTEIDAI, MAT, WEED ----

void ObjectKoteidai(Task* task) {
    if (!LoadPiece(task, DesertStage::Compound, &RangeCheckAndCollide, &KoteidaiDisplay)) return;
    const ObjectWork* o = task->objectWork;
    const float k = SizeOf(o);
    const float half = kFixedBlockHeight[WholeModulo(o->scale.z, kFixedBlockHeights)] * k / 2.0f;
    const CollisionShape s = Solid(kShapeBox, {0.0f, half, 0.0f}, 25.0f * k, half, 25.0f * k);
    CollisionInit(task, &s, 1, kPieceClass);
}

void KoteidaiDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    const int32_t h = WholeModulo(o->scale.z, kFixedBlockHeights);
    const float k = SizeOf(o);
    const VxVector scale = {k, 1.0f, k};
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    SelectPieceTexlist(DesertStage::Compound, DesertData::KoteidaiTexlist);
    const uint32_t saved = VxDrawFlags;
    VxDrawFlags |= kPropDrawBits;
    if (VxMeshModel* mesh = DesertFinds(DesertStage::Compound).Mesh(DesertDataAt(DesertData::KoteidaiMesh0, h))) {
        DrawLitMesh(mesh, o, scale);
    } else {
        const float half = kFixedBlockHeight[h] / 2.0f;
        vxTranslate(m, 0.0f, half, 0.0f);
        vxDrawPlainBox3D(25.0f * k, half, 25.0f * k, kPlainColour);
    }
    VxDrawFlags = saved;
    vxPopMatrix();
}

void ObjectMat(Task* task) { LoadPiece(task, DesertStage::Compound, CheckRangeOutExec, &MatDisplay); }

void MatDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    const float k = SizeOf(o);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y + kMatRaise, o->pos.z);
    vxRotateY(m, o->ang.y);
    SelectPieceTexlist(DesertStage::Compound, DesertData::SetPieceTexlist);
    const uint32_t saved = VxDrawFlags;
    VxDrawFlags |= kPropDrawBits;
    VxObject* node = DesertFinds(DesertStage::Compound).ChunkNode(DesertData::MatModel);
    if (node != nullptr && node->model != nullptr) {
        const VxVector scale = {k, 1.0f, k};
        DrawChunkModelScaled(&scale, node->chunkModel());
    } else {
        vxDrawPlainBox3D(20.0f * k, 0.2f, 20.0f * k, kPlainColour);
    }
    VxDrawFlags = saved;
    vxPopMatrix();
}

void ObjectWeed(Task* task) { LoadPiece(task, DesertStage::Compound, CheckRangeOutExec, &WeedDisplay); }

void WeedDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    const int32_t v = PieceVariantOf(o);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateX(m, o->ang.x);
    vxRotateY(m, o->ang.y);
    SelectPieceTexlist(DesertStage::Compound, DesertDataAt(DesertData::WeedTexlist0, v));
    DrawScaledOrBox(DesertStage::Compound, DesertDataAt(DesertData::WeedModel0, v), SizeOf(o), 3.0f, 6.0f, 3.0f,
                    kWeedPlainColour);
    vxPopMatrix();
}

// ---- OIL ----

void ObjectOil(Task* task) {
    if (!LoadPiece(task, DesertStage::Compound, &OilDerrickExec, &OilDerrickDisplay)) return;
    const uint32_t frames = OilFrames(task->objectWork, nullptr, nullptr, nullptr);
    TaskSpareWord32(task, 0) =
        uint32_t(crt::FloatToInt(float(crt::rand()) / 32768.0f * float(frames > 0 ? frames - 1 : 0)));
}

void OilDerrickExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    const ObjectWork* o = task->objectWork;
    const int64_t count = int64_t(OilFrames(o, nullptr, nullptr, nullptr));
    int64_t frame = crt::FloatToInt(float(int32_t(TaskSpareWord32(task, 0))) + o->scale.y + 1.0f);
    if (frame >= count) {
        frame -= count;
        if (frame >= count) frame = 0;
    } else if (frame < 0) {
        // A speed below zero runs the frame backward: it wraps the other way.
        frame += count;
        if (frame < 0) frame = ((frame % count) + count) % count;
    }
    TaskSpareWord32(task, 0) = uint32_t(int32_t(frame));
}

void OilDerrickDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    VxObject* tree = nullptr;
    const VxMotion* motion = nullptr;
    const VxShapeMotion* shape = nullptr;
    OilFrames(o, &tree, &motion, &shape);
    const float k = SizeOf(o);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateX(m, o->ang.x);
    vxRotateY(m, o->ang.y);
    SelectPieceTexlist(DesertStage::Compound, DesertData::OilTexlist);
    vxScale(m, k, k, k);
    const float frame = float(int32_t(TaskSpareWord32(task, 0)));
    if (motion != nullptr && tree != nullptr) {
        vxDrawShapeMotion(motion, shape, tree, frame, &DrawDerrickArmPart, 0);
    } else {
        vxTranslate(m, 0.0f, 20.0f, 0.0f);
        vxDrawPlainBox3D(30.0f, 4.0f, 4.0f, kPlainColour);
    }
    vxPopMatrix();
}

}  // namespace desertprops
