// The stages' take of a texture list from the data module: a sound list is
// handed back as it lies in the module; a missing one, one whose name count is
// out of the caller's bounds or whose names do not lie in the module is
// refused and said once.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "port/qtx_datadll.h"
#include "port/vx_texlist.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/stage_land.h"
#include "tests/support/stage_module_test.h"
#include "tools/fixture/module_model_writers.h"
#include "tools/fixture/pe_writer.h"

namespace {

using stagetest::Said;
using stagetest::SaidContaining;

// A word that is no loaded address: it lies outside any module image here.
constexpr uint32_t kOutside = 0x7FFF0000u;

class StageTexlistTakeTest : public stagetest::StageModuleTest {
protected:
    void TearDown() override {
        ReleaseDataModule();
        StageModuleTest::TearDown();
    }
    void Load(const fixture::PeDataModuleBuilder& b) {
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
};

TEST_F(StageTexlistTakeTest, ASoundListIsTheModulesOwnAndNothingIsSaid) {
    fixture::PeDataModuleBuilder b;
    b.Export("texlist_take_three", fixture::AddTexlist(b, {"tx_one", "tx_two", "tx_three"}));
    b.Export("texlist_take_empty", b.AddWords({0, 0}));  // no names, no entries
    Load(b);
    VxTexlist* list = TakeStageTexlist("tst", "texlist_take_three", "it draws untextured", 3, 3);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list, QTX_GetDataDllSymbol("texlist_take_three"));
    ASSERT_EQ(list->count, 3u);
    EXPECT_STREQ(static_cast<const char*>(list->textures[1].name), "tx_two");
    VxTexlist* empty = TakeStageTexlist("tst", "texlist_take_empty", "it draws untextured");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->count, 0u);
    EXPECT_TRUE(stagetest::DebugLines.empty());
}

TEST_F(StageTexlistTakeTest, AMissingListIsRefusedAndSaidOnceWithItsName) {
    fixture::PeDataModuleBuilder b;
    b.Export("texlist_take_other", fixture::AddTexlist(b, {"tx_one"}));
    Load(b);
    EXPECT_EQ(TakeStageTexlist("tst", "texlist_take_absent", "it draws untextured"), nullptr);
    EXPECT_EQ(TakeStageTexlist("tst", "texlist_take_absent", "it draws untextured"), nullptr);
    EXPECT_EQ(Said("tst: texlist_take_absent is not in the data module: it draws untextured\n"), 1);
    EXPECT_EQ(TakeStageTexlist("tst", nullptr, "it draws untextured"), nullptr);
}

// Each list is refused, said once as not fitting the module.
TEST_F(StageTexlistTakeTest, AListOutOfBoundsOrOutsideTheModuleIsRefusedAndSaidOnce) {
    fixture::PeDataModuleBuilder b;
    b.Export("texlist_take_short", fixture::AddTexlist(b, {"tx_one", "tx_two"}));
    b.Export("texlist_take_long", fixture::AddTexlist(b, {"tx_one", "tx_two", "tx_three", "tx_four", "tx_five"}));
    // Names that lie outside the module.
    const uint32_t outside = b.AddWords({kOutside, 1});
    b.Export("texlist_take_outside", outside);
    // A count whose names' size (12 bytes a name) wraps a 32-bit word to 8:
    // the names "start" at the list itself, 8 bytes that lie in the module.
    const uint32_t wraps = b.AddWords({0, 0x15555556u});
    b.SetPointer(wraps, wraps);
    b.Export("texlist_take_wraps", wraps);
    Load(b);
    struct Case {
        const char* name;
        uint32_t least, most;
    };
    const Case cases[] = {{"texlist_take_short", 3, 10},
                          {"texlist_take_long", 3, 4},
                          {"texlist_take_outside", 0, UINT32_MAX},
                          {"texlist_take_wraps", 0, UINT32_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TakeStageTexlist("tst", c.name, "it draws untextured", c.least, c.most), nullptr);
        EXPECT_EQ(TakeStageTexlist("tst", c.name, "it draws untextured", c.least, c.most), nullptr);
        EXPECT_EQ(Said(std::string("tst: ") + c.name + " does not fit the data module: it draws untextured\n"), 1);
    }
    EXPECT_EQ(SaidContaining("is not in the data module"), 0);
    // Within its bounds the short list is taken.
    EXPECT_NE(TakeStageTexlist("tst", "texlist_take_short", "it draws untextured", 2, 2), nullptr);
}

}  // namespace
