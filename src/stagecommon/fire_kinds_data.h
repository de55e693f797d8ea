// The stage data of the fire kinds (fire_kinds.h) and of stage 26's snake
// pot, looked up in the data module under each stage's names: the stage's
// prefix ("korvaleStg25Fire", "korvaleStg26Fire", "korvaleStg28Fire") and
// the item's name. Per colour each visible kind has a body model with its
// texture list and a flame chunk model (its texture list is the stage's
// loaded flame pack of that colour); TORCH also has one colourless pole and
// MOUTH a land template per colour; stage 28's FIREPOT has a land template
// (colour 0 only: its pot has one colour) and the snake pot its model,
// texture list, flame and two land templates (stage 26 only).
//
// The look-ups are checked (src/stagecommon/stage_data_finds.h); each miss
// is said once for each data module loaded, and the object then draws a
// plain shape in place of the model (or stands without its solid body).
#pragma once
#include <cstdint>

#include "src/stagecommon/fire_kinds.h"
#include "src/stagecommon/stage_data_finds.h"

enum class FireData : uint16_t {
    FirePotBody,  // + colour: node (a mesh model; stage 28's a chunk model, colour 0)
    FirePotBodyTexlist = FirePotBody + kFireColours,
    FirePotFlame = FirePotBodyTexlist + kFireColours,  // + colour: node of a chunk model
    TorchHead = FirePotFlame + kFireColours,           // + colour: chunk (stage 25: mesh)
    TorchHeadTexlist = TorchHead + kFireColours,
    TorchFlame = TorchHeadTexlist + kFireColours,
    TorchPole = TorchFlame + kFireColours,  // node of a chunk model
    TorchPoleTexlist,
    Torch2Body,  // + colour: mesh
    Torch2BodyTexlist = Torch2Body + kFireColours,
    Torch2Flame = Torch2BodyTexlist + kFireColours,
    MouthBody = Torch2Flame + kFireColours,  // + colour: mesh
    MouthBodyTexlist = MouthBody + kFireColours,
    MouthFlame = MouthBodyTexlist + kFireColours,
    MouthLand = MouthFlame + kFireColours,   // + colour: a node with a land collision model
    FirePotLand = MouthLand + kFireColours,  // stage 28's pot body
    SnakePotModel,                           // mesh
    SnakePotTexlist,
    SnakePotFlame,  // chunk
    SnakePotOuter,  // land template: the pot's outer body
    SnakePotBlock,  // land template: the block of the child
    Count,
};
constexpr int kFireDataCount = int(FireData::Count);
constexpr FireData FireDataOf(FireData first, int32_t colour) {
    return FireData(int(first) + (colour >= 0 && colour < kFireColours ? colour : 0));
}

// The stage's finds.
StageItemFinds<FireData>& FireFinds(FireStage stage);
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* FireDataOverride[kFireStages][kFireDataCount];
// A land template (a node whose model is a land collision model lying in
// the data module, or an override), or null (said once).
const struct VxObject* FireLandTemplate(FireStage stage, FireData item);
