#include "src/object/plain_square.h"

#include <cstring>

PlainSquareModel::PlainSquareModel(float half) {
    const float h = half;
    const float corners[4][2] = {{-h, h}, {-h, -h}, {h, h}, {h, -h}};
    vwords[0] = int32_t(uint32_t(kVxChunkVertexColorPos) | (uint32_t(1 + 4 * 4) << 16));
    vwords[1] = int32_t(4u << 16);
    for (int i = 0; i < 4; ++i) {
        std::memcpy(&vwords[2 + 4 * i], &corners[i][0], 4);
        std::memcpy(&vwords[3 + 4 * i], &corners[i][1], 4);
        vwords[4 + 4 * i] = 0;
        vwords[5 + 4 * i] = int32_t(0xFFFFFFFFu);
    }
    vwords[18] = kVxChunkEnd;
    const int16_t poly[] = {64, 6, 1, 4, 0, 1, 2, 3, int16_t(kVxPolyEnd)};
    std::memcpy(pwords, poly, sizeof poly);
    model.vlist = vwords;
    model.plist = pwords;
    model.r = h * 1.5f;
}

PlainSquareNode::PlainSquareNode(float half) : shape(half) {
    node.model = &shape.model;
    node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
}
