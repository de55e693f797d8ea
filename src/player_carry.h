// Routines every character family shares around carried objects and the free
// move: the check that drops an object the character no longer holds, the
// placing of a held object between the hands (from the body points the
// character's display records), and the free move of action 58.
#pragma once
#include <cstdint>

#include "src/player.h"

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
