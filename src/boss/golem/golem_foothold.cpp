// The ring of footholds: see golem_foothold.h.
#include "src/boss/golem/golem_foothold.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_mesh.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/vx_texlist.h"
#include "src/boss/golem/golem.h"
#include "src/boss/golem/golem_sub.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/land/landcoll.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/traffic.h"
#include "src/kernel/say_once.h"

Task* GolemFootholds[12] = {};
uint8_t StageLostFlag = 0;
const FootholdLook* FootholdLookOverride = nullptr;

namespace {

constexpr const char* kFootholdSource = "golem_foothold";
constexpr uint8_t kNoRequest = 0xFF;
constexpr uint32_t kFootholdSolid = 0x1u;
constexpr uint32_t kFootholdDrawControl = 0x2400u;
constexpr uint32_t kPieceDrawControl = 0x800u;
constexpr float kLightRadius = 87.0f;
constexpr float kPlainHalfWidth = 45.0f;
constexpr float kPlainHalfHeight = 10.0f;
constexpr uint32_t kPlainEvenColour = 0xFF8C7B5Au;
constexpr uint32_t kPlainOddColour = 0xFF6E6A60u;
constexpr uint32_t kPlainPieceColour = 0xFF8C7B5Au;

int gVariant = 0;
FootholdLook gLook{};

// The child that holds the second land object.
struct FootholdChildWork {
    LandObjectNode* land;
};

int32_t SectorOf(const Task* task) { return static_cast<int32_t>(task->spare[0]); }

// The number of nodes a walk of the tree meets (children and siblings), or 0
// when it holds more than `limit` or leaves the data module.
uint32_t TreeNodeCount(const VxObject* tree, uint32_t limit) {
    if (tree == nullptr) return 0;
    constexpr uint32_t kStack = 256;
    const VxObject* stack[kStack];
    uint32_t depth = 0, nodes = 0;
    stack[depth++] = tree;
    while (depth > 0) {
        const VxObject* n = stack[--depth];
        if (++nodes > limit || !InsideDataModule(n, sizeof *n)) return 0;
        for (const VxObject* next : {n->sibling, n->child}) {
            if (next == nullptr) continue;
            if (depth >= kStack) return 0;
            stack[depth++] = next;
        }
    }
    return nodes;
}

// Whether drawing the trees with the crumble motion reads only inside the data
// module: the motion keeps one record of key-array pointers and key counts
// per node the walk meets, and the keys those point to; its frame count sets
// how long a foothold settles.
bool CrumbleMotionFits(const VxMotion* motion, std::initializer_list<const VxObject*> trees) {
    constexpr uint32_t kMaxNodes = 256;
    constexpr uint32_t kMaxFrames = 1u << 16;
    if (motion == nullptr || !InsideDataModule(motion, sizeof *motion)) return false;
    if (motion->frameCount == 0 || motion->frameCount > kMaxFrames) return false;
    uint32_t nodes = 0;
    for (const VxObject* tree : trees) {
        if (tree == nullptr) continue;
        const uint32_t n = TreeNodeCount(tree, kMaxNodes);
        if (n == 0) return false;
        nodes = std::max(nodes, n);
    }
    return MotionKeysInsideDataModule(motion, nodes);
}

void TakeFootholdLook(int variant) {
    if (FootholdLookOverride != nullptr) {
        gLook = *FootholdLookOverride;
        return;
    }
    gLook.mesh = FindStageModelNode(GolemDataName(GolemData::FootholdMesh, variant));
    gLook.collision = FindStageModelNode(GolemDataName(GolemData::FootholdCollision, variant));
    gLook.collision2 = FindStageModelNode(GolemDataName(GolemData::FootholdCollision2, variant));
    gLook.crumbleEven = FindStageModelNode(GolemDataName(GolemData::FootholdCrumbleEven, variant));
    gLook.crumbleOdd = FindStageModelNode(GolemDataName(GolemData::FootholdCrumbleOdd, variant));
    gLook.crumbleMotion =
        static_cast<const VxMotion*>(FindStageData(GolemDataName(GolemData::FootholdCrumbleMotion, variant)));
    gLook.pieces = FindStageModelNode(GolemDataName(GolemData::FootholdPieces, variant));
    gLook.texlistEven = static_cast<VxTexlist*>(FindStageData(GolemDataName(GolemData::FootholdTexlistEven, variant)));
    gLook.texlistOdd = static_cast<VxTexlist*>(FindStageData(GolemDataName(GolemData::FootholdTexlistOdd, variant)));
    if (gLook.crumbleMotion != nullptr &&
        !CrumbleMotionFits(gLook.crumbleMotion, {gLook.crumbleEven, gLook.crumbleOdd})) {
        static bool saidMotion = false;
        SayOnce(saidMotion, "golem footholds: the crumble motion does not fit its models; they sink whole\n");
        gLook.crumbleMotion = nullptr;
    }
    if (gLook.collision != nullptr && LandModelOf(gLook.collision) == nullptr) gLook.collision = nullptr;
    if (gLook.collision2 != nullptr && LandModelOf(gLook.collision2) == nullptr) gLook.collision2 = nullptr;
    static bool said = false;
    if (gLook.mesh == nullptr || gLook.crumbleEven == nullptr || gLook.crumbleOdd == nullptr ||
        gLook.crumbleMotion == nullptr || gLook.pieces == nullptr || gLook.collision == nullptr)
        SayOnce(said, "golem footholds: models missing; they draw as plain blocks\n");
}

// A pool node copied from the template (its low flag bits and links cleared),
// or a bare node without one. Null when the pool is full.
LandObjectNode* TakeLandNode(const VxObject* templ, const VxVector& pos, int32_t yaw) {
    LandObjectNode* n = AllocLandObject();
    if (n == nullptr) return nullptr;
    n->node = templ != nullptr ? *templ : VxObject{};
    n->node.flags &= ~7u;
    n->node.child = nullptr;
    n->node.sibling = nullptr;
    n->user = 0;
    n->node.pos[0] = pos.x;
    n->node.pos[1] = pos.y;
    n->node.pos[2] = pos.z;
    n->node.ang[0] = 0;
    n->node.ang[1] = yaw;
    n->node.ang[2] = 0;
    n->node.scl[0] = n->node.scl[1] = n->node.scl[2] = 1.0f;
    return n;
}

void ListLandNode(Task* owner, LandObjectNode* n) {
    const LandCollisionModel* m = n != nullptr ? LandModelOf(&n->node) : nullptr;
    if (m == nullptr) return;
    if (AddDynamicCollision(GetLandRadiusClass(m->radius) | kFootholdSolid, owner, &n->node) != kLandDynamicMax)
        n->user = 1;
}

void ReleaseLandNode(Task* owner, LandObjectNode* n) {
    if (n == nullptr) return;
    if (n->user != 0) RemoveDynamicCollision(owner, &n->node);
    FreeLandObject(n);
}

// The solid follows the pose; a moved solid's cached triangles are dropped so
// that the land rebuilds them where it now stands.
void FollowPose(LandObjectNode* n, const ObjectWork* o) {
    if (n == nullptr) return;
    if (n->node.pos[0] != o->pos.x || n->node.pos[1] != o->pos.y || n->node.pos[2] != o->pos.z ||
        n->node.ang[0] != o->ang.x || n->node.ang[1] != o->ang.y || n->node.ang[2] != o->ang.z)
        LandForgetCachedObject(&n->node);
    n->node.pos[0] = o->pos.x;
    n->node.pos[1] = o->pos.y;
    n->node.pos[2] = o->pos.z;
    n->node.ang[0] = o->ang.x;
    n->node.ang[1] = o->ang.y;
    n->node.ang[2] = o->ang.z;
}

void SetNear(ObjectWork* o, bool enabled, float radius) {
    if (enabled && IsPlayerNearPoint(&o->pos, radius) != 0)
        o->flags = static_cast<uint16_t>(o->flags | kFootholdNearFlag);
    else o->flags = static_cast<uint16_t>(o->flags & ~kFootholdNearFlag);
}

void StartWobble(AshibaWork* w) {
    w->wobble = {0.0f, 0.0f, 0.0f};
    w->wobbleSpeed = {0.1f, 1.0f, 0.2f};
    w->tilt[0] = 0x40;
    w->tilt[1] = 0;
    w->tilt[2] = 0x20;
    w->wobbleFrames = 0;
}

void FootholdChildExec(Task* task) {
    if (ObjectFreezeFlag != 0) return;
    auto* c = TaskUserWorkAs<FootholdChildWork>(task);
    Task* parent = task->parent;
    if (c == nullptr || parent == nullptr || parent->objectWork == nullptr) return;
    const AshibaWork* pw = FootholdWorkOf(parent);
    task->objectWork->pos = parent->objectWork->pos;
    task->objectWork->ang = parent->objectWork->ang;
    FollowPose(c->land, task->objectWork);
    SetNear(task->objectWork, pw != nullptr && pw->collisionEnabled != 0, kFootholdChildNearRadius);
}

void FootholdChildDestructor(Task* task) {
    auto* c = TaskUserWorkAs<FootholdChildWork>(task);
    if (c == nullptr) return;
    ReleaseLandNode(task, c->land);
    c->land = nullptr;
}

void FootholdDestructor(Task* task) {
    AshibaWork* w = FootholdWorkOf(task);
    if (w != nullptr) {
        ReleaseLandNode(task, w->land);
        w->land = nullptr;
        FreeTagged(w, kFootholdSource, __LINE__);
        task->userWork = nullptr;
    }
    for (Task*& t : GolemFootholds)
        if (t == task) t = nullptr;
}

void Break(Task* task, AshibaWork* w) {
    CreateBrokenParts(gLook.pieces, task->objectWork->pos, task->objectWork->ang.y);
    w->collisionEnabled = 0;
    w->fade = 0.0f;
    w->level = 3;
    task->objectWork->action = kFootholdBroken;
    task->objectWork->nextAction = kNoRequest;
}

float DistanceToPlayer0(const VxVector& at) {
    const ObjectWork* p = PlayerObjectWorks[0];
    if (p == nullptr) return 0.0f;
    const float dx = p->pos.x - at.x, dy = p->pos.y - at.y, dz = p->pos.z - at.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float CrumbleLastFrame() {
    if (gLook.crumbleMotion != nullptr && gLook.crumbleMotion->frameCount > 0)
        return static_cast<float>(gLook.crumbleMotion->frameCount) - 1.0f;
    return 59.0f;
}

void RunAction(Task* task, AshibaWork* w) {
    ObjectWork* o = task->objectWork;
    switch (o->action) {
        case kFootholdWobbling: {
            float* off = &w->wobble.x;
            float* spd = &w->wobbleSpeed.x;
            for (int i = 0; i < 3; ++i) {
                off[i] += spd[i];
                spd[i] = spd[i] * 0.9f - off[i] * 1.99f;
            }
            if (++w->wobbleFrames > kFootholdWobbleFrames) {
                w->wobble = {0.0f, 0.0f, 0.0f};
                w->wobbleSpeed = {0.0f, 0.0f, 0.0f};
                w->crumbleFrame = 0.0f;
                o->nextAction = kFootholdSinking;
                const int32_t effect = gVariant != 0 ? 10 : 11;
                PlaySoundEffect(effect, SoundOwnerKey(task), 0, 25);
            }
            break;
        }
        case kFootholdSinking:
            w->speed = (w->speed - 0.08f) * 0.997f;
            o->pos.y += w->speed;
            w->crumbleFrame = std::min(w->crumbleFrame + 1.0f, kFootholdCrumbleSinkFrames);
            if (o->pos.y <= w->targetHeight) {
                const float d = DistanceToPlayer0(o->pos);
                RequestCameraShake(2, d > 1.0f ? 100.0f / d : 100.0f);
                w->crumbleFrame = kFootholdCrumbleSinkFrames;
                o->pos.y = w->targetHeight;
                o->action = kFootholdSettling;
            }
            break;
        case kFootholdSettling:
            if (w->crumbleFrame < CrumbleLastFrame()) {
                w->crumbleFrame += 1.0f;
            } else {
                o->action = kFootholdStanding;
                w->wobble.y = 0.0f;
                w->wobbleSpeed.y = 0.0f;
            }
            break;
        case kFootholdRising:
            o->pos.y += w->speed;
            if (o->pos.y >= w->targetHeight) {
                o->pos.y = w->targetHeight;
                w->speed = 0.0f;
                o->action = kFootholdStanding;
            }
            break;
        case kFootholdRestored:
            if (StageLostFlag != 0) {
                w->fade = 1.0f;
                o->action = kFootholdStanding;
            }
            break;
        default: break;
    }
}

Task* FootholdAt(int32_t sector) {
    if (sector < 0 || sector >= kGolemSectors) return nullptr;
    return GolemFootholds[sector];
}

uint32_t Scaled(uint32_t alpha, uint32_t colour) { return (alpha << 24) | (colour & 0xFFFFFFu); }

}  // namespace

int32_t FootholdSectorStep(int32_t sector) { return sector % 3 == 0 ? 0x1556 : 0x1555; }

int32_t FootholdSectorYaw(int32_t sector) {
    int32_t a = 0;
    for (int32_t i = 0; i < sector && i < kGolemSectors; ++i) a += FootholdSectorStep(i);
    return a;
}

AshibaWork* FootholdWorkOf(Task* task) {
    return task != nullptr ? reinterpret_cast<AshibaWork*>(task->userWork) : nullptr;
}

void CreateFootholds(int variant) {
    gVariant = variant != 0 ? 1 : 0;
    TakeFootholdLook(gVariant);
    for (int32_t i = 0; i < kGolemSectors; ++i) {
        GolemFootholds[i] = nullptr;
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, &FootholdExec, "ObjectAshibaExec");
        if (t == nullptr) continue;
        auto* w = static_cast<AshibaWork*>(AllocTagged(sizeof(AshibaWork), kFootholdSource, __LINE__));
        if (w == nullptr) {
            FreeTask(t);
            continue;
        }
        *w = AshibaWork{};
        StartWobble(w);
        w->fade = 1.0f;
        w->collisionEnabled = 1;
        w->targetHeight = kFootholdHeight;
        t->userWork = reinterpret_cast<TaskUserWork*>(w);
        t->destructor = &FootholdDestructor;
        t->display = &FootholdDisplay;
        t->spare[0] = static_cast<uint32_t>(i);
        const int32_t yaw = FootholdSectorYaw(i);
        ObjectWork* o = t->objectWork;
        o->action = kFootholdStanding;
        o->nextAction = kNoRequest;
        o->ang = {0, yaw, 0};
        o->pos = {vxSin(yaw) * kFootholdRadius, kFootholdHeight, vxCos(yaw) * kFootholdRadius};
        w->land = TakeLandNode(gLook.collision, o->pos, yaw);
        ListLandNode(t, w->land);
        if (Task* c = CreateChildTask(kTaskWorkObject | kTaskWorkUser, &FootholdChildExec, t)) {
            auto* cw = TaskUserWorkAs<FootholdChildWork>(c);
            c->objectWork->pos = o->pos;
            c->objectWork->ang = o->ang;
            cw->land = TakeLandNode(gLook.collision2, o->pos, yaw);
            ListLandNode(c, cw->land);
            c->destructor = &FootholdChildDestructor;
        }
        GolemFootholds[i] = t;
    }
}

void RemoveStartingFootholds() {
    for (int32_t s : {2, 10}) {
        Task* t = FootholdAt(s);
        AshibaWork* w = FootholdWorkOf(t);
        if (w == nullptr) continue;
        w->collisionEnabled = 0;
        w->fade = 0.0f;
        w->level = 3;
        t->objectWork->action = kFootholdBroken;
        t->objectWork->nextAction = kNoRequest;
    }
}

int32_t GetFootholdLevel(int32_t sector) {
    const AshibaWork* w = FootholdWorkOf(FootholdAt(sector));
    return w != nullptr ? w->level : 3;
}

void HitFoothold(int32_t sector) {
    Task* t = FootholdAt(sector);
    AshibaWork* w = FootholdWorkOf(t);
    if (w == nullptr || w->level >= 3) return;
    ObjectWork* o = t->objectWork;
    const bool even = sector % 2 == 0;
    if (gVariant == 0) {
        w->targetHeight = o->pos.y - kFootholdSink;
        w->speed = 0.0f;
        w->level += 1;
        if (w->level >= 3) {
            if (even) Break(t, w);
            else w->level = 2;
            return;
        }
    } else {
        if (w->level == 0) {
            w->level = 1;
            w->targetHeight = o->pos.y - kFootholdSink;
            w->speed = 0.0f;
        } else {
            if (w->level == 1 && even) Break(t, w);
            return;
        }
    }
    StartWobble(w);
    o->action = kFootholdWobbling;
    o->nextAction = kNoRequest;
}

void BreakFoothold(int32_t sector) {
    if (sector % 2 != 0) return;
    Task* t = FootholdAt(sector);
    AshibaWork* w = FootholdWorkOf(t);
    if (w == nullptr) return;
    Break(t, w);
}

int32_t GetLowestFootholdLevel() {
    int32_t lowest = 3;
    for (int32_t s = 0; s < kGolemSectors; ++s) lowest = std::min(lowest, GetFootholdLevel(s));
    return lowest;
}

int32_t GetLowestNeighbourLevel(int32_t sector) {
    if (sector < 0 || sector >= kGolemSectors) return 3;
    return std::min({GetFootholdLevel(sector), GetFootholdLevel((sector + 1) % kGolemSectors),
                     GetFootholdLevel((sector + 11) % kGolemSectors)});
}

void RaiseDamagedFootholds() {
    for (Task* t : GolemFootholds) {
        AshibaWork* w = FootholdWorkOf(t);
        if (w == nullptr || (w->level != 1 && w->level != 2)) continue;
        w->targetHeight = kFootholdHeight;
        w->speed = (kFootholdHeight - t->objectWork->pos.y) / static_cast<float>(kFootholdRiseFrames);
        w->level = 0;
        t->objectWork->action = kFootholdRising;
        t->objectWork->nextAction = kNoRequest;
    }
}

void RestoreBrokenFootholds() {
    for (Task* t : GolemFootholds) {
        AshibaWork* w = FootholdWorkOf(t);
        if (w == nullptr || w->level != 3) continue;
        t->objectWork->pos.y = kFootholdHeight;
        w->speed = 0.0f;
        w->level = 0;
        w->fade = 0.0f;
        w->collisionEnabled = 1;
        t->objectWork->action = kFootholdRestored;
        t->objectWork->nextAction = kNoRequest;
    }
}

void FootholdExec(Task* task) {
    if (ObjectFreezeFlag != 0) return;
    AshibaWork* w = FootholdWorkOf(task);
    ObjectWork* o = task->objectWork;
    if (w == nullptr || o == nullptr) return;
    if (o->nextAction != kNoRequest) {
        o->action = o->nextAction;
        o->nextAction = kNoRequest;
    }
    const float before = o->pos.y;
    RunAction(task, w);
    // Riders move with the foothold as it sinks or rises.
    for (int32_t p = 0; p < 2; ++p) {
        if (LandCarryRecord* r = LandCarryOf(task, p)) {
            r->angleChange = {0, 0, 0};
            r->positionChange = {0.0f, o->pos.y - before, 0.0f};
        }
    }
    FollowPose(w->land, o);
    SetNear(o, w->collisionEnabled != 0, kFootholdNearRadius);
}

void FootholdDisplay(Task* task) {
    AshibaWork* w = FootholdWorkOf(task);
    const ObjectWork* o = task->objectWork;
    if (w == nullptr || o == nullptr) return;
    if (o->action == kFootholdBroken || o->action == kFootholdRestored) return;
    const bool even = SectorOf(task) % 2 == 0;
    if (vxPushMatrix() == 0) return;
    const uint32_t oldFlags = VxDrawFlags;
    VxTexlist* const oldList = vxRenderState->texlist;
    VxDrawFlags |= kFootholdDrawControl;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(vxCurrentMatrix(), o->ang.y);
    if (o->action == kFootholdWobbling) {
        vxTranslate(vxCurrentMatrix(), w->wobble.x, w->wobble.y, w->wobble.z);
        vxRotateZ(vxCurrentMatrix(), crt::FloatToInt(static_cast<float>(w->tilt[2]) * w->wobble.y));
        vxRotateX(vxCurrentMatrix(), crt::FloatToInt(static_cast<float>(w->tilt[0]) * w->wobble.y));
    }
    VxTexlist* list = even || gVariant != 0 ? gLook.texlistEven : gLook.texlistOdd;
    if (list != nullptr) vxSetTexlist(list);
    const bool crumbling = o->action == kFootholdSinking || o->action == kFootholdSettling;
    VxObject* crumble = even || gVariant != 0 ? gLook.crumbleEven : gLook.crumbleOdd;
    if (crumbling && crumble != nullptr && gLook.crumbleMotion != nullptr) {
        EnableNearPointLights(&o->pos, kLightRadius);
        SetPointLightTransform(&o->pos, &o->ang);
        vxDrawMotionPalette(gLook.crumbleMotion, crumble, w->crumbleFrame);
        DisablePointLights();
    } else if (gLook.mesh != nullptr && gLook.mesh->model != nullptr) {
        EnableNearPointLights(&o->pos, kLightRadius);
        SetPointLightTransform(&o->pos, &o->ang);
        vxDrawMeshModel(gLook.mesh->meshModel());
        DisablePointLights();
    } else {
        vxTranslate(vxCurrentMatrix(), 0.0f, -2.0f * kPlainHalfHeight, 0.0f);
        DrawGolemPlainBlock(kPlainHalfWidth, kPlainHalfHeight, even ? kPlainEvenColour : kPlainOddColour);
    }
    VxDrawFlags = oldFlags;
    vxSetTexlist(oldList);
    vxPopMatrix();
}

// ---- Broken pieces ----

BrokenPartsWork* BrokenPartsOf(Task* task) {
    return task != nullptr ? reinterpret_cast<BrokenPartsWork*>(task->userWork) : nullptr;
}

namespace {

const VxVector kPieceScale = {1.0f, 1.0f, 1.0f};

int32_t RandomSpin() {
    const int32_t s = 0x100 + crt::rand() % 0x400;
    return crt::rand() % 2 == 0 ? s : -s;
}

void PieceSmoke(const BrokenPiece& p) {
    SpawnSmokePuffType2Around(&p.position, &p.velocity, 0.0f, 0.9f + crt::Rand01() * 0.2f);
}

void BrokenPartsDestructor(Task* task) {
    if (task->userWork != nullptr) {
        FreeTagged(task->userWork, kFootholdSource, __LINE__);
        task->userWork = nullptr;
    }
}

}  // namespace

Task* CreateBrokenParts(const VxObject* tree, const VxVector& position, int32_t yaw) {
    if (tree == nullptr) return nullptr;
    Task* t = CreateTask(2, &BrokenPartsExec, "AshibaBrokenPartsExec");
    if (t == nullptr) return nullptr;
    auto* w = static_cast<BrokenPartsWork*>(AllocTagged(sizeof(BrokenPartsWork), kFootholdSource, __LINE__));
    if (w == nullptr) {
        FreeTask(t);
        return nullptr;
    }
    *w = BrokenPartsWork{};
    t->userWork = reinterpret_cast<TaskUserWork*>(w);
    t->destructor = &BrokenPartsDestructor;
    t->display = &BrokenPartsDisplay;
    const float c = vxCos(yaw), s = vxSin(yaw);
    int32_t n = 0;
    // The work holds 25 pieces: a tree with more siblings gives only the first 25.
    for (const VxObject* node = tree; node != nullptr && n < kBrokenPieceCapacity; node = node->sibling) {
        BrokenPiece& p = w->pieces[n++];
        p.model = const_cast<VxObject*>(node);
        p.scale = &kPieceScale;
        p.active = 1;
        const float lx = node->pos[0], ly = node->pos[1], lz = node->pos[2];
        p.position = {position.x + lx * c + lz * s, position.y + ly, position.z - lx * s + lz * c};
        p.angles[0] = node->ang[0];
        p.angles[1] = node->ang[1] + yaw;
        p.angles[2] = node->ang[2];
        p.velocity = {0.0f, 0.0f, 0.0f};
        for (int32_t& spin : p.spins) spin = RandomSpin();
        p.frame = 0;
        p.lifetime = kBrokenPieceLifetime;
        p.fadeStart = 0;
        p.smoke = 1;
        if (crt::rand() % 10 == 0) PieceSmoke(p);
    }
    w->live = n;
    return t;
}

void BrokenPartsExec(Task* task) {
    if (ObjectFreezeFlag != 0) return;
    BrokenPartsWork* w = BrokenPartsOf(task);
    if (w == nullptr) {
        FreeTask(task);
        return;
    }
    int32_t live = 0;
    for (BrokenPiece& p : w->pieces) {
        if (p.active == 0) continue;
        for (int i = 0; i < 3; ++i) p.angles[i] += p.spins[i];
        p.position.x += p.velocity.x;
        p.position.y += p.velocity.y;
        p.position.z += p.velocity.z;
        p.velocity.x *= 0.997f;
        p.velocity.z *= 0.997f;
        p.velocity.y = (p.velocity.y - 0.08f) * 0.997f;
        if (p.smoke != 0 && crt::rand() % 10 == 0) PieceSmoke(p);
        p.frame += 1;
        if (p.frame >= p.lifetime || p.position.y < 0.0f) {
            p.active = 0;
            continue;
        }
        ++live;
    }
    w->live = live;
    if (live == 0) FreeTask(task);
}

void BrokenPartsDisplay(Task* task) {
    BrokenPartsWork* w = BrokenPartsOf(task);
    if (w == nullptr) return;
    const uint32_t oldFlags = VxDrawFlags;
    float oldColour[4];
    std::copy(VxColorOverride, VxColorOverride + 4, oldColour);
    for (const BrokenPiece& p : w->pieces) {
        if (p.active == 0 || p.lifetime <= 0) continue;
        const int32_t alpha = std::clamp(255 - 255 * (p.frame - p.fadeStart) / p.lifetime, 0, 255);
        if (vxPushMatrix() == 0) break;
        vxTranslate(vxCurrentMatrix(), p.position.x, p.position.y, p.position.z);
        vxRotateZYX(p.angles[2], vxCurrentMatrix(), p.angles[1], p.angles[0]);
        if (p.model != nullptr && p.model->model != nullptr) {
            // Translucent strips with the material alpha the fade gives.
            const uint32_t oldAnd = VxStripFlagAndMask, oldOr = VxStripFlagOrMask;
            VxDrawFlags = (oldFlags | kPieceDrawControl | kVxDrawColorReplace) & ~kVxDrawColorAdd;
            VxStripFlagAndMask = 0xFF;
            VxStripFlagOrMask = 0xA00;
            VxColorOverride[0] = static_cast<float>(alpha) / 255.0f;
            VxColorOverride[1] = VxColorOverride[2] = VxColorOverride[3] = 1.0f;
            vxDrawMeshModel(p.model->meshModel());
            VxDrawFlags = oldFlags;
            VxStripFlagAndMask = oldAnd;
            VxStripFlagOrMask = oldOr;
        } else {
            DrawGolemPlainBlock(6.0f, 4.0f, Scaled(static_cast<uint32_t>(alpha), kPlainPieceColour));
        }
        vxPopMatrix();
    }
    std::copy(oldColour, oldColour + 4, VxColorOverride);
}
