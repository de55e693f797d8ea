// The player's collide-and-move: the world velocity of the velocity work moves
// the character against solid objects (its collision hits) and against the
// land polygons near it; the floor is found and followed, walls slide or stop
// the player, small drops and ledges keep it on the ground, and the floor's
// attributes set the water physics and the grip.
#pragma once
#include <cstdint>

#include "src/land/land_ground.h"
#include "src/player/player.h"

// Wall-contact codes.
constexpr int32_t kPlayerMoveFree = 0;
constexpr int32_t kPlayerMoveSliding = 1;
constexpr int32_t kPlayerMoveStopped = 2;
constexpr int32_t kPlayerMoveBlocked = 3;

int32_t PlayerCollideAndMove(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work);
void ApplyPlayerSurfaceAttributes(PlayerWork* work, uint32_t bits, ObjectWork* object);
// How far below the body centre the floor is looked for.
// queryUp: the sphere query's up vector, (0, 1, 0) when null.
float CalcPlayerGroundReach(const ObjectWork* object, const PlayerWork* work, const VxVector& w, uint16_t previousFlags,
                            const VxVector* queryUp = nullptr);
// The radius of the wider sphere that looks past a steep contact for the
// floor going on: 5.1 at top speed, after a surface-frame floor or on a
// surface-frame entry when not rising; between word 9 and word 13 of the
// physics it grows from 4.1 with the speed; else 4.1.
float PlayerFloorProbeRadius(const PlayerWork* work, bool surfaceFrameEntry, bool rising);
// The second look of the land move at a contact that is neither floor nor
// found by gravity: a sphere of the given radius, from the body position
// raised by 4.0 along up and lowered by the reach, carrying the query's move,
// against the entry's polygons. Without a floor contact it answers false and
// leaves the contact, the query and the contact list as they were. With one,
// the contact takes the floor's normal, angles and point; its resolved centre
// and tangential velocity stay as they were when the move headed into a wall
// (neither floor nor an overhang), else the centre is dropped onto the floor's
// plane and raised by the query's radius along its normal, and the tangential
// velocity moves by the shift of the contact point.
bool ProbePlayerFloorContinuation(const VxObject* entry, const LandSphereQuery& query, const VxVector& position,
                                  const VxVector& up, float reach, float radius, bool headedIntoWall,
                                  LandContact* contact);
// Calls the carry callback of a land object's carry record for the player
// standing on it; the callback may move the body.
void RunPlayerFloorCarryCallback(int32_t player, PlayerWork* work, ObjectWork* object, LandCarryRecord* record);

// The last hit of the player's record whose partner is solid (record flag 0x4)
// and either standable (partner shape without flag 0x2000) or pushing players
// away (class-mask bit 0x01). Null unless the player's record has 0x4 and 0x10.
Task* FindPlayerStandableHit(ObjectWork* object);
Task* FindPlayerPushableHit(ObjectWork* object);
