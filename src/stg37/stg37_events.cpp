#include "src/stg37/stg37_events.h"

#include <cstring>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/kernel/land_table.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/o_msger.h"
#include "src/object/o_switch.h"
#include "src/object/plain_box.h"
#include "src/player/camera_requests.h"
#include "src/player/player.h"
#include "src/player/stage_clear.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/stagecommon/last_kit.h"
#include "src/stagecommon/section_backdrop.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg37/stg37.h"
#include "src/stg37/stg37_data.h"

void (*Stage37ClearRequest)(int32_t player) = &StageClear;
Task* Stage37Ending = nullptr;
Task* Stage37Lid = nullptr;
Task* Stage37LidTasks[2] = {};

namespace {

const char* const kStg37EventsSource = "stg37/ef_cc2_background.c";
constexpr int32_t kBubbleLowLine = 1213, kBubbleHighLine = 1247, kBubbleFreeLine = 1273;

float Stg37Random() { return float(crt::rand()) / 32768.0f; }

uint32_t& Stg37Counter(Task* task) { return TaskSpareWord32(task, 0); }

// The scripted camera's two points on camera 0 (the mode word cleared).
void Stg37EasySet(const VxVector& eye, const VxVector& look) {
    CameraWork& cam = CameraEasySetBuffer[0];
    cam.resolveKind = 0;
    cam.eye = eye;
    cam.target = look;
}

// The built-in shape a missing model draws as (said once).
void Stg37PlainBall(float scale) { DrawCarBox(6.0f * scale, 6.0f * scale, 6.0f * scale, 0xFFA0D0FFu, 0xFFFFFFFFu); }

// The models of a tree's child nodes at their places (a bounded, checked walk).
void Stg37DrawNodes(VxObject* tree, VxChunkModel* model) {
    if (tree == nullptr) return;
    VxObject* nodes[64];
    const int32_t n = CollectSectionNodes(tree, nodes, 64);
    for (int32_t i = 0; i < n; ++i) {
        VxChunkModel* m = model != nullptr ? model : reinterpret_cast<VxChunkModel*>(nodes[i]->model.get());
        if (m == nullptr || !vxPushMatrix()) continue;
        VxMatrix* mx = vxCurrentMatrix();
        vxTranslate(mx, nodes[i]->pos[0], nodes[i]->pos[1], nodes[i]->pos[2]);
        if (nodes[i]->ang[2] != 0) vxRotateZ(mx, nodes[i]->ang[2]);
        if (nodes[i]->ang[1] != 0) vxRotateY(mx, nodes[i]->ang[1]);
        if (nodes[i]->ang[0] != 0) vxRotateX(mx, nodes[i]->ang[0]);
        vxDrawChunkModel(m);
        vxPopMatrix();
    }
}

}  // namespace

int32_t Stage37EventState(const Task* task) {
    return task != nullptr && task->objectWork != nullptr ? task->objectWork->nextAction : -1;
}
int32_t Stage37EventCounter(const Task* task) {
    return task != nullptr ? int32_t(TaskSpareWord32(const_cast<Task*>(task), 0)) : -1;
}

// ---- Bubbles ----

BubbleRecord* BubbleRecordOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<BubbleRecord*>(task->userWork) : nullptr;
}

Task* MakeBubble(const BubbleBasin& basin, float r, float signR, float depthR) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, &BubbleExec, "BubbleExec");
    if (task == nullptr) return nullptr;
    task->display = &DrawBubble;
    task->destructor = &FreeBubble;
    const bool low = basin.top == kBubbleLow.top;
    auto* record = static_cast<BubbleRecord*>(
        AllocTagged(sizeof(BubbleRecord), kStg37EventsSource, low ? kBubbleLowLine : kBubbleHighLine));
    ObjectWork* o = task->objectWork;
    o->pos = {signR < 0.5f ? basin.x : -basin.x, basin.y, basin.zNear - depthR * basin.zSpread};
    if (record != nullptr) {
        std::memset(record, 0, sizeof *record);
        record->lastFrame = StageFrameCounter;
        record->top = basin.top;
        record->rise = basin.rise;
        record->scale = 0.5f + 0.5f * r;
        task->userWork = reinterpret_cast<TaskUserWork*>(record);
    }
    return task;
}

namespace {
void Stg37Spawn(const BubbleBasin& basin) {
    const float r = Stg37Random();
    if (!(r < kBubbleSpawnChance)) return;
    // The sign's draw, then the depth's, each fresh.
    const float signR = Stg37Random();
    const float depthR = Stg37Random();
    MakeBubble(basin, r, signR, depthR);
}
}  // namespace

void SpawnBubbleLow() { Stg37Spawn(kBubbleLow); }
void SpawnBubbleHigh() { Stg37Spawn(kBubbleHigh); }

void BubbleExec(Task* task) {
    BubbleRecord* b = BubbleRecordOf(task);
    ObjectWork* o = task->objectWork;
    if (b == nullptr || o == nullptr) return;
    // The world frozen by a countdown: the bubble stands still.
    if (WorldFreeze != 0 || b->lastFrame == StageFrameCounter) return;
    if ((StageFrameCounter & 1u) != 0) b->modelFrame = b->modelFrame + 1 >= kBubbleFrames ? 0 : b->modelFrame + 1;
    o->pos.y += b->rise;
    b->lastFrame = StageFrameCounter;
    ++b->age;
    if (b->top < o->pos.y) task->exec = &FreeTask;
}

void DrawBubble(Task* task) {
    const BubbleRecord* b = BubbleRecordOf(task);
    const ObjectWork* o = task->objectWork;
    if (b == nullptr || o == nullptr || !vxPushMatrix()) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    // A 64-frame wobble of the size.
    const float s = (1.0f + 0.1f * vxCos(int32_t((uint32_t(b->age) * 1024u) & 0xFFFFu))) * b->scale;
    vxScale(m, s, s, s);
    if (VxTexlist* list = Stg37Finds().Texlist(Stg37Data::BubbleTexlist)) vxSetTexlist(list);
    if (VxChunkModel* model = Stg37FlipbookFrame(Stg37Data::Bubble, uint32_t(b->modelFrame))) vxDrawChunkModel(model);
    else Stg37PlainBall(1.0f);
    vxPopMatrix();
}

void FreeBubble(Task* task) {
    if (task == nullptr || task->userWork == nullptr) return;
    FreeTagged(task->userWork, kStg37EventsSource, kBubbleFreeLine);
    task->userWork = nullptr;
}

// ---- The volumes ----

namespace {

void Stg37PoisonExec(Task* task) { CollisionRegister(task); }
void Stg37FallExec(Task* task) {
    if (PauseOwner == 0) CollisionRegister(task);
}

Task* Stg37Volume(const char* name, TaskCallback exec, const VxVector& at, const VxVector& half, uint8_t strength) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, exec, name);
    if (task == nullptr) return nullptr;
    const CollisionShape box = {0, kShapeBox, 0x77, strength, 0x2000, {0, 0, 0}, half.x, half.y, half.z, 0, 0, 0};
    if (CollisionInit(task, &box, 1, 4) == 0) {
        FreeTask(task);
        return nullptr;
    }
    task->objectWork->pos = at;
    return task;
}

}  // namespace

Task* CreatePoisonColi37() {
    return Stg37Volume("PoisonColi", &Stg37PoisonExec, {0.0f, 133.0f, -550.0f}, {100.0f, 5.0f, 100.0f}, 0x22);
}
Task* CreateFallColi() {
    return Stg37Volume("FallColi", &Stg37FallExec, {0.0f, 250.0f, -243.0f}, {30.0f, 240.0f, 7.5f}, 0x0c);
}

// ---- The ending ----

namespace {
// The ending keeps player 0's pad until the stage ends; its end gives it back,
// so that an idle pad does not outlive the stage.
void Stg37EndingDestructor(Task* task) {
    if (Stage37Ending == task) Stage37Ending = nullptr;
    if (Stage37EventState(task) >= 1) ControlLock[0] = 1;
}
}  // namespace

Task* StartBgAnime() {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, &BgAnimeExec, "BgAnimeExec");
    if (task == nullptr) return nullptr;
    task->display = &BgAnimeDisplay;
    task->display3 = &BgAnimeDisplayGlow;
    task->destructor = &Stg37EndingDestructor;
    task->objectWork->nextAction = 0;
    Stg37Counter(task) = 0;
    Stage37Ending = task;
    return task;
}

void BgAnimeExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    const uint32_t owner = SoundOwnerKey(task);
    if (o->nextAction >= 1) {
        PlaySoundEffectTimed(kEndingLoopA, owner + 2, 1, 0, 10);
        SetSoundEffectVolume(kEndingLoopAVolume, kEndingLoopA, owner + 2);
        PlaySoundEffectTimed(kEndingLoopB, owner + 1, 1, 0, 10);
        SetSoundEffectVolume(kEndingLoopBVolume, kEndingLoopB, owner + 1);
    }
    uint32_t& counter = Stg37Counter(task);
    switch (o->nextAction) {
        case 0: {
            // The section's clear switch, pressed (its work's first word 2).
            const Task* sw = ClearSwitchTask;
            if (sw == nullptr || sw->userWork == nullptr) return;
            int32_t state = 0;
            std::memcpy(&state, sw->userWork, sizeof state);
            if (state != 2) return;
            counter = 0;
            o->nextAction = 1;
            ControlLock[0] = 0;
            CameraPushMode(0, kCameraModeEasySet);
            CameraSetAdjust(CameraGetTopLayer(0), 0, 0);
            Stg37EasySet(kEndingEye1, kEndingLook1);
            PlayVoice(0, kEndingVoice);
            return;
        }
        case 1:
            if (++counter < uint32_t(kEndingFirstShot)) return;
            Stg37EasySet(kEndingEye2, kEndingLook2);
            counter = 0;
            o->nextAction = 2;
            return;
        case 2:
            if (++counter < uint32_t(kEndingSecondShot)) return;
            if (Stage37ClearRequest != nullptr) Stage37ClearRequest(0);
            CameraReleaseLayer(CameraGetTopLayer(0), 0);
            o->nextAction = 3;
            return;
        default: return;
    }
}

void BgAnimeDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    const uint32_t c = Stg37Counter(task);
    StageItemFinds<Stg37Data>& f = Stg37Finds();
    if (o->nextAction == 0) {
        if (LandVisibilityMask[0] == 0x2u) Stg37DrawNodes(f.Node(Stg37Data::Hatch), nullptr);
        return;
    }
    if (o->nextAction != 1) return;
    VxChunkModel* model = nullptr;
    if (c < 30) model = Stg37FlipbookFrame(Stg37Data::Opening, 30);
    else if (c <= 65) model = Stg37FlipbookFrame(Stg37Data::Opening, c);
    else if (c > 102 && c <= 117) model = Stg37FlipbookFrame(Stg37Data::Opening2, c);
    if (model != nullptr) vxDrawChunkModel(model);
}

void BgAnimeDisplayGlow(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || o->nextAction < 2) return;
    const uint32_t t = StageFrameCounter;
    if (VxChunkModel* model = Stg37FlipbookFrame(Stg37Data::GlowFlipbook20, t % 20u)) {
        for (int k = 0; k < 4; ++k) {
            if (!vxPushMatrix()) break;
            vxRotateY(vxCurrentMatrix(), k * 0x4000);
            DrawSectionModelAdditive(model, kSectionNoTint);
            vxPopMatrix();
        }
    }
    if (LandVisibilityMask[0] == 0x2u) Stage37DrawPanel14(float(Stg37Counter(task)) / 600.0f * 10.0f);
}

// ---- The lid ----

namespace {

struct Stg37LidWork {
    VxVector savedEye;
    VxVector savedLook;
};
Stg37LidWork gStg37LidWork = {};

const Stg37Data kLidTemplates[3] = {Stg37Data::LidClosed, Stg37Data::LidSecond, Stg37Data::LidOpened};

// A land object copied from the lid template, entered as a dynamic
// collision; null without a template or a free land object.
LandObjectNode* Stg37LidLandFrom(int which, Task* owner) {
    const VxObject* t = Stg37Finds().Node(kLidTemplates[which]);
    if (t == nullptr) return nullptr;
    LandObjectNode* n = AllocLandObject();
    if (n == nullptr) return nullptr;
    n->node = *t;
    n->node.child = nullptr;
    n->node.sibling = nullptr;
    n->user = 0;
    if (n->node.model != nullptr &&
        AddDynamicCollision(GetLandRadiusClass(kLidRadius[which]) + kLidAttributes[which], owner, &n->node) == 0)
        n->user = 1;
    return n;
}

void Stg37ReleaseLidLand(Task* lid) {
    auto* n = reinterpret_cast<LandObjectNode*>(lid->spare[0]);
    if (n == nullptr) return;
    if (n->user != 0) RemoveDynamicCollision(lid, &n->node);
    FreeLandObject(n);
    lid->spare[0] = 0;
}

void Stg37LidDisplay(Task* lid) {
    auto* n = reinterpret_cast<LandObjectNode*>(lid->spare[0]);
    if (n == nullptr || n->node.model == nullptr) return;
    LandEntry entry{};
    entry.centreX = n->node.pos[0];
    entry.centreY = n->node.pos[1];
    entry.centreZ = n->node.pos[2];
    entry.object = &n->node;
    LandDrawEntryModel(&entry, 0);
}

void Stg37LidDestructor(Task* lid) {
    Stg37ReleaseLidLand(lid);
    for (Task*& t : Stage37LidTasks)
        if (t == lid) t = nullptr;
}

Task* Stg37MakeLid(int which) {
    Task* lid = CreateTaskWithWorks(kTaskWorkObject, 2, &Stage37LidExec, "BgColiExec");
    if (lid == nullptr) return nullptr;
    lid->display = &Stg37LidDisplay;
    lid->destructor = &Stg37LidDestructor;
    lid->spare[0] = reinterpret_cast<uintptr_t>(Stg37LidLandFrom(which, lid));
    return lid;
}

}  // namespace

LandObjectNode* Stage37LidLand(const Task* lid) {
    return lid != nullptr ? reinterpret_cast<LandObjectNode*>(lid->spare[0]) : nullptr;
}

void Stage37LidExec(Task* lid) {
    if (lid->objectWork != nullptr) lid->objectWork->flags |= kLidCollisionFlag;
}

Task* StartBgCoverOpen() {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, &BgCoverOpenExec, "BgCoverOpenExec");
    if (task == nullptr) return nullptr;
    task->display = &BgCoverOpenDisplay;
    task->display3 = &BgCoverOpenDisplayGlow;
    task->destructor = &BgCoverOpenDestructor;
    task->objectWork->nextAction = 0;
    Stg37Counter(task) = 0;
    gStg37LidWork = {};
    Stage37Lid = task;
    Stage37LidTasks[0] = Stg37MakeLid(0);
    Stage37LidTasks[1] = Stg37MakeLid(1);
    return task;
}

void BgCoverOpenDestructor(Task* task) {
    // Ended while it holds player 0 (the stage ended): pad and hold given back.
    if (Stage37EventState(task) == 1) {
        ControlLock[0] = 1;
        if (ObjectWork* p = PlayerObjectWorks[0]) p->spare = 0;
    }
    for (Task*& lid : Stage37LidTasks) {
        if (lid == nullptr) continue;
        Task* t = lid;
        lid = nullptr;
        FreeTask(t);
    }
    if (Stage37Lid == task) Stage37Lid = nullptr;
}

void BgCoverOpenExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    uint32_t& counter = Stg37Counter(task);
    ObjectWork* p = PlayerObjectWorks[0];
    switch (o->nextAction) {
        case 0: {
            if ((SwitchChannelStates[kLidSwitch] & 0x1u) == 0) return;
            ControlLock[0] = 0;
            if (p != nullptr) p->spare = 1;
            counter = 0;
            o->nextAction = 1;
            if (const CameraState* view = CameraStates[0]) {
                gStg37LidWork.savedEye = view->eye;
                gStg37LidWork.savedLook = view->target;
            }
            const int32_t top = CameraGetTopLayer(0);
            if (top < 15) {
                CameraSetMode(0, top + 1, kCameraModeEasySet);
                CameraSetAdjust(CameraGetTopLayer(0), 0, 0);
            }
            Stg37EasySet(kLidEye, kLidLook);
            CreateMessenger(1, nullptr, nullptr, 0, 22);
            return;
        }
        case 1: {
            if (p != nullptr) p->spare = 1;
            if (++counter < uint32_t(kLidFrames)) return;
            ControlLock[0] = 1;
            if (p != nullptr) p->spare = 0;
            Stg37EasySet(gStg37LidWork.savedEye, gStg37LidWork.savedLook);
            o->nextAction = 2;
            if (Task* first = Stage37LidTasks[0]) {
                Stg37ReleaseLidLand(first);
                first->spare[0] = reinterpret_cast<uintptr_t>(Stg37LidLandFrom(2, first));
            }
            if (Task* second = Stage37LidTasks[1]) second->exec = &FreeTask;
            return;
        }
        case 2:
            CameraReleaseLayer(CameraGetTopLayer(0), 0);
            o->nextAction = 3;
            return;
        default: return;
    }
}

void BgCoverOpenDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    StageItemFinds<Stg37Data>& f = Stg37Finds();
    const uint32_t c = Stg37Counter(task);
    if (o->nextAction == 1) {
        const auto* motion = static_cast<const VxMotion*>(f.Record(Stg37Data::LidMotion, sizeof(VxMotion)));
        VxObject* lid = f.ChunkNode(Stg37Data::LidModel);
        if (motion == nullptr || lid == nullptr) return;
        const float last = motion->frameCount > 0 ? float(motion->frameCount - 1) : 0.0f;
        const float frame = c < 120 ? 0.0f : (float(c - 120) < last ? float(c - 120) : last);
        vxDrawMotion(motion, lid, frame);
        return;
    }
    // The lid pieces themselves are the lid tasks' land objects (their displays).
    if ((LandVisibilityMask[0] & 0x6u) != 0) {
        VxDrawFlags |= 0x2400u;
        Stg37DrawNodes(f.Node(Stg37Data::LidFrame), nullptr);
        VxDrawFlags &= ~0x2400u;
    }
}

void BgCoverOpenDisplayGlow(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    if (!(o->nextAction == 0 || (o->nextAction == 1 && Stg37Counter(task) < 60))) return;
    if ((LandVisibilityMask[0] & 0x6u) == 0) return;
    const uint32_t t = StageFrameCounter;
    const Stg37Data book = (t % 120u) / 60u == 0 ? Stg37Data::LidGlowA : Stg37Data::LidGlowB;
    VxChunkModel* model = Stg37FlipbookFrame(book, t % 60u);
    if (model == nullptr) return;
    VxObject* nodes[64];
    const int32_t n = CollectSectionNodes(Stg37Finds().Node(Stg37Data::LidGlowNodes), nodes, 64);
    for (int32_t i = 0; i < n; ++i) {
        if (!vxPushMatrix()) break;
        vxTranslate(vxCurrentMatrix(), nodes[i]->pos[0], nodes[i]->pos[1], nodes[i]->pos[2]);
        DrawSectionModelAdditive(model, kSectionNoTint);
        vxPopMatrix();
    }
}
