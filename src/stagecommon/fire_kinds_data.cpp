#include "src/stagecommon/fire_kinds_data.h"

#include <iterator>

#include "port/vx_object.h"
#include "src/kernel/stage_data.h"
#include "src/land/land.h"

namespace {

// The items' names after the stage's prefix, in the order of FireData.
constexpr const char* kFireItemNames[] = {
    "FirePotBody0",   "FirePotBody1",     "FirePotBody2",  "FirePotTexlist0", "FirePotTexlist1", "FirePotTexlist2",
    "FirePotFlame0",  "FirePotFlame1",    "FirePotFlame2", "TorchHead0",      "TorchHead1",      "TorchHead2",
    "TorchTexlist0",  "TorchTexlist1",    "TorchTexlist2", "TorchFlame0",     "TorchFlame1",     "TorchFlame2",
    "TorchPole",      "TorchPoleTexlist", "Torch2Body0",   "Torch2Body1",     "Torch2Body2",     "Torch2Texlist0",
    "Torch2Texlist1", "Torch2Texlist2",   "Torch2Flame0",  "Torch2Flame1",    "Torch2Flame2",    "MouthBody0",
    "MouthBody1",     "MouthBody2",       "MouthTexlist0", "MouthTexlist1",   "MouthTexlist2",   "MouthFlame0",
    "MouthFlame1",    "MouthFlame2",      "MouthLand0",    "MouthLand1",      "MouthLand2",      "FirePotLand",
    "SnakePotModel",  "SnakePotTexlist",  "SnakePotFlame", "SnakePotOuter",   "SnakePotBlock",
};
static_assert(std::size(kFireItemNames) == kFireDataCount, "every item has its name");

}  // namespace

const void* FireDataOverride[kFireStages][kFireDataCount] = {};

StageItemFinds<FireData>& FireFinds(FireStage stage) {
    static StageItemFinds<FireData> finds[kFireStages] = {
        {"korvaleStg25Fire", "stage 25 fire", kFireItemNames, kFireDataCount, FireDataOverride[0]},
        {"korvaleStg26Fire", "stage 26 fire", kFireItemNames, kFireDataCount, FireDataOverride[1]},
        {"korvaleStg28Fire", "stage 28 fire", kFireItemNames, kFireDataCount, FireDataOverride[2]},
    };
    const int s = int(stage) < kFireStages ? int(stage) : 1;
    return finds[s];
}

const VxObject* FireLandTemplate(FireStage stage, FireData item) {
    StageItemFinds<FireData>& f = FireFinds(stage);
    if (const void* o = f.Overridden(item)) return static_cast<const VxObject*>(o);
    const VxObject* node = f.Node(item);
    if (node == nullptr) return nullptr;
    if (node->model == nullptr || !InsideDataModule(node->model, sizeof(LandCollisionModel))) {
        f.SayMissing(item, " is not a land template: the body is left out\n");
        return nullptr;
    }
    return node;
}
