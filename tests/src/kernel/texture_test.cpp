// Texture-list tables: archives loaded into lists (pack form and PRS archive),
// only the entries a load filled are copied, sharing by texture name, table and
// mode loads and releases; the language texts and how often they are read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/app_shell.h"
#include "port/qtx_file.h"
#include "platform/low_memory.h"
#include "port/vx_texlist.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/texture.h"
#include "tests/support/render_fixture.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/prs_compress.h"
#include "tools/fixture/resource_writer.h"
#include "tools/fixture/texture_writer.h"

namespace {

VxTexTableEntry gTable[kVxTextureTableSize];
VxTexInfo gPool[kVxTextureTableSize];

// A 4x4 RGB5A3 texture chunk of one value.
std::vector<uint8_t> SolidChunk(uint16_t v) {
    std::vector<uint16_t> px(16, v);
    return fixture::GvrChunk(5, false, 4, 4, fixture::GvrTileRgb5a3(px, 4, 4));
}

// `n` archive textures with global indices first, first + 1, ...
std::vector<fixture::ArchiveTexture> Textures(int n, uint32_t first) {
    std::vector<fixture::ArchiveTexture> t(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        t[i].name = "tex" + std::to_string(i);
        t[i].globalIndex = first + static_cast<uint32_t>(i);
        t[i].chunk = SolidChunk(static_cast<uint16_t>(0x8000 | (i + 1)));
    }
    return t;
}

// The PRS archive "<name>.PRS" of n textures (global indices first...).
void WritePrsArchive(const testtree::ResourceTree& tree, const std::string& name, int n, uint32_t first) {
    tree.WriteData(name + ".prs", PrsCompress(fixture::TextureArchive(false, 8, Textures(n, first))));
}

// The pack form "prs\<name>.pak" of n textures.
void WritePack(const testtree::ResourceTree& tree, const std::string& name, int n, uint32_t first) {
    std::vector<fixture::PackTexture> infos;
    std::vector<fixture::PackImage> images;
    for (int i = 0; i < n; ++i) {
        fixture::PackTexture t;
        t.name = "tex" + std::to_string(i);
        t.globalIndex = static_cast<int32_t>(first) + i;
        t.words = {0, 0, 0, 4, 4, 64, 0};
        infos.push_back(t);
        images.push_back({t.name + ".dds", fixture::SolidDds(4, 4, 0xFF000000u | static_cast<uint32_t>(i))});
    }
    tree.WriteData("prs/" + name + ".pak", fixture::TexturePack(name, infos, images));
}

// A list of n named entries marked with attributes 0x77 and no texture.
// The list, its entries and their names lie in low memory, where the list's
// 32-bit references can point (a table of lists refers to the list itself).
struct NamedList {
    explicit NamedList(std::vector<std::string> names_) : names(std::move(names_)), entries(names.size()) {
        for (const std::string& n : names) nameBytes.insert(nameBytes.end(), n.c_str(), n.c_str() + n.size() + 1);
        size_t at = 0;
        for (size_t i = 0; i < names.size(); ++i) {
            entries[i].name = &nameBytes[at];
            entries[i].attributes = 0x77;
            entries[i].entry = nullptr;
            at += names[i].size() + 1;
        }
        list = {entries.data(), static_cast<uint32_t>(entries.size())};
    }
    ~NamedList() { LowDelete(&list); }
    NamedList(const NamedList&) = delete;
    NamedList& operator=(const NamedList&) = delete;
    NamedList(size_t n) : NamedList(Numbered(n)) {}
    static std::vector<std::string> Numbered(size_t n) {
        std::vector<std::string> v;
        for (size_t i = 0; i < n; ++i) v.push_back("tex" + std::to_string(i));
        return v;
    }
    int32_t GlobalIndexOf(size_t i) const {
        const VxTexTableEntry* e = entries[i].entry;
        return e && e->info ? e->info->globalIndex : -100;
    }
    std::vector<std::string> names;
    LowBytes nameBytes;
    std::vector<VxTexName, LowAllocator<VxTexName>> entries;
    VxTexlist& list = *LowNew<VxTexlist>();
};

class TextureTableTest : public rendertest::RenderDeviceTest {
protected:
    void SetUp() override {
        rendertest::RenderDeviceTest::SetUp();
        InstallAllocatorTable();
        vxInitTextureTable(gTable);
        vxInitTextureInfoPool(gPool);
        vxLoadedTextureCount = 0;
        vxRenderState = &vxRenderStates[0];
    }
    void TearDown() override {
        ReleaseModeTexlists();
        vxReleaseAllTextures();
        rendertest::RenderDeviceTest::TearDown();
    }
    testtree::ResourceTree tree;
};

// ---- LoadTexlistFile

struct FileCase {
    const char* what;
    bool pack;
    int archiveTextures;
    size_t listEntries;
    int32_t result;
    size_t filled;  // entries 0..filled-1 get 100.., the rest keep their marker
};

class LoadTexlistFileTest : public TextureTableTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(LoadTexlistFileTest, FillsTheListUpToItsCountWithWhatTheArchiveHas) {
    const FileCase c = GetParam();
    if (c.archiveTextures > 0) {
        if (c.pack) WritePack(tree, "stage", c.archiveTextures, 100);
        else WritePrsArchive(tree, "stage", c.archiveTextures, 100);
    }
    NamedList l(c.listEntries);
    EXPECT_EQ(LoadTexlistFile("stage", &l.list), c.result) << c.what;
    EXPECT_EQ(l.list.count, c.listEntries);
    for (size_t i = 0; i < c.listEntries; ++i) {
        EXPECT_EQ(l.names[i], static_cast<const char*>(l.entries[i].name)) << "names stay the list's";
        if (i < c.filled) EXPECT_EQ(l.GlobalIndexOf(i), 100 + static_cast<int32_t>(i)) << c.what << " entry " << i;
        else EXPECT_EQ(l.entries[i].attributes, 0x77u) << c.what << " entry " << i << " untouched";
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, LoadTexlistFileTest,
                         ::testing::Values(FileCase{"PRS archive of 5 into a list of 3", false, 5, 3, 1, 3},
                                           FileCase{"pack of 5 into a list of 3", true, 5, 3, 1, 3},
                                           FileCase{"PRS archive of 2 into a list of 4", false, 2, 4, 1, 2},
                                           FileCase{"pack of 2 into a list of 4", true, 2, 4, 1, 2},
                                           FileCase{"no archive", false, 0, 3, -1, 0}));

TEST_F(TextureTableTest, AnEarlierArchivesTexturesNeverReachALaterList) {
    struct Case {
        bool pack;
    } const cases[] = {{false}, {true}};
    for (const Case& c : cases) {
        if (c.pack) {
            WritePack(tree, "five", 5, 300);
            WritePack(tree, "two", 2, 400);
        } else {
            WritePrsArchive(tree, "five", 5, 300);
            WritePrsArchive(tree, "two", 2, 400);
        }
        NamedList first(5), second(5);
        ASSERT_EQ(LoadTexlistFile("five", &first.list), 1);
        ASSERT_EQ(LoadTexlistFile("two", &second.list), 1);
        EXPECT_EQ(second.GlobalIndexOf(0), 400);
        EXPECT_EQ(second.GlobalIndexOf(1), 401);
        for (size_t i = 2; i < 5; ++i) {
            EXPECT_EQ(second.entries[i].entry, nullptr) << (c.pack ? "pack" : "prs") << " entry " << i;
            EXPECT_EQ(second.entries[i].attributes, 0x77u);
        }
        vxReleaseTexlist(&second.list);
        vxReleaseTexlist(&first.list);
        tree.Remove("resource/gd_PC/five.prs");
        tree.Remove("resource/gd_PC/two.prs");
        tree.Remove("resource/gd_PC/prs/five.pak");
        tree.Remove("resource/gd_PC/prs/two.pak");
    }
}

TEST_F(TextureTableTest, LoadTexlistFileFromExpandsTheNamedFileIntoTheCallersBuffer) {
    tree.WriteData("obj/ring.prs", PrsCompress(fixture::TextureArchive(false, 8, Textures(2, 500))));
    std::vector<uint8_t> buffer(64 * 1024);
    NamedList l(2);
    EXPECT_EQ(LoadTexlistFileFrom(&l.list, "obj/ring.prs", buffer.data(), buffer.size()), 1);
    EXPECT_EQ(l.GlobalIndexOf(0), 500);
    EXPECT_EQ(l.GlobalIndexOf(1), 501);
    // A buffer too small for the expanded archive is refused and the list kept.
    NamedList small(2);
    std::vector<uint8_t> tiny(16);
    EXPECT_EQ(LoadTexlistFileFrom(&small.list, "obj/ring.prs", tiny.data(), tiny.size()), -1);
    EXPECT_EQ(small.entries[0].attributes, 0x77u);
    vxReleaseTexlist(&l.list);
}

TEST_F(TextureTableTest, CreateTexlistFromFileSizesTheListToTheArchive) {
    WritePrsArchive(tree, "made", 5, 600);
    VxTexlist* list = CreateTexlistFromFile("made");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 5u);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(list->textures.get()), reinterpret_cast<uint8_t*>(list) + sizeof(VxTexlist));
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(list->textures[i].name, nullptr);
        ASSERT_NE(list->textures[i].entry, nullptr);
        EXPECT_EQ(list->textures[i].entry->info->globalIndex, 600 + static_cast<int32_t>(i));
    }
    vxReleaseTexlist(list);
    FreeTexlistBlock(list);

    VxTexlist* empty = CreateTexlistFromFile("absent");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->count, 0u);
    FreeTexlistBlock(empty);
}

// ---- sharing by name

TEST(AssignTexturesByName, TheFirstSourceEntryOfTheSameNameGivesItsTexture) {
    static VxTexTableEntry a, b, c, d;  // static: the entries' 32-bit references point to them
    NamedList source({"ring", "RING{", "ROCK", "rock"});
    VxTexTableEntry* given[] = {&a, &b, &c, &d};
    for (int i = 0; i < 4; ++i) {
        source.entries[i].entry = given[i];
        source.entries[i].attributes = 0x100u + static_cast<uint32_t>(i);
    }
    NamedList destination({"RING", "ring[", "rock", "missing"});
    AssignTexturesByName(&destination.list, &source.list);
    struct Expect {
        VxTexTableEntry* entry;
        uint32_t attributes;
    } const expected[] = {{&a, 0x100u},      // "RING" matches "ring"
                          {nullptr, 0x77u},  // '[' and '{' differ outside A-Z
                          {&c, 0x102u},      // the first match wins
                          {nullptr, 0x77u}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(destination.entries[i].entry, expected[i].entry) << destination.names[i];
        EXPECT_EQ(destination.entries[i].attributes, expected[i].attributes) << destination.names[i];
    }
}

TEST_F(TextureTableTest, TablesLoadNamedPairsShareUnnamedOnesAndReleaseAgain) {
    WritePrsArchive(tree, "stg01", 3, 700);
    NamedList loaded(3);
    static VxTexTableEntry sharedEntry;  // static: the entry's 32-bit reference points to it
    NamedList shared({"Sky"});
    shared.entries[0].entry = &sharedEntry;
    shared.entries[0].attributes = 5;
    NamedList model({"TEX2", "sky", "other"});
    static TexlistGroupEntry group[2];
    group[0] = &model.list;
    group[1] = nullptr;
    static const TexlistTableEntry table[] = {group, nullptr};
    const TexlistPair pairs[] = {{"stg01", &loaded.list}, {nullptr, &shared.list}, {nullptr, nullptr}};

    LoadTexlistTable(pairs, table);
    EXPECT_EQ(loaded.GlobalIndexOf(2), 702);
    EXPECT_EQ(shared.entries[0].entry, &sharedEntry);  // not loaded, only shared
    EXPECT_EQ(model.entries[0].entry, loaded.entries[2].entry);
    EXPECT_EQ(model.entries[1].entry, &sharedEntry);
    EXPECT_EQ(model.entries[1].attributes, 5u);
    EXPECT_EQ(model.entries[2].entry, nullptr);
    EXPECT_EQ(vxLoadedTextureCount, 3);

    ReleaseTexlistTable(table, pairs);
    for (const VxTexName& e : model.entries) {
        EXPECT_EQ(e.entry, nullptr);
        EXPECT_EQ(e.attributes, 0u);
    }
    EXPECT_EQ(loaded.entries[0].entry, nullptr);       // released
    EXPECT_EQ(shared.entries[0].entry, &sharedEntry);  // a pair without a name is not released
    EXPECT_EQ(vxLoadedTextureCount, 0);
}

TEST_F(TextureTableTest, ModeListsAreRecordedAndReleasedTogether) {
    WritePrsArchive(tree, "menu", 2, 800);
    WritePrsArchive(tree, "font", 1, 810);
    NamedList menu(2), font(1);
    const TexlistPair pairs[] = {{"menu", &menu.list}, {"font", &font.list}, {nullptr, nullptr}};
    LoadModeTexlists(pairs);
    VxTexlist* const* recorded = ModeTexlists();
    EXPECT_EQ(recorded[0], &menu.list);
    EXPECT_EQ(recorded[1], &font.list);
    EXPECT_EQ(recorded[2], nullptr);
    EXPECT_EQ(vxLoadedTextureCount, 3);
    ReleaseModeTexlists();
    EXPECT_EQ(ModeTexlists()[0], nullptr);
    EXPECT_EQ(vxLoadedTextureCount, 0);
    const TexlistPair none[] = {{nullptr, nullptr}};
    LoadModeTexlists(none);
    EXPECT_EQ(ModeTexlists()[0], nullptr);
}

// ---- language texts

int gReads = 0;
void CountingRunner(void (*job)(void*), void* arg) {
    ++gReads;
    job(arg);
}

class LanguageTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        savedLanguage = TextLanguage;
        savedWay = PlayerInputWay[0];
        gReads = 0;
        QTX_SetReadJobRunner(CountingRunner);
        InitLanguageTexts();
    }
    void TearDown() override {
        FreeLanguageTexts();
        QTX_SetReadJobRunner(nullptr);
        TextLanguage = savedLanguage;
        PlayerInputWay[0] = savedWay;
    }
    int8_t savedLanguage;
    int32_t savedWay;
    testtree::ResourceTree tree;
};

TEST_F(LanguageTextTest, EachFileIsReadOnceIntoItsBuffer) {
    const std::vector<uint8_t> text = fixture::PlaceholderText('e', kLanguageText1Size);
    const std::vector<uint8_t> warn = fixture::PlaceholderText('w', 1000);
    tree.WriteData("Message/text_e.prs", fixture::LanguageTextFile(text));
    tree.WriteData("mcwarn_e.prs", fixture::LanguageTextFile(warn));
    TextLanguage = 1;
    PlayerInputWay[0] = 1;  // a game pad: the "Message" folder
    LoadLanguageTexts();
    EXPECT_EQ(gReads, 2);
    EXPECT_EQ(std::memcmp(LanguageText1, text.data(), text.size()), 0);
    EXPECT_EQ(std::memcmp(LanguageText2, warn.data(), warn.size()), 0);
    EXPECT_EQ(LanguageText2[1000], 0);
    EXPECT_EQ(LanguageText1Loaded, 1);
    EXPECT_EQ(LanguageText2Loaded, 1);

    // Not read again, not even after the language changes.
    TextLanguage = 2;
    LoadLanguageTexts();
    EXPECT_EQ(gReads, 2);
    EXPECT_EQ(std::memcmp(LanguageText1, text.data(), 64), 0);
}

TEST_F(LanguageTextTest, MissingAndDamagedFilesLeaveTheBufferButCountAsLoaded) {
    TextLanguage = 4;
    PlayerInputWay[0] = 0;  // keyboard: "MessageK"
    std::vector<uint8_t> cut = fixture::LanguageTextFile(fixture::PlaceholderText('g', 2000));
    cut.resize(cut.size() / 2);
    tree.WriteData("MessageK/text_g.prs", cut);
    LoadLanguageTexts();
    EXPECT_EQ(gReads, 2);  // the cut text and the missing warning file
    EXPECT_EQ(LanguageText1Loaded, 1);
    EXPECT_EQ(LanguageText2Loaded, 1);
    for (size_t i = 0; i < kLanguageText1Size; ++i) ASSERT_EQ(LanguageText1[i], 0) << i;
    for (size_t i = 0; i < kLanguageText2Size; ++i) ASSERT_EQ(LanguageText2[i], 0) << i;
    LoadLanguageTexts();
    EXPECT_EQ(gReads, 2);
}

TEST(LanguageTextNames, FollowTheLanguageLetterAndTheInputDevice) {
    struct Case {
        int language, pad;
        const char* text1;
        const char* text2;
    } const cases[] = {{0, 1, "Message/text_j.prs", "mcwarn_j.prs"},
                       {3, 0, "MessageK/text_s.prs", "mcwarn_s.prs"},
                       {5, 1, "Message/text_i.prs", "mcwarn_i.prs"},
                       {9, 0, "MessageK/text_j.prs", "mcwarn_j.prs"}};
    for (const Case& c : cases) {
        EXPECT_STREQ(LanguageText1Name(c.language, c.pad), c.text1);
        EXPECT_STREQ(LanguageText2Name(c.language), c.text2);
    }
}

}  // namespace
