#include "src/stagecommon/desert_platforms_data.h"

#include <iterator>

#include "port/vx_chunk.h"
#include "port/vx_mesh.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/stage_data.h"
#include "src/land/land.h"
#include "src/object/crash3d.h"

namespace desert {
namespace {

// The items' names after the stage's prefix, in the order of PlatformData.
constexpr const char* kPlatformItemNames[] = {
    "Land0",
    "Land1",
    "Land2",
    "Land3",
    "Land4",
    "Land5",
    "Mesh0",
    "Mesh1",
    "Mesh2",
    "Mesh3",
    "Mesh4",
    "Mesh5",
    "Texlist0",
    "Texlist1",
    "Texlist2",
    "Texlist3",
    "Texlist4",
    "Texlist5",
    "ShadeTexlist",
    "Shade",
    "TurntableLand",
    "TurntableMesh",
    "TurntableTexlist",
    "TurntablePartLand",
    "Glow",
    "GlowTexlist",
    "DrumLand",
    "DrumMesh",
    "DrumTexlist",
    "BlockBody0",
    "BlockBody1",
    "BlockLight0",
    "BlockLight1",
    "BlockBase",
    "BlockTexlist",
    "BlockPieces",
    "SegmentLand",
    "SegmentMesh",
    "SegmentSquash",
    "SegmentBreakable",
    "SegmentTexlist",
    "SegmentPieces",
};
static_assert(std::size(kPlatformItemNames) == kPlatformDataCount, "every item has its name");

// The nodes of a tree (at most 64, the count a motion is checked for).
uint32_t TreeNodes(const VxObject* node, uint32_t depth = 0) {
    uint32_t n = 0;
    for (; node != nullptr && n < 64 && depth < 16; node = node->sibling) {
        if (!InsideDataModule(node, sizeof *node)) return 0;
        ++n;
        if (node->child != nullptr) {
            const uint32_t c = TreeNodes(node->child, depth + 1);
            if (c == 0) return 0;
            n += c;
        }
    }
    return n;
}

}  // namespace

const void* PlatformDataOverride[kDesertStages][kPlatformDataCount] = {};

DesertStage DesertStageOf(int32_t stage) { return stage == 21 ? DesertStage::Desert : DesertStage::Compound; }
DesertStage CurrentDesertStage() { return DesertStageOf(CurrentStage); }

StageItemFinds<PlatformData>& PlatformFinds(DesertStage stage) {
    static StageItemFinds<PlatformData> finds[kDesertStages] = {
        {"korvaleStg21Platform", "stage 21 platform", kPlatformItemNames, kPlatformDataCount, PlatformDataOverride[0]},
        {"korvaleStg23Platform", "stage 23 platform", kPlatformItemNames, kPlatformDataCount, PlatformDataOverride[1]},
    };
    return finds[stage == DesertStage::Desert ? 0 : 1];
}

const VxObject* PlatformLandTemplate(DesertStage stage, PlatformData item) {
    StageItemFinds<PlatformData>& f = PlatformFinds(stage);
    if (const void* o = f.Overridden(item)) return static_cast<const VxObject*>(o);
    const VxObject* node = f.Node(item);
    if (node == nullptr) return nullptr;
    if (node->model == nullptr || !InsideDataModule(node->model, sizeof(LandCollisionModel))) {
        f.SayMissing(item, " is not a land template: the platform stands without its solid body\n");
        return nullptr;
    }
    return node;
}

const CrashPiece* PlatformPieces(DesertStage stage, PlatformData item, uint32_t count) {
    StageItemFinds<PlatformData>& f = PlatformFinds(stage);
    uint32_t rows = 0;
    const auto* pieces = static_cast<const CrashPiece*>(f.CountedTable(item, sizeof(CrashPiece), 16, &rows));
    if (pieces == nullptr) return nullptr;
    if (rows < count) {
        f.SayMissing(item, " has too few pieces: the part breaks without them\n");
        return nullptr;
    }
    if (f.Overridden(item) != nullptr) return pieces;
    for (uint32_t i = 0; i < count; ++i) {
        const CrashPiece& p = pieces[i];
        if (p.model == nullptr || !InsideDataModule(p.model, sizeof(VxChunkModel)) ||
            (p.texlist != nullptr && !InsideDataModule(p.texlist, sizeof(VxTexlist)))) {
            f.SayMissing(item, " has a piece outside the data module: none fly\n");
            return nullptr;
        }
    }
    return pieces;
}

const VxMotion* PlatformMotion(DesertStage stage, PlatformData item) {
    StageItemFinds<PlatformData>& f = PlatformFinds(stage);
    const bool own = f.Overridden(item) != nullptr;
    const auto* motion = static_cast<const VxMotion*>(f.Record(item, sizeof(VxMotion)));
    if (motion == nullptr || own) return motion;
    const VxObject* tree = f.MeshNode(PlatformData::SegmentMesh);
    const uint32_t nodes = tree != nullptr ? TreeNodes(tree) : 0;
    if (nodes == 0 || motion->frameCount == 0 || !MotionKeysInsideDataModule(motion, nodes)) {
        f.SayMissing(item, " is not a motion of its model: the still model is drawn\n");
        return nullptr;
    }
    return motion;
}

}  // namespace desert
