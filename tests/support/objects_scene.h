// Shared set-up of the tests of stage 7's own objects (the wheel, the cart,
// the torch, the kiln, the board, the door panel and the sign): the solid
// scenery's scene (land buffers, a stand-in player 0, placements as the
// placement manager makes them) on stage 7, with the objects' stage data
// supplied by the test through Stg07ObjectDataOverride.
#pragma once
#include <gtest/gtest.h>

#include "src/kernel/game_flow.h"
#include "src/stg07/objects_data.h"
#include "tests/support/scenery_scene.h"

namespace objectstest {

class Stage7ObjectScene : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        for (auto& o : Stg07ObjectDataOverride) o = nullptr;
        SceneryScene::SetUp();
        CurrentStage = 7;
    }
    void TearDown() override {
        for (auto& o : Stg07ObjectDataOverride) o = nullptr;
        SceneryScene::TearDown();
    }
    void Supply(Stg07ObjectItem item, const void* record) { Stg07ObjectDataOverride[int(item)] = record; }
};

}  // namespace objectstest
