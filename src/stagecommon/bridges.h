// Bridges and decorations of the station stages: BRIDGE, a deck that always
// stands; BRIDGE_DYNA, the same deck standing while a dynamite of its group
// lives and falling, tumbling, once the last one is gone; and KAZOBJ, one of
// a small table of models picked by the placement's scale x, some solid.
//
// The stages share the code; a per-stage record (`BridgeStage`) gives each
// stage's data (looked up per stage number under "korvaleStg%02d<item>"),
// how its rails hang (the deck's own children, or the children of a light
// marker made by the stage's callback), its fall sound, its glow and its
// KAZOBJ table. The stages' rows bind tiny loaders of their own that pass
// their record.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/stagecommon/stage_execs.h"

struct Task;
struct VxTexlist;
struct VxMeshModel;

// The data items of a stage's bridges and decorations.
enum class BridgeData : uint16_t {
    Deck,          // mesh node: the drawn deck
    DeckTexlist,   // its textures
    Template,      // node template: its mesh the deck's collision; the rails hang from it
    Glow,          // mesh node: the glow drawn over the deck with fog off (stages with a glow)
    GlowTexlist,   // its textures
    KazObjModel0,  // KAZOBJ entries' mesh nodes 0-7 and texture lists 0-7
    KazObjModel1,
    KazObjModel2,
    KazObjModel3,
    KazObjModel4,
    KazObjModel5,
    KazObjModel6,
    KazObjModel7,
    KazObjTexlist0,
    KazObjTexlist1,
    KazObjTexlist2,
    KazObjTexlist3,
    KazObjTexlist4,
    KazObjTexlist5,
    KazObjTexlist6,
    KazObjTexlist7,
    Count,
};
constexpr int kBridgeDataCount = int(BridgeData::Count);
// The item's full data name for a stage ("korvaleStg24BridgeDeck"), or null.
const char* BridgeDataName(int32_t stage, BridgeData item);
// Records the program supplies in place of the data module's (tests), for
// every stage.
extern const void* BridgeDataOverride[kBridgeDataCount];

// Where the rails hang.
enum class BridgeRails : uint8_t {
    // Two land objects under the deck made from the template's child and that
    // child's sibling; they stay where the deck stood when it falls.
    UnderDeck,
    // A light marker (the stage's callback) at (x, y + 5, z), and under it two
    // land objects made from the template's sibling and that one's sibling;
    // freed when the deck falls.
    UnderMarker,
};

// The KAZOBJ table a stage uses.
enum class KazObjLayout : uint8_t {
    Eight,  // 8 entries: 0-3 and 5 one texture, 4 empty, 6 three textures and the cube, 7 four textures
    Six,    // 6 entries: 0 one texture, 1 three and the cube, 2 four, 3-5 four drawn with fog off
};

struct BridgeStage {
    int32_t stage;  // picks the stage data
    BridgeRails rails;
    KazObjLayout kazObj;
    bool glow;                            // the glow model over the deck, drawn with fog off
    int32_t fallSound;                    // the fall's sound effect; -1: none
    Task* (*attachMarker)(Task* parent);  // UnderMarker: makes the light marker
};

// ---- The deck ----

// The fall states (ObjectWork action byte).
constexpr uint8_t kBridgeStanding = 0;
constexpr uint8_t kBridgeFalling = 1;
constexpr uint8_t kBridgeGone = 2;

// The record in the velocity-work slot.
struct BridgeWork {
    VxObject node;  // the deck's collision node, placed
    uint32_t nodeTail;
    VxVector fallOffset;
    VxVector velocity;
    int32_t tumble[3];       // tumble angles X, Y, Z
    int32_t tumbleSpeed[3];  // tumble speeds X, Y, Z (16-bit values)
};
KORVALE_ASSERT_LAYOUT32(sizeof(BridgeWork) == 104, "BridgeWork is 104 bytes");
BridgeWork* BridgeWorkOf(Task* task);

// The deck's pivot, the puff's size and the lift of the fall's start.
constexpr VxVector kBridgePivot = {0.0f, 3.366f, 0.000726f};
constexpr float kBridgePuffSize = 18.0f;
constexpr float kBridgeFallLift = 2.5f;
// A player within this distance makes the deck solid.
constexpr float kBridgeNear = 100.0f;
// The extra land attribute of the rails.
constexpr uint32_t kBridgeRailAttribute = 0x400000u;
// The deck's dynamic-collision attribute for a collision model of radius r.
uint32_t BridgeDeckAttribute(float radius);

void LoadObjectBridge(Task* task, const BridgeStage& stage);
void LoadObjectBridgeDyna(Task* task, const BridgeStage& stage);
// The BRIDGE exec: range check; solid while a player is near.
void ObjectBridgeExec(Task* task);
void ObjectBridgeDynaExec(Task* task);
void ObjectBridgeDisplay(Task* task);
void ObjectBridgeDynaDisplay(Task* task);
// Both kinds: the node leaves the dynamic collision list, the record is freed
// and its slot cleared.
void ObjectBridgeDestroy(Task* task);

// ---- KAZOBJ ----

// The collision cube of the solid entries (class 4).
constexpr VxVector kKazObjCubeCentre = {-15.0f, 75.0f, 0.0f};
constexpr float kKazObjCubeHalf[3] = {15.0f, 15.0f, 40.0f};
// The stage's table, its models and texture lists taken from the stage data
// (an entry whose model is missing draws as a plain box).
const ModelObjectTable* KazObjTable(const BridgeStage& stage);
// Puts the stage's table in the velocity-work slot, then SetupModelObject.
void LoadObjectKazObj(Task* task, const BridgeStage& stage);
// Draws the entry's model at the position turned by the Y angle.
void ObjectKazObjDisplay(Task* task);
// The same with fog off around it.
void ObjectKazObjDisplayUnfogged(Task* task);
