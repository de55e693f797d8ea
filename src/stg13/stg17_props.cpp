#include "src/stg13/stg17_props.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_mesh.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/comobj.h"
#include "src/object/crash3d.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_tint.h"
#include "src/object/o_break.h"
#include "src/object/o_trail.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg13/stg17_data.h"

namespace {

const char kPropsSource17[] = "..\\..\\src\\stg13\\stg17_props";

// Sound effects of the stage's table.
constexpr int32_t kPropBreakEffect17 = 8;
constexpr int32_t kSignHitEffect17 = 9;
constexpr int32_t kPropGlassEffect17 = 10;
constexpr int32_t kChildBreakEffect17 = 11;
constexpr int32_t kBarrierEffect17 = 12;
constexpr int32_t kFanEffect17 = 14;
// The most collision shapes a row of the data may give.
constexpr uint32_t kPropShapeMost17 = 64;
constexpr uint32_t kPropPieceMost17 = 64;
// The plain box of a row without a model.
constexpr uint32_t kPropBoxColour17 = 0xFF808080u;

enum class PropDisplay17 { Plain, Swing, Breakable, LampChase, Child };
enum class PropHit17 { None, Animate, Swing, Paired, Touch, ChildBreak, ChildSpawn };
struct PropKind17 {
    PropDisplay17 display;
    PropHit17 hit;
};
// The program's rows: display and hit handler by row.
constexpr PropKind17 kRobjKinds17[kRobjRows] = {
    {PropDisplay17::Swing, PropHit17::Animate},    {PropDisplay17::Swing, PropHit17::Animate},     // 0, 1
    {PropDisplay17::Swing, PropHit17::Animate},    {PropDisplay17::Swing, PropHit17::Animate},     // 2, 3
    {PropDisplay17::Plain, PropHit17::None},       {PropDisplay17::Swing, PropHit17::Swing},       // 4, 5
    {PropDisplay17::Swing, PropHit17::Swing},      {PropDisplay17::LampChase, PropHit17::Paired},  // 6, 7
    {PropDisplay17::LampChase, PropHit17::Paired}, {PropDisplay17::Breakable, PropHit17::Touch},   // 8, 9
    {PropDisplay17::Plain, PropHit17::None},       {PropDisplay17::Breakable, PropHit17::Touch},   // 10, 11
    {PropDisplay17::Breakable, PropHit17::Paired}, {PropDisplay17::Breakable, PropHit17::Paired},  // 12, 13
    {PropDisplay17::LampChase, PropHit17::Touch},  {PropDisplay17::Swing, PropHit17::Swing},       // 14, 15
    {PropDisplay17::Swing, PropHit17::Swing},      {PropDisplay17::Swing, PropHit17::Swing},       // 16, 17
    {PropDisplay17::Plain, PropHit17::None},       {PropDisplay17::Plain, PropHit17::None},        // 18, 19
    {PropDisplay17::Plain, PropHit17::None},                                                       // 20
};
constexpr PropKind17 kPoleKinds17[kPoleObjRows] = {
    {PropDisplay17::Plain, PropHit17::None},
    {PropDisplay17::Plain, PropHit17::None},
    {PropDisplay17::Plain, PropHit17::ChildSpawn},
};
constexpr PropKind17 kChildKinds17[kPoleChildRows] = {{PropDisplay17::Child, PropHit17::ChildBreak}};

TaskCallback DisplayOf17(PropDisplay17 d) {
    switch (d) {
        case PropDisplay17::Plain: return &RoadPropDisplayPlain17;
        case PropDisplay17::Swing: return &RoadPropDisplaySwing17;
        case PropDisplay17::Breakable: return &RoadPropDisplayBreakable17;
        case PropDisplay17::LampChase: return &RoadPropDisplayLampChase17;
        case PropDisplay17::Child: return &RoadPropDisplayChild17;
    }
    return nullptr;
}
ModelObjectCallback HitOf17(PropHit17 h) {
    switch (h) {
        case PropHit17::None: return nullptr;
        case PropHit17::Animate: return &RoadPropAnimate17;
        case PropHit17::Swing: return &RoadPropSwing17;
        case PropHit17::Paired: return &RoadPropPairedBreak17;
        case PropHit17::Touch: return &RoadPropTouchBreak17;
        case PropHit17::ChildBreak: return &RoadPropChildBreak17;
        case PropHit17::ChildSpawn: return &RoadPropChildSpawn17;
    }
    return nullptr;
}

ModelObjectEntry gRobjRows17[kRobjRows];
ModelObjectEntry gPoleRows17[kPoleObjRows];
ModelObjectEntry gChildRows17[kPoleChildRows];
ModelObjectTable gRobjTable17{gRobjRows17, kRobjRows};
ModelObjectTable gPoleTable17{gPoleRows17, kPoleObjRows};
ModelObjectTable gChildTable17{gChildRows17, kPoleChildRows};

// The stage data the props draw with beside their tables.
struct PropLooks17 {
    VxTexlist* glowTexlist = nullptr;
    VxObject* paperNode = nullptr;
    VxTexlist* paperTexlist = nullptr;
    VxObject* boardNode = nullptr;
    VxTexlist* boardTexlist = nullptr;
    VxObject* largeBoardNode = nullptr;
    VxTexlist* largeBoardTexlist = nullptr;
    VxObject* barrierNode = nullptr;
    VxTexlist* barrierTexlist = nullptr;
    const CollisionShape* barrierShape = nullptr;
    const CrashPiece* barrierPieces = nullptr;
    uint32_t barrierPieceCount = 0;
    VxObject* sandNode = nullptr;
    VxTexlist* sandTexlist = nullptr;
    const VxShapeMotion* sandShape = nullptr;  // null: the pile is the chunk scaled by its size
    const VxMotion* sandMotion = nullptr;      // null: the tree stands still
    VxObject* fanNode = nullptr;
    VxTexlist* fanTexlist = nullptr;
    const CollisionShape* fanShape = nullptr;
};
PropLooks17 gLooks17;

// Records the tests give are taken as they are; the data module's only when
// they lie whole in it.
bool Held17(bool trusted, const void* p, size_t bytes) {
    return p != nullptr && (trusted || InsideDataModule(p, bytes));
}
bool TreeHeld17(bool trusted, const VxObject* tree) {
    if (tree == nullptr) return false;
    if (trusted) return true;
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    return InsideDataModule(tree, sizeof(VxObject)) && LandCheckNodeTree(tree, base, size, false) != 0;
}

void SayPropsOnce17(const char* line) { StageDataSayOnce(line); }

// The program's rows without stage data: display and handler only.
void ResetRows17(ModelObjectEntry* rows, const PropKind17* kinds, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        rows[i] = ModelObjectEntry{};
        rows[i].display = DisplayOf17(kinds[i].display);
        rows[i].hit = HitOf17(kinds[i].hit);
    }
}

void BuildRows17(ModelObjectEntry* rows, const PropKind17* kinds, uint32_t n, Stg17Data item) {
    ResetRows17(rows, kinds, n);
    uint32_t count = 0;
    StageItemFinds<Stg17Data>& finds = Stg17Finds();
    const bool trusted = finds.Overridden(item) != nullptr;
    const auto* looks = static_cast<const RoadPropLooks*>(finds.CountedTable(item, sizeof(RoadPropLooks), n, &count));
    if (looks == nullptr) return;
    for (uint32_t i = 0; i < count && i < n; ++i) {
        const RoadPropLooks& l = looks[i];
        ModelObjectEntry& r = rows[i];
        r.flags = l.flags;
        if (TreeHeld17(trusted, l.tree)) r.tree = l.tree;
        if (Held17(trusted, l.texlist.get(), sizeof(VxTexlist))) r.texlist = l.texlist;
        if (l.shapes != nullptr && l.shapeCount > 0 && l.shapeCount <= kPropShapeMost17 &&
            Held17(trusted, l.shapes.get(), l.shapeCount * sizeof(CollisionShape))) {
            r.shapes = const_cast<CollisionShape*>(l.shapes.get());
            r.shapeCount = l.shapeCount;
        }
        if (l.breakRecord == nullptr) continue;
        if (kinds[i].hit == PropHit17::ChildSpawn) {
            uint32_t children = l.breakCount;
            if (children > kPoleChildMost) {
                SayPropsOnce17("stage 17: a pole names more than 8 children: the rest are left out\n");
                children = kPoleChildMost;
            }
            if (Held17(trusted, l.breakRecord.get(), children * sizeof(PoleChildDescriptor))) {
                r.breakRecord = const_cast<void*>(l.breakRecord.get());
                r.breakCount = children;
            }
        } else if (Held17(trusted, l.breakRecord.get(), sizeof(RoadPropBreak))) {
            const auto* b = static_cast<const RoadPropBreak*>(l.breakRecord.get());
            const bool pieces =
                b->pieces == nullptr || (b->pieceCount <= kPropPieceMost17 &&
                                         Held17(trusted, b->pieces.get(), b->pieceCount * sizeof(CrashPiece)));
            const bool remains = b->remainsTree == nullptr || TreeHeld17(trusted, b->remainsTree);
            if (pieces && remains) {
                r.breakRecord = const_cast<void*>(l.breakRecord.get());
                r.breakCount = 1;
            }
        }
    }
}

const RoadPropBreak* BreakOf17(const ModelObjectEntry* row) {
    return row != nullptr && row->hit != &RoadPropChildSpawn17 ? static_cast<const RoadPropBreak*>(row->breakRecord)
                                                               : nullptr;
}

uint32_t OwnerKey17(const ObjectWork* o) { return uint32_t(reinterpret_cast<uintptr_t>(o)); }

// The root model's centre height (0 without a model).
float CentreHeight17(const ModelObjectEntry* row) {
    if (row == nullptr || row->tree == nullptr || row->tree->model == nullptr) return 0.0f;
    return row->tree->meshModel()->center[1];
}
float ModelRadius17(const ModelObjectEntry* row) {
    if (row == nullptr || row->tree == nullptr || row->tree->model == nullptr) return 10.0f;
    return row->tree->meshModel()->r;
}

// The placement slot's active and loaded bits cleared (when it has one) and
// the task ends: a broken prop never returns.
void EndForGood17(Task* task) {
    if (task->setEntry != nullptr)
        task->setEntry->flags = uint16_t(task->setEntry->flags & ~(kSetSlotActive | kSetSlotLoaded));
    task->exec = &FreeTask;
}

void LoadTableProp17(Task* task, const ModelObjectTable* table, bool child) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    if (!child && CheckRangeOutDefault(task) != 0) return;
    FreeTaskVelocityWork(task);
    if (task->auxWork != nullptr) FreeTaskWorkSlot(task, &task->auxWork);
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(const_cast<ModelObjectTable*>(table));
    task->exec = child ? &ModelObjectExecNoRange : &ModelObjectExec;
    task->destructor = &RoadPropDestroy17;
    int32_t index = crt::FloatToInt(o->scale.x);
    if (!(o->scale.x == o->scale.x) || index < 0) index = 0;
    if (uint32_t(index) >= table->count) index = int32_t(table->count) - 1;
    o->scale.x = float(index);
    const ModelObjectEntry& row = table->rows[index];
    if (row.shapes != nullptr && row.shapeCount > 0) CollisionInit(task, row.shapes, int32_t(row.shapeCount), 4);
    task->display = row.display;
    task->spare[1] = 0;
    if ((row.flags & kRoadPropKeepMatrix) != 0) {
        auto* m = static_cast<VxMatrix*>(AllocTagged(sizeof(VxMatrix), kPropsSource17, __LINE__));
        if (m != nullptr) {
            vxIdentityMatrix(m);
            vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
            vxRotateY(m, o->ang.y);
            task->spare[1] = reinterpret_cast<uintptr_t>(m);
        }
    }
    if (task->setEntry != nullptr) o->nextAction = task->setEntry->savedByte;
    // Reloaded broken: the end (or the wreckage) comes at once.
    if ((o->nextAction & kPropBroken) != 0) o->spare = kRoadPropBreakFrames;
}

// The first hit frame of a breakable prop.
void BreakProp17(Task* task, ObjectWork* o, const ModelObjectEntry* row, bool touch, bool child) {
    AddScore(20);
    PlaySoundEffect(kPropBreakEffect17, OwnerKey17(o), 0, 0);
    if (touch && (row->flags & kRoadPropGlow) != 0) PlaySoundEffect(kPropGlassEffect17, OwnerKey17(o), 0, 0);
    if (child) PlaySoundEffect(kChildBreakEffect17, OwnerKey17(o), 0, 0);
    if (const RoadPropBreak* b = BreakOf17(row)) {
        const float floor = GetFloorBelow(o->pos.x, o->pos.y, o->pos.z, nullptr);
        VxVector v{0.0f, 0.8f, 0.0f};
        if (!touch) {
            const int32_t p = (o->nextAction & kPropHitByPlayer1) != 0 ? 1 : 0;
            if (const ObjectWork* player = PlayerObjectWorks[p]) {
                VxVector d{player->pos.x - o->pos.x, player->pos.y - o->pos.y, player->pos.z - o->pos.z};
                const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                if (len > 0.0f) v = {d.x / len * 0.6f, d.y / len * 0.6f + 0.8f, d.z / len * 0.6f};
            }
        }
        if (b->pieces != nullptr && b->pieceCount > 0)
            Crash3DSpawnPiecesScatter(o->ang.y, &o->pos, b->pieces, int32_t(b->pieceCount), 0.7f, 1.0f, floor, &v,
                                      0x8070u, ModelRadius17(row));
    }
    if ((row->flags & kRoadPropPapers) != 0) {
        StageItemFinds<Stg17Data>& finds = Stg17Finds();
        if (gLooks17.paperNode == nullptr) gLooks17.paperNode = finds.ChunkNode(Stg17Data::PaperNode);
        if (gLooks17.paperTexlist == nullptr) gLooks17.paperTexlist = finds.Texlist(Stg17Data::PaperTexlist);
        const float lift = 0.38f * CentreHeight17(row);
        for (int32_t i = 0; i < kRoadPropPapers8; ++i) {
            const float rx = crt::Rand01(), ry = crt::Rand01(), rz = crt::Rand01();
            const VxVector v{(rx - 0.5f) * 0.38f, (ry - 0.5f) * 0.38f + 1.2f, (rz - 0.5f) * 0.38f};
            VxVector spin{};
            spin.x = float(crt::FloatToInt((crt::Rand01() - 0.5f) * 0.17f * kDegreesToAngleF));
            spin.y = float(crt::FloatToInt((crt::Rand01() - 0.5f) * 0.17f * kDegreesToAngleF));
            spin.z = float(crt::FloatToInt((crt::Rand01() - 0.5f) * 0.17f * kDegreesToAngleF));
            const VxVector start{o->pos.x + 3.0f * v.x, o->pos.y + lift, o->pos.z + 3.0f * v.z};
            SpawnFlyingPaper(&start, &o->ang, o->pos.y, &v, &spin, gLooks17.paperNode, gLooks17.paperTexlist);
        }
    }
    o->nextAction |= kPropBroken;
    o->spare = 0;
    if (child && task->parent != nullptr && task->parent->objectWork != nullptr && o->character < kPoleChildMost)
        task->parent->objectWork->nextAction |= uint8_t(1u << o->character);
}

// After the hit: the frames since it; from the eighth the prop stays as
// wreckage or ends for good.
void AfterBreak17(Task* task, ObjectWork* o, const ModelObjectEntry* row) {
    if (o->spare < kRoadPropBreakFrames) ++o->spare;
    if (o->spare < kRoadPropBreakFrames) {
        RegisterModelObjectIfSolid(task);
        return;
    }
    const RoadPropBreak* b = BreakOf17(row);
    if (b != nullptr && b->remainsTree != nullptr) {
        o->nextAction |= kPropWreckage;
        RegisterModelObjectIfSolid(task);
        return;
    }
    EndForGood17(task);
}

void BreakHandler17(Task* task, ObjectWork* o, const ModelObjectEntry* row, bool touch, bool child) {
    if ((o->nextAction & kPropBroken) != 0) {
        AfterBreak17(task, o, row);
        return;
    }
    if (!touch && !child) {
        if (task->child == nullptr && (o->nextAction & kPropHit) == 0) {
            const VxVector at{o->pos.x, o->pos.y + CentreHeight17(row), o->pos.z};
            CreateBreakablePartPaired(task, &at);
        }
    } else if (CollisionNextPlayerHit(task) != nullptr || CollisionNextClass1Hit(task) != nullptr) {
        // A player's body (class 0 here) or a class-1 partner touches it.
        o->nextAction |= kPropHit;
    }
    if ((o->nextAction & kPropHit) != 0) {
        BreakProp17(task, o, row, touch, child);
        // A prop without remains ends at once when it breaks on a reload.
    }
    RegisterModelObjectIfSolid(task);
}

// The placement matrix or translate x rotate Y; the row's texture list.
void DrawRoot17(const ModelObjectEntry* row) {
    if ((row->flags & kRoadPropHidden) != 0) return;
    if (row->tree == nullptr || row->tree->model == nullptr) {
        SayPropsOnce17("stage 17: a prop row has no model: a plain box stands in\n");
        DrawCarBox(5.0f, 10.0f, 5.0f, kPropBoxColour17, 0xFFFFFFFFu);
        return;
    }
    epDrawModel(row->tree->meshModel());
}

void DrawNodeTinted17(const VxObject* node, uint32_t colour) {
    if (node == nullptr || node->model == nullptr || vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), node->pos[0], node->pos[1], node->pos[2]);
    epDrawModelTinted(node->meshModel(), colour);
    vxPopMatrix();
}

// Two lamps blinking in turns: the first child and its sibling.
void DrawBlinkingLamps17(const VxObject* tree) {
    if (tree == nullptr || tree->child == nullptr) return;
    float f = PeriodicFadeValue(25, 50, 5) * 255.0f;
    int32_t a = crt::FloatToInt(f);
    a = a < 0 ? 0 : (a > 255 ? 255 : a);
    DrawNodeTinted17(tree->child, (uint32_t(a) << 24) | 0x00FFFFFFu);
    if (tree->child->sibling != nullptr)
        DrawNodeTinted17(tree->child->sibling, (uint32_t(255 - a) << 24) | 0x00FFFFFFu);
}

// Draws the remains when the prop broke into wreckage; true when it did.
bool DrawRemains17(const ObjectWork* o, const ModelObjectEntry* row) {
    const RoadPropBreak* b = BreakOf17(row);
    if ((o->nextAction & kPropBroken) == 0 || b == nullptr || b->remainsTree == nullptr) return false;
    if (b->remainsTexlist != nullptr) vxSetTexlist(b->remainsTexlist);
    epDrawObject(b->remainsTree);
    return true;
}

void DrawBreakableBody17(const ObjectWork* o, const ModelObjectEntry* row) {
    if (DrawRemains17(o, row)) return;
    if ((row->flags & kRoadPropWholeTree) != 0 && row->tree != nullptr) epDrawObject(row->tree);
    else DrawRoot17(row);
}

// The lamp levels of the three-lamp chase at the frame.
void ChaseLevels17(uint32_t frame, float level[3]) {
    const int32_t phase = int32_t(frame % 90);
    const int32_t lit = 2 - phase / 30;
    const int32_t f = phase % 30;
    level[0] = level[1] = level[2] = 0.0f;
    level[lit] = f <= 7 ? float(f) / 8.0f : 1.0f;
    if (f <= 7) level[(lit + 1) % 3] = float(8 - f) / 8.0f;
}

ObjectWork MakeSandWork17(const ObjectWork* from) {
    ObjectWork w{};
    w.pos = from->pos;
    w.ang = from->ang;
    return w;
}

// The nodes of a tree (at most `most`), children and siblings.
uint32_t CountTreeNodes17(const VxObject* node, uint32_t most) {
    uint32_t n = 0;
    const VxObject* stack[32];
    int depth = 0;
    while (node != nullptr && n < most) {
        ++n;
        if (node->child != nullptr && depth < 32) {
            if (node->sibling != nullptr) stack[depth++] = node->sibling;
            node = node->child;
        } else if (node->sibling != nullptr) {
            node = node->sibling;
        } else {
            node = depth > 0 ? stack[--depth] : nullptr;
        }
    }
    return n;
}

// The sand pile's shape motion (and the motion of its tree, when given): taken
// only with the pile's tree, when its header and per-node records lie in the
// data module (the tests' own records as they are). Without it the pile is
// drawn as its chunk scaled by its size, said once.
void TakeSandMotions17(StageItemFinds<Stg17Data>& finds) {
    gLooks17.sandShape = nullptr;
    gLooks17.sandMotion = nullptr;
    if (gLooks17.sandNode == nullptr) return;
    const bool shapeTrusted = finds.Overridden(Stg17Data::SandShape) != nullptr;
    const auto* shape = static_cast<const VxShapeMotion*>(finds.Record(Stg17Data::SandShape, sizeof(VxShapeMotion)));
    const uint32_t nodes = CountTreeNodes17(gLooks17.sandNode, 64);
    if (shape != nullptr && !shapeTrusted) {
        const uint32_t tracks = shape->trackInfo & 0xFF3Fu;
        const bool sound = shape->frameCount != 0 && tracks != 0 && tracks <= 16 &&
                           InsideDataModule(shape->nodeData.get(), size_t(nodes) * tracks * 8u) &&
                           MotionKeysInsideDataModule(reinterpret_cast<const VxMotion*>(shape), nodes);
        if (!sound) shape = nullptr;
    }
    if (shape == nullptr) {
        SayPropsOnce17("stage 17: the sand pile has no shape motion: its chunk is scaled by its size\n");
        return;
    }
    gLooks17.sandShape = shape;
    // The tree's own motion; without one it stands still.
    const bool motionTrusted = finds.Overridden(Stg17Data::SandMotion) != nullptr;
    const auto* motion = static_cast<const VxMotion*>(finds.Record(Stg17Data::SandMotion, sizeof(VxMotion)));
    if (motion != nullptr && !motionTrusted && (motion->trackInfo & 0xFF3Fu) != 0 &&
        !MotionKeysInsideDataModule(motion, nodes))
        motion = nullptr;
    gLooks17.sandMotion = motion;
}

// The pile's morph frame for its size: (1 - sin((size / 7) x 90 + 90
// degrees)) x 7, from 0 at size 0 to 7 at size 7, in whole frames.
int32_t SandMorphFrame17(float size) {
    const float degrees = size / kSandPileFull * 90.0f + 90.0f;
    const float s = vxSin(crt::FloatToInt(degrees * kDegreesToAngleF));
    return crt::FloatToInt((1.0f - s) * 7.0f);
}

// Morphed vertices are drawn on the CPU path.
int DrawSandPart17(void* model) { return vxDrawChunkModelPreTransformed(static_cast<VxChunkModel*>(model)); }

}  // namespace

// ---------------------------------------------------------------------------
// Tables

const ModelObjectTable* RobjTable17() { return &gRobjTable17; }
const ModelObjectTable* PoleObjTable17() { return &gPoleTable17; }
const ModelObjectTable* PoleChildTable17() { return &gChildTable17; }

void Stg17TakePropsData() {
    BuildRows17(gRobjRows17, kRobjKinds17, kRobjRows, Stg17Data::RobjModels);
    BuildRows17(gPoleRows17, kPoleKinds17, kPoleObjRows, Stg17Data::PoleModels);
    BuildRows17(gChildRows17, kChildKinds17, kPoleChildRows, Stg17Data::PoleChildModels);
    StageItemFinds<Stg17Data>& finds = Stg17Finds();
    gLooks17 = PropLooks17{};
    gLooks17.glowTexlist = finds.Texlist(Stg17Data::PropGlowTexlist);
    gLooks17.paperNode = finds.ChunkNode(Stg17Data::PaperNode);
    gLooks17.paperTexlist = finds.Texlist(Stg17Data::PaperTexlist);
    gLooks17.boardNode = finds.ChunkNode(Stg17Data::SignBoardNode);
    gLooks17.boardTexlist = finds.Texlist(Stg17Data::SignBoardTexlist);
    gLooks17.largeBoardNode = finds.ChunkNode(Stg17Data::SignBoardLargeNode);
    gLooks17.largeBoardTexlist = finds.Texlist(Stg17Data::SignBoardLargeTexlist);
    gLooks17.barrierNode = finds.MeshNode(Stg17Data::BarrierNode);
    gLooks17.barrierTexlist = finds.Texlist(Stg17Data::BarrierTexlist);
    gLooks17.barrierShape =
        static_cast<const CollisionShape*>(finds.Record(Stg17Data::BarrierShape, sizeof(CollisionShape)));
    uint32_t pieces = 0;
    gLooks17.barrierPieces =
        static_cast<const CrashPiece*>(finds.CountedTable(Stg17Data::BarrierPieces, sizeof(CrashPiece), 5, &pieces));
    gLooks17.barrierPieceCount = gLooks17.barrierPieces != nullptr ? pieces : 0;
    gLooks17.sandNode = finds.ChunkNode(Stg17Data::SandNode);
    gLooks17.sandTexlist = finds.Texlist(Stg17Data::SandTexlist);
    TakeSandMotions17(finds);
    gLooks17.fanNode = finds.MeshNode(Stg17Data::FanNode);
    gLooks17.fanTexlist = finds.Texlist(Stg17Data::FanTexlist);
    gLooks17.fanShape = static_cast<const CollisionShape*>(finds.Record(Stg17Data::FanShape, sizeof(CollisionShape)));
}

void Stg17ForgetPropsData() {
    ResetRows17(gRobjRows17, kRobjKinds17, kRobjRows);
    ResetRows17(gPoleRows17, kPoleKinds17, kPoleObjRows);
    ResetRows17(gChildRows17, kChildKinds17, kPoleChildRows);
    gLooks17 = PropLooks17{};
}

// ---------------------------------------------------------------------------
// Table props

void ObjectRObj17(Task* task) {
    if (gRobjRows17[0].display == nullptr) Stg17ForgetPropsData();
    LoadTableProp17(task, &gRobjTable17, false);
}
void ObjectPoleObj17(Task* task) {
    if (gPoleRows17[0].display == nullptr) Stg17ForgetPropsData();
    LoadTableProp17(task, &gPoleTable17, false);
}
void ObjectPoleChild17(Task* task) {
    if (gChildRows17[0].display == nullptr) Stg17ForgetPropsData();
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    const uint8_t index = o->character;
    LoadTableProp17(task, &gChildTable17, true);
    const Task* pole = task->parent;
    if (pole != nullptr && pole->objectWork != nullptr && index < kPoleChildMost &&
        (pole->objectWork->nextAction & (1u << index)) != 0) {
        o->nextAction = kPropBroken | kPropHit;
        o->spare = kRoadPropBreakFrames;
    }
}

void RoadPropDestroy17(Task* task) {
    if (task->spare[1] != 0) {
        FreeTagged(reinterpret_cast<void*>(task->spare[1]), kPropsSource17, __LINE__);
        task->spare[1] = 0;
    }
    task->velocityWork = nullptr;
    task->auxWork = nullptr;
    task->userWork = nullptr;
    if (task->setEntry != nullptr && task->objectWork != nullptr)
        task->setEntry->savedByte = task->objectWork->nextAction;
}

float RoadPropSwingAngle(const Task* task) { return ReadSlotFloat(&task->auxWork); }
float RoadPropSwingSpeed(const Task* task) { return ReadSlotFloat(&task->userWork); }

void RoadPropAnimate17(Task* task, ObjectWork* o, const ModelObjectEntry*) {
    StepModelObjectCounter(o);
    RegisterModelObjectIfSolid(task);
}

void RoadPropSwing17(Task* task, ObjectWork* o, const ModelObjectEntry*) {
    StepModelObjectCounter(o);
    if (o->nextAction == 0 && CollisionNextClass1Hit(task) != nullptr) {
        o->nextAction = 1;
        AddScore(20);
        PlaySoundEffect(kSignHitEffect17, OwnerKey17(o), 0, 0);
    }
    if (o->nextAction != 0) {
        SwingModelObjectStep(task);
        if (o->nextAction < kSignSmokeFrames) {
            ++o->nextAction;
            PuffSwingSmoke(o);
        }
    }
    RegisterModelObjectIfSolid(task);
}

void RoadPropPairedBreak17(Task* task, ObjectWork* o, const ModelObjectEntry* row) {
    BreakHandler17(task, o, row, false, false);
}
void RoadPropTouchBreak17(Task* task, ObjectWork* o, const ModelObjectEntry* row) {
    BreakHandler17(task, o, row, true, false);
}
void RoadPropChildBreak17(Task* task, ObjectWork* o, const ModelObjectEntry* row) {
    BreakHandler17(task, o, row, true, true);
}

void RoadPropChildSpawn17(Task* task, ObjectWork* o, const ModelObjectEntry* row) {
    RegisterModelObjectIfSolid(task);
    // Once: the kind byte marks the children made (a child that ended stays gone).
    if (task->child != nullptr || o->kind != 0) return;
    o->kind = 1;
    const auto* d = static_cast<const PoleChildDescriptor*>(row->breakRecord);
    const uint32_t n = d != nullptr ? (row->breakCount < kPoleChildMost ? row->breakCount : kPoleChildMost) : 0;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(&m, o->ang.y);
    for (uint32_t i = 0; i < n; ++i) {
        if (d[i].load != kPoleChildLoadProp) continue;
        Task* c = CreateChildTask(kTaskWorkObject, &ObjectPoleChild17, task);
        if (c == nullptr || c->objectWork == nullptr) continue;
        ObjectWork* w = c->objectWork;
        const VxVector local{d[i].position[0], d[i].position[1], d[i].position[2]};
        vxTransformPoint(&m, &w->pos, &local);
        w->ang = o->ang;
        w->scale = {d[i].scale[0], d[i].scale[1], d[i].scale[2]};
        w->character = uint8_t(i);
    }
}

// ---------------------------------------------------------------------------
// Table props' displays

void RoadPropDisplayPlain17(Task* task) {
    const ModelObjectEntry* row = nullptr;
    if (!BeginModelObjectDraw(task, &row)) return;
    DrawRoot17(row);
    vxPopMatrix();
}

void RoadPropDisplaySwing17(Task* task) {
    const ModelObjectEntry* row = nullptr;
    if (!BeginModelObjectDraw(task, &row)) return;
    const ObjectWork* o = task->objectWork;
    if (o->nextAction != 0) {
        const float angle = RoadPropSwingAngle(task);
        vxRotateX(vxCurrentMatrix(), crt::FloatToInt(angle * 25.0f * kDegreesToAngleF));
        vxRotateZ(vxCurrentMatrix(), crt::FloatToInt(angle * 12.5f * kDegreesToAngleF));
    }
    DrawRoot17(row);
    if (o->nextAction == 0) DrawBlinkingLamps17(row->tree);
    vxPopMatrix();
}

void RoadPropDisplayBreakable17(Task* task) {
    const ModelObjectEntry* row = nullptr;
    if (!BeginModelObjectDraw(task, &row)) return;
    DrawBreakableBody17(task->objectWork, row);
    vxPopMatrix();
}

void RoadPropDisplayLampChase17(Task* task) {
    const ModelObjectEntry* row = nullptr;
    if (!BeginModelObjectDraw(task, &row)) return;
    const ObjectWork* o = task->objectWork;
    const RoadPropBreak* b = BreakOf17(row);
    const bool broken = (o->nextAction & kPropBroken) != 0 && b != nullptr && b->remainsTree != nullptr;
    if (broken) {
        if (b->hideRemains == 0) DrawRemains17(o, row);
    } else {
        DrawBreakableBody17(o, row);
        float level[3];
        ChaseLevels17(GlobalFrameCounter, level);
        const VxObject* lamp = row->tree != nullptr ? row->tree->child.get() : nullptr;
        const bool glow = (row->flags & kRoadPropGlow) != 0;
        for (int32_t i = 0; i < 3 && lamp != nullptr; ++i, lamp = lamp->sibling) {
            if (level[i] <= 0.001f || lamp->model == nullptr) continue;
            if (!glow) {
                DrawNodeTinted17(lamp, LerpColor(0xFF000000u, 0xFFFFFFFFu, level[i]));
                continue;
            }
            if (vxPushMatrix() == 0) break;
            vxTranslate(vxCurrentMatrix(), lamp->pos[0], lamp->pos[1], lamp->pos[2]);
            if (level[i] > 0.5f) epDrawModel(lamp->meshModel());
            vxPopMatrix();
            if (gLooks17.glowTexlist != nullptr) {
                // The additive glow at the lamp's origin, fog off.
                VxVector local{lamp->pos[0], lamp->pos[1], lamp->pos[2]};
                VxVector world{};
                VxMatrix m;
                vxIdentityMatrix(&m);
                vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
                vxRotateY(&m, o->ang.y);
                vxTransformPoint(&m, &world, &local);
                vxSetTexlist(gLooks17.glowTexlist);
                DrawTexlistBillboard(0, &world, 0, 6.0f, 6.0f, LerpColor(0xFF000000u, 0x90FFFFFFu, level[i]), 0, 0.0f);
                if (row->texlist != nullptr) vxSetTexlist(row->texlist);
            }
        }
    }
    vxPopMatrix();
}

void RoadPropDisplayChild17(Task* task) {
    const ModelObjectEntry* row = nullptr;
    if (!BeginModelObjectDraw(task, &row)) return;
    const ObjectWork* o = task->objectWork;
    if (!DrawRemains17(o, row)) {
        DrawRoot17(row);
        DrawBlinkingLamps17(row->tree);
    }
    vxPopMatrix();
}

// ---------------------------------------------------------------------------
// Sign boards

namespace {
void SbSDisplay17(Task* task) {
    const ObjectWork* o = task->objectWork;
    VxObject* node = gLooks17.boardNode;
    if (o == nullptr || vxCurrentMatrix() == nullptr || vxPushMatrix() == 0) return;
    if (gLooks17.boardTexlist != nullptr) vxSetTexlist(gLooks17.boardTexlist);
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(vxCurrentMatrix(), o->ang.y);
    if (node == nullptr || node->model == nullptr) {
        DrawCarBox(8.0f, 6.0f, 1.0f, kPropBoxColour17, 0xFFFFFFFFu);
    } else {
        // One of three faces: texture 5 + (angle X & 255) mod 3 (set on a
        // copy of the first texture word; the board's model stays as it is).
        VxChunkModel* model = node->chunkModel();
        const int32_t face = 5 + int32_t(uint32_t(o->ang.x & 0xFF) % 3u);
        int16_t* list = model->plist;
        int16_t saved = 0;
        bool changed = false;
        if (list != nullptr && InsideDataModule(list, 4) && (list[0] & 0xFF) >= kVxPolyTextureFirst &&
            (list[0] & 0xFF) <= kVxPolyTextureLast) {
            saved = list[1];
            list[1] = int16_t((list[1] & ~0x3FFF) | (face & 0x3FFF));
            changed = true;
        }
        vxDrawChunkModel(model);
        if (changed) list[1] = saved;
    }
    vxPopMatrix();
}
void EmptyDestructor17(Task*) {}
}  // namespace

void ObjectSbS17(Task* task) {
    if (task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    task->exec = CheckRangeOutExec;
    task->destructor = &EmptyDestructor17;
    task->display = &SbSDisplay17;
    task->objectWork->action = 0;
}

void ObjectSbL17(Task* task) {
    if (task->objectWork == nullptr) return;
    VxObject* node = gLooks17.largeBoardNode;
    if (node == nullptr || node->model == nullptr) {
        if (CheckRangeOutDefault(task) != 0) return;
        task->exec = CheckRangeOutExec;
        return;
    }
    if (SetupComObject(kComObjRangeCheck, task, gLooks17.largeBoardTexlist, node->chunkModel(), nullptr, 0) == 0)
        return;
    task->display = &ComObjDisplayY;
    task->exec = &ComObjExec;
    task->destructor = &ForgetBorrowedWorkSlots;
}

// ---------------------------------------------------------------------------
// The sand barrier and its sand

void ObjectBuffer17(Task* task) {
    if (task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    task->exec = &Buffer17Exec;
    task->display = &Buffer17Display;
    task->destructor = &EmptyDestructor17;
    if (gLooks17.barrierShape != nullptr) CollisionInit(task, gLooks17.barrierShape, 1, 4);
}

void Buffer17Exec(Task* task) {
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    const bool hit = o->collision != nullptr && CollisionNextClass1Hit(task) != nullptr;
    if (!hit && (o->flags & 0x4) == 0) {
        RegisterModelObjectIfSolid(task);
        return;
    }
    // It bursts: gone for good, pieces, score, sound, and the sand it leaves.
    EndForGood17(task);
    const float floor = GetFloorBelow(o->pos.x, o->pos.y, o->pos.z, nullptr);
    const VxVector up{0.0f, 0.7f, 0.0f};
    if (gLooks17.barrierPieces != nullptr && gLooks17.barrierPieceCount > 0)
        Crash3DSpawnPieces(o->ang.y, &o->pos, gLooks17.barrierPieces, int32_t(gLooks17.barrierPieceCount), 0.5f, 0.8f,
                           floor, &up, 0x2010u);
    AddScore(20);
    PlaySoundEffect(kBarrierEffect17, OwnerKey17(o), 0, 0);
    Task* sand = CreateTask(2, &ObjectSand17, "ObjectSand");
    if (sand == nullptr) return;
    if (sand->objectWork == nullptr) sand->objectWork = AllocObjectWork();
    if (sand->objectWork == nullptr) {
        FreeTask(sand);
        return;
    }
    *sand->objectWork = MakeSandWork17(o);
}

void Buffer17Display(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || vxCurrentMatrix() == nullptr) return;
    VxObject* node = gLooks17.barrierNode;
    const float radius = node != nullptr && node->model != nullptr ? node->meshModel()->r : 10.0f;
    float depth = 0.0f;
    GetViewDepth(&o->pos, 0.0f, &depth);
    if (depth < -(radius + 15.0f)) return;
    const bool near = ViewerDistanceOf(o->pos) < radius + 15.0f;
    if (vxPushMatrix() == 0) return;
    if (gLooks17.barrierTexlist != nullptr) vxSetTexlist(gLooks17.barrierTexlist);
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(vxCurrentMatrix(), o->ang.y);
    if (node == nullptr || node->model == nullptr) {
        DrawCarBox(10.0f, 6.0f, 4.0f, 0xFFE0D0A0u, near ? 0x60FFFFFFu : 0xFFFFFFFFu);
    } else if (near) {
        epDrawModelTinted(node->meshModel(), 0x60FFFFFFu);
    } else {
        epDrawModel(node->meshModel());
    }
    vxPopMatrix();
}

float SandPileSize(const Task* task) {
    float f = 0.0f;
    std::memcpy(&f, &task->spare[1], sizeof f);
    return f;
}

namespace {
void SetSandSize17(Task* task, float size) {
    task->spare[1] = 0;
    std::memcpy(&task->spare[1], &size, sizeof size);
}
}  // namespace

void ObjectSand17(Task* task) {
    task->exec = &Sand17Exec;
    task->display = &Sand17Display;
    task->destructor = &EmptyDestructor17;
    SetSandSize17(task, 0.0f);
    if (task->objectWork != nullptr) {
        task->objectWork->action = 0;
        task->objectWork->spare = 0;
    }
}

void Sand17Exec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    if (crt::Rand01() < 0.3f) {
        const VxVector at{o->pos.x + (crt::Rand01() - 0.5f) * 24.0f, o->pos.y + crt::Rand01() * 9.0f,
                          o->pos.z + (crt::Rand01() - 0.5f) * 24.0f};
        const VxVector still{0.0f, 0.0f, 0.0f};
        SpawnSmokePuffOffset(&at, &still, 3.0f + 5.0f * crt::Rand01(), 15.0f);
    }
    ++o->spare;
    if (o->action == 0) {
        if (o->spare >= 3) {
            float size = SandPileSize(task) + kSandGrowth;
            if (size >= kSandPileFull) {
                size = kSandPileFull;
                o->action = 1;
                o->spare = 0;
                task->display = nullptr;
                task->sortedDisplay = &Sand17SortedDisplay;
            }
            SetSandSize17(task, size);
        }
        return;
    }
    if (o->spare > kSandSettledFrames) {
        // The sand has no placement slot of its own: its bits are cleared
        // only when it has one.
        EndForGood17(task);
    }
}

namespace {
// The settled pile's translucent state: blending forced on by source alpha
// over inverse source alpha (unless its chunks name their own codes), so it
// never takes the codes the last drawn model left.
constexpr uint32_t kSand17FadeBlendWord = (4u << 11) | (5u << 8);
constexpr uint32_t kSand17BlendDirty = 8;

void DrawSand17(Task* task, bool fading) {
    const ObjectWork* o = task->objectWork;
    VxObject* node = gLooks17.sandNode;
    if (o == nullptr || vxCurrentMatrix() == nullptr || vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(vxCurrentMatrix(), o->ang.y);
    if (gLooks17.sandTexlist != nullptr) vxSetTexlist(gLooks17.sandTexlist);
    const float size = SandPileSize(task);
    float alpha = 1.0f;
    if (fading) alpha = 1.0f - float(o->spare) / float(kSandSettledFrames);
    if (alpha < 0.0f) alpha = 0.0f;
    int32_t a = crt::FloatToInt(alpha * 255.0f);
    a = a > 255 ? 255 : a;
    const uint32_t tint = (uint32_t(a) << 24) | 0x00FFFFFFu;
    if (node == nullptr || node->model == nullptr) {
        DrawCarBox(12.0f, size * 0.5f, 12.0f, 0xFFE0C890u, tint);
    } else {
        // Growing, the pile is its shape motion at the morph frame of its
        // size (without one, its chunk scaled by its size); settled it fades
        // by its vertex alpha in the translucent state.
        if (!fading && gLooks17.sandShape != nullptr) {
            vxDrawShapeMotion(gLooks17.sandMotion, gLooks17.sandShape, node, float(SandMorphFrame17(size)),
                              &DrawSandPart17, 0);
            vxPopMatrix();
            return;
        }
        if (gLooks17.sandShape == nullptr) {
            const float rise = size / kSandPileFull;
            vxScaleTop(1.0f, rise > 0.01f ? rise : 0.01f, 1.0f);
        }
        if (fading) {
            const uint8_t savedBlend = VxForceBlend;
            const uint32_t savedBlendWord = VxChunkBlendWord;
            VxForceBlend = 1;
            VxChunkBlendWord = kSand17FadeBlendWord;
            VxChunkDirty |= kSand17BlendDirty;
            DrawChunkModelTinted(tint, node->chunkModel());
            VxForceBlend = savedBlend;
            VxChunkBlendWord = savedBlendWord;
            VxChunkDirty |= kSand17BlendDirty;
        } else {
            vxDrawChunkModel(node->chunkModel());
        }
    }
    vxPopMatrix();
}
}  // namespace

void Sand17Display(Task* task) { DrawSand17(task, false); }
void Sand17SortedDisplay(Task* task) { DrawSand17(task, true); }

// ---------------------------------------------------------------------------
// The fan

void ObjectFun17(Task* task) {
    if (task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    task->exec = &Fun17Exec;
    task->display = &Fun17Display;
    task->destructor = &EmptyDestructor17;
    if (gLooks17.fanShape != nullptr) CollisionInit(task, gLooks17.fanShape, 1, 4);
}

void Fun17Exec(Task* task) {
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    RegisterModelObjectIfSolid(task);
    o->spare = uint16_t(o->spare + 384);
    PlaySoundEffectTimedAt(OwnerKey17(o), &o->pos, kFanEffect17, 1, 0, 10);
}

void Fun17Display(Task* task) {
    const ObjectWork* o = task->objectWork;
    VxObject* node = gLooks17.fanNode;
    if (o == nullptr || vxCurrentMatrix() == nullptr || vxPushMatrix() == 0) return;
    if (gLooks17.fanTexlist != nullptr) vxSetTexlist(gLooks17.fanTexlist);
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(vxCurrentMatrix(), o->ang.y);
    if (node == nullptr || node->model == nullptr) {
        DrawCarBox(6.0f, 6.0f, 6.0f, kPropBoxColour17, 0xFFFFFFFFu);
    } else {
        epDrawModel(node->meshModel());
        if (const VxObject* blades = node->child; blades != nullptr && blades->model != nullptr) {
            vxTranslate(vxCurrentMatrix(), blades->pos[0], blades->pos[1], blades->pos[2]);
            vxRotateY(vxCurrentMatrix(), o->spare);
            epDrawModel(blades->meshModel());
        }
    }
    vxPopMatrix();
}
