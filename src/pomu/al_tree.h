// Growing trees: a tree plot of a garden where a creature plants a seed. The
// seed becomes a sprout, a young tree and a grown tree that bears three
// fruit, needs water, withers when its life runs out and fades, freeing the
// plot again. Every garden also has its own grown tree that never dies.
// Shaking a grown tree (a push, or the player swinging on it) drops ripe
// fruit. A tree keeps its 8-byte record in the garden save.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct Task;
struct VxObject;
struct GardenTreeRecord;

// The tree's states (its ObjectWork action byte).
enum AlTreeState : uint8_t {
    kTreePlot = 0,
    kTreeSprout = 1,
    kTreeSprouting = 2,  // the young tree is about to appear
    kTreeAppearing = 3,
    kTreeYoung = 4,
    kTreeWateredYoung = 5,
    kTreeGrowing = 6,
    kTreeGrown = 7,
    kTreeWithering = 8,
    kTreeDead = 9,
    kTreeFading = 10,
};

// Stages kept in the record.
constexpr uint8_t kTreeStageEmpty = 0;
constexpr uint8_t kTreeStageSprout = 1;
constexpr uint8_t kTreeStageYoung = 2;
constexpr uint8_t kTreeStageGrown = 3;
constexpr uint8_t kTreeStageGarden = 5;
constexpr int32_t kTreeStages = 6;  // 0 to 5 (4 is never held)
constexpr uint8_t kTreeKindGarden = 8;
constexpr int32_t kTreeFruitSlots = 3;
constexpr int32_t kTreeShapes = 9;
constexpr uint8_t kTreePlantEvent = 5;  // the registry event word a planting writes
// Shape kinds other objects look for.
constexpr uint8_t kTreeShapeCanopy = 150;
constexpr uint8_t kTreeShapeFreePlot = 172;
constexpr uint8_t kTreeShapeThirsty = 174;

struct AlTreeFruitSlot {
    float ripeness;  // below 0: just dropped, regrowing
    float target;
    int32_t countdown;  // shake events before a ripe fruit drops
    int32_t spare;
};

// The tree's work (a native record; 256 bytes in the 32-bit flavour).
struct AlTreeWork {
    ObjectWork object;  // action = state, position = plot lowered by 1.1, y angle = heading
    uint8_t kind;       // 0 none, 1-7 grown from seed kind 0-6, 8 the garden's own
    uint8_t stage;
    uint8_t thirstShown;  // shapes 4 and 5 are on until the tree is watered
    uint8_t wateredNow;   // watered this frame
    int32_t frames;       // frames counted in the state, from 0
    float growth;         // 0 to 1
    int32_t life;
    int32_t water;  // 0 to 10,000
    AlTreeFruitSlot fruit[kTreeFruitSlots];
    float appearScale;
    float appearSpeed;
    int32_t swayPhase[2];
    float swayAmplitude[2];
    float shakeStrength;  // the last frame's push length
    int32_t shakeDirection;
    uint32_t shakeFlags;  // bit 0: a shake has started
    int32_t gardenId;     // garden trees: the area they stand in
    VxObject* models[3];  // the kind's model set (young, grown, withered)
    VxObject* instance;   // the copy that is drawn and blended
    GardenTreeRecord* record;
    uint32_t spare[20];
};
KORVALE_ASSERT_LAYOUT32(sizeof(AlTreeWork) == 256, "the tree's work is 256 bytes");

// Creates the tree of a plot from its record ("ALO_GrowTreeExecutor", level
// 2), registered in category 5 with kind 0 and no data. Null when a task or a
// work cannot be had, or without a record.
Task* ALO_CreateGrowTree(GardenTreeRecord* record, const VxVector* position);
void ALO_GrowTreeExecutor(Task* task);
void ALO_GrowTreeDisplay(Task* task);
void ALO_GrowTreeDestructor(Task* task);
// Writes the tree's state into its record.
void ALO_StoreGrowTree(Task* task);
// The tree's work, or null for a task that is not a tree.
AlTreeWork* AL_TreeWorkOf(Task* task);

// Trees by stage (0 to 5) in the current garden buffer: the 21 saved plots,
// each live tree counted by its present stage.
void AL_CountTreesByStage(int32_t counts[kTreeStages]);

// The model sets (src/kernel/stage_data.h names them): three per tree kind 1
// to 7 (young, grown, withered), one garden tree per garden 1 to 3, a sprout
// per kind 1 to 7. Tests put trees of their own in place of the finds here.
constexpr int32_t kTreeSeedKinds = 7;
constexpr int32_t kTreeModelKindFirst = 0;
constexpr int32_t kTreeModelGardenFirst = kTreeModelKindFirst + 3 * kTreeSeedKinds;
constexpr int32_t kTreeModelSproutFirst = kTreeModelGardenFirst + 3;
constexpr int32_t kTreeModelCount = kTreeModelSproutFirst + kTreeSeedKinds;
extern const void* GardenTreeModelOverride[kTreeModelCount];
