// Stage 12's target figures: life-size figures of enemies standing in the
// yard ("FIG_QY" kind 0, "FIG_ENE" kind 1, "FIG_QY2" kind 2). They stand
// still, count as enemies for attacks and lock-on, and when hit burst into
// their parts, score 20 and never come back. The kinds share one code and
// differ by a row of the kind table, whose looks and land template are stage
// data (src/stg12/stg12_data.h).
//
// A look's tree is taken only when it is sound: at most kFigureMostParts
// nodes, none visited twice, every node (and its mesh model) lying in the
// data module. A figure without a sound near look stands as a plain box and
// bursts into no parts; one without its land template is not solid ground.
// Each burst is said once on the debug output ("FIG_QY: destroyed",
// "FIG_ENE: destroyed", "FIG_QY2: destroyed").
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/object/comobj.h"

struct CollisionShape;
struct VxObject;
struct VxTexlist;

void FigureQyLoad(Task* task);   // "FIG_QY"
void FigureEneLoad(Task* task);  // "FIG_ENE"
void FigureQy2Load(Task* task);  // "FIG_QY2"

// One row of the kind table.
struct FigureKind {
    uint8_t flags;         // bit 0: drawn with render flags 0x2400
    float switchDistance;  // 0: always the near look
    VxTexlist* nearTexlist;
    VxObject* nearTree;
    VxTexlist* farTexlist;
    VxObject* farTree;
    const CollisionShape* shapes;
    int32_t shapeCount;
    const LandTemplate* land;  // null: no land node
};
constexpr int32_t kFigureKinds = 3;
constexpr int32_t kFigureMostParts = 32;
constexpr uint8_t kFigureDrawFlagged = 0x01;
constexpr int32_t kFigureScore = 20, kFigureEnemyClass = 2;
constexpr uint32_t kFigurePieceFlags = 0x8060, kFigureStandFlags = 0x83C0;
constexpr float kFigureEneSwitchDistance = 300.0f;
// Pieces alive from which a part flies only with probability 0.4.
constexpr int32_t kFigureCrowdedPieces = 10;
constexpr float kFigureCrowdedChance = 0.4f;
// The part that drops straight down (the n-th node of the walk, 1 = the
// root) of each kind, 0 for none: FIG_ENE's stand and FIG_QY2's last part.
constexpr int32_t kFigureStandNode[kFigureKinds] = {0, 11, 6};
// The kinds' target spheres (shape kind 12, class mask 0x77, strength 0x20).
extern const CollisionShape kFigureQyShape;
extern const CollisionShape kFigureEneShape;

// The row for a kind (0..2) from the stage data; false for another kind. A
// look whose tree is missing or not sound is left null (said once), and so
// is the land template when not asked for.
bool GetFigureKind(int32_t kind, FigureKind* out, bool withLand = true);
// True when the tree is sound (see above); `inModule` asks for every node and
// model to lie in the data module.
bool FigureTreeSound(const VxObject* root, bool inModule);

// A figure's land node (in its user-work slot): the node copy and its world
// centre (68 bytes in the 32-bit flavour: the 52-byte node, its word and the
// centre).
struct FigureLandRecord {
    LandTemplate node;
    VxVector centre;
};
KORVALE_ASSERT_LAYOUT32(sizeof(FigureLandRecord) == 52 + 4 + 12, "FigureLandRecord is 68 bytes");

// The shared load (kind in ObjectWork byte 3), exec, display, destructor.
void FigureLoad(Task* task);
void FigureExec(Task* task);
void FigureDisplay(Task* task);
void FigureDestructor(Task* task);
