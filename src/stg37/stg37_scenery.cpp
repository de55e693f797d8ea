// Stage 37's scenery: the background task's two display passes, group by
// group, each only while the area mask meets the group's mask. The models
// are stage data (stg37_data.h); a group whose data is missing is left out.
#include <cstdint>

#include "port/vx_chunk.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/object/ef_tint.h"
#include "src/stagecommon/chunk_first_texture.h"
#include "src/stagecommon/section_backdrop.h"
#include "src/stg37/stg37.h"
#include "src/stg37/stg37_data.h"

namespace {

constexpr int32_t kStg37NodesMost = 64;
constexpr uint32_t kStg37ControlBits = 0x2400u;

bool Stg37Meets(uint32_t mask) { return (LandVisibilityMask[0] & mask) != 0; }

VxChunkModel* Stg37NodeModel(VxObject* node) {
    return node != nullptr && SectionNodeSound(node) ? reinterpret_cast<VxChunkModel*>(node->model.get()) : nullptr;
}

void Stg37Place(const VxObject* n) {
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, n->pos[0], n->pos[1], n->pos[2]);
    if (n->ang[2] != 0) vxRotateZ(m, n->ang[2]);
    if (n->ang[1] != 0) vxRotateY(m, n->ang[1]);
    if (n->ang[0] != 0) vxRotateX(m, n->ang[0]);
}

// Every child node of the tree with its own model; `texture` >= 0 swaps the
// first texture number of each model first.
void Stg37DrawTree(VxObject* tree, int32_t texture) {
    if (tree == nullptr) return;
    VxObject* nodes[kStg37NodesMost];
    const int32_t n = CollectSectionNodes(tree, nodes, kStg37NodesMost);
    for (int32_t i = 0; i < n; ++i) {
        VxChunkModel* model = Stg37NodeModel(nodes[i]);
        if (model == nullptr) continue;
        if (texture >= 0) SetChunkFirstTexture(model, uint32_t(texture));
        if (!vxPushMatrix()) return;
        Stg37Place(nodes[i]);
        vxDrawChunkModel(model);
        vxPopMatrix();
    }
}

void Stg37DrawFlipbook(Stg37Data book, uint32_t frame) {
    if (VxChunkModel* model = Stg37FlipbookFrame(book, frame)) vxDrawChunkModel(model);
}

}  // namespace

void Stage37BgDisplay(Task*) {
    const uint32_t t = StageFrameCounter;
    StageItemFinds<Stg37Data>& f = Stg37Finds();

    // 1. The hall: plain on odd frames, tinted on even ones (a shimmer).
    if (Stg37Meets(0x2u)) {
        if (VxTexlist* list = f.Texlist(Stg37Data::HallTexlist)) vxSetTexlist(list);
        if (VxChunkModel* hall = Stg37NodeModel(f.ChunkNode(Stg37Data::Hall))) {
            if ((t & 1u) != 0) vxDrawChunkModel(hall);
            else DrawChunkModelTinted(0x80808080u, hall);
        }
    }
    // 2. The atlas-animated pieces: a cell every 2 frames.
    const SectionAtlasOffset cell2 = AtlasCellOffset(t, 2);
    if (Stg37Meets(0x6u)) {
        if (VxTexlist* list = f.Texlist(Stg37Data::HallTexlist)) vxSetTexlist(list);
        DrawSectionAtlasList(0x2u, f.Node(Stg37Data::AtlasPieces2), cell2);
        DrawSectionAtlasList(0x6u, f.Node(Stg37Data::AtlasPieces6), cell2);
    }
    // 3. The turning model with its motion at (t mod (2L - 1)) x 0.5, four
    // times a quarter turn apart (frame 0 for a motion without frames).
    if (Stg37Meets(0x6u)) {
        const auto* motion = static_cast<const VxMotion*>(f.Record(Stg37Data::TurningMotion, sizeof(VxMotion)));
        VxObject* turning = f.ChunkNode(Stg37Data::Turning);
        if (motion != nullptr && turning != nullptr) {
            const uint32_t cycle = motion->frameCount >= 1 ? 2u * motion->frameCount - 1u : 0u;
            const float frame = cycle > 0 ? float(t % cycle) * 0.5f : 0.0f;
            for (int k = 0; k < 4; ++k) {
                if (!vxPushMatrix()) break;
                vxRotateY(vxCurrentMatrix(), k * 0x4000);
                vxDrawMotion(motion, turning, frame);
                vxPopMatrix();
            }
        }
    }
    // 4. and 5. The water surface, its atlas cell moving every 2 frames in u
    // ((t / 2) mod 4) and every 8 in v ((t / 8) mod 4), and the poison pool
    // (texture t mod 13).
    if (Stg37Meets(0xcu)) {
        vxSetTexlist(Stage37Texlist(Stg37List::Water));
        DrawSectionAtlasList(0xcu, f.Node(Stg37Data::WaterSurface), cell2);
        vxSetTexlist(Stage37Texlist(Stg37List::Poison));
        Stg37DrawTree(f.Node(Stg37Data::PoisonPool), int32_t(t % 13u));
    }
    // 6. The 16-frame flipbooks with the control bits.
    VxDrawFlags |= kStg37ControlBits;
    if (Stg37Meets(0x6u)) Stg37DrawFlipbook(Stg37Data::Flipbook16A, t % 16u);
    if (Stg37Meets(0xeu)) {
        Stg37DrawFlipbook(Stg37Data::Flipbook16B, t % 16u);
        Stg37DrawFlipbook(Stg37Data::Flipbook16C, t % 16u);
    }
    VxDrawFlags &= ~kStg37ControlBits;
    // 7. The second water surface.
    if (Stg37Meets(0xcu)) {
        vxSetTexlist(Stage37Texlist(Stg37List::Water2));
        DrawSectionAtlasList(0xcu, f.Node(Stg37Data::WaterSurface2), cell2);
    }
    // 8. The panels: texture t mod 16, the fourth one's model from its
    // 32-frame flipbook.
    if (Stg37Meets(0x2u)) {
        if (VxTexlist* list = f.Texlist(Stg37Data::HallTexlist)) vxSetTexlist(list);
        VxObject* nodes[4];
        const int32_t n = CollectSectionNodes(f.Node(Stg37Data::Panels), nodes, 4);
        for (int32_t i = 0; i < n; ++i) {
            VxChunkModel* model = i == 3 ? Stg37FlipbookFrame(Stg37Data::Panel32, t % 32u) : Stg37NodeModel(nodes[i]);
            if (model == nullptr) continue;
            SetChunkFirstTexture(model, t % 16u);
            if (!vxPushMatrix()) break;
            Stg37Place(nodes[i]);
            vxDrawChunkModel(model);
            vxPopMatrix();
        }
    }
    // In area 0x2 itself, the panel of texture t mod 14.
    if (LandVisibilityMask[0] == 0x2u) Stage37DrawPanel14(0.0f);
}

void Stage37DrawPanel14(float rise) {
    VxObject* node = Stg37Finds().ChunkNode(Stg37Data::Panel14);
    VxChunkModel* model = Stg37NodeModel(node);
    if (model == nullptr || !vxPushMatrix()) return;
    SetChunkFirstTexture(model, StageFrameCounter % 14u);
    vxTranslate(vxCurrentMatrix(), 0.0f, rise, 0.0f);
    Stg37Place(node);
    vxDrawChunkModel(model);
    vxPopMatrix();
}

void Stage37BgDisplayGlow(Task*) {
    const uint32_t t = StageFrameCounter;
    // 1. The 20-frame glow, additively.
    if (Stg37Meets(0x6u))
        if (VxChunkModel* model = Stg37FlipbookFrame(Stg37Data::GlowFlipbook20, t % 20u))
            DrawSectionModelAdditive(model, kSectionNoTint);
    // 2. The two moving layers, additively, a cell a frame: one risen and one
    // sunk by (t mod 180) / 180 x 635.
    if (Stg37Meets(0x6u)) {
        StageItemFinds<Stg37Data>& f = Stg37Finds();
        if (VxTexlist* list = f.Texlist(Stg37Data::HallTexlist)) vxSetTexlist(list);
        const SectionAtlasOffset cell = AtlasCellOffset(t, 1);
        const float rise = float(t % 180u) / 180.0f * 635.0f;
        const struct {
            Stg37Data layer;
            float dy;
        } layers[2] = {{Stg37Data::GlowLayerUp, rise}, {Stg37Data::GlowLayerDown, -rise}};
        for (const auto& layer : layers) {
            VxObject* tree = f.Node(layer.layer);
            if (tree == nullptr || !vxPushMatrix()) continue;
            vxTranslate(vxCurrentMatrix(), 0.0f, layer.dy, 0.0f);
            DrawSectionAtlasList(0x6u, tree, cell, true);
            vxPopMatrix();
        }
    }
}
