// The kart kinds' rows and tables: the specialInfo rows, the special karts a
// variant byte chooses (model, textures, parameters, exParam row, sound pair),
// the kart model package into row 8 (with and without textures, damaged
// packages refused), and the texture table's swaps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/byte_order.h"
#include "port/qtx_datadll.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/cart/kart.h"
#include "src/cart/kart_mode.h"
#include "src/frontend/advertise.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "tests/support/model_scene.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/prs_compress.h"
#include "tools/fixture/sample_kart.h"

namespace {

// The data offset of an exported module symbol's pointer word `index`, read
// as the loaded address it holds.
const void* ModelsModulePointer(const char* symbol, int index) {
    const auto* words = static_cast<const uint8_t*>(QTX_GetDataDllSymbol(symbol));
    if (words == nullptr) return nullptr;
    return reinterpret_cast<const void*>(uintptr_t(byte_order::ReadLe32(words + 4 * index)));
}

class KartModelsTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        fixture::PeDataModuleBuilder module;
        fixture::ClearKartTextureEntries();
        fixture::WriteSampleKartTables(module);
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", module.Build());
        ASSERT_EQ(LoadDataModule(), 1);
        KartMode = KartModeGlobals{};
        KartMode.playerCount = 1;
        KartMode.courseType = 2;
        PlayerCharacter[0] = PlayerCharacter[1] = 0;
        KartVariantBytes[0] = KartVariantBytes[1] = 0;
    }
    void TearDown() override {
        FreeKartPackage();
        ReleaseKartModels();
        FreeAllTasks();
        SweepDeferredFree(1);
        ReleaseDataModule();
        KartMode = KartModeGlobals{};
        KartVariantBytes[0] = KartVariantBytes[1] = 0;
        ModelScene::TearDown();
    }

    testtree::ResourceTree tree_;
};

TEST_F(KartModelsTest, TheRowsComeFromSpecialInfoAndRowEightStartsEmpty) {
    LoadKartRows();
    const auto* info = static_cast<const uint8_t*>(QTX_GetDataDllSymbol("specialInfo"));
    ASSERT_NE(info, nullptr);
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(KartModelRows[k].model.word(), byte_order::ReadLe32(info + 28 * k + 4));
        EXPECT_NE(KartModelRows[k].model, nullptr);
    }
    EXPECT_EQ(KartModelRows[8].marker, -1);
    EXPECT_EQ(KartModelRows[8].model, nullptr);
    // The character sound pairs of kinds 0-8.
    const int32_t pairs[9][2] = {{8, 9}, {6, 7}, {0, 1}, {4, 5}, {8, 9}, {10, 11}, {2, 3}, {6, 7}, {0, 1}};
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(KartSoundPairs[k][0], pairs[k][0]);
        EXPECT_EQ(KartSoundPairs[k][1], pairs[k][1]);
    }
}

struct ModelsSpecialCase {
    int8_t character;
    uint8_t variant;
    int32_t kind;
    int model;  // exModels index
    int32_t pair[2];
};

TEST_F(KartModelsTest, AVariantByteSwapsInItsSpecialKart) {
    const ModelsSpecialCase cases[] = {
        {2, 0x82, 4, 1, {-1, -1}}, {3, 0x83, 5, 4, {10, 11}}, {0, 0x80, 2, 0, {0, 1}},
        {1, 0x81, 6, 3, {2, 3}},   {4, 0x84, 3, 2, {4, 5}},   {5, 0x85, 7, 5, {-1, -1}},
    };
    const auto* special = static_cast<VxTexlist*>(QTX_GetDataDllSymbol("texlist_kartExModel_cartSpecial"));
    for (const ModelsSpecialCase& c : cases) {
        SCOPED_TRACE(int(c.variant));
        PlayerCharacter[0] = c.character;
        KartVariantBytes[0] = c.variant;
        LoadKartRows();
        LoadKartModels();
        const KartModelRow& row = KartModelRows[c.kind];
        EXPECT_EQ(row.model.get(), ModelsModulePointer("exModels", c.model));
        EXPECT_EQ(row.lowModel.get(), ModelsModulePointer("exModels", c.model));
        EXPECT_EQ(row.texlist.get(), special);
        EXPECT_EQ(row.detailed, 0);
        EXPECT_EQ(KartSoundPairs[c.kind][0], c.pair[0]);
        EXPECT_EQ(KartSoundPairs[c.kind][1], c.pair[1]);
        // The exParamSpecial row of the kind: finish voice 1730 + kind in the sample tables.
        EXPECT_EQ(KartExParams[c.kind][2], 1730 + c.kind);
        EXPECT_EQ(0, std::memcmp(&KartParamRows[c.kind], &KartSpecialParamRows[c.kind - 2], sizeof(KartParams)));
        ReleaseKartModels();
    }
    // Character 2's special kart of kind 4 drives with P3 14 and P4 0.15.
    PlayerCharacter[0] = 2;
    KartVariantBytes[0] = 0x82;
    LoadKartRows();
    LoadKartModels();
    EXPECT_FLOAT_EQ(KartParamRows[4].topSpeed, 14.0f);
    EXPECT_FLOAT_EQ(KartParamRows[4].gravity, 0.15f);
    // A standard byte keeps the standard row.
    ReleaseKartModels();
    KartVariantBytes[0] = 0x02;
    LoadKartRows();
    LoadKartModels();
    EXPECT_EQ(KartModelRows[4].model.get(), ModelsModulePointer("specialInfo", 7 * 4 + 1));
    EXPECT_EQ(KartExParams[4][2], 1704);
}

TEST_F(KartModelsTest, TwoPlayersWithDifferentSpecialsBothSwap) {
    KartMode.playerCount = 2;
    KartVariantBytes[0] = 0x82;  // kind 4
    KartVariantBytes[1] = 0x85;  // kind 7
    LoadKartRows();
    LoadKartModels();
    EXPECT_EQ(KartModelRows[4].model.get(), ModelsModulePointer("exModels", 1));
    EXPECT_EQ(KartModelRows[7].model.get(), ModelsModulePointer("exModels", 5));
    EXPECT_EQ(KartModelRows[3].model.get(), ModelsModulePointer("specialInfo", 3 * 7 + 1));
}

TEST_F(KartModelsTest, APackageLoadsIntoRowEight) {
    LoadKartRows();
    std::vector<uint8_t> image = fixture::SampleKartPackage(true);
    ASSERT_EQ(LoadKartPackageImage(image.data(), image.size()), 1);
    const KartModelRow& row = KartModelRows[8];
    EXPECT_EQ(row.marker, 8);
    ASSERT_NE(row.model, nullptr);
    // The tree was relocated against its block and turned to host order: the
    // root's child is the node at height 3.
    ASSERT_NE(row.model->child, nullptr);
    EXPECT_FLOAT_EQ(row.model->child->pos[1], 3.0f);
    ASSERT_NE(row.texlist, nullptr);
    EXPECT_EQ(row.texlist->count, 2u);
    EXPECT_STREQ(static_cast<const char*>(row.texlist->textures[1].name.get()), "kpack_b");
    FreeKartPackage();
    EXPECT_EQ(KartModelRows[8].marker, -1);

    // Without textures: a null list, and still a success.
    image = fixture::SampleKartPackage(false);
    ASSERT_EQ(LoadKartPackageImage(image.data(), image.size()), 1);
    EXPECT_EQ(KartModelRows[8].marker, 8);
    EXPECT_EQ(KartModelRows[8].texlist, nullptr);
    EXPECT_NE(KartModelRows[8].model, nullptr);
}

TEST_F(KartModelsTest, APackageFileIsReadByItsPlainName) {
    tree_.WriteData("kartpack.prs", PrsCompress(fixture::SampleKartPackage(true)));
    EXPECT_EQ(LoadKartPackage("kartpack.prs"), 1);
    EXPECT_EQ(KartModelRows[8].marker, 8);
    FreeKartPackage();
    EXPECT_EQ(LoadKartPackage("missing.prs"), 0);
    EXPECT_EQ(KartModelRows[8].marker, -1);
    tree_.Write("kartpack.prs", PrsCompress(fixture::SampleKartPackage(true)));
    EXPECT_EQ(LoadKartPackage("..\\..\\kartpack.prs"), 0);
    EXPECT_EQ(KartModelRows[8].marker, -1);
}

TEST_F(KartModelsTest, DamagedPackagesAreRefusedAndLeaveRowEightEmpty) {
    LoadKartRows();
    SweepDeferredFree(1);
    const size_t blocks = GameBlocksHeld();
    const std::vector<std::vector<uint8_t>> damaged = fixture::DamagedKartPackages();
    ASSERT_GE(damaged.size(), 6u);
    for (size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        std::vector<uint8_t> image = damaged[i];
        EXPECT_EQ(LoadKartPackageImage(image.data(), image.size()), 0);
        EXPECT_EQ(KartModelRows[8].marker, -1);
        EXPECT_EQ(KartModelRows[8].model, nullptr);
        EXPECT_EQ(KartModelRows[8].texlist, nullptr);
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), blocks);
    }
    // Past the expansion bound.
    std::vector<uint8_t> huge(kKartPackageMaxBytes + 4, 0);
    EXPECT_EQ(LoadKartPackageImage(huge.data(), huge.size()), 0);
}

TEST_F(KartModelsTest, TheTextureTableSetsTheTaggedIdsKeepingTheirFlagBits) {
    // Static: the table's references hold addresses below 4 GiB.
    static uint16_t ids[3];
    static int model, other;
    static KartPlistEntry entries[3], otherEntries[1];
    static KartPlistRow table[3];
    ids[0] = 0xC00F;
    ids[1] = 0x0010;
    ids[2] = 0x4011;
    entries[0] = {72, &ids[0]};
    entries[1] = {39, &ids[1]};
    entries[2] = {72, &ids[2]};
    otherEntries[0] = {72, &ids[1]};
    table[0] = {&model, 3, entries};
    table[1] = {&other, 1, otherEntries};
    table[2] = {nullptr, 0, nullptr};
    EXPECT_EQ(SetModelTexture(table, 70, &model, 72), 2);
    EXPECT_EQ(ids[0], 0xC000 | 70);
    EXPECT_EQ(ids[1], 0x0010);
    EXPECT_EQ(ids[2], 0x4000 | 70);
    EXPECT_EQ(SetModelTexture(table, 15, &model, 5), 0);
    EXPECT_EQ(SetModelTexture(table, 15, &other, 72), 1);
    EXPECT_EQ(ids[1], 15);
}

}  // namespace
