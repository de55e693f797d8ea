// The space backdrop of stages 32 and 33: see space_backdrop.h.
#include "src/stagecommon/space_backdrop.h"

#include <string>

#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/player/key_anim.h"
#include "src/land/land.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/stage_land.h"
#include "src/kernel/task.h"
#include "src/kernel/say_once.h"

namespace {

// ---- The backdrop ----

struct Backdrop {
    VxObject* node[4];
    VxTexlist* list[4];
};
Backdrop gBackdrop = {};

VxTexlist* TakeList(const char* logName, SpaceBackdropData what) {
    return TakeStageTexlist(logName, SpaceBackdropDataName(what), "its part draws untextured");
}

// Tree A a sound node tree; B, C and D nodes whose model is a chunk model.
VxObject* TakeNode(const char* logName, SpaceBackdropData what, bool tree) {
    const char* name = SpaceBackdropDataName(what);
    auto* node = static_cast<VxObject*>(FindStageData(name));
    const bool fits = node != nullptr && SoundLandNode(node) && (tree || LandNodeChunk(node) != nullptr);
    if (fits) return node;
    SayOnce(std::string(logName) + ": " + name +
            (node == nullptr ? " is not in the data module" : " does not fit the data module") +
            ": that part of the backdrop is not drawn\n");
    return nullptr;
}

// A node of the tree without a model (a bare joint) draws nothing.
int DrawChunkCallback(void* model) {
    return model != nullptr ? vxDrawChunkModel(static_cast<VxChunkModel*>(model)) : 0;
}

// A chunk-model node turned about its model's bounding centre (the centre
// moved by `drop` in y first): translate to the node, to the centre, turn X
// then Y (each only when non-zero), back by the centre, draw.
void DrawTurned(VxObject* node, VxTexlist* list, float drop, int32_t turnX, int32_t turnY) {
    VxChunkModel* model = LandNodeChunk(node);
    if (model == nullptr || !vxPushMatrix()) return;
    vxSetTexlist(list);
    VxMatrix* m = vxCurrentMatrix();
    const float* c = model->center;
    vxTranslate(m, node->pos[0], node->pos[1], node->pos[2]);
    vxTranslate(m, c[0], c[1] - drop, c[2]);
    if (turnX != 0) vxRotateX(m, turnX);
    if (turnY != 0) vxRotateY(m, turnY);
    vxTranslate(m, -c[0], -c[1], -c[2]);
    vxDrawChunkModel(model);
    vxPopMatrix();
}

// ---- The uvcinfo rows ----

// The scroll's source record: its key table walked as OffsetModelUV walks it,
// every word read and every texture coordinate written inside the module.
bool UvSourceFits(const KeyAnimation* a, const VxChunkModel* model) {
    if (a == nullptr || !InsideDataModule(a, sizeof *a) || a->keys == nullptr || model->plist == nullptr) return false;
    const int16_t* p = a->keys;
    if (!InsideDataModule(p, 4)) return false;
    const int32_t groups = p[0], keys = p[1];
    if (groups < 0 || keys < 1 || groups > 4096) return false;
    p += 2;
    for (int32_t g = 0; g < groups; ++g) {
        if (!InsideDataModule(p, 4)) return false;
        const int32_t first = p[0], n = p[1];
        if (first < 0 || n < 0) return false;
        if (n > 0) {
            if (!InsideDataModule(p + 2, size_t(n) * 4)) return false;
            if (!InsideDataModule(model->plist + first, (size_t(3) * size_t(n)) * 2)) return false;
        }
        p += 2 + 2 * size_t(keys) * size_t(n);
    }
    return true;
}

// The first vertex chunk of a pulse row's model: a coloured chunk (type 35 or
// 42) whose records lie inside the module.
bool PulseChunkFits(const VxChunkModel* model) {
    const int32_t* chunk = model->vlist;
    if (chunk == nullptr || !InsideDataModule(chunk, 8)) return false;
    const uint32_t h = uint32_t(chunk[0]);
    const uint32_t type = h & 0xFF, size = h >> 16;
    return (type == kVxChunkVertexColorPos || type == kVxChunkVertexNormalColor) && size >= 1 &&
           InsideDataModule(chunk, (size_t(size) + 1) * 4);
}

// The taken rows, copied: a row that does not fit keeps its place with its
// node cleared, so that the frame's rewrite touches only what was checked.
UvcInfoRecord gRows[kStage30UvcCapacity];

}  // namespace

int32_t DrawLandTableEntries(LandTable* table) {
    if (table == nullptr) return 0;
    const uint32_t mask = LandVisibleGroups[CurrentViewportIndex == 1 ? 1 : 0];
    if (!vxPushMatrix()) return 0;
    vxSetTexlist(table->texlist);
    const int32_t drawn = DrawLandSetEntries(table, mask, table->drawDistance, kLandReachFarClip);
    vxPopMatrix();
    return drawn;
}

void TakeSpaceBackdrop(const char* logName) {
    gBackdrop = {};
    gBackdrop.node[0] = TakeNode(logName, SpaceBackdropData::TreeA, true);
    gBackdrop.node[1] = TakeNode(logName, SpaceBackdropData::NebulaB, false);
    gBackdrop.node[2] = TakeNode(logName, SpaceBackdropData::BeltC, false);
    gBackdrop.node[3] = TakeNode(logName, SpaceBackdropData::NebulaD, false);
    gBackdrop.list[0] = TakeList(logName, SpaceBackdropData::TreeAList);
    gBackdrop.list[1] = TakeList(logName, SpaceBackdropData::NebulaBList);
    gBackdrop.list[2] = TakeList(logName, SpaceBackdropData::BeltCList);
    gBackdrop.list[3] = TakeList(logName, SpaceBackdropData::NebulaDList);
}

void ForgetSpaceBackdrop() { gBackdrop = {}; }

VxTexlist* SpaceBackdropTexlist(SpacePart part) {
    const int i = int(part);
    return i >= 0 && i < 4 ? gBackdrop.list[i] : nullptr;
}

void DrawSpaceBackdropPart(SpacePart part, uint32_t f) {
    const int i = int(part);
    if (i < 0 || i >= 4 || gBackdrop.node[i] == nullptr) return;
    switch (part) {
        case SpacePart::TreeA:
            if (!vxPushMatrix()) return;
            vxSetTexlist(gBackdrop.list[0]);
            vxResetChunkDrawState();
            vxWalkObjectTree(gBackdrop.node[0], &DrawChunkCallback);
            vxPopMatrix();
            break;
        case SpacePart::NebulaB:
            DrawTurned(gBackdrop.node[1], gBackdrop.list[1], 0.0f, int32_t(f + 0x3000u), int32_t(2u * f));
            break;
        case SpacePart::BeltC: DrawTurned(gBackdrop.node[2], gBackdrop.list[2], 3700.0f, 0, int32_t(2u * f)); break;
        case SpacePart::NebulaD:
            DrawTurned(gBackdrop.node[3], gBackdrop.list[3], 0.0f, int32_t(2u * f + 0x3000u), int32_t(4u * f));
            break;
    }
}

namespace {

// The rows as they lie in the module, each taken whole or not at all.
template <typename Row>
UvcRows TakeUvcRowsOf(const char* logName, const char* rowsSymbol, const char* countSymbol,
                      void (*widen)(const Row&, UvcInfoRecord*)) {
    const std::string log = logName;
    auto* rows = static_cast<Row*>(QTX_GetDataDllSymbol(rowsSymbol));
    const auto* count = static_cast<const int32_t*>(QTX_GetDataDllSymbol(countSymbol));
    if (rows == nullptr || count == nullptr || !InsideDataModule(count, sizeof *count)) {
        SayOnce(log + ": " + rowsSymbol + " or " + countSymbol +
                " is not in the data module: the land is not animated\n");
        return {};
    }
    int32_t n = *count;
    if (n < 0) n = 0;
    if (n > kStage30UvcCapacity) n = kStage30UvcCapacity;
    int32_t fit = 0;
    while (fit < n && InsideDataModule(rows + fit, sizeof *rows)) ++fit;
    if (fit != *count)
        SayOnce(log + ": " + countSymbol + " names " + std::to_string(*count) + " rows, the module holds " +
                std::to_string(fit) + ": " + std::to_string(fit) + " are animated\n");
    for (int32_t i = 0; i < fit; ++i) {
        widen(rows[i], &gRows[i]);
        const VxChunkModel* model = SoundLandNode(gRows[i].node) ? LandNodeChunk(gRows[i].node) : nullptr;
        const bool good =
            model != nullptr && (gRows[i].mode != 0 ? PulseChunkFits(model) : UvSourceFits(gRows[i].source, model));
        if (!good) {
            SayOnce(log + ": a row of " + rowsSymbol + " does not fit the data module: it is not animated\n");
            gRows[i].node = nullptr;
        }
    }
    return {gRows, fit};
}

void WidenUvcRow20(const UvcInfoRecord& row, UvcInfoRecord* out) { *out = row; }
void WidenUvcRow16(const UvcInfoRecord16& row, UvcInfoRecord* out) {
    *out = UvcInfoRecord{};
    out->mode = row.source == nullptr ? 1u : 0u;
    out->node = row.node;
    out->source = row.source;
    out->vSpeed = row.vSpeed;
    out->uSpeed = row.uSpeed;
}

}  // namespace

UvcRows TakeUvcRows(const char* logName, const char* rowsSymbol, const char* countSymbol) {
    return TakeUvcRowsOf<UvcInfoRecord>(logName, rowsSymbol, countSymbol, &WidenUvcRow20);
}

UvcRows TakeUvcRows16(const char* logName, const char* rowsSymbol, const char* countSymbol) {
    return TakeUvcRowsOf<UvcInfoRecord16>(logName, rowsSymbol, countSymbol, &WidenUvcRow16);
}
