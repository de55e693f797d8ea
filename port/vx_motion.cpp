#include "port/vx_motion.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_mesh.h"
#include "port/vx_swap.h"

VxMotionSlot vxMainMotionSlot;
VxMotionSlot vxSecondMotionSlot;
VxMotionSlot vxMainShapeSlot;
VxMotionSlot vxSecondShapeSlot;
VxMotionSlot* vxCurrentMotionSlot = &vxMainMotionSlot;
uint8_t VxMotionSpecialByte = 0;
VxAngle3KeyEval MotionRotationSamplers[2] = {vxEvalAngle3Keys, vxEvalAngle3Keys};

namespace {

VxModelCallback gModelCallback = nullptr;
float gBlendRatio = 0.0f;
bool gBigEndianShapeKeys = false;
bool gCallNodeHook = true;
uint32_t gMorphBuffer[kVxMorphBufferWords];

uint32_t TrackCount(uint16_t trackInfo) { return trackInfo & 0xFF3Fu; }

// The frame as an unsigned key frame: truncated toward zero; negative frames
// count as frame 0.
uint32_t KeyFrame(float frame) {
    if (!(frame > 0.0f)) return 0;
    if (frame >= 4294967296.0f) return 0xFFFFFFFFu;
    return uint32_t(double(frame));
}

const uint8_t* KeyAt(const void* keys, uint32_t size, uint32_t i) {
    return static_cast<const uint8_t*>(keys) + size_t(size) * i;
}
uint32_t FrameOf(const uint8_t* key) {
    uint32_t f;
    std::memcpy(&f, key, 4);
    return f;
}

// The key index at or before frame (binary search) and the fraction to the next.
uint32_t Search(const void* keys, uint32_t size, uint32_t count, float frame, float* t) {
    const uint32_t f = KeyFrame(frame);
    uint32_t lo = 0, hi = count;
    if (count > 1) {
        while (hi - lo > 1) {
            const uint32_t mid = (lo + hi) / 2;
            if (f >= FrameOf(KeyAt(keys, size, mid))) lo = mid;
            else hi = mid;
        }
    }
    const uint32_t cur = FrameOf(KeyAt(keys, size, lo));
    const uint32_t nxt = FrameOf(KeyAt(keys, size, lo + 1 < count ? lo + 1 : 0));
    const int32_t d = int32_t(nxt - cur);
    const float delta = frame - float(cur);
    *t = d > 0 ? delta / float(d) : delta;
    return lo;
}

int32_t LerpAngle(int32_t current, int32_t next, float t) {
    const int16_t diff = int16_t(uint16_t(uint32_t(next - current) & 0xFFFFu));
    return crt::DoubleToInt(double(diff) * double(t) + double(current));
}

void NormaliseQuat(VxMotionQuat* q) {
    const float len = std::sqrt(q->w * q->w + q->x * q->x + q->y * q->y + q->z * q->z);
    if (len > 0.0f) {
        const float inv = 1.0f / len;
        q->w *= inv;
        q->x *= inv;
        q->y *= inv;
        q->z *= inv;
    }
}

// The current node's key array and count for the slot's track index, then the
// next track. False when the track has no keys.
bool TakeTrack(const void** keys, uint32_t* count) {
    VxMotionSlot* s = vxCurrentMotionSlot;
    const int32_t index = s->trackIndex++;
    if (s->keyArrays == nullptr || index < 0 || uint32_t(index) * 4 >= s->pointerSize) return false;
    *keys = s->keyArrays[index];
    *count = s->keyCounts[index];
    return *keys != nullptr && *count != 0;
}

void NextNode(VxMotionSlot* s) {
    if (s->nodeCursor != nullptr) {
        s->nodeCursor += s->stride;
        s->keyArrays = reinterpret_cast<Ref32<void>*>(s->nodeCursor);
        s->keyCounts = reinterpret_cast<uint32_t*>(s->nodeCursor + s->pointerSize);
    }
    s->trackIndex = 0;
}

void FillSlotHeader(VxMotionSlot* s, const VxMotion* motion, float frame) {
    const VxMotion none{};
    if (motion == nullptr) motion = &none;
    const uint32_t n = TrackCount(motion->trackInfo);
    s->nodeCursor = static_cast<uint8_t*>(motion->nodeData);
    s->pointerSize = n * 4;
    s->stride = n * 8;
    s->keyArrays = reinterpret_cast<Ref32<void>*>(s->nodeCursor);
    s->keyCounts = s->nodeCursor ? reinterpret_cast<uint32_t*>(s->nodeCursor + n * 4) : nullptr;
    s->frame = frame;
    s->frameCount = motion->frameCount;
    s->trackIndex = 0;
    s->type = motion->type;
}

}  // namespace

// ---- Key interpolation ----

void vxLoadMotionSlot(const VxMotion* motion, float frame) {
    VxMotionSlot* s = vxCurrentMotionSlot;
    FillSlotHeader(s, motion, frame);
    const uint32_t mode = motion ? (motion->trackInfo >> 6) & 3u : 0u;
    s->vectorEval = mode == 1 ? vxEvalVectorKeysSpline : mode == 2 ? vxEvalVector2KeysLinear : vxEvalVectorKeysLinear;
    const VxAngle3KeyEval sampler = MotionRotationSamplers[s == &vxSecondMotionSlot ? 1 : 0];
    s->angleEval = sampler != nullptr ? sampler : vxEvalAngle3Keys;
    s->singleAngleEval = vxEvalAngleKeys;
}

void vxLoadShapeSlot(VxMotionSlot* slot, const VxShapeMotion* motion, float frame) {
    FillSlotHeader(slot, reinterpret_cast<const VxMotion*>(motion), frame);
}

void vxSetShapeMotion(const VxShapeMotion* motion, float frame) { vxLoadShapeSlot(&vxMainShapeSlot, motion, frame); }

bool vxFindMotionKeys(const void* keys, uint32_t keySize, uint32_t count, float frame, const void** current,
                      const void** next, float* t) {
    if (keys == nullptr || count == 0) return false;
    float tt;
    const uint32_t lo = Search(keys, keySize, count, frame, &tt);
    if (current) *current = KeyAt(keys, keySize, lo);
    if (next) *next = KeyAt(keys, keySize, lo + 1 < count ? lo + 1 : 0);
    if (t) *t = tt;
    return true;
}

void vxEvalVectorKeysLinear(const void* keys, uint32_t count, float frame, VxVector* out) {
    const void *a, *b;
    float t;
    if (!vxFindMotionKeys(keys, 16, count, frame, &a, &b, &t)) return;
    const auto* c = static_cast<const VxVectorKey*>(a);
    const auto* n = static_cast<const VxVectorKey*>(b);
    out->x = c->x + (n->x - c->x) * t;
    out->y = c->y + (n->y - c->y) * t;
    out->z = c->z + (n->z - c->z) * t;
}

void vxEvalVector2KeysLinear(const void* keys, uint32_t count, float frame, VxVector* out) {
    const void *a, *b;
    float t;
    if (!vxFindMotionKeys(keys, 16, count, frame, &a, &b, &t)) return;
    const auto* c = static_cast<const VxVectorKey*>(a);
    const auto* n = static_cast<const VxVectorKey*>(b);
    out->x = c->x + (n->x - c->x) * t;
    out->y = c->y + (n->y - c->y) * t;
    out->z = 0.0f;
}

void vxEvalVectorKeysSpline(const void* keys, uint32_t count, float frame, VxVector* out) {
    if (keys == nullptr || count == 0) return;
    float t;
    const uint32_t lo = Search(keys, 16, count, frame, &t);
    const auto* k = static_cast<const VxVectorKey*>(keys);
    const VxVectorKey& p0 = k[(lo + count - 1) % count];
    const VxVectorKey& p1 = k[lo];
    const VxVectorKey& p2 = k[(lo + 1) % count];
    const VxVectorKey& p3 = k[(lo + 2) % count];
    const float t2 = t * t, t3 = t2 * t;
    const float w1 = 1.5f * t3 - 2.5f * t2 + 1.0f;
    const float w0 = -0.5f * t3 + t2 - 0.5f * t;
    const float w2 = -1.5f * t3 + 2.0f * t2 + 0.5f * t;
    const float w3 = 0.5f * t3 - 0.5f * t2;
    out->x = p1.x * w1 + p0.x * w0 + p2.x * w2 + p3.x * w3;
    out->y = p1.y * w1 + p0.y * w0 + p2.y * w2 + p3.y * w3;
    out->z = p1.z * w1 + p0.z * w0 + p2.z * w2 + p3.z * w3;
}

void vxEvalAngleKeys(const void* keys, uint32_t count, float frame, int32_t* out) {
    const void *a, *b;
    float t;
    if (!vxFindMotionKeys(keys, 8, count, frame, &a, &b, &t)) return;
    *out = LerpAngle(static_cast<const VxAngleKey*>(a)->angle, static_cast<const VxAngleKey*>(b)->angle, t);
}

void vxEvalAngle3Keys(const void* keys, uint32_t count, float frame, VxAngle3* out) {
    const void *a, *b;
    float t;
    if (!vxFindMotionKeys(keys, 16, count, frame, &a, &b, &t)) return;
    const auto* c = static_cast<const VxAngle3Key*>(a);
    const auto* n = static_cast<const VxAngle3Key*>(b);
    out->x = LerpAngle(c->x, n->x, t);
    out->y = LerpAngle(c->y, n->y, t);
    out->z = LerpAngle(c->z, n->z, t);
}

void vxEvalQuaternionKeys(const void* keys, uint32_t count, float frame, VxMotionQuat* out) {
    const void *a, *b;
    float t;
    if (!vxFindMotionKeys(keys, 20, count, frame, &a, &b, &t)) return;
    const auto* c = static_cast<const VxQuaternionKey*>(a);
    const auto* n = static_cast<const VxQuaternionKey*>(b);
    const VxMotionQuat qc{c->w, c->x, c->y, c->z}, qn{n->w, n->x, n->y, n->z};
    vxQuaternionNlerp(&qn, &qc, out, t);
}

void vxQuaternionNlerp(const VxMotionQuat* a, const VxMotionQuat* b, VxMotionQuat* out, float t) {
    const float dot = a->w * b->w + a->x * b->x + a->y * b->y + a->z * b->z;
    const float sa = dot > 0.0f ? t : -t;
    const float sb = 1.0f - t;
    VxMotionQuat r{sb * b->w + sa * a->w, sb * b->x + sa * a->x, sb * b->y + sa * a->y, sb * b->z + sa * a->z};
    NormaliseQuat(&r);
    *out = r;
}

// ---- Motion evaluation ----

int vxEvalVectorTrack(VxVector* out) {
    const void* keys;
    uint32_t count;
    VxMotionSlot* s = vxCurrentMotionSlot;
    if (!TakeTrack(&keys, &count)) return 0;
    s->vectorEval(keys, count, s->frame, out);
    return 1;
}

int vxEvalAngleTrack(VxAngle3* out) {
    const void* keys;
    uint32_t count;
    VxMotionSlot* s = vxCurrentMotionSlot;
    if (!TakeTrack(&keys, &count)) return 0;
    s->angleEval(keys, count, s->frame, out);
    return 1;
}

int vxEvalQuaternionTrack(VxMotionQuat* out) {
    const void* keys;
    uint32_t count;
    VxMotionSlot* s = vxCurrentMotionSlot;
    if (!TakeTrack(&keys, &count)) return 0;
    vxEvalQuaternionKeys(keys, count, s->frame, out);
    return 1;
}

int vxEvalScalarTrack(int32_t* out) {
    const void* keys;
    uint32_t count;
    VxMotionSlot* s = vxCurrentMotionSlot;
    if (!TakeTrack(&keys, &count)) return 0;
    vxEvalAngleKeys(keys, count, s->frame, out);
    return 1;
}

void vxSetMotion(const VxMotion* motion, float frame) {
    vxLoadMotionSlot(motion, frame);
    VxMotionSlot* s = vxCurrentMotionSlot;
    const uint16_t type = motion ? motion->type : 0;
    s->positionTrack = (type & kVxMotionPosition) ? vxEvalVectorTrack : nullptr;
    s->angleTrack = (type & kVxMotionAngles) ? vxEvalAngleTrack : nullptr;
    s->quaternionTrack = !(type & kVxMotionAngles) && (type & kVxMotionQuaternion) ? vxEvalQuaternionTrack : nullptr;
    s->scaleTrack = (type & kVxMotionScale) ? vxEvalVectorTrack : nullptr;
}

namespace {

int32_t OwnRotation(const VxObject* node, VxAngle3* angles, VxMotionQuat* quat) {
    if (node->flags & kVxNodeQuaternion) {
        quat->w = node->quatW();
        quat->x = node->quat[0];
        quat->y = node->quat[1];
        quat->z = node->quat[2];
        return kVxRotateQuat;
    }
    *angles = VxAngle3{node->ang[0], node->ang[1], node->ang[2]};
    return (node->flags & kVxNodeRotateYXZ) ? kVxRotateYXZ : kVxRotateZYX;
}

}  // namespace

int32_t vxEvalMotionNode(const VxObject* node, VxAngle3* angles, VxMotionQuat* quat, VxVector* pos, VxVector* scale) {
    VxMotionSlot* s = vxCurrentMotionSlot;
    *pos = VxVector{node->pos[0], node->pos[1], node->pos[2]};
    *scale = VxVector{node->scl[0], node->scl[1], node->scl[2]};
    if (node->flags & kVxNodeNoMotion) return OwnRotation(node, angles, quat);

    if (s->positionTrack) s->positionTrack(pos);
    int32_t code = -1;
    if (s->angleTrack) {
        if (s->angleTrack(angles)) code = (node->flags & kVxNodeRotateYXZ) ? kVxRotateYXZ : kVxRotateZYX;
    } else if (s->quaternionTrack) {
        if (s->quaternionTrack(quat)) code = kVxRotateQuat;
    }
    if (code < 0) code = OwnRotation(node, angles, quat);
    if (s->scaleTrack) s->scaleTrack(scale);
    NextNode(s);
    return code;
}

namespace {

void ApplyTransform(int32_t code, const VxAngle3& a, const VxMotionQuat& q, const VxVector& p, const VxVector& sc) {
    VxMatrix* top = vxMatrixStack.top;
    vxTranslate(top, p.x, p.y, p.z);
    if (code == kVxRotateZYX) {
        vxRotateZ(top, a.z);
        vxRotateY(top, a.y);
        vxRotateX(top, a.x);
    } else if (code == kVxRotateYXZ) {
        vxRotateY(top, a.y);
        vxRotateX(top, a.x);
        vxRotateZ(top, a.z);
    } else {
        const VxVector xyz{q.x, q.y, q.z};
        vxRotateQuaternion(&xyz, q.w);
    }
    vxScaleTop(sc.x, sc.y, sc.z);
}

VxMotionQuat Multiply(const VxMotionQuat& a, const VxMotionQuat& b) {
    return VxMotionQuat{a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                        a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

}  // namespace

void vxMotionNodeTransform(const VxObject* node) {
    VxAngle3 a{};
    VxMotionQuat q{1.0f, 0.0f, 0.0f, 0.0f};
    VxVector p, sc;
    const int32_t code = vxEvalMotionNode(node, &a, &q, &p, &sc);
    ApplyTransform(code, a, q, p, sc);
}

void vxAnglesToQuaternion(const VxAngle3* angles, int32_t code, VxMotionQuat* out) {
    auto axis = [](int32_t angle, int which) {
        const int32_t half = angle >> 1;
        const float s = vxSin(half), c = vxCos(half);
        VxMotionQuat q{c, 0.0f, 0.0f, 0.0f};
        (which == 0 ? q.x : which == 1 ? q.y : q.z) = s;
        return q;
    };
    const VxMotionQuat qx = axis(angles->x, 0), qy = axis(angles->y, 1), qz = axis(angles->z, 2);
    *out = code == kVxRotateYXZ ? Multiply(Multiply(qy, qx), qz) : Multiply(Multiply(qz, qy), qx);
}

// ---- Tree walks ----

namespace {

enum class NodeMode { Single, Blend };

void BlendedTransform(const VxObject* node) {
    VxAngle3 aa{}, ab{};
    VxMotionQuat qa{1, 0, 0, 0}, qb{1, 0, 0, 0};
    VxVector pa, pb, sa, sb;
    VxMotionSlot* saved = vxCurrentMotionSlot;
    vxCurrentMotionSlot = &vxSecondMotionSlot;
    const int32_t cb = vxEvalMotionNode(node, &ab, &qb, &pb, &sb);
    vxCurrentMotionSlot = &vxMainMotionSlot;
    const int32_t ca = vxEvalMotionNode(node, &aa, &qa, &pa, &sa);
    vxCurrentMotionSlot = saved;
    if (ca != kVxRotateQuat) vxAnglesToQuaternion(&aa, ca, &qa);
    if (cb != kVxRotateQuat) vxAnglesToQuaternion(&ab, cb, &qb);
    const float r = gBlendRatio, k = 1.0f - r;
    const VxVector p{k * pa.x + r * pb.x, k * pa.y + r * pb.y, k * pa.z + r * pb.z};
    const VxVector sc{k * sa.x + r * sb.x, k * sa.y + r * sb.y, k * sa.z + r * sb.z};
    VxMotionQuat q;
    vxQuaternionNlerp(&qb, &qa, &q, r);
    ApplyTransform(kVxRotateQuat, VxAngle3{}, q, p, sc);
}

// Pushes a copy of the top when the stack has room; false when full.
bool PushCopy() {
    VxMatrixStack& st = vxMatrixStack;
    if (st.top == nullptr || st.top >= st.end) return false;
    st.top[1] = st.top[0];
    ++st.top;
    return true;
}

// The level of one node: a pushed copy of the top, or, when the stack is full,
// the top itself, restored when the node is done so that the parent's matrix
// is not lost.
struct NodeLevel {
    NodeLevel() : pushed(PushCopy()) {
        if (!pushed && vxMatrixStack.top) keep = *vxMatrixStack.top;
    }
    ~NodeLevel() {
        if (pushed) {
            if (vxMatrixStack.top > vxMatrixStack.base) --vxMatrixStack.top;
        } else if (vxMatrixStack.top) {
            *vxMatrixStack.top = keep;
        }
    }
    bool pushed;
    VxMatrix keep;
};

void WalkTreeLevel(VxObject* node, NodeMode mode, int depth, VxTreeBudget& budget) {
    if (depth >= kVxTreeMaxDepth) return;
    for (; node != nullptr && budget.Take(); node = node->sibling) {
        const NodeLevel level;
        if (mode == NodeMode::Blend) BlendedTransform(node);
        else vxMotionNodeTransform(node);
        if (gCallNodeHook && vxMotionNodeHook) vxMotionNodeHook(node);
        if (node->model != nullptr && !(node->flags & kVxNodeNoDraw) && gModelCallback) gModelCallback(node->model);
        if (node->child) WalkTreeLevel(node->child, mode, depth + 1, budget);
    }
}

void WalkTree(VxObject* node, NodeMode mode) {
    VxTreeBudget budget;
    WalkTreeLevel(node, mode, 0, budget);
}

// ---- Shape morphing ----

float ReadShapeFloat(const float* p) {
    if (!gBigEndianShapeKeys) return *p;
    uint32_t w;
    std::memcpy(&w, p, 4);
    w = vxSwap32(w);
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

// One shape track of a node: the key pair around the frame and t.
struct ShapeTrack {
    const float* a = nullptr;
    const float* b = nullptr;
    float t = 0.0f;
    bool present = false;
};

ShapeTrack TakeShapeTrack(VxMotionSlot* s) {
    ShapeTrack tr;
    const int32_t index = s->trackIndex++;
    if (s->keyArrays == nullptr || uint32_t(index) * 4 >= s->pointerSize) return tr;
    const void* keys = s->keyArrays[index];
    const uint32_t count = s->keyCounts[index];
    const void *ka, *kb;
    if (!vxFindMotionKeys(keys, 8, count, s->frame, &ka, &kb, &tr.t)) return tr;
    tr.a = static_cast<const VxShapeKey*>(ka)->vertices;
    tr.b = static_cast<const VxShapeKey*>(kb)->vertices;
    tr.present = tr.a != nullptr && tr.b != nullptr;
    return tr;
}

// The vertex and normal tracks of the shape slot's current node; advances the slot.
void TakeShapeNode(VxMotionSlot* s, ShapeTrack* vertex, ShapeTrack* normal) {
    *vertex = ShapeTrack{};
    *normal = ShapeTrack{};
    if (s->type & kVxMotionVertexShape) *vertex = TakeShapeTrack(s);
    if (s->type & kVxMotionNormalShape) *normal = TakeShapeTrack(s);
    NextNode(s);
}

void Morph3(const ShapeTrack& tr, uint32_t index, const float* own, float* out) {
    if (!tr.present) {
        out[0] = own[0];
        out[1] = own[1];
        out[2] = own[2];
        return;
    }
    for (int c = 0; c < 3; ++c) {
        const float a = ReadShapeFloat(tr.a + size_t(index) * 3 + c);
        const float b = ReadShapeFloat(tr.b + size_t(index) * 3 + c);
        out[c] = (1.0f - tr.t) * a + tr.t * b;
    }
}

// Builds the morphed vertex list into the scratch buffer; false when it does
// not fit (the model is then drawn unchanged).
bool BuildMorph(const int32_t* vlist, const ShapeTrack (&vertex)[2], const ShapeTrack (&normal)[2], bool blended) {
    uint32_t at = 0;  // words
    uint32_t index = 0;
    for (;;) {
        if (at + 1 > kVxMorphBufferWords) return false;
        const uint32_t header = uint32_t(vlist[at]);
        if ((header & 0xFFu) == 0xFFu) {
            gMorphBuffer[at] = header;
            return true;
        }
        const uint32_t words = 1 + (header >> 16);
        if (at + words > kVxMorphBufferWords) return false;
        std::memcpy(&gMorphBuffer[at], &vlist[at], size_t(words) * 4);
        const uint32_t type = header & 0xFFu;
        const bool withPos = (type >= 34 && type <= 36) || (type >= 41 && type <= 44);
        if (withPos && words >= 2) {
            const bool withNormal = type >= 41;
            const bool extra = type == 35 || type == 36 || type >= 42;
            const uint32_t stride = 3 + (withNormal ? 3 : 0) + (extra ? 1 : 0);
            const uint32_t count = uint32_t(vlist[at + 1]) >> 16;
            const uint32_t room = (words - 2) / stride;
            const uint32_t n = count < room ? count : room;
            for (uint32_t v = 0; v < n; ++v, ++index) {
                const uint32_t w = at + 2 + v * stride;
                const float* own = reinterpret_cast<const float*>(&vlist[w]);
                float* out = reinterpret_cast<float*>(&gMorphBuffer[w]);
                for (int part = 0; part < (withNormal ? 2 : 1); ++part) {
                    const ShapeTrack* tr = part == 0 ? vertex : normal;
                    float pa[3];
                    Morph3(tr[0], index, own + part * 3, pa);
                    if (blended) {
                        float pb[3];
                        Morph3(tr[1], index, own + part * 3, pb);
                        for (int c = 0; c < 3; ++c) pa[c] = (1.0f - gBlendRatio) * pa[c] + gBlendRatio * pb[c];
                    }
                    std::memcpy(out + part * 3, pa, sizeof pa);
                }
            }
        }
        at += words;
    }
}

void DrawMorphed(VxObject* node, bool blended) {
    const bool drawn = node->model != nullptr && !(node->flags & kVxNodeNoDraw);
    if (node->flags & 0x80u) {  // not morphed: no shape record taken
        if (drawn && gModelCallback) gModelCallback(node->model);
        return;
    }
    ShapeTrack vertex[2], normal[2];
    TakeShapeNode(&vxMainShapeSlot, &vertex[0], &normal[0]);
    if (blended) TakeShapeNode(&vxSecondShapeSlot, &vertex[1], &normal[1]);
    if (!drawn || !gModelCallback) return;
    auto* model = node->chunkModel();
    const bool any = vertex[0].present || normal[0].present || (blended && (vertex[1].present || normal[1].present));
    if (!any || model->vlist == nullptr || !BuildMorph(model->vlist, vertex, normal, blended)) {
        gModelCallback(model);
        return;
    }
    int32_t* saved = model->vlist;
    model->vlist = reinterpret_cast<int32_t*>(gMorphBuffer);
    gModelCallback(model);
    model->vlist = saved;
}

void WalkShapeTreeLevel(VxObject* node, bool blended, int depth, VxTreeBudget& budget) {
    if (depth >= kVxTreeMaxDepth) return;
    for (; node != nullptr && budget.Take(); node = node->sibling) {
        const NodeLevel level;
        if (blended) BlendedTransform(node);
        else vxMotionNodeTransform(node);
        if (gCallNodeHook && vxMotionNodeHook) vxMotionNodeHook(node);
        DrawMorphed(node, blended);
        if (node->child) WalkShapeTreeLevel(node->child, blended, depth + 1, budget);
    }
}

void WalkShapeTree(VxObject* node, bool blended) {
    VxTreeBudget budget;
    WalkShapeTreeLevel(node, blended, 0, budget);
}

int DrawPreTransformed(void* model) { return vxDrawChunkModelPreTransformed(static_cast<VxChunkModel*>(model)); }
int RenderDirect(void* model) { return vxRenderChunkModel(static_cast<VxChunkModel*>(model)); }

void LoadBlend(const VxMotionBlend* blend, float ratio) {
    vxCurrentMotionSlot = &vxSecondMotionSlot;
    vxSetMotion(blend ? blend->motionB : nullptr, blend ? blend->frameB : 0.0f);
    vxCurrentMotionSlot = &vxMainMotionSlot;
    vxSetMotion(blend ? blend->motionA : nullptr, blend ? blend->frameA : 0.0f);
    gBlendRatio = ratio;
}

}  // namespace

void vxSetMotionModelCallback(VxModelCallback callback) { gModelCallback = callback; }

void vxDrawMotionTree(VxObject* node) { WalkTree(node, NodeMode::Single); }

void vxDrawMotionBlendTree(VxObject* node) { WalkTree(node, NodeMode::Blend); }

void vxDrawMotion(const VxMotion* motion, VxObject* object, float frame) {
    vxCurrentMotionSlot = &vxMainMotionSlot;
    vxSetMotion(motion, frame);
    gModelCallback = DrawPreTransformed;
    gCallNodeHook = true;
    vxDrawMotionTree(object);
}

void vxDrawMotionDirect(const VxMotion* motion, VxObject* object, float frame) {
    vxResetChunkDrawState();
    vxCurrentMotionSlot = &vxMainMotionSlot;
    vxSetMotion(motion, frame);
    gModelCallback = RenderDirect;
    gCallNodeHook = true;
    vxDrawMotionTree(object);
}

void vxDrawMotionBlend(const VxMotionBlend* blend, VxObject* object, float ratio, VxModelCallback callback) {
    LoadBlend(blend, ratio);
    gModelCallback = callback;
    gCallNodeHook = true;
    vxDrawMotionBlendTree(object);
}

namespace {

// The palette walks call the palette node hook in place of the motion node hook.
void PaletteWalk(VxObject* object, NodeMode mode) {
    // The batch starts empty with the mesh-list draw as its routine.
    vxResetMeshDrawState();
    vxClearMeshBatch(vxDrawMeshLists);
    gModelCallback = vxBatchMeshModel;
    VxNodeHook saved = vxMotionNodeHook;
    vxMotionNodeHook = vxPaletteNodeHook;
    gCallNodeHook = true;
    WalkTree(object, mode);
    vxMotionNodeHook = saved;
    if (vxMeshBatchCount() > 0) vxFlushMeshBatch(vxMeshBatchCount());
}

}  // namespace

void vxDrawMotionBlendPalette(const VxMotionBlend* blend, VxObject* object, float ratio) {
    LoadBlend(blend, ratio);
    PaletteWalk(object, NodeMode::Blend);
}

void vxDrawMotionPalette(const VxMotion* motion, VxObject* object, float frame) {
    vxCurrentMotionSlot = &vxMainMotionSlot;
    vxSetMotion(motion, frame);
    PaletteWalk(object, NodeMode::Single);
}

void vxDrawShapeMotion(const VxMotion* motion, const VxShapeMotion* shape, VxObject* object, float frame,
                       VxModelCallback callback, int32_t bigEndianKeys) {
    vxCurrentMotionSlot = &vxMainMotionSlot;
    vxSetMotion(motion, frame);
    gModelCallback = callback;
    if (shape == nullptr) {
        gCallNodeHook = true;
        vxDrawMotionTree(object);
        return;
    }
    gCallNodeHook = false;
    gBigEndianShapeKeys = bigEndianKeys != 0;
    vxSetShapeMotion(shape, frame);
    WalkShapeTree(object, false);
    gCallNodeHook = true;
}

void vxDrawShapeMotionHooked(const VxMotion* motion, const VxShapeMotion* shape, VxObject* object, float frame) {
    vxCurrentMotionSlot = &vxMainMotionSlot;
    vxSetMotion(motion, frame);
    gModelCallback = DrawPreTransformed;
    gCallNodeHook = true;
    if (shape == nullptr) {
        vxDrawMotionTree(object);
        return;
    }
    gBigEndianShapeKeys = true;
    vxSetShapeMotion(shape, frame);
    WalkShapeTree(object, false);
}

void vxDrawShapeMotionBlend(const VxMotionBlend* blend, const VxShapeMotionBlend* shapes, VxObject* object, float ratio,
                            VxModelCallback callback, int32_t bigEndianKeys) {
    LoadBlend(blend, ratio);
    gModelCallback = callback;
    if (shapes == nullptr) {
        gCallNodeHook = true;
        vxDrawMotionBlendTree(object);
        return;
    }
    gCallNodeHook = false;
    gBigEndianShapeKeys = bigEndianKeys != 0;
    vxLoadShapeSlot(&vxMainShapeSlot, shapes->shapeA, shapes->frameA);
    vxLoadShapeSlot(&vxSecondShapeSlot, shapes->shapeB, shapes->frameB);
    WalkShapeTree(object, true);
    gCallNodeHook = true;
}
