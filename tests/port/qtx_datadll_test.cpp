// The data module: a 32-bit library image read without a system loader, its
// tables found by name, relocated and writable; bad images refused.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/win_module.h"
#include "port/byte_order.h"
#include "port/qtx_datadll.h"
#include "support/resource_tree.h"
#include "tools/fixture/byte_writer.h"
#include "tools/fixture/pe_writer.h"

namespace {

constexpr const char* kModuleFile = "resource/gd_PC/DLL/Win32/Data_DLL.dll";

using fixture::PutLe16;
using fixture::PutLe32;

// Header positions read straight from the image format, independent of the loader.
struct Layout {
    size_t pe, fileHeader, optional, sections;
    uint16_t sectionCount;
    explicit Layout(const std::vector<uint8_t>& f) {
        pe = byte_order::ReadLe32(f.data() + 0x3C);
        fileHeader = pe + 4;
        optional = fileHeader + 20;
        sectionCount = byte_order::ReadLe16(f.data() + fileHeader + 2);
        sections = optional + byte_order::ReadLe16(f.data() + fileHeader + 16);
    }
    size_t Directory(int i) const { return optional + 96 + 8 * i; }
    // File offset of an address relative to the image base.
    size_t FileOffset(const std::vector<uint8_t>& f, uint32_t rva) const {
        for (int s = 0; s < sectionCount; ++s) {
            size_t h = sections + 40 * s;
            uint32_t va = byte_order::ReadLe32(f.data() + h + 12), vs = byte_order::ReadLe32(f.data() + h + 8),
                     raw = byte_order::ReadLe32(f.data() + h + 20);
            if (rva >= va && rva < va + vs) return raw + (rva - va);
        }
        return 0;
    }
};

// Stage land table: a header with two pointers and a count, the rows it points
// at, and a name string.
struct SampleModule {
    std::vector<uint8_t> rows;
    uint32_t rowsAt = 0, tableAt = 0, nameAt = 0, uvAt = 0;
    std::vector<uint8_t> file;
    SampleModule() {
        fixture::PeDataModuleBuilder b;
        for (int i = 0; i < 300; ++i) rows.push_back(uint8_t(i * 7 + 3));
        rowsAt = b.Add(rows);
        nameAt = b.AddString("landtx13");
        tableAt = b.AddWords({0, 0, 7, 0xDEADBEEF});
        b.SetPointer(tableAt + 0, rowsAt);
        b.SetPointer(tableAt + 4, nameAt);
        uvAt = b.AddWords({0, 2});
        b.SetPointer(uvAt, tableAt);
        b.Export("objLandTable0013", tableAt);
        b.Export("objLandTable0013_uv", uvAt);
        b.Export("texlist_landtx13", nameAt);
        file = b.Build();
    }
};

class DataModuleTest : public ::testing::Test {
protected:
    void TearDown() override {
        ReleaseDataModule();
        win::ClearProgramExports();
    }
    testtree::ResourceTree tree;
};

TEST_F(DataModuleTest, TableIsRelocatedIntoTheImageAndWritable) {
    SampleModule m;
    tree.Write(kModuleFile, m.file);
    ASSERT_EQ(QTX_GetDataDllSymbol("objLandTable0013"), nullptr) << "lookup before loading";
    ASSERT_EQ(LoadDataModule(), 1) << win::ModuleLoadError();

    auto* table = static_cast<uint32_t*>(QTX_GetDataDllSymbol("objLandTable0013"));
    ASSERT_NE(table, nullptr);
    const uint8_t* base = win::ModuleImageBase(DataModule->handle);
    const size_t size = win::ModuleImageSize(DataModule->handle);
    auto inside = [&](const void* p) {
        auto a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(base);
        return a >= b && a < b + size;
    };
    EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % 4096, 0u) << "placed like a mapped image";
    // The data section lies 0x1000 into the image; offsets are the builder's.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(table), base + 0x1000 + m.tableAt);
    const auto* rowsPtr = reinterpret_cast<const uint8_t*>(uintptr_t(table[0]));
    const auto* namePtr = reinterpret_cast<const char*>(uintptr_t(table[1]));
    ASSERT_TRUE(inside(rowsPtr));
    ASSERT_TRUE(inside(namePtr));
    EXPECT_EQ(rowsPtr, base + 0x1000 + m.rowsAt);
    EXPECT_EQ(0, std::memcmp(rowsPtr, m.rows.data(), m.rows.size()));
    EXPECT_STREQ(namePtr, "landtx13");
    EXPECT_EQ(table[2], 7u);  // plain words are left alone
    EXPECT_EQ(table[3], 0xDEADBEEFu);
    EXPECT_EQ(QTX_GetDataDllSymbol("texlist_landtx13"), namePtr);
    auto* uv = static_cast<uint32_t*>(QTX_GetDataDllSymbol("objLandTable0013_uv"));
    ASSERT_NE(uv, nullptr);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(uintptr_t(uv[0])), table);

    // The game writes into some tables at run time.
    table[2] = 9;
    EXPECT_EQ(static_cast<uint32_t*>(QTX_GetDataDllSymbol("objLandTable0013"))[2], 9u);
}

TEST_F(DataModuleTest, LookupsReturnNullWhenNothingAnswers) {
    SampleModule m;
    tree.Write(kModuleFile, m.file);
    ASSERT_EQ(LoadDataModule(), 1);
    EXPECT_EQ(QTX_GetDataDllSymbol("objLandTable0014"), nullptr);
    EXPECT_EQ(QTX_GetDataDllSymbol("objlandtable0013"), nullptr) << "names are case-sensitive";
    EXPECT_EQ(QTX_GetDataDllSymbol(""), nullptr);
    EXPECT_EQ(QTX_GetDataDllSymbol(nullptr), nullptr);

    // Loading again releases the first module and keeps exactly one loaded.
    ASSERT_EQ(LoadDataModule(), 1);
    EXPECT_NE(DataModule, nullptr);
    EXPECT_NE(QTX_GetDataDllSymbol("objLandTable0013"), nullptr);

    ReleaseDataModule();
    EXPECT_EQ(DataModule, nullptr);
    EXPECT_EQ(QTX_GetDataDllSymbol("objLandTable0013"), nullptr);
}

TEST_F(DataModuleTest, DataModuleSpanGivesTheBytesOfTheImageFromATable) {
    SampleModule m;
    tree.Write(kModuleFile, m.file);
    const int outside = 0;
    EXPECT_FALSE(DataModuleSpan(&outside)) << "no module loaded";
    EXPECT_FALSE(DataModuleImageBytes());
    ASSERT_EQ(LoadDataModule(), 1);

    // The image size from the file's optional header; the data section lies
    // 0x1000 into the image.
    const size_t imageSize = byte_order::ReadLe32(m.file.data() + Layout(m.file).optional + 56);
    const DataModuleBytes image = DataModuleImageBytes();
    ASSERT_TRUE(image);
    EXPECT_EQ(image.size, imageSize);

    // A table inside: its address, and the image's bytes from there to the end.
    const void* table = QTX_GetDataDllSymbol("objLandTable0013");
    const DataModuleBytes span = DataModuleSpan(table);
    ASSERT_TRUE(span);
    EXPECT_EQ(span.data, image.data + 0x1000 + m.tableAt);
    EXPECT_EQ(span.size, imageSize - 0x1000 - m.tableAt);
    EXPECT_TRUE(span.Holds(16));
    // A table that would run past the image end by one byte is refused.
    EXPECT_TRUE(span.Holds(span.size));
    EXPECT_FALSE(span.Holds(span.size + 1));
    const DataModuleBytes rows = DataModuleSpan(image.data + imageSize - 8);
    EXPECT_TRUE(rows.Holds(8));
    EXPECT_FALSE(rows.Holds(300));
    // The end itself holds no byte; an address past it is outside.
    const DataModuleBytes end = DataModuleSpan(image.data + imageSize);
    EXPECT_TRUE(end);
    EXPECT_TRUE(end.Holds(0));
    EXPECT_FALSE(end.Holds(1));
    EXPECT_FALSE(DataModuleSpan(image.data + imageSize + 1));
    EXPECT_FALSE(DataModuleSpan(image.data - 1));
    EXPECT_FALSE(DataModuleSpan(&outside));

    // A missing symbol gives no view at all.
    EXPECT_FALSE(DataModuleSpan(QTX_GetDataDllSymbol("objLandTable0014")));
    EXPECT_FALSE(DataModuleSpan(nullptr).Holds(0));

    ReleaseDataModule();
    EXPECT_FALSE(DataModuleSpan(table)) << "released";
}

TEST_F(DataModuleTest, MissingModuleLeavesAnEmptyHolder) {
    EXPECT_EQ(LoadDataModule(), 0);
    ASSERT_NE(DataModule, nullptr);
    EXPECT_EQ(DataModule->handle, nullptr);
    EXPECT_EQ(QTX_GetDataDllSymbol("objLandTable0013"), nullptr);

    DynamicLibrary* holder = nullptr;
    EXPECT_FALSE(DynamicLibrary::Load(holder, ""));
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->GetSymbol("x"), nullptr);
    DynamicLibrary::Destroy(holder);
    EXPECT_EQ(holder, nullptr);
    EXPECT_EQ(win::LoadLibraryA(""), nullptr);
    EXPECT_EQ(win::LoadLibraryA(nullptr), nullptr);
}

TEST_F(DataModuleTest, ModulePathIsFoundWhateverTheCaseOnDisk) {
    SampleModule m;
    tree.Write("resource/GD_pc/dll/WIN32/data_dll.DLL", m.file);
    EXPECT_EQ(LoadDataModule(), 1);
    EXPECT_NE(QTX_GetDataDllSymbol("texlist_landtx13"), nullptr);
}

void DummyRoutine() {}

TEST_F(DataModuleTest, ProgramExportsAnswerBeforeTheModule) {
    SampleModule m;
    tree.Write(kModuleFile, m.file);
    ASSERT_EQ(LoadDataModule(), 1);
    EXPECT_EQ(QTX_GetDataDllSymbol("prolog_motion"), nullptr);
    int replacement = 0;
    win::RegisterProgramExport("prolog_motion", reinterpret_cast<void*>(&DummyRoutine));
    win::RegisterProgramExport("texlist_landtx13", &replacement);
    EXPECT_EQ(QTX_GetDataDllSymbol("prolog_motion"), reinterpret_cast<void*>(&DummyRoutine));
    EXPECT_EQ(QTX_GetDataDllSymbol("texlist_landtx13"), &replacement);
    win::RegisterProgramExport("texlist_landtx13", nullptr);
    EXPECT_NE(QTX_GetDataDllSymbol("texlist_landtx13"), &replacement);
    EXPECT_NE(QTX_GetDataDllSymbol("texlist_landtx13"), nullptr);
}

struct BadModuleCase {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
};

TEST(DataModuleImage, MalformedImagesAreRefused) {
    const std::vector<BadModuleCase> cases = {
        {"empty file", [](auto& f) { f.clear(); }},
        {"shorter than the DOS header", [](auto& f) { f.resize(0x3F); }},
        {"cut inside the section table", [](auto& f) { f.resize(Layout(f).sections + 20); }},
        {"cut inside the section data",
         [](auto& f) {
             Layout l(f);
             f.resize(byte_order::ReadLe32(f.data() + l.sections + 40 * (l.sectionCount - 1) + 20) + 4);
         }},
        {"no MZ", [](auto& f) { f[0] = 'X'; }},
        {"PE header past the end", [](auto& f) { PutLe32(f, 0x3C, uint32_t(f.size()) - 8); }},
        {"PE header offset wraps", [](auto& f) { PutLe32(f, 0x3C, 0xFFFFFFF0u); }},
        {"no PE signature", [](auto& f) { f[Layout(f).pe + 1] = 'X'; }},
        {"64-bit machine", [](auto& f) { PutLe16(f, Layout(f).fileHeader, 0x8664); }},
        {"not a library", [](auto& f) { PutLe16(f, Layout(f).fileHeader + 18, 0x0102); }},
        {"PE32+ optional header", [](auto& f) { PutLe16(f, Layout(f).optional, 0x020B); }},
        {"no sections", [](auto& f) { PutLe16(f, Layout(f).fileHeader + 2, 0); }},
        {"section table past the end", [](auto& f) { PutLe16(f, Layout(f).fileHeader + 2, 60); }},
        {"optional header larger than the file", [](auto& f) { PutLe16(f, Layout(f).fileHeader + 16, 0xFFF0); }},
        {"zero image size", [](auto& f) { PutLe32(f, Layout(f).optional + 56, 0); }},
        {"huge image size", [](auto& f) { PutLe32(f, Layout(f).optional + 56, 0xFFFFF000u); }},
        {"headers larger than the file", [](auto& f) { PutLe32(f, Layout(f).optional + 60, uint32_t(f.size()) + 1); }},
        {"seventeen directories", [](auto& f) { PutLe32(f, Layout(f).optional + 92, 17); }},
        {"section raw data past the end", [](auto& f) { PutLe32(f, Layout(f).sections + 20, uint32_t(f.size()) - 4); }},
        {"section beyond the image", [](auto& f) { PutLe32(f, Layout(f).sections + 12, 0x7FFFF000u); }},
        {"section size wraps", [](auto& f) { PutLe32(f, Layout(f).sections + 8, 0xFFFFFFF0u); }},
        {"relocations beyond the image", [](auto& f) { PutLe32(f, Layout(f).Directory(5), 0x7FFF0000u); }},
        {"relocation block of size 0",
         [](auto& f) {
             Layout l(f);
             PutLe32(f, l.FileOffset(f, byte_order::ReadLe32(f.data() + l.Directory(5))) + 4, 0);
         }},
        {"relocation block past the directory",
         [](auto& f) {
             Layout l(f);
             PutLe32(f, l.FileOffset(f, byte_order::ReadLe32(f.data() + l.Directory(5))) + 4, 0x10000);
         }},
        {"64-bit relocation entry",
         [](auto& f) {
             Layout l(f);
             size_t e = l.FileOffset(f, byte_order::ReadLe32(f.data() + l.Directory(5))) + 8;
             PutLe16(f, e, uint16_t(0xA000 | (byte_order::ReadLe16(f.data() + e) & 0xFFF)));
         }},
        {"relocation target past the image",
         [](auto& f) {
             Layout l(f);
             PutLe32(f, l.FileOffset(f, byte_order::ReadLe32(f.data() + l.Directory(5))), 0x7FFFF000u);
         }},
        {"export directory beyond the image", [](auto& f) { PutLe32(f, Layout(f).Directory(0), 0x7FFF0000u); }},
        {"export names beyond the image",
         [](auto& f) {
             Layout l(f);
             PutLe32(f, l.FileOffset(f, byte_order::ReadLe32(f.data() + l.Directory(0))) + 24, 0x40000000u);
         }},
        {"export name string beyond the image",
         [](auto& f) {
             Layout l(f);
             size_t dir = l.FileOffset(f, byte_order::ReadLe32(f.data() + l.Directory(0)));
             PutLe32(f, l.FileOffset(f, byte_order::ReadLe32(f.data() + dir + 32)), 0x7FFFFFF0u);
         }},
        {"export ordinal out of range",
         [](auto& f) {
             Layout l(f);
             size_t dir = l.FileOffset(f, byte_order::ReadLe32(f.data() + l.Directory(0)));
             PutLe16(f, l.FileOffset(f, byte_order::ReadLe32(f.data() + dir + 36)), 500);
         }},
        {"export address beyond the image",
         [](auto& f) {
             Layout l(f);
             size_t dir = l.FileOffset(f, byte_order::ReadLe32(f.data() + l.Directory(0)));
             PutLe32(f, l.FileOffset(f, byte_order::ReadLe32(f.data() + dir + 28)), 0x7FFFFFF0u);
         }},
    };
    SampleModule good;
    win::HMODULE ok = win::LoadLibraryFromMemory(good.file.data(), good.file.size());
    ASSERT_NE(ok, nullptr) << win::ModuleLoadError();
    win::FreeLibrary(ok);
    for (const auto& c : cases) {
        std::vector<uint8_t> f = good.file;
        c.spoil(f);
        win::HMODULE h = win::LoadLibraryFromMemory(f.data(), f.size());
        EXPECT_EQ(h, nullptr) << c.what;
        EXPECT_STRNE(win::ModuleLoadError(), "") << c.what;
        win::FreeLibrary(h);
    }
}

TEST_F(DataModuleTest, TruncatedModuleFileIsRefusedAtStartUp) {
    SampleModule m;
    std::vector<uint8_t> f = m.file;
    f.resize(f.size() / 2);
    tree.Write(kModuleFile, f);
    EXPECT_EQ(LoadDataModule(), 0);
    EXPECT_EQ(QTX_GetDataDllSymbol("objLandTable0013"), nullptr);
}

TEST(DataModuleImage, ImageWithoutRelocationsLoadsOnlyAtItsBase) {
    // With the relocation directory removed the image cannot be moved from its
    // preferred base, which a heap block never matches.
    SampleModule m;
    std::vector<uint8_t> f = m.file;
    Layout l(f);
    PutLe32(f, l.Directory(5), 0);
    PutLe32(f, l.Directory(5) + 4, 0);
    EXPECT_EQ(win::LoadLibraryFromMemory(f.data(), f.size()), nullptr);
}

}  // namespace
