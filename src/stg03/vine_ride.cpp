// The riding vines' shared rider handling (see vine_ride.h).
#include "src/stg03/vine_ride.h"

#include <cmath>

#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/stage_data.h"

#include "src/kernel/sequence.h"
#include "src/kernel/world_freeze.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/player_service.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stg03/stg03_data.h"
#include "src/stg03/vine_geometry.h"

namespace {

// Half size of the plain box a vine piece without its model stands as.
constexpr float kRideVinePlainHalf = 2.0f;

}  // namespace

uint8_t VineSpareByte(Task* task, int word, int index) { return uint8_t(TaskSpareWord32(task, word) >> (8 * index)); }

void SetVineSpareByte(Task* task, int word, int index, uint8_t value) {
    uint32_t& w = TaskSpareWord32(task, word);
    const uint32_t shift = uint32_t(8 * index);
    w = (w & ~(0xFFu << shift)) | (uint32_t(value) << shift);
}

bool VineMotionRuns(Task* task, int word) {
    if (TimeStopMask == 0) SetVineSpareByte(task, word, 0, 0);
    return VineSpareByte(task, word, 0) != 0 || TimeStopMask == 0;
}

bool VineSlotGone(const Task* task) { return task->setEntry != nullptr && task->setEntry->savedByte == 0; }

void MarkVineSlot(Task* task) {
    if (task->setEntry != nullptr) task->setEntry->savedByte = 1;
}

bool VineRiderForcedOff(int32_t player) {
    if (StageEnded == 1) return true;
    if (player < 0 || player >= kPlayerSlotCount) return false;
    const PlayerWork* work = PlayerWorks[player];
    return work != nullptr && (work->status & kPlayerStatusMissed) != 0;
}

float VinePlayerSpeed(int32_t player) {
    if (player < 0 || player >= kPlayerSlotCount || PlayerVelocityWorks[player] == nullptr) return 0.0f;
    const VxVector& v = PlayerVelocityOf(PlayerVelocityWorks[player])->velocity;
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

VxVector VineHoldPoint(const VxVector& tip, int32_t angleA, int32_t angleB, int32_t turnY, const VxVector& offset) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, tip.x, tip.y, tip.z);
    if (angleB != 0) vxRotateZ(&m, -angleB);
    if (int32_t(angleA + 0x8000) != 0) vxRotateX(&m, angleA + 0x8000);
    if (turnY != 0) vxRotateY(&m, turnY);
    VxVector out{};
    vxTransformPoint(&m, &out, &offset);
    return out;
}

void PlaceVineRider(int32_t player, const VxVector& at, int32_t angleX, int32_t angleY, int32_t angleZ) {
    SetPlayerPosition(player, at.x, at.y, at.z);
    if (player < 0 || player >= kPlayerSlotCount || PlayerObjectWorks[player] == nullptr) return;
    PlayerObjectWorks[player]->ang = {angleX, angleY, angleZ};
}

VxVector VineTurnY(const VxVector& v, int32_t angle) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    if (angle != 0) vxRotateY(&m, angle);
    VxVector out{};
    vxTransformVector(&v, &out, &m);
    return out;
}

VxObject* RideVineStaticChain(const VineChainShape& shape, int32_t stage) {
    VxChunkModel* piece = nullptr;
    VxObject* node = Stg03Node(Stg03Data::VinePiece);
    if (node != nullptr && node->model != nullptr && InsideDataModule(node->model.get(), sizeof(VxChunkModel)))
        piece = node->chunkModel();
    if (piece == nullptr) Stg03SayOnce("stg03: no vine piece model: the riding vines draw plain pieces\n");
    VxChunkModel* models[kLoopingVineNodes];
    for (VxChunkModel*& m : models) m = piece;
    const int32_t count = shape.count < kLoopingVineNodes ? shape.count : kLoopingVineNodes;
    return VineStaticChain(shape, stage, models, count);
}

void DrawRideVineChain(VxObject* nodes, int32_t count) {
    if (nodes == nullptr || count < 1) return;
    if (VxTexlist* list = Stg03Texlist(Stg03Data::VineTexlist, 1)) vxSetTexlist(list);
    if (nodes[0].model.get() != VineStandInModel()) {
        vxResetChunkDrawState();
        vxWalkObjectTree(nodes, &vxChunkNodeCallback);
        return;
    }
    // Without the stage's pieces: a plain box at every piece of the chain.
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    for (int32_t i = 0; i < count; ++i) {
        ApplyVineNodes(m, &nodes[i], 1);
        if (nodes[i].model != nullptr) DrawSceneryPlainBox(kRideVinePlainHalf);
    }
    vxPopMatrix();
}
