// The reading room's screen pass in pixels, the room driven to topic 20's
// reader: the message strip darkens the whole width from y 368 to 438 at
// half alpha; the reader's frame shows the green title band and the light
// page; the pages are written in opaque dark red (0xC00000), the title in
// white; once the reader is left, neither frame nor pages are drawn. The
// reader's buttons stand where the text language puts them (widths 88, 120
// and 140; the German exit button further right).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "port/pad.h"
#include "port/shell_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/player/player_input.h"
#include "src/pomu/al_font.h"
#include "src/pomu/stg_kinder/kinder_master.h"
#include "src/pomu/stg_kinder/kinder_reading.h"
#include "src/pomu/stg_kinder/kinder_screen.h"
#include "tests/support/garden_font_files.h"
#include "tests/support/kinder_room_frame.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/resource_tree.h"
#include "tests/support/screen_scene.h"
#include "tools/fixture/sample_garden_text.h"
#include "tools/fixture/sample_kinder_reading.h"

namespace {

VxTexName g_kinPrPicName = {};

class KinderReadingPicture : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        InstallAllocatorTable();
        hooks_.Install();
        FreeAllTasks();
        ResetPlayerInput();
        DemoMode = 0;
        savedLanguage_ = TextLanguage;
        TextLanguage = 1;
        KinderGlobals = KinderGlobalsRecord{};
        tree_ = std::make_unique<testtree::ResourceTree>();
        gardenfont::WriteSolidFont(*tree_);
        for (const char* folder : {"Message", "MessageK"})
            tree_->WriteData(std::string(folder) + "/MsgAlKinderPr_e.prs",
                             fixture::GardenMessageFile(fixture::KinderPrTexts(1)));
        AL_MsgFontStart();
        // The screen list: texture 0 white, so that the frame shows its colours.
        white_ = std::make_unique<screentest::SolidTexlist>(0xFFFFFFFFu, 0);
        g_kinPrPicName = *white_->list()->textures.get();
        KinderScreenTexlist.textures = &g_kinPrPicName;
        KinderScreenTexlist.count = 1;
        room_ = CreateTaskWithWorks(kTaskWorkObject, 2, KinderReadingRoomExec, "KinderReadingPictureRoom");
        ASSERT_NE(room_, nullptr);
    }
    void TearDown() override {
        FreeAllTasks();
        AL_MsgFontRelease();
        KinderScreenTexlist = VxTexlist{};
        white_.reset();
        SweepDeferredFree(1);
        hooks_.Restore();
        KinderGlobals = KinderGlobalsRecord{};
        ResetPlayerInput();
        tree_.reset();
        TextLanguage = savedLanguage_;
        ScreenScene::TearDown();
    }
    KinderReadingContext* C() { return KinderReadingContextOf(room_); }
    void Step(uint32_t pressed) { kindertest::KinderRoomFrame(pressed); }
    template <class Cond>
    bool StepUntil(Cond cond, uint32_t press) {
        for (int i = 0; i < 2000; ++i) {
            if (cond()) return true;
            Step(i % 2 == 0 ? press : 0u);
        }
        ADD_FAILURE() << "stuck: state " << (C() != nullptr ? int(C()->state) : -1) << " items "
                      << (C() != nullptr && C()->window != nullptr ? C()->window->itemCount : -1);
        return false;
    }
    // Through the menu and the list (its end, then up to scroll 20 on row
    // 0) to topic 20's reader with its buttons taking input.
    bool ToTopic20() {
        if (!StepUntil([&] { return C() != nullptr && C()->state == kKinderReadingMenu && C()->menuCursor >= 0; },
                       0x400))
            return false;
        Step(0x04);
        if (!StepUntil([&] { return C()->state == kKinderReadingList && C()->listCursor >= 0; }, 0x400)) return false;
        Step(0x02);
        for (int i = 0; i < 7; ++i) Step(0x10);
        if (KinderReadingEntry(C()) != 20) {
            ADD_FAILURE() << "entry " << KinderReadingEntry(C()) << " state " << C()->state;
            return false;
        }
        Step(0x04);
        return StepUntil([&] { return C()->readerClosed == 0 && C()->readerStep == 3; }, 0x04);
    }
    // The room's screen pass over white.
    void DrawRoom() {
        VxView view{0.0f, 0.0f, -50.0f, 0.0f, 0.0f, -1.0f, 0, 10922};
        vxSetView(&view);
        ClearFrame(0xFFFFFFFFu);
        KinderReadingRoomDisplay(room_);
    }
    std::vector<uint8_t> Draw() {
        DrawRoom();
        return Frame();
    }
    uint32_t At(const std::vector<uint8_t>& frame, int x, int y) { return Pixel(frame, x, y) | 0xFF000000u; }
    // Pixels of the colour inside the rectangle.
    int Count(const std::vector<uint8_t>& frame, int x0, int y0, int x1, int y1, uint32_t argb, int tolerance = 6) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (screentest::NearColor(At(frame, x, y), argb, tolerance)) ++n;
        return n;
    }
    sampletest::ObjectKernelHooks hooks_;
    std::unique_ptr<testtree::ResourceTree> tree_;
    std::unique_ptr<screentest::SolidTexlist> white_;
    Task* room_ = nullptr;
    int8_t savedLanguage_ = 1;
};

constexpr uint32_t kPrPicPage = 0xFFFFF8E8u;
constexpr uint32_t kPrPicTitleBand = 0xFF00922Du;
constexpr uint32_t kPrPicPageText = 0xFFC00000u;

TEST_F(KinderReadingPicture, TheReaderShowsItsFrameAndDarkRedPagesAndTheStripDarkensTheWidth) {
    ASSERT_TRUE(ToTopic20());
    const std::vector<uint8_t> frame = Draw();
    // The strip: white at half black.
    for (const int x : {1, 100, 639}) {  // beside the reader's frame
        SCOPED_TRACE(x);
        EXPECT_TRUE(screentest::NearColor(At(frame, x, 430), 0xFF7F7F7Fu, 4)) << std::hex << At(frame, x, 430);
        EXPECT_EQ(At(frame, x, 366), 0xFFFFFFFFu);
    }
    // The frame: the title band below the room's banner, the page below the
    // text.
    EXPECT_TRUE(screentest::NearColor(At(frame, 400, 105), kPrPicTitleBand)) << std::hex << At(frame, 400, 105);
    EXPECT_TRUE(screentest::NearColor(At(frame, 590, 270), kPrPicPage)) << std::hex << At(frame, 590, 270);
    // The pages in dark red from the page window's first line; the title in
    // white on the band; nothing red outside the page window.
    EXPECT_GT(Count(frame, 166, 112, 584, 136, kPrPicPageText), 200);
    EXPECT_EQ(Count(frame, 0, 0, 640, 112, kPrPicPageText), 0);
    EXPECT_EQ(Count(frame, 0, 281, 640, 480, kPrPicPageText), 0);
    EXPECT_GT(Count(frame, 166, 82, 400, 102, 0xFFFFFFFFu, 2), 100);

    // Exit: the reader closes and draws nothing more.
    Step(0x04);
    ASSERT_EQ(C()->readerClosed, 1);
    const std::vector<uint8_t> after = Draw();
    EXPECT_EQ(At(after, 590, 270), 0xFFFFFFFFu);
    EXPECT_EQ(At(after, 400, 105), 0xFFFFFFFFu);
    EXPECT_EQ(Count(after, 166, 112, 584, 168, kPrPicPageText), 0);
}

TEST_F(KinderReadingPicture, TheReaderButtonsStandWhereTheirLanguagePutsThem) {
    // Above the labels (y 316): the buttons of the frame colour, the exit
    // button selected; between them the backing (0x61DD33 at 0xE0 over white).
    constexpr uint32_t kButton = 0xFF4BAB27u, kSelected = 0xFF00922Du, kBacking = 0xFF74E14Cu;
    struct Probe {
        int x;
        uint32_t argb;
    };
    struct Case {
        int8_t language;
        const char* letter;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        // Width 88: 165-253, 290-378, 440-528.
        {1,
         "e",
         {{200, kButton}, {270, kBacking}, {375, kButton}, {445, kSelected}, {525, kSelected}, {535, kBacking}}},
        // Width 120: 165-285, 290-410, 440-560.
        {2, "f", {{280, kButton}, {287, kBacking}, {405, kButton}, {430, kBacking}, {555, kSelected}, {565, kBacking}}},
        // Width 140 from 165, 290 and 470: the first two meet, the exit
        // button stands further right.
        {4,
         "g",
         {{287, kButton}, {425, kButton}, {450, kBacking}, {475, kSelected}, {605, kSelected}, {615, kBacking}}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.letter);
        FreeAllTasks();
        SweepDeferredFree(1);
        KinderGlobals = KinderGlobalsRecord{};
        TextLanguage = t.language;
        for (const char* folder : {"Message", "MessageK"})
            tree_->WriteData(std::string(folder) + "/MsgAlKinderPr_" + t.letter + ".prs",
                             fixture::GardenMessageFile(fixture::KinderPrTexts(t.language)));
        room_ = CreateTaskWithWorks(kTaskWorkObject, 2, KinderReadingRoomExec, "KinderReadingPictureRoom");
        ASSERT_TRUE(ToTopic20());
        for (int i = 0; i < 40; ++i) Step(0);  // the selected button's pulse dies down
        DrawRoom();
        Display3TaskList(C()->buttonHolder->child);
        const std::vector<uint8_t> frame = Frame();
        for (const Probe& p : t.probes)
            EXPECT_TRUE(screentest::NearColor(At(frame, p.x, 316), p.argb))
                << p.x << ": " << std::hex << At(frame, p.x, 316);
    }
}

}  // namespace
