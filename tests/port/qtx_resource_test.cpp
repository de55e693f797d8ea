// The port's resource entry points: textures from a matching pak or the loose
// file, paks opened as the current pak, the port's model file with its
// refusals, the ground disc, and the 2D textured rectangle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "port/qtx_asyn.h"
#include "port/qtx_pak.h"
#include "port/render/vertex_stream.h"
#include "port/qtx_resource.h"
#include "port/render/render_device.h"
#include "port/render/shader_set.h"
#include "port/vx_state.h"
#include "port/vx_screen2d.h"
#include "port/vx_view.h"
#include "tests/support/model_scene.h"
#include "tests/support/render_fixture.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/resource_writer.h"

namespace {

using fixture::PortModelMesh;
using fixture::PortModelObject;
using fixture::PortModelVertex;
using fixture::SolidDds;

class ResourceLoadTest : public rendertest::RenderDeviceTest {
protected:
    void TearDown() override {
        QTX_ReleaseResourcePaks();
        rendertest::RenderDeviceTest::TearDown();
    }
    testtree::ResourceTree tree;
};

int32_t WidthOf(QTXTexture* t) { return t && t->texture ? t->texture->width : -1; }

// ---- QTX_LoadTexture: pak member or loose file

struct TextureCase {
    const char* what;
    const char* name;
    bool pakHasMember;  // ui/menu.pak with member menu\logo.png (4 wide)
    bool pakWithoutIt;  // ui/menu.pak holding another member only
    bool looseNested;   // ui/menu/logo.png (8 wide)
    bool looseFlat;     // menu/logo.png (16 wide)
    int32_t width;      // -1: no texture
};

class LoadTextureTest : public ResourceLoadTest, public ::testing::WithParamInterface<TextureCase> {};

TEST_P(LoadTextureTest, TakesThePakMemberWhenThePakExistsElseTheLooseFile) {
    const TextureCase c = GetParam();
    if (c.pakHasMember)
        tree.WriteData("ui/menu.pak", fixture::SimplePak({{"menu\\logo.png", SolidDds(4, 4, 0xFFFF0000u)}}));
    if (c.pakWithoutIt)
        tree.WriteData("ui/menu.pak", fixture::SimplePak({{"menu\\other.png", SolidDds(4, 4, 0xFFFF0000u)}}));
    if (c.looseNested) tree.WriteData("ui/menu/logo.png", SolidDds(8, 8, 0xFF00FF00u));
    if (c.looseFlat) tree.WriteData("menu/logo.png", SolidDds(16, 16, 0xFF0000FFu));
    QTXTexture* t = QTX_LoadTexture(c.name);
    EXPECT_EQ(WidthOf(t), c.width) << c.what;
    if (t) {
        EXPECT_TRUE(t->texture->IsCreated());
        EXPECT_EQ(t->vertexCount, 0u);
    }
    QTX_FreeTexture(t);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, LoadTextureTest,
    ::testing::Values(
        TextureCase{"pak and loose file: the pak wins", "ui\\menu\\logo.png", true, false, true, false, 4},
        TextureCase{"no pak: the loose file", "ui\\menu\\logo.png", false, false, true, false, 8},
        TextureCase{"forward slashes find the same pak", "ui/menu/logo.png", true, false, true, false, 4},
        TextureCase{"the pak lacks the member: nothing", "ui\\menu\\logo.png", false, true, true, false, -1},
        TextureCase{"neither exists", "ui\\menu\\logo.png", false, false, false, false, -1},
        TextureCase{"one separator never finds a pak", "menu\\logo.png", true, false, false, true, 16}));

TEST_F(ResourceLoadTest, AFileThatIsNoImageGivesNoTexture) {
    tree.WriteData("ui/broken.png", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    EXPECT_EQ(QTX_LoadTexture("ui\\broken.png"), nullptr);
}

// ---- the current pak

TEST_F(ResourceLoadTest, OpenPakMakesTheCurrentPakAndPakTexturesComeFromIt) {
    tree.WriteData("QTX/tips1.pak", fixture::SimplePak({{"tips1\\guide.dds", SolidDds(32, 32, 0xFFFFFFFFu)}}));
    ASSERT_NE(QTX_OpenPak("\\QTX\\TIPS1.PAK"), nullptr);
    EXPECT_EQ(QTX_CurrentPak, QTX_ResourcePakManager->GetCurrent());
    QTXTexture* t = QTX_LoadPakTexture("\\tips1\\guide.dds");
    EXPECT_EQ(WidthOf(t), 32);
    QTX_FreeTexture(t);
    EXPECT_EQ(QTX_LoadPakTexture("tips1\\missing.dds"), nullptr);

    // A pak that cannot be opened leaves no current pak.
    EXPECT_EQ(QTX_OpenPak("\\QTX\\tips9.pak"), nullptr);
    EXPECT_EQ(QTX_CurrentPak, nullptr);
    EXPECT_EQ(QTX_LoadPakTexture("\\tips1\\guide.dds"), nullptr);
}

// ---- the model file

PortModelVertex V(float x, float y, float z, uint32_t color) { return {x, y, z, 0.0f, 1.0f, 0.0f, color, x, z}; }

std::vector<PortModelObject> TwoMeshModel() {
    PortModelMesh plain;
    plain.vertices = {V(0, 0, 0, 0xFF000001u), V(1, 0, 0, 0xFF000002u), V(0, 1, 0, 0xFF000003u)};
    plain.indices = {2, 1, 0, 3};  // 3 equals the vertex count: skipped
    PortModelMesh skinned;
    skinned.textureName = "skin.dds";
    skinned.vertices = {V(-1, -1, 0, 0xFF000010u), V(1, -1, 0, 0xFF000011u), V(1, 1, 0, 0xFF000012u),
                        V(-1, 1, 0, 0xFF000013u)};
    skinned.indices = {0, 1, 2, 0, 2, 3};
    PortModelObject first;
    first.meshes = {plain};
    PortModelObject second;
    second.meshes = {plain, skinned};
    second.meshes[0].indices = {0, 1, 2};
    return {first, second};
}

TEST_F(ResourceLoadTest, LoadModelReadsAGeneratedModelFile) {
    tree.WriteData("qtx/model/cube2", fixture::PortModelFile(TwoMeshModel()));
    tree.WriteData("qtx/model/skin.dds", SolidDds(8, 8, 0xFF808080u));
    QTXModel* model = QTX_LoadModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->kind, 2);  // the last object's mesh count
    ASSERT_EQ(model->meshes.size(), 3u);
    // Mesh 0: indices 2, 1, 0 (3 skipped); mesh 1: 0, 1, 2; mesh 2: the quad's six.
    const uint32_t expectedColors[] = {0xFF000003u, 0xFF000002u, 0xFF000001u, 0xFF000001u, 0xFF000002u, 0xFF000003u,
                                       0xFF000010u, 0xFF000011u, 0xFF000012u, 0xFF000010u, 0xFF000012u, 0xFF000013u};
    ASSERT_EQ(model->vertices.size(), 12u);
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(model->vertices[i].color, expectedColors[i]) << i;
    EXPECT_EQ(model->vertices[8].x, 1.0f);
    EXPECT_EQ(model->vertices[8].y, 1.0f);
    EXPECT_EQ(model->vertices[8].u, 1.0f);
    EXPECT_EQ(model->meshes[0]->vertexCount, 3u);
    EXPECT_EQ(model->meshes[1]->vertexCount, 3u);
    EXPECT_EQ(model->meshes[2]->vertexCount, 6u);
    EXPECT_EQ(model->meshes[0]->texture, nullptr);  // "NoTexture"
    EXPECT_EQ(WidthOf(model->meshes[2]), 8);
    QTX_FreeModel(model);
}

struct ModelRefusal {
    const char* what;
    int vertexCountExtra;  // added to the real vertex count word
    int indexCountExtra;
    size_t textureNameLength;
    size_t cutBytes;  // bytes cut off the end
    bool loads;
};

class ModelRefusalTest : public ResourceLoadTest, public ::testing::WithParamInterface<ModelRefusal> {};

TEST_P(ModelRefusalTest, CountsAndNamesAreCheckedAgainstTheFile) {
    const ModelRefusal c = GetParam();
    std::vector<PortModelObject> objects = TwoMeshModel();
    PortModelMesh& mesh = objects[1].meshes[1];
    mesh.textureName = std::string(c.textureNameLength, 'n');
    if (c.vertexCountExtra) mesh.vertexCountWord = static_cast<uint32_t>(mesh.vertices.size() + c.vertexCountExtra);
    if (c.indexCountExtra) mesh.indexCountWord = static_cast<uint32_t>(mesh.indices.size() + c.indexCountExtra);
    std::vector<uint8_t> file = fixture::PortModelFile(objects);
    file.resize(file.size() - c.cutBytes);
    tree.WriteData("qtx/model/cube2", file);
    QTXModel* model = QTX_LoadModel();
    EXPECT_EQ(model != nullptr, c.loads) << c.what;
    QTX_FreeModel(model);
}

INSTANTIATE_TEST_SUITE_P(Files, ModelRefusalTest,
                         ::testing::Values(ModelRefusal{"a 103-byte texture name (missing texture)", 0, 0, 103, 0,
                                                        true},
                                           ModelRefusal{"a 104-byte texture name", 0, 0, 104, 0, false},
                                           ModelRefusal{"vertex count beyond the file", 1000000, 0, 4, 0, false},
                                           ModelRefusal{"vertex count word near 2^32", 0x3FFFFFFF, 0, 4, 0, false},
                                           ModelRefusal{"index count beyond the file", 0, 7, 4, 0, false},
                                           ModelRefusal{"file cut inside the last index", 0, 0, 4, 3, false}));

TEST_F(ResourceLoadTest, AMissingModelFileGivesNull) { EXPECT_EQ(QTX_LoadModel(), nullptr); }

TEST(GroundDisc, NineteenPointsOfTheUnitCircleAroundTheCentre) {
    QTXModel* disc = QTX_CreateGroundDisc();
    ASSERT_NE(disc, nullptr);
    EXPECT_EQ(disc->kind, 1);
    EXPECT_TRUE(disc->meshes.empty());
    ASSERT_EQ(disc->vertices.size(), 19u);
    EXPECT_EQ(disc->vertices[0].x, 0.0f);
    EXPECT_EQ(disc->vertices[0].z, 0.0f);
    for (size_t i = 0; i < 19; ++i) {
        const QTXModelVertex& v = disc->vertices[i];
        EXPECT_EQ(v.y, 0.0f);
        EXPECT_EQ(v.color, 0x9191915Du);
        if (i == 0) continue;
        EXPECT_NEAR(v.x * v.x + v.z * v.z, 1.0, 1e-6) << i;
        if (i <= 9) {
            EXPECT_FLOAT_EQ(v.x, -1.0f + 0.25f * float(i - 1));
            EXPECT_GE(v.z, 0.0f);
        } else {
            EXPECT_FLOAT_EQ(v.x, 1.0f - 0.25f * float(i - 10));
            EXPECT_LE(v.z, 0.0f);
        }
    }
    EXPECT_FLOAT_EQ(disc->vertices[5].z, 1.0f);  // x = 0 on the near half
    QTX_FreeModel(disc);
}

// ---- the 2D rectangle

class DrawTexture2DTest : public modeltest::ModelScene {};

TEST_F(DrawTexture2DTest, DepthZeroDrawsTheRectangleAtItsPositionInTheColourGiven) {
    const std::vector<uint8_t> white = SolidDds(4, 4, 0xFFFFFFFFu);
    QTXTexture record{QTX_CreateTextureFromImage(white.data(), white.size(), 0, 0), 0, 0, 0, 0, 0, 0, 0};
    ASSERT_NE(record.texture, nullptr);
    // The screen-space world matrix the port screens draw under: a vertex
    // (x f, y f, f) with f = -1 goes to (s (x - 320), s (240 - y), -1), which the
    // projection (y scale p, aspect 4:3) maps to pixel (x, y) when s = 2 / (480 p).
    const float s = 2.0f / (480.0f * vxProjection.proj.m[1][1]);
    // Rows of the column-vector form; the world matrix is given row-vector (transposed).
    const float rows[4][4] = {
        {-s, 0.0f, 320.0f * s, 0.0f}, {0.0f, s, -240.0f * s, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    VxMatrix4x4 screen{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) screen.m[c][r] = rows[r][c];
    vxport::LoadWorldMatrix(&screen);
    QTX_DrawTexture2D(&record, 100.0f, 50.0f, 200.0f, 100.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0xFF0000FFu);
    vxEndPrimitive();
    const std::vector<uint8_t> frame = Frame();
    EXPECT_TRUE(modeltest::Near(Pixel(frame, 200, 100), 0xFFFF0000u)) << std::hex << Pixel(frame, 200, 100);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, 102, 52), 0xFFFF0000u)) << std::hex << Pixel(frame, 102, 52);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, 297, 147), 0xFFFF0000u)) << std::hex << Pixel(frame, 297, 147);
    EXPECT_EQ(Pixel(frame, 97, 100) & 0xFFFFFFu, 0u);   // left of it
    EXPECT_EQ(Pixel(frame, 200, 153) & 0xFFFFFFu, 0u);  // below it
    // The record's binding fields are filled by the draw.
    EXPECT_EQ(record.minFilter, 1);
    EXPECT_EQ(record.mip, 1);
    EXPECT_EQ(record.palette, -1);
    delete record.texture;
}

TEST_F(DrawTexture2DTest, TheTexelsAreModulatedByTheColourAndBlendedByItsAlpha) {
    const std::vector<uint8_t> image = SolidDds(4, 4, 0xFF40C0FFu);
    QTXTexture record{QTX_CreateTextureFromImage(image.data(), image.size(), 0, 0), 0, 0, 0, 0, 0, 0, 0};
    ASSERT_NE(record.texture, nullptr);
    vxBegin2D();
    struct Case {
        float x;
        uint32_t rgba;                                       // 0xRRGGBBAA
        uint32_t expected;                                   // over black
    } const cases[] = {{0.0f, 0xFFFFFFFFu, 0xFF40C0FFu},     // white: the texels themselves
                       {200.0f, 0xFF0000FFu, 0xFF400000u},   // red keeps the red channel
                       {400.0f, 0xFFFFFF80u, 0xFF206080u}};  // alpha 0x80 over black: about half
    for (const Case& c : cases)
        QTX_DrawTexture2D(&record, c.x, 100.0f, 100.0f, 100.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, c.rgba);
    const std::vector<uint8_t> frame = Frame();
    for (const Case& c : cases) {
        const uint32_t got = Pixel(frame, static_cast<int>(c.x) + 50, 150) | 0xFF000000u;  // colour channels
        EXPECT_TRUE(modeltest::Near(got, c.expected, 4)) << std::hex << c.rgba << " gave " << got;
    }
    delete record.texture;
}

}  // namespace
