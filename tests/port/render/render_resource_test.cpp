// Render resources: texture sizes and creation rules, images from memory,
// declarations, locks, copies, and texture creation on a loader thread.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/d3d9/d3d9_gl.h"
#include "port/render/render_device.h"
#include "tests/support/render_fixture.h"

using namespace Ostrel::RenderCore;
using rendertest::RenderDeviceTest;

namespace {

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A DDS file written from its layout: 128-byte header, then each level. `argb`
// gives A8R8G8B8 texels (stored B, G, R, A); fourCc non-zero writes a block format
// whose level bytes are `levelBytes` each.
std::vector<uint8_t> MakeDds(uint32_t w, uint32_t h, uint32_t mips, const std::vector<std::vector<uint32_t>>& argb,
                             uint32_t fourCc = 0, const std::vector<std::vector<uint8_t>>& blocks = {}) {
    std::vector<uint8_t> b(128, 0);
    std::memcpy(b.data(), "DDS ", 4);
    Put32(b, 4, 124);
    Put32(b, 8, 0x1007 | (mips > 1 ? 0x20000 : 0));
    Put32(b, 12, h);
    Put32(b, 16, w);
    Put32(b, 28, mips);
    Put32(b, 76, 32);
    if (fourCc) {
        Put32(b, 80, 0x4);
        Put32(b, 84, fourCc);
        for (const auto& level : blocks) b.insert(b.end(), level.begin(), level.end());
    } else {
        Put32(b, 80, 0x41);
        Put32(b, 88, 32);
        Put32(b, 92, 0xFF0000);
        Put32(b, 96, 0xFF00);
        Put32(b, 100, 0xFF);
        Put32(b, 104, 0xFF000000u);
        for (const auto& level : argb)
            for (uint32_t px : level)
                for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(px >> (8 * i)));
    }
    Put32(b, 108, 0x1000);
    return b;
}

uint32_t TexelAt(const LockRecord& r, RenderTexture& t, int x, int y) {
    uint32_t v;
    std::memcpy(&v, t.TexelAddress(r, x, y), 4);
    return v;
}

}  // namespace

TEST(TextureSizeTest, ByteSizesCountEveryLevelAndFace) {
    struct Case {
        int32_t format, w, h, d, levels;
        bool cube;
        int32_t bytes;
    } const cases[] = {
        {kFormatA8R8G8B8, 256, 256, 1, 9, false, 349524},
        {kFormatA8R8G8B8, 256, 256, 1, 9, true, 2097144},
        {kFormatDXT1, 256, 256, 1, 1, false, 32768},
        {kFormatR5G6B5, 4, 2, 1, 3, false, 16 + 4 + 2},  // 4x2, 2x1, 1x1 at 2 bytes
        {kFormatL8, 8, 8, 4, 2, false, 256 + 32},        // a volume: 8x8x4 then 4x4x2
        {kFormatUnknown, 64, 64, 1, 1, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextureByteSize(c.format, c.w, c.h, c.d, c.levels, c.cube), c.bytes) << c.format;
}

TEST_F(RenderDeviceTest, CreatedTexturesRecordTheirRealShape) {
    RenderTexture full, cube, dxt;
    ASSERT_TRUE(full.Create(1, 256, 256, 0, kFormatA8R8G8B8, 0, kPoolManaged, 0));
    EXPECT_EQ(full.levels, 9);
    EXPECT_EQ(full.depth, 1);  // a 2D texture made with depth 0 records depth 1
    EXPECT_EQ(full.byteSize, 349524);
    EXPECT_EQ(full.stateFlags & 3, 3);
    ASSERT_TRUE(cube.Create(2, 256, 256, 1, kFormatA8R8G8B8, 0, kPoolManaged, 0));
    EXPECT_TRUE(cube.IsCube());
    EXPECT_EQ(cube.byteSize, 2097144);
    ASSERT_TRUE(dxt.Create(1, 256, 256, 1, kFormatDXT1, 1, kPoolManaged, 0));
    EXPECT_EQ(dxt.format, kFormatDXT1);
    EXPECT_EQ(dxt.byteSize, 32768);

    struct Bad {
        int32_t type, w, h, d, pool;
    } const bad[] = {{3, 16, 16, 0, 1},  {0, 16, 16, 1, 1},    {4, 16, 16, 1, 1},
                     {1, 0, 16, 1, 1},   {1, 16, 0, 1, 1},     {1, 16, 16, 1, 3},
                     {1, 16, 16, 1, -1}, {1, 65535, 16, 1, 1}, {2, 65535, 65535, 1, 1}};
    for (const Bad& b : bad) {
        RenderTexture t;
        EXPECT_FALSE(t.Create(b.type, b.w, b.h, b.d, kFormatA8R8G8B8, 1, b.pool, 0)) << b.type << " " << b.d;
        EXPECT_FALSE(t.IsCreated());
    }
    EXPECT_FALSE(full.Create(1, 8, 8, 1, kFormatA8R8G8B8, 1, kPoolManaged, 0));  // already created
    RenderTexture volume;
    ASSERT_TRUE(volume.Create(3, 8, 8, 4, kFormatL8, 0, kPoolManaged, 0));
    EXPECT_EQ(volume.depth, 4);
    EXPECT_EQ(volume.levels, 4);
}

TEST_F(RenderDeviceTest, EqualElementListsShareOneDeclaration) {
    const VertexElement posColor[3] = {
        {0, 0, kDeclFloat3, 0, kUsagePosition, 0}, {0, 12, kDeclColor, 0, kUsageColor, 0}, {255, 0, 0, 0, 0, 0}};
    VertexElement other[3];
    std::memcpy(other, posColor, sizeof other);
    other[1].usageIndex = 1;
    VertexDeclaration* a = device->CreateVertexDeclaration(posColor, 3);
    VertexDeclaration* b = device->CreateVertexDeclaration(posColor, 3);
    VertexDeclaration* c = device->CreateVertexDeclaration(other, 3);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(a->vertexSize[0], 16);
    EXPECT_EQ(a->vertexSize[1], 0);
    EXPECT_NE(a->native, nullptr);
}

TEST_F(RenderDeviceTest, ASecondLockFailsAndALockedTextureIsNotReleased) {
    RenderTexture t;
    ASSERT_TRUE(t.Create(1, 8, 8, 1, kFormatA8R8G8B8, 1, kPoolManaged, 0));
    LockRecord r1, r2;
    ASSERT_TRUE(t.Lock(0, &r1, kLockNone));
    EXPECT_EQ(r1.pitch, 32);
    EXPECT_EQ(r1.texture, &t);
    EXPECT_FALSE(device->LockTexture(&t, 0, &r2.bits, &r2.pitch, nullptr, kLockNone));
    t.Release();
    EXPECT_TRUE(t.IsCreated());
    t.Unlock();
    t.Release();
    EXPECT_FALSE(t.IsCreated());
    EXPECT_EQ(t.width, 0);
    // Texel offsets: whole bytes per texel, bits for block formats.
    RenderTexture dxt;
    dxt.format = kFormatDXT1;
    EXPECT_EQ(device->TexelOffset(&dxt, 8, 2, 64), 4 + 128);
    dxt.format = kFormatR5G6B5;
    EXPECT_EQ(device->TexelOffset(&dxt, 3, 1, 64), 6 + 64);
}

TEST_F(RenderDeviceTest, DdsFromMemoryKeepsItsLevelsAndABrokenFileIsRefused) {
    const std::vector<std::vector<uint32_t>> levels = {
        std::vector<uint32_t>(16, 0xFF102030u), std::vector<uint32_t>(4, 0x80405060u), {0x11223344u}};
    const auto dds = MakeDds(4, 4, 3, levels);
    RenderTexture t;
    int32_t w = 0, h = 0, d = 0, format = 0, n = 0, flags = 0;
    ASSERT_TRUE(device->CreateTextureFromMemory(&t, 1, dds.data(), static_cast<int32_t>(dds.size()), &w, &h, &d,
                                                &format, &n, &flags));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(format, kFormatA8R8G8B8);
    t.width = w, t.height = h, t.format = format, t.levels = n;
    LockRecord r;
    ASSERT_TRUE(t.Lock(1, &r, kLockReadOnly));
    EXPECT_EQ(TexelAt(r, t, 1, 1), 0x80405060u);
    t.Unlock();

    // A file cut short, one that is not an image, and an empty one are refused.
    for (size_t cut : {dds.size() - 1, static_cast<size_t>(130), static_cast<size_t>(64)}) {
        RenderTexture bad;
        EXPECT_FALSE(device->CreateTextureFromMemory(&bad, 1, dds.data(), static_cast<int32_t>(cut), &w, &h, &d,
                                                     &format, &n, &flags))
            << cut;
        EXPECT_FALSE(bad.IsCreated());
    }
    const uint8_t junk[200] = {1, 2, 3};
    RenderTexture bad;
    EXPECT_FALSE(device->CreateTextureFromMemory(&bad, 1, junk, sizeof junk, &w, &h, &d, &format, &n, &flags));

    // DXT1: one 8 x 8 level of four blocks.
    const auto dxt = MakeDds(8, 8, 1, {}, 0x31545844u, {std::vector<uint8_t>(32, 0x55)});
    RenderTexture tx;
    n = 0;
    format = 0;
    ASSERT_TRUE(device->CreateTextureFromMemory(&tx, 1, dxt.data(), static_cast<int32_t>(dxt.size()), &w, &h, &d,
                                                &format, &n, &flags));
    EXPECT_EQ(format, kFormatDXT1);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(w, 8);
}

TEST_F(RenderDeviceTest, PictureSizesAreRoundedUpToPowersOfTwo) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 3, 5, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(s, nullptr);
    SDL_FillRect(s, nullptr, 0xFF00FF00u);
    std::vector<uint8_t> png(4096);
    SDL_RWops* rw = SDL_RWFromMem(png.data(), static_cast<int>(png.size()));
    ASSERT_EQ(IMG_SavePNG_RW(s, rw, 0), 0);
    png.resize(static_cast<size_t>(SDL_RWtell(rw)));
    SDL_RWclose(rw);
    SDL_FreeSurface(s);

    RenderTexture t;
    int32_t w = 0, h = 0, d = 0, format = 0, n = 0, flags = 0;
    ASSERT_TRUE(device->CreateTextureFromMemory(&t, 1, png.data(), static_cast<int32_t>(png.size()), &w, &h, &d,
                                                &format, &n, &flags));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 8);
    EXPECT_EQ(n, 4);  // 4x8, 2x4, 1x2, 1x1
    EXPECT_EQ(format, kFormatA8R8G8B8);
    t.width = w, t.height = h, t.format = format, t.levels = n;
    LockRecord r;
    ASSERT_TRUE(t.Lock(3, &r, kLockReadOnly));
    EXPECT_EQ(TexelAt(r, t, 0, 0), 0xFF00FF00u);  // a uniform picture filters to itself
    t.Unlock();
}

TEST_F(RenderDeviceTest, CopiesNeedMatchingShapes) {
    d3d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699u, 1.f, 0);
    RenderTexture wrongSize, capture;
    ASSERT_TRUE(wrongSize.Create(1, 320, 240, 1, kFormatX8R8G8B8, 1, kPoolManaged, 0));
    EXPECT_FALSE(device->CopyBackBufferToTexture(&wrongSize));
    ASSERT_TRUE(capture.Create(1, 640, 480, 1, kFormatX8R8G8B8, 1, kPoolManaged, 0));
    ASSERT_TRUE(device->CopyBackBufferToTexture(&capture));
    LockRecord r;
    ASSERT_TRUE(capture.Lock(0, &r, kLockReadOnly));
    EXPECT_EQ(TexelAt(r, capture, 0, 0) & 0xFFFFFF, 0x336699u);
    EXPECT_EQ(TexelAt(r, capture, 639, 479) & 0xFFFFFF, 0x336699u);
    capture.Unlock();

    // Texel copies: same shape and format only.
    RenderTexture a, b, c;
    ASSERT_TRUE(a.Create(1, 4, 4, 1, kFormatA8R8G8B8, 0, kPoolManaged, 0));
    ASSERT_TRUE(b.Create(1, 4, 4, 1, kFormatA8R8G8B8, 0, kPoolManaged, 0));
    ASSERT_TRUE(c.Create(1, 4, 4, 1, kFormatR5G6B5, 0, kPoolManaged, 0));
    for (int level = 0; level < 3; ++level) {
        ASSERT_TRUE(a.Lock(level, &r, kLockDiscard));
        for (int y = 0; y < (4 >> level); ++y)
            for (int x = 0; x < (4 >> level); ++x) {
                const uint32_t v = 0xFF000000u | static_cast<uint32_t>(level << 16 | y << 8 | x);
                std::memcpy(a.TexelAddress(r, x, y), &v, 4);
            }
        a.Unlock();
    }
    EXPECT_FALSE(RenderTexture::CopyTexture(&c, &a));
    EXPECT_TRUE(RenderTexture::CopyTexture(&a, &a));
    ASSERT_TRUE(RenderTexture::CopyTexture(&b, &a));
    ASSERT_TRUE(b.Lock(1, &r, kLockReadOnly));
    EXPECT_EQ(TexelAt(r, b, 1, 0), 0xFF010001u);
    b.Unlock();
}

TEST_F(RenderDeviceTest, ATextureMadeOnALoaderThreadIsUploadedByTheMainThread) {
    const auto dds = MakeDds(2, 2, 1, {std::vector<uint32_t>(4, 0xFFFF0000u)});
    RenderTexture* t = nullptr;
    bool created = false;
    std::thread loader([&] {
        t = new RenderTexture();
        int32_t w, h, d, format = 0, n = 1, flags = 0;
        created = device->CreateTextureFromMemory(t, 1, dds.data(), static_cast<int32_t>(dds.size()), &w, &h, &d,
                                                  &format, &n, &flags);
        t->width = w, t->height = h, t->format = format, t->levels = n, t->type = 1;
    });
    loader.join();
    ASSERT_TRUE(created);
    auto* native = dynamic_cast<IDirect3DBaseTexture9*>(t->native);
    ASSERT_NE(native, nullptr);
    EXPECT_FALSE(native->HasGlTexture());  // the loader touched no GL
    d3d->FlushPendingGlWork();             // what the next draw or present does
    EXPECT_TRUE(native->HasGlTexture());
    // The GL copy holds the bytes: copy it into a render target and read that back.
    RenderTexture target;
    ASSERT_TRUE(target.CreateRenderTarget(2, 2, kFormatA8R8G8B8, 0, false));
    ASSERT_TRUE(device->CopyTextureSurface(&target, t));
    IDirect3DSurface9* s = nullptr;
    ASSERT_EQ(dynamic_cast<IDirect3DBaseTexture9*>(target.native)->GetSurfaceLevel(0, 0, &s), D3D_OK);
    std::vector<uint8_t> px;
    ASSERT_TRUE(d3d->ReadRenderTarget(s, &px, nullptr, nullptr));
    s->Release();
    EXPECT_EQ(rendertest::PixelAt(px, 2, 1, 1), 0xFFFF0000u);
    delete t;
}

TEST(BlockDecodeTest, DxtBlocksDecodeToTheirPaletteColours) {
    // DXT1: red and blue end points, row 0 using indices 0, 1, 2, 3.
    const uint8_t dxt1[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x00, 0x00, 0x00};
    std::vector<uint8_t> px;
    ASSERT_TRUE(d3d9::DecodeBlocks(D3DFMT_DXT1, dxt1, sizeof dxt1, 4, 4, &px));
    const uint8_t expected[4][4] = {{0, 0, 255, 255}, {255, 0, 0, 255}, {85, 0, 170, 255}, {170, 0, 85, 255}};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(px[static_cast<size_t>(i * 4 + c)], expected[i][c]) << i << "," << c;
    // DXT5: alpha end points 255 and 0, pixels 0-2 using alpha indices 0, 1, 2.
    uint8_t dxt5[16] = {255, 0, 0x88, 0, 0, 0, 0, 0};
    std::memcpy(dxt5 + 8, dxt1, 8);
    ASSERT_TRUE(d3d9::DecodeBlocks(D3DFMT_DXT5, dxt5, sizeof dxt5, 4, 4, &px));
    EXPECT_EQ(px[3], 255);
    EXPECT_EQ(px[7], 0);
    EXPECT_EQ(px[11], (6 * 255) / 7);
    // Too few bytes for the blocks: refused.
    EXPECT_FALSE(d3d9::DecodeBlocks(D3DFMT_DXT1, dxt1, 7, 4, 4, &px));
    EXPECT_FALSE(d3d9::DecodeBlocks(D3DFMT_DXT1, dxt1, sizeof dxt1, 8, 4, &px));
}

TEST(BlockTextureTest, DrawnTheSameWithAndWithoutS3tcInTheGl) {
    for (bool hide : {false, true}) {
        GetD3dTestSwitches().hideS3tc = hide;
        std::string error;
        RenderDevice* dev = StartRenderDevice(rendertest::StartupParams(), &error);
        ASSERT_NE(dev, nullptr) << error;
        IDirect3DDevice9* d3d = dev->GetNativeDevice();
        EXPECT_EQ(d3d->HasS3tc(), !hide);
        const auto dds = MakeDds(4, 4, 1, {}, 0x31545844u, {{0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0}});  // all red
        RenderTexture t;
        int32_t w, h, d, format = 0, n = 1, flags = 0;
        ASSERT_TRUE(dev->CreateTextureFromMemory(&t, 1, dds.data(), static_cast<int32_t>(dds.size()), &w, &h, &d,
                                                 &format, &n, &flags));
        t.width = w, t.height = h, t.format = format, t.levels = n, t.type = 1;
        const char vs[] = "void main() { kv_emit(vec4(a_position.xyz, 1.0)); }\n";
        const char ps[] =
            "layout(binding = 0) uniform sampler2D t0;\nvoid main() { kv_output(texture(t0, vec2(0.5))); }\n";
        VertexShaderObject vso;
        PixelShaderObject pso;
        ASSERT_TRUE(dev->CreateVertexShader(&vso, vs, sizeof vs - 1));
        ASSERT_TRUE(dev->CreatePixelShader(&pso, ps, sizeof ps - 1));
        dev->SetShaders(&vso, &pso);
        dev->SetSamplerTexture(1, 0, &t, SamplerStates{kFilterPoint, kFilterPoint, kFilterNone, 0, 0, 0, 0});
        dev->SetRenderState(kRsCullMode, kCullNone);
        dev->Clear(kClearTarget | kClearDepth, 0xFF000000u, 1.f, 0);
        const VertexElement pos[2] = {{0, 0, kDeclFloat3, 0, kUsagePosition, 0}, {255, 0, 0, 0, 0, 0}};
        const float quad[12] = {-1, 1, 0.5f, 1, 1, 0.5f, -1, -1, 0.5f, 1, -1, 0.5f};
        ASSERT_TRUE(dev->DrawFromMemory(dev->CreateVertexDeclaration(pos, 2), kPrimTriangleStrip, 2, quad, 12));
        uint32_t width = 0;
        const auto px = rendertest::ReadBackBuffer(d3d, &width);
        EXPECT_EQ(rendertest::PixelAt(px, width, 320, 240), 0xFFFF0000u) << "hidden S3TC: " << hide;
        dev->ClearShaders();
        t.Release();
        StopRenderDevice();
    }
    GetD3dTestSwitches().hideS3tc = false;
}

TEST_F(RenderDeviceTest, NamedConstantsAndSamplersResolveThroughTheProgramsTable) {
    const char ps[] =
        "#define kTint pc[70]\n#define kScale pc[71]\nlayout(binding = 2) uniform sampler2D kDetail;\n"
        "void main() { kv_output(kTint * kScale.x + texture(kDetail, vec2(0.5)) * 0.0); }\n";
    PixelShaderObject shader;
    ASSERT_TRUE(device->CreatePixelShader(&shader, ps, sizeof ps - 1));
    const void* tintHandle = nullptr;
    const float tint[4] = {0.25f, 0.5f, 0.75f, 1.f};
    EXPECT_TRUE(device->SetNamedVector(&shader, "kTint", tint, &tintHandle));
    EXPECT_NE(tintHandle, nullptr);  // kept for the next call
    EXPECT_TRUE(device->SetNamedFloat(&shader, "kScale", 2.f, nullptr));
    EXPECT_FALSE(device->SetNamedFloat(&shader, "kMissing", 2.f, nullptr));
    float reg[4];
    d3d->GetPixelShaderConstantF(70, reg, 1);
    EXPECT_EQ(reg[2], 0.75f);
    d3d->GetPixelShaderConstantF(71, reg, 1);
    EXPECT_EQ(reg[0], 2.f);
    EXPECT_TRUE(device->SetNamedBool(&shader, "kScale", 5, nullptr));
    d3d->GetPixelShaderConstantF(71, reg, 1);
    EXPECT_EQ(reg[0], 1.f);

    RenderTexture t;
    ASSERT_TRUE(t.Create(1, 4, 4, 1, kFormatA8R8G8B8, 1, kPoolManaged, 0));
    int32_t reg2 = -1;
    d3d->ResetCallCounts();
    EXPECT_TRUE(device->BindNamedSampler(&shader, "kDetail", &t, SamplerStates{2, 2, 0, 0, 0, 0, 0}, &reg2));
    EXPECT_EQ(reg2, 2);
    EXPECT_EQ(d3d->CallCounts().setTexture, 1u);
    EXPECT_FALSE(device->BindNamedSampler(&shader, "kTint", &t, SamplerStates{}, nullptr));  // not a sampler
}

TEST_F(RenderDeviceTest, TheBackBufferSavesAsPngAndBmp) {
    const std::string dir = rendertest::EnterShaderGameDir(false);
    device->Clear(kClearTarget, 0xFF204080u, 1.f, 0);
    for (int format : {kImagePng, kImageBmp}) {
        const std::string name = format == kImagePng ? "Shot.png" : "Shot.bmp";
        ASSERT_TRUE(device->SaveBackBuffer(name.c_str(), format)) << name;
        SDL_Surface* s = IMG_Load((dir + "/" + name).c_str());
        ASSERT_NE(s, nullptr) << IMG_GetError();
        EXPECT_EQ(s->w, 640);
        EXPECT_EQ(s->h, 480);
        SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        ASSERT_NE(c, nullptr);
        uint32_t px;
        std::memcpy(&px, static_cast<const uint8_t*>(c->pixels) + 100 * c->pitch + 100 * 4, 4);
        EXPECT_EQ(px & 0xFFFFFF, 0x204080u) << name;
        SDL_FreeSurface(c);
        SDL_FreeSurface(s);
    }
    EXPECT_FALSE(device->SaveBackBuffer("shot.jpg", kImageJpg));  // other formats are refused
}
