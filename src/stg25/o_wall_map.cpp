// Stage 25's wall map: see o_wall_map.h.
#include "src/stg25/o_wall_map.h"

#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/ef_tint.h"
#include "src/object/o_spring.h"
#include "src/object/set.h"
#include "src/player/key_anim.h"
#include "src/stg25/o_machines.h"
#include "src/stg25/stg25_draw.h"

namespace {

using MapItem = Stg25ObjData;

constexpr CollisionShape kWallMapShape = {0,      kShapeBox, 0x77, 0x0C, 0x2000, {0.0f, 0.0f, 0.0f},
                                          20.05f, 15.05f,    6.0f, 0,    0,      0};
constexpr int32_t kWallMapCollisionClass = 4;
constexpr float kWallMapMarkerDepth = 4.1f, kWallMapMarkerScale = 7.0f;

// Random timers: 40-119 frames of scrolling, 15-29 of rest.
int16_t WallMapScrollTimer() { return int16_t(40 + crt::rand() % 80); }
int16_t WallMapRestTimer() { return int16_t(15 + crt::rand() % 15); }

void WallMapSetList(VxTexlist* list) {
    if (list != nullptr) vxSetTexlist(list);
}

VxMeshModel* WallMapMesh(const Stg25ModelRow* row) {
    return row != nullptr && row->node.get() != nullptr ? row->node.get()->meshModel() : nullptr;
}

// The overlay rows, taken when the table, their models, lists and their
// unshifted coordinates (fitting their models) lie in the data module.
const WallMapOverlayRow* WallMapOverlays() {
    StageItemFinds<Stg25ObjData>& finds = Stg25ObjFinds();
    auto* rows = static_cast<const WallMapOverlayRow*>(
        finds.Record(MapItem::MapOverlays, uint32_t(sizeof(WallMapOverlayRow) * kWallMapOverlays)));
    if (rows == nullptr || finds.Overridden(MapItem::MapOverlays) != nullptr) return rows;
    static const void* checked = nullptr;
    if (checked == rows) return rows;
    for (int32_t i = 0; i < kWallMapOverlays; ++i) {
        const VxObject* n = rows[i].node.get();
        const VxTexlist* l = rows[i].texlist.get();
        const KeyAnimation* k = rows[i].unshifted.get();
        const bool nodeBad = n == nullptr || !InsideDataModule(n, sizeof(VxObject)) || n->model.get() == nullptr ||
                             !InsideDataModule(n->model.get(), sizeof(VxChunkModel));
        const bool bad =
            nodeBad || (l != nullptr && !InsideDataModule(l, sizeof(VxTexlist))) ||
            (k != nullptr && (!InsideDataModule(k, sizeof(KeyAnimation)) || !KeyTableFitsModel(k, n->chunkModel())));
        if (bad) {
            finds.SayMissing(MapItem::MapOverlays,
                             " is not two overlays with their coordinates lying in the data: plain shapes stand in\n");
            return nullptr;
        }
    }
    checked = rows;
    return rows;
}

// One overlay's step of the display: the shift while it scrolls, the mode
// changes when its timer has run out, then the additive draw.
void WallMapOverlay(int16_t& mode, int16_t& timer, int16_t offset, const WallMapOverlayRow* row) {
    VxChunkModel* model = row != nullptr && row->node.get() != nullptr ? row->node.get()->chunkModel() : nullptr;
    if (mode == kWallMapScrolling) {
        if (model != nullptr && row->unshifted.get() != nullptr) OffsetModelUV(row->unshifted.get(), model, 0, offset);
        if (timer < 1) {
            mode = kWallMapResting;
            timer = WallMapRestTimer();
        }
    } else if (timer < 1) {
        mode = kWallMapScrolling;
        timer = WallMapScrollTimer();
    }
    if (model != nullptr) {
        WallMapSetList(row->texlist.get());
        DrawChunkModelAdditive(0xFFFFFFFFu, model);
    } else {
        DrawChunkModelAdditive(kWallMapOverlayPlainColour, Stage25PlainShape());
    }
}

}  // namespace

void LoadObjectWallMap(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    task->exec = &stg25::ObjectWallMapExec;
    task->display = &stg25::ObjectWallMapDisplay;
    task->destructor = &EmptyFunction;
    if (WallMapState* s = stg25::WallMapStateOf(task)) {
        s->modeA = kWallMapScrolling;
        s->timerA = WallMapScrollTimer();
        s->offsetA = 0;
        s->modeB = kWallMapScrolling;
        s->timerB = WallMapScrollTimer();
        s->offsetB = 0;
    }
    CollisionInit(task, &kWallMapShape, 1, kWallMapCollisionClass);
}

namespace stg25 {

WallMapState* WallMapStateOf(Task* task) {
    return task != nullptr && task->userWork != nullptr ? reinterpret_cast<WallMapState*>(task->userWork) : nullptr;
}

int32_t WallMapPulse(uint32_t stageFrame) {
    const uint32_t c = stageFrame % 60u;
    const float level = c <= 4 ? float(c) * 0.25f * 0.8f + 0.2f : float(59u - c) / 54.0f * 0.8f + 0.2f;
    return crt::FloatToInt(level * 255.0f);
}

uint32_t WallMapMarkerColour(uint32_t stageFrame) {
    const uint32_t b = uint32_t(WallMapPulse(stageFrame)) & 0xFFu;
    return b << 24 | b << 16 | b << 8 | b;
}

int16_t NextWallMapOffset(int16_t offset) { return int16_t((int32_t(offset) + 2) % 256); }

void ObjectWallMapExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    if (task->objectWork->collision != nullptr) CollisionRegister(task);
    WallMapState* s = WallMapStateOf(task);
    if (s == nullptr) return;
    if (s->modeA == kWallMapScrolling) s->offsetA = NextWallMapOffset(s->offsetA);
    if (s->modeB == kWallMapScrolling) s->offsetB = NextWallMapOffset(s->offsetB);
    --s->timerA;
    --s->timerB;
}

void ObjectWallMapDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    WallMapState* s = WallMapStateOf(task);
    if (o == nullptr || s == nullptr) return;
    const uint32_t marker = WallMapMarkerColour(StageFrameCounter);
    const int32_t v = ChamberSelector(o->scale.z, kWallMapVariants);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    // The board, then the picture over it.
    VxDrawFlags |= kWallMapDrawBits;
    const Stg25ModelRow* board = Stg25ModelRowOf(MapItem::MapBoards, kWallMapVariants, v, true);
    const Stg25ModelRow* picture = Stg25ModelRowOf(MapItem::MapPictures, kWallMapVariants, v, true);
    if (VxMeshModel* model = WallMapMesh(board)) {
        WallMapSetList(board->texlist.get());
        vxDrawMeshModel(model);
    } else {
        DrawChunkModelTinted(kWallMapBoardPlainColour, Stage25PlainShape());
    }
    if (VxMeshModel* model = WallMapMesh(picture)) {
        WallMapSetList(picture->texlist.get());
        vxDrawMeshModel(model);
    } else {
        if (vxPushMatrix() != 0) {
            vxTranslate(vxCurrentMatrix(), 0.0f, 0.0f, 0.5f);
            vxScale(vxCurrentMatrix(), 0.8f, 0.8f, 1.0f);
            DrawChunkModelTinted(kWallMapPicturePlainColour, Stage25PlainShape());
            vxPopMatrix();
        }
    }
    VxDrawFlags &= ~kWallMapDrawBits;
    // The overlays, A then B.
    const WallMapOverlayRow* overlays = WallMapOverlays();
    WallMapOverlay(s->modeA, s->timerA, s->offsetA, overlays != nullptr ? &overlays[0] : nullptr);
    WallMapOverlay(s->modeB, s->timerB, s->offsetB, overlays != nullptr ? &overlays[1] : nullptr);
    // The marker, without fog (unless fog is locked off, when fog is left
    // alone); the fog's own state is back after it.
    const uint8_t fogWas = vxFogSettings.enable;
    const int32_t fogMode = vxFogSettings.mode;
    vxFogSettings.enable = 0;
    if (vxFogSettings.lock == 0) {
        vxFogSettings.mode = 0;
        vxApplyFog();
    }
    if (vxPushMatrix() != 0) {
        VxMatrix* mm = vxCurrentMatrix();
        vxTranslate(mm, o->scale.x, o->scale.y, kWallMapMarkerDepth);
        vxScale(mm, kWallMapMarkerScale, kWallMapMarkerScale, 1.0f);
        VxObject* node = Stg25ObjFinds().ChunkNode(MapItem::MapMarker);
        if (node != nullptr && node->chunkModel() != nullptr) {
            WallMapSetList(Stg25ObjFinds().Texlist(MapItem::MapMarkerTexlist));
            DrawChunkModelAdditive(marker, node->chunkModel());
        } else {
            vxScale(mm, 0.05f, 0.05f, 1.0f);
            DrawChunkModelAdditive(marker, Stage25PlainShape());
        }
        vxPopMatrix();
    }
    vxFogSettings.enable = fogWas;
    if (vxFogSettings.lock == 0) {
        vxFogSettings.mode = fogMode;
        vxApplyFog();
    }
    vxPopMatrix();
}

}  // namespace stg25
