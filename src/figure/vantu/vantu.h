// The hero family: the hero, the pink sprinter, the rival and the robot
// double share one character record (`VantuWork`), one exec
// (`VantuTheSprinter`) and one action state machine (`VantuActionStep`).
// Each loader builds one level-1 task that lives for the whole stage.
//
// Character kinds: 0 hero, 1 rival, 8 pink sprinter, 12 robot double.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "src/land/pathctrl.h"
#include "src/kernel/stage_session.h"

struct VertexDeformer;
struct VxTexlist;

struct VantuWork {
    PlayerWork player;
    uint8_t contactHistory;  // bit n: rolling at speed or in the light-speed attack n frames ago
    int8_t nextCombo;        // queued ground attack: 3 none, 62, 63, 64, 67, 68
    uint8_t bounceCount;     // homing bounces in a row, 0-2
    int8_t trickStep;        // grade of the trick jump, 255 without a trick
    int16_t chargeTimer;     // frames in the ball pose
    int16_t lightDashTimer;
    int16_t homingState;
    int16_t actionTimer;  // the action machine's per-action frame counter
    int16_t attackHold;   // frames the action button has been held on the ground
    int16_t jetTimer;     // robot double
    int16_t jetLevel;     // robot double, 0-8
    int16_t lightDashRings;
    uint32_t spinAngle;  // +0x400 per frame of the action machine
    uint32_t ballAngle;  // +0x2000 per frame of the action machine
    VxVector previousPosition;
    VxVector lastRingPosition;
    VertexDeformer* deformer;  // the quills; null for the robot double
    VxTexlist* texlist;
    void* modelList;
    void* motionList;
};
KORVALE_ASSERT_LAYOUT32(offsetof(VantuWork, contactHistory) == 740, "VantuWork follows PlayerWork");
KORVALE_ASSERT_LAYOUT32(offsetof(VantuWork, spinAngle) == 760, "VantuWork angles");
KORVALE_ASSERT_LAYOUT32(sizeof(VantuWork) == 808, "VantuWork is 808 bytes");

// Character kinds of the family.
constexpr int8_t kVantuKindHero = 0;
constexpr int8_t kVantuKindRival = 1;
constexpr int8_t kVantuKindSprinter = 8;
constexpr int8_t kVantuKindDouble = 12;

// `AltCharacterBytes` and `CostumeBytes` (src/kernel/game_flow.h) pick the
// variant and the costume in versus play; `FrozenPlayersMask`
// (src/land/pathctrl.h) freezes a player.

// The stage word that allows motion 86 to be requested (0: it becomes 0).
extern uint8_t StageMotion86Gate;

// Loaders (player 0 or 1): the hero (character id 0) and the rival (id 1).
// `LoadVantu` and `LoadKazrel` hand over to the alternatives in versus play
// when the slot's `AltCharacterBytes` entry is set. Each returns the task, or
// null when nothing was made.
Task* LoadVantu(int32_t player);
Task* LoadKazrel(int32_t player);
Task* LoadVantuAlt(int32_t player);
Task* LoadKazrelAlt(int32_t player);

// The variant's constant data.
struct VantuVariant {
    int8_t kind;
    int8_t characterId;
    const char* texlist;  // default files
    const char* modelList;
    const char* motionList;
    const char* costumeTexlist;  // costume 1 (null: no costume choice)
    const char* costumeModelList;
    int16_t motionRows;
    int16_t modelBase;
    int16_t lookAtRows[3];
    int16_t deformerRow;  // -1 none
    uint8_t deformerKind;
    const PlayerMotionRow* motions;
};
// Null for any other kind.
const VantuVariant* VantuVariantOf(int32_t kind);
// The two collision shapes of every variant: the body and the attack sphere.
extern const CollisionShape VantuCollisionShapes[2];

// Callbacks.
void VantuTheSprinter(Task* task);
void VantuDisplay(Task* task);
void VantuFree(Task* task);

// The hero's texture list kept for stage 3 after a release during play: one
// list for the stage, loaded at the first such release and released with the
// stage (`ReleaseVantuStageTexlist`, called by stage release).
extern VxTexlist* VantuStageTexlist;
void ReleaseVantuStageTexlist();

// ---- Action machine ----
void VantuActionStep(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork* vantu);
int32_t ApplyVantuActionRequest(VantuWork* vantu, ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work);
int32_t ApplyVantuCarryActionRequest(PlayerVelocityWork* velocity, PlayerWork* work, VantuWork* vantu,
                                     ObjectWork* object);
int32_t CheckVantuActionButton(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork* vantu);
int32_t CheckVantuJump(ObjectWork* object, PlayerWork* work, VantuWork* vantu);
// The landing rule of the air actions; true when the player landed.
bool VantuLandingRule(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork* vantu);
// The body shape's centre and the attack sphere's, from the position.
void PlaceVantuCollision(ObjectWork* object, VantuWork* vantu);

// Sound effects by use and kind (-1: none).
enum class VantuSound { Jump, Landing, Skid, Hurt, WallCrash, CarryJump };
int32_t VantuSoundFor(VantuSound use, int32_t kind);
