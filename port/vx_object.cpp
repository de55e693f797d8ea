// Object-tree walks, chunk and mesh model entry points and the mesh batch.
#include "port/vx_object.h"

#include "port/vx_chunk.h"
#include "port/vx_dlist.h"
#include "port/vx_mesh.h"
#include "port/vx_state.h"
#include "port/vx_view.h"

uint32_t VxDrawFlags = 0;
VxNodeHook vxMotionNodeHook = nullptr;
VxNodeHook vxPaletteNodeHook = nullptr;
void (*vxMeshBatchFlushObserver)(int count) = nullptr;

float VxObject::quatW() const { return reinterpret_cast<const VxObjectQ*>(this)->w; }

namespace {

VxMatrix gChunkSaved;
VxMatrix gMeshSaved;

VxMeshBatchEntry gBatch[kVxMeshBatchSize];
int gBatchCount = 0;
VxMeshDrawRoutine gBatchRoutine = nullptr;

// One node's transforms on the current matrix.
void ApplyNode(const VxObject* node, const VxMatrix* saved) {
    const uint32_t f = node->flags;
    if (!(f & kVxNodeNoTranslate)) vxTranslate(vxMatrixStack.top, node->pos[0], node->pos[1], node->pos[2]);
    if (!(f & kVxNodeNoRotate)) {
        if (f & kVxNodeCopyRotation) {
            VxMatrix* m = vxMatrixStack.top;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) m->m[r][c] = saved->m[r][c];
        } else if (f & kVxNodeQuaternion) {
            const VxVector xyz{node->quat[0], node->quat[1], node->quat[2]};
            vxRotateQuaternion(&xyz, node->quatW());
        } else {
            const VxAngle3 a{node->ang[0], node->ang[1], node->ang[2]};
            vxRotateAngle3(&a, static_cast<int>(f & kVxNodeRotateYXZ));
        }
    }
    if (!(f & kVxNodeNoScale)) vxScaleTop(node->scl[0], node->scl[1], node->scl[2]);
}

// The walk shared by the chunk and mesh trees. With useResult the 0x100 rule
// applies (chunk walk only).
void Walk(VxObject* node, VxModelCallback callback, VxMatrix* saved, bool useResult, int depth, VxTreeBudget& budget) {
    if (depth >= kVxTreeMaxDepth) return;
    for (; node && budget.Take(); node = node->sibling) {
        const uint32_t f = node->flags;
        if (f & kVxNodeSaveMatrix) *saved = *vxMatrixStack.top;
        if ((f & kVxNodeNoTransform) == kVxNodeNoTransform) {
            int result = 0;
            if (!(f & kVxNodeNoDraw)) result = callback(node->model);
            if (!(f & kVxNodeNoChildren) && !(useResult && (f & kVxNodeHideOnCull) && result != 0))
                Walk(node->child, callback, saved, useResult, depth + 1, budget);
            continue;
        }
        // A refused push (stack full) draws in the parent's slot; that slot
        // is restored afterwards instead of popping the parent.
        const bool pushed = vxPushMatrix() != 0;
        VxMatrix keep;
        if (!pushed) keep = *vxMatrixStack.top;
        ApplyNode(node, saved);
        int result = 0;
        if (!(f & kVxNodeNoDraw)) result = callback(node->model);
        if (!(f & kVxNodeNoChildren) && !(useResult && (f & kVxNodeHideOnCull) && result != 0))
            Walk(node->child, callback, saved, useResult, depth + 1, budget);
        if (pushed) vxPopMatrix();
        else *vxMatrixStack.top = keep;
    }
}

bool Culled(const VxChunkModel* model) {
    return (VxDrawFlags & kVxDrawCull) && model->r > 0.0f && vxIsModelCulled(model);
}

}  // namespace

void vxWalkObjectTree(VxObject* object, VxModelCallback callback) {
    VxTreeBudget budget;
    Walk(object, callback, &gChunkSaved, true, 0, budget);
}
void vxWalkMeshObjectTree(VxObject* object, VxModelCallback callback) {
    VxTreeBudget budget;
    Walk(object, callback, &gMeshSaved, false, 0, budget);
}
VxMatrix* vxChunkWalkSavedMatrix() { return &gChunkSaved; }
VxMatrix* vxMeshWalkSavedMatrix() { return &gMeshSaved; }

// ---------------------------------------------------------------- chunk models

int vxDrawChunkModel(VxChunkModel* model) {
    if (!model || Culled(model)) return 0;
    vxResetChunkDrawState();
    vxSetChunkWorldPath(true);
    vxRenderChunkModel(model);
    vxSetChunkWorldPath(false);
    return 0;
}

int vxDrawChunkModelPreTransformed(VxChunkModel* model) {
    vxDrawChunkModelPreTransformedCull(model);
    return 0;
}

int vxDrawChunkModelPreTransformedCull(VxChunkModel* model) {
    if (!model) return 0;
    if (Culled(model)) return 1;
    vxResetChunkDrawState();
    vxSetChunkWorldPath(false);
    vxRenderChunkModel(model);
    return 0;
}

int vxChunkNodeCallback(void* m) {
    auto* model = static_cast<VxChunkModel*>(m);
    if (!model) return 0;
    if (Culled(model)) return -1;
    vxSetChunkWorldPath(false);
    vxRenderChunkModel(model);
    return 0;
}

void vxDrawChunkObject(VxObject* object) {
    vxResetChunkDrawState();
    vxWalkObjectTree(object, vxChunkNodeCallback);
}

// ---------------------------------------------------------------- mesh batch

void vxEnvMapMatrixFor(const VxMatrix* current, VxMatrix* out) {
    VxMatrix inv, n;
    vxInvertMatrixTo(current, &inv);
    vxTransposeRotationTo(&n, &inv);
    // A x N with A = [[-0.5,0,0,0],[0,-0.5,0,0],[0,0,0,0]], then B x (A x N)
    // with B = [[1,0,0,0.5],[0,1,0,0.5],[0,0,1,1]].
    VxMatrix an{};
    for (int c = 0; c < 4; ++c) {
        an.m[0][c] = -0.5f * n.m[0][c];
        an.m[1][c] = -0.5f * n.m[1][c];
        an.m[2][c] = 0.0f;
    }
    *out = an;
    out->m[0][3] += 0.5f;
    out->m[1][3] += 0.5f;
    out->m[2][3] += 1.0f;
}

void vxClearMeshBatch(VxMeshDrawRoutine routine) {
    gBatchCount = 0;
    gBatchRoutine = routine;
}

int vxMeshBatchCount() { return gBatchCount; }

int vxBatchMeshModel(void* m) {
    auto* model = static_cast<VxMeshModel*>(m);
    if (!model) return 1;
    const int n = gBatchCount;
    vxLoadPosMatrix(vxMatrixStack.top, 3 * n);
    gBatch[n].world = *vxMatrixStack.top;
    vxEnvMapMatrixFor(vxMatrixStack.top, &gBatch[n].envMap);
    gBatch[n].model = model;
    gBatchCount = n + 1;
    if (gBatchCount == kVxMeshBatchSize) {
        vxFlushMeshBatch(kVxMeshBatchSize);
        gBatchCount = 0;
    }
    return 1;
}

void vxFlushMeshBatch(int count) {
    if (count > kVxMeshBatchSize) count = kVxMeshBatchSize;
    if (vxMeshBatchFlushObserver) vxMeshBatchFlushObserver(count);
    for (int i = 0; i < count; ++i) {
        vxLoadMatrixId(3 * i);
        vxMatrixTo4x4(&gBatch[i].envMap, &vxMatrixMemory[14]);
        if (gBatchRoutine) gBatchRoutine(gBatch[i].model);
    }
    VxDrawFlags &= ~kVxDrawEnvMatrixSet;
    vxLoadMatrixId(0);
}

void vxDrawMeshObject(VxObject* object) {
    vxResetMeshDrawState();
    vxClearMeshBatch(vxDrawMeshLists);
    vxWalkMeshObjectTree(object, vxBatchMeshModel);
    if (gBatchCount > 0) {
        vxFlushMeshBatch(gBatchCount);
        gBatchCount = 0;
    }
}

VxNodeHook vxSetMotionNodeHook(VxNodeHook hook) {
    vxMotionNodeHook = hook;
    return hook;
}
