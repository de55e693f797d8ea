#include "src/stagecommon/scenery_objects.h"

#include <cstring>

#include "src/stagecommon/fire_statue.h"
#include "src/stagecommon/model_colli.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/props.h"
#include "src/stagecommon/scenery_drums.h"
#include "src/stagecommon/scenery_walls.h"
#include "src/stagecommon/static_model.h"

namespace {

struct SceneryLoad {
    const char* name;
    TaskCallback load;
};
constexpr SceneryLoad kSceneryLoads[] = {
    // Props that sway or pulse (stages 5 and 6).
    {"TIM", &PropLoadTim},
    {"TIMF", &PropLoadTimF},
    {"KUSA", &PropLoadKusa},
    {"KAKASI", &PropLoadKakasi},
    {"FENCE", &PropLoadFence},
    {"FENCE_S", &PropLoadFence},
    {"FENCES", &PropLoadFences},
    {"FENCES_S", &PropLoadFences},
    {"WOODEAD", &PropLoadWoodead},
    {"PPK_SM", &PropLoadPpkSm},
    {"PPK_BG", &PropLoadPpkBg},
    {"RCROSS", &PropLoadRcross},
    // Decorations (stage 7).
    {"MITRUCKP", &ObjectMiTruckP},
    {"MIKUSA", &ObjectMiKusa},
    {"MILATTI", &ObjectMiLatti},
    {"MIRAIL", &ObjectMiRail},
    {"MIRING", &ObjectMiRing},
    {"MIFENCE", &ObjectMiFence},
    {"MIZUKUSA", &ObjectMiZuKusa},
    {"NOCOLSKULL", &ObjectNoColSkull},
    // Models standing as land.
    {"MOASIBA", &ObjectMoasiba},
    {"MOASIBAF", &ObjectMoasiba},
    {"RAILOBJA", &ObjectRailObjA},
    {"MIFRAME", &ObjectMiFrame},
    {"MILIFT", &ObjectMiLift},
    {"MIBAR", &ObjectMiBar},
    {"MIWOOD", &ObjectMiWood},
    {"MIWOODY", &ObjectMiWoodY},
    // Spinners and drums.
    {"MOVENT", &SpinnerLoad},
    {"MOVENTF", &SpinnerLoad},
    {"MIMOCL", &SpinnerLoad},
    {"DRMCN", &DrumLoad},
    {"drmcun", &DrumLoad},
    {"PPSHED", &ShedLoad},
    // Walls, gravestones and things to carry.
    {"PUMWALL", &ObjectPumWall},
    {"PUMWALL_S", &ObjectPumWall},
    {"PUMSASI", &ObjectPumSasi},
    {"GRVSTONE", &GraveStoneLoad},
    {"PICPUM1", &CarryFruitLoad},
    {"PIC", &CarrySkullLoad},
    // The fire statue (stages 5 to 7).
    {"FIRZIZ", &FireStatueLoad},
};

}  // namespace

TaskCallback FindSceneryLoadFunction(const char* name) {
    if (name == nullptr) return nullptr;
    for (const SceneryLoad& e : kSceneryLoads)
        if (std::strcmp(e.name, name) == 0) return e.load;
    return nullptr;
}

TaskCallback FindSceneryOrObjectLoadFunction(const char* name) {
    const TaskCallback load = FindSceneryLoadFunction(name);
    return load != nullptr ? load : FindObjectLoadFunction(name);
}
