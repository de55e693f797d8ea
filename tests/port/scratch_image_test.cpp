// The scratch image upload: a 768 x 192 test image copied into textures of the
// two formats it is shown from, read back texel by texel.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "port/render/render_device.h"
#include "port/render/render_types.h"
#include "port/vx_state.h"
#include "tests/support/screen_scene.h"

namespace {

using Ostrel::RenderCore::LockRecord;
using Ostrel::RenderCore::RenderTexture;

class ScratchImageTest : public screentest::ScreenScene {
protected:
    void TearDown() override {
        vxScratchImage = nullptr;
        vxScratchTexture = nullptr;
        ScreenScene::TearDown();
    }
};

// A pixel that differs in every byte from its neighbours and across rows.
uint32_t TestPixel(int x, int y) {
    return 0x80000000u | uint32_t(y) << 16 | uint32_t(x & 0xFF) << 8 | uint32_t(x >> 8) * 0x31u;
}

std::vector<uint32_t> TestImage() {
    std::vector<uint32_t> image;
    for (int y = 0; y < kVxScratchImageHeight; ++y)
        for (int x = 0; x < kVxScratchImageWidth; ++x) image.push_back(TestPixel(x, y));
    return image;
}

// Texel (x, y) as stored, or 0 when the texture cannot be locked.
uint32_t TexelOf(RenderTexture* texture, int x, int y) {
    LockRecord lock;
    if (!texture->Lock(0, &lock, 0)) return 0;
    uint32_t v = 0;
    std::memcpy(&v, static_cast<uint8_t*>(lock.bits) + size_t(y) * size_t(lock.pitch) + 4 * size_t(x), 4);
    texture->Unlock();
    return v;
}

TEST_F(ScratchImageTest, ImageReachesTexturesOfBothFormats) {
    const std::vector<uint32_t> image = TestImage();
    struct Case {
        int format;
        uint32_t mask;  // the bytes the format keeps
    };
    const Case cases[] = {{Ostrel::RenderCore::kFormatA8R8G8B8, 0xFFFFFFFFu},
                          {Ostrel::RenderCore::kFormatX8R8G8B8, 0x00FFFFFFu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        RenderTexture* texture = vxCreateTexture(kVxScratchImageWidth, kVxScratchImageHeight, 0, c.format);
        ASSERT_TRUE(texture->IsCreated());
        vxScratchTexture = texture;
        vxScratchImage = image.data();
        vxUploadScratchImage();
        for (const auto& [x, y] :
             std::vector<std::pair<int, int>>{{0, 0}, {767, 0}, {0, 191}, {767, 191}, {300, 100}, {511, 1}, {512, 190}})
            EXPECT_EQ(TexelOf(texture, x, y) & c.mask, TestPixel(x, y) & c.mask) << x << "," << y;
        vxScratchTexture = nullptr;
        vxDeleteTexture(texture);
    }
}

// Nothing is written without an image, into a texture too small for it, or
// into a texture of another format.
TEST_F(ScratchImageTest, NothingIsCopiedWhereTheImageDoesNotFit) {
    const std::vector<uint32_t> image = TestImage();
    struct Case {
        const char* what;
        int width, height, format;
        bool withImage;
    };
    const Case cases[] = {
        {"no image yet", 768, 192, Ostrel::RenderCore::kFormatA8R8G8B8, false},
        {"too narrow", 512, 192, Ostrel::RenderCore::kFormatA8R8G8B8, true},
        {"too low", 768, 128, Ostrel::RenderCore::kFormatA8R8G8B8, true},
        {"16-bit texels", 768, 192, Ostrel::RenderCore::kFormatA4R4G4B4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderTexture* texture = vxCreateTexture(c.width, c.height, 0, c.format);
        ASSERT_TRUE(texture->IsCreated());
        // Mark the first texels so that a copy would show.
        LockRecord lock;
        ASSERT_TRUE(texture->Lock(0, &lock, 0));
        std::memset(lock.bits, 0x5A, 8);
        texture->Unlock();
        vxScratchTexture = texture;
        vxScratchImage = c.withImage ? image.data() : nullptr;
        vxUploadScratchImage();
        EXPECT_EQ(TexelOf(texture, 0, 0), 0x5A5A5A5Au);
        vxScratchTexture = nullptr;
        vxDeleteTexture(texture);
    }
}

}  // namespace
