// The movie stream header: both layouts, the version edges and the user-data tags.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "cri/sofdec/sfh.h"
#include "tools/fixture/movie_writer.h"

namespace {

using SfhBytes = std::vector<uint8_t>;

// An analysed handle over a header written by the builder.
struct Opened {
    SfhBytes block;
    SFH h{};
    int32_t recognised = 0;
    explicit Opened(const SfhBytes& b) : block(b) {
        if (SFH_Create(&h, block.data(), static_cast<int32_t>(block.size())) != nullptr) sfh_Analyze(&h, &recognised);
    }
    explicit Opened(const fixture::SofdecHeader& spec) : Opened(fixture::WriteSofdecHeader(spec)) {}
};

fixture::SofdecHeader FullHeader(int32_t layout) {
    fixture::SofdecHeader s;
    s.layout = layout;
    s.creatorMajor = 2;
    s.creatorMinor = 25;
    s.creatorText = "KORVALE MUX Ver.2.25 ";
    s.wordA = layout == 1 ? 0x01020304 : 0x0506;
    s.byteB = 7;
    s.wordC = 0x0809;
    s.wordD = layout == 1 ? 0x0A0B0C0D : 0x0506;
    s.byteE = 14;
    s.byteF = 15;
    s.wordR = 1000;
    s.wordG = 0x11223344;
    s.wordH = 0x55667788;
    s.wordI = 90;
    s.wordJ = 0x12345678;
    s.totalSize = 0x1'0000'0800ULL;
    s.audio[0] = {
        .id = 0xC1, .coding = static_cast<uint8_t>(layout == 1 ? 1 : 0x25), .subKind = 2, .channels = 6, .rate = 44100};
    fixture::SofdecVideoEntry& v = s.video[0];
    v.id = 0xE2;
    v.coding = layout == 1 ? 3 : 0x43;
    v.width = 640;
    v.height = 448;
    v.frameRate = 59940;
    v.rateCode = 7;
    v.valueK = 4321;
    v.valueL = 77;
    v.extFlag = 1;
    const uint8_t ext[6] = {3, 4, 0x11, 5, 63, 64};
    std::memcpy(v.ext, ext, 6);
    v.pictureKind = 6;
    v.display1 = 0x0281;
    v.display2 = 0x8180;
    return s;
}

TEST(SfhTest, EveryFieldReadsBackInBothLayouts) {
    for (int32_t layout : {1, 2}) {
        SCOPED_TRACE(layout);
        Opened o(FullHeader(layout));
        ASSERT_EQ(o.recognised, 1);
        ASSERT_EQ(o.h.state, 2);
        const SFH* h = &o.h;
        int32_t v = -99, w = 0, ht = 0;
        EXPECT_TRUE(SFH_GetCreatorVersion(h, &v));
        EXPECT_EQ(v, 225);
        EXPECT_TRUE(SFH_GetFormatVersion(h, &v));
        EXPECT_EQ(v, layout == 1 ? 100 : 203);
        EXPECT_TRUE(SFH_GetWordA(h, &v));
        EXPECT_EQ(v, layout == 1 ? 0x01020304 : 0x0506);
        EXPECT_TRUE(SFH_GetByteB(h, &v));
        EXPECT_EQ(v, layout == 1 ? 7 : 0);
        EXPECT_TRUE(SFH_GetWordC(h, &v));
        EXPECT_EQ(v, layout == 1 ? 0x0809 : 2);
        EXPECT_TRUE(SFH_GetWordD(h, &v));
        EXPECT_EQ(v, layout == 1 ? 0x0A0B0C0D : 0x0506);
        EXPECT_TRUE(SFH_GetByteE(h, &v));
        EXPECT_EQ(v, 14);
        EXPECT_TRUE(SFH_GetNumAudio(h, &v));
        EXPECT_EQ(v, 1);
        EXPECT_TRUE(SFH_GetNumVideo(h, &v));
        EXPECT_EQ(v, 1);
        EXPECT_TRUE(SFH_GetByteF(h, &v));
        EXPECT_EQ(v, 15);
        EXPECT_TRUE(SFH_GetWordR(h, &v));
        EXPECT_EQ(v, 1000);
        EXPECT_TRUE(SFH_GetWordG(h, &v));
        EXPECT_EQ(v, 0x11223344);
        EXPECT_TRUE(SFH_GetWordH(h, &v));
        EXPECT_EQ(v, 0x55667788);
        EXPECT_TRUE(SFH_GetWordI(h, &v));
        EXPECT_EQ(v, 90);
        EXPECT_TRUE(SFH_GetWordJ(h, &v));
        EXPECT_EQ(v, 0x12345678);
        int32_t total[2] = {};
        EXPECT_EQ(SFH_GetTotalSize(h, total), layout == 2 ? 1 : 0);
        if (layout == 2) {
            EXPECT_EQ(total[0], 0x800);
            EXPECT_EQ(total[1], 1);
        }
        EXPECT_TRUE(SFH_GetAudioKind(h, 0xC1, &v));
        EXPECT_EQ(v, layout == 1 ? 2 : 4);
        EXPECT_TRUE(SFH_GetAudioSubKind(h, 0xC1, &v));
        EXPECT_EQ(v, 2);
        EXPECT_TRUE(SFH_GetAudioChannels(h, 0xC1, &v));
        EXPECT_EQ(v, 6);
        EXPECT_TRUE(SFH_GetAudioRate(h, 0xC1, &v));
        EXPECT_EQ(v, 44100);
        EXPECT_FALSE(SFH_GetAudioRate(h, 0xC0, &v));
        EXPECT_TRUE(SFH_GetVideoKind(h, 0xE2, &v));
        EXPECT_EQ(v, 4);
        EXPECT_TRUE(SFH_GetValueK(h, 0xE2, &v));
        EXPECT_EQ(v, 4321);
        EXPECT_EQ(SFH_GetValueL(h, 0xE2, &v), layout == 2 ? 1 : 0);
        if (layout == 2) {
            EXPECT_EQ(v, 77);
        }
        EXPECT_TRUE(SFH_GetPictureSize(h, 0xE2, &w, &ht));
        EXPECT_EQ(w, 640);
        EXPECT_EQ(ht, 448);
        EXPECT_TRUE(SFH_GetFrameRate(h, 0xE2, &v));
        EXPECT_EQ(v, 59940);
        EXPECT_TRUE(SFH_GetExtFlag(h, 0xE2, &v));
        EXPECT_EQ(v, 1);
        // Attributes 1 to 5 (bytes 33, 34, 36, 37, 38; 64 reads -1), flags X and Y (35 bits 0, 4).
        const int32_t fixedExt[7] = {3, 4, 5, 63, -1, 1, 1};
        for (int32_t i = 0; i < 7; ++i) {
            EXPECT_TRUE(SFH_GetExtValue(h, 0xE2, i, &v));
            EXPECT_EQ(v, fixedExt[i]) << i;
        }
        EXPECT_TRUE(SFH_GetPictureKind(h, 0xE2, &v));
        EXPECT_EQ(v, 6);
        EXPECT_TRUE(SFH_GetDisplaySize(h, 0xE2, 1, &v));
        EXPECT_EQ(v, 257);
        EXPECT_TRUE(SFH_GetDisplaySize(h, 0xE2, 2, &v));
        EXPECT_EQ(v, 128);
        EXPECT_EQ(SFH_IsStream(h, 0xE2), 1);
        EXPECT_EQ(SFH_IsStream(h, 0xE0), 0);
    }
}

TEST(SfhTest, CreatorVersionsOfLayoutOne) {
    struct Case {
        int32_t major, minor;
        const char* text;
        int32_t creator;
        bool wordJ, streams;
    } cases[] = {
        {1, 12, "Ver.1.10", 112, false, true}, {1, 12, "X Ver.2.25 ", 225, true, true},
        {1, 8, "Ver.1.08", 108, false, false}, {1, 9, "Ver.1.09", 109, false, false},
        {1, 7, "Ver.1.07", 107, false, true},  {1, 0, "Ver.1.0a", 100, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        fixture::SofdecHeader s;
        s.layout = 1;
        s.creatorMajor = c.major;
        s.creatorMinor = c.minor;
        s.creatorText = c.text;
        s.wordJ = 5;
        s.audio[0].coding = 0;
        s.video[0].coding = 0;
        Opened o(s);
        int32_t v = 0;
        EXPECT_TRUE(SFH_GetCreatorVersion(&o.h, &v));
        EXPECT_EQ(v, c.creator);
        EXPECT_EQ(SFH_GetWordJ(&o.h, &v) == 1, c.wordJ);
        EXPECT_EQ(SFH_IsStream(&o.h, 0xC0) == 1, c.streams);
        EXPECT_EQ(SFH_IsStream(&o.h, 0xE0) == 1, c.streams);
    }
    // Without "Ver." in the text a layout-1 header is not recognised.
    fixture::SofdecHeader s;
    s.layout = 1;
    s.creatorMajor = 2;
    s.creatorText = "no version";
    EXPECT_EQ(Opened(s).recognised, 0);
}

TEST(SfhTest, LayoutOneEntryBytes) {
    fixture::SofdecHeader s;
    s.layout = 1;
    s.creatorMajor = 1;
    s.creatorMinor = 10;
    s.creatorText = "Ver.1.10";
    s.audio.clear();
    s.video[0].rateCode = 9;
    s.video[0].display1 = 0x0080;
    Opened o(s);
    const uint8_t* e = SFH_FindStream(&o.h, 0xE0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e - o.block.data(), 384);
    EXPECT_EQ(e[28], 0x14);
    EXPECT_EQ(e[29], 0x00);
    EXPECT_EQ(e[30], 0xF0);
    int32_t w = 0, h = 0, v = -5;
    EXPECT_TRUE(SFH_GetPictureSize(&o.h, 0xE0, &w, &h));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    EXPECT_TRUE(SFH_GetFrameRate(&o.h, 0xE0, &v));
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(SFH_GetDisplaySize(&o.h, 0xE0, 1, &v));
    EXPECT_FALSE(SFH_GetPictureKind(&o.h, 0xE0, &v));  // creator below 2.10
}

TEST(SfhTest, LayoutTwoEntryPlacementAndCounts) {
    struct Case {
        int32_t minor, slot, count;
        bool found;
    } cases[] = {
        {1, 0, -1, true}, {2, 0, -1, false}, {2, 3, -1, true}, {1, 0, 0, false}, {1, 31, 32, true}, {1, 31, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "2.0" << c.minor << " slot " << c.slot << " count " << c.count);
        fixture::SofdecHeader s;
        s.formatMinor = c.minor;
        s.audio[0].id = 0xC3;
        s.audio[0].slot = c.slot;
        s.audioCount = c.count;
        Opened o(s);
        EXPECT_EQ(SFH_IsStream(&o.h, 0xC3) == 1, c.found);
    }
}

TEST(SfhTest, PackedCodingByteOfFormatTwoZero) {
    fixture::SofdecHeader s;
    s.formatMinor = 0;
    s.audio[0].coding = 0x53;  // kind as 0x25 (4), sub-kind 3
    s.video[0].coding = 0x80;  // kind as 0x48 (6)
    Opened o(s);
    int32_t v = 0;
    EXPECT_TRUE(SFH_GetAudioKind(&o.h, 0xC0, &v));
    EXPECT_EQ(v, 4);
    EXPECT_TRUE(SFH_GetAudioSubKind(&o.h, 0xC0, &v));
    EXPECT_EQ(v, 3);
    EXPECT_TRUE(SFH_GetVideoKind(&o.h, 0xE0, &v));
    EXPECT_EQ(v, 6);
}

TEST(SfhTest, RefusedHeaders) {
    fixture::SofdecHeader s;
    s.formatMajor = 3;
    s.formatMinor = 0;
    Opened o(s);
    int32_t v = 0, w = 0, h = 0;
    int32_t total[2];
    EXPECT_FALSE(SFH_GetCreatorVersion(&o.h, &v));
    EXPECT_FALSE(SFH_GetFormatVersion(&o.h, &v));
    EXPECT_FALSE(SFH_GetByteB(&o.h, &v));
    EXPECT_FALSE(SFH_GetWordC(&o.h, &v));
    EXPECT_FALSE(SFH_GetWordI(&o.h, &v));
    EXPECT_FALSE(SFH_GetTotalSize(&o.h, total));
    EXPECT_FALSE(SFH_GetAudioRate(&o.h, 0xC0, &v));
    EXPECT_FALSE(SFH_GetPictureSize(&o.h, 0xE0, &w, &h));
    EXPECT_FALSE(SFH_IsStream(&o.h, 0xE0));
    // 2,047 bytes cannot be opened; a foreign signature is not recognised.
    SfhBytes block = fixture::WriteSofdecHeader({});
    SFH rec;
    EXPECT_EQ(SFH_Create(&rec, block.data(), 2047), nullptr);
    EXPECT_EQ(sfh_IsHeaderBlock(block.data(), 2047), 0);
    EXPECT_EQ(sfh_IsHeaderBlock(block.data(), 2048), 1);
    block[40] = 'x';
    EXPECT_EQ(sfh_IsHeaderBlock(block.data(), 2048), 0);
}

TEST(SfhTest, ScansBelowTwoZeroTwoStayInsideTheBlock) {
    fixture::SofdecHeader s;
    s.formatMinor = 1;
    s.audioCount = 255;
    s.videoCount = 255;
    const SfhBytes written = fixture::WriteSofdecHeader(s);
    // An exact 2,048-byte allocation: the sanitizer build reports any read past it.
    std::unique_ptr<uint8_t[]> block(new uint8_t[2048]);
    std::memcpy(block.get(), written.data(), 2048);
    std::memset(block.get() + 448, 0x11, 2048 - 448);  // no entry matches
    SFH h;
    ASSERT_NE(SFH_Create(&h, block.get(), 2048), nullptr);
    int32_t ok = 0;
    sfh_Analyze(&h, &ok);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(SFH_IsStream(&h, 0xDF), 0);
    EXPECT_EQ(SFH_IsStream(&h, 0xEF), 0);
    EXPECT_EQ(SFH_IsStream(&h, 0xFF), 0);
}

TEST(SfhTest, HeaderInformationRecord) {
    auto inf = std::make_unique<SfdHdrInf>();
    const SfhBytes block = fixture::WriteSofdecHeader(FullHeader(2));
    std::memcpy(inf->raw, block.data(), 2048);
    inf->header_length = 2048;
    ASSERT_EQ(sfh_FillHdrInf(inf.get()), 1);
    EXPECT_EQ(inf->valid, 1);
    EXPECT_EQ(sfh_CreatorVersion(inf.get()), 225);
    EXPECT_EQ(inf->id_audio, 0xC1);
    EXPECT_EQ(inf->id_video, 0xE2);
    EXPECT_EQ(inf->id_bd, 0);
    EXPECT_EQ(inf->audio_channels, 6);
    EXPECT_EQ(inf->width, 640);
    EXPECT_EQ(inf->word_i, 90);
    EXPECT_EQ(inf->word_c, 2);
    EXPECT_EQ(inf->ext_flag, 1);
    EXPECT_EQ(inf->flag_x, 1);
    EXPECT_EQ(inf->ext4, 63);
    EXPECT_EQ(inf->ext5, -1);
    EXPECT_EQ(sfh_VideoExt1(inf.get()), 3);
    sfh_ResetHdrInfShort(inf.get());
    EXPECT_EQ(sfh_CreatorVersion(inf.get()), 0);
    EXPECT_EQ(inf->creator_major, 2);
    sfh_ResetHdrInf(inf.get());
    EXPECT_EQ(inf->creator_major, 0);
    inf->header_length = 2047;
    EXPECT_EQ(sfh_FillHdrInf(inf.get()), 0);
}

TEST(SfhTest, UserDataTags) {
    SfhBytes data(200, 'x');
    auto put = [&data](size_t at) {
        std::memcpy(data.data() + at, "<SUDPS_>", 8);
        data[at + 18] = 'D';
        data[at + 19] = 'C';
    };
    put(10);
    put(100);
    data[195] = '<';  // among the last 7 bytes: not compared
    int32_t len = 0;
    const uint8_t* tag = SUD_SearchTag(data.data(), 200, &len);
    EXPECT_EQ(tag, data.data() + 100);
    EXPECT_EQ(len, 35);
    EXPECT_EQ(SUD_TestD(tag, len), 1);
    EXPECT_EQ(SUD_TestC(tag, len), 1);
    // A tag cut 10 bytes in.
    tag = SUD_SearchTag(data.data(), 110, &len);
    EXPECT_EQ(tag, data.data() + 100);
    EXPECT_EQ(len, 10);
    EXPECT_EQ(SUD_TestD(tag, len), 0);
    EXPECT_EQ(SUD_TestC(tag, len), 0);
    EXPECT_EQ(SUD_SearchTag(data.data(), 7, &len), nullptr);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(SUD_TestD(nullptr, 35), 0);
}

}  // namespace
