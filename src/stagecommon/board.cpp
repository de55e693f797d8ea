// The board's looks and main display: see board.h.
#include "src/stagecommon/board.h"

#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/land.h"
#include "src/player/player.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/traffic.h"

namespace {

const BoardLook* gBoardLooks[kBoardLookCount] = {};

// A look from the data: the record, its tree (a sound node tree), its
// texture list and every motion record inside the module's image.
bool BoardLookSound(const BoardLook* look) {
    if (!InsideDataModule(look, sizeof(BoardLook))) return false;
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    if (look->tree == nullptr || !InsideDataModule(look->tree, sizeof(VxObject)) ||
        LandCheckNodeTree(look->tree, base, size, false) == 0)
        return false;
    if (look->texlist != nullptr && !InsideDataModule(look->texlist, sizeof(VxTexlist))) return false;
    for (const VxMotion* m : look->motions) {
        if (m == nullptr) continue;
        if (!InsideDataModule(m, sizeof(VxMotion)) || m->frameCount == 0 || !InsideDataModule(m->nodeData, 8))
            return false;
    }
    return true;
}

// The rider's character kind (-1 without one).
int32_t BoardRiderKind(int32_t player) {
    const PlayerWork* w = player >= 0 && player < kPlayerSlotCount ? PlayerWorks[player] : nullptr;
    return w != nullptr ? w->kind : -1;
}

}  // namespace

uint32_t TakeBoardLooks(const BoardLook* const (&looks)[kBoardLookCount], bool checked) {
    uint32_t refused = 0;
    for (int i = 0; i < kBoardLookCount; ++i) {
        const BoardLook* look = looks[i];
        if (look != nullptr && checked && !BoardLookSound(look)) {
            look = nullptr;
            refused |= 1u << i;
        }
        gBoardLooks[i] = look;
    }
    return refused;
}

void ForgetBoardLooks() {
    for (const BoardLook*& look : gBoardLooks) look = nullptr;
}

BoardLookKind BoardLookKindFor(bool twoPlayer, int32_t characterKind) {
    if (!twoPlayer) return BoardLookKind::Default;
    switch (characterKind) {
        case 1: return BoardLookKind::Kind1;
        case 8: return BoardLookKind::Kind8;
        case 12: return BoardLookKind::Kind12;
        default: return BoardLookKind::Other;
    }
}

const BoardLook* BoardLookFor(bool twoPlayer, int32_t characterKind) {
    const BoardLook* look = gBoardLooks[static_cast<int>(BoardLookKindFor(twoPlayer, characterKind))];
    return look != nullptr ? look : gBoardLooks[0];
}

int32_t BoardRider(const Task* task) { return task->objectWork->nextAction & 1; }

void DrawBoardPose(const Task* task) {
    const int32_t p = BoardRider(task);
    const BoardLook* look = BoardLookFor(TwoPlayerMode != 0, BoardRiderKind(p));
    if (look == nullptr) {
        DrawCarBox(kPlainBoardHalfWidth, kPlainBoardHalfHeight, kPlainBoardHalfLength, kPlainBoardColour, 0xFFFFFFFFu);
        return;
    }
    if (look->texlist != nullptr) vxSetTexlist(look->texlist);
    const PlayerWork* work = PlayerWorks[p];
    const auto motionOf = [look](int32_t number) -> const VxMotion* {
        if (number < kBoardMotionFirst || number > kBoardMotionLast) return nullptr;
        return look->motions[number - kBoardMotionFirst];
    };
    if (task->objectWork->action == 1 && work != nullptr) {
        const PlayerMotionControl& c = work->motion;
        const VxMotion* current = motionOf(c.current);
        if (c.state == 2) {
            // Blending: the motion left at its frame and the one entered at
            // its start frame, in the rider's ratio.
            const VxMotion* previous = motionOf(c.previous);
            if (previous != nullptr && current != nullptr) {
                const VxMotionBlend blend{previous, current, c.previousFrame, c.blendStartFrame};
                vxDrawMotionBlendPalette(&blend, look->tree, c.frame);
                return;
            }
            if (current == nullptr) current = previous;
            if (current != nullptr) {
                vxDrawMotionPalette(current, look->tree, c.blendStartFrame);
                return;
            }
        } else if (current != nullptr) {
            vxDrawMotionPalette(current, look->tree, c.frame);
            return;
        }
    }
    vxDrawMeshObject(look->tree);
}

bool PushBoardMatrix(const Task* task) {
    const ObjectWork* o = task->objectWork;
    if (vxPushMatrix() == 0) return false;
    VxMatrix* m = vxCurrentMatrix();
    // The order a rider's model is turned in (Z, X, then Y).
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateX(m, o->ang.x);
    vxRotateY(m, o->ang.y);
    return true;
}

void BoardMainDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (PlayerObjectWorks[BoardRider(task)] == nullptr) return;
    if (!PushBoardMatrix(task)) return;
    DrawBoardPose(task);
    vxPopMatrix();
    VxDrawFlags &= ~kBoardDrawFlags;
}
