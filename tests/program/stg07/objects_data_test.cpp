// Stage 7's objects' stage data read from a data module as the fixture
// builder writes it: the names; every object takes its records (solid copies
// entered, models drawn, the cart's seven pieces, the board's three
// pictures); records that do not fit the module refused; a missing record
// said once per data module and the object drawn as a plain box.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_texlist.h"
#include "src/kernel/stage_data.h"
#include "src/stg07/cart_torch.h"
#include "src/stg07/kiln_board.h"
#include "src/stg07/objects_data.h"
#include "src/stg07/wheel.h"
#include "tests/support/debug_lines.h"
#include "tests/support/objects_scene.h"
#include "tools/fixture/byte_writer.h"
#include "tools/fixture/module_model_writers.h"
#include "tools/fixture/objects_stage7_data.h"
#include "tools/fixture/pe_writer.h"

namespace {

using objectstest::Stage7ObjectScene;

class ObjectsDataModuleTest : public Stage7ObjectScene {
protected:
    void SetUp() override {
        Stage7ObjectScene::SetUp();
        stagetest::DebugLines.clear();
        win::SetDebugOutputSink(&stagetest::CaptureDebugLine, nullptr);
    }
    void TearDown() override {
        win::SetDebugOutputSink(nullptr, nullptr);
        FreeEverything();
        ReleaseDataModule();
        Stage7ObjectScene::TearDown();
    }
    void LoadModule(const fixture::PeDataModuleBuilder& b) {
        ReleaseDataModule();
        const std::vector<uint8_t> image = b.Build();
        std::filesystem::create_directories("resource/gd_PC/DLL/Win32");
        std::ofstream("resource/gd_PC/DLL/Win32/Data_DLL.dll", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        ASSERT_EQ(LoadDataModule(), 1);
    }
};

TEST_F(ObjectsDataModuleTest, Names) {
    EXPECT_STREQ(Stg07ObjectDataName(Stg07ObjectItem::WheelFrameSolid), "korvaleStg07WheelFrameSolid");
    EXPECT_STREQ(Stg07ObjectDataName(Stg07ObjectItem::TorchFlameTexlist), "korvaleStg07TorchFlameTexlist");
    EXPECT_STREQ(Stg07ObjectDataName(Stg07ObjectItem::SignTexlist), "korvaleStg07SignTexlist");
    EXPECT_EQ(Stg07ObjectDataName(Stg07ObjectItem(kStg07ObjectItemCount)), nullptr);
}

// With the fixture's records every object is solid where it should be and
// draws its models; the cart holds its seven pieces, the board its three
// pictures; nothing is said missing.
TEST_F(ObjectsDataModuleTest, ObjectsTakeTheRecords) {
    fixture::PeDataModuleBuilder b;
    fixture::AddStage7OwnObjectData(b);
    LoadModule(b);
    Task* wheel = Place(&MitoolLoad, {0, 0, 0});
    Task* cart = Place(&MitruckLoad, {200, 0, 0});
    Task* torch = Place(&MilumpLoad, {-200, 0, 0});
    Task* kiln = Place(&MikilnLoad, {0, 0, 200});
    Task* board = Place(&MiinfoLoad, {0, 0, -200});
    Task* door = Place(&CmdoorLoad, {200, 0, 200});
    Task* sign = Place(&SignLoad, {-200, 0, 200});
    Step();
    Step();
    EXPECT_NE(EntryOf(wheel), nullptr);
    ASSERT_NE(wheel->child, nullptr);
    EXPECT_NE(EntryOf(wheel->child), nullptr);
    // The wheel's copy stands at its node's place, 64 ahead.
    EXPECT_NEAR(MitoolRecordOf(wheel->child)->copy.pos[2], 64.0f, 1e-4);
    const MitruckWork* c = MitruckWorkOf(cart);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(EntryOf(cart), nullptr);
    EXPECT_NE(c->model, nullptr);
    EXPECT_NE(c->texlist, nullptr);
    EXPECT_EQ(c->pieceCount, 7);
    EXPECT_NE(c->pieces, nullptr);
    EXPECT_NE(torch->velocityWork, nullptr);
    EXPECT_NE(torch->auxWork, nullptr);
    EXPECT_EQ(torch->userWork, nullptr);  // the flame list is not in this module
    const auto* k = reinterpret_cast<const MikilnWork*>(kiln->velocityWork);
    ASSERT_NE(k, nullptr);
    EXPECT_NE(EntryOf(kiln), nullptr);
    EXPECT_NE(k->body, nullptr);
    ASSERT_NE(k->door, nullptr);
    EXPECT_NEAR(k->door->pos[2], 19.99f, 1e-4);
    const auto* w = reinterpret_cast<const MiinfoWork*>(board->velocityWork);
    ASSERT_NE(w, nullptr);
    EXPECT_NE(EntryOf(board), nullptr);
    EXPECT_NE(w->picture, nullptr);
    ASSERT_NE(w->pictures, nullptr);
    EXPECT_EQ(w->pictures->count, 3u);
    EXPECT_NE(w->frame, nullptr);
    EXPECT_NE(door->velocityWork, nullptr);
    EXPECT_NE(sign->velocityWork, nullptr);
    EXPECT_NE(sign->display, nullptr);
    EXPECT_EQ(stagetest::SaidContaining("stage 7: korvaleStg07"), 1);  // the flame list only
    EXPECT_EQ(stagetest::SaidContaining("stage 7: korvaleStg07TorchFlameTexlist"), 1);
}

// A texture list whose count runs past the module, or a flame list of fewer
// than sixteen frames, or a piece table of more rows than the module holds,
// is refused.
TEST_F(ObjectsDataModuleTest, RecordsThatDoNotFitRefused) {
    fixture::PeDataModuleBuilder b;
    const uint32_t list = fixture::AddTexlist(b, {"a", "b"});
    fixture::PutLe32(b.Data(), list + 4, 0x7FFFFFFFu);
    b.Export(Stg07ObjectDataName(Stg07ObjectItem::CartTexlist), list);
    b.Export(Stg07ObjectDataName(Stg07ObjectItem::TorchFlameTexlist), fixture::AddTexlist(b, {"a", "b", "c"}));
    b.Export(Stg07ObjectDataName(Stg07ObjectItem::BoardPictureTexlist), fixture::AddTexlist(b, {"a", "b"}));
    b.Export(Stg07ObjectDataName(Stg07ObjectItem::CartPieces), b.AddWords({40, 0, 0}));
    LoadModule(b);
    EXPECT_EQ(Stg07ObjectTexlist(Stg07ObjectItem::CartTexlist), nullptr);
    EXPECT_EQ(Stg07ObjectTexlist(Stg07ObjectItem::TorchFlameTexlist, 16), nullptr);
    EXPECT_NE(Stg07ObjectTexlist(Stg07ObjectItem::TorchFlameTexlist, 3), nullptr);
    EXPECT_EQ(Stg07ObjectTexlist(Stg07ObjectItem::BoardPictureTexlist, 3), nullptr);
    int32_t count = -1;
    EXPECT_EQ(Stg07ObjectPieces(Stg07ObjectItem::CartPieces, &count), nullptr);
    EXPECT_EQ(count, 0);
}

// A record the module lacks is said once for each data module loaded, however
// often it is asked for.
TEST_F(ObjectsDataModuleTest, MissingRecordSaidOncePerModule) {
    fixture::PeDataModuleBuilder b;
    b.AddWords({0});
    LoadModule(b);
    for (int i = 0; i < 3; ++i) Place(&MitruckLoad, {float(i) * 50.0f, 0, 0});
    Step();
    EXPECT_EQ(stagetest::SaidContaining("stage 7: korvaleStg07CartModel"), 1);
    EXPECT_EQ(stagetest::SaidContaining("stage 7: korvaleStg07CartSolid"), 1);
    LoadModule(b);
    Place(&MitruckLoad, {200, 0, 0});
    Step();
    EXPECT_EQ(stagetest::SaidContaining("stage 7: korvaleStg07CartModel"), 2);
}

}  // namespace
