// Creature palettes: the palette file formats, the load with its refusals, the
// mix of a child and of an adult by axes, alignment and progress, the banks
// uploaded to the creature's palette slots (read back from the palette
// textures) and only when the mix changed, and the mixed colours on the
// palettised body textures of the sample archive, drawn off screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/win_debug.h"
#include "port/render/frame_end.h"
#include "port/render/render_device.h"
#include "port/vx_chunk.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/pomu/al_draw.h"
#include "src/pomu/al_palette.h"
#include "src/pomu/pomu_work.h"
#include "support/resource_tree.h"
#include "tests/support/low_object.h"
#include "tests/support/render_fixture.h"
#include "tests/support/screen_scene.h"
#include "tools/fixture/model_writer.h"
#include "tools/fixture/sample_garden_palettes.h"

namespace {

using Ostrel::RenderCore::LockRecord;
using Ostrel::RenderCore::RenderTexture;

std::string g_alPaletteDebug;
void AlPaletteCollectDebug(const char* text, void*) { g_alPaletteDebug += text; }

int AlPaletteCountOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A palette chunk written here byte by byte: tag, little-endian size, the
// big-endian format and three words, then the raw entry bytes.
std::vector<uint8_t> RawPaletteFile(uint16_t format, const std::vector<uint8_t>& entries, const char* tag = "GVPL") {
    std::vector<uint8_t> out(tag, tag + 4);
    const uint32_t size = 8 + uint32_t(entries.size());
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(size >> (8 * k)));
    out.push_back(uint8_t(format >> 8));
    out.push_back(uint8_t(format));
    for (int k = 0; k < 6; ++k) out.push_back(0);
    out.insert(out.end(), entries.begin(), entries.end());
    return out;
}

// 48 big-endian 16-bit words: `first` and `second`, then zeros.
std::vector<uint8_t> Words16(uint16_t first, uint16_t second) {
    std::vector<uint8_t> e(96, 0);
    e[0] = uint8_t(first >> 8);
    e[1] = uint8_t(first);
    e[2] = uint8_t(second >> 8);
    e[3] = uint8_t(second);
    return e;
}

struct Bgra {
    uint8_t b, g, r, a;
};

TEST(AlPaletteFormats, EachFormatGivesItsChannels) {
    std::vector<uint8_t> wide(192, 0);
    wide[0] = 0x11;  // file bytes A R G B of colour 0
    wide[1] = 0x22;
    wide[2] = 0x33;
    wide[3] = 0x44;
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        bool ok;
        Bgra first, second;
    } cases[] = {
        {"format 0", RawPaletteFile(0, Words16(0x7FFF, 0x801F)), true, {255, 255, 255, 255}, {255, 0, 0, 0}},
        {"format 0 mid", RawPaletteFile(0, Words16(0x4210, 0x0001)), true, {132, 132, 132, 255}, {8, 0, 0, 255}},
        {"format 1", RawPaletteFile(1, Words16(0xF800, 0x07E0)), true, {0, 0, 255, 255}, {0, 255, 0, 255}},
        {"format 1 low", RawPaletteFile(1, Words16(0x0021, 0)), true, {8, 4, 0, 255}, {0, 0, 0, 255}},
        {"format 2", RawPaletteFile(2, Words16(0xF0F0, 0x1234)), true, {0, 255, 0, 255}, {68, 51, 34, 17}},
        {"format 6", RawPaletteFile(6, wide), true, {0x44, 0x33, 0x22, 0x11}, {0, 0, 0, 0}},
        {"format 3", RawPaletteFile(3, Words16(0x7FFF, 0x7FFF)), false, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"format 4", RawPaletteFile(4, Words16(0x7FFF, 0x7FFF)), false, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"format 5", RawPaletteFile(5, Words16(0x7FFF, 0x7FFF)), false, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"format 6 of 16-bit size", RawPaletteFile(6, Words16(0x7FFF, 0x7FFF)), false, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"wrong tag", RawPaletteFile(0, Words16(0x7FFF, 0x7FFF), "GVPX"), false, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"47 colours", RawPaletteFile(0, std::vector<uint8_t>(94, 0x7F)), false, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t out[kPaletteColours][4];
        std::memset(out, 0xAB, sizeof out);
        EXPECT_EQ(AL_ConvertPaletteFile(c.file.data(), c.file.size(), out), c.ok);
        const Bgra got[2] = {{out[0][0], out[0][1], out[0][2], out[0][3]},
                             {out[1][0], out[1][1], out[1][2], out[1][3]}};
        const Bgra want[2] = {c.first, c.second};
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(got[i].b, want[i].b) << i;
            EXPECT_EQ(got[i].g, want[i].g) << i;
            EXPECT_EQ(got[i].r, want[i].r) << i;
            EXPECT_EQ(got[i].a, want[i].a) << i;
        }
        if (!c.ok)
            for (int i = 0; i < kPaletteColours; ++i) EXPECT_EQ(out[i][0] | out[i][1] | out[i][2] | out[i][3], 0) << i;
    }
}

class AlPaletteLoad : public ::testing::Test {
protected:
    void SetUp() override {
        g_alPaletteDebug.clear();
        win::SetDebugOutputSink(AlPaletteCollectDebug, nullptr);
        std::memset(AL_StoredPalettes, 0x5A, sizeof AL_StoredPalettes);
    }
    void TearDown() override { win::SetDebugOutputSink(nullptr, nullptr); }
    testtree::ResourceTree tree;
};

TEST_F(AlPaletteLoad, TheSampleFilesLoadInTheirOrder) {
    ASSERT_TRUE(fixture::AddGardenPaletteFiles(tree.Root() + "/resource/gd_PC"));
    AL_LoadPalettes();
    for (int n = 0; n < kStoredPaletteCount; ++n) {
        SCOPED_TRACE(n);
        const std::vector<uint32_t> want = fixture::GardenPaletteColours(n);
        for (int i = 0; i < kPaletteColours; ++i) {
            const uint8_t* c = AL_StoredPalettes[n][i];
            const uint32_t got = uint32_t(c[3]) << 24 | uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0];
            ASSERT_EQ(got, want[size_t(i)]) << i;
        }
        EXPECT_EQ(AlPaletteCountOf(g_alPaletteDebug, std::string("Loading ") + kStoredPaletteFiles[n] + "\n"), 1);
    }
    // Palette 38 is of a format that reads as zero: said once.
    EXPECT_EQ(AlPaletteCountOf(g_alPaletteDebug, "unreadable"), 1) << g_alPaletteDebug;
    EXPECT_EQ(AlPaletteCountOf(g_alPaletteDebug, "AL_HPP.GVP unreadable"), 1) << g_alPaletteDebug;
}

TEST_F(AlPaletteLoad, LargeWrongAndShortFilesLeaveTheirPaletteZero) {
    ASSERT_TRUE(fixture::AddGardenPaletteFiles(tree.Root() + "/resource/gd_PC"));
    // Palette 1 larger than the read buffer (a valid chunk with a long tail),
    // palette 2 a wrong tag, palette 3 short of 48 colours (right after a good
    // palette 2 would have been read), palette 4 missing.
    std::vector<uint8_t> large = RawPaletteFile(0, std::vector<uint8_t>(10240, 0x7F));
    ASSERT_GT(large.size(), kPaletteReadBuffer);
    tree.WriteData("AL_NC01.GVP", large);
    tree.WriteData("AL_HCZ.GVP", RawPaletteFile(0, Words16(0x7FFF, 0x7FFF), "PVPL"));
    std::vector<uint8_t> shortFile = RawPaletteFile(0, std::vector<uint8_t>(40, 0x7F));
    tree.WriteData("AL_HCN.GVP", shortFile);
    tree.Remove("resource/gd_PC/AL_HCS.GVP");
    AL_LoadPalettes();
    for (int n : {1, 2, 3, 4}) {
        SCOPED_TRACE(n);
        for (int i = 0; i < kPaletteColours; ++i)
            for (int k = 0; k < 4; ++k) ASSERT_EQ(AL_StoredPalettes[n][i][k], 0) << i << " " << k;
        EXPECT_EQ(AlPaletteCountOf(g_alPaletteDebug, std::string(kStoredPaletteFiles[n]) + " unreadable"), 1)
            << g_alPaletteDebug;
    }
    // Its neighbours still load.
    const std::vector<uint32_t> want0 = fixture::GardenPaletteColours(0), want5 = fixture::GardenPaletteColours(5);
    EXPECT_EQ(AL_StoredPalettes[0][7][2], uint8_t(want0[7] >> 16));
    EXPECT_EQ(AL_StoredPalettes[5][7][1], uint8_t(want5[7] >> 8));
    EXPECT_EQ(AlPaletteCountOf(g_alPaletteDebug, "unreadable"), 5);  // and palette 38's format
}

// ---- The mix and the upload ----

uint16_t Rgb565(const uint8_t c[4]) {
    return uint16_t((c[2] * 31 / 255) << 11 | (c[1] * 63 / 255) << 5 | (c[0] * 31 / 255));
}

class AlPaletteMix : public rendertest::RenderDeviceTest {
protected:
    void SetUp() override {
        RenderDeviceTest::SetUp();
        InstallAllocatorTable();
        FreeAllTasks();
        vxPaletteTextures = table;
        vxPaletteTextureCount = kVxPaletteTextures;
        AL_PaletteUploads = 0;
        // Distinct palettes: palette n colour i channel k.
        for (int n = 0; n < kStoredPaletteCount; ++n)
            for (int i = 0; i < kPaletteColours; ++i)
                for (int k = 0; k < 4; ++k) AL_StoredPalettes[n][i][k] = uint8_t((n * 29 + i * 5 + k * 71 + 3) & 255);
        task = CreateTask(2, nullptr, "PALETTE");
        ASSERT_NE(task, nullptr);
        task->objectWork = static_cast<ObjectWork*>(CallocTagged(1, sizeof(PomuWork), "test", 1));
        ASSERT_NE(task->objectWork, nullptr);
        std::memset(&data, 0, sizeof data);
        PomuWorkOf(task)->data = &data;
        ASSERT_EQ(AL_AllocPaletteBuffer(task), 1);
    }
    void TearDown() override {
        PomuWork* work = PomuWorkOf(task);
        FreeTagged(work->shape.paletteBuffer, "test", 2);
        FreeTagged(work, "test", 3);
        task->objectWork = nullptr;
        FreeTask(task);
        for (RenderTexture*& t : table) {
            delete t;
            t = nullptr;
        }
        vxPaletteTextures = nullptr;
        vxPaletteTextureCount = 0;
        RenderDeviceTest::TearDown();
    }
    // A creature of its own: a fresh palette buffer, never uploaded.
    void NewCreature() {
        PomuWork* work = PomuWorkOf(task);
        FreeTagged(work->shape.paletteBuffer, "test", 4);
        ASSERT_EQ(AL_AllocPaletteBuffer(task), 1);
    }
    // The 16 colours uploaded to a slot.
    std::vector<uint16_t> Slot(int n) {
        std::vector<uint16_t> out;
        RenderTexture* t = table[n];
        if (t == nullptr) return out;
        LockRecord r;
        if (!t->Lock(0, &r, Ostrel::RenderCore::kLockReadOnly)) return out;
        for (int i = 0; i < 16; ++i) {
            uint16_t v;
            std::memcpy(&v, t->TexelAddress(r, i, 0), 2);
            out.push_back(v);
        }
        t->Unlock();
        return out;
    }
    // The 48 colours of slots 3n to 3n + 2.
    std::vector<uint16_t> Uploaded(int n) {
        std::vector<uint16_t> all;
        for (int k = 0; k < 3; ++k) {
            const std::vector<uint16_t> s = Slot(3 * n + k);
            all.insert(all.end(), s.begin(), s.end());
        }
        return all;
    }
    std::vector<uint16_t> PaletteWords(int p) {
        std::vector<uint16_t> out;
        for (int i = 0; i < kPaletteColours; ++i) out.push_back(Rgb565(AL_StoredPalettes[p][i]));
        return out;
    }
    RenderTexture* table[kVxPaletteTextures] = {};
    Task* task = nullptr;
    PomuData data;
};

TEST_F(AlPaletteMix, ChildAndAdultShowTheirPalettesAtTheEnds) {
    struct Case {
        uint8_t kind;
        float axisA, axisB, alignment, progress;
        int palette;
    } cases[] = {
        {2, 0.0f, 0.0f, 0.0f, 0.0f, 0},    // a new child
        {2, 0.0f, 0.0f, 0.0f, 1.0f, 1},    // grown
        {2, 0.0f, 0.0f, -1.0f, 0.0f, 8},   // dark side
        {2, 0.7f, -0.3f, -1.0f, 1.0f, 8},  // dark side whatever its progress
        {2, 0.3f, 0.6f, -3.0f, 0.4f, 8},   // alignment clamped
        {6, 0.8f, -0.5f, 0.4f, 0.0f, 9},   // an adult at progress 0: its base
        {12, -1.0f, 1.0f, 0.0f, 0.0f, 21}, {18, 0.2f, 0.2f, 0.0f, 0.0f, 33},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << int(c.kind) << " palette " << c.palette);
        data.kind = c.kind;
        data.axisA = c.axisA;
        data.axisB = c.axisB;
        data.alignment = c.alignment;
        data.evolution = c.progress;
        NewCreature();
        AL_ApplyPalette(&data, task, n);
        EXPECT_EQ(Uploaded(n), PaletteWords(c.palette));
        ++n;
    }
}

TEST_F(AlPaletteMix, AChildWithAxisAOneAndFullHeroSideShowsPaletteSeven) {
    data.kind = 2;
    data.axisA = 1.0f;
    data.axisB = 0.0f;  // counts as 0.000001
    data.alignment = 1.0f;
    data.evolution = 1.0f;
    AL_ApplyPalette(&data, task, 0);
    const std::vector<uint16_t> got = Uploaded(0);
    const std::vector<uint16_t> want = PaletteWords(7);
    ASSERT_EQ(got.size(), want.size());
    // Axis B's millionth takes a hair off each channel before the truncation:
    // a packed field may end one unit lower, never more.
    for (size_t i = 0; i < got.size(); ++i) {
        for (const auto& [shift, mask] : {std::pair{11, 31}, std::pair{5, 63}, std::pair{0, 31}}) {
            const int g = (got[i] >> shift) & mask, w = (want[i] >> shift) & mask;
            EXPECT_TRUE(g == w || g == w - 1) << i << " " << shift << ": " << g << " " << w;
        }
    }
}

TEST_F(AlPaletteMix, AMidwayChildMixesByTheFormula) {
    data.kind = 2;
    data.axisA = -0.5f;
    data.axisB = 0.25f;
    data.alignment = 0.5f;
    data.evolution = 0.5f;
    AL_ApplyPalette(&data, task, 1);
    const std::vector<uint16_t> got = Uploaded(1);
    ASSERT_EQ(got.size(), 48u);
    for (int i = 0; i < kPaletteColours; ++i) {
        uint8_t c[4];
        for (int k = 0; k < 4; ++k) {
            const auto P = [&](int p) { return double(AL_StoredPalettes[p][i][k]); };
            const double a = 0.5, b = 0.25, p = 0.5, h = 0.5;
            const double x = (b * P(5) + (1 - b) * P(3)) * b / (a + b) + (a * P(6) + (1 - a) * P(3)) * a / (a + b);
            const double v = h * (p * x + (1 - p) * P(2)) + (1 - h) * (p * P(1) + (1 - p) * P(0));
            c[k] = uint8_t(int(v));
        }
        // Single precision may land a hair under a whole number: one unit.
        const uint16_t want = Rgb565(c);
        const int dr = int(got[size_t(i)] >> 11) - int(want >> 11);
        const int dg = int((got[size_t(i)] >> 5) & 63) - int((want >> 5) & 63);
        const int db = int(got[size_t(i)] & 31) - int(want & 31);
        EXPECT_LE(std::abs(dr) + std::abs(dg) + std::abs(db), 1) << i;
    }
}

TEST_F(AlPaletteMix, CreatureTwentyFiveOwnsSlotsSeventyFiveToSeventySevenAndUploadsOnlyOnChange) {
    data.kind = 2;
    AL_ApplyPalette(&data, task, 25);
    for (int s = 0; s < kVxPaletteTextures; ++s) EXPECT_EQ(table[s] != nullptr, s >= 75 && s <= 77) << s;
    EXPECT_EQ(Uploaded(25), PaletteWords(0));
    EXPECT_EQ(AL_PaletteUploads, 1);
    AL_ApplyPalette(&data, task, 25);  // the same mix: no upload
    EXPECT_EQ(AL_PaletteUploads, 1);
    data.evolution = 1.0f;
    AL_ApplyPalette(&data, task, 25);
    EXPECT_EQ(AL_PaletteUploads, 2);
    EXPECT_EQ(Uploaded(25), PaletteWords(1));
    // The last creatures' slots lie in the table too (up to 95).
    NewCreature();
    AL_ApplyPalette(&data, task, 31);
    EXPECT_NE(table[95], nullptr);
    EXPECT_EQ(Uploaded(31), PaletteWords(1));
}

TEST_F(AlPaletteMix, KindsWithoutASetUploadNothing) {
    for (uint8_t kind : {0, 1, 3, 4, 5, 7, 8, 10, 19, 20, 25}) {
        data.kind = kind;
        AL_ApplyPalette(&data, task, 4);
    }
    EXPECT_EQ(AL_PaletteUploads, 0);
    for (RenderTexture* t : table) EXPECT_EQ(t, nullptr);
}

// ---- The mixed colours on the bodies (drawn off screen) ----

// Three squares side by side at z = -5 facing the camera (vertices 4s to 4s + 3
// for square s at x = 2.5 (s - 1)), as a position-and-normal vertex list of the
// garden's drawer.
std::vector<uint32_t> AlPalBodyVertices() {
    std::vector<uint32_t> data;
    const auto put = [&data](float f) {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        data.push_back(w);
    };
    for (int s = 0; s < 3; ++s) {
        const float cx = 2.5f * float(s - 1);
        const float corners[4][2] = {{cx - 1, 1}, {cx - 1, -1}, {cx + 1, 1}, {cx + 1, -1}};
        for (const auto& c : corners) {
            put(c[0]);
            put(c[1]);
            put(-5.0f);
            put(0.0f);
            put(0.0f);
            put(1.0f);
        }
    }
    std::vector<uint32_t> words;
    words.push_back(41u | uint32_t(data.size() + 1) << 16);
    words.push_back(12u << 16);
    words.insert(words.end(), data.begin(), data.end());
    words.push_back(255);
    return words;
}

// Square s takes body texture s (the palette banks' entries 0, 1, 2 of the
// children's set) under a white material, ignoring the light.
std::vector<uint16_t> AlPalBodyPolygons() {
    fixture::PolygonChunkList list;
    list.Material(255, 255, 255, 255);
    for (int s = 0; s < 3; ++s) {
        const uint16_t first = uint16_t(4 * s);
        list.Texture(uint16_t(s))
            .Strips(65, 0x01, {4},
                    {{first, 0, 0},
                     {uint16_t(first + 1), 0, 255},
                     {uint16_t(first + 2), 255, 0},
                     {uint16_t(first + 3), 255, 255}});
    }
    return list.Finish();
}

// The display's colour of an RGB565 word: each field widened to 8 bits.
uint32_t AlPalShown565(uint16_t w) {
    const uint32_t r = w >> 11, g = (w >> 5) & 63, b = w & 31;
    return 0xFF000000u | ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
}

// The RGB565 word of an ARGB colour, packed as the creature palette packs it.
uint16_t AlPalPack565(uint32_t argb) {
    const uint32_t r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
    return uint16_t((r * 31 / 255) << 11 | (g * 63 / 255) << 5 | (b * 31 / 255));
}

class AlPaletteBodies : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        InstallAllocatorTable();
        FreeAllTasks();
        solid = new screentest::SolidTexlist(0xFF000000u, 90);  // readies the texture tables
        names.resize(fixture::kGardenBodyTextures);
        for (VxTexName& n : names) n = VxTexName{};
        body->textures = names.data();
        body->count = 0;
        {
            // The sample tree's palette files and body archive, read whole; the
            // tree then gives the file root back to the scene's programs.
            testtree::ResourceTree tree;
            ASSERT_TRUE(fixture::AddGardenPaletteFiles(tree.Root() + "/resource/gd_PC"));
            AL_LoadPalettes();
            ASSERT_EQ(vxLoadTexturePak("AL_BODY", body.get(), uint32_t(fixture::kGardenBodyTextures)), 1);
        }
        ASSERT_EQ(body->count, uint32_t(fixture::kGardenBodyTextures));
        AL_SetBodyTexlist(body.get());
        vxwords = lowtest::ToLow(AlPalBodyVertices());
        pwords = lowtest::ToLow(AlPalBodyPolygons());
        model->vlist = reinterpret_cast<int32_t*>(vxwords.data());
        model->plist = reinterpret_cast<int16_t*>(pwords.data());
        model->r = 0.0f;
    }
    void TearDown() override {
        for (Task* t : tasks) {
            PomuWork* work = PomuWorkOf(t);
            FreeTagged(work->shape.paletteBuffer, "test", 12);
            FreeTagged(work, "test", 13);
            t->objectWork = nullptr;
            FreeTask(t);
        }
        AL_SetBodyTexlist(nullptr);
        vxReleaseTexlist(body.get());
        delete solid;
        ScreenScene::TearDown();
    }
    // A creature of the kind with its mix inputs, its palette buffer ready.
    Task* Creature(PomuData* data) {
        Task* t = CreateTask(2, nullptr, "BODYPAL");
        if (t == nullptr) return nullptr;
        t->objectWork = static_cast<ObjectWork*>(CallocTagged(1, sizeof(PomuWork), "test", 11));
        if (t->objectWork == nullptr) return nullptr;
        PomuWorkOf(t)->data = data;
        tasks.push_back(t);
        return AL_AllocPaletteBuffer(t) == 1 ? t : nullptr;
    }
    // The creature's display order: the mix uploaded, the body list current,
    // its banks pointed at its slots, the body drawn.
    std::vector<uint8_t> DrawBody(PomuData* data, Task* t, int n, int code = 0) {
        ClearFrame(0xFF000000u);
        AL_ApplyPalette(data, t, n);
        vxSetTexlist(body.get());
        AL_SetBodyTextureBanks(t, n);
        AL_DrawCreatureModel(model.get(), code);
        return Frame();
    }
    uint32_t At(const std::vector<uint8_t>& frame, int x, int y) { return Pixel(frame, x, y) | 0xFF000000u; }

    screentest::SolidTexlist* solid = nullptr;
    lowtest::LowVector<VxTexName> names;
    lowtest::LowObject<VxTexlist> body;
    lowtest::LowVector<uint32_t> vxwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> model;
    std::vector<Task*> tasks;
};

TEST_F(AlPaletteBodies, TwoCreaturesOnTheSameBodyTexturesShowEachItsOwnMix) {
    // A new child shows palette 0, a grown one palette 1 (both of the children's
    // set, so both draw body textures 0 to 2); creature 0 owns slots 0 to 2,
    // creature 5 slots 15 to 17. Square s shows colour 16 s + i of the creature's
    // palette, i the index its texture holds.
    PomuData young{}, grown{};
    young.kind = grown.kind = 2;
    grown.evolution = 1.0f;
    Task* a = Creature(&young);
    Task* b = Creature(&grown);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const struct {
        PomuData* data;
        Task* task;
        int n, palette;
    } rows[] = {{&young, a, 0, 0}, {&grown, b, 5, 1}, {&young, a, 0, 0}};
    uint32_t first[2][3] = {};
    int row = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(::testing::Message() << "creature " << r.n);
        const std::vector<uint8_t> frame = DrawBody(r.data, r.task, r.n);
        const std::vector<uint32_t> colours = fixture::GardenPaletteColours(r.palette);
        for (int s = 0; s < 3; ++s) {
            const int index = fixture::GardenBodyPaletteIndex(s);
            ASSERT_GE(index, 0);
            const uint32_t want = AlPalShown565(AlPalPack565(colours[size_t(16 * s + index)]));
            const uint32_t got = At(frame, 320 + int(std::lround(554.256f * 2.5f * float(s - 1) / 5.0f)), 240);
            EXPECT_TRUE(screentest::NearColor(got, want, 3))
                << "square " << s << std::hex << " got " << got << " want " << want;
            if (row < 2) first[row][s] = got;
        }
        EXPECT_EQ(At(frame, 320, 60), 0xFF000000u);  // above the squares
        ++row;
    }
    // The two mixes differ on every square.
    for (int s = 0; s < 3; ++s) EXPECT_FALSE(screentest::NearColor(first[0][s], first[1][s], 3)) << s;
    // Shiny (colour code 27): the shine, bound at its own stage after the body
    // texture, adds to the creature's colours rather than taking their palette.
    const std::vector<uint8_t> frame = DrawBody(&grown, b, 5, 27);
    const uint32_t shine = fixture::GardenArchiveColour("AL_BODY", kAlShineTexture);
    const std::vector<uint32_t> colours = fixture::GardenPaletteColours(1);
    for (int s = 0; s < 3; ++s) {
        const uint32_t base = AlPalShown565(AlPalPack565(colours[size_t(16 * s + fixture::GardenBodyPaletteIndex(s))]));
        uint32_t want = 0xFF000000u;
        for (int k = 0; k < 24; k += 8) {
            const uint32_t v = ((base >> k) & 255) + ((shine >> k) & 255);
            want |= (v > 255 ? 255 : v) << k;
        }
        const uint32_t got = At(frame, 320 + int(std::lround(554.256f * 2.5f * float(s - 1) / 5.0f)), 240);
        EXPECT_TRUE(screentest::NearColor(got, want, 3))
            << "shiny square " << s << std::hex << " got " << got << " want " << want;
    }
}

TEST_F(AlPaletteBodies, AnAdultsBanksAreItsSetsEntriesAndOtherKindsKeepTheirColours) {
    // An adult of kind 6 at progress 0 shows its base palette 9 on entries 3 to
    // 5, so its banks move those; the children's entries 0 to 2 stay on the
    // slots last set (creature 0's new-child mix). A kind without a set points
    // no entry anywhere.
    PomuData child{}, adult{};
    child.kind = 2;
    adult.kind = 6;
    adult.axisA = 0.6f;
    Task* c = Creature(&child);
    Task* t = Creature(&adult);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(t, nullptr);
    (void)DrawBody(&child, c, 0);
    AL_ApplyPalette(&adult, t, 3);
    vxSetTexlist(body.get());
    AL_SetBodyTextureBanks(t, 3);
    for (int e = 0; e < 6; ++e) {
        SCOPED_TRACE(e);
        const VxTexTableEntry* entry = vxBindableEntry(names[size_t(e)]);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->palette, e < 3 ? e : 9 + (e - 3));
    }
    // Square s drawn with entry 3 + s shows palette 9's colour 16 s + i.
    pwords.clear();
    fixture::PolygonChunkList list;
    list.Material(255, 255, 255, 255);
    for (int s = 0; s < 3; ++s) {
        const uint16_t f = uint16_t(4 * s);
        list.Texture(uint16_t(3 + s))
            .Strips(65, 0x01, {4},
                    {{f, 0, 0}, {uint16_t(f + 1), 0, 255}, {uint16_t(f + 2), 255, 0}, {uint16_t(f + 3), 255, 255}});
    }
    pwords = lowtest::ToLow(list.Finish());
    model->plist = reinterpret_cast<int16_t*>(pwords.data());
    const std::vector<uint8_t> frame = DrawBody(&adult, t, 3);
    const std::vector<uint32_t> colours = fixture::GardenPaletteColours(9);
    for (int s = 0; s < 3; ++s) {
        const int index = fixture::GardenBodyPaletteIndex(3 + s);
        ASSERT_GE(index, 0);
        const uint32_t want = AlPalShown565(AlPalPack565(colours[size_t(16 * s + index)]));
        const uint32_t got = At(frame, 320 + int(std::lround(554.256f * 2.5f * float(s - 1) / 5.0f)), 240);
        EXPECT_TRUE(screentest::NearColor(got, want, 3))
            << "square " << s << std::hex << " got " << got << " want " << want;
    }
    // Kind 1 has no set: the entries keep the adult's slots.
    PomuData other{};
    other.kind = 1;
    Task* o = Creature(&other);
    ASSERT_NE(o, nullptr);
    AL_SetBodyTextureBanks(o, 7);
    for (int e = 0; e < 6; ++e) EXPECT_EQ(vxBindableEntry(names[size_t(e)])->palette, e < 3 ? e : 9 + (e - 3)) << e;
}

}  // namespace
