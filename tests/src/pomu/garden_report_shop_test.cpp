// The exit report's shop record: the banked rings, the stock of the current
// garden buffer (its stored length and entries), its renewal time, the
// pending deliveries and the first four hatched creatures' illness bytes;
// stored counts past the record's 32 stock entries and 5 deliveries are
// printed as they stand while the entries listed stop at the record's end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "src/pomu/al_counter.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/garden_report.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"

namespace {

class GardenReportShopTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGardenStandIns();
        selector_ = AL_GardenSelector;
        AL_GardenSelector = 0;
        std::memcpy(saved_, GardenSaveData, sizeof saved_);
        std::memset(GardenSaveData, 0, sizeof saved_);
        rings_ = *AL_RingTotal();
        *AL_RingTotal() = 0;
        ran_ = AL_GardenRan;
        AL_GardenRan = 1;
    }
    void TearDown() override {
        AL_GardenRan = ran_;
        *AL_RingTotal() = rings_;
        std::memcpy(GardenSaveData, saved_, sizeof saved_);
        AL_GardenSelector = selector_;
    }
    static GardenRecord& Garden() { return *AL_GetCurrentGarden(); }
    static void Hatch(int slot, int32_t serial, const int8_t (&illness)[6]) {
        PomuData& d = Garden().slots[slot].data;
        d.kind = kPomuKindChild;
        d.serial = serial;
        std::memcpy(d.condition, illness, sizeof illness);
    }
    static std::string Shop() {
        GardenExitReport report{};
        EXPECT_TRUE(AL_GardenExitReport(&report));
        return report.shop;
    }
    uint8_t saved_[kGardenSaveSize] = {};
    int32_t selector_ = 0;
    uint32_t rings_ = 0;
    uint8_t ran_ = 0;
};

TEST_F(GardenReportShopTest, ListsRingsStockRenewalDeliveriesAndIllnessBytes) {
    *AL_RingTotal() = 2880;
    GardenRecord& g = Garden();
    g.shopValueA = 3;
    g.shopValueB = 23828;
    const uint8_t stock[] = {1, 2, 3, 5, 9, 3};
    std::memcpy(g.shopData, stock, sizeof stock);
    g.pendingCount = 2;
    g.pending[0] = {3, 8};
    g.pending[1] = {9, 3};
    Hatch(0, 900, {0, 0, 100, 0, 0, 0});
    // An egg (kind 1) is not a hatched creature.
    g.slots[1].data.kind = 1;
    Hatch(2, 901, {-100, 0, 0, 0, 0, 127});
    EXPECT_EQ(Shop(), "2880/3:1.2,3.5,9.3/23828/2:3.8,9.3/900:000064000000,901:9C000000007F");
}

TEST_F(GardenReportShopTest, EmptyListsShowADash) { EXPECT_EQ(Shop(), "0/0:-/0/0:-/-"); }

TEST_F(GardenReportShopTest, StoredCountsPastTheRecordListOnlyItsEntriesAndFourCreatures) {
    GardenRecord& g = Garden();
    g.shopValueA = 40;
    for (int i = 0; i < 32; ++i) {
        g.shopData[2 * i] = 7;
        g.shopData[2 * i + 1] = uint8_t(i);
    }
    g.pendingCount = 9;
    for (GardenPendingItem& p : g.pending) p = {1, 2};
    for (int slot = 0; slot < 6; ++slot) Hatch(slot, 100 + slot, {0, 0, 0, 0, 0, 0});
    std::string want = "0/40:";
    for (int i = 0; i < 32; ++i) want += (i == 0 ? "7." : ",7.") + std::to_string(i);
    want += "/0/9:1.2,1.2,1.2,1.2,1.2/100:000000000000,101:000000000000,102:000000000000,103:000000000000";
    EXPECT_EQ(Shop(), want);
}

}  // namespace
