#include "src/event/event_attach.h"

#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "src/event/event_scene.h"
#include "src/kernel/mode.h"

const int32_t EventAttachmentConditions[kEventAttachments] = {0,  3,  4,  2,  16, 18, 10, 10, 12,
                                                              12, 11, 13, 25, 26, 27, -2, -2, -2};
EventAttachmentState EventAttachments[kEventAttachments] = {};

namespace {

const EventAttachmentRecord* gAttachRecords = nullptr;  // null: the playback scene's

const EventAttachmentRecord* AttachRecords() {
    if (gAttachRecords != nullptr) return gAttachRecords;
    const EventSceneFile* file = PlaybackScene();
    return file != nullptr ? static_cast<const EventAttachmentRecord*>(file->attachments.get()) : nullptr;
}

bool Shown(int32_t record) {
    const int32_t condition = EventAttachmentConditions[record];
    if (condition == -2) return true;
    if (condition < 0 || size_t(condition) >= StoryStateBlockSize) return false;
    return StoryStateBlock[condition] != 0;
}

// The attached tree at its captured matrix. A push the full stack refuses
// draws in the top's slot, which is put back afterwards.
void DrawAttached(VxObject* tree, const VxMatrix& at) {
    const bool pushed = vxPushMatrix() != 0;
    VxMatrix keep;
    if (!pushed) keep = *vxCurrentMatrix();
    *vxCurrentMatrix() = at;
    tree->pos[0] = tree->pos[1] = tree->pos[2] = 0.0f;
    tree->ang[0] = tree->ang[1] = tree->ang[2] = 0;
    vxResetChunkDrawState();
    vxWalkObjectTree(tree, vxChunkNodeCallback);
    if (pushed) vxPopMatrix();
    else *vxCurrentMatrix() = keep;
}

}  // namespace

void SetEventAttachmentRecords(const EventAttachmentRecord* records) { gAttachRecords = records; }

void ClearAttachmentCapture() {
    for (EventAttachmentState& s : EventAttachments) s.visible[0] = s.visible[1] = 0;
    vxSetMotionNodeHook(nullptr);
}

void SelectAttachmentCallback(const VxObject* tree) {
    const EventAttachmentRecord* records = AttachRecords();
    if (records == nullptr || tree == nullptr) return;
    for (int32_t i = 0; i < kEventAttachments; ++i) {
        if (records[i].owner.get() == tree) {
            vxSetMotionNodeHook(&CaptureAttachmentNodes);
            return;
        }
    }
}

void CaptureAttachmentNodes(VxObject* node) {
    const EventAttachmentRecord* records = AttachRecords();
    const VxMatrix* top = vxCurrentMatrix();
    if (records == nullptr || node == nullptr || top == nullptr) return;
    for (int32_t i = 0; i < kEventAttachments; ++i) {
        const VxObject* nodes[2] = {records[i].nodeA.get(), records[i].nodeB.get()};
        for (int32_t k = 0; k < 2; ++k) {
            if (nodes[k] != node) continue;
            EventAttachments[i].matrix[k] = *top;
            EventAttachments[i].visible[k] = 1;
        }
    }
}

void DrawAttachmentObjects() {
    const EventAttachmentRecord* records = AttachRecords();
    if (records == nullptr || vxCurrentMatrix() == nullptr) return;
    for (int32_t i = 0; i < kEventAttachments; ++i) {
        VxObject* trees[2] = {records[i].treeA.get(), records[i].treeB.get()};
        for (int32_t k = 0; k < 2; ++k) {
            if (EventAttachments[i].visible[k] == 0 || !Shown(i) || trees[k] == nullptr) continue;
            DrawAttached(trees[k], EventAttachments[i].matrix[k]);
        }
    }
}
