// The book of the sample tree seen in off-screen frames: drawn at the
// creature's place and heading, scaled by its open size (nothing below
// 0.01), and posed by its page motion at its page frame: the page lies on
// the right half of the open book until frame 15 and has turned over to the
// left half by frame 23. The toy skills' props and the bubble's sprite are in
// the sample tree too.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "src/kernel/task.h"
#include "src/object/stage_lights.h"
#include "port/vx_sprite.h"
#include "src/pomu/al_toy/al_book.h"
#include "src/pomu/al_toy/al_bubble.h"
#include "src/pomu/al_toy/al_toy_skill.h"
#include "src/pomu/pomu_work.h"
#include "tests/support/pomu_behavior_scene.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_garden_book.h"

namespace {

Task* gBookDrawn = nullptr;
void BookStageDisplay(Task*) {
    if (gBookDrawn != nullptr) BookDisplay(gBookDrawn);
}

uint32_t BookChannel(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }
int BookBrightness(uint32_t p) { return int(BookChannel(p, 16) + BookChannel(p, 8) + BookChannel(p, 0)); }
bool BookCover(uint32_t p) { return BookChannel(p, 16) > 60 && BookChannel(p, 16) > BookChannel(p, 0) + 40; }
bool BookPage(uint32_t p) { return BookChannel(p, 0) > 100 && BookChannel(p, 8) > 100 && BookChannel(p, 16) > 100; }
bool BookClear(uint32_t p) { return (p & 0xFFFFFFu) == 0; }

class BookDrawTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        c = pomutest::MakeCreature();
        stage_ = CreateTask(2, EmptyFunction, "book stage");
        ASSERT_NE(stage_, nullptr);
        stage_->display = BookStageDisplay;
    }
    void TearDown() override {
        gBookDrawn = nullptr;
        if (c) FreeTaskWhenChildless(&c->task);
        FreeAllTasks();
        SweepDeferredFree(0);
        ResetStageLightState();
        SampleTreeScene::TearDown();
    }
    Task* Book(int32_t yaw, float size, float frame) {
        c->work.object.pos = {0.0f, 0.0f, 0.0f};
        c->work.object.ang.y = yaw;
        Task* book = ALO_CreateBook(&c->task);
        EXPECT_NE(book, nullptr);
        if (book == nullptr) return nullptr;
        book->objectWork->action = kBookOpen;
        book->objectWork->scale.y = size;
        book->objectWork->scale.x = frame;
        gBookDrawn = book;
        return book;
    }
    std::unique_ptr<pomutest::Creature> c;
    Task* stage_ = nullptr;
};

TEST_F(BookDrawTest, TheBookIsDrawnAtTheCreatureScaledByItsOpenSize) {
    const VxVector eye{0.0f, 2.4f, 14.0f}, look{0.0f, 0.0f, -1.0f};
    const float top = fixture::kSampleBookTop, bottom = fixture::kSampleBookBottom;
    const float half = fixture::kSampleBookHalfWidth, z = fixture::kSampleBookZ;
    struct Row {
        const char* what;
        float size;
    } rows[] = {{"open", 1.0f}, {"half open", 0.5f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NE(Book(0, row.size, kBookOpenFrame), nullptr);
        const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look);
        const float s = row.size;
        // By hand: the cover's middle, a point just inside its corner and
        // points just beyond its side and its top, all scaled about the
        // creature's place.
        const float mid = (top + bottom) / 2.0f * s;
        EXPECT_TRUE(BookCover(PixelOfWorldPoint(frame, eye, look, {0.0f, mid, z * s})));
        EXPECT_TRUE(BookCover(PixelOfWorldPoint(frame, eye, look, {(half - 0.1f) * s, (bottom + 0.1f) * s, z * s})));
        EXPECT_TRUE(BookClear(PixelOfWorldPoint(frame, eye, look, {(half + 0.2f) * s, mid, z * s})));
        EXPECT_TRUE(BookClear(PixelOfWorldPoint(frame, eye, look, {0.0f, (top + 0.2f) * s, z * s})));
        FreeTaskWhenChildless(&c->task);
    }
}

TEST_F(BookDrawTest, ThePageTurnsOverFromTheRightHalfToTheLeftBetweenFrames15And23) {
    // Turned half round (y angle 0x8000) the book shows its page side to the
    // camera: the open book's right half (the page at frame 15) is on the
    // camera's left, x < 0.
    const VxVector eye{0.0f, 2.4f, 14.0f}, look{0.0f, 0.0f, -1.0f};
    const float mid = (fixture::kSampleBookTop + fixture::kSampleBookBottom) / 2.0f;
    const float z = -fixture::kSampleBookZ, x = fixture::kSampleBookHalfWidth / 2.0f;
    struct Row {
        const char* what;
        float frame;
        float pageX;  // where the page shows; the bare cover shows at -pageX
    } rows[] = {{"frame 0", 0.0f, -x}, {"frame 15", 15.0f, -x}, {"frame 23", 23.0f, x}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NE(Book(0x8000, 1.0f, row.frame), nullptr);
        const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look);
        const uint32_t page = PixelOfWorldPoint(frame, eye, look, {row.pageX, mid, z});
        const uint32_t cover = PixelOfWorldPoint(frame, eye, look, {-row.pageX, mid, z});
        EXPECT_TRUE(BookPage(page)) << std::hex << page;
        EXPECT_TRUE(BookCover(cover)) << std::hex << cover;
        EXPECT_GT(BookBrightness(page), BookBrightness(cover));
        FreeTaskWhenChildless(&c->task);
    }
}

TEST_F(BookDrawTest, TheSampleTreeHoldsTheSkillsPropsAndTheBubblesSprite) {
    for (int32_t p = 0; p < int32_t(ToySkillProp::Count); ++p)
        EXPECT_NE(AL_ToySkillProp(ToySkillProp(p)), nullptr) << "prop " << p;
    const VxSpriteFrame* sprite = ALO_ShabonSprite();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->width, fixture::kSampleBubbleSpriteSize);
    EXPECT_EQ(sprite->centerX, fixture::kSampleBubbleSpriteSize / 2);
    EXPECT_EQ(sprite->textureNum, 0);
}

}  // namespace
