// Routines every character family shares around carried objects and the free
// move: the check that drops an object the character no longer holds, the
// placing of a held object between the hands (from the body points the
// character's display records), and the free move of action 58.
#pragma once
#include <cstdint>

#include "src/player/player.h"

// Body points in PlayerWork::draw.nodes, as the character displays write
// them: seven world positions (points 0-6), then nine world directions: the
// first directions of points 0 and 1, their second directions, then one
// direction each for points 2 to 6.
constexpr int kBodyPointCount = 7;
constexpr int kBodyPointFirstDirection0 = 7;
constexpr int kBodyPointFirstDirection1 = 8;
constexpr int kBodyPointSecondDirection0 = 9;
constexpr int kBodyPointSecondDirection1 = 10;
// The single direction of point n (2-6).
constexpr int BodyPointDirection(int point) { return 11 + (point - 2); }
static_assert(BodyPointDirection(6) == kPlayerDrawNodes - 1, "nine directions follow the seven points");

// Records body point `point` (0-6) while a character's display draws the
// node that carries it: the node's origin in world space (from the current
// matrix and the view's inverse), and the directions of its axes the
// families read (two each for points 0 and 1, one for the others).
void RecordPlayerBodyPoint(PlayerWork* work, int point, VxMatrix* inverseView);

// Drops the carried object unless the character still holds it (contact
// flags bit 0x200) or the object is the first hit of the character's
// collision record; once dropped, a character on the ground stands and one in
// the air falls (action 10, motion 15).
void CheckPlayerCarriedObject(ObjectWork* object, PlayerWork* work);

// Keeps a held object (contact flags bit 0x200) between the hands: in the
// throw motions 49-52 and 73 in front of the first hand, otherwise between
// both hands a little along their summed second directions.
void PlaceCarriedObjectAtHands(PlayerWork* work, ObjectWork* object);

// Action 58: the position follows the stick five units a step relative to
// the camera (or up and down with button 0x400); button 0x2 puts the
// character back at the stage start.
void MovePlayerFreely(ObjectWork* object, PlayerWork* work);

// How a character family lifts, picks up and throws: the motion frame from
// which a lift takes hold, the frame up to which a set-down acts, whether the
// set-down frees the object's held flag, and the family's own sounds beside
// the common lift (0x2004) and throw (0x8007) sounds. A null hook plays
// nothing.
struct CarryActionStyle {
    float liftFrame;
    float setDownFrame;
    bool setDownFreesObject;
    void (*onTake)(const ObjectWork* object, const PlayerWork* work);
    void (*onThrow)(const ObjectWork* object, const PlayerWork* work);
    void (*onSetDown)(const ObjectWork* object, const PlayerWork* work);
};

// The lift: from the style's frame, an object held in front (contact flags
// 0x200, surface direction class 4) becomes the carried one (action 21, 1);
// otherwise the character stands (0).
int32_t UpdateCarryLift(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work,
                        const CarryActionStyle& style);
// The pick-up of a lying object: motion 70 goes on to 79 (and 35) with the
// stick or at random, 79 takes a pickable object (0x1000) into the hands as
// kind 10, 35 with the object held goes to action 21 (1).
int32_t UpdateCarryPickUp(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work,
                          const CarryActionStyle& style);
// The throws of motions 49-53: aimed at the nearest target of classes 2 and 3
// (49, 51), straight (50, 52), or the set-down (53). 1 when the object left
// the hands; without a carried object the carrying flag is cleared (1 when it
// was set).
int32_t UpdateCarryThrow(ObjectWork* object, PlayerWork* work, const CarryActionStyle& style);
// The throw while riding (motion 73 from frame 7): at the first hit partner of
// kind 1 when there is one, else straight.
int32_t UpdateCarryRideThrow(Task* task, ObjectWork* object, PlayerWork* work, const CarryActionStyle& style);
