// The rippling water: the ripple lists (add, age, end, drift) and the grid's
// rebuild (colour rows, texture steps, ripple heights and whitening, the cap,
// grids that are not square or larger than the scratch), against the test's
// own computation of the rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_state.h"
#include "port/vx_texdecode.h"
#include "port/vx_texlist.h"
#include "src/kernel/world_freeze.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/water_surface.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/model_writer.h"

namespace {

float WaterTestFloat(uint32_t w) {
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}
uint32_t WaterTestWord(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

// Channel by channel a + t (b - a), truncated.
uint32_t WaterTestLerp(uint32_t a, uint32_t b, float t) {
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
        const float ca = float((a >> s) & 0xFF), cb = float((b >> s) & 0xFF);
        out |= uint32_t(int32_t(ca + t * (cb - ca))) << s;
    }
    return out;
}

// A grid of n coloured vertices (side h = trunc(sqrt n) in rows of h),
// `spacing` apart, heights and colours from the vertex index, with a texture
// chunk (number 7, top bits 0x8000) in its polygon list.
struct WaterTestGrid {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> record;
    VxChunkModel& model = *record;
    uint32_t n;
    int32_t side;
    WaterTestGrid(uint32_t count, float spacing) : n(count), side(int32_t(std::sqrt(double(count)))) {
        std::vector<uint32_t> w;
        w.push_back(uint32_t(kVxChunkVertexColorPos) | ((1 + 4 * n) << 16));
        w.push_back(n << 16);
        for (uint32_t i = 0; i < n; ++i) {
            const int32_t r = side > 0 ? int32_t(i) / side : 0, m = side > 0 ? int32_t(i) % side : 0;
            w.push_back(WaterTestWord(float(m) * spacing));
            w.push_back(WaterTestWord(-2.05f - 0.5f * float(i % 7)));
            w.push_back(WaterTestWord(float(r) * spacing));
            // Each row its own colour, the columns a little apart.
            w.push_back(0xC8000000u | (uint32_t(r * 40 + 10) << 16) | (uint32_t(m * 9) << 8) | uint32_t(200 - r * 3));
        }
        w.push_back(kVxChunkEnd);
        vwords = lowtest::ToLow(w);
        pwords = lowtest::ToLow(std::vector<uint16_t>{8, 0x8007, 255});
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
        model.r = 1000.0f;
    }
    const uint32_t* Source(uint32_t i) const { return vwords.data() + 2 + 4 * i; }
    static const uint32_t* Rebuilt(uint32_t i) {
        return reinterpret_cast<const uint32_t*>(WaterScratchChunk()) + 2 + 4 * i;
    }
    uint16_t TextureWord() const { return pwords[1]; }
};

class WaterSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        SharedWaterRipples = WaterRippleList{};
        DockWaterRipples = WaterRippleList{};
        savedFrame_ = StageFrameCounter;
    }
    void TearDown() override {
        SharedWaterRipples = WaterRippleList{};
        DockWaterRipples = WaterRippleList{};
        DockWaterModel = nullptr;
        StageFrameCounter = savedFrame_;
    }
    uint32_t savedFrame_ = 0;
};

// The test's own height and whitening sum of one vertex.
float WaterTestHeight(const WaterRippleList& list, float x, float y, float z, float cap, float* sum) {
    float height = y;
    *sum = 0.0f;
    for (int32_t i = 0; i < list.count; ++i) {
        const WaterRipple& r = list.ripples[i];
        const float d = std::sqrt((x - r.x) * (x - r.x) + (z - r.z) * (z - r.z));
        const int32_t g = r.age - int32_t(d * 0.07f);
        if (g < 0 || g >= r.duration) continue;
        float in = 1.0f - float(g) / float(r.duration);
        if (in == 0.0f) continue;
        in = in * vxSin(int32_t((uint32_t(r.angularSpeed) * uint32_t(g)) & 0xFFFF)) / (d * 0.005f + 1.0f);
        *sum += in;
        height = std::fmin(in * r.amplitude, cap);
    }
    return height;
}

TEST_F(WaterSurfaceTest, WithoutRipplesHeightsStayAndColourRowsMoveEvery50Frames) {
    struct Case {
        uint32_t n;
        WaterRippleList* list;
    };
    const Case cases[] = {{9, &SharedWaterRipples}, {121, &SharedWaterRipples}, {10, &SharedWaterRipples},
                          {9, &DockWaterRipples},   {121, &DockWaterRipples},   {10, &DockWaterRipples}};
    for (const Case& c : cases) {
        WaterTestGrid grid(c.n, 451.59f);
        const int32_t h = grid.side;
        for (uint32_t frame : {0u, 1u, 49u, 50u, 75u, 149u, 150u, 1000u, 123457u}) {
            SCOPED_TRACE(testing::Message() << "n " << c.n << " frame " << frame);
            ASSERT_EQ(RebuildWaterSurface(&grid.model, c.list, 800.0f, frame), WaterRebuild::Rebuilt);
            const uint32_t cycle = frame % uint32_t(h * 50);
            const int32_t k = int32_t(cycle / 50);
            const float f = float(cycle % 50) / 50.0f;
            for (int32_t r = 0; r < h; ++r) {
                for (int32_t m = 0; m < h; ++m) {
                    const uint32_t i = uint32_t(r * h + m);
                    const uint32_t* out = WaterTestGrid::Rebuilt(i);
                    EXPECT_EQ(out[0], grid.Source(i)[0]);
                    EXPECT_EQ(out[1], grid.Source(i)[1]) << "vertex " << i;
                    EXPECT_EQ(out[2], grid.Source(i)[2]);
                    const uint32_t a = grid.Source(uint32_t(((k + r) % h) * h + m))[3];
                    const uint32_t b = grid.Source(uint32_t(((k + r + 1) % h) * h + m))[3];
                    EXPECT_EQ(out[3], WaterTestLerp(a, b, f)) << "vertex " << i;
                }
            }
            // On a whole row step a row takes the next row's colour exactly.
            if (frame % 50 == 0 && h > 1) {
                EXPECT_EQ(WaterTestGrid::Rebuilt(0)[3], grid.Source(uint32_t((k % h) * h))[3]);
            }
        }
    }
}

TEST_F(WaterSurfaceTest, TheTextureStepsEveryTwoFramesThroughTwentyKeepingTheTopBits) {
    WaterTestGrid grid(9, 10.0f);
    for (uint32_t frame = 0; frame < 90; ++frame) {
        ASSERT_EQ(RebuildWaterSurface(&grid.model, &SharedWaterRipples, 800.0f, frame), WaterRebuild::Rebuilt);
        EXPECT_EQ(grid.TextureWord() & 0x3FFFu, (frame / 2) % 20) << "frame " << frame;
        EXPECT_EQ(grid.TextureWord() & 0xC000u, 0x8000u) << "frame " << frame;
    }
}

// A texture list of `count` entries, the first `loaded` with a texture of
// their own (a device texture the test never binds), the rest as a list
// whose archive never loaded: the names' table entries left at -1.
struct WaterTestPictures {
    struct Records {
        VxTexInfo infos[25];
        VxTexTableEntry entries[25];
        VxTexName names[25];
        VxTexlist list;
    };
    lowtest::LowObject<Records> records;
    VxTexlist* list = &records->list;
    WaterTestPictures(uint32_t count, uint32_t loaded) {
        Records& r = *records;
        for (uint32_t i = 0; i < count; ++i) {
            r.infos[i].desc.texture = reinterpret_cast<Ostrel::RenderCore::RenderTexture*>(&r.infos[i]);
            r.entries[i].info = &r.infos[i];
            r.entries[i].palette = -1;
            r.names[i].name = "sea";
            if (i < loaded) {
                r.names[i].entry = &r.entries[i];
            } else {
                r.names[i].globalIndex = -1;
            }
        }
        r.list = VxTexlist{r.names, count};
    }
};

TEST_F(WaterSurfaceTest, TheTextureStepsOnlyThroughThePicturesTheListHolds) {
    // The pictures a list holds: its leading entries with a texture, twenty
    // at most.
    struct Held {
        uint32_t count, loaded;
        int32_t pictures;
    };
    for (const Held& c : {Held{1, 1, 1}, Held{1, 0, 0}, Held{3, 3, 3}, Held{5, 2, 2}, Held{20, 20, 20},
                          Held{25, 25, 20}, Held{0, 0, 0}}) {
        WaterTestPictures pictures(c.count, c.loaded);
        EXPECT_EQ(WaterTexturePictures(pictures.list), c.pictures) << c.count << " entries, " << c.loaded << " loaded";
    }
    EXPECT_EQ(WaterTexturePictures(nullptr), 0);
    // The step: every 2 frames, through as many pictures as the list holds
    // (none known: the twenty of the water's own animation).
    WaterTestGrid grid(9, 10.0f);
    for (int32_t held : {1, 2, 3, 19, 20, 0, 40}) {
        const uint32_t steps = held >= 1 && held <= 20 ? uint32_t(held) : 20u;
        for (uint32_t frame = 0; frame < 90; ++frame) {
            ASSERT_EQ(RebuildWaterSurface(&grid.model, &SharedWaterRipples, 800.0f, frame, held),
                      WaterRebuild::Rebuilt);
            EXPECT_EQ(grid.TextureWord() & 0x3FFFu, (frame / 2) % steps) << held << " pictures, frame " << frame;
            EXPECT_EQ(grid.TextureWord() & 0xC000u, 0x8000u);
        }
    }
}

TEST_F(WaterSurfaceTest, ASixthRippleIsRefusedAndAFreshOneStartsAtAgeZero) {
    for (int32_t i = 0; i < 5; ++i) {
        DockWaterRipples.ripples[i].age = 77;
        WaterRipple* r = AddWaterRipple();
        ASSERT_NE(r, nullptr) << i;
        EXPECT_EQ(r, &DockWaterRipples.ripples[i]);
        EXPECT_EQ(r->age, 0);
        EXPECT_EQ(DockWaterRipples.count, i + 1);
    }
    EXPECT_EQ(AddWaterRipple(), nullptr);
    EXPECT_EQ(DockWaterRipples.count, 5);
    EXPECT_EQ(SharedWaterRipples.count, 0) << "the shared list is another";
}

TEST_F(WaterSurfaceTest, ARippleEndsWhenAgeMinusDurationReaches456InOrder) {
    // Three ripples: the middle one (duration 4) ends first, the others keep
    // their order and drift with the water.
    const int32_t durations[3] = {40, 4, 100};
    for (int32_t i = 0; i < 3; ++i) {
        WaterRipple* r = AddWaterRipple();
        ASSERT_NE(r, nullptr);
        *r = WaterRipple{float(i), 0.0f, 150.0f, 1000, 0, durations[i]};
    }
    for (int32_t frame = 1; frame <= 460; ++frame) {
        UpdateWaterRipples(0.5f, -1.0f);
        if (frame == 460) {
            ASSERT_EQ(DockWaterRipples.count, 2) << "age 460, duration 4: gone";
        } else {
            ASSERT_EQ(DockWaterRipples.count, 3) << "frame " << frame;
        }
    }
    EXPECT_EQ(DockWaterRipples.ripples[0].duration, 40);
    EXPECT_EQ(DockWaterRipples.ripples[1].duration, 100);
    EXPECT_EQ(DockWaterRipples.ripples[0].age, 460);
    EXPECT_FLOAT_EQ(DockWaterRipples.ripples[1].x, 2.0f + 0.5f * 460.0f);
    EXPECT_FLOAT_EQ(DockWaterRipples.ripples[1].z, -460.0f);
    // The first ends when its age reaches 496.
    for (int32_t frame = 461; frame < 496; ++frame) UpdateWaterRipples(0.0f, 0.0f);
    EXPECT_EQ(DockWaterRipples.count, 2);
    UpdateWaterRipples(0.0f, 0.0f);
    ASSERT_EQ(DockWaterRipples.count, 1);
    EXPECT_EQ(DockWaterRipples.ripples[0].duration, 100);
    // The shared list ages through the background task's exec.
    SharedWaterRipples.count = 1;
    SharedWaterRipples.ripples[0] = WaterRipple{0, 0, 150, 1000, 455, 0};
    StepSharedWaterRipples(nullptr);
    EXPECT_EQ(SharedWaterRipples.count, 0);
}

TEST_F(WaterSurfaceTest, HeightsComeFromTheLaterRippleAndWhiteningFromBoth) {
    WaterTestGrid grid(121, 60.0f);
    struct Case {
        WaterRippleList* list;
        float cap;
    };
    // Two overlapping ripples; a third whose band has not arrived.
    WaterRippleList ripples{};
    ripples.ripples[0] = WaterRipple{150.0f, 200.0f, 800.0f, 1200, 40, 30};
    ripples.ripples[1] = WaterRipple{400.0f, 300.0f, 150.0f, 3000, 25, 20};
    ripples.ripples[2] = WaterRipple{600.0f, 600.0f, 800.0f, 800, 0, 50};
    ripples.count = 3;
    const Case cases[] = {{&SharedWaterRipples, 800.0f}, {&DockWaterRipples, 2000.0f}, {&DockWaterRipples, 0.0f}};
    for (const Case& c : cases) {
        *c.list = ripples;
        const uint32_t frame = 100;  // colour row 2, no blend
        ASSERT_EQ(RebuildWaterSurface(&grid.model, c.list, c.cap, frame), WaterRebuild::Rebuilt);
        int32_t reachedByBoth = 0, raised = 0;
        for (uint32_t i = 0; i < grid.n; ++i) {
            SCOPED_TRACE(testing::Message() << "cap " << c.cap << " vertex " << i);
            const uint32_t* src = grid.Source(i);
            const float x = WaterTestFloat(src[0]), y = WaterTestFloat(src[1]), z = WaterTestFloat(src[2]);
            float sum = 0.0f;
            const float want = WaterTestHeight(ripples, x, y, z, c.cap, &sum);
            const uint32_t* out = WaterTestGrid::Rebuilt(i);
            EXPECT_NEAR(WaterTestFloat(out[1]), want, 1e-3f);
            const int32_t r = int32_t(i) / 11, m = int32_t(i) % 11;
            const uint32_t row = grid.Source(uint32_t(((2 + r) % 11) * 11 + m))[3];
            float t = sum * 0.5f;
            t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
            EXPECT_EQ(out[3], WaterTestLerp(row, 0xD0FFFFFFu, t));
            if (sum != 0.0f && want != y) ++raised;
            if (c.cap == 0.0f && want != y) {
                EXPECT_LE(WaterTestFloat(out[1]), 0.0f);
            }
            // Both bands reach the vertex: the height is the later ripple's.
            const WaterRippleList* l = &ripples;
            const float d0 = std::hypot(x - l->ripples[0].x, z - l->ripples[0].z);
            const float d1 = std::hypot(x - l->ripples[1].x, z - l->ripples[1].z);
            const int32_t g0 = 40 - int32_t(d0 * 0.07f), g1 = 25 - int32_t(d1 * 0.07f);
            if (g0 > 0 && g0 < 30 && g1 > 0 && g1 < 20) ++reachedByBoth;
        }
        EXPECT_GT(reachedByBoth, 0) << "the case's premise: the bands overlap";
        EXPECT_GT(raised, 10) << "the case's premise: the ripples move the water";
    }
}

TEST_F(WaterSurfaceTest, AGridThatIsNotSquareKeepsItsLastVerticesAsTheyAre) {
    WaterTestGrid grid(10, 30.0f);
    SharedWaterRipples.count = 1;
    SharedWaterRipples.ripples[0] = WaterRipple{30.0f, 30.0f, 800.0f, 2000, 3, 30};
    ASSERT_EQ(RebuildWaterSurface(&grid.model, &SharedWaterRipples, 800.0f, 60), WaterRebuild::Rebuilt);
    const auto* chunk = reinterpret_cast<const uint32_t*>(WaterScratchChunk());
    EXPECT_EQ(chunk[0], uint32_t(kVxChunkVertexColorPos) | ((1 + 4 * 10) << 16));
    EXPECT_EQ(chunk[1] >> 16, 10u);
    for (int w = 0; w < 4; ++w) EXPECT_EQ(WaterTestGrid::Rebuilt(9)[w], grid.Source(9)[w]) << "word " << w;
    EXPECT_EQ(chunk[2 + 4 * 10] & 0xFF, uint32_t(kVxChunkEnd));
    // The 3 x 3 part moved (the ripple reaches it).
    bool moved = false;
    for (uint32_t i = 0; i < 9; ++i) moved |= WaterTestGrid::Rebuilt(i)[1] != grid.Source(i)[1];
    EXPECT_TRUE(moved);
}

TEST_F(WaterSurfaceTest, AGridLargerThanTheScratchIsDrawnAsTheDataHoldsIt) {
    WaterTestGrid small(9, 10.0f);
    ASSERT_EQ(RebuildWaterSurface(&small.model, nullptr, 800.0f, 0), WaterRebuild::Rebuilt);
    const uint32_t before = reinterpret_cast<const uint32_t*>(WaterScratchChunk())[1];
    WaterTestGrid large(65 * 65, 10.0f);
    EXPECT_EQ(RebuildWaterSurface(&large.model, &SharedWaterRipples, 800.0f, 0), WaterRebuild::AsItIs);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(WaterScratchChunk())[1], before) << "the scratch is not written";
    EXPECT_EQ(large.TextureWord(), 0x8007u);
    // 64 x 64 fits.
    WaterTestGrid largest(64 * 64, 10.0f);
    EXPECT_EQ(RebuildWaterSurface(&largest.model, &SharedWaterRipples, 800.0f, 0), WaterRebuild::Rebuilt);
    // A vertex chunk that does not hold the vertices its count says, and a
    // chunk of another kind, are drawn as they are too.
    WaterTestGrid shortChunk(9, 10.0f);
    shortChunk.vwords[0] = uint32_t(kVxChunkVertexColorPos) | ((1 + 4 * 8) << 16);
    EXPECT_EQ(RebuildWaterSurface(&shortChunk.model, nullptr, 800.0f, 0), WaterRebuild::AsItIs);
    shortChunk.vwords[0] = uint32_t(kVxChunkVertexNormal) | ((1 + 4 * 9) << 16);
    EXPECT_EQ(RebuildWaterSurface(&shortChunk.model, nullptr, 800.0f, 0), WaterRebuild::AsItIs);
    EXPECT_EQ(RebuildWaterSurface(nullptr, nullptr, 800.0f, 0), WaterRebuild::NoModel);
}

TEST_F(WaterSurfaceTest, TheDrawPutsTheModelsVerticesBack) {
    WaterTestGrid grid(9, 10.0f);
    int32_t* const vertices = grid.model.vlist;
    // No textures to bind (an earlier test's list may be gone).
    static VxTexlist noTextures{nullptr, 0};
    vxSetTexlist(&noTextures);
    DockWaterModel = &grid.model;
    StageFrameCounter = 7;
    DrawRippledWaterSurfaceDock();
    EXPECT_EQ(grid.model.vlist.get(), vertices);
    EXPECT_EQ(grid.TextureWord() & 0x3FFFu, 3u);
    SharedWaterModel = &grid.model;
    StageFrameCounter = 8;
    DrawRippledWaterSurface();
    SharedWaterModel = nullptr;
    EXPECT_EQ(grid.model.vlist.get(), vertices);
    EXPECT_EQ(grid.TextureWord() & 0x3FFFu, 4u);
}

// Drawn: a 2 x 2 grid facing the camera, its top row of one colour and its
// bottom row of another; the colour cycle swaps the rows every 50 frames and
// blends them half way between.
class WaterSurfaceDrawTest : public modeltest::ModelScene {
protected:
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px, py;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py);
    }
};

TEST_F(WaterSurfaceDrawTest, TheColourRowsCycleOnScreen) {
    const std::vector<fixture::ChunkVertex> v = {
        {{-1, 1, 0}, {0, 0, 1}}, {{1, 1, 0}, {0, 0, 1}}, {{-1, -1, 0}, {0, 0, 1}}, {{1, -1, 0}, {0, 0, 1}}};
    lowtest::LowVector<uint32_t> vwords = lowtest::ToLow(
        fixture::VertexChunkList().Colors(0, v, {0xFFFF0000u, 0xFFFF0000u, 0xFF0000FFu, 0xFF0000FFu}).Finish());
    lowtest::LowVector<uint16_t> pwords =
        lowtest::ToLow(fixture::PolygonChunkList().Strips(64, 0, {4}, {{0}, {2}, {1}, {3}}).Finish());
    lowtest::LowObject<VxChunkModel> record;
    record->vlist = reinterpret_cast<int32_t*>(vwords.data());
    record->plist = reinterpret_cast<int16_t*>(pwords.data());
    record->r = 2.0f;
    const uint32_t saved = StageFrameCounter;
    SharedWaterRipples = WaterRippleList{};
    SharedWaterModel = &*record;
    struct Case {
        uint32_t frame;
        bool topFirst;
        bool even;
    };
    for (const Case& c :
         {Case{0, true, false}, Case{50, false, false}, Case{100, true, false}, Case{25, false, true}}) {
        SCOPED_TRACE(c.frame);
        StageFrameCounter = c.frame;
        ClearFrame();
        DrawRippledWaterSurface();
        const auto frame = Frame();
        const uint32_t top = At(frame, 0.0f, 0.85f), bottom = At(frame, 0.0f, -0.85f);
        // The rows' words differ in their third byte, which the draw shows as
        // the pixels' green.
        const int topGreen = int((top >> 8) & 0xFF), bottomGreen = int((bottom >> 8) & 0xFF);
        if (c.even) {
            EXPECT_NEAR(topGreen, bottomGreen, 4) << std::hex << top << " " << bottom;
            EXPECT_NEAR(topGreen, 0x7F, 6) << std::hex << top;
        } else {
            const int high = c.topFirst ? topGreen : bottomGreen, low = c.topFirst ? bottomGreen : topGreen;
            EXPECT_GT(high, 0xD0) << std::hex << top << " " << bottom;
            EXPECT_LT(low, 0x30) << std::hex << top << " " << bottom;
        }
        EXPECT_EQ(record->vlist.get(), reinterpret_cast<int32_t*>(vwords.data()));
    }
    SharedWaterModel = nullptr;
    StageFrameCounter = saved;
}

// The sea of one white picture drawn at a frame whose step names a later
// picture: it shows its own colours, not the dark texture drawn before it.
TEST_F(WaterSurfaceDrawTest, ASeaOfFewerPicturesShowsItsOwnNotTheTextureBefore) {
    const std::vector<fixture::ChunkVertex> v = {
        {{-1, 1, 0}, {0, 0, 1}}, {{1, 1, 0}, {0, 0, 1}}, {{-1, -1, 0}, {0, 0, 1}}, {{1, -1, 0}, {0, 0, 1}}};
    // Grey, opaque: the vertex word holds red, green, blue and alpha from its
    // top byte down.
    const uint32_t grey = 0xC0C0C0FFu;
    lowtest::LowVector<uint32_t> vwords =
        lowtest::ToLow(fixture::VertexChunkList().Colors(0, v, std::vector<uint32_t>(4, grey)).Finish());
    lowtest::LowVector<uint16_t> pwords =
        lowtest::ToLow(fixture::PolygonChunkList()
                           .Texture(0)
                           .Strips(65, 0, {4}, {{0, 0, 0}, {2, 0, 255}, {1, 255, 0}, {3, 255, 255}})
                           .Finish());
    lowtest::LowObject<VxChunkModel> record;
    record->vlist = reinterpret_cast<int32_t*>(vwords.data());
    record->plist = reinterpret_cast<int16_t*>(pwords.data());
    record->r = 2.0f;
    // The list's one picture (white) and the texture drawn before the sea
    // (dark red).
    modeltest::SolidTexture white(0xFFFFFFFFu), dark(0xFF200000u);
    struct Records {
        VxTexInfo info;
        VxTexTableEntry entry;
        VxTexName name;
        VxTexlist list;
    };
    lowtest::LowObject<Records> r;
    r->info.desc.texture = &white.texture;
    r->entry.info = &r->info;
    r->entry.palette = -1;
    r->name.name = "sea";
    r->name.entry = &r->entry;
    r->list = VxTexlist{&r->name, 1};

    const uint32_t saved = StageFrameCounter;
    SharedWaterRipples = WaterRippleList{};
    SharedWaterModel = &*record;
    // Frames 0 and 1 name the first picture; 7 and 39 name pictures 3 and 19
    // of twenty, which the list does not hold.
    for (uint32_t frame : {0u, 7u, 39u}) {
        SCOPED_TRACE(frame);
        StageFrameCounter = frame;
        ClearFrame();
        vxBindTexture(&dark.binding, 0);
        vxSetTexlist(&r->list);
        DrawRippledWaterSurface();
        const uint32_t centre = At(Frame(), 0.0f, 0.0f);
        // The grey vertices through the white picture: every channel 0xC0
        // (through the dark texture red would fall to an eighth, green and
        // blue to 0).
        for (int shift : {0, 8, 16}) EXPECT_NEAR(int((centre >> shift) & 0xFF), 0xC0, 6) << std::hex << centre;
    }
    SharedWaterModel = nullptr;
    StageFrameCounter = saved;
    vxSetTexlist(nullptr);
}

}  // namespace
