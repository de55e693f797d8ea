// Course events: what a racer does when its body shape (shape 1) touches a
// course object, a trigger cube or a field. Once a frame, before its
// behaviour runs, the racer looks at this frame's hits by the partner shape's
// kind byte and, depending on what it is doing, starts a behaviour sequence:
// knocking a box open, shaking a fruit tree and eating the fruit, taking off
// and jumping, the goal, and on the puzzle courses thinking about the board,
// fetching a toy and delivering it at an answer panel.
//
// The racer's target is its registry target (al_world.h): the tree, the fruit
// or the toy it goes for. The objects' side (the box, the tree table, the
// fruit, the panels, the toys and the falling object) is race_objects.h's.
#pragma once
#include <cstdint>

struct Task;

// Partner shape kinds a racer reacts to. The trigger cube of parameter n
// carries kind 178 + n.
constexpr int32_t kRaceEvFright = 162;       // the field of a box whose figure springs out
constexpr int32_t kRaceEvBox = 163;          // a box's knock trigger
constexpr int32_t kRaceEvFruitCube = 178;    // cube 0: go for fruit
constexpr int32_t kRaceEvFlyCube = 179;      // cube 1: take off
constexpr int32_t kRaceEvJumpCube = 180;     // cube 2: jump
constexpr int32_t kRaceEvGoalCube = 184;     // cube 6: the goal line
constexpr int32_t kRaceEvTurnCube = 185;     // cube 7: turning allowed again
constexpr int32_t kRaceEvBoardCube = 187;    // cube 9: the puzzle board, think and choose
constexpr int32_t kRaceEvShelfCube = 188;    // cube 10: the toy shelf
constexpr int32_t kRaceEvLaneCube = 189;     // cube 11: a new random lane
constexpr int32_t kRaceEvStopCube = 190;     // cube 12: stop after the goal
constexpr int32_t kRaceEvEdgesCube = 191;    // cube 13: edges on, ground check off
constexpr int32_t kRaceEvGroundCube = 192;   // cube 14: edges off, ground check on
constexpr int32_t kRaceEvBothCube = 193;     // cube 15: edges and ground check on
constexpr int32_t kRaceEvTreeTrunk = 137;    // a fruit tree's trunk
constexpr int32_t kRaceEvFruit = 131;        // the race fruit
constexpr int32_t kRaceEvTreeDropped = 170;  // the field of a tree that dropped its fruit
constexpr int32_t kRaceEvHitField = 175;     // the field a hitting racer makes
constexpr int32_t kRaceEvFallObject = 195;   // a falling object
constexpr int32_t kRaceEvRightAnswer = 200;  // the field of a rightly answered panel

// Once a frame per racer, before its behaviour: the course-kind hook, then the
// hits of this frame by what the racer is doing.
void ALR_CourseEvents(Task* task);
// The first dispatch the race had: the course-kind hook and the goal cubes
// only (184, 190, 191 to 193). Kept beside the full one as its reference.
void ALR_CourseEventsGoalOnly(Task* task);

// The think time in frames for an intelligence ability A (x 3 already):
// (15,000 - A) / 50, and 0 where that is below 0.
int32_t ALR_ThinkFrames(int32_t intelligence);
// The chance that a racer of intelligence ability A (x 3 already) picks the
// toy the board asks for: A x 3 x 0.0001 + 0.3 (1 or more: always).
float ALR_RightToyChance(int32_t intelligence);
// The toy (0 to 3) the racer believes the board asks for.
int32_t ALR_ChosenToy(Task* racer);
// The looks over the toy shelf the racer has had without finding its toy.
int32_t ALR_ToyLooks(Task* racer);

// Event behaviours; each returns 1 when finished (al_behavior.h). Those that
// stand still slow the racer to 0.9 of its velocity each frame on ground.
int32_t ALR_BhvStopShort(Task* task);
int32_t ALR_BhvStand(Task* task);
int32_t ALR_BhvThink(Task* task);
int32_t ALR_BhvStartle(Task* task);
int32_t ALR_BhvHit(Task* task);
int32_t ALR_BhvFright(Task* task);
int32_t ALR_BhvKnockedBack(Task* task);
int32_t ALR_BhvGoToTarget(Task* task);
int32_t ALR_BhvShakeTree(Task* task);
int32_t ALR_BhvEat(Task* task);
int32_t ALR_BhvChooseToy(Task* task);
int32_t ALR_BhvSearchToy(Task* task);
int32_t ALR_BhvCarryToy(Task* task);
int32_t ALR_BhvWaitPanel(Task* task);
int32_t ALR_BhvDeliverToy(Task* task);
