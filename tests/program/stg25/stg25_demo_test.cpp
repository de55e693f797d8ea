// The digger's demo on the sample tree's stage 25, through the game's frame
// step: it walks up to the chest in front of the start and smashes it with
// its spin attack into the chest's eight pieces, then walks on through the
// place where the chest stood.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "src/kernel/game_flow.h"
#include "src/object/crash3d.h"
#include "src/object/set.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_session.h"
#include "src/stagecommon/o_treasure.h"
#include "src/kernel/task.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage25.h"

namespace {

class Stg25DemoTest : public sampletest::SampleTreeScene {
protected:
    void TearDown() override {
        EndStageSession();
        UnloadStageMode();
        ResetStageSession();
        FreeAllTasks();
        SampleTreeScene::TearDown();
    }
};

Task* FindChest() {
    Task* first = TaskLevelHeads[2];
    if (first == nullptr) return nullptr;
    Task* t = first;
    do {
        if (t->objectWork != nullptr && t->setEntry != nullptr && t->name != nullptr &&
            std::strncmp(t->name, "TREASURE", 8) == 0)
            return t;
        t = t->next;
    } while (t != nullptr && t != first);
    return nullptr;
}

TEST_F(Stg25DemoTest, TheDiggerSmashesTheChestAndWalksOnThroughItsPlace) {
    ASSERT_TRUE(StartStageDemo("stg25", 25, fixture::kStage25DemoCharacter));
    SetObjectSlot* chestSlot = nullptr;
    int smashedAt = -1;
    size_t piecesAtSmash = 0;
    const stagetest::UndrawnFrames undrawn;
    for (int step = 0; step < fixture::kStage25DemoFrames; ++step) {
        Task* before = FindChest();
        if (before != nullptr) chestSlot = before->setEntry;
        stagetest::StageFrame();
        if (smashedAt < 0 && chestSlot != nullptr && chestSlot->savedByte == 1) {
            smashedAt = step;
            for (const CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next) ++piecesAtSmash;
        }
    }
    ASSERT_NE(chestSlot, nullptr) << "the chest was never placed";
    // Smashed by the spin (after the walk and the stick's circles), into
    // the chest's eight pieces; its placement stays smashed.
    EXPECT_GE(smashedAt, fixture::kStage25DemoStand + fixture::kStage25DemoWalk + fixture::kStage25DemoCircle);
    EXPECT_EQ(piecesAtSmash, size_t(kTreasureKind.pieces));
    EXPECT_EQ(FindChest(), nullptr);
    // The digger walked on through the chest's place.
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    EXPECT_GT(PlayerObjectWorks[0]->pos.x, fixture::kStage25DemoPastChestX);
}

}  // namespace
