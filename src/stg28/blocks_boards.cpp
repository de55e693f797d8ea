// Stage 28's blocks, signboards and the carriable pyramid: see blocks_boards.h.
#include "src/stg28/blocks_boards.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_land_object.h"
#include "src/boss/common/scaled_draw.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/ef_tint.h"
#include "src/object/o_carry.h"
#include "src/object/plain_square.h"
#include "src/object/set.h"
#include "src/player/key_anim.h"
#include "src/player/player_service.h"
#include "src/stagecommon/chamber_machines.h"
#include "src/stagecommon/draw_additive.h"
#include "src/stagecommon/solid_template.h"
#include "src/stagecommon/stage_data_finds.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg28/stg28_data.h"

namespace stg28 {
namespace {

constexpr uint32_t kBlockDrawBits = 0x2400u;
constexpr uint16_t kBlockNearFlag = 0x100;
constexpr uint32_t kBlockPlainColour = 0xFF807060u;
constexpr uint32_t kBoardPlainColour = 0xFF604830u;
constexpr uint32_t kPyramidPlainColour = 0xFFC0A060u;
constexpr int32_t kPyramidClass = 4;
constexpr int32_t kPyramidContactKind = 10;

constexpr CollisionShape kPyramidShapes[3] = {
    {0, kShapeCylinder, 0x70, 0, 0x2400u, {0.0f, 2.0f, 0.0f}, 15.0f, 4.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x27, 0, 0x2000u, {0.0f, 1.6573f, 0.0f}, 3.358f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x77, 0, 0u, {0.0f, 0.0f, 0.0f}, 3.8f, 0.0f, 0.0f, 0, 0, 0},
};

VxChunkModel* Stg28Chunk(Stg28Data item) {
    VxObject* node = Stg28Finds().ChunkNode(item);
    return node != nullptr ? node->chunkModel() : nullptr;
}

void SetStg28Texlist(Stg28Data item) {
    if (VxTexlist* list = Stg28Finds().Texlist(item)) vxSetTexlist(list);
}

VxChunkModel* BlocksPlainShape() {
    static PlainSquareModel shape(1.0f);
    return &shape.model;
}

// A plain square standing in for a missing model: `half` either side, its
// middle `lift` above the origin, in the colour.
void DrawBlocksPlain(float half, float lift, uint32_t colour) {
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, 0.0f, lift, 0.0f);
    vxScale(m, half, half, 1.0f);
    DrawChunkModelTinted(colour, BlocksPlainShape());
    vxPopMatrix();
}

// Turns the matrix about z, x and y by the angles (each skipped when 0).
void TurnZXY(VxMatrix* m, const VxAngle3& a) {
    if (a.z != 0) vxRotateZ(m, a.z);
    if (a.x != 0) vxRotateX(m, a.x);
    if (a.y != 0) vxRotateY(m, a.y);
}

VxVector BlockScale(const ObjectWork* o) { return {o->scale.x + 1.0f, o->scale.y + 1.0f, o->scale.z + 1.0f}; }

int32_t BoardDesignOf(const ObjectWork* o) { return Board28Design(o->scale.z); }

Stg28Data BoardItem(Stg28Data first, int32_t design) { return Stg28Data(int32_t(first) + (design == 1 ? 1 : 0)); }

}  // namespace

// ---- BLOCK

float Block28NearRange(const Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return 0.0f;
    const VxVector s = BlockScale(o);
    float largest = s.x;
    if (s.y > largest) largest = s.y;
    if (s.z > largest) largest = s.z;
    return largest * 200.0f + 10.0f;
}

void LoadBlock28(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    task->exec = &Block28Exec;
    task->display = &Block28Display;
    task->destructor = &FreeTaskLandObject;
    const VxObject* templ = FindSolidTemplate(Stg28Finds(), int32_t(Stg28Data::BlockTemplate));
    if (templ != nullptr && task->userWork == nullptr) {
        if (LandObjectNode* n = AllocLandObject()) {
            PlaceSolidNode(&n->node, templ, o);
            n->node.flags = templ->flags & ~7u;
            // The node's Euler angles of the turn about z, then x, then y.
            VxMatrix m;
            vxIdentityMatrix(&m);
            TurnZXY(&m, o->ang);
            int32_t x = 0, y = 0, z = 0;
            MatrixToAnglesZXY(&m, &x, &y, &z);
            n->node.ang[0] = x;
            n->node.ang[1] = y;
            n->node.ang[2] = z;
            const VxVector s = BlockScale(o);
            n->node.scl[0] = s.x;
            n->node.scl[1] = s.y;
            n->node.scl[2] = s.z;
            n->user = 0;
            if (AddDynamicCollision(kBlockLandAttribute, task, &n->node) != 0) FreeLandObject(n);
            else task->userWork = reinterpret_cast<TaskUserWork*>(n);
        } else {
            StageDataSayOnce("stage 28: no free land node; a block stands without its solid\n");
        }
    }
    if (Stg28Chunk(Stg28Data::Block) == nullptr)
        StageDataSayOnce("stage 28: the block model is missing; a plain shape stands in\n");
}

void Block28Exec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    // Without a land node there is nothing for the flag to switch on.
    if (TaskLandObject(task) != nullptr && IsPlayerNearPoint(&o->pos, Block28NearRange(task)) != 0)
        o->flags = uint16_t(o->flags | kBlockNearFlag);
    else o->flags = uint16_t(o->flags & ~kBlockNearFlag);
}

void Block28Display(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const uint32_t savedFlags = VxDrawFlags;
    VxDrawFlags |= kBlockDrawBits;
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        TurnZXY(m, o->ang);
        const VxVector s = BlockScale(o);
        if (VxChunkModel* block = Stg28Chunk(Stg28Data::Block)) {
            SetStg28Texlist(Stg28Data::BlockTexlist);
            DrawChunkModelScaled(&s, block);
        } else {
            vxScaleTop(s.x, s.y, s.z);
            DrawBlocksPlain(10.0f, 10.0f, kBlockPlainColour);
        }
        vxPopMatrix();
    }
    VxDrawFlags = savedFlags & ~kBlockDrawBits;
}

// ---- BOARD

int32_t Board28Design(float parameterZ) { return ChamberSelector(parameterZ, kBoardDesigns); }

uint32_t Board28GlowLevel(uint32_t frames) {
    const uint32_t c = frames % 60u;
    const float g = c <= 4u ? float(c) * 0.25f * 208.0f : float(59u - c) / 54.0f * 208.0f;
    return uint32_t(crt::FloatToInt(g)) & 0xFFu;
}

void LoadBoard28(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    task->exec = CheckRangeOutExec;
    task->display = &Board28Display;
    task->destructor = &EmptyFunction;
    if (Stg28Chunk(BoardItem(Stg28Data::Board0, BoardDesignOf(o))) == nullptr)
        StageDataSayOnce("stage 28: a board model is missing; a plain shape stands in\n");
}

void Board28Display(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const int32_t design = BoardDesignOf(o);
    const uint32_t g = Board28GlowLevel(StageFrameCounter);
    const int32_t glowColour = int32_t(g << 24 | g << 16 | g << 8 | g);
    const float s = o->scale.x + 1.0f;
    const VxVector scale = {s, s, 1.0f};
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    SetStg28Texlist(BoardItem(Stg28Data::BoardTexlist0, design));
    if (vxPushMatrix() != 0) {
        if (VxChunkModel* board = Stg28Chunk(BoardItem(Stg28Data::Board0, design))) {
            DrawChunkModelScaled(&scale, board);
        } else {
            vxScaleTop(scale.x, scale.y, scale.z);
            DrawBlocksPlain(10.0f, 10.0f, kBoardPlainColour);
        }
        vxPopMatrix();
    }
    if (VxChunkModel* glow = Stg28Chunk(BoardItem(Stg28Data::BoardGlow0, design))) {
        const AdditiveDrawState saved = BeginAdditiveDraw();
        VxStripFlagAndMask = 0xFFu;
        DrawChunkModelScaledTinted(&scale, glowColour, glow);
        for (float& c : VxColorOverride) c = 0.0f;
        EndAdditiveDraw(saved);
    }
    vxPopMatrix();
}

// ---- PYRAMID

void LoadPyramid28(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    task->exec = &CarriableObjectExec;
    task->display = &Pyramid28Display;
    task->destructor = &Pyramid28Destructor;
    // The contents byte goes where the carriable exec reads it.
    o->character = uint8_t(o->ang.z & 0xFF);
    o->ang.z = 0;
    CollisionInit(task, kPyramidShapes, 3, kPyramidClass);
    if (task->velocityWork != nullptr) SetObjectContactKind(o, kPyramidContactKind);
    if (task->auxWork == nullptr) {
        if (ObjectMoveWork* w = AllocObjectMoveWork(&o->pos)) {
            w->floorRestitution = kPyramidFloorRestitution;
            w->flags |= kCarryMayRest;
            task->auxWork = reinterpret_cast<TaskAuxWork*>(w);
        } else {
            StageDataSayOnce("stage 28: no move record for a pyramid; it stays where it is\n");
        }
    }
    if (Stg28Chunk(Stg28Data::Pyramid) == nullptr)
        StageDataSayOnce("stage 28: the pyramid model is missing; a plain shape stands in\n");
}

void Pyramid28Display(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    TurnZXY(m, o->ang);
    if (VxChunkModel* pyramid = Stg28Chunk(Stg28Data::Pyramid)) {
        SetStg28Texlist(Stg28Data::PyramidTexlist);
        vxDrawChunkModel(pyramid);
    } else {
        DrawBlocksPlain(3.8f, 3.8f, kPyramidPlainColour);
    }
    vxPopMatrix();
}

void Pyramid28Destructor(Task* task) { FreeObjectMoveWork(task); }

}  // namespace stg28
