// A creature's body as the creature display draws it: the shape tree walked
// node by node through the garden's renderer in the creature's colours, with
// the face parts, the eyelids, worn headgear, the costume body, the jewel,
// animal part models and node overrides, and the props held in the hands; and
// the other display forms (the egg-shaped racer, the runner toy, the special
// models).
#pragma once
#include <cstdint>

struct Task;
struct VxObject;
struct AL_ShapeNode;

// Node numbers with a role in the body drawing.
constexpr int32_t kBodyNodeRoot = 1;   // the costume body replaces it
constexpr int32_t kBodyNodeHead = 16;  // headgear is drawn here
constexpr int32_t kBodyNodeLeftEye = 18, kBodyNodeRightEye = 21;
constexpr int32_t kBodyNodeLeftLid = 19, kBodyNodeRightLid = 22;
constexpr int32_t kBodyNodeMouth = 27;
constexpr int32_t kBodyNodeJewel = 35;

constexpr int32_t kHeadgearCount = 15;  // values 1 to 15; 16 and above the egg shell
constexpr int32_t kJewelTreeCount = 15;
// The data-module names of the accessories.
extern const char* const kHeadgearObjectNames[kHeadgearCount];  // value 1 to 15
extern const char* const kHeadgearStewpanParts[2];              // eye and jaw (value 9)
extern const char* const kEggShellObjectNames[3];               // shell, eye, jaw
extern const char* const kJewelTreeNames[kJewelTreeCount];      // jewel 1 to 15 (names of ours)
constexpr const char* kCostumeTableName = "ObakeBodyObjectList";
constexpr int32_t kCostumeTableRows = 20;  // one tree per kind below 20
constexpr const char* kRacerObjectName = "object_al_eggpomu_eggpomu";
constexpr const char* kRunnerObjectName = "object_al_omorunner_omorunner";

// The creature display's body by display form: 0 and 4 the creature model
// with its accessories; 1 and 2 the racer and runner models posed by the
// creature's motion; 3 its special model on the second motion; others none.
void AL_DrawBody(Task* task, int32_t form);
// The egg-shell headgear of a value 16 and above (its colour the value - 16)
// at the current matrix, as worn on the head; nothing below 16.
void AL_DrawEggShellHeadgear(int32_t value);
// The body of forms 0 and 4.
void AL_DrawCreature(Task* task);
// Draws a node, its children and its following siblings; `counter` is the
// node number of the first (advanced past every node drawn).
void AL_DrawShapeNodes(Task* task, AL_ShapeNode* node, int32_t* counter);
