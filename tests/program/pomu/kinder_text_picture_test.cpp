// The kindergarten's text plates and message bar seen in off-screen frames: a
// plate's text stands where its corner or centre puts it at its scale (a
// fitted text narrower than its room keeps scale 1, times a given scale other
// than 0 or 1), a cursor-bound plate takes its selected colour while the
// cursor byte has its value; the bar's black band spans the whole widened
// screen from y 368 to 438, its text shows from the 10th frame after it is
// built, and a change fades it out 20 levels a frame over 13 frames before the
// next text is built.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "port/shell_state.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/text_surface.h"
#include "src/pomu/menu/menu_widgets.h"
#include "src/pomu/stg_kinder/kinder_screen.h"
#include "src/pomu/stg_kinder/kinder_text.h"
#include "src/pomu/stg_kinder/kinder_windows.h"
#include "tests/support/screen_scene.h"
#include "tools/fixture/sample_kinder_text.h"

namespace {

struct KinTxtBox {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // inclusive
    bool Empty() const { return x1 < 0; }
};

class KinderTextPicture : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        if (HasFatalFailure()) return;
        savedLanguage_ = TextLanguage;
        TextLanguage = 1;
        FreeAllTasks();
        image_ = fixture::KinderWholeMessageImage(fixture::SampleKinderWholeTexts('e'));
        KinderUseMessageImage(0, image_.data(), image_.size());
        KinderSetMessageIndex(0, kKinderMessageIndex, kKinderMessageIndexCount);
    }
    void TearDown() override {
        FreeAllTasks();
        KinderFreeMessageSet(0);
        TextLanguage = savedLanguage_;
        SweepDeferredFree(1);
        ScreenScene::TearDown();
    }
    // The box of pixels whose red channel is above the threshold.
    KinTxtBox LitBox(const std::vector<uint8_t>& f, int threshold = 100) const {
        KinTxtBox b;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (int(Pixel(f, x, y) >> 16 & 0xFFu) > threshold) {
                    b.x0 = std::min(b.x0, x);
                    b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x);
                    b.y1 = std::max(b.y1, y);
                }
        return b;
    }
    // The brightest red value in the rectangle.
    int MaxRed(const std::vector<uint8_t>& f, int x0, int y0, int x1, int y1) const {
        int best = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) best = std::max(best, int(Pixel(f, x, y) >> 16 & 0xFFu));
        return best;
    }
    // A message bar under a parent of its own, made to show entry 68 as the
    // rooms do. Call through ASSERT_NO_FATAL_FAILURE.
    void StartBar(Task** parent, Task** bar, KinderMessageBar** record) {
        *parent = CreateTask(2, EmptyFunction, "KinderTextBarParent");
        *bar = KinderCreateMessageBar(*parent);
        ASSERT_NE(*bar, nullptr);
        KinderMessageBar* r = KinderMessageBarRecord();
        r->entries[0] = 68;
        r->count = 1;
        r->current = 0;
        r->change = 1;
        *record = r;
    }
    std::vector<uint8_t> image_;
    int8_t savedLanguage_ = 0;
};

// The text's measured size and the box of its lit texels, from the text
// system itself (not from the plate).
struct KinTxtMeasure {
    float w = 0, h = 0;
    KinTxtBox texels;
};
KinTxtMeasure KinTxtMeasureOf(const char* text) {
    KinTxtMeasure m;
    uint16_t w = 0, h = 0;
    MeasureText(text, nullptr, 1, &w, &h);
    m.w = w;
    m.h = h;
    TextSurface* s = CreateTextSurface(text, 1, -1, -1);
    if (s == nullptr) return m;
    for (int y = 0; y < s->textureHeight; ++y)
        for (int x = 0; x < s->textureWidth; ++x)
            if ((s->pixels[y * s->textureWidth + x] >> 24) > 100) {
                m.texels.x0 = std::min(m.texels.x0, x);
                m.texels.y0 = std::min(m.texels.y0, y);
                m.texels.x1 = std::max(m.texels.x1, x);
                m.texels.y1 = std::max(m.texels.y1, y);
            }
    FreeTextSurface(s);
    return m;
}

TEST_F(KinderTextPicture, PlatesStandWhereTheirCornerOrCentreAndScalePutThem) {
    const char* text = "HHHHHHHH";
    const KinTxtMeasure m = KinTxtMeasureOf(text);
    ASSERT_GT(m.w, 0.0f);
    ASSERT_FALSE(m.texels.Empty());
    struct Case {
        const char* name;
        uint8_t flags;
        float x, y, scale, maxWidth;
        float drawnScale;  // worked by hand from the fitting rule
    } const cases[] = {
        {"corner", 0, 100.0f, 50.0f, 1.0f, 0.0f, 1.0f},
        {"corner, scale 2", 0, 100.0f, 50.0f, 2.0f, 0.0f, 2.0f},
        {"centred", kPlateCentred, 320.0f, 240.0f, 1.0f, 0.0f, 1.0f},
        {"centred, scale 1.5", kPlateCentred, 320.0f, 240.0f, 1.5f, 0.0f, 1.5f},
        {"fitted narrow, scale 0", kPlateCentred | kPlateFit, 320.0f, 240.0f, 0.0f, 1000.0f, 1.0f},
        {"fitted narrow, scale 1", kPlateCentred | kPlateFit, 320.0f, 240.0f, 1.0f, 1000.0f, 1.0f},
        {"fitted narrow, scale 2", kPlateCentred | kPlateFit, 320.0f, 240.0f, 2.0f, 1000.0f, 2.0f},
        {"fitted wide, scale 0", kPlateCentred | kPlateFit, 320.0f, 240.0f, 0.0f, m.w / 2.0f, 0.5f},
        {"fitted wide, scale 3", kPlateCentred | kPlateFit, 320.0f, 240.0f, 3.0f, m.w / 2.0f, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KinderPlateParams p{};
        p.flags = uint8_t(c.flags | kPlateLiteral);
        p.normalColor = 0xFFFFFFFFu;
        p.selectedColor = 0xFFFFFFFFu;
        p.x = c.x;
        p.y = c.y;
        p.depth = -1.0f;
        p.scale = c.scale;
        p.maxWidth = c.maxWidth;
        p.text = text;
        Task* plate = KinderCreatePlate(nullptr, &p);
        ASSERT_NE(plate, nullptr);
        ClearFrame();
        KinderPlateDisplay(plate);
        const KinTxtBox b = LitBox(Frame());
        FreeTask(plate);
        ASSERT_FALSE(b.Empty());
        const float s = c.drawnScale;
        const bool centred = (c.flags & kPlateCentred) != 0;
        // Left x - w s / 2, top y - h s / 2 + 2 when centred; the lit texels
        // start that far in from there.
        const float left = centred ? c.x - m.w * s / 2.0f : c.x;
        const float top = centred ? c.y - m.h * s / 2.0f + 2.0f : c.y;
        const float tolerance = 0.6f + 0.4f * s;
        EXPECT_NEAR(float(b.x0), left + float(m.texels.x0) * s, tolerance);
        EXPECT_NEAR(float(b.y0), top + float(m.texels.y0) * s, tolerance);
        EXPECT_NEAR(float(b.x1 + 1), left + float(m.texels.x1 + 1) * s, tolerance);
        EXPECT_NEAR(float(b.y1 + 1), top + float(m.texels.y1 + 1) * s, tolerance);
    }
}

TEST_F(KinderTextPicture, ACursorBoundPlateTakesItsSelectedColourWhileTheCursorHasItsValue) {
    int8_t cursor = 0;
    KinderPlateParams p{};
    p.flags = kPlateLiteral | kPlateCursor;
    p.cursorValue = 2;
    p.cursor = &cursor;
    p.normalColor = 0xFFFF0000u;
    p.selectedColor = 0xFF00FF00u;
    p.x = 100.0f;
    p.y = 100.0f;
    p.depth = -1.0f;
    p.scale = 2.0f;
    p.text = "HHHH";
    Task* plate = KinderCreatePlate(nullptr, &p);
    ASSERT_NE(plate, nullptr);
    auto shown = [&](int8_t value) {
        cursor = value;
        plate->exec(plate);
        ClearFrame();
        KinderPlateDisplay(plate);
        const std::vector<uint8_t> f = Frame();
        int red = 0, green = 0;
        for (int y = 90; y < 200; ++y)
            for (int x = 90; x < 400; ++x) {
                const uint32_t px = Pixel(f, x, y);
                red = std::max(red, int(px >> 16 & 0xFFu));
                green = std::max(green, int(px >> 8 & 0xFFu));
            }
        return std::make_pair(red, green);
    };
    for (int8_t value : {int8_t(0), int8_t(2), int8_t(3), int8_t(2)}) {
        SCOPED_TRACE(int(value));
        const auto [red, green] = shown(value);
        if (value == 2) {
            EXPECT_LT(red, 10);
            EXPECT_GT(green, 240);
        } else {
            EXPECT_GT(red, 240);
            EXPECT_LT(green, 10);
        }
    }
}

// A plate without a text is not made and leaves no task behind; made and
// freed again, a plate gives back its block, its text's font slot and texture.
TEST_F(KinderTextPicture, PlatesWithoutTextAreNotMadeAndFreedPlatesLeaveNothing) {
    const Task* before = TaskLevelHeads[2];
    KinderPlateParams p{};
    p.normalColor = p.selectedColor = 0xFFFFFFFFu;
    p.depth = -1.0f;
    p.scale = 1.0f;
    p.entry = 147;  // past the index table
    EXPECT_EQ(KinderCreatePlate(nullptr, &p), nullptr);
    p.entry = -1;
    EXPECT_EQ(KinderCreatePlate(nullptr, &p), nullptr);
    p.flags = kPlateLiteral;
    p.text = nullptr;
    EXPECT_EQ(KinderCreatePlate(nullptr, &p), nullptr);
    KinderFreeMessageSet(0);  // no file: no set-0 text at all
    p.flags = 0;
    p.entry = 0;
    EXPECT_EQ(KinderCreatePlate(nullptr, &p), nullptr);
    EXPECT_EQ(TaskLevelHeads[2], before);

    KinderUseMessageImage(0, image_.data(), image_.size());
    KinderSetMessageIndex(0, kKinderMessageIndex, kKinderMessageIndexCount);
    SweepDeferredFree(1);
    const int32_t slots = FontSlotsInUse();
    const size_t blocks = GameBlocksHeld();
    Task* parent = CreateTask(2, EmptyFunction, "KinderTextPlateParent");
    ASSERT_NE(parent, nullptr);
    for (int i = 0; i < 100; ++i) {
        p.entry = 68;
        Task* plate = KinderCreatePlate(i % 2 == 0 ? parent : nullptr, &p);
        ASSERT_NE(plate, nullptr) << i;
        EXPECT_EQ(FontSlotsInUse(), slots + 1);
        if (i % 2 == 0) FreeTaskWhenChildless(parent);
        else FreeTask(plate);
    }
    FreeTask(parent);
    SweepDeferredFree(1);
    EXPECT_EQ(FontSlotsInUse(), slots);
    EXPECT_EQ(GameBlocksHeld(), blocks);
}

// The band across the whole screen at 4:3 and 16:9, over a grey frame.
TEST_F(KinderTextPicture, TheBarsBandSpansTheWholeWidenedScreen) {
    for (int w : {640, 854}) {
        SCOPED_TRACE(w);
        StartScene(w, 480);
        Task* parent = CreateTask(2, EmptyFunction, "KinderTextBarParent");
        Task* bar = KinderCreateMessageBar(parent);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(KinderCreateMessageBar(parent), bar);  // one bar at a time
        KinderMessageBarRecord()->barAlpha = 255;
        ClearFrame(0xFF808080u);
        KinderMessageBarDisplay(bar);
        const std::vector<uint8_t> f = Frame();
        for (int x : {0, w / 2, w - 1}) {
            SCOPED_TRACE(x);
            EXPECT_EQ(Pixel(f, x, 369) & 0xFFFFFFu, 0u);
            EXPECT_EQ(Pixel(f, x, 437) & 0xFFFFFFu, 0u);
            EXPECT_TRUE(screentest::NearColor(Pixel(f, x, 366), 0xFF808080u));
            EXPECT_TRUE(screentest::NearColor(Pixel(f, x, 440), 0xFF808080u));
        }
        FreeTask(parent);
        EXPECT_EQ(KinderMessageBarTask(), nullptr);
    }
}

TEST_F(KinderTextPicture, TheBarsTextShowsOnTheTenthFrameAndFadesOutInThirteen) {
    Task *parent = nullptr, *bar = nullptr;
    KinderMessageBar* r = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartBar(&parent, &bar, &r));
    // The text region: from x 20 + 30 (a 4:3 window) at y 373.
    auto frame = [&]() {
        bar->exec(bar);
        ClearFrame();
        KinderMessageBarDisplay(bar);
        return MaxRed(Frame(), 40, 372, 400, 436);
    };
    // Frame 1 takes the first pass; frame 2 builds the text; it shows on the
    // 10th frame after that.
    for (int i = 1; i <= 11; ++i) EXPECT_LT(frame(), 10) << "frame " << i;
    EXPECT_GT(frame(), 245) << "frame 12";
    ASSERT_NE(KinderMessageBarText(), nullptr);
    EXPECT_GT(frame(), 245);
    // A change: the frame that sees it still shows the text whole; then
    // 255 - 20 k for k = 1 to 12; below 0 on the 13th (nothing drawn).
    r->entries[0] = 71;
    r->change = 1;
    EXPECT_GT(frame(), 245);
    for (int k = 1; k <= 12; ++k) EXPECT_NEAR(frame(), 255 - 20 * k, 4) << "fade frame " << k;
    EXPECT_LT(frame(), 4) << "fade frame 13";
    // The next text is built on the frame after and shows 10 frames later.
    for (int i = 1; i <= 10; ++i) EXPECT_LT(frame(), 10) << "after the fade " << i;
    EXPECT_GT(frame(), 245);
    FreeTask(parent);
}

// The bar with no text to show (no file) keeps trying: states 2 and 3, nothing drawn.
TEST_F(KinderTextPicture, TheBarWithoutAFileShowsNoText) {
    KinderFreeMessageSet(0);
    Task *parent = nullptr, *bar = nullptr;
    KinderMessageBar* r = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartBar(&parent, &bar, &r));
    for (int i = 1; i <= 30; ++i) {
        bar->exec(bar);
        EXPECT_TRUE(r->state == kKinderBarIdle || r->state == kKinderBarNext) << i;
        ClearFrame();
        KinderMessageBarDisplay(bar);
        EXPECT_LT(MaxRed(Frame(), 0, 360, 639, 479), 10) << i;
    }
    FreeTask(parent);
}

// ---- Buttons and windows, over a screen list of one white texture ----

class KinderButtonPicture : public KinderTextPicture {
protected:
    void SetUp() override {
        KinderTextPicture::SetUp();
        if (HasFatalFailure()) return;
        white_ = new screentest::SolidTexlist(0xFFFFFFFFu);
        saved_ = KinderScreenTexlist;
        KinderScreenTexlist = *white_->list();
        room_ = CreateTask(2, EmptyFunction, "KinderButtonRoom");
    }
    void TearDown() override {
        FreeAllTasks();
        KinderScreenTexlist = saved_;
        delete white_;
        KinderTextPicture::TearDown();
    }
    // The first lit column of the row, -1 when none.
    int FirstLit(const std::vector<uint8_t>& f, int y) const {
        for (int x = 0; x < width; ++x)
            if ((Pixel(f, x, y) & 0xFFFFFFu) != 0) return x;
        return -1;
    }
    std::vector<uint8_t> Shoot(Task* button) {
        ClearFrame();
        KinderButtonDisplay(button);
        return Frame();
    }
    screentest::SolidTexlist* white_ = nullptr;
    VxTexlist saved_{};
    Task* room_ = nullptr;
};

// A button 400 wide centred on x 320: its frame's left edge at 320 - 200 s.
KinderWindowRecord KinBtnRect() {
    KinderWindowRecord r{};
    r.x = 120.0f;
    r.y = 200.0f;
    r.depth = -1.0f;
    r.frameColor = 0xFFFF0000u;
    r.width = 400.0f;
    r.height = 64.0f;
    r.flags = kKinderButtonBound;
    return r;
}

// The pulse frame by frame as worked from its rule: the angle +0x2000, the
// scale 1 + sin(angle) x amount, the amount x 0.9, over once it is below 0.01.
std::vector<float> KinBtnPulse(int frames) {
    std::vector<float> out;
    float amount = 0.1f;
    int32_t angle = 0;
    float scale = 1.0f;
    for (int f = 0; f < frames; ++f) {
        if (amount > 0.0f) {
            angle += 0x2000;
            scale = 1.0f + float(std::sin(double(angle & 0xFFFF) * 2.0 * M_PI / 65536.0)) * amount;
            amount *= 0.9f;
            if (amount < 0.01f) {
                angle = 0;
                amount = 0.0f;
                scale = 1.0f;
            }
        }
        out.push_back(scale);
    }
    return out;
}

TEST_F(KinderButtonPicture, ACursorMovingOntoAButtonPulsesItOnceForTwentyTwoFrames) {
    const std::vector<float> pulse = KinBtnPulse(30);
    ASSERT_NE(pulse[20], 1.0f);  // the 21st frame still pulses
    ASSERT_EQ(pulse[21], 1.0f);  // the 22nd ends it
    int8_t cursor = 0;
    const KinderWindowRecord rect = KinBtnRect();
    const KinderSelection selection{0xFF0000FFu, &cursor};
    Task* button = KinderCreateButton(room_, 1, &rect, &selection);
    ASSERT_NE(button, nullptr);
    // At rest: the frame colour, the left edge at 120.
    button->exec(button);
    std::vector<uint8_t> f = Shoot(button);
    EXPECT_EQ(FirstLit(f, 232), 120);
    EXPECT_TRUE(screentest::NearColor(Pixel(f, 124, 232), 0xFFFF0000u));
    cursor = 1;
    for (int frame = 1; frame <= 30; ++frame) {
        SCOPED_TRACE(frame);
        button->exec(button);
        f = Shoot(button);
        // Selected: the white underlay stands 2 units outside the frame, both
        // scaled about the centre.
        const float left = 320.0f - 202.0f * pulse[size_t(frame - 1)];
        EXPECT_NEAR(float(FirstLit(f, 232)), left, 1.0f);
        if (frame >= 22) {
            EXPECT_EQ(FirstLit(f, 232), 118);
            EXPECT_TRUE(screentest::NearColor(Pixel(f, 124, 232), 0xFF0000FFu));
        }
    }
    // Moving away: back to scale 1 and the frame colour at once.
    cursor = 1;
    button->exec(button);
    cursor = 0;
    button->exec(button);
    f = Shoot(button);
    EXPECT_EQ(FirstLit(f, 232), 120);
    EXPECT_TRUE(screentest::NearColor(Pixel(f, 124, 232), 0xFFFF0000u));
}

TEST_F(KinderButtonPicture, AButtonWithoutACursorNeverPulses) {
    const KinderWindowRecord rect = KinBtnRect();
    const KinderSelection selection{0xFF0000FFu, nullptr};
    Task* button = KinderCreateButton(room_, 1, &rect, &selection);
    ASSERT_NE(button, nullptr);
    for (int frame = 1; frame <= 25; ++frame) {
        SCOPED_TRACE(frame);
        button->exec(button);
        const std::vector<uint8_t> f = Shoot(button);
        EXPECT_EQ(FirstLit(f, 232), 120);
        EXPECT_TRUE(screentest::NearColor(Pixel(f, 124, 232), 0xFFFF0000u));
    }
}

TEST_F(KinderButtonPicture, AWindowDrawsItsFrameAndNeedsAParent) {
    KinderWindowRecord t = KinBtnRect();
    t.frameColor = 0xFF00FF00u;
    t.flags = 0;
    EXPECT_EQ(KinderCreateWindow(nullptr, &t, nullptr), nullptr);
    Task* window = KinderCreateWindow(room_, &t, nullptr);
    ASSERT_NE(window, nullptr);
    ClearFrame();
    window->display3(window);
    const std::vector<uint8_t> f = Frame();
    EXPECT_EQ(FirstLit(f, 232), 120);
    EXPECT_TRUE(screentest::NearColor(Pixel(f, 124, 232), 0xFF00FF00u));
    EXPECT_TRUE(screentest::NearColor(Pixel(f, 515, 232), 0xFF00FF00u));
    EXPECT_EQ(Pixel(f, 320, 232) & 0xFFFFFFu, 0u);  // the inside is not the frame's
}

// A panel fills its rectangle with its kind's tile in the kind's colour and
// frames it; nothing is drawn beyond the frame.
TEST_F(KinderButtonPicture, APanelFillsItsRectangleInItsKindsColour) {
    struct Case {
        int32_t kind;
        uint32_t rgb;  // (red, green, blue) of the kind, of 255
    } const cases[] = {{0, 0xFF1DA7u}, {1, 0x0050A7u}, {2, 0x988E00u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        KinderWindowRecord t{};
        t.x = 100.0f;
        t.y = 100.0f;
        t.depth = -2.0f;
        t.width = 150.0f;  // not a whole number of 64-unit tiles
        t.height = 90.0f;
        Task* panel = KinderCreatePanel(room_, c.kind, &t);
        ASSERT_NE(panel, nullptr);
        ClearFrame();
        panel->display3(panel);
        const std::vector<uint8_t> f = Frame();
        for (auto [x, y] : {std::pair{120, 120}, {240, 180}, {175, 145}}) {
            SCOPED_TRACE(x);
            EXPECT_TRUE(screentest::NearColor(Pixel(f, x, y) & 0xFFFFFFu, c.rgb, 3));
        }
        // The frame stands 16 outside the rectangle; beyond it nothing.
        EXPECT_EQ(Pixel(f, 100 + 150 + 16 + 2, 150) & 0xFFFFFFu, 0u);
        EXPECT_EQ(Pixel(f, 150, 100 + 90 + 16 + 2) & 0xFFFFFFu, 0u);
        EXPECT_EQ(Pixel(f, 100 - 16 - 2, 150) & 0xFFFFFFu, 0u);
        FreeTask(panel);
    }
}

// A text button: its plate centred on the rectangle, grey until the cursor
// comes onto the button's value, white while it is there.
TEST_F(KinderButtonPicture, ATextButtonsTextIsGreyThenWhiteUnderTheCursor) {
    int8_t cursor = 0;
    KinderWindowRecord rect = KinBtnRect();
    rect.frameColor = 0x00000000u;  // an invisible frame: only the text shows
    const KinderSelection selection{0x00000000u, &cursor};
    Task* plate = KinderCreateTextButton(3, &rect, &selection, room_, "HHHH");
    ASSERT_NE(plate, nullptr);
    auto brightest = [&]() {
        plate->exec(plate);
        ClearFrame();
        KinderPlateDisplay(plate);
        const std::vector<uint8_t> f = Frame();
        int best = 0, x0 = width, x1 = -1;
        for (int y = 200; y < 264; ++y)
            for (int x = 120; x < 520; ++x) {
                const int r = int(Pixel(f, x, y) >> 16 & 0xFFu);
                best = std::max(best, r);
                if (r > 40) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                }
            }
        // Centred on x 320 (the rectangle's centre).
        EXPECT_NEAR((x0 + x1 + 1) / 2.0f, 320.0f, 2.5f);
        return best;
    };
    EXPECT_NEAR(brightest(), 0x59, 3);
    cursor = 3;
    EXPECT_GT(brightest(), 250);
    cursor = 2;
    EXPECT_NEAR(brightest(), 0x59, 3);
}

// The bar's continue prompt (frame 17 of the sheet at (580, 404)) blinks
// while the text is shown whole: on frames whose counter modulo 30 is below 15.
TEST_F(KinderButtonPicture, TheBarsPromptBlinksWhileItsTextIsShownWhole) {
    Task* bar = KinderCreateMessageBar(room_);
    ASSERT_NE(bar, nullptr);
    KinderMessageBar* r = KinderMessageBarRecord();
    r->barAlpha = 255;
    r->textAlpha = 255;
    r->prompt = 1;
    const uint32_t saved = GlobalFrameCounter;
    struct Case {
        uint32_t counter;
        int16_t alpha;
        bool shown;
    } const cases[] = {{0, 255, true},   {14, 255, true}, {15, 255, false},
                       {29, 255, false}, {30, 255, true}, {3, 235, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter);
        GlobalFrameCounter = c.counter;
        r->textAlpha = c.alpha;
        ClearFrame();
        KinderMessageBarDisplay(bar);
        const std::vector<uint8_t> f = Frame();
        EXPECT_EQ(screentest::NearColor(Pixel(f, 595, 420), 0xFFFFFFFFu, 3), c.shown);
        EXPECT_EQ(Pixel(f, 575, 420) & 0xFFFFFFu, 0u);  // left of it: the bar
    }
    GlobalFrameCounter = saved;
}

}  // namespace
