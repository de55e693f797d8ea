// A built-in sphere as one chunk model: Rings bands of Segments + 1 quads,
// each band one textured triangle strip (u along the band, v down the
// sphere), with one material of the given blend codes and strip flags. The
// caller places each vertex: vertex(i, j, theta, phi, out) writes the
// position and normal of ring i, segment j (theta from the top pole, phi
// around the axis) into out[0..5].
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

#include "port/vx_chunk.h"

template <int Rings, int Segments>
struct SphereChunkModel {
    static constexpr int kVertices = (Rings + 1) * (Segments + 1);
    int32_t vlist[2 + kVertices * 6 + 1];
    int16_t plist[6 + 2 + 2 + 1 + Rings * (1 + 2 * (Segments + 1) * 3) + 1];
    VxChunkModel model;
};

template <int Rings, int Segments, class Vertex>
void BuildSphereChunk(SphereChunkModel<Rings, Segments>* out, Vertex vertex, int blendCodes, int stripFlags,
                      float boundingRadius) {
    constexpr int kVertices = SphereChunkModel<Rings, Segments>::kVertices;
    int32_t* v = out->vlist;
    *v++ = 41 | (uint32_t(1 + 6 * kVertices) << 16);
    *v++ = 0 | (uint32_t(kVertices) << 16);
    const float pi = 3.14159265f;
    for (int i = 0; i <= Rings; ++i) {
        const float theta = pi * float(i) / float(Rings);
        for (int j = 0; j <= Segments; ++j) {
            const float phi = 2.0f * pi * float(j % Segments) / float(Segments);
            float f[6];
            vertex(i, j, theta, phi, f);
            std::memcpy(v, f, sizeof f);
            v += 6;
        }
    }
    *v++ = 255;
    int16_t* p = out->plist;
    // White material with the blend codes; texture 0.
    *p++ = int16_t(17 | (4 << 11) | (blendCodes << 8));
    *p++ = 2;
    *p++ = int16_t(0xFFFF);
    *p++ = int16_t(0xFFFF);
    *p++ = 8;
    *p++ = 0;
    const int perStrip = 2 * (Segments + 1);
    *p++ = int16_t(65 | (stripFlags << 8));
    *p++ = int16_t(1 + Rings * (1 + perStrip * 3));
    *p++ = int16_t(Rings);
    for (int i = 0; i < Rings; ++i) {
        *p++ = int16_t(perStrip);
        for (int j = 0; j <= Segments; ++j) {
            for (int k = 0; k < 2; ++k) {
                const int row = i + k;
                *p++ = int16_t(row * (Segments + 1) + j);
                *p++ = int16_t(255 * j / Segments);
                *p++ = int16_t(255 * row / Rings);
            }
        }
    }
    *p++ = 255;
    out->model.vlist = out->vlist;
    out->model.plist = out->plist;
    out->model.center[0] = out->model.center[1] = out->model.center[2] = 0.0f;
    out->model.r = boundingRadius;
}
