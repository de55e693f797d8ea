// The yes/no box and the warning windows' frame over the sample tree, seen in
// off-screen frames: the box's nine frame pieces and its two bars (the chosen
// row lit, the other not) from "AL_TEX_COMMON", its row texts read from the
// warning file the warning system holds at the time of drawing, and a warning
// window's nine pieces from "AL_COMMON_TEX" over rows 480 - y - h to 480 - y.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "port/shell_state.h"
#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/kernel/task.h"
#include "src/pomu/al_font.h"
#include "src/pomu/al_warn.h"
#include "src/pomu/menu/choice_box.h"
#include "src/pomu/pomu_mode.h"
#include "tests/support/render_fixture.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_garden_menus.h"

namespace {

bool FramesNear(uint32_t a, uint32_t b) {
    for (int shift : {16, 8, 0})
        if (std::abs(int(a >> shift & 0xFFu) - int(b >> shift & 0xFFu)) > 6) return false;
    return true;
}

class GardenFramesPictureTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        savedLanguage_ = TextLanguage;
        TextLanguage = 1;
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
        PomuMainConstructor();  // the garden-wide lists, "AL_TEX_COMMON" and "AL_COMMON_TEX" among them
        std::memset(ChoiceBoxes, 0, sizeof ChoiceBoxes);
        AL_MsgFontStart();
        savedColour_ = AL_MsgFontColors[0];
        AL_MsgFontColors[0] = 0xFFFFFFFFu;  // the texts' colour: the glyph blocks as they are
    }
    void TearDown() override {
        while (ChoiceBoxUsers > 0) AL_ChoiceBoxRelease();
        while (AL_MsgWarnUsers > 0) AL_MsgWarnRelease();
        std::memset(ChoiceBoxes, 0, sizeof ChoiceBoxes);
        FreeAllTasks();
        AL_MsgFontColors[0] = savedColour_;
        AL_MsgFontRelease();
        PomuMainDestructor();
        TextLanguage = savedLanguage_;
        SampleTreeScene::TearDown();
    }
    std::vector<uint8_t> Shoot() {
        ExecTaskLevel(2);  // the tasks' first exec installs their display passes
        const int32_t cameras = CameraCountInUse;
        CameraCountInUse = 0;
        FadeColour = 0;
        std::vector<uint8_t> frame = ShootFromTestCamera({0.0f, 5000.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, 0xFF000000u);
        CameraCountInUse = cameras;
        return frame;
    }
    static uint32_t At(const std::vector<uint8_t>& frame, int x, int y) {
        return rendertest::PixelAt(frame, 640, uint32_t(x), uint32_t(y)) | 0xFF000000u;
    }
    int8_t savedLanguage_ = 0;
    uint32_t savedColour_ = 0;
};

// The box at (80, 240), 120 wide, y upward: rows 480 - 240 - 112 = 128 to 240,
// columns 80 to 200. Its frame pieces are 8 units: rows 128-136 top, 232-240
// bottom; the bars run from x 96 to 184: row 0 above row 1, as up and down
// move between them: row 0 (y + 64 to y + 96) on rows 144 to 176, row 1
// (y + 16 to y + 48) on rows 192 to 224.
constexpr float kBoxX = 80.0f, kBoxY = 240.0f, kBoxW = 120.0f;

TEST_F(GardenFramesPictureTest, TheBoxDrawsItsFramePiecesAndLightsTheChosenRowsBand) {
    ASSERT_TRUE(AL_ChoiceBoxAcquire());
    AL_OpenChoiceBox(kBoxX, kBoxY, kBoxW);
    struct Piece {
        int x, y, row, column;
    };
    const Piece pieces[] = {{84, 132, 0, 0},  {140, 132, 0, 1}, {196, 132, 0, 2}, {84, 184, 1, 0},  {140, 140, 1, 1},
                            {140, 184, 1, 1}, {196, 184, 1, 2}, {84, 236, 2, 0},  {140, 236, 2, 1}, {196, 236, 2, 2}};
    struct Case {
        int8_t answer;
        int row0Band, row1Band;
    };
    const Case cases[] = {{0, 0, 3}, {1, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.answer));
        ChoiceBoxes[0].answer = c.answer;
        const std::vector<uint8_t> frame = Shoot();
        sampletest::DumpPicturesWhenAsked("KORVALE_FRAMES_PICTURE", {&frame});
        for (const Piece& p : pieces)
            EXPECT_TRUE(FramesNear(At(frame, p.x, p.y), fixture::MenuChoiceFrameColour(p.row, p.column)))
                << p.x << "," << p.y << std::hex << " " << At(frame, p.x, p.y);
        // Each bar's caps and middle; row 0 is the upper one on the screen.
        for (int x : {100, 120, 180}) {
            EXPECT_TRUE(FramesNear(At(frame, x, 150), fixture::MenuChoiceBandColour(c.row0Band)))
                << x << std::hex << " " << At(frame, x, 150);
            EXPECT_TRUE(FramesNear(At(frame, x, 218), fixture::MenuChoiceBandColour(c.row1Band)))
                << x << std::hex << " " << At(frame, x, 218);
        }
        // Outside the box: nothing.
        for (const Piece& p :
             {Piece{76, 180, 0, 0}, Piece{204, 180, 0, 0}, Piece{140, 124, 0, 0}, Piece{140, 244, 0, 0}})
            EXPECT_EQ(At(frame, p.x, p.y), 0xFF000000u) << p.x << "," << p.y;
    }
    // Closed (a confirm), or open but not shown: no box.
    for (int open : {0, 1}) {
        ChoiceBoxes[0].open = uint8_t(open);
        ChoiceBoxes[0].shown = uint8_t(1 - open);
        const std::vector<uint8_t> frame = Shoot();
        EXPECT_EQ(At(frame, 84, 132), 0xFF000000u) << open;
        EXPECT_EQ(At(frame, 120, 150), 0xFF000000u) << open;
    }
}

TEST_F(GardenFramesPictureTest, TheRowTextsComeFromTheWarningFileHeldWhenDrawnAndGoWithIt) {
    // The box's use is taken before the warning system has a file, as the
    // going-out area's loader does, and kept after the warnings' last user
    // has freed it.
    ASSERT_TRUE(AL_ChoiceBoxAcquire());
    AL_OpenChoiceBox(kBoxX, kBoxY, kBoxW);
    const uint32_t bar0 = fixture::MenuChoiceBandColour(0), bar1 = fixture::MenuChoiceBandColour(3);
    // Pixels of the rows' text bands (inside the bars, away from their caps)
    // that are not the bar's colour.
    auto texts = [&](const std::vector<uint8_t>& frame, int top, uint32_t bar) {
        int n = 0;
        for (int y = top; y < top + 24; ++y)
            for (int x = 112; x < 168; ++x)
                if (!FramesNear(At(frame, x, y), bar)) ++n;
        return n;
    };
    const std::vector<uint8_t> before = Shoot();
    EXPECT_EQ(texts(before, 148, bar0), 0) << "no warning file yet: no text";
    EXPECT_EQ(texts(before, 196, bar1), 0);
    AL_MsgWarnCreate();
    ASSERT_NE(AL_MsgWarnFile, nullptr);
    const std::vector<uint8_t> with = Shoot();
    sampletest::DumpPicturesWhenAsked("KORVALE_FRAMES_PICTURE", {&with});
    EXPECT_GT(texts(with, 148, bar0), 20) << "message 1 on row 0";
    EXPECT_GT(texts(with, 196, bar1), 20) << "message 2 on row 1";
    AL_MsgWarnRelease();
    ASSERT_EQ(AL_MsgWarnFile, nullptr);
    const std::vector<uint8_t> after = Shoot();
    EXPECT_EQ(texts(after, 148, bar0), 0) << "the file went with the warnings' last user";
    EXPECT_EQ(texts(after, 196, bar1), 0);
    EXPECT_TRUE(FramesNear(At(after, 120, 150), bar0));
}

TEST_F(GardenFramesPictureTest, AWarningWindowsFrameCoversRowsFromFourEightyLessYAndHeight) {
    AL_MsgWarnCreate();
    ASSERT_NE(AL_MsgWarnTask, nullptr);
    // (80, 120, 480, 96): rows 480 - 120 - 96 = 264 to 360, columns 80 to 560.
    AL_MsgWarnOpen(80.0f, 120.0f, 480.0f, 96.0f);
    const std::vector<uint8_t> hidden = Shoot();
    EXPECT_EQ(At(hidden, 84, 268), 0xFF000000u) << "open but not shown: nothing";
    EXPECT_EQ(At(hidden, 500, 340), 0xFF000000u);
    AL_MsgWarnShow();
    const std::vector<uint8_t> frame = Shoot();
    sampletest::DumpPicturesWhenAsked("KORVALE_FRAMES_PICTURE", {&frame});
    struct Piece {
        int x, y, row, column;
    };
    const Piece pieces[] = {{84, 268, 0, 0},  {320, 268, 0, 1}, {556, 268, 0, 2}, {84, 312, 1, 0},
                            {500, 340, 1, 1}, {556, 312, 1, 2}, {84, 356, 2, 0},  {320, 356, 2, 1},
                            {556, 356, 2, 2}, {81, 265, 0, 0},  {87, 271, 0, 0},  {558, 358, 2, 2}};
    for (const Piece& p : pieces)
        EXPECT_TRUE(FramesNear(At(frame, p.x, p.y), fixture::MenuWarnFrameColour(p.row, p.column)))
            << p.x << "," << p.y << std::hex << " " << At(frame, p.x, p.y);
    // The corners are 8 units: the edge pieces start 8 in.
    EXPECT_TRUE(FramesNear(At(frame, 90, 266), fixture::MenuWarnFrameColour(0, 1)));
    EXPECT_TRUE(FramesNear(At(frame, 82, 274), fixture::MenuWarnFrameColour(1, 0)));
    for (const Piece& p : {Piece{320, 261, 0, 0}, Piece{320, 363, 0, 0}, Piece{77, 312, 0, 0}, Piece{563, 312, 0, 0}})
        EXPECT_EQ(At(frame, p.x, p.y), 0xFF000000u) << p.x << "," << p.y;
    // The window's text is drawn over its frame, inside it: message 1 put
    // and shown covers part of the centre piece and nothing outside.
    const uint32_t centre = fixture::MenuWarnFrameColour(1, 1);
    auto written = [&](const std::vector<uint8_t>& picture, bool inside) {
        int n = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const bool inCentre = y >= 272 && y < 352 && x >= 88 && x < 552;
                const bool outside = y < 264 || y >= 360 || x < 80 || x >= 560;
                if (inside && inCentre && !FramesNear(At(picture, x, y), centre)) ++n;
                if (!inside && outside && At(picture, x, y) != 0xFF000000u) ++n;
            }
        return n;
    };
    EXPECT_EQ(written(frame, true), 0) << "no text yet";
    ASSERT_EQ(AL_MsgWarnPutMessage(1), 1);
    for (int i = 0; i < 20 && AL_MsgWarnBusy() != 0; ++i) ExecTaskLevel(2);
    const std::vector<uint8_t> text = Shoot();
    EXPECT_GT(written(text, true), 100);
    EXPECT_EQ(written(text, false), 0);
}

}  // namespace
