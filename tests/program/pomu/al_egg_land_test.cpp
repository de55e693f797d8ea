// The egg on generated land: an egg rolling into a wall faster than 0.8
// breaks open at once (the child jumps out with the egg's speed and 1.0
// upward, the rough personality nudges, the shell thrown), a slower one rolls
// back, lies still and rests again.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/land/c_colli.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_egg.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "support/land_scene.h"

namespace {

using namespace landtest;

class EggLandTest : public LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        ALW_ClearAll();
        AL_GardenSelector = 0;
        AL_ClearItemList(kAlwHat);
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        player_ = ObjectWork{};
        PlayerObjectWorks[0] = &player_;
        AL_ResetLifeCounts();
    }
    void TearDown() override {
        FreeAllTasks();
        ALW_ClearAll();
        PlayerObjectWorks[0] = nullptr;
        AL_CurrentArea = AL_NextArea = kAreaNone;
        LandTestBase::TearDown();
    }
    static Task* FirstCreature() {
        for (Task* head : TaskLevelHeads) {
            if (head == nullptr) continue;
            Task* t = head;
            do {
                if (t->exec == POMU) return t;
                t = t->next;
            } while (t != nullptr && t != head);
        }
        return nullptr;
    }
    ObjectWork player_{};
};

TEST_F(EggLandTest, AnEggHittingAWallFasterThanPointEightBreaksOpen) {
    // A floor at y = 0 up to the wall at x = 50, which faces the egg.
    ASSERT_NE(StartScene(RunToWallScene(50.0f, 300.0f)), nullptr);
    struct Row {
        const char* what;
        float speed;
        bool breaks;
    } rows[] = {
        {"fast", 1.5f, true},
        {"slow", 0.5f, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FreeObjectTasks();  // the land manager stays
        ALW_ClearAll();
        AL_ResetLifeCounts();
        const VxVector at = {40.0f, 1.0f, 0.0f};
        Task* egg = AL_CreateEgg(nullptr, nullptr, 0, &at, kEggFromSave);
        ASSERT_NE(egg, nullptr);
        uint8_t* genes = reinterpret_cast<uint8_t*>(&PomuWorkOf(egg)->data->genes);
        for (int g = 118; g <= 121; ++g) genes[g] = 2;
        PomuData* data = PomuWorkOf(egg)->data;
        for (int i = 0; i < 20; ++i) egg->exec(egg);  // settles on the floor
        // A push starts it rolling toward the wall.
        egg->objectWork->collision->flags |= kCollisionPushed;
        egg->exec(egg);
        ASSERT_EQ(egg->objectWork->action, kEggRolling);
        MoveWork* m = GetMoveWork(egg);
        m->velocity = {row.speed, 0.0f, 0.0f};
        int frames = 0;
        while (egg->objectWork->action == kEggRolling && frames < 400) {
            egg->exec(egg);
            ++frames;
        }
        if (row.breaks) {
            EXPECT_EQ(egg->objectWork->action, kEggBroken);
            EXPECT_LT(frames, 15);
            Task* child = FirstCreature();
            ASSERT_NE(child, nullptr);
            EXPECT_EQ(PomuWorkOf(child)->data, data);
            EXPECT_EQ(data->kind, kPomuKindChild);
            // The child leaves upward: the egg's speed there and 1.0 more.
            EXPECT_GT(GetMoveWork(child)->velocity.y, 0.9f);
            EXPECT_EQ(genes[118], 1);
            EXPECT_EQ(genes[119], 1);
            EXPECT_EQ(genes[120], 3);
            EXPECT_EQ(genes[121], 3);
            EXPECT_EQ(ALW_Count(kAlwHat), 1);
            EXPECT_EQ(AL_GardenLifeCounts.hatched, 1);
            // It falls back, and once slower than 0.3 on the ground it is an empty shell.
            int settle = 0;
            while (egg->objectWork->action == kEggBroken && settle < 600) {
                egg->exec(egg);
                ++settle;
            }
            EXPECT_EQ(egg->objectWork->action, kEggEmptyShell);
        } else {
            EXPECT_EQ(egg->objectWork->action, kEggRest);
            EXPECT_EQ(FirstCreature(), nullptr);
            for (int g = 118; g <= 121; ++g) EXPECT_EQ(genes[g], 2);
            EXPECT_LT(egg->objectWork->pos.x, 50.0f);
        }
    }
}

}  // namespace
