// The fire of the dark buildings (stages 25, 26 and 28): FIREPOT (a standing
// pot with a flame), TORCH (a flame bowl on a pole), TORCH2 (a small wall
// torch), MOUTH (a solid sculpted mouth with a flame in front of it) and
// TAIMATSU (an invisible light source that lights the nearby players with a
// flickering coloured light). The flames come in three colours chosen by the
// placement (0 blue, 1 green, 2 red), crackle while the first player is near,
// animate their texture over 16 frames and are drawn in the third display pass
// without fog in a material of their own.
//
// One code serves every stage that places them; a `FireStageRecord` holds
// what differs between the stages' copies (shapes, effect, the flame's
// material and placement, the stage's hiding query), and each stage's models,
// texture lists and land templates are looked up under that stage's names
// (fire_kinds_data.h). Stage 59 places stage 25's copies, stage 54 stage 28's
// FIREPOT.
//
// Placement (the ObjectWork after the placement manager): angle y turns every
// visible kind; s = scale x + 1 and t = scale y + 1 size FIREPOT and MOUTH
// (TORCH2: s alone); TORCH's scale y is its pole's height (the loader raises
// the position by it); TAIMATSU's scale x is its light and spawn range; the
// colour is trunc(|scale z|) mod 3 for all of them.
//
// Task records: the ObjectWork; the stage record's index in the first spare
// word; the flame frame (0 to 15) in the second; MOUTH's (and stage 28's
// FIREPOT's) land node of the solid body in the user-work slot, none when the
// pool had no free node or the data lacks the template: the body is then
// missing (no write into a node, no nearness test).
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

struct VxTexlist;
struct StageLight;

enum class FireStage : uint8_t { Stage25 = 0, Stage26 = 1, Stage28 = 2 };
constexpr int kFireStages = 3;
constexpr int kFireColours = 3;
constexpr uint32_t kFireFlameFrames = 16;

// The five kinds.
enum class FireKind : uint8_t { FirePot = 0, Torch = 1, Torch2 = 2, Mouth = 3, Taimatsu = 4 };
constexpr int kFireKinds = 5;

// The flame material's forms: the full one (fog off, attribute bits 0x220
// cleared and 0x8810 set, blend word 0x900, alpha 255, depth 0xB00), the full
// one without the bit clearing (stage 25's TORCH), the light one (attribute
// bit 0x8000 and blend word 0x900, the fog as it stands: stage 25's FIREPOT
// and MOUTH) and the light one with the fog off (stage 25's TORCH2, stage
// 28's FIREPOT).
enum class FlameMaterial : uint8_t { Full = 0, FullKeepBits = 1, Light = 2, LightFogOff = 3 };
// Where a flame stands and whether it turns to the camera: a pure
// translation to the flame's world point (not turned), or the object's turn
// followed by the camera's (facing the camera).
enum class FlamePlacing : uint8_t { Point = 0, FacingCamera = 1 };

// A stage's hiding query: 1 when the player (0 or 1) lies inside a hiding
// light this frame or lay in one the last frame.
using FireHiddenQuery = int32_t (*)(int32_t player);

// What one kind differs by between the stages' copies.
struct FireKindRecord {
    uint8_t flameForm;    // collision form of the flame shape
    uint32_t flameFlags;  // its flags
    float flameB;         // FIREPOT: b per t; TORCH: b (TORCH2, MOUTH: unused)
    int32_t effect;       // the crackle
    int32_t volume;       // its volume offset
    FlameMaterial material;
    FlamePlacing placing;
    uint8_t soundAtLoadOnly;  // 1: played once by the loader, none by the exec
    uint8_t meshHead;         // TORCH: 1 the head is a mesh model, 0 a chunk model
    float poleRaise;          // TORCH: the pole drawn at (0, poleRaise - scale y, 0)
};

struct FireStageRecord {
    const char* label;    // for the debug output ("stage 26")
    uint8_t stageNumber;  // the stage's packs are named "stg" and its two digits
    // The ends of the names of the flames' texture packs, by colour ("stgNN"
    // and the end: "stg26_fire_blue").
    const char* flameListEnds[kFireColours];
    FireKindRecord kinds[kFireKinds];
    float lightDiffuse;  // TAIMATSU: the templates' fourth value
    // TAIMATSU skips a player this query answers (null: every player is lit).
    const FireHiddenQuery* hiddenQuery;
};
extern const FireStageRecord kFireStageRecords[kFireStages];
const FireStageRecord& FireStageRecordOf(FireStage stage);
// The name of the loaded texture pack of the stage's flames of a colour.
const char* FlamePackName(FireStage stage, int32_t colour);

// Stage 26's hiding query; stage 26's record reads it. Stage 26 sets it
// (src/stg26's TAIMATSU loader); null: nobody is hidden.
extern FireHiddenQuery FireStage26HiddenQuery;

// The colour of a placement: trunc(|scale z|) mod 3 through the float-to-int
// helper and an unsigned remainder, so that NaN, infinite and huge values pick
// one of the three.
int32_t FireColourIndex(float scaleZ);

// Values of the kinds.
constexpr float kFireDefaultRangeSquared = 168100.0f;  // 410 units
constexpr float kFireCrackleDistance = 100.0f;
constexpr int32_t kFireCrackleFrames = 15;
constexpr uint8_t kFireCollisionClass = 4;
constexpr uint8_t kFireFlameStrength = 0x22;
constexpr uint8_t kFireBodyStrength = 0x0C;
constexpr uint16_t kFireSolidFlag = 0x100;
constexpr uint32_t kMouthBodyAttributes = 0x40000001u;
constexpr uint32_t kFirePot28BodyAttributes = 0x20000001u;
constexpr float kMouthNearFactor = 31.1f;  // nearness: max(s, t) x factor + 10
constexpr float kFirePot28NearFactor = 70.58f;
constexpr float kFireNearExtra = 10.0f;
constexpr float kMouthCollisionRadius = 20.0f;
// The flame's offsets from the object (after its turn about Y).
constexpr float kFirePotFlameY = 17.9449f;
constexpr float kFirePot28FlameY = 58.2466f;  // per t
constexpr float kTorchFlameY = 57.1593f;
constexpr float kTorch2FlameY = 6.8318f, kTorch2FlameZ = 5.1163f;
constexpr float kMouthFlameY = -12.5f, kMouthFlameZ = 12.6816f;

// The light template of TAIMATSU (direction, diffuse and ambient scales,
// colour) by colour, with the diffuse scale of the stage's record.
StageLight FireTaimatsuLight(FireStage stage, int32_t colour);

// Stage 26's object-list load functions (rows 60 FIREPOT, 61 MOUTH, 62
// TORCH, 63 TORCH2; row 70 TAIMATSU is src/stg26's, which gives the stage's
// hiding query), execs and displays (main pass; the flames in the third).
void LoadObjectFirePot(Task* task);
void LoadObjectMouth(Task* task);
void LoadObjectTorch(Task* task);
void LoadObjectTorch2(Task* task);
void LoadObjectTaimatsu(Task* task);
// Stage 25's (also stage 59's): rows 62 FIREPOT, 63 MOUTH, 64 TORCH, 65
// TORCH2, 72 TAIMATSU.
void LoadObjectFirePotStage25(Task* task);
void LoadObjectMouthStage25(Task* task);
void LoadObjectTorchStage25(Task* task);
void LoadObjectTorch2Stage25(Task* task);
void LoadObjectTaimatsuStage25(Task* task);
// Stage 28's (also stage 54's) FIREPOT: its object-list row has flag 1 and a
// range of 1000 units.
void LoadObjectFirePotStage28(Task* task);
constexpr uint16_t kFirePot28RowFlags = 0x01;
constexpr float kFirePot28RowRange = 1000.0f;

void ObjectFirePotExec(Task* task);
void ObjectFirePotDisplay(Task* task);
void ObjectFirePotFlameDisplay(Task* task);
void ObjectTorchExec(Task* task);
void ObjectTorchDisplay(Task* task);
void ObjectTorchFlameDisplay(Task* task);
void ObjectTorch2Exec(Task* task);
void ObjectTorch2Display(Task* task);
void ObjectTorch2FlameDisplay(Task* task);
void ObjectMouthExec(Task* task);
void ObjectMouthDisplay(Task* task);
void ObjectMouthFlameDisplay(Task* task);
void ObjectTaimatsuExec(Task* task);

// The flame material around a flame's draw (also the snake pot's): switched
// on with the colour's flame list current, and back.
void BeginFlameMaterial(FlameMaterial material, VxTexlist* flameList);
void EndFlameMaterial(FlameMaterial material);
// The loaded texture pack of that name in the current stage's texture table
// (null: none).
VxTexlist* FindStagePackTexlist(const char* name);
// Writes the frame number into the first texture chunk of the chunk model
// (its low 14 bits; the top two stay). A model of the data module is walked
// only inside it.
void SetFlameTextureNumber(struct VxChunkModel* model, uint32_t number);

// The plain shapes drawn in place of a missing model (ARGB): bodies grey,
// flames by colour.
constexpr uint32_t kFirePlainBody = 0xFF606060u;
constexpr uint32_t kFirePlainFlames[kFireColours] = {0xFF2040FFu, 0xFF20FF40u, 0xFFFF3020u};
