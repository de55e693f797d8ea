// The garden record taken by name from the data folder (the confirm-load's
// test switch): its size and checksum check, the validation pass, then the
// uses that index with saved values: the restore of the neutral garden's
// items and trees, a second of the items' own steps, and the creature lists.
// Framing (tools/fixture/fuzz_corpus_event.h): u8 flags (bit 0: the record is
// sealed with its checksum before it is written, so that the validation pass
// and the uses are reached), then the file.
#include <cstring>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "src/kernel/kernel_hooks.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/pomu/al_card.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_population.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzz::EnterScratchGameDir();
    std::vector<uint8_t> file(data + 1, data + size);
    if ((data[0] & 1) != 0 && file.size() == kGardenSaveSize) AL_WriteGardenCrc(file.data());
    fuzz::WriteDataFile("garden_fuzz.bin", file.data(), file.size());
    AL_GardenSelector = 0;
    std::memset(AL_GetCurrentGarden(), 0, kGardenSaveSize);
    if (AL_LoadGardenDataFromTree("garden_fuzz.bin") == 0) return 0;
    // The stand-in items and trees are tasks with an object work: their free
    // reaches the collision layer as in the game.
    if (GameHooks.freeCollision == nullptr) GameHooks.freeCollision = &CollisionFree;
    ALW_ClearAll();
    AL_CurrentArea = kAreaNeutralGarden;
    AL_RestoreGardenObjects();
    // The restored items and trees run a second on their saved kinds, bites,
    // stages, water and fruit.
    for (int frame = 0; frame < 60; ++frame)
        for (int32_t category : {kAlwAnimal, kAlwFruit, kAlwSeed, kAlwHat, kAlwPlot})
            for (int32_t i = 0; i < ALW_Capacity(category); ++i) {
                Task* t = ALW_EntryAt(category, i)->task;
                if (t != nullptr && t->exec != nullptr) t->exec(t);
            }
    AL_StoreGardenData();
    for (int32_t mode = 0; mode < 4; ++mode) AL_BuildCreatureLists(mode);
    AL_CountAllCreatures();
    AL_CountSavedItems(3);
    FreeAllTasks();
    ALW_ClearAll();
    AL_CurrentArea = kAreaNone;
    return 0;
}
