// The boss's body drawing: see last1_draw.h.
#include "src/boss/last1/last1_draw.h"

#include <cmath>
#include <cstring>

#include "platform/low_memory.h"
#include "port/vx_chunk.h"
#include "port/vx_motion.h"
#include "port/vx_motionctl.h"
#include "port/vx_object.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/stage_data_finds.h"

VxVector BL1NodePoints[kBL1NodePointCount] = {};

namespace {

// The walk index each row's node had in the last marking (-1: none).
int32_t gPointIndex[kBL1NodePointCount] = {};
VxVector gPointOffset[kBL1NodePointCount] = {};
bool gPointsMarked = false;

constexpr int32_t kMaxBodyNodes = 1024;

// The nodes of a tree in walk order (node, its children, then its
// siblings); -1 when the tree holds more than `capacity` nodes or is deeper
// than the walks go.
int32_t CollectNodes(const VxObject* node, const VxObject** out, int32_t capacity, int32_t count, int depth) {
    if (depth >= kVxTreeMaxDepth) return -1;
    for (; node != nullptr; node = node->sibling) {
        if (count >= capacity) return -1;
        out[count++] = node;
        count = CollectNodes(node->child, out, capacity, count, depth + 1);
        if (count < 0) return -1;
    }
    return count;
}

// One node's pose: the rotation by angles (order code) or a quaternion.
struct Pose {
    VxVector pos;
    VxVector scale;
    VxAngle3 angles;
    VxMotionQuat quat;
    int32_t code;
};

// The motion at `frame` over the source tree's nodes (in walk order).
void EvaluatePoses(const BL1DrawContext* c, const VxObject* const* source, const VxMotion* motion, float frame,
                   Pose* out) {
    vxCurrentMotionSlot = &vxMainMotionSlot;
    vxSetMotion(motion, frame);
    for (int32_t i = 0; i < c->nodeCount; ++i) {
        Pose& p = out[i];
        p.angles = {0, 0, 0};
        p.quat = {1.0f, 0.0f, 0.0f, 0.0f};
        p.code = vxEvalMotionNode(source[i], &p.angles, &p.quat, &p.pos, &p.scale);
    }
}

VxMotionQuat QuatOf(const Pose& p) {
    if (p.code == kVxRotateQuat) return p.quat;
    VxMotionQuat q;
    vxAnglesToQuaternion(&p.angles, p.code == kVxRotateYXZ ? kVxRotateYXZ : kVxRotateZYX, &q);
    return q;
}

int32_t LerpAngle(int32_t a, int32_t b, float t) {
    const int32_t d = int16_t(uint16_t(uint32_t(b - a) & 0xFFFFu));
    return a + int32_t(std::lround(float(d) * t));
}

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// out = a blended toward b by t (0 = a, 1 = b), node by node.
void BlendPoses(const Pose* a, const Pose* b, float t, int32_t n, Pose* out) {
    for (int32_t i = 0; i < n; ++i) {
        Pose r;
        r.pos = {Lerp(a[i].pos.x, b[i].pos.x, t), Lerp(a[i].pos.y, b[i].pos.y, t), Lerp(a[i].pos.z, b[i].pos.z, t)};
        r.scale = {Lerp(a[i].scale.x, b[i].scale.x, t), Lerp(a[i].scale.y, b[i].scale.y, t),
                   Lerp(a[i].scale.z, b[i].scale.z, t)};
        if (a[i].code != kVxRotateQuat && a[i].code == b[i].code) {
            r.code = a[i].code;
            r.angles = {LerpAngle(a[i].angles.x, b[i].angles.x, t), LerpAngle(a[i].angles.y, b[i].angles.y, t),
                        LerpAngle(a[i].angles.z, b[i].angles.z, t)};
        } else {
            const VxMotionQuat qa = QuatOf(a[i]), qb = QuatOf(b[i]);
            r.code = kVxRotateQuat;
            // vxQuaternionNlerp weighs its first argument by t.
            vxQuaternionNlerp(&qb, &qa, &r.quat, t);
        }
        out[i] = r;
    }
}

// The pose written into the copy (flags 1 and 2 stay cleared).
void WritePoses(BL1DrawContext* c, const Pose* poses) {
    for (int32_t i = 0; i < c->nodeCount; ++i) {
        VxObjectQ& n = c->nodes[i];
        const Pose& p = poses[i];
        n.node.pos[0] = p.pos.x;
        n.node.pos[1] = p.pos.y;
        n.node.pos[2] = p.pos.z;
        n.node.scl[0] = p.scale.x;
        n.node.scl[1] = p.scale.y;
        n.node.scl[2] = p.scale.z;
        n.node.flags &= ~(kVxNodeQuaternion | kVxNodeRotateYXZ);
        if (p.code == kVxRotateQuat) {
            n.node.flags |= kVxNodeQuaternion;
            n.node.quat[0] = p.quat.x;
            n.node.quat[1] = p.quat.y;
            n.node.quat[2] = p.quat.z;
            n.w = p.quat.w;
        } else {
            if (p.code == kVxRotateYXZ) n.node.flags |= kVxNodeRotateYXZ;
            n.node.ang[0] = p.angles.x;
            n.node.ang[1] = p.angles.y;
            n.node.ang[2] = p.angles.z;
        }
    }
}

// Scratch poses: the motion, the partner, the blended result, and the
// second set for the incoming motion of a running blend.
struct PoseScratch {
    Pose motion[kMaxBodyNodes];
    Pose partner[kMaxBodyNodes];
    Pose first[kMaxBodyNodes];
    Pose second[kMaxBodyNodes];
    const VxObject* source[kMaxBodyNodes];
};
PoseScratch* gScratch = nullptr;

PoseScratch* Scratch() {
    if (gScratch == nullptr) gScratch = new PoseScratch();
    return gScratch;
}

// One motion with its partner (when it has one) blended by f into `out`.
void MotionWithPartner(const BL1DrawContext* c, PoseScratch* s, const VxMotion* motion, float frame, float f,
                       Pose* out) {
    EvaluatePoses(c, s->source, motion, frame, out);
    const VxMotion* partner = BL1PartnerOf(c, motion);
    if (partner == nullptr) return;
    EvaluatePoses(c, s->source, partner, frame, s->partner);
    BlendPoses(out, s->partner, f, c->nodeCount, out);
}

// The node-point walk: the drawing's transforms, the marked rows' points.
void ApplyLikeDrawing(const VxObject* node) {
    const uint32_t f = node->flags;
    if (!(f & kVxNodeNoTranslate)) vxTranslate(vxCurrentMatrix(), node->pos[0], node->pos[1], node->pos[2]);
    if (!(f & kVxNodeNoRotate)) {
        if (f & kVxNodeQuaternion) {
            const VxVector xyz{node->quat[0], node->quat[1], node->quat[2]};
            vxRotateQuaternion(&xyz, node->quatW());
        } else {
            const VxAngle3 a{node->ang[0], node->ang[1], node->ang[2]};
            vxRotateAngle3(&a, static_cast<int>(f & kVxNodeRotateYXZ));
        }
    }
    if (!(f & kVxNodeNoScale)) vxScaleTop(node->scl[0], node->scl[1], node->scl[2]);
}

void MeasureNodes(const VxObject* node, int32_t* counter, int depth) {
    if (depth >= kVxTreeMaxDepth) return;
    for (; node != nullptr; node = node->sibling) {
        const int32_t index = (*counter)++;
        const bool pushed = vxPushMatrix() != 0;
        ApplyLikeDrawing(node);
        for (int r = 0; r < kBL1NodePointCount; ++r)
            if (gPointIndex[r] == index) vxTransformPointTop(&gPointOffset[r], &BL1NodePoints[r]);
        MeasureNodes(node->child, counter, depth + 1);
        if (pushed) vxPopMatrix();
    }
}

}  // namespace

BL1DrawContext* CreateBL1DrawContext(const VxObject* tree, const BL1PartnerRow* partners, int32_t partnerCount) {
    if (tree == nullptr) return nullptr;
    PoseScratch* s = Scratch();
    const int32_t n = CollectNodes(tree, s->source, kMaxBodyNodes, 0, 0);
    if (n <= 0) return nullptr;
    auto* nodes = static_cast<VxObjectQ*>(LowAlloc(size_t(n) * sizeof(VxObjectQ)));
    if (nodes == nullptr) return nullptr;
    auto* c = new BL1DrawContext{nodes, n, tree, partners, partners != nullptr ? partnerCount : 0};
    for (int32_t i = 0; i < n; ++i) {
        const VxObject* from = s->source[i];
        VxObjectQ& to = nodes[i];
        std::memcpy(&to.node, from, sizeof(VxObject));
        to.w = (from->flags & kVxNodeQuaternion) ? from->quatW() : 1.0f;
        to.node.flags &= ~(kVxNodeNoTranslate | kVxNodeNoRotate);
        to.node.child = nullptr;
        to.node.sibling = nullptr;
    }
    // The links by walk order: a child is the node after its parent; a
    // sibling follows the whole subtree of the node before it.
    for (int32_t i = 0; i < n; ++i) {
        const VxObject* from = s->source[i];
        for (int32_t j = 0; j < n; ++j) {
            if (from->child != nullptr && s->source[j] == from->child.get()) nodes[i].node.child = &nodes[j].node;
            if (from->sibling != nullptr && s->source[j] == from->sibling.get()) nodes[i].node.sibling = &nodes[j].node;
        }
    }
    return c;
}

void FreeBL1DrawContext(BL1DrawContext*& context) {
    if (context == nullptr) return;
    LowFree(context->nodes);
    delete context;
    context = nullptr;
}

void MarkBL1NodePoints(const VxObject* tree, const BL1NodePointRow* rows) {
    gPointsMarked = false;
    for (int32_t& i : gPointIndex) i = -1;
    if (tree == nullptr || rows == nullptr) return;
    PoseScratch* s = Scratch();
    const int32_t n = CollectNodes(tree, s->source, kMaxBodyNodes, 0, 0);
    if (n <= 0) return;
    for (int r = 0; r < kBL1NodePointCount; ++r) {
        gPointOffset[r] = rows[r].offset;
        if (r == kBL1HeadPoint || rows[r].node == nullptr) continue;
        for (int32_t j = 0; j < n; ++j)
            if (s->source[j] == rows[r].node.get()) {
                gPointIndex[r] = j;
                break;
            }
        if (gPointIndex[r] < 0)
            StageDataSayOnce("boss_last1: a body point's node is not in the body tree: the point stays 0\n");
    }
    gPointsMarked = true;
}

int32_t BL1NodePointIndex(int32_t row) { return row >= 0 && row < kBL1NodePointCount ? gPointIndex[row] : -1; }

const VxMotion* BL1PartnerOf(const BL1DrawContext* context, const VxMotion* motion) {
    if (context == nullptr || motion == nullptr || context->partners == nullptr) return nullptr;
    for (int32_t i = 0; i < context->partnerCount; ++i) {
        const BL1PartnerRow& row = context->partners[i];
        if (row.motion.get() != motion || row.partner == nullptr) continue;
        if (row.nodeCount != context->nodeCount) {
            StageDataSayOnce(
                "boss_last1: a partner motion's node count differs from the body's: the motion alone is "
                "drawn\n");
            return nullptr;
        }
        return row.partner.get();
    }
    return nullptr;
}

void PoseBL1Body(BL1DrawContext* context, const MotionControl* motion, float distanceFactor) {
    if (context == nullptr) return;
    PoseScratch* s = Scratch();
    if (CollectNodes(context->source, s->source, kMaxBodyNodes, 0, 0) != context->nodeCount) return;
    const float f = distanceFactor;
    if (motion == nullptr || motion->motion == nullptr) {
        // The copy takes the source's own pose.
        for (int32_t i = 0; i < context->nodeCount; ++i) {
            const VxObject* from = s->source[i];
            s->first[i].pos = {from->pos[0], from->pos[1], from->pos[2]};
            s->first[i].scale = {from->scl[0], from->scl[1], from->scl[2]};
            if (from->flags & kVxNodeQuaternion) {
                s->first[i].code = kVxRotateQuat;
                s->first[i].quat = {from->quatW(), from->quat[0], from->quat[1], from->quat[2]};
            } else {
                s->first[i].code = (from->flags & kVxNodeRotateYXZ) ? kVxRotateYXZ : kVxRotateZYX;
                s->first[i].angles = {from->ang[0], from->ang[1], from->ang[2]};
            }
        }
        WritePoses(context, s->first);
        return;
    }
    MotionWithPartner(context, s, motion->motion, motion->frame, f, s->first);
    if ((motion->flags & kMotionCtlBlending) != 0 && motion->motion2 != nullptr) {
        MotionWithPartner(context, s, motion->motion2, motion->frame2, f, s->second);
        BlendPoses(s->first, s->second, motion->blendFactor, context->nodeCount, s->first);
    }
    WritePoses(context, s->first);
}

void DrawBL1Body(BL1DrawContext* context, const MotionControl* motion, float distanceFactor,
                 const VxMatrix* bodyWorld) {
    if (context == nullptr) return;
    PoseBL1Body(context, motion, distanceFactor);
    VxObject* root = BL1DrawTree(context);
    // No texture or material of an earlier draw carries over to the body.
    vxResetChunkDrawState();
    vxWalkObjectTree(root, &vxChunkNodeCallback);
    if (!gPointsMarked) return;
    // The points in the world: the body's world matrix, then the nodes.
    VxMatrix world;
    if (bodyWorld != nullptr) world = *bodyWorld;
    else vxIdentityMatrix(&world);
    if (vxPushMatrixCopy(&world) == 0) return;
    int32_t counter = 0;
    MeasureNodes(root, &counter, 0);
    vxPopMatrix();
}

VxObject* BL1DrawTree(BL1DrawContext* context) {
    return context != nullptr && context->nodeCount > 0 ? &context->nodes[0].node : nullptr;
}

int16_t* BL1TextureWord(VxObject* node) {
    if (node == nullptr) return nullptr;
    auto* model = static_cast<VxChunkModel*>(node->model.get());
    if (model == nullptr || !InsideDataModule(model, sizeof(VxChunkModel))) return nullptr;
    int16_t* p = model->plist;
    for (int32_t guard = 0; p != nullptr && guard < 4096; ++guard) {
        if (!InsideDataModule(p, 2)) return nullptr;
        const uint16_t head = static_cast<uint16_t>(p[0]);
        if (head == kVxPolyEnd) return nullptr;
        const int type = head & 0xFF;
        if (type < kVxPolyTextureFirst) {
            p += 1;
            continue;
        }
        if (!InsideDataModule(p, 4)) return nullptr;
        if (type <= kVxPolyTextureLast) return p + 1;
        const uint16_t words = static_cast<uint16_t>(p[1]);
        p += 2 + words;
    }
    return nullptr;
}
