// Scaled drawing of chunk and mesh models: the model is drawn with the current
// matrix scaled, and its bounding radius is multiplied for the span of the draw
// so that the view test sees the scaled size. Every helper works on the top of
// the matrix stack; callers push before and pop after.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct VxChunkModel;
struct VxMeshModel;

// Multiplies a bounding radius by a factor for the life of the scope and puts
// the old value back when the scope ends (also on an early return). A null
// radius is left alone. The one place that patches a model's radius for a draw.
class ScopedRadiusScale {
public:
    ScopedRadiusScale(float* radius, float factor) : radius_(radius), saved_(radius != nullptr ? *radius : 0.0f) {
        if (radius_ != nullptr) *radius_ = saved_ * factor;
    }
    ~ScopedRadiusScale() {
        if (radius_ != nullptr) *radius_ = saved_;
    }
    ScopedRadiusScale(const ScopedRadiusScale&) = delete;
    ScopedRadiusScale& operator=(const ScopedRadiusScale&) = delete;

private:
    float* radius_;
    float saved_;
};

// The largest of a scale vector's x, y and z by size: a mirrored axis (a
// negative factor) stretches the model as much as a positive one, and must
// neither shrink the radius below what the model covers nor make it negative.
float LargestScaleComponent(const VxVector* scale);

// The model drawn with the current matrix times diag(scale, scale, scale); its
// radius times the size of scale for the view test.
void DrawChunkModelUniformScaled(VxChunkModel* model, float scale);
// The model drawn with the current matrix scaled by the vector; its radius
// times the largest component for the view test.
void DrawChunkModelScaled(const VxVector* scale, VxChunkModel* model);
// The mesh model drawn with the current matrix times diag(scale, scale, scale)
// (radius times the size of scale for the view test); the draw's result (non-zero when
// culled), or 1 for a null model.
int DrawMeshModelUniformScaled(VxMeshModel* model, float scale);
// The mesh model drawn with the current matrix scaled by the vector (radius
// times the largest component for the view test); the draw's result (non-zero
// when culled), or 1 for a null model or scale.
int DrawMeshModelScaled(VxMeshModel* model, const VxVector* scale);
// Only the matrix: the current matrix times diag(scale, scale, scale). The
// model is not touched (a later draw tests the view with its own radius).
void ScaleMatrixUniform(const void* model, float scale);
// Only the matrix: the current matrix scaled by the vector; the model is not
// touched.
void ScaleTopByVector(const VxVector* scale, const void* model);

// No tint: the model's own vertex colours.
constexpr int32_t kNoTint = -1;
// The model scaled by the vector (radius times the largest component). With a
// colour other than kNoTint and a first vertex chunk of type 35 (a colour per
// vertex) the model is drawn from a tinted copy in the shared scratch chunk
// (the model's own chunk is pointed back and left as it was); otherwise, or
// when the copy would not fit the scratch chunk, it is drawn plainly.
void DrawChunkModelScaledTinted(const VxVector* scale, int32_t argb, VxChunkModel* model);

// The dark red the reddening multiplies by (ARGB).
constexpr uint32_t kReddenColour = 0xFF802838u;
// Multiplies every vertex colour of the model's first vertex chunk, channel by
// channel, by kReddenColour (channel x red channel / 255, rounded down; alpha
// kept; the words are red-high). A chunk is reddened once while the data
// module stays loaded; later calls leave it alone until the module is released
// or loaded again. Left unchanged: a first chunk whose type (low 16 bits) is
// not 35, a vertex count that does not fit the chunk's own size word, a chunk
// without the 0xFF end word right after its last vertex, and a chunk that
// starts inside the data module but runs past its end. A chunk outside the
// data module (built in code) can only be bounded by its own size and end
// words; its maker keeps it alive (a freed chunk's address stays remembered
// until the module changes).
void ReddenChunkModelVertexColours(VxChunkModel* model);
