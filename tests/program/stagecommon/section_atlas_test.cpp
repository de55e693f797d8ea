// The atlas offsets of the machine-hall scenery: a square textured with a
// 4 x 4 atlas shows the cell of the frame and period in pixels, only while
// its list's mask meets the visibility mask; the model's own polygon list is
// never changed; a list longer than the scratch copy is drawn plainly (its
// own cell); and the copy rounds and moves the coordinates of the first strip
// chunk with coordinates only, strip by strip inside the chunk's size.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "port/render/render_device.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/land/land.h"
#include "src/stagecommon/section_backdrop.h"
#include "tests/support/atlas_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/model_writer.h"

namespace {

using namespace Ostrel::RenderCore;

class SectionAtlasTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        savedMask_ = LandVisibilityMask[0];
    }
    void TearDown() override {
        LandVisibilityMask[0] = savedMask_;
        ModelScene::TearDown();
    }
    // The centre pixel of a pass over the list at frame t.
    uint32_t Centre(modeltest::AtlasSquare& square, uint32_t listMask, uint32_t area, uint32_t t, uint32_t period) {
        LandVisibilityMask[0] = area;
        ClearFrame();
        DrawSectionAtlasList(listMask, square.List(), AtlasCellOffset(t, period));
        const std::vector<uint8_t> frame = Frame();
        int px = 0, py = 0;
        Project(0.0f, 0.0f, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    uint32_t savedMask_ = 0;
};

// Cell (t / p) mod 16: column cell mod 4, row cell / 4, for periods 1 and 2;
// nothing outside the list's mask; the model's list left as it was.
TEST_F(SectionAtlasTest, TheSquareShowsTheCellOfTheFrame) {
    modeltest::AtlasCellTexture atlas(101);
    modeltest::AtlasSquare square(modeltest::AtlasSquareVertices::Normals);
    const std::vector<uint16_t> before(square.pwords.begin(), square.pwords.end());
    const struct {
        uint32_t t, period;
        int cell;
    } cases[] = {{0, 1, 0}, {1, 1, 1}, {6, 1, 6}, {15, 1, 15}, {16, 1, 0},  {35, 1, 3},
                 {0, 2, 0}, {1, 2, 0}, {2, 2, 1}, {13, 2, 6},  {31, 2, 15}, {32, 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "t " << c.t << " period " << c.period);
        const uint32_t want = modeltest::AtlasCellColour(c.cell % 4, c.cell / 4) & 0x00FFFFFFu;
        const uint32_t got = Centre(square, 0x6u, 0x2u, c.t, c.period);
        EXPECT_TRUE(modeltest::Near(got, want, 8)) << std::hex << got << " want " << want;
    }
    EXPECT_TRUE(modeltest::Near(Centre(square, 0x6u, 0x8u, 5, 1), 0u, 8));
    EXPECT_EQ(square.model.plist.get(), reinterpret_cast<int16_t*>(square.pwords.data()));
    EXPECT_EQ(std::vector<uint16_t>(square.pwords.begin(), square.pwords.end()), before);
}

// A list longer than the scratch copy is drawn as it is: cell 0 at every
// frame. One that just fits is moved.
TEST_F(SectionAtlasTest, AListLongerThanTheScratchIsDrawnPlainly) {
    modeltest::AtlasCellTexture atlas(101);
    const uint32_t cell5 = modeltest::AtlasCellColour(1, 1) & 0x00FFFFFFu,
                   cell0 = modeltest::AtlasCellColour(0, 0) & 0x00FFFFFFu;
    // A padding chunk of n vertices adds 4 + n words (header, size, strip
    // word, count, one word a vertex).
    const int base = int(modeltest::AtlasSquare(modeltest::AtlasSquareVertices::Normals).pwords.size());
    modeltest::AtlasSquare fits(modeltest::AtlasSquareVertices::Normals, int(kSectionAtlasScratchWords) - base - 4);
    ASSERT_EQ(fits.pwords.size(), size_t(kSectionAtlasScratchWords));
    modeltest::AtlasSquare tooLong(modeltest::AtlasSquareVertices::Normals, int(kSectionAtlasScratchWords) - base - 3);
    ASSERT_EQ(tooLong.pwords.size(), size_t(kSectionAtlasScratchWords) + 1);
    for (uint32_t t : {5u, 21u}) {
        SCOPED_TRACE(t);
        const uint32_t moved = Centre(fits, 0x2u, 0x2u, t, 1);
        EXPECT_TRUE(modeltest::Near(moved, cell5, 8)) << std::hex << moved;
        const uint32_t plain = Centre(tooLong, 0x2u, 0x2u, t, 1);
        EXPECT_TRUE(modeltest::Near(plain, cell0, 8)) << std::hex << plain;
    }
}

// The copy: the first strip chunk with coordinates rounded (16 x trunc((c +
// 2) / 16)) and moved, its records read with the user words of its strip
// word; a strip running past the chunk's size and every later chunk left as
// they are; no copy without such a chunk, without an end word inside the
// capacity, or when the capacity is short by one word.
TEST(SectionAtlasCopy, RoundsAndMovesTheFirstCoordinateChunkOnly) {
    using fixture::PolygonChunkList;
    const std::vector<uint16_t> words = PolygonChunkList()
                                            .Texture(3)
                                            .Strips(65, 0, {3, -1}, {{7, 30, -5}, {8, 13, 14}, {9, 255, 1}, {2, 0, 0}})
                                            .Strips(65, 0, {1}, {{4, 30, 30}})
                                            .Finish();
    std::vector<int16_t> list(words.begin(), words.end());
    std::vector<int16_t> out(list.size() + 4, 0x5555);
    const SectionAtlasOffset offset{128, 64};
    ASSERT_EQ(BuildAtlasOffsetList(list.data(), offset, out.data(), uint32_t(out.size())), uint32_t(list.size()));
    std::vector<int16_t> want = list;
    // Texture chunk 2 words, the strip chunk's header 3; strip 1's count at 5.
    const int16_t moved[][2] = {{32 + 128, 0 + 64}, {0 + 128, 16 + 64}, {256 + 128, 0 + 64}};
    for (int k = 0; k < 3; ++k) {
        want[size_t(6 + 3 * k + 1)] = moved[k][0];
        want[size_t(6 + 3 * k + 2)] = moved[k][1];
    }
    want[size_t(16 + 1)] = 128;  // strip 2's vertex (0, 0)
    want[size_t(16 + 2)] = 64;
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + ptrdiff_t(list.size())), want);
    EXPECT_EQ(out[list.size()], 0x5555);
    EXPECT_EQ(BuildAtlasOffsetList(list.data(), offset, out.data(), uint32_t(list.size() - 1)), 0u);

    // A strip that claims more records than the chunk holds stops the moving.
    std::vector<int16_t> overrun = list;
    overrun[15] = 9;  // strip 2's count
    ASSERT_EQ(BuildAtlasOffsetList(overrun.data(), offset, out.data(), uint32_t(out.size())), uint32_t(overrun.size()));
    EXPECT_EQ(out[16 + 1], 0);
    EXPECT_EQ(out[6 + 1], 32 + 128);

    // No coordinate chunk, no end word.
    const std::vector<uint16_t> plainWords = PolygonChunkList().Texture(1).Strips(64, 0, {3}, {{0}, {1}, {2}}).Finish();
    std::vector<int16_t> plain(plainWords.begin(), plainWords.end());
    EXPECT_EQ(BuildAtlasOffsetList(plain.data(), offset, out.data(), uint32_t(out.size())), 0u);
    std::vector<int16_t> endless(64, int16_t(kVxPolyBlend));
    EXPECT_EQ(BuildAtlasOffsetList(endless.data(), offset, out.data(), uint32_t(out.size())), 0u);
}

}  // namespace
