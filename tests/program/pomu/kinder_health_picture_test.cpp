// The health room's chart seen in off-screen frames: on its third page one
// 64 x 64 medal per set bit i of the medal word (PomuData bytes 264-265) at
// (284 + 64 floor(i / 2), 130 for even i, 194 for odd i), each from its own
// texture of the screen list (14, 18, 15, 11, 10, 19, 17, 13, 16, 12 by i);
// where a bit is clear the chart's sheet (texture 7) shows; a closed chart
// draws nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "port/shell_state.h"
#include "port/vx_texlist.h"
#include "src/kernel/task.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_kinder/kinder_health.h"
#include "src/pomu/stg_kinder/kinder_master.h"
#include "src/pomu/stg_kinder/kinder_screen.h"
#include "tests/support/kinder_screen_scene.h"
#include "tests/support/screen_scene.h"

namespace {

constexpr int kHePicTextures = 20;
VxTexName g_hePicNames[kHePicTextures] = {};

// Texture t's colour: the sheet 7 and the ten medals apart from each other
// and from black.
uint32_t HePicColour(int t) {
    static const uint32_t kMedals[10] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFFFF00FFu,
                                         0xFF00FFFFu, 0xFFFF8000u, 0xFF8000FFu, 0xFF00FF80u, 0xFF804000u};
    if (t == 7) return 0xFFC06080u;
    if (t >= 10 && t < 20) return kMedals[t - 10];
    return 0xFF404040u;
}

constexpr uint32_t kHePicGrade = 0xFFFF0000u;

class KinderHealthPictureTest : public kindertest::KinderScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        savedLanguage_ = TextLanguage;
        TextLanguage = 1;
        for (int t = 0; t < kHePicTextures; ++t) {
            if (t == 7) {
                // The sheet grey, the lower right texel red: grades 0 to 2
                // are cut from it, the chart's pieces from the middle.
                uint32_t texels[16];
                for (int i = 0; i < 16; ++i) texels[i] = i == 15 ? kHePicGrade : HePicColour(7);
                lists_.push_back(std::make_unique<screentest::SolidTexlist>(texels, t));
            } else {
                lists_.push_back(std::make_unique<screentest::SolidTexlist>(HePicColour(t), t));
            }
            g_hePicNames[t] = *lists_.back()->list()->textures.get();
        }
        KinderScreenTexlist.textures = g_hePicNames;
        KinderScreenTexlist.count = kHePicTextures;
        work_.assign(kPomuWorkSize, 0);
        data_ = PomuData{};
        data_.kind = 2;
        reinterpret_cast<PomuWork*>(work_.data())->data = &data_;
        pomu_.objectWork = reinterpret_cast<ObjectWork*>(work_.data());
        context_ = KinderHealthContext{};
        context_.creature = &pomu_;
        context_.advice = -1;
        room_ = Task{};
        room_.destructor = KinderHealthRoomDestructor;
        room_.userWork = reinterpret_cast<TaskUserWork*>(&context_);
    }
    void TearDown() override {
        KinderScreenTexlist = VxTexlist{};
        TextLanguage = savedLanguage_;
        lists_.clear();
        ScreenScene::TearDown();
    }
    std::vector<std::unique_ptr<screentest::SolidTexlist>> lists_;
    std::vector<uint8_t> work_;
    PomuData data_{};
    Task pomu_{};
    KinderHealthContext context_{};
    Task room_{};
    int8_t savedLanguage_ = 0;
};

TEST_F(KinderHealthPictureTest, EachSetMedalBitShowsItsMedalAtItsPlace) {
    // Medal i's texture, its centre worked out from the layout by hand.
    struct Medal {
        float x, y;
        int texture;
    };
    const Medal medals[10] = {{316, 162, 14}, {316, 226, 18}, {380, 162, 15}, {380, 226, 11}, {444, 162, 10},
                              {444, 226, 19}, {508, 162, 17}, {508, 226, 13}, {572, 162, 16}, {572, 226, 12}};
    for (const uint16_t word : {uint16_t(0x0000), uint16_t(0x0205), uint16_t(0x03FF), uint16_t(0x012A)}) {
        SCOPED_TRACE(word);
        std::memcpy(reinterpret_cast<uint8_t*>(&data_) + 264, &word, 2);
        context_.chartOpen = 1;
        context_.chartPage = 2;
        ClearFrame(0xFF000000u);
        KinderHealthRoomDisplay3(&room_);
        const std::vector<uint8_t> frame = Frame();
        for (int i = 0; i < 10; ++i) {
            const uint32_t want = (word & (1u << i)) != 0 ? HePicColour(medals[i].texture) : HePicColour(7);
            const uint32_t got = At(frame, medals[i].x, medals[i].y);
            EXPECT_TRUE(screentest::NearColor(got, want, 4)) << "medal " << i << ": " << std::hex << got;
        }
    }
}

TEST_F(KinderHealthPictureTest, OnlyTheOpenChartsThirdPageShowsMedals) {
    const uint16_t all = 0x03FF;
    std::memcpy(reinterpret_cast<uint8_t*>(&data_) + 264, &all, 2);
    struct Case {
        uint8_t open, page;
        uint32_t want;  // at medal 0's centre
    };
    const Case cases[] = {{0, 2, 0xFF000000u}, {1, 0, HePicColour(7)}, {1, 1, HePicColour(7)}, {1, 2, HePicColour(14)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.page) + 10 * c.open);
        context_.chartOpen = c.open;
        context_.chartPage = c.page;
        ClearFrame(0xFF000000u);
        KinderHealthRoomDisplay3(&room_);
        const std::vector<uint8_t> frame = Frame();
        EXPECT_TRUE(screentest::NearColor(At(frame, 316, 162), c.want, 4)) << std::hex << At(frame, 316, 162);
    }
}

TEST_F(KinderHealthPictureTest, AGradeInsideTheTableShowsItsPictureAndOneOutsideNothing) {
    // Skill row j's grade picture: 20 x 20 from (558, 262 + 32 j), its centre
    // at (568, 272 + 32 j). Grades 1, 0 and 2 are cut from the red corner
    // ((3464, 3464), (3464, 2824), (2824, 3464) in 1/4096, 624 wide); 6 and
    // 200 are outside 0 to 5 and leave the chart's grey.
    const uint8_t grades[5] = {1, 0, 6, 200, 2};
    std::memcpy(data_.statGrade, grades, sizeof grades);
    context_.chartOpen = 1;
    context_.chartPage = 0;
    ClearFrame(0xFF000000u);
    KinderHealthRoomDisplay3(&room_);
    const std::vector<uint8_t> frame = Frame();
    for (int j = 0; j < 5; ++j) {
        SCOPED_TRACE(j);
        const uint32_t got = At(frame, 568.0f, 272.0f + 32.0f * float(j));
        const int red = int(got >> 16 & 0xFF), green = int(got >> 8 & 0xFF);
        if (grades[j] <= 5) EXPECT_GT(red - green, 120) << std::hex << got;
        else EXPECT_TRUE(screentest::NearColor(got, HePicColour(7), 4)) << std::hex << got;
    }
}

}  // namespace
