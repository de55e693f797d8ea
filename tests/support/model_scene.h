// An off-screen scene for model drawing tests: the render device, the shader
// set over a freshly written obj.pak, port drawing started, the library's
// defaults, a camera at (0, 0, 5) looking down -z with a 60-degree field of
// view, white ambient light and no other lights.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "port/render/render_device.h"
#include "port/render/shader_set.h"
#include "port/vx_chunk.h"
#include "port/vx_mesh.h"
#include "port/vx_state.h"
#include "tests/support/low_object.h"
#include "tests/support/render_fixture.h"
#include "tools/fixture/model_writer.h"

namespace modeltest {

class ModelScene : public rendertest::RenderDeviceTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Clears colour (black) and depth.
    void ClearFrame();
    std::vector<uint8_t> Frame();
    uint32_t Pixel(const std::vector<uint8_t>& frame, int x, int y) const {
        return rendertest::PixelAt(frame, 640, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    }
    // Where a view-space point at depth 5 in front of the camera lands, from
    // the field of view alone: the pixel column and row.
    static void Project(float x, float y, int* px, int* py);

    ShaderSet* shaders = nullptr;
};

// A flat quad of one colour facing the camera at z = 0 (half width w, half
// height h: a small square of 0.4 unless asked otherwise), with the bounding
// radius given. The model and its chunk lists lie below 4 GiB (nodes and the
// model refer to them through 32-bit references); the quad is neither copied
// nor moved.
struct ColourQuad {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> modelRecord;
    VxChunkModel& model = *modelRecord;
    ColourQuad(uint8_t r, uint8_t g, uint8_t b, float w = 0.4f, float h = 0.4f, float radius = 0.0f) {
        vwords = lowtest::ToLow(fixture::VertexChunkList()
                                    .Normals(0, {{{-w, h, 0}, {0, 0, 1}},
                                                 {{-w, -h, 0}, {0, 0, 1}},
                                                 {{w, h, 0}, {0, 0, 1}},
                                                 {{w, -h, 0}, {0, 0, 1}}})
                                    .Finish());
        pwords = lowtest::ToLow(
            fixture::PolygonChunkList().Material(r, g, b, 255).Strips(64, 0, {4}, {{0}, {1}, {2}, {3}}).Finish());
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
        model.r = radius;
    }
    ColourQuad(const ColourQuad&) = delete;
    ColourQuad& operator=(const ColourQuad&) = delete;
};

// A flat quad x0..x1 by y0..y1 at z = 0 in one vertex colour (R, G, B, A
// bytes), as a mesh model with unlit vertex colours: position floats through
// 8-bit indices, colour RGBA8 through 16-bit indices, one unlit channel taking
// the vertex colours, untextured stage 0. Its sphere sits at the quad's centre
// with the half diagonal (and a hair) as radius. The model points into the
// record itself: it is neither copied nor moved. Everything the model refers to
// lies below 4 GiB (the model's references are 32-bit), the record's members
// name those parts.
struct ColourMeshQuad {
    ColourMeshQuad(float x0, float x1, float y0, float y1, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
    ColourMeshQuad(const ColourMeshQuad&) = delete;
    ColourMeshQuad& operator=(const ColourMeshQuad&) = delete;

private:
    struct Parts {
        float positions[12];
        uint8_t colours[4];
        VxMeshAttr attrs[3];
        VxMesh mesh;
        VxMeshModel model;
    };
    lowtest::LowObject<Parts> parts_;

public:
    float (&positions)[12] = parts_->positions;
    uint8_t (&colours)[4] = parts_->colours;
    VxMeshAttr (&attrs)[3] = parts_->attrs;
    lowtest::LowVector<VxMeshParam> params;
    lowtest::LowVector<uint8_t> dlist;
    VxMesh& mesh = parts_->mesh;
    VxMeshModel& model = parts_->model;
};

// True when every channel of a and b differs by at most tolerance.
bool Near(uint32_t a, uint32_t b, int tolerance = 3);

// What a point light (a projected shade) adds to a surface colour: each
// channel plus the texel's channel times its alpha, clamped to 255.
uint32_t PointLitColour(uint32_t surface, uint32_t texel);

// A 4 x 4 texture of one colour, clamped at its edges, and its binding: what a
// point light (a projected shade) draws with. Made once the device is up.
struct SolidTexture {
    Ostrel::RenderCore::RenderTexture texture;
    VxTexBinding binding{};
    explicit SolidTexture(uint32_t colour);
};

}  // namespace modeltest
