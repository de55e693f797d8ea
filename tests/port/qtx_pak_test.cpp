#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/low_memory.h"
#include "port/byte_order.h"
#include "port/qtx_pak.h"
#include "support/resource_tree.h"
#include "tools/fixture/pak_writer.h"

namespace {

std::vector<uint8_t> QtxPakBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<uint8_t> QtxPakReadHost(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> MemberBytes(const QTXPakEntry& entry) {
    return std::vector<uint8_t>(entry.data, entry.data + entry.dataSize);
}

// The members the save and lookup tests share: paths as the game writes them
// (mixed case, both separators), and the key and name the catalogue must hold,
// worked out by hand.
struct Source {
    std::string hostFile;  // below the tree root
    std::string addPath;   // path given to AddFile
    std::string key;
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<Source> Sources() {
    return {
        {"Tex/Stage01.INF", "Tex\\Stage01.INF", "tex\\stage01.inf", "stage01.inf", QtxPakBytes("info")},
        {"Tex/A/Sky.DDS", "tex//a/SKY.dds", "tex\\a\\sky.dds", "sky.dds", std::vector<uint8_t>(300, 0x5A)},
        {"empty.bin", "./empty.bin", ".\\empty.bin", "empty.bin", {}},
        {"Tex/zz.bin", "Tex/zz.bin", "tex\\zz.bin", "zz.bin", {0, 1, 2, 3, 255}},
    };
}

}  // namespace

TEST(Pak, EmptyPakIs61Bytes) {
    testtree::ResourceTree tree;
    QTXPakManager manager;
    manager.AddFile("missing.bin");  // makes an empty pack, adds nothing
    ASSERT_NE(manager.GetCurrent(), nullptr);
    EXPECT_EQ(manager.GetCurrent()->GetMemberCount(), 0u);
    ASSERT_TRUE(manager.Save("empty.pak"));
    const std::vector<uint8_t> bytes = QtxPakReadHost(tree.Root() + "/empty.pak");
    std::vector<uint8_t> expected(61, 0);
    expected[0] = 1;
    expected[1] = 'p';
    expected[2] = 'a';
    expected[3] = 'k';
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(fixture::PakImageBuilder().Build(), expected);
}

TEST(Pak, SaveMatchesTheFixtureWriterByteForByte) {
    testtree::ResourceTree tree;
    fixture::PakImageBuilder builder;
    QTXPakManager manager;
    for (const Source& s : Sources()) {
        tree.Write(s.hostFile, s.bytes);
        manager.AddFile(s.addPath.c_str());
        builder.Add(s.key, s.name, s.bytes);
    }
    // The same source again under another spelling: same key, both kept.
    manager.AddFile("TEX\\STAGE01.inf");
    builder.Add("tex\\stage01.inf", "stage01.inf", QtxPakBytes("info"));

    ASSERT_TRUE(manager.Save("Out.pak"));
    const std::vector<uint8_t> saved = QtxPakReadHost(tree.Root() + "/Out.pak");
    const std::vector<uint8_t> expected = builder.Build();
    EXPECT_EQ(saved, expected);
    // Header words checked on the bytes: 5 members, 4 + 300 + 0 + 5 + 4 = 313 bytes.
    ASSERT_GE(saved.size(), 61u);
    EXPECT_EQ(byte_order::ReadLe32(saved.data() + 37), 5u);
    EXPECT_EQ(byte_order::ReadLe32(saved.data() + 41), 313u);
    EXPECT_EQ(byte_order::ReadLe32(saved.data() + 45), 313u);
    EXPECT_EQ(byte_order::ReadLe32(saved.data() + 57), 5u);

    QTXPakFile* pack = manager.GetCurrent();
    EXPECT_EQ(pack->GetMemberCount(), 5u);
    EXPECT_EQ(pack->GetTotalSize(), 313u);
    EXPECT_EQ(pack->GetTotalDataSize(), 313u);
    EXPECT_EQ(pack->GetReserved(), 0u);
}

TEST(Pak, OpenedPakGivesBackItsMembers) {
    testtree::ResourceTree tree;
    fixture::PakImageBuilder builder;
    for (const Source& s : Sources()) builder.Add(s.key, s.name, s.bytes);
    tree.Write("gd_PC/QTX/Stage.pak", builder.Build());

    QTXPakManager manager;
    QTXPakFile* pack = manager.OpenFromFile("gd_pc\\qtx\\stage.pak");
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(manager.GetCurrent(), pack);
    ASSERT_EQ(pack->GetMemberCount(), 4u);
    std::vector<QTXPakEntry> list = {QTXPakEntry{}};
    pack->GetMemberList(list);  // appends, in catalogue order
    ASSERT_EQ(list.size(), 5u);
    const std::vector<Source> sources = Sources();
    for (size_t i = 0; i < sources.size(); ++i) {
        EXPECT_EQ(list[i + 1].key, sources[i].key);
        EXPECT_EQ(list[i + 1].name, sources[i].name);
        EXPECT_EQ(list[i + 1].size, sources[i].bytes.size());
        EXPECT_EQ(MemberBytes(list[i + 1]), sources[i].bytes);
    }
    QTXPakEntry empty;
    ASSERT_TRUE(pack->FindMember("empty.bin", &empty));
    EXPECT_EQ(empty.size, 0u);
    EXPECT_EQ(empty.dataSize, 0u);
}

// Loaders use a member's bytes in place, and the records in them hold 32-bit
// references: every member lies in a block below 4 GiB, whether the pack was
// read from a file or from an image in memory, and the blocks go with the pack.
TEST(Pak, MemberBytesLieInLowBlocks) {
    testtree::ResourceTree tree;
    fixture::PakImageBuilder builder;
    for (const Source& s : Sources()) builder.Add(s.key, s.name, s.bytes);
    const std::vector<uint8_t> image = builder.Build();
    tree.Write("gd_PC/QTX/Low.pak", image);
    for (bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "file" : "memory");
        QTXPakManager manager;
        QTXPakFile* pack = fromFile ? manager.OpenFromFile("gd_pc\\qtx\\low.pak")
                                    : manager.OpenFromMemory(image.data(), static_cast<int32_t>(image.size()));
        ASSERT_NE(pack, nullptr);
        std::vector<QTXPakEntry> list;
        pack->GetMemberList(list);
        ASSERT_EQ(list.size(), 4u);
        std::vector<const uint8_t*> blocks;
        for (const QTXPakEntry& e : list) {
            if (e.dataSize == 0) continue;
            EXPECT_TRUE(IsLowBlock(e.data)) << e.name;
            blocks.push_back(e.data);
        }
        EXPECT_EQ(blocks.size(), 3u);
        manager.Close(pack);
        for (const uint8_t* b : blocks) EXPECT_FALSE(IsLowBlock(b));
    }
}

TEST(Pak, FindMemberByKeyThenByName) {
    fixture::PakImageBuilder builder;
    builder.Add("\\tex\\stage01.inf", "stage01.inf", QtxPakBytes("lead"));  // a key keeps its separator
    builder.Add("src\\b.bin", "dir\\b.bin", QtxPakBytes("b"));
    builder.Add("src\\a.bin", "dir\\b.bin", QtxPakBytes("a"));  // same name, smaller key
    builder.Add("dup", "first", QtxPakBytes("1"));
    builder.Add("dup", "second", QtxPakBytes("2"));  // same key: the later one is found
    const std::vector<uint8_t> image = builder.Build();
    QTXPakManager manager;
    QTXPakFile* pack = manager.OpenFromMemory(image.data(), static_cast<int32_t>(image.size()));
    ASSERT_NE(pack, nullptr);
    ASSERT_EQ(pack->GetMemberCount(), 5u);

    struct Case {
        const char* query;
        bool found;
        const char* bytes;
    };
    const Case cases[] = {
        {"/TEX//Stage01.INF", true, "lead"},  // by key
        {"\\tex\\stage01.inf", true, "lead"},
        {"tex\\stage01.inf", false, ""},  // key needs its separator; the name differs
        {"\\STAGE01.INF", true, "lead"},  // by name, leading separator dropped
        {"stage01.inf", true, "lead"},
        {"//stage01.inf", true, "lead"},  // a run counts as one separator
        {"Dir/B.bin", true, "a"},         // name fallback walks keys in order
        {"src/b.BIN", true, "b"},         // by key
        {"DUP", true, "2"},
        {"first", false, ""},  // hidden behind the later key
        {"second", true, "2"},
        {"stage01", false, ""},
        {"", false, ""},
        {"/", false, ""},
    };
    for (const Case& c : cases) {
        QTXPakEntry out;
        out.name = "untouched";
        const bool found = pack->FindMember(c.query, &out);
        EXPECT_EQ(found, c.found) << c.query;
        if (found) EXPECT_EQ(MemberBytes(out), QtxPakBytes(c.bytes)) << c.query;
        else EXPECT_EQ(out.name, "untouched") << c.query;
    }
    QTXPakEntry out;
    EXPECT_FALSE(pack->FindMember(nullptr, &out));
}

TEST(Pak, ByteOrderMarkTwoReadsSwappedWords) {
    fixture::PakImageBuilder builder;
    builder.SetMark(2);
    builder.Add("k\\one", "one", QtxPakBytes("ABCDEFGH"));
    builder.Add("k\\two", "two", std::vector<uint8_t>(0x102, 7));
    const std::vector<uint8_t> image = builder.Build();
    // The member count word is stored high byte first.
    ASSERT_EQ(std::vector<uint8_t>(image.begin() + 37, image.begin() + 41), (std::vector<uint8_t>{0, 0, 0, 2}));

    QTXPakManager manager;
    QTXPakFile* pack = manager.OpenFromMemory(image.data(), static_cast<int32_t>(image.size()));
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->GetMemberCount(), 2u);
    EXPECT_EQ(pack->GetTotalSize(), 8u + 0x102u);
    QTXPakEntry entry;
    ASSERT_TRUE(pack->FindMember("two", &entry));
    EXPECT_EQ(entry.size, 0x102u);
    EXPECT_EQ(MemberBytes(entry), std::vector<uint8_t>(0x102, 7));
    ASSERT_TRUE(pack->FindMember("k/one", &entry));
    EXPECT_EQ(MemberBytes(entry), QtxPakBytes("ABCDEFGH"));  // data bytes are never swapped

    // Saved again, it is written with mark 1 and little-endian words.
    testtree::ResourceTree tree;
    ASSERT_TRUE(manager.Save("again.pak"));
    fixture::PakImageBuilder native;
    native.Add("k\\one", "one", QtxPakBytes("ABCDEFGH"));
    native.Add("k\\two", "two", std::vector<uint8_t>(0x102, 7));
    EXPECT_EQ(QtxPakReadHost(tree.Root() + "/again.pak"), native.Build());
}

TEST(Pak, TagIsReadButNotChecked) {
    fixture::PakImageBuilder builder;
    builder.SetClassName("something else");
    builder.SetVersion(9);
    builder.Add("k", "n", QtxPakBytes("x"));
    const std::vector<uint8_t> image = builder.Build();
    QTXPakManager manager;
    QTXPakFile* pack = manager.OpenFromMemory(image.data(), static_cast<int32_t>(image.size()));
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->GetMemberCount(), 1u);
}

TEST(Pak, DamagedPaksAreRefused) {
    const std::vector<uint8_t> fine = [] {
        fixture::PakImageBuilder b;
        b.Add("a\\key", "key", QtxPakBytes("first member"));
        b.Add("b\\key", "other", QtxPakBytes("second"));
        return b.Build();
    }();
    std::vector<std::pair<const char*, std::vector<uint8_t>>> images;
    {
        fixture::PakImageBuilder b;
        b.SetEntryCount(0xFFFFFFFFu);
        b.Add("k", "n", QtxPakBytes("x"));
        images.push_back({"entry count 0xFFFFFFFF", b.Build()});
    }
    {
        fixture::PakImageBuilder b;
        b.SetEntryCount(3);
        b.Add("k", "n", QtxPakBytes("x"));
        images.push_back({"entry count one too many", b.Build()});
    }
    {
        fixture::PakImageBuilder b;
        b.Add("k", "n", QtxPakBytes("x")).keyLengthWord = 0xFFFFFFF0u;
        images.push_back({"key length past the end", b.Build()});
    }
    {
        fixture::PakImageBuilder b;
        b.Add("k", "n", QtxPakBytes("x")).dataSizeWord = 0x7FFFFFFFu;
        images.push_back({"data size past the end", b.Build()});
    }
    {
        fixture::PakImageBuilder b;
        b.Add("k", "n", QtxPakBytes("abc"));
        b.Add("k2", "n2", QtxPakBytes("def")).dataSizeWord = 4;  // one byte more than is there
        images.push_back({"last member one byte short", b.Build()});
    }
    {
        fixture::PakImageBuilder b;
        b.SetMark(0);
        b.SetEntryCount(0x01000000u);  // a small count read the wrong way round
        images.push_back({"swapped huge count", b.Build()});
    }
    // Every cut of a good pak before its last byte.
    for (size_t cut = 1; cut < fine.size(); ++cut)
        images.push_back({"cut", std::vector<uint8_t>(fine.begin(), fine.begin() + cut)});

    testtree::ResourceTree tree;
    for (const auto& [what, image] : images) {
        QTXPakManager manager;
        QTXPakFile* pack = manager.OpenFromMemory(image.data(), static_cast<int32_t>(image.size()));
        ASSERT_NE(pack, nullptr) << what;
        EXPECT_EQ(pack->GetMemberCount(), 0u) << what << " " << image.size();
        QTXPakEntry entry;
        EXPECT_FALSE(pack->FindMember("key", &entry)) << what;
        EXPECT_FALSE(pack->FindMember("n", &entry)) << what;

        tree.Write("bad.pak", image);
        QTXPakFile* fromFile = manager.OpenFromFile("bad.pak");
        ASSERT_NE(fromFile, nullptr) << what;
        EXPECT_EQ(fromFile->GetMemberCount(), 0u) << what;
        std::vector<QTXPakEntry> list;
        fromFile->GetMemberList(list);
        EXPECT_TRUE(list.empty()) << what;
    }
    // The uncut image itself loads.
    QTXPakManager manager;
    EXPECT_EQ(manager.OpenFromMemory(fine.data(), static_cast<int32_t>(fine.size()))->GetMemberCount(), 2u);
}

TEST(Pak, OpenArgumentsAndClose) {
    testtree::ResourceTree tree;
    const std::vector<uint8_t> image = [] {
        fixture::PakImageBuilder b;
        b.Add("k", "n", QtxPakBytes("x"));
        return b.Build();
    }();
    QTXPakManager manager;
    QTXPakFile* first = manager.OpenFromMemory(image.data(), static_cast<int32_t>(image.size()));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager.OpenFromMemory(nullptr, 10), nullptr);
    EXPECT_EQ(manager.OpenFromMemory(image.data(), 0), nullptr);
    EXPECT_EQ(manager.OpenFromMemory(image.data(), -1), nullptr);
    EXPECT_EQ(manager.OpenFromFile(nullptr), nullptr);
    EXPECT_EQ(manager.OpenFromFile(""), nullptr);
    EXPECT_EQ(manager.GetCurrent(), first);  // nothing changed

    std::filesystem::create_directories(tree.Root() + "/Folder.pak");
    QTX_FlushPathCache();
    QTXPakFile* folder = manager.OpenFromFile("folder.pak");  // a directory reads as nothing
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->GetMemberCount(), 0u);

    QTXPakFile* missing = manager.OpenFromFile("nowhere.pak");  // replaces the current one
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->GetMemberCount(), 0u);
    EXPECT_EQ(manager.GetCurrent(), missing);
    manager.Close(missing);
    EXPECT_EQ(manager.GetCurrent(), nullptr);
    EXPECT_FALSE(manager.Save("never.pak"));  // no pack: nothing written
    EXPECT_FALSE(std::filesystem::exists(tree.Root() + "/never.pak"));
}

TEST(Pak, ExtractWritesMembersAndRefusesEscapingNames) {
    testtree::ResourceTree tree;
    fixture::PakImageBuilder builder;
    builder.Add("k1", "top.bin", QtxPakBytes("top"));
    builder.Add("k2", "tex\\deep\\a.dds", QtxPakBytes("deep"));
    builder.Add("k3", "..\\escape.bin", QtxPakBytes("bad"));
    builder.Add("k4", "tex\\..\\..\\escape2.bin", QtxPakBytes("bad"));
    builder.Add("k5", "\\abs.bin", QtxPakBytes("bad"));
    builder.Add("k6", "c:\\drive.bin", QtxPakBytes("bad"));
    builder.Add("k7", "dots..name.bin", QtxPakBytes("ok"));
    builder.Add("k8", "empty.bin", {});
    const std::vector<uint8_t> image = builder.Build();
    QTXPakManager manager;
    ASSERT_NE(manager.OpenFromMemory(image.data(), static_cast<int32_t>(image.size())), nullptr);
    std::filesystem::create_directories(tree.Root() + "/work/out");
    QTX_FlushPathCache();

    EXPECT_FALSE(manager.Extract("work\\out"));  // refused members make it false
    const std::string out = tree.Root() + "/work/out";
    EXPECT_EQ(QtxPakReadHost(out + "/top.bin"), QtxPakBytes("top"));
    EXPECT_EQ(QtxPakReadHost(out + "/tex/deep/a.dds"), QtxPakBytes("deep"));
    EXPECT_EQ(QtxPakReadHost(out + "/dots..name.bin"), QtxPakBytes("ok"));
    EXPECT_TRUE(std::filesystem::exists(out + "/empty.bin"));
    EXPECT_EQ(std::filesystem::file_size(out + "/empty.bin"), 0u);
    EXPECT_FALSE(std::filesystem::exists(tree.Root() + "/work/escape.bin"));
    EXPECT_FALSE(std::filesystem::exists(tree.Root() + "/escape2.bin"));
    EXPECT_FALSE(std::filesystem::exists(tree.Root() + "/work/escape2.bin"));
    EXPECT_FALSE(std::filesystem::exists("/abs.bin"));

    struct Case {
        const char* name;
        bool safe;
    };
    const Case cases[] = {{"a.bin", true},  {"a\\b\\c", true}, {"a/./b", true},    {"..", false},
                          {"a\\..", false}, {"a/../b", false}, {"/a", false},      {"\\a", false},
                          {"C:\\a", false}, {"", false},       {"..a\\b..", true}, {"a\\.\\..\\b", false}};
    for (const Case& c : cases) EXPECT_EQ(QTXPakManager::IsSafeMemberName(c.name), c.safe) << c.name;
    EXPECT_FALSE(QTXPakManager::IsSafeMemberName(std::string("a\0b", 3)));
}

TEST(Pak, AddDirectoryNamesMembersBelowTheParent) {
    testtree::ResourceTree tree;
    tree.Write("Src/Pack/a.txt", QtxPakBytes("a"));
    tree.Write("Src/Pack/.hidden", QtxPakBytes("h"));
    tree.Write("Src/Pack/Sub/B.txt", QtxPakBytes("b"));
    tree.Write("Src/Pack/.dot/c.txt", QtxPakBytes("c"));
    struct Case {
        uint32_t flags;
        std::set<std::string> names;
    };
    const Case cases[] = {
        {0, {"pack\\a.txt"}},
        {QTX_PAK_RECURSE, {"pack\\a.txt", "pack\\sub\\b.txt"}},
        {QTX_PAK_INCLUDE_HIDDEN, {"pack\\a.txt", "pack\\.hidden"}},
        {QTX_PAK_RECURSE | QTX_PAK_INCLUDE_HIDDEN,
         {"pack\\a.txt", "pack\\.hidden", "pack\\sub\\b.txt", "pack\\.dot\\c.txt"}},
    };
    for (const Case& c : cases) {
        QTXPakManager manager;
        manager.AddDirectory((tree.Root() + "/Src/Pack/").c_str(), c.flags);
        ASSERT_NE(manager.GetCurrent(), nullptr) << c.flags;
        std::vector<QTXPakEntry> list;
        manager.GetCurrent()->GetMemberList(list);
        std::set<std::string> names;
        for (const QTXPakEntry& e : list) {
            names.insert(e.name);
            // The key is the lower-cased full source path.
            EXPECT_EQ(e.key.substr(e.key.size() - e.name.size()), e.name);
        }
        EXPECT_EQ(names, c.names) << c.flags;
        EXPECT_EQ(list.size(), c.names.size());
    }
    QTXPakManager manager;
    manager.AddDirectory((tree.Root() + "/Empty").c_str(), QTX_PAK_RECURSE);
    EXPECT_EQ(manager.GetCurrent(), nullptr);  // nothing found: no pack made
}

namespace {

// Adds 0x80 to every byte on the way out; a second instance subtracts it.
class ShiftFilter : public QTXPakFilter {
public:
    explicit ShiftFilter(int delta, bool produce = true) : delta_(delta), produce_(produce) {}
    bool Process(uint8_t** outData, uint32_t* outSize, const uint8_t* in, uint32_t inSize) override {
        ++calls;
        if (!produce_) return false;
        out_.assign(in, in + inSize);
        for (uint8_t& b : out_) b = static_cast<uint8_t>(b + delta_);
        *outData = out_.data();
        *outSize = inSize;
        return true;
    }
    void ReleaseOutput() override {
        ++releases;
        out_.clear();
        out_.shrink_to_fit();
    }
    int calls = 0;
    int releases = 0;

private:
    int delta_;
    bool produce_;
    std::vector<uint8_t> out_;
};

}  // namespace

TEST(Pak, FilterChainTransformsTheWholeImage) {
    testtree::ResourceTree tree;
    tree.Write("m.bin", QtxPakBytes("member"));
    QTXPakManager writer;
    writer.AddFile("m.bin");
    ASSERT_TRUE(writer.Save("plain.pak"));
    ShiftFilter up(0x80);
    ShiftFilter idle(0, false);  // produces nothing: the image passes on
    writer.AddFilter(&up);
    writer.AddFilter(nullptr);  // ignored
    writer.AddFilter(&idle);
    EXPECT_EQ(writer.GetFilterCount(), 2);
    ASSERT_TRUE(writer.Save("shifted.pak"));
    EXPECT_EQ(up.releases, 1);

    const std::vector<uint8_t> plain = QtxPakReadHost(tree.Root() + "/plain.pak");
    std::vector<uint8_t> shifted = QtxPakReadHost(tree.Root() + "/shifted.pak");
    ASSERT_EQ(shifted.size(), plain.size());
    for (uint8_t& b : shifted) b = static_cast<uint8_t>(b - 0x80);
    EXPECT_EQ(shifted, plain);

    QTXPakManager reader;
    ShiftFilter down(-0x80);
    reader.AddFilter(&down);
    QTXPakFile* pack = reader.OpenFromFile("shifted.pak");
    ASSERT_NE(pack, nullptr);
    QTXPakEntry entry;
    ASSERT_TRUE(pack->FindMember("m.bin", &entry));
    EXPECT_EQ(MemberBytes(entry), QtxPakBytes("member"));
    EXPECT_EQ(down.releases, 1);
    reader.RemoveLastFilter();
    EXPECT_EQ(reader.GetFilterCount(), 0);
    reader.RemoveLastFilter();
    EXPECT_EQ(reader.GetFilterCount(), 0);
}

TEST(Pak, NameFallbackFollowsLaterAdditions) {
    testtree::ResourceTree tree;
    tree.Write("z/same.bin", QtxPakBytes("z"));
    tree.Write("a/same.bin", QtxPakBytes("a"));
    tree.Write("b/other.bin", QtxPakBytes("o"));
    QTXPakManager manager;
    manager.AddFile("z/same.bin");
    QTXPakFile* pack = manager.GetCurrent();
    ASSERT_NE(pack, nullptr);
    QTXPakEntry entry;
    ASSERT_TRUE(pack->FindMember("\\same.bin", &entry));
    EXPECT_EQ(MemberBytes(entry), QtxPakBytes("z"));
    EXPECT_FALSE(pack->FindMember("other.bin", &entry));

    manager.AddFile("a/same.bin");  // same name under a key that sorts first
    manager.AddFile("b/other.bin");
    ASSERT_TRUE(pack->FindMember("\\same.bin", &entry));
    EXPECT_EQ(MemberBytes(entry), QtxPakBytes("a"));
    ASSERT_TRUE(pack->FindMember("other.bin", &entry));
    EXPECT_EQ(MemberBytes(entry), QtxPakBytes("o"));
}
