// Stage 3's collapsing cliff: see cliff.h.
#include "src/stg03/cliff.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/ef_particles.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stg03/jungle_trees.h"

const CliffTiming kCliffTimingFirst[kCliffPieces] = {
    {0.0f, -1980.0f, -1.30f, 0},  {0.0f, -1810.0f, -1.25f, 0}, {0.0f, -1620.0f, -1.12f, 0},
    {0.0f, -1270.0f, -1.10f, 16}, {0.0f, -400.0f, -1.20f, 48}, {0.0f, -340.0f, -1.01f, 144},
};
const CliffTiming kCliffTimingSecond[kCliffPieces] = {
    {0.0f, -400.0f, -0.45f, 0},   {0.0f, -370.0f, -0.30f, 52},  {0.0f, -330.0f, -0.27f, 64},
    {0.0f, -300.0f, -0.24f, 128}, {0.0f, -260.0f, -0.28f, 352}, {0.0f, -180.0f, -0.24f, 400},
};
const CliffTiming kCliffTimingThird[kCliffPieces] = {
    {0.0f, -1980.0f, -1.75f, 0},  {0.0f, -1810.0f, -1.15f, 22}, {0.0f, -1620.0f, -1.08f, 48},
    {0.0f, -1270.0f, -1.00f, 64}, {0.0f, -400.0f, -1.10f, 128}, {0.0f, -340.0f, -0.91f, 176},
};

namespace {

constexpr uint32_t kCliffDrawBits = 0x2400u;
constexpr uint32_t kCliffMovingLand = 0x08000001u;
constexpr float kCliffNearMargin = 32.0f;
constexpr float kCliffSoundRise = 500.0f;
constexpr float kCliffDustHeight = 500.0f, kCliffDustDrop = 10.0f;
constexpr int32_t kCliffShakeSound = 0x5, kCliffSinkSound = 0x8;
constexpr uint8_t kCliffMissionThird = 4;
constexpr float kCliffPlainHalf = 40.0f;
constexpr uint32_t kCliffPlainColour = 0xFF6A5A48u;
constexpr float kCliffDegrees = 3.14159265f / 180.0f;

constexpr Stg03Data kCliffSolids[kCliffPieces] = {
    Stg03Data::CliffPiece0Solid, Stg03Data::CliffPiece1Solid, Stg03Data::CliffPiece2Solid,
    Stg03Data::CliffPiece3Solid, Stg03Data::CliffPiece4Solid, Stg03Data::CliffPiece5Solid,
};
constexpr Stg03Data kCliffTrees[kCliffPieces] = {
    Stg03Data::CliffPiece0Tree, Stg03Data::CliffPiece1Tree, Stg03Data::CliffPiece2Tree,
    Stg03Data::CliffPiece3Tree, Stg03Data::CliffPiece4Tree, Stg03Data::CliffPiece5Tree,
};
constexpr Stg03Data kCliffTexlists[kCliffPieces] = {
    Stg03Data::CliffPiece0Texlist, Stg03Data::CliffPiece1Texlist, Stg03Data::CliffPiece2Texlist,
    Stg03Data::CliffPiece3Texlist, Stg03Data::CliffPiece4Texlist, Stg03Data::CliffPiece5Texlist,
};

float CliffRand() { return crt::Rand01(); }
float CliffSinDegrees(float degrees) { return std::sin(degrees * kCliffDegrees); }

int32_t CliffIndexOf(const Task* piece) {
    const uint8_t i = piece->objectWork->character;
    return i < kCliffPieces ? i : kCliffPieces - 1;
}

// The piece's offset and own y angle: its collision object's node, or none.
struct CliffPose {
    VxVector pos;
    int32_t angY;
};
CliffPose CliffPieceOffset(int32_t index) {
    if (const VxObject* solid = JungleSolid(kCliffSolids[index]))
        return {{solid->pos[0], solid->pos[1], solid->pos[2]}, solid->ang[1]};
    return {{0.0f, 0.0f, 0.0f}, 0};
}

// Where the piece stands now: the placement, sunk by depth + wobble, plus
// its offset turned by the placement's y angle; turned by its own angle
// plus the placement's.
CliffPose CliffPiecePose(const ObjectWork* o, int32_t index, float sink) {
    const CliffPose offset = CliffPieceOffset(index);
    VxMatrix m;
    vxIdentityMatrix(&m);
    if (o->ang.y != 0) vxRotateY(&m, o->ang.y);
    VxVector turned;
    vxMatrixTransform(&m, &turned, &offset.pos, 1);
    return {{o->pos.x + turned.x, o->pos.y + sink + turned.y, o->pos.z + turned.z}, offset.angY + o->ang.y};
}

// The draw tree's root mesh model (null without one).
const VxMeshModel* CliffRootMesh(int32_t index) {
    const VxObject* root = Stg03MeshNode(kCliffTrees[index]);
    return root != nullptr ? root->meshModel() : nullptr;
}

// Calls `each` with every root vertex at a model height of 500 or more,
// placed like the piece (`pose`) and 10 lower.
template <class Each>
void CliffDustPoints(int32_t index, const CliffPose& pose, Each each) {
    const VxMeshModel* model = CliffRootMesh(index);
    if (model == nullptr || model->attrs == nullptr) return;
    const bool supplied = Stg03DataOverride[int(kCliffTrees[index])] != nullptr;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, pose.pos.x, pose.pos.y, pose.pos.z);
    if (pose.angY != 0) vxRotateY(&m, pose.angY);
    constexpr int kCliffMostSets = 64;
    const VxMeshAttr* a = model->attrs;
    for (int set = 0; set < kCliffMostSets; ++set, ++a) {
        if (!supplied && !InsideDataModule(a, sizeof *a)) return;
        if (a->attr == kVxMeshAttrEnd) return;
        if (a->attr != kVxMeshAttrPosition) continue;
        if (a->compSize < 12 || a->data == nullptr) return;
        if (!supplied && !InsideDataModule(a->data, a->arraySize)) return;
        const auto* bytes = static_cast<const uint8_t*>(a->data);
        for (uint32_t at = 0; at + 12 <= a->arraySize; at += a->compSize) {
            VxVector v;
            std::memcpy(&v, bytes + at, sizeof v);
            if (!(v.y >= kCliffDustHeight)) continue;
            VxVector w;
            vxMatrixTransform(&m, &w, &v, 0);
            w.y -= kCliffDustDrop;
            each(w);
        }
        return;
    }
}

// The shake's first frame: a puff at every high vertex.
void CliffShakeDust(int32_t index, const CliffPose& pose, float change) {
    CliffDustPoints(index, pose, [change](const VxVector& at) {
        const float r1 = CliffRand(), r2 = CliffRand(), r3 = CliffRand(), r4 = CliffRand();
        const VxVector v = {0.1f * r1, 0.1f * r2 + 0.02f + change, 0.1f * r3};
        SpawnSmokePuff(&at, &v, 18.0f + 3.0f * r4);
    });
}

// While sinking: at most one particle at each high vertex.
void CliffSinkDust(int32_t index, const CliffPose& pose, float change) {
    CliffDustPoints(index, pose, [change](const VxVector& at) {
        if (CliffRand() < 0.01f) {
            const float r1 = CliffRand(), r2 = CliffRand(), r3 = CliffRand(), r4 = CliffRand();
            const VxVector v = {0.01f * r1, 0.01f * r2 + change, 0.01f * r3};
            SpawnSmokePuff(&at, &v, 6.0f + 0.4f * r4);
        } else if (CliffRand() < 0.06f) {
            const float r1 = CliffRand(), r2 = CliffRand(), r3 = CliffRand();
            const VxVector v = {(r1 - 0.5f) * 1.5f, change, (r2 - 0.5f) * 1.5f};
            SpawnFallingDebris(&at, &v, 1.5f + 2.0f * r3);
        }
    });
}

void CliffRumble(const ObjectWork* o) {
    for (int32_t p = 0; p < 2; ++p) {
        const ObjectWork* player = PlayerObjectWorks[p];
        if (player == nullptr) continue;
        const float dx = player->pos.x - o->pos.x, dz = player->pos.z - o->pos.z;
        if (!(dx * dx + dz * dz < kCliffRumbleReach * kCliffRumbleReach)) continue;
        if (player->pos.x < kCliffRumbleMinX || player->pos.x > kCliffRumbleMaxX) continue;
        Vibrate(p, 15, 1, 1);
    }
}

// Frees the children (their destructors give their nodes back) and the
// record, clearing the slot.
void CliffRelease(Task* task) {
    FreeTaskWhenChildless(task);
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
}

}  // namespace

CliffWork* CliffWorkOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<CliffWork*>(task->userWork) : nullptr;
}

const CliffTiming* CliffTimingOf(const Task* cliff) {
    const ObjectWork* o = cliff != nullptr ? cliff->objectWork : nullptr;
    if (o != nullptr && (o->ang.x & 1) != 0) return kCliffTimingSecond;
    if (MissionNumber == kCliffMissionThird) return kCliffTimingThird;
    return kCliffTimingFirst;
}

void CliffLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, kCliffRangeSquared) != 0) return;
    // Without memory for the record or a piece the loader tries again next
    // frame.
    auto* w = static_cast<CliffWork*>(CallocTagged(1, sizeof(CliffWork), __FILE__, __LINE__));
    if (w == nullptr) return;
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    for (int32_t i = 0; i < kCliffPieces; ++i) {
        Task* piece = CreateChildTask(kTaskWorkObject | kTaskWorkAux, &CliffPieceLoad, task);
        if (piece == nullptr) {
            CliffRelease(task);
            return;
        }
        piece->objectWork->character = uint8_t(i);
    }
    task->exec = &CliffExec;
    task->destructor = &CliffDestructor;
    task->objectWork->action = 0;
    task->objectWork->spare = 0;
    if (task->setEntry != nullptr) task->setEntry->savedByte = 1;
}

void CliffExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, kCliffRangeSquared) != 0) return;
    if (task->setEntry != nullptr && task->setEntry->savedByte == 0) {
        task->exec = &FreeTask;
        return;
    }
    ObjectWork* o = task->objectWork;
    if (o->action == 0) {
        const VxVector point = {o->pos.x, o->pos.y + kCliffTriggerHeight + kCliffTimingSecond[0].heightOffset,
                                o->pos.z};
        if (IsPlayerNearPoint(&point, std::fabs(o->scale.x)) != 0) o->action = 1;
        return;
    }
    if (TimeStopMask != 0) return;
    if (o->spare < 0xFFFFu) ++o->spare;
    if (StageFrameCounter % kCliffRumbleEvery == 0 && o->nextAction != kCliffAllLanded) CliffRumble(o);
}

void CliffDestructor(Task* task) {
    if (task == nullptr) return;
    CliffRelease(task);
}

void CliffPieceLoad(Task* task) {
    Task* parent = task != nullptr ? task->parent : nullptr;
    CliffWork* w = CliffWorkOf(parent);
    if (w == nullptr || task->objectWork == nullptr || parent->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    const ObjectWork* p = parent->objectWork;
    task->display = &CliffPieceDisplay;
    task->exec = &CliffPieceExec;
    task->destructor = &CliffPieceDestructor;
    o->pos = p->pos;
    o->ang = p->ang;
    const int32_t index = CliffIndexOf(task);
    const CliffTiming& row = CliffTimingOf(parent)[index];
    w->drop[index] = {row.heightOffset, 0.0f, 0.0f, 0};
    o->scale.y = row.heightOffset;  // the sink (depth + wobble) last placed
    LandObjectNode* node = JungleTakeLand(JungleSolid(kCliffSolids[index]), 0x3u);
    if (node != nullptr) {
        const CliffPose pose = CliffPiecePose(p, index, row.heightOffset);
        node->node.pos[0] = pose.pos.x;
        node->node.pos[1] = pose.pos.y;
        node->node.pos[2] = pose.pos.z;
        node->node.ang[1] = pose.angY;
        node = JungleEnterLand(task, node, kCliffMovingLand | JungleSizeClass(LandModelRadius(&node->node)));
    }
    w->land[index] = node;
}

void CliffPieceExec(Task* task) {
    Task* parent = task != nullptr ? task->parent : nullptr;
    CliffWork* w = CliffWorkOf(parent);
    if (w == nullptr || task->objectWork == nullptr || parent->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    ObjectWork* p = parent->objectWork;
    const int32_t index = CliffIndexOf(task);
    const CliffTiming& row = CliffTimingOf(parent)[index];
    CliffDrop& d = w->drop[index];
    const uint8_t bit = uint8_t(1u << index);
    const bool active = TimeStopMask == 0 && int32_t(p->spare) > row.delay;
    bool shakeDust = false, sinkDust = false;
    if (active) {
        ++d.frame;
        if (d.frame <= kCliffShakeFrames) {
            const float f = float(d.frame) / float(kCliffShakeFrames);
            const float amplitude = f * 1.5f <= 1.0f ? 4.0f * CliffSinDegrees(f * 1.5f * 90.0f + 90.0f) : 0.0f;
            d.wobble = CliffSinDegrees(float(d.frame) * 40.0f) * amplitude;
            shakeDust = d.frame == 1;
        } else {
            const bool resting = (p->nextAction & bit) != 0;
            d.depth += d.speed;
            if (d.depth < row.restDepth) {
                d.depth = row.restDepth;
                p->nextAction |= bit;
            }
            d.speed += 0.003f * row.speedLimit;
            if (d.speed < row.speedLimit) d.speed = row.speedLimit;
            d.wobble = CliffSinDegrees(float(d.frame - kCliffShakeFrames) * 48.0f) * 0.18f;
            sinkDust = !resting;
        }
    }
    // The piece and its solid where the drop puts them; riders follow.
    // The change is the solid's own (placed the same way both times), so that
    // riders move with it exactly.
    const float sink = d.depth + d.wobble;
    const CliffPose pose = CliffPiecePose(p, index, sink);
    const float change = pose.pos.y - CliffPiecePose(p, index, o->scale.y).pos.y;
    o->scale.y = sink;
    LandObjectNode* node = w->land[index];
    if (node != nullptr) {
        node->node.pos[0] = pose.pos.x;
        node->node.pos[1] = pose.pos.y;
        node->node.pos[2] = pose.pos.z;
    }
    JungleWriteRide(task, change);
    if (active) {
        const VxVector above = {pose.pos.x, pose.pos.y + kCliffSoundRise, pose.pos.z};
        if (d.frame == 2) PlaySoundEffectAt(&above, kCliffShakeSound, 0, 0, 50);
        if (shakeDust) CliffShakeDust(index, pose, change);
        if (d.frame > kCliffShakeFrames && (p->nextAction & bit) == 0)
            PlaySoundEffectTimedAt(SoundOwnerKey(o), &above, kCliffSinkSound, 1, 30, 30);
        if (sinkDust) CliffSinkDust(index, pose, change);
    }
    if (node == nullptr) return;
    const LandCollisionModel* model = LandModelOf(&node->node);
    const VxVector centre =
        JunglePointZYX(pose.pos, {node->node.ang[0], node->node.ang[1], node->node.ang[2]}, model->centre);
    JungleMarkNear(o, centre, model->radius + kCliffNearMargin);
}

void CliffPieceDisplay(Task* task) {
    Task* parent = task != nullptr ? task->parent : nullptr;
    const CliffWork* w = CliffWorkOf(parent);
    if (w == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const int32_t index = CliffIndexOf(task);
    const CliffDrop& d = w->drop[index];
    JungleSetTexlist(kCliffTexlists[index]);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y + d.depth + d.wobble, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    const VxObject* root = Stg03MeshNode(kCliffTrees[index]);
    if (root == nullptr) {
        // A plain block at the solid's offset stands in.
        const CliffPose offset = CliffPieceOffset(index);
        vxTranslate(m, offset.pos.x, offset.pos.y - kCliffPlainHalf, offset.pos.z);
        DrawCarBox(kCliffPlainHalf, kCliffPlainHalf, kCliffPlainHalf, kCliffPlainColour, 0xFFFFFFFFu);
        vxPopMatrix();
        return;
    }
    vxTranslate(m, root->pos[0], root->pos[1], root->pos[2]);
    if (root->ang[2] != 0) vxRotateZ(m, root->ang[2]);
    if (root->ang[1] != 0) vxRotateY(m, root->ang[1]);
    if (root->ang[0] != 0) vxRotateX(m, root->ang[0]);
    VxDrawFlags |= kCliffDrawBits;
    epDrawModel(root->meshModel());
    VxDrawFlags &= ~kCliffDrawBits;
    // The root's further parts, each under its own offset and turns.
    const bool supplied = Stg03DataOverride[int(kCliffTrees[index])] != nullptr;
    uint32_t left = kVxTreeMaxNodes;
    for (const VxObject* part = root->child.get(); part != nullptr && left-- > 0; part = part->sibling.get()) {
        if (!supplied && !InsideDataModule(part, sizeof *part)) break;
        VxMeshModel* model = part->meshModel();
        if (model == nullptr || (!supplied && !InsideDataModule(model, sizeof *model))) continue;
        if (vxPushMatrix() == 0) break;
        VxMatrix* pm = vxCurrentMatrix();
        vxTranslate(pm, part->pos[0], part->pos[1], part->pos[2]);
        if (part->ang[2] != 0) vxRotateZ(pm, part->ang[2]);
        if (part->ang[1] != 0) vxRotateY(pm, part->ang[1]);
        if (part->ang[0] != 0) vxRotateX(pm, part->ang[0]);
        epDrawModel(model);
        vxPopMatrix();
    }
    vxPopMatrix();
}

void CliffPieceDestructor(Task* task) {
    Task* parent = task != nullptr ? task->parent : nullptr;
    CliffWork* w = CliffWorkOf(parent);
    if (w == nullptr || task->objectWork == nullptr) return;
    const int32_t index = CliffIndexOf(task);
    LandObjectNode* node = w->land[index];
    w->land[index] = nullptr;
    JungleDropLand(task, node);
}
