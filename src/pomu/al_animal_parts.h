// Animal parts and the take-in: a creature offered a carried small animal or
// drive turns to it, takes it and takes it in (stats, shape axes, attitude and
// alignment change; animals may grow the animal's body parts in the eight part
// slots of its record). Also the node overrides with which toys and activities
// pose single nodes of a creature's body.
#pragma once
#include <cstdint>

struct Task;
struct VxObject;
struct VxTexlist;
struct AL_ShapeNode;

constexpr int32_t kPartSlots = 8;
constexpr int32_t kPartModels = 13;  // per kind: the model indexes of the slot rows
constexpr uint8_t kPartSlotNone = 0xFF;

// The part model tables: children (kind 2) and every other form, each 21
// kinds of 13 models (null: the kind has no part there). Tests may put their
// own models here (null: the stage data's).
extern VxObject* AL_PartModelOverride[2][21][kPartModels];
// The part model of a kind (0-20) and model index for the creature's form
// (child: kind byte 2); null when there is none.
VxObject* AL_PartModel(int32_t kind, int32_t modelIndex, bool child);

// Stores the kind in the slot (0xFF for a kind below 0 or above 20) and sets
// (or removes) the part model of the slot's nodes.
void AL_SetPartSlot(Task* creature, int32_t slot, int32_t kind);
// Applies the eight stored slots, then clears every node's override record.
void AL_ApplyPartSlots(Task* creature);
// 0xFF in every slot and no part model on any node.
void AL_ClearPartSlots(Task* creature);

// An eight-word override record: object tree, texture list, six pose values.
struct AL_NodeOverrideSpec {
    VxObject* tree;
    VxTexlist* texlist;
    float pose[6];
};
void AL_SetNodeOverrideModel(Task* creature, VxObject* tree, int32_t node);
void AL_SetNodeOverride(Task* creature, const AL_NodeOverrideSpec* values, int32_t node);
void AL_DisableNodeOverrides(AL_ShapeNode* root);
void AL_ClearNodeOverrides(AL_ShapeNode* root);

// The effects of taking in an object of kind k (animals 0-20, drives 21-24)
// on the creature; `object` (may be null) is pushed away.
void AL_TakeInEffects(Task* creature, Task* object, int32_t kind);

// The reaction check: 1 when it started the approach to a carried animal or
// drive.
int32_t AL_CheckAnimalOffer(Task* creature);
int32_t AL_BehaviorApproachAnimal(Task* creature);
int32_t AL_BehaviorTakeInAnimal(Task* creature);
