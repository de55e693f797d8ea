// The bungee vine and the pickable fruit of stages 3 and 4 (see bungee_vine.h).
#include "src/stg03/bungee_vine.h"

#include <cmath>
#include <cstdlib>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/object/o_carry.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/player_input.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stg03/launch_flight.h"
#include "src/stg03/stg03_data.h"
#include "src/stg03/vine_geometry.h"

const BungeeStageRules kBungeeStage3 = {400.0f, 120, {0.0f, -16.5f, -2.0f}};
const BungeeStageRules kBungeeStage4 = {100.0f, 0, {1.0f, -14.5f, 0.3f}};

namespace {

constexpr int32_t kBungeeFruitValue = 0x1800;
constexpr uint32_t kBungeeFruitFlags = 0x0C;
constexpr float kBungeePlainHalf = 2.0f;

// Models handed by tests or bound from the stage's data, per stage (3, 4).
struct BungeeModelBinding {
    VxChunkModel* models[kBungeeVineNodes];
    int32_t count;
    bool overridden;
};
BungeeModelBinding BungeeModels[2] = {};
VxTexlist* BungeeFruitTexlist[2] = {};
VxMeshModel* BungeeFruitModel[2] = {};
// The static chain each stage's vines were copied from (bound at a load).
VxObject* BungeeChains[2] = {};

int32_t BungeeStageIndex(int32_t stage) { return stage == 4 ? 1 : 0; }

// The piece model of the stage's data (a node over a chunk model lying in
// the data module), or null.
VxChunkModel* BungeeDataPiece() {
    VxObject* node = Stg03Node(Stg03Data::VinePiece);
    if (node == nullptr || node->model == nullptr || !InsideDataModule(node->model, sizeof(VxChunkModel)))
        return nullptr;
    return node->chunkModel();
}

VxObject* BungeeStaticChain(int32_t stage) {
    BungeeModelBinding& b = BungeeModels[BungeeStageIndex(stage)];
    if (!b.overridden) {
        VxChunkModel* piece = BungeeDataPiece();
        if (piece == nullptr) Stg03SayOnce("stg03: no vine piece model: the vines draw plain pieces\n");
        for (VxChunkModel*& m : b.models) m = piece;
        b.count = kBungeeVineNodes;
    }
    BungeeChains[BungeeStageIndex(stage)] = VineStaticChain(kBungeeVineChain, stage, b.models, b.count);
    return BungeeChains[BungeeStageIndex(stage)];
}

const BungeeStageRules& BungeeRules(const BungeeVineWork* w) { return w->stage == 4 ? kBungeeStage4 : kBungeeStage3; }

// The task's second spare word's bytes: 0 the kept TimeStopMask, 2 launched.
uint8_t* BungeeSpareBytes(Task* task) { return reinterpret_cast<uint8_t*>(&task->spare[1]); }

uint32_t BungeeHeldButtons(int32_t player) {
    return player >= 0 && player < kControlRecordCount ? ControlRecords[player].held : 0u;
}
uint32_t BungeePressedButtons(int32_t player) {
    return player >= 0 && player < kControlRecordCount ? ControlRecords[player].pressed : 0u;
}

void BungeeLoadFor(Task* task, int32_t stage) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    VxObject* chain = BungeeStaticChain(stage);
    const int32_t count = CountVineNodes(chain);
    // A failed allocation leaves the loader in place: it tries again next frame.
    auto* w = static_cast<BungeeVineWork*>(CallocTagged(1, sizeof(BungeeVineWork), __FILE__, __LINE__));
    if (w == nullptr) return;
    w->nodes = CopyVineChain(chain, count);
    if (w->nodes == nullptr) {
        FreeTagged(w, __FILE__, __LINE__);
        return;
    }
    w->nodeCount = count;
    w->stage = stage;
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    task->display = &BungeeVineDisplay;
    task->destructor = &BungeeVineDestructor;
    task->exec = &BungeeVineExec;
    o->action = 1;
    w->anchor = {o->pos.x, o->pos.y + kBungeeRise, o->pos.z};
    w->shownLength = o->scale.x;
    w->drop = kBungeeRise - o->scale.x;
    w->swaySpeedA = 0.001f;
    w->swaySpeedB = -0.001f;
    o->character = 0;
    o->spare = 0;
    w->grabTimer = BungeeRules(w).grabTimerAtLoad;
    if (task->setEntry != nullptr) task->setEntry->savedByte = 1;
}

void BungeeSway(BungeeVineWork* w) {
    w->swaySpeedA = std::fmin(std::fmax(w->swaySpeedA, -0.2f), 0.2f);
    w->swaySpeedB = std::fmin(std::fmax(w->swaySpeedB, -0.2f), 0.2f);
    w->swayA += w->swaySpeedA;
    w->swayB += w->swaySpeedB;
    if (w->swayA * w->swayA + w->swayB * w->swayB > 0.2f) {
        w->swaySpeedA = w->swaySpeedA * 0.99f - w->swayA * 0.002f;
        w->swaySpeedB = w->swaySpeedB * 0.99f - w->swayB * 0.002f;
    } else {
        w->swaySpeedA -= w->swayA * 0.002f;
        w->swaySpeedB -= w->swayB * 0.002f;
    }
    w->swayA = std::fmin(std::fmax(w->swayA, -5.0f), 5.0f);
    w->swayB = std::fmin(std::fmax(w->swayB, -5.0f), 5.0f);
}

void BungeeDrop(ObjectWork* o, BungeeVineWork* w, bool held) {
    if (w->stage == 4) {
        w->drop += w->dropSpeed;
        return;
    }
    if (held) {
        const uint32_t owner = SoundOwnerKey(o);
        if (w->dropSpeed < -2.0f) PlaySoundEffectTimed(kBungeeSoundUp, owner, 1, 0, 5);
        if (w->dropSpeed > 2.0f) PlaySoundEffectTimed(kBungeeSoundDown, owner, 1, 0, 5);
    }
    if (w->framesHeld >= kBungeeHoldFrames) w->drop += w->dropSpeed;
    else if (held) w->dropSpeed = 0.0f;
    if (held && w->dropSpeed > -4.0f && w->dropSpeed < 0.0f) w->dropSpeed = -4.0f;
}

void BungeeSnap(ObjectWork* o, BungeeVineWork* w, bool held, int32_t holder) {
    if (w->stage == 3) {
        if (o->spare == 0) {
            const bool jumpHeld = held && (BungeeHeldButtons(holder) & kBungeeJumpButton) != 0;
            const bool early = held && !jumpHeld && w->drop > kBungeeSnapDrop && w->dropSpeed > 0.0f;
            const bool full = !early && (!held || jumpHeld) && w->drop > kBungeeRise && w->dropSpeed > 0.0f;
            if (early || full) {
                if (early) w->dropSpeed = -0.3f * std::fabs(w->dropSpeed);
                else {
                    w->drop = kBungeeRise;
                    w->dropSpeed = 0.0f;
                }
                o->character = 1;
                o->spare = 1;
                PlaySoundEffect(kBungeeSoundSnap, 0, 1, 0);
                if (held) Vibrate(holder, 18, 0, 4);
            }
        } else if (w->drop > kBungeeRise && w->dropSpeed > 0.0f) {
            w->drop = kBungeeRise;
            w->dropSpeed = 0.0f;
        }
    } else if (o->spare < 3) {
        if (w->drop > kBungeeRise) {
            w->drop = kBungeeRise;
            w->dropSpeed = 0.0f;
            if (o->character == 0) o->character = 1;
            ++o->spare;
        }
    } else if (w->drop > kBungeeRise - o->scale.z) {
        w->drop = kBungeeRise - o->scale.z;
        w->dropSpeed = 0.0f;
    }
    if (o->character != 0) {
        if (w->drop < 2450.0f - o->scale.z) {
            w->drop = 2450.0f - o->scale.z;
            w->dropSpeed = w->grabTimer > 0 ? w->dropSpeed * -0.7f : -w->dropSpeed;
        }
    } else if (w->drop < kBungeeRise - o->scale.x) {
        w->drop = kBungeeRise - o->scale.x;
        w->dropSpeed = -w->dropSpeed;
    }
}

void BungeeShape(Task* task, ObjectWork* o, BungeeVineWork* w) {
    if (o->character != 0 && w->drop < kBungeeRise - o->scale.z) {
        w->shownLength = o->scale.z;
        w->overStretch = kBungeeRise - o->scale.z - w->drop;
    } else {
        w->shownLength = kBungeeRise - w->drop;
        w->overStretch = 0.0f;
    }
    const float wave = 90.0f * vxSin(VineDegrees(w->overStretch * 0.6f));
    BendVineChain(w->nodes, BungeeChains[BungeeStageIndex(w->stage)], w->swayA, w->swayB, w->swaySpeedA, w->swaySpeedB,
                  wave);
    const VxVector root = {w->anchor.x, w->anchor.y + w->shownLength, w->anchor.z};
    SolveVineTip(task, root, w->nodes, w->nodeCount - 1, &w->tip, &w->tipAngleA, &w->tipAngleB);
}

// Places the holder at the hold offset below the tip; stage 3 counts the
// frames held (when `counting`) and picks the hold motion; stage 4 picks it
// by snap state.
void BungeeHold(ObjectWork* o, BungeeVineWork* w, int32_t holder, bool counting) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, w->tip.x, w->tip.y, w->tip.z);
    vxRotateZ(&m, -w->tipAngleB);
    vxRotateX(&m, w->tipAngleA + 0x8000);
    vxRotateY(&m, o->ang.y);
    VxVector at;
    vxTransformPoint(&m, &at, &BungeeRules(w).holdOffset);
    SetPlayerPosition(holder, at.x, at.y, at.z);
    if (w->stage == 3) {
        if (counting) {
            const int32_t before = w->framesHeld++;
            if (before > kBungeeHoldFrames) {
                const bool jump = (BungeeHeldButtons(holder) & kBungeeJumpButton) != 0;
                RequestPlayerAction(holder, kBungeeActionHang, jump ? kBungeeMotionJump : kBungeeMotionHang);
            }
            if (w->framesHeld == kBungeeHoldFrames) w->dropSpeed = kBungeeStage3HeldSpeed;
        }
    } else if (o->character == 1) {
        if (w->dropSpeed <= -4.0f) {
            RequestPlayerAction(holder, kBungeeActionHang, kBungeeMotionJump);
            o->character = 2;
        } else {
            RequestPlayerAction(holder, kBungeeActionHang, kBungeeMotionHang);
        }
    } else if (o->character == 2) {
        if (w->dropSpeed <= -0.6f) o->character = 1;
        RequestPlayerAction(holder, kBungeeActionHang, kBungeeMotionJump);
    }
    if (ObjectWork* p = PlayerObjectWorks[holder]) {
        p->ang.x = w->tipAngleA + 0x8000;
        p->ang.y = 0x8000 - o->ang.y;
        p->ang.z = -w->tipAngleB;
    }
}

// The release test while held; true when the holder was let go.
bool BungeeRelease(Task* task, ObjectWork* o, BungeeVineWork* w, int32_t holder) {
    bool released = false;
    if (w->stage == 3) {
        const PlayerWork* pw = PlayerWorks[holder];
        if (o->character != 0 && w->drop <= kBungeeRise - o->scale.z) {
            RequestPlayerAction(holder, kBungeeActionRelease, 0);
            if (const ObjectWork* p = PlayerObjectWorks[holder]) CreateVantuJump(&p->pos, holder);
            Vibrate(holder, 15, 0, 4);
            BungeeSpareBytes(task)[2] = 1;
            released = true;
        } else if ((pw != nullptr && (pw->status & kPlayerStatusMissed) != 0) || StageEnded == 1) {
            RequestPlayerAction(holder, kBungeeActionRelease, 0);
            released = true;
        }
    } else {
        const bool press = w->dropSpeed <= 0.6f && (BungeePressedButtons(holder) & kBungeeJumpButton) != 0;
        const bool spring = (w->dropSpeed > 0.2f || w->overStretch > 0.0f) && o->spare >= 2;
        if (press || spring) {
            VxVector v = {float(int16_t(o->ang.z)) * 0.1f, std::fabs(w->dropSpeed) + o->scale.y, 0.0f};
            VxMatrix m;
            vxIdentityMatrix(&m);
            if (o->ang.y != 0) vxRotateY(&m, o->ang.y);
            vxTransformVector(&v, &v, &m);
            const float speed = VecLength(v);
            RequestPlayerAction(holder, kBungeeActionRelease, 0);
            // A zero launch vector has no direction: it pushes nobody.
            if (speed > 0.0f) {
                const VxVector direction = VecScale(v, 1.0f / speed);
                LaunchPlayerAlong(holder, &direction, speed);
            }
            released = true;
        }
    }
    if (released) {
        w->grabTimer = 0;
        w->dropSpeed *= -0.8f;
    }
    return released;
}

void BungeeGrab(Task* task, ObjectWork* o, BungeeVineWork* w) {
    const int32_t player = FindPlayerAtPoint(&w->tip, BungeeRules(w).grabRadiusSquared);
    if (player < 0) return;
    if (w->grabTimer < kBungeeGrabWait) {
        if (w->stage == 3) w->grabTimer = 0;
        return;
    }
    VxVector v = {0.0f, 0.0f, 0.0f};
    if (PlayerVelocityWork* pv = PlayerVelocityWorks[player]) v = PlayerVelocityOf(pv)->velocity;
    VxMatrix m;
    vxIdentityMatrix(&m);
    if (o->ang.y != 0) vxRotateY(&m, -o->ang.y);
    vxTransformVector(&v, &v, &m);
    v.y = 0.0f;
    if (std::sqrt(v.x * v.x + v.z * v.z) < 0.0005f) {
        v.x = (crt::Rand01() - 0.5f) * 0.001f;
        v.z = (crt::Rand01() - 0.5f) * 0.001f;
    }
    w->swaySpeedA = v.x;
    w->swaySpeedB = v.z;
    w->grabTimer = -1;
    o->nextAction = uint8_t(player);
    RequestPlayerAction(player, kBungeeActionHang, kBungeeMotionGrab);
    if (w->stage == 3) {
        w->framesHeld = 0;
        BungeeSpareBytes(task)[0] = TimeStopMask;
        Vibrate(player, 15, 2, 2);
    } else {
        w->dropSpeed = 2.0f;
    }
}

bool BungeeUsesStandIns(const BungeeVineWork* w) {
    return w->nodes != nullptr && w->nodes[0].model.get() == VineStandInModel();
}

}  // namespace

BungeeVineWork* BungeeVineWorkOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<BungeeVineWork*>(task->userWork) : nullptr;
}

void BungeeVineLoad(Task* task) { BungeeLoadFor(task, 3); }
void BungeeVineLoadStage4(Task* task) { BungeeLoadFor(task, 4); }

void BungeeVineExec(Task* task) {
    BungeeVineWork* w = BungeeVineWorkOf(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (task->setEntry != nullptr && task->setEntry->savedByte == 0) {
        task->exec = &FreeTask;
        return;
    }
    if (IsPlayerNearPoint(&o->pos, kBungeeNearRadius) == 0) return;
    uint8_t* spare = BungeeSpareBytes(task);
    const bool stage3 = w->stage == 3;
    const bool running = !stage3 || TimeStopMask == 0 || spare[0] != 0;
    bool held = w->grabTimer < 0;
    const int32_t holder = held ? int32_t(o->nextAction) : -1;
    if (held && (holder > 1 || PlayerObjectWorks[holder] == nullptr)) {
        // The holder has gone: the vine is let go.
        w->grabTimer = 0;
        held = false;
    }
    if (running) {
        BungeeSway(w);
        BungeeDrop(o, w, held);
        BungeeSnap(o, w, held, holder);
        BungeeShape(task, o, w);
    }
    if (held) {
        BungeeHold(o, w, holder, running);
        if (running) {
            BungeeRelease(task, o, w, holder);
            if (w->grabTimer < 0) w->dropSpeed += 0.2f;
        }
    }
    if (running) w->dropSpeed -= w->drop * (o->character != 0 ? 0.00014f : 0.000014f);
    if (w->grabTimer >= 0) BungeeGrab(task, o, w);
    if (stage3) {
        if (TimeStopMask == 0) spare[0] = 0;
        if (w->grabTimer >= 0 && TimeStopMask == 0 && w->grabTimer < kBungeeGrabWait) ++w->grabTimer;
        if (o->character != 0 && w->grabTimer >= 0 && spare[2] != 0) task->exec = &FreeTask;
    } else if (w->grabTimer >= 0 && w->grabTimer < kBungeeGrabWait) {
        ++w->grabTimer;
    }
}

void BungeeVineDisplay(Task* task) {
    const BungeeVineWork* w = BungeeVineWorkOf(task);
    if (w == nullptr || task->objectWork == nullptr || w->nodes == nullptr) return;
    const ObjectWork* o = task->objectWork;
    if (IsPlayerNearPoint(&o->pos, kBungeeNearRadius) == 0) return;
    if (VxTexlist* list = Stg03Texlist(Stg03Data::VineTexlist, 1)) vxSetTexlist(list);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, w->anchor.x, w->anchor.y + w->shownLength, w->anchor.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    vxRotateZ(m, -0x4000);
    if (BungeeUsesStandIns(w)) {
        // Without the stage's pieces: a plain box at every piece of the chain.
        for (int32_t i = 0; i < w->nodeCount; ++i) {
            ApplyVineNodes(m, &w->nodes[i], 1);
            if (w->nodes[i].model != nullptr) DrawSceneryPlainBox(kBungeePlainHalf);
        }
    } else {
        vxResetChunkDrawState();
        vxWalkObjectTree(w->nodes, &vxChunkNodeCallback);
    }
    vxPopMatrix();
}

void BungeeVineDestructor(Task* task) {
    BungeeVineWork* w = BungeeVineWorkOf(task);
    if (w == nullptr) return;
    FreeVineChain(w->nodes);
    w->nodes = nullptr;
    FreeTagged(w, __FILE__, __LINE__);
    task->userWork = nullptr;
}

void SetBungeeVineModels(int32_t stage, VxChunkModel* const* models, int32_t count) {
    BungeeModelBinding& b = BungeeModels[BungeeStageIndex(stage)];
    b = {};
    if (models == nullptr) return;
    b.overridden = true;
    b.count = count < kBungeeVineNodes ? (count < 0 ? 0 : count) : kBungeeVineNodes;
    for (int32_t i = 0; i < b.count; ++i) b.models[i] = models[i];
}

void SetPickableFruitData(int32_t stage, VxTexlist* texlist, VxMeshModel* model) {
    BungeeFruitTexlist[BungeeStageIndex(stage)] = texlist;
    BungeeFruitModel[BungeeStageIndex(stage)] = model;
}

namespace {
void BungeeFruitLoadFor(Task* task, int32_t stage) {
    const int32_t s = BungeeStageIndex(stage);
    VxTexlist* list =
        BungeeFruitTexlist[s] != nullptr ? BungeeFruitTexlist[s] : Stg03Texlist(Stg03Data::FruitTexlist, 2);
    VxMeshModel* model = BungeeFruitModel[s] != nullptr ? BungeeFruitModel[s] : Stg03Mesh(Stg03Data::FruitModel);
    SetupPickableObject(task, list, model, kBungeeFruitValue, kBungeeFruitFlags);
}
}  // namespace

void PickableFruitLoad(Task* task) { BungeeFruitLoadFor(task, 3); }
void PickableFruitLoadStage4(Task* task) { BungeeFruitLoadFor(task, 4); }

void BendVineChain(VxObject* nodes, const VxObject* chain, float swayA, float swayB, float swaySpeedA, float swaySpeedB,
                   float w) {
    if (nodes == nullptr || chain == nullptr) return;
    const int32_t firstY = VineDegrees(swayB * 0.3f) / 3;
    const int32_t firstZ = VineDegrees(swayA * 0.3f) / 3;
    for (int32_t i = 0; i < 3; ++i) {
        nodes[i].flags &= ~uint32_t(kVxNodeNoRotate);
        nodes[i].pos[0] = chain[i].pos[0] * 1.0f;
        nodes[i].ang[1] = firstY;
        nodes[i].ang[2] = firstZ;
    }
    const int32_t b = VineDegrees(swaySpeedA * 14.0f);
    const int32_t c = VineDegrees(swaySpeedB * 14.0f);
    int32_t previous = 0;  // o(k - 1)
    int32_t k = 1;
    for (; 16384 - 862 * (k - 1) > 6 && k <= 19; ++k) {
        const float wave = vxSin(16384 - 862 * (k - 1)) * vxSin(8192 * (k - 1)) * w * -kDegreesToAngleF;
        const int32_t o = c - crt::FloatToInt(wave);
        VxObject& node = nodes[2 + k];
        node.flags &= ~uint32_t(kVxNodeNoRotate);
        node.ang[0] = 0;
        node.ang[1] = c + o - previous;
        node.ang[2] = b;
        previous = o;
    }
    VxObject& last = nodes[2 + k - 1];
    if (last.child != nullptr) {
        VxObject& end = nodes[2 + k];
        end.ang[0] = 0;
        end.ang[1] = -(3 * firstY + previous);
        end.ang[2] = -(3 * firstZ);
    }
}

void Stg04RegisterMotions(const StageMotionList* list) { InstallStageMotions(list); }
