// The garden save file's read and check: the record at 12,352 of a read of
// 64,512 bytes, taken only when its scattered checksum matches.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "port/qtx_file.h"
#include "src/pomu/al_card.h"
#include "src/pomu/pomu_standins.h"
#include "support/resource_tree.h"
#include "tools/fixture/garden_save_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr const char* kFile = "resource/gd_PC/SAVEDATA/QELVINX__ALF";
constexpr size_t kTrailer = 51812;

fixture::GardenSaveFixture SampleGarden() {
    fixture::GardenSaveFixture garden;
    garden.Set32(12, 0x50);  // both gardens open
    garden.Set32(28, 17);    // birth counter
    for (size_t i = 0; i < 2048; ++i) garden.data[2660 + i] = uint8_t(i * 13);
    garden.data[51811] = 0x77;  // the last byte before the trailer
    return garden;
}

// The record as a successful check leaves it: checksum bytes and byte 51,815 zero.
Bytes Checked(const fixture::GardenSaveFixture& garden) {
    Bytes record = garden.Sealed();
    for (size_t at : {kTrailer + 0, kTrailer + 2, kTrailer + 3, kTrailer + 5, kTrailer + 7}) record[at] = 0;
    return record;
}

class GardenSave : public ::testing::Test {
protected:
    void SetUp() override {
        current.assign(kGardenSaveSize, 0xEE);
        AL_GardenSaveAllowed = 7;
    }
    testtree::ResourceTree tree;
    Bytes current;
};

TEST_F(GardenSave, FilesAreTakenOnlyWhenComplete) {
    const fixture::GardenSaveFixture garden = SampleGarden();
    const Bytes valid = fixture::PackGardenSaveFile(garden, fixture::GardenFileVariant::Valid);
    ASSERT_EQ(valid.size(), 65536u);
    struct Case {
        const char* what;
        Bytes file;
        GardenLoad result;
    };
    Bytes recordOnly = valid;
    recordOnly.resize(12352 + 51820);  // shorter than a read: the rest reads as zero
    const Case cases[] = {
        {"valid", valid, GardenLoad::kLoaded},
        {"record only", recordOnly, GardenLoad::kLoaded},
        {"checksum off by one", fixture::PackGardenSaveFile(garden, fixture::GardenFileVariant::BadChecksum),
         GardenLoad::kBadChecksum},
        {"garden edited", fixture::PackGardenSaveFile(garden, fixture::GardenFileVariant::GardenEdited),
         GardenLoad::kBadChecksum},
        {"truncated inside the record", fixture::PackGardenSaveFile(garden, fixture::GardenFileVariant::Truncated),
         GardenLoad::kBadChecksum},
        {"empty", Bytes{}, GardenLoad::kMissing},  // what a failed first write leaves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        tree.Write(kFile, c.file);
        QTX_FlushPathCache();
        EXPECT_EQ(AL_ReadGardenSave(current.data()), c.result);
        if (c.result == GardenLoad::kLoaded) {
            EXPECT_EQ(AL_GardenSaveAllowed, 1);
            EXPECT_EQ(current, Checked(garden));
        } else if (c.result == GardenLoad::kMissing) {
            // Nothing was saved: the caller makes the file anew.
            EXPECT_EQ(AL_GardenSaveAllowed, 7);
            EXPECT_EQ(current, Bytes(kGardenSaveSize, 0xEE));
        } else {
            // A refused garden leaves the caller's buffer and forbids saving over the file.
            EXPECT_EQ(AL_GardenSaveAllowed, 0);
            EXPECT_EQ(current, Bytes(kGardenSaveSize, 0xEE));
        }
    }
}

TEST_F(GardenSave, MissingFileIsReportedAndNothingChanges) {
    EXPECT_EQ(AL_ReadGardenSave(current.data()), GardenLoad::kMissing);
    EXPECT_EQ(current, Bytes(kGardenSaveSize, 0xEE));
    EXPECT_EQ(AL_GardenSaveAllowed, 7);
    // The slot read itself fails and records the port's code.
    EXPECT_EQ(AL_CardRead(0, current.data()), 0);
    EXPECT_EQ(AL_CardSlots[0].lastResult, -4);
    EXPECT_EQ(AL_CardRead(2, current.data()), 0);
    EXPECT_EQ(AL_CardRead(-1, current.data()), 0);
}

TEST_F(GardenSave, ACardReadCopiesTheRecordAtItsOffsetOfAnyFile) {
    // Bytes past 64,512 are not read: a longer file gives its record all the same.
    Bytes file(70000, 0);
    for (size_t i = 0; i < file.size(); ++i) file[i] = uint8_t(i % 251);
    tree.Write(kFile, file);
    QTX_FlushPathCache();
    ASSERT_EQ(AL_CardRead(1, current.data()), 1);
    EXPECT_EQ(0, std::memcmp(current.data(), file.data() + 12352, kGardenSaveSize));
    EXPECT_EQ(AL_CardSlots[1].lastResult, 0);
    EXPECT_EQ(AL_CardSlots[1].dataSize, int32_t(kGardenSaveSize));
}

TEST_F(GardenSave, SealingStoresTheChecksumScatteredAndTheCheckFindsIt) {
    const fixture::GardenSaveFixture garden = SampleGarden();
    Bytes record = garden.data;
    crt::srand(99);
    AL_WriteGardenCrc(record.data());
    // The checksum of the sealed record with the five bytes zero (fillers kept),
    // computed by the writer.
    Bytes zeroed = record;
    for (size_t at : {kTrailer + 0, kTrailer + 2, kTrailer + 3, kTrailer + 5, kTrailer + 7}) zeroed[at] = 0;
    const uint32_t c = fixture::GardenChecksum(zeroed.data(), zeroed.size());
    EXPECT_EQ(record[kTrailer + 5], uint8_t(c));
    EXPECT_EQ(record[kTrailer + 0], uint8_t(c >> 8));
    EXPECT_EQ(record[kTrailer + 7], uint8_t(c >> 16));
    EXPECT_EQ(record[kTrailer + 2], uint8_t(c >> 24));
    // Filler bytes come from the game's generator, in order 51,813, 51,816, 51,818, 51,815.
    crt::srand(99);
    for (size_t at : {kTrailer + 1, kTrailer + 4, kTrailer + 6, kTrailer + 3}) {
        const uint8_t expected = uint8_t(int(float(crt::rand()) / 32768.0f * 255.9999f));
        EXPECT_EQ(record[at], expected) << at;
    }
    Bytes checked = record;
    EXPECT_EQ(AL_CheckGardenCrc(checked.data()), 1);
    for (size_t at : {kTrailer + 0, kTrailer + 2, kTrailer + 3, kTrailer + 5, kTrailer + 7}) EXPECT_EQ(checked[at], 0);
    // One bit anywhere, filler bytes aside, breaks it.
    for (size_t at : {size_t(0), size_t(4096), size_t(51811), kTrailer + 7}) {
        Bytes edited = record;
        edited[at] ^= 0x10;
        EXPECT_EQ(AL_CheckGardenCrc(edited.data()), 0) << at;
    }
    Bytes filler = record;
    filler[kTrailer + 1] ^= 0xFF;
    EXPECT_EQ(AL_CheckGardenCrc(filler.data()), 0);  // the filler bytes are covered too
}

}  // namespace
