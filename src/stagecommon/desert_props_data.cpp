#include "src/stagecommon/desert_props_data.h"

#include <cstdio>
#include <iterator>

#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/solid_template.h"

namespace desertprops {
namespace {

// The items' names after the stage's prefix, in the order of DesertData.
constexpr const char* kDesertItemNames[] = {
    "TsuboModel0",     "TsuboModel1",     "TsuboTexlist",    "TsuboPieces0",       "TsuboPieces1",   "HakoModel",
    "HakoBrokenModel", "HakoTexlist",     "HakoPieces",      "BlockModel0",        "BlockModel1",    "BlockModel2",
    "BlockTexlist",    "BlockPieces0",    "BlockPieces1",    "WallModel00",        "WallModel01",    "WallModel02",
    "WallModel10",     "WallModel11",     "WallModel12",     "WallLayer01",        "WallLayer02",    "WallLayer11",
    "WallLayer12",     "WallTexlist",     "WallLand",        "WallPieces0",        "WallPieces1",    "StaffMast0",
    "StaffMast1",      "StaffBreak0",     "StaffBreak1",     "StaffMotion0",       "StaffMotion1",   "StaffTexlist",
    "StaffPieces0",    "StaffPieces1",    "FenceModel0",     "FenceModel1",        "FenceTexlist0",  "FenceTexlist1",
    "CornerModel",     "SetPieceTexlist", "HatadaiModel",    "Pillar2Model",       "Pillar3Model",   "Pillar4Model",
    "Pillar4Land",     "GraveModel",      "ColumnModel",     "KoteidaiMesh0",      "KoteidaiMesh1",  "KoteidaiMesh2",
    "KoteidaiMesh3",   "KoteidaiMesh4",   "KoteidaiTexlist", "MatModel",           "WeedModel0",     "WeedModel1",
    "WeedTexlist0",    "WeedTexlist1",    "FlagFrames0",     "FlagFrames1",        "WallFlagFrames", "FlagPole",
    "FlagPoleTexlist", "FlagBracket0",    "FlagBracket1",    "FlagBracketTexlist", "OilArm",         "OilMotion",
    "OilShape",        "OilTexlist",
};
static_assert(std::size(kDesertItemNames) == kDesertDataCount, "every item has its name");

constexpr int kStageNumbers[kDesertStages] = {21, 23};
constexpr uint32_t kTreeNodesMost = 64;

// The prefix "korvaleStg" + the stage's two digits + "Props", and the label.
struct StageNames {
    char prefix[32];
    char label[16];
    explicit StageNames(int number) {
        std::snprintf(prefix, sizeof prefix, "korvaleStg%02dProps", number);
        std::snprintf(label, sizeof label, "stage %02d", number);
    }
};

// The nodes of a tree (at most 64), each with its model lying in the data
// module unless the tree is the program's own; 0 when one lies outside.
uint32_t TreeNodes(const VxObject* node, bool own) {
    uint32_t n = 0;
    const VxObject* stack[32];
    int depth = 0;
    while (node != nullptr && n < kTreeNodesMost) {
        if (!own && !InsideDataModule(node, sizeof(VxObject))) return 0;
        if (!own && node->model != nullptr && !InsideDataModule(node->model, sizeof(VxChunkModel))) return 0;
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

}  // namespace

const void* DesertSandsOverride[kDesertDataCount] = {};
const void* DesertCompoundOverride[kDesertDataCount] = {};

StageItemFinds<DesertData>& DesertFinds(DesertStage stage) {
    static StageNames names[kDesertStages] = {StageNames(kStageNumbers[0]), StageNames(kStageNumbers[1])};
    static StageItemFinds<DesertData> finds[kDesertStages] = {
        {names[0].prefix, names[0].label, kDesertItemNames, kDesertDataCount, DesertSandsOverride},
        {names[1].prefix, names[1].label, kDesertItemNames, kDesertDataCount, DesertCompoundOverride},
    };
    return finds[stage == DesertStage::Sands ? 0 : 1];
}

const CrashPiece* DesertPieces(DesertStage stage, DesertData item, int32_t count) {
    StageItemFinds<DesertData>& finds = DesertFinds(stage);
    uint32_t rows = 0;
    const auto* pieces =
        static_cast<const CrashPiece*>(finds.CountedTable(item, sizeof(CrashPiece), kDesertPieceCapacity, &rows));
    if (pieces == nullptr || count <= 0) return nullptr;
    if (rows < uint32_t(count)) {
        finds.SayMissing(item, " has too few pieces: the prop breaks without them\n");
        return nullptr;
    }
    if (finds.Overridden(item) != nullptr) return pieces;
    for (int32_t i = 0; i < count; ++i) {
        const CrashPiece& p = pieces[i];
        if (p.model == nullptr || !InsideDataModule(p.model, sizeof(VxChunkModel)) ||
            (p.texlist != nullptr && !InsideDataModule(p.texlist, sizeof(VxTexlist)))) {
            finds.SayMissing(item, " has a piece outside the data module: none fly\n");
            return nullptr;
        }
    }
    return pieces;
}

const FlagFrameRow* DesertFlagFrames(DesertStage stage, DesertData item, uint32_t count) {
    StageItemFinds<DesertData>& finds = DesertFinds(stage);
    uint32_t rows = 0;
    const auto* frames = static_cast<const FlagFrameRow*>(
        finds.CountedTable(item, sizeof(FlagFrameRow), kDesertFlagFrameCapacity, &rows));
    if (frames == nullptr) return nullptr;
    if (rows < count) {
        finds.SayMissing(item, " has too few frames: the cloth is a plain shape\n");
        return nullptr;
    }
    if (finds.Overridden(item) != nullptr) return frames;
    for (uint32_t i = 0; i < count; ++i) {
        const FlagFrameRow& f = frames[i];
        if (f.model == nullptr || !InsideDataModule(f.model, sizeof(VxChunkModel)) ||
            (f.texlist != nullptr && !InsideDataModule(f.texlist, sizeof(VxTexlist)))) {
            finds.SayMissing(item, " has a frame outside the data module: the cloth is a plain shape\n");
            return nullptr;
        }
    }
    return frames;
}

const VxObject* DesertLandTemplate(DesertStage stage, DesertData item) {
    return FindSolidTemplate(DesertFinds(stage), int32_t(item));
}

VxObject* DesertTree(DesertStage stage, DesertData item) {
    StageItemFinds<DesertData>& finds = DesertFinds(stage);
    VxObject* node = finds.Node(item);
    if (node == nullptr) return nullptr;
    if (TreeNodes(node, finds.Overridden(item) != nullptr) == 0) {
        finds.SayMissing(item, " has a node outside the data module: a plain shape stands in\n");
        return nullptr;
    }
    return node;
}

const VxMotion* DesertMotion(DesertStage stage, DesertData item, VxObject* tree) {
    if (tree == nullptr) return nullptr;
    StageItemFinds<DesertData>& finds = DesertFinds(stage);
    const bool own = finds.Overridden(item) != nullptr;
    const auto* motion = static_cast<const VxMotion*>(finds.Record(item, sizeof(VxMotion)));
    if (motion == nullptr) return nullptr;
    if (motion->frameCount == 0) {
        finds.SayMissing(item, " has no frames: the still look is drawn\n");
        return nullptr;
    }
    if (own) return motion;
    if (!MotionKeysInsideDataModule(motion, TreeNodes(tree, false))) {
        finds.SayMissing(item, " is not a motion of its tree: the still look is drawn\n");
        return nullptr;
    }
    return motion;
}

}  // namespace desertprops
