// Texture lists: the global table, console texture files, texture archives with
// their flag variants, texture packs, sharing by global index, releases, and the
// device textures they create (off-screen device).
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "port/prs.h"
#include "port/qtx_file.h"
#include "port/render/render_device.h"
#include "port/vx_swap.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "tests/support/gl_leak_suppression.h"
#include "tests/support/low_object.h"
#include "tests/support/render_fixture.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/pak_writer.h"
#include "tools/fixture/prs_compress.h"
#include "tools/fixture/texture_writer.h"

namespace {

namespace rc = Ostrel::RenderCore;

VxTexTableEntry g_table[kVxTextureTableSize];
VxTexInfo g_pool[kVxTextureTableSize];

void ResetTables() {
    vxInitTextureTable(g_table);
    vxInitTextureInfoPool(g_pool);
    vxLoadedTextureCount = 0;
    vxTexErrorCode = 0;
    vxTexLastErrorIndex = 0;
    vxRenderState = &vxRenderStates[0];
}

// A small RGB5A3 texture chunk (4x4, one tile) whose pixels all hold `v`.
std::vector<uint8_t> SolidGvrChunk(uint16_t v, int side = 4) {
    std::vector<uint16_t> px(static_cast<size_t>(side) * side, v);
    return fixture::GvrChunk(5, false, side, side, fixture::GvrTileRgb5a3(px, side, side));
}

std::vector<fixture::ArchiveTexture> ThreeTextures() {
    std::vector<fixture::ArchiveTexture> t(3);
    for (int i = 0; i < 3; ++i) {
        t[i].name = "tex" + std::to_string(i);
        t[i].globalIndex = 100 + i;
        t[i].chunk = SolidGvrChunk(static_cast<uint16_t>(0x8000 | (i + 1)));
    }
    return t;
}

// A list of `n` entries with no names, third words set to a marker.
struct ListHolder {
    explicit ListHolder(size_t n, int32_t marker = 0x5EED) : names(n) {
        for (auto& e : names) {
            e.name = nullptr;
            e.attributes = 0;
            e.globalIndex = marker;
        }
        list.textures = names.data();
        list.count = 0;
    }
    lowtest::LowVector<VxTexName> names;  // below 4 GiB: the list refers to them in 32 bits
    VxTexlist list{};
};

class TexlistTest : public ::testing::Test {
protected:
    void SetUp() override { ResetTables(); }
    void TearDown() override { vxReleaseAllTextures(); }
};

// ---------------------------------------------------------------- table

TEST_F(TexlistTest, InitMarksEverythingFree) {
    g_table[7].palette = 3;
    g_pool[9].globalIndex = 4;
    ResetTables();
    for (int i = 0; i < kVxTextureTableSize; ++i) {
        ASSERT_EQ(g_table[i].palette, -1);
        ASSERT_EQ(g_table[i].info, nullptr);
        ASSERT_EQ(g_pool[i].globalIndex, -1);
    }
}

TEST_F(TexlistTest, AllocateFindAndExhaust) {
    EXPECT_EQ(vxAllocTexture(5), 0);
    EXPECT_EQ(vxAllocTexture(-1), 1);
    EXPECT_EQ(vxAllocTexture(9), 2);
    EXPECT_EQ(vxLoadedTextureCount, 3);
    EXPECT_EQ(vxFindTextureIndex(9), 2);
    EXPECT_EQ(vxFindTextureIndex(5), 0);
    EXPECT_EQ(vxFindTextureIndex(77), -1);
    // -1 names no texture: it is never found, and its record is not handed out again.
    EXPECT_EQ(vxFindTextureIndex(-1), -1);
    EXPECT_NE(g_table[1].info, g_table[0].info);
    EXPECT_NE(g_table[1].info, g_table[2].info);
    EXPECT_EQ(vxFindTextureDescriptor(9), &g_table[2].info->desc);
    EXPECT_EQ(vxFindTextureDescriptor(10), nullptr);
    EXPECT_EQ(g_table[2].listRefCount, 1);
    EXPECT_EQ(g_table[2].info->desc.refCount, 1);
    for (int i = 3; i < kVxTextureTableSize; ++i) ASSERT_EQ(vxAllocTexture(1000 + i), i);
    EXPECT_EQ(vxAllocTexture(1), -1);
    EXPECT_EQ(vxTexErrorCode, kVxTexErrorNoSlot);
    EXPECT_EQ(vxLoadedTextureCount, kVxTextureTableSize);
}

// ---------------------------------------------------------------- console texture files

TEST_F(TexlistTest, TextureFileReadsIndexAndHeader) {
    std::vector<uint8_t> file = fixture::GvrFile(0x1234, fixture::GvrChunk(14, true, 16, 8, std::vector<uint8_t>(64)));
    VxTexTableEntry* e = vxLoadTextureFile(-1, file.data(), file.size());
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->info, nullptr);
    EXPECT_EQ(e->info->globalIndex, 0x1234);
    EXPECT_EQ(e->info->desc.formatCode, 14u);
    EXPECT_EQ(e->info->desc.sourceFormat, 14u);
    EXPECT_EQ(e->info->desc.width, 16);
    EXPECT_EQ(e->info->desc.height, 8);
    EXPECT_EQ(e->info->desc.flags, 0x80008000u);
    EXPECT_EQ(e->info->desc.refCount, 1);
    // Without a "GBIX" chunk the index given is kept; a PVR chunk reads the same way.
    std::vector<uint8_t> pvr = fixture::PvrChunk(1, 1, 8, 8, std::vector<uint8_t>(128));
    VxTexTableEntry* p = vxLoadTextureFile(55, pvr.data(), pvr.size());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->info->globalIndex, 55);
    EXPECT_EQ(p->info->desc.formatCode, kPvrRgb565);
    EXPECT_EQ(p->info->desc.sourceFormat, 0x01010000u);
    // Loading the same index again reuses the slot.
    EXPECT_EQ(vxLoadTextureFile(0x1234, pvr.data(), pvr.size()), e);
    EXPECT_EQ(vxLoadedTextureCount, 2);
}

TEST_F(TexlistTest, TextureFileWalkStopsAtItsData) {
    const std::vector<uint8_t> good = fixture::GvrFile(7, SolidGvrChunk(0xFFFF));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool entry;  // a slot is taken (the header was read)
    };
    std::vector<uint8_t> hugeGbix = good;
    hugeGbix[4] = 0xF0, hugeGbix[5] = 0xFF, hugeGbix[6] = 0xFF, hugeGbix[7] = 0xFF;
    std::vector<uint8_t> onlyOther = {'G', 'C', 'I', 'X', 4, 0, 0, 0, 1, 2, 3, 4};
    const Case cases[] = {
        {"empty", {}, false},
        {"cut inside the index chunk", std::vector<uint8_t>(good.begin(), good.begin() + 10), false},
        {"index chunk claims 4 GiB", hugeGbix, false},
        {"no texture chunk", onlyOther, false},
        {"texture header cut", std::vector<uint8_t>(good.begin(), good.begin() + 16 + 12), false},
        {"pixels cut", std::vector<uint8_t>(good.begin(), good.end() - 1), true},
    };
    for (const Case& c : cases) {
        ResetTables();
        VxTexTableEntry* e = vxLoadTextureFile(-1, c.bytes.data(), c.bytes.size());
        EXPECT_EQ(e != nullptr, c.entry) << c.what;
        if (e) {
            EXPECT_EQ(e->info->desc.texture, nullptr) << c.what;
        }
    }
    EXPECT_EQ(vxLoadTextureFile(1, nullptr, 100), nullptr);
}

// ---------------------------------------------------------------- archives

TEST_F(TexlistTest, ArchiveFlagVariants) {
    struct Case {
        bool pvm;
        uint16_t flags;
    };
    const Case cases[] = {{false, 0x0}, {false, 0x1}, {false, 0x8}, {false, 0x9}, {false, 0xB},
                          {false, 0xF}, {false, 0xE}, {true, 0x8},  {true, 0xF},  {true, 0x0}};
    for (const Case& c : cases) {
        ResetTables();
        std::vector<fixture::ArchiveTexture> textures = ThreeTextures();
        if (c.pvm)
            for (auto& t : textures) t.chunk = fixture::PvrChunk(1, 1, 2, 2, std::vector<uint8_t>(8));
        std::vector<uint8_t> archive = fixture::TextureArchive(c.pvm, c.flags, textures);
        ListHolder l(8);
        EXPECT_EQ(vxLoadTexArchive(archive.data(), archive.size(), &l.list, 8), 1) << c.flags;
        EXPECT_EQ(l.list.count, 3u);
        for (int i = 0; i < 3; ++i) {
            VxTexTableEntry* e = l.names[i].entry;
            ASSERT_NE(e, nullptr) << c.flags;
            EXPECT_EQ(e->info->globalIndex, (c.flags & 8) ? 100 + i : -1) << c.flags << " entry " << i;
            EXPECT_EQ(e->info->desc.width, c.pvm ? 2 : 4);
        }
        // Textures without an index are not shared with one another.
        EXPECT_NE(l.names[0].entry, l.names[1].entry);
        EXPECT_NE(l.names[1].entry, l.names[2].entry);
        EXPECT_EQ(vxLoadedTextureCount, 3);
        EXPECT_EQ(l.names[3].globalIndex, 0x5EED);
        // The header's flags and count are now in host order.
        uint16_t flags, count;
        std::memcpy(&flags, &archive[8], 2);
        std::memcpy(&count, &archive[10], 2);
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(count, 3);
    }
}

TEST_F(TexlistTest, ArchiveSwapsItsHeaderOncePerPass) {
    std::vector<uint8_t> archive = fixture::TextureArchive(false, 8, ThreeTextures());
    ListHolder l(4);
    vxBeginSwapPass();
    EXPECT_EQ(vxLoadTexArchive(archive.data(), archive.size(), &l.list, 4), 1);
    EXPECT_EQ(vxLoadTexArchive(archive.data(), archive.size(), &l.list, 4), 1);
    vxEndSwapPass();
    EXPECT_EQ(l.list.count, 3u);
    EXPECT_EQ(l.names[2].entry->info->globalIndex, 102);
}

TEST_F(TexlistTest, ArchiveCountsAreCappedAndEndsAreFound) {
    {
        // Five entries into a list that holds three: the first three, count 3.
        std::vector<fixture::ArchiveTexture> five = ThreeTextures();
        five.push_back(five[0]);
        five.push_back(five[1]);
        five[3].globalIndex = 103;
        five[4].globalIndex = 104;
        std::vector<uint8_t> archive = fixture::TextureArchive(false, 9, five);
        ListHolder l(4);
        EXPECT_EQ(vxLoadTexArchive(archive.data(), archive.size(), &l.list, 3), 1);
        EXPECT_EQ(l.list.count, 3u);
        EXPECT_EQ(l.names[2].entry->info->globalIndex, 102);
        EXPECT_EQ(l.names[3].globalIndex, 0x5EED);
    }
    {
        // A forged count of 60000 into a scratch-sized list: capped at the capacity.
        ResetTables();
        std::vector<uint8_t> archive = fixture::TextureArchive(false, 8, ThreeTextures(), 60000);
        ListHolder l(kVxScratchTexlistCapacity);
        EXPECT_EQ(vxLoadTexArchive(archive.data(), archive.size(), &l.list, kVxScratchTexlistCapacity), -1);
        EXPECT_EQ(l.list.count, kVxScratchTexlistCapacity);
        EXPECT_EQ(l.names[2].entry->info->globalIndex, 102);
    }
    {
        // The header promises four; the archive ends after three.
        ResetTables();
        std::vector<uint8_t> archive = fixture::TextureArchive(false, 8, ThreeTextures(), 4);
        ListHolder l(8);
        EXPECT_EQ(vxLoadTexArchive(archive.data(), archive.size(), &l.list, 8), -1);
        EXPECT_EQ(l.list.count, 4u);
        EXPECT_NE(l.names[2].entry, nullptr);
        EXPECT_EQ(l.names[3].globalIndex, 0x5EED);
    }
    {
        // Cut in the middle of the second texture: the walk stops at the data's end.
        ResetTables();
        std::vector<uint8_t> archive = fixture::TextureArchive(false, 8, ThreeTextures());
        const size_t cut = archive.size() - 2 * ThreeTextures()[0].chunk.size() + 20;
        ListHolder l(8);
        EXPECT_EQ(vxLoadTexArchive(archive.data(), cut, &l.list, 8), -1);
        ASSERT_NE(l.names[1].entry, nullptr);
        EXPECT_EQ(l.names[1].entry->info->desc.texture, nullptr);
        EXPECT_EQ(l.names[2].globalIndex, 0x5EED);
    }
    {
        // Texture chunks with no header: the list's own count (capped) bounds them.
        ResetTables();
        std::vector<uint8_t> bare = SolidGvrChunk(0x8001);
        std::vector<uint8_t> second = SolidGvrChunk(0x8002);
        bare.insert(bare.end(), second.begin(), second.end());
        ListHolder l(1);
        l.list.count = 50;
        EXPECT_EQ(vxLoadTexArchive(bare.data(), bare.size(), &l.list, 1), 1);
        EXPECT_EQ(l.list.count, 1u);
    }
    ListHolder l(2);
    uint8_t dummy[16] = {};
    EXPECT_EQ(vxLoadTexArchive(nullptr, 10, &l.list, 2), -1);
    EXPECT_EQ(vxLoadTexArchive(dummy, sizeof(dummy), nullptr, 2), -1);
}

// ---------------------------------------------------------------- sharing and release

TEST_F(TexlistTest, SharedIndexUsesOneSlotAndTheFirstReleaseFreesIt) {
    std::vector<fixture::ArchiveTexture> one(1);
    one[0].globalIndex = 7;
    one[0].chunk = SolidGvrChunk(0x8001);
    std::vector<uint8_t> a1 = fixture::TextureArchive(false, 8, one);
    one[0].chunk = SolidGvrChunk(0x8002, 8);
    std::vector<uint8_t> a2 = fixture::TextureArchive(false, 8, one);
    ListHolder la(1), lb(1);
    ASSERT_EQ(vxLoadTexArchive(a1.data(), a1.size(), &la.list, 1), 1);
    ASSERT_EQ(vxLoadTexArchive(a2.data(), a2.size(), &lb.list, 1), 1);
    ASSERT_EQ(la.names[0].entry, lb.names[0].entry);
    EXPECT_EQ(vxLoadedTextureCount, 1);
    // The second load replaced the record: list A now shows the 8x8 image.
    EXPECT_EQ(la.names[0].entry->info->desc.width, 8);
    VxTexTableEntry* slot = la.names[0].entry;
    EXPECT_EQ(slot->listRefCount, 1);

    EXPECT_EQ(vxReleaseTexlist(&la.list), 1);
    EXPECT_EQ(slot->info, nullptr);
    EXPECT_EQ(vxLoadedTextureCount, 0);
    EXPECT_EQ(la.names[0].entry, nullptr);
    EXPECT_EQ(vxFindTextureIndex(7), -1);
    // The other list's entry now names a free slot.
    vxTexLastErrorIndex = 99;
    EXPECT_EQ(vxReleaseTexlist(&lb.list), -1);
    EXPECT_EQ(vxTexLastErrorIndex, 0);
    EXPECT_EQ(lb.names[0].entry, nullptr);
    // The freed slot and record are handed out again.
    EXPECT_EQ(vxAllocTexture(8), static_cast<int32_t>(slot - g_table));
}

TEST_F(TexlistTest, ReleaseOfUnloadedEntries) {
    ListHolder l(3, 5);  // third words still hold global indices
    l.list.count = 3;
    vxRenderState->globalIndex = 42;
    EXPECT_EQ(vxReleaseTexlist(&l.list), -1);
    EXPECT_EQ(vxTexLastErrorIndex, 2);
    for (const auto& n : l.names) EXPECT_EQ(n.entry, nullptr);
    EXPECT_EQ(vxRenderState->globalIndex, 42);
}

TEST_F(TexlistTest, ReleaseAllFreesEverything) {
    std::vector<uint8_t> archive = fixture::TextureArchive(false, 8, ThreeTextures());
    ListHolder l(3);
    ASSERT_EQ(vxLoadTexArchive(archive.data(), archive.size(), &l.list, 3), 1);
    vxRenderState->globalIndex = 101;
    vxReleaseAllTextures();
    EXPECT_EQ(vxLoadedTextureCount, 0);
    EXPECT_EQ(vxRenderState->globalIndex, -1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g_table[i].info, nullptr);
        EXPECT_EQ(g_table[i].palette, -1);
        EXPECT_EQ(g_pool[i].globalIndex, -1);
    }
    EXPECT_EQ(vxAllocTexture(3), 0);
}

// ---------------------------------------------------------------- named and raw entries

TEST_F(TexlistTest, RawEntriesTakeTheirFormatWord) {
    struct Case {
        uint32_t attributes;
        uint32_t code;
    };
    const Case cases[] = {{0, 5}, {8, 8}, {14, 14}, {0x16, 6}};
    std::vector<uint8_t> pixels(512, 0);
    // The raw record and the entries lie below 4 GiB (entries refer to them in 32 bits).
    struct Records {
        VxRawTexture raw;
        VxTexName names[2];
    };
    for (const Case& c : cases) {
        ResetTables();
        lowtest::LowObject<Records> records;
        VxRawTexture& raw = records->raw;
        raw = {pixels.data(), c.attributes, {0, 0}, 8, 8};
        VxTexName(&names)[2] = records->names;
        names[0] = {&raw, kVxTexAttrRaw, {}};
        names[1] = {&raw, kVxTexAttrRaw, {}};
        names[0].globalIndex = 300;
        names[1].globalIndex = 300;
        VxTexlist list{names, 2};
        EXPECT_EQ(vxLoadTexlist(&list), 1);
        ASSERT_NE(names[0].entry, nullptr);
        EXPECT_EQ(names[0].entry, names[1].entry) << "same index, one slot";
        const VxTexInfo* info = names[0].entry->info;
        EXPECT_EQ(info->globalIndex, 300);
        EXPECT_EQ(info->desc.formatCode, c.code);
        EXPECT_EQ(info->desc.sourceFormat, c.attributes);
        EXPECT_EQ(info->desc.width, 8);
        EXPECT_EQ(info->desc.flags, 0u);
        EXPECT_EQ(vxLoadedTextureCount, 1);
    }
}

std::array<uint32_t, 7> PackWords(uint32_t seed) { return {seed, seed + 1, 2, 16, 8, 512, 0x80000000u}; }

TEST_F(TexlistTest, NamedEntriesFromPacksAndConsoleFiles) {
    testtree::ResourceTree tree;
    std::vector<fixture::PackTexture> inf(1);
    inf[0].name = "kusa";
    inf[0].globalIndex = 900;
    inf[0].words = PackWords(40);
    tree.WriteData("prs/kusa.pak", fixture::TexturePack("kusa", inf, {}));
    tree.WriteData("Iwa.GVR", fixture::GvrFile({}, SolidGvrChunk(0x8000)));
    const char* names[3] = {"kusa", "iwa", "nothing"};
    lowtest::LowVector<VxTexName> entries(3);  // below 4 GiB, as the list refers to them
    for (int i = 0; i < 3; ++i) entries[i] = VxTexName{names[i], 0, {}};
    entries[0].globalIndex = 1;
    entries[1].globalIndex = 901;
    entries[2].globalIndex = 902;
    VxTexlist list{entries.data(), 3};
    EXPECT_EQ(vxLoadTexlist(&list), 1);
    ASSERT_NE(entries[0].entry, nullptr);
    const VxTexInfo* k = entries[0].entry->info;
    EXPECT_EQ(k->globalIndex, 900);  // the pack's index wins
    EXPECT_EQ(k->desc.sourceFormat, 40u);
    EXPECT_EQ(k->desc.reserved, 41u);
    EXPECT_EQ(k->desc.formatCode, 2u);
    EXPECT_EQ(k->desc.width, 16);
    EXPECT_EQ(k->desc.height, 8);
    EXPECT_EQ(k->desc.dataSize, 512u);
    EXPECT_EQ(k->desc.flags, 0x80000000u);
    EXPECT_EQ(entries[0].entry->palette, -1);
    ASSERT_NE(entries[1].entry, nullptr);
    EXPECT_EQ(entries[1].entry->info->globalIndex, 901);
    EXPECT_EQ(entries[1].entry->info->desc.formatCode, 5u);
    EXPECT_EQ(entries[2].entry, nullptr);
    EXPECT_EQ(vxReleaseTexlist(&list), -1);
    EXPECT_EQ(vxTexLastErrorIndex, 2);
}

TEST_F(TexlistTest, PackIndexRecords) {
    testtree::ResourceTree tree;
    std::vector<fixture::PackTexture> inf(3);
    for (int i = 0; i < 3; ++i) {
        inf[i].name = "t" + std::to_string(i);
        inf[i].globalIndex = 500 + i;
        inf[i].words = PackWords(i * 10);
    }
    inf[2].name = std::string(28, 'n');  // a name that fills all 28 bytes
    tree.WriteData("prs/stage.pak", fixture::TexturePack("stage", inf, {}));
    // A trailing partial record is not a record.
    std::vector<uint8_t> partial = fixture::TexInfoRecords(inf);
    partial.resize(partial.size() + 30, 0);
    fixture::PakImageBuilder trail;
    trail.Add("c:\\t\\trail\\trail.inf", "trail\\trail.inf", partial);
    tree.WriteData("prs/trail.pak", trail.Build());
    // An index member whose size word claims far more than the pack holds: the
    // pack is refused, so the list has no index.
    fixture::PakImageBuilder forged;
    forged.Add("c:\\t\\big\\big.inf", "big\\big.inf", fixture::TexInfoRecords(inf)).sizeWord = 60 * 400;
    tree.WriteData("prs/big.pak", forged.Build());
    tree.WriteData("prs/part.pak", fixture::TexturePack("part", {}, {}, false));

    ListHolder l(8);
    EXPECT_EQ(vxLoadTexturePak("stage", &l.list, 8), 1);
    EXPECT_EQ(l.list.count, 3u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(l.names[i].entry, nullptr);
        EXPECT_EQ(l.names[i].entry->info->globalIndex, 500 + i);
        EXPECT_EQ(l.names[i].entry->info->desc.sourceFormat, static_cast<uint32_t>(i * 10));
    }
    EXPECT_EQ(l.names[3].globalIndex, 0x5EED);

    // Capped at the capacity.
    ResetTables();
    ListHolder small(2);
    EXPECT_EQ(vxLoadTexturePak("stage", &small.list, 2), 1);
    EXPECT_EQ(small.list.count, 2u);

    // Missing pack: 0, list untouched; pack without an index: 1, count 0.
    ListHolder none(2);
    none.list.count = 2;
    EXPECT_EQ(vxLoadTexturePak("absent", &none.list, 2), 0);
    EXPECT_EQ(none.list.count, 2u);
    EXPECT_EQ(vxLoadTexturePak("part", &none.list, 2), 1);
    EXPECT_EQ(none.list.count, 0u);
    ResetTables();
    ListHolder t(8);
    EXPECT_EQ(vxLoadTexturePak("trail", &t.list, 8), 1);
    EXPECT_EQ(t.list.count, 3u);
    ResetTables();
    ListHolder big(kVxScratchTexlistCapacity);
    EXPECT_EQ(vxLoadTexturePak("big", &big.list, kVxScratchTexlistCapacity), 1);
    EXPECT_EQ(big.list.count, 0u);
}

TEST_F(TexlistTest, CurrentTextureAndBinding) {
    std::vector<uint8_t> archive = fixture::TextureArchive(false, 8, ThreeTextures());
    ListHolder l(3);
    ASSERT_EQ(vxLoadTexArchive(archive.data(), archive.size(), &l.list, 3), 1);
    EXPECT_EQ(vxSetTexlist(&l.list), 1);
    EXPECT_EQ(vxSetTextureNum(2), 1);
    EXPECT_EQ(vxRenderState->texture, &l.names[2].entry->info->desc);
    EXPECT_EQ(vxRenderState->globalIndex, 102);
    EXPECT_EQ(vxRenderState->textureNum, 2);
    EXPECT_EQ(vxSetTextureNum(3), 1);  // past the list: no texture
    EXPECT_EQ(vxRenderState->texture, nullptr);
    VxTexBinding b;
    EXPECT_FALSE(vxGetCurrentTextureBinding(&b));

    vxSetTextureNum(0);
    struct Case {
        uint32_t wrapBits;
        int32_t s, t;
    };
    const Case cases[] = {
        {0, kVxWrapRepeat, kVxWrapRepeat},
        {kVxWrapClampS | kVxWrapClampT, kVxWrapClamp, kVxWrapClamp},
        {kVxWrapMirrorS | kVxWrapMirrorT, kVxWrapMirror, kVxWrapMirror},
        {kVxWrapClampS | kVxWrapMirrorS | kVxWrapMirrorT, kVxWrapClamp, kVxWrapMirror},
    };
    const uint32_t saved = vxRenderState->materialB;
    for (const Case& c : cases) {
        vxRenderState->materialB = (saved & ~0x78000u) | c.wrapBits;
        ASSERT_TRUE(vxGetCurrentTextureBinding(&b));
        EXPECT_EQ(b.wrapS, c.s) << std::hex << c.wrapBits;
        EXPECT_EQ(b.wrapT, c.t) << std::hex << c.wrapBits;
        EXPECT_EQ(b.mip, 1);
        EXPECT_EQ(b.minFilter, 1);
        EXPECT_EQ(b.magFilter, 1);
        EXPECT_EQ(b.palette, -1);
    }
    vxRenderState->materialB = saved;
    vxRenderState->palette = 4;
    l.names[0].entry->info->desc.flags |= kVxTexPalettised;
    ASSERT_TRUE(vxGetCurrentTextureBinding(&b));
    EXPECT_EQ(b.palette, 4);
    vxRenderState->palette = -1;
}

}  // namespace

// ---------------------------------------------------------------- device textures

namespace {

uint32_t Texel(rc::RenderTexture* t, int x, int y) {
    rc::LockRecord lock;
    if (!t || !t->Lock(0, &lock, rc::kLockReadOnly)) return 0xDEADBEEF;
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(lock.bits) + y * lock.pitch + x * 4, 4);
    t->Unlock();
    return v;
}

std::vector<uint8_t> VxTexlistSolidDds(uint32_t argb) {
    return fixture::DdsArgb8(4, 4, std::vector<uint32_t>(16, argb));
}

rc::RenderTexture* TextureOf(const VxTexName& n) {
    return n.entry && n.entry->info ? n.entry->info->desc.texture : nullptr;
}

class TexlistDeviceTest : public rendertest::RenderDeviceTest {
protected:
    void SetUp() override {
        rendertest::RenderDeviceTest::SetUp();
        ResetTables();
        savedWay = PlayerInputWay[0];
    }
    void TearDown() override {
        vxReleaseAllTextures();
        PlayerInputWay[0] = savedWay;
        rendertest::RenderDeviceTest::TearDown();
    }
    testtree::ResourceTree tree;
    int32_t savedWay = 0;
};

TEST_F(TexlistDeviceTest, PackImagesBecomeTextures) {
    std::vector<fixture::PackTexture> inf(4);
    const std::string names[4] = {"t0", "t1", "blocks", std::string(28, 'n')};
    for (int i = 0; i < 4; ++i) {
        inf[i].name = names[i];
        inf[i].globalIndex = 20 + i;
    }
    inf[1].globalIndex = -1;
    std::vector<uint8_t> blocks(4 * 8);
    for (size_t i = 0; i < blocks.size(); ++i) blocks[i] = static_cast<uint8_t>(i + 1);
    std::vector<fixture::PackImage> images = {{"t0.dds", VxTexlistSolidDds(0xFF112233)},
                                              {"t1.dds", VxTexlistSolidDds(0x80445566)},
                                              {"blocks.dds", fixture::DdsDxt1(8, 8, blocks)},
                                              {std::string(28, 'n') + ".dds", VxTexlistSolidDds(0xFF010203)}};
    tree.WriteData("prs/stage.pak", fixture::TexturePack("stage", inf, images));
    // A second pack with an index record whose image member is missing.
    tree.WriteData("prs/bare.pak", fixture::TexturePack("bare", {inf[0]}, {}));

    const size_t before = device->ResourceList(0).size();
    ListHolder l(8);
    ASSERT_EQ(vxLoadTexturePak("stage", &l.list, 8), 1);
    ASSERT_EQ(l.list.count, 4u);
    EXPECT_EQ(Texel(TextureOf(l.names[0]), 1, 2), 0xFF112233u);
    EXPECT_EQ(Texel(TextureOf(l.names[1]), 3, 3), 0x80445566u);
    ASSERT_NE(TextureOf(l.names[2]), nullptr);
    EXPECT_EQ(TextureOf(l.names[2])->format, rc::kFormatDXT1);
    EXPECT_EQ(Texel(TextureOf(l.names[3]), 0, 0), 0xFF010203u) << "a 28-byte name finds its image";
    EXPECT_EQ(device->ResourceList(0).size(), before + 4);

    ListHolder b(2);
    ASSERT_EQ(vxLoadTexturePak("bare", &b.list, 2), 1);
    ASSERT_NE(b.names[0].entry, nullptr);
    EXPECT_EQ(TextureOf(b.names[0]), nullptr);

    // Releasing the list destroys its texture objects.
    EXPECT_EQ(vxReleaseTexlist(&l.list), 1);
    EXPECT_EQ(device->ResourceList(0).size(), before);
}

TEST_F(TexlistDeviceTest, SecondLoadOfAnIndexReplacesTheImageBothListsShow) {
    std::vector<fixture::PackTexture> inf(1);
    inf[0].name = "sky";
    inf[0].globalIndex = 10;
    tree.WriteData("prs/day.pak", fixture::TexturePack("day", inf, {{"sky.dds", VxTexlistSolidDds(0xFF0000FF)}}));
    tree.WriteData("prs/night.pak", fixture::TexturePack("night", inf, {{"sky.dds", VxTexlistSolidDds(0xFF000010)}}));
    const size_t before = device->ResourceList(0).size();
    ListHolder a(1), b(1);
    ASSERT_EQ(vxLoadTexturePak("day", &a.list, 1), 1);
    EXPECT_EQ(Texel(TextureOf(a.names[0]), 0, 0), 0xFF0000FFu);
    ASSERT_EQ(vxLoadTexturePak("night", &b.list, 1), 1);
    ASSERT_EQ(a.names[0].entry, b.names[0].entry);
    EXPECT_EQ(vxLoadedTextureCount, 1);
    EXPECT_EQ(Texel(TextureOf(a.names[0]), 0, 0), 0xFF000010u);
    // The old image was destroyed, not leaked.
    EXPECT_EQ(device->ResourceList(0).size(), before + 1);
}

TEST_F(TexlistDeviceTest, KeyboardPlayersGetTheKeyboardImages) {
    std::vector<fixture::PackTexture> inf(2);
    inf[0].name = "matome01";
    inf[0].globalIndex = 1;
    inf[1].name = "button01";  // not one of the keyboard names
    inf[1].globalIndex = 2;
    tree.WriteData("prs/menu.pak", fixture::TexturePack("menu", inf,
                                                        {{"matome01.dds", VxTexlistSolidDds(0xFFFF0000)},
                                                         {"matome01K.dds", VxTexlistSolidDds(0xFF0000FF)},
                                                         {"button01.dds", VxTexlistSolidDds(0xFF00FF00)},
                                                         {"button01K.dds", VxTexlistSolidDds(0xFF808080)}}));
    struct Case {
        int32_t way;  // 0 keyboard, 1 game pad
        uint32_t matome, button;
    };
    const Case cases[] = {{0, 0xFF0000FF, 0xFF00FF00}, {1, 0xFFFF0000, 0xFF00FF00}};
    for (const Case& c : cases) {
        PlayerInputWay[0] = c.way;
        ListHolder l(2);
        ASSERT_EQ(vxLoadTexturePak("menu", &l.list, 2), 1);
        EXPECT_EQ(Texel(TextureOf(l.names[0]), 0, 0), c.matome) << "way " << c.way;
        EXPECT_EQ(Texel(TextureOf(l.names[1]), 0, 0), c.button) << "way " << c.way;
    }
    for (const char* n :
         {"actionw02", "ad_entrance01", "add_odekake_menu_en", "add_odekake_menu_ja", "kin_ad_waku2",
          "add_select_karate_en", "add_select_karate_ja", "add_select_race_en", "add_select_race_ja", "matome01"})
        EXPECT_TRUE(vxIsKeyboardTextureName(n)) << n;
    EXPECT_FALSE(vxIsKeyboardTextureName("Matome01"));
    EXPECT_FALSE(vxIsKeyboardTextureName("matome0"));
}

TEST_F(TexlistDeviceTest, ConsoleFilesAndArchivesMakeTextures) {
    std::vector<uint16_t> px(16, 0xFC00);  // opaque red
    tree.WriteData("iwa.gvr",
                   fixture::GvrFile(77, fixture::GvrChunk(5, false, 4, 4, fixture::GvrTileRgb5a3(px, 4, 4))));
    lowtest::LowObject<VxTexName> entryRecord(VxTexName{"IWA", 0, {}});  // below 4 GiB, as the list refers to it
    VxTexName& entry = *entryRecord;
    entry.globalIndex = -1;
    VxTexlist list{&entry, 1};
    ASSERT_EQ(vxLoadTexlist(&list), 1);
    ASSERT_NE(TextureOf(entry), nullptr);
    EXPECT_EQ(entry.entry->info->globalIndex, 77);
    EXPECT_EQ(Texel(TextureOf(entry), 2, 1), 0xFFFF0000u);

    // A PRS-wrapped archive, expanded the way the texture-list tables do it.
    const std::vector<uint8_t> plain = fixture::TextureArchive(false, 0xF, ThreeTextures());
    const std::vector<uint8_t> packed = PrsCompress(plain);
    std::vector<uint8_t> archive(plain.size() + 64);
    const int32_t expanded = PrsDecompress(packed.data(), packed.size(), archive.data(), archive.size());
    ASSERT_EQ(expanded, static_cast<int32_t>(plain.size()));
    ListHolder l(3);
    ASSERT_EQ(vxLoadTexArchive(archive.data(), static_cast<size_t>(expanded), &l.list, 3), 1);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(TextureOf(l.names[i]), nullptr);
        // 0x8000 | (i + 1): blue (i + 1) * 255 / 31.
        EXPECT_EQ(Texel(TextureOf(l.names[i]), 0, 0), 0xFF000000u | static_cast<uint32_t>((i + 1) * 255 / 31)) << i;
    }
    // In-memory raw records: format word 0 reads as RGB5A3 tiles, 6 as linear rows.
    const std::vector<uint8_t> tiles = fixture::GvrTileRgb5a3(std::vector<uint16_t>(16, 0x83E0), 4, 4);
    const std::vector<uint32_t> linear(16, 0x7F102030u);
    // Raw records and entries below 4 GiB (entries refer to them in 32 bits).
    lowtest::LowVector<VxRawTexture> raw = {{tiles.data(), 0, {0, 0}, 4, 4}, {linear.data(), 6, {0, 0}, 4, 4}};
    lowtest::LowVector<VxTexName> rawNames = {{&raw[0], kVxTexAttrRaw, {}}, {&raw[1], kVxTexAttrRaw, {}}};
    rawNames[0].globalIndex = 400;
    rawNames[1].globalIndex = 401;
    VxTexlist rawList{rawNames.data(), 2};
    ASSERT_EQ(vxLoadTexlist(&rawList), 1);
    EXPECT_EQ(Texel(TextureOf(rawNames[0]), 3, 3), 0xFF00FF00u);
    EXPECT_EQ(Texel(TextureOf(rawNames[1]), 1, 2), 0x7F102030u);
    EXPECT_EQ(TextureOf(rawNames[1])->levels, 1);

    // Binding the current texture reaches the drawing state.
    vxSetTexlist(&l.list);
    vxSetTextureNum(1);
    vxBindCurrentTexture();
    EXPECT_EQ(vxCurrentBoundTexture, TextureOf(l.names[1]));
}

}  // namespace
