// The story pursuit: see kart_story.h.
#include "src/cart/kart_story.h"

#include <cstring>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/qtx_log.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/cart/kart.h"
#include "src/cart/kart_hud.h"
#include "src/cart/kart_mode.h"
#include "src/cart/kart_race.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/kernel_hooks.h"
#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/player/score.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"

int32_t KartStoryIntroFrames = 0;

const int16_t KartGateVoices[6][2] = {{1794, -1}, {1795, 1796}, {1797, -1}, {1801, -1}, {1802, 1803}, {1804, -1}};

namespace {

constexpr float kStoryGateReachSquared = 2000.0f * 2000.0f;
constexpr int32_t kStoryGateSound = 25;
constexpr uint32_t kStoryGateAttributes = 0x20000001u;
constexpr size_t kStoryGateCopyBytes = 56;
constexpr const char* kStoryGateSource = "Cart/ModeMain/o_Gate2";
constexpr int32_t kStoryGateTagFrame = 73;
constexpr int32_t kStoryRingGoal = 100;
constexpr int32_t kStoryGateRows = 3;  // rows of each course type

// The gate's passing shape: a sphere across the road (600 wide) round the
// gate's foot; it neither pushes nor is pushed.
const CollisionShape kStoryGateShape = {0, kShapeSphere, 0x20, 0, 0, {0.0f, 20.0f, 0.0f}, 320.0f, 0.0f, 0.0f, 0, 0, 0};

bool StoryCourse() { return KartMode.courseType == 0 || KartMode.courseType == 1; }

int32_t StoryLivesOfPlayer0() { return GameHooks.playerLives != nullptr ? GameHooks.playerLives(0) : 1; }

// ---- Gates

// The gate's ObjectWork: action 0 first frame, 1 waiting, 2 passed; kind the
// variant; next-action byte the blink bit. Its collision copy hangs in the
// task's first spare word.
VxObject*& StoryGateCopy(Task* task) { return *reinterpret_cast<VxObject**>(&task->spare[0]); }

void StoryGateDestructor(Task* task) {
    VxObject*& copy = StoryGateCopy(task);
    if (copy != nullptr) {
        RemoveDynamicCollision(task, copy);
        FreeTagged(copy, kStoryGateSource, 0);
    }
    copy = nullptr;
}

// The gate's collision object (stage data of ours) when its 56 bytes lie in
// the module; without it the gate has no posts to meet, said once.
const VxObject* StoryGateCollisionObject() {
    const void* object = FindStageTable(StageTable::KartCheckGateCollision, 0);
    if (object == nullptr) return nullptr;
    if (!DataModuleSpan(object).Holds(kStoryGateCopyBytes)) {
        SayOnce("kart: the check gate's collision object does not lie in the data module\n");
        return nullptr;
    }
    return static_cast<const VxObject*>(object);
}

void StoryGateFirstFrame(Task* task) {
    ObjectWork* ow = task->objectWork;
    ow->kind = static_cast<uint8_t>(ow->scale.x < 1.0f ? 0 : 1);
    ow->action = 1;
    task->display = DrawCheckGate;
    task->destructor = StoryGateDestructor;
    CollisionInit(task, &kStoryGateShape, 1, 5);
    if (const VxObject* source = StoryGateCollisionObject()) {
        auto* copy = static_cast<VxObject*>(CallocTagged(1, kStoryGateCopyBytes, kStoryGateSource, 0));
        if (copy != nullptr) {
            std::memcpy(copy, source, kStoryGateCopyBytes);
            copy->flags &= ~3u;
            copy->ang[0] = 0;
            copy->ang[1] = ow->ang.y;
            copy->ang[2] = 0;
            copy->pos[0] = ow->pos.x;
            copy->pos[1] = ow->pos.y;
            copy->pos[2] = ow->pos.z;
            StoryGateCopy(task) = copy;
            AddDynamicCollision(kStoryGateAttributes, task, copy);
        }
    }
}

// Whether a kart of the kart list touched the gate's shape in the last pass.
bool StoryGateTouchedByKart(Task* task) {
    const int32_t hits = CollisionGetHitCount(task);
    for (int32_t i = 0; i < hits; ++i) {
        const CollisionHit* hit = CollisionGetHit(task, i);
        if (hit == nullptr || hit->partner == nullptr) continue;
        for (Task* kart : KartMode.karts)
            if (kart != nullptr && kart == hit->partner) return true;
    }
    return false;
}

void StoryGatePassed(Task* task) {
    ObjectWork* ow = task->objectWork;
    ow->action = 2;
    PlaySoundEffect(kStoryGateSound, 0, 0, 0);
    KartRace.timeLimit += crt::FloatToInt(ow->scale.y) * 60;
    if (KartWork* k0 = KartWorkOf(KartMode.karts[0])) ++k0->laps;
    CreateTimeExtensionBanner();
    PlayGateVoice();
    SayOnce("kart: a check gate extends the time limit\n");
}

void StoryGateExec(Task* task) {
    ObjectWork* ow = task->objectWork;
    if (ow == nullptr || !KartNearAnyPlayerCamera(ow->pos, kStoryGateReachSquared)) return;
    if (ow->action == 0) StoryGateFirstFrame(task);
    if (ow->action == 1) {
        if (StoryGateTouchedByKart(task)) StoryGatePassed(task);
        else CollisionRegister(task);
    }
    ow->nextAction = static_cast<uint8_t>((StageFrameCounter >> 2) & 1u);
}

// "cartGateSerifu": the follow-up voice (spare word 0) 240 frames on
// (counter in spare word 1).
void cartGateSerifu(Task* task) {
    uint32_t& counter = TaskSpareWord32(task, 1);
    if (++counter < uint32_t(kKartGateVoiceWait)) return;
    PlayVoice(2, int32_t(TaskSpareWord32(task, 0)));
    FreeTask(task);
}

// ---- The pursued vehicle

Task*& VehicleKart(Task* task) { return *reinterpret_cast<Task**>(&task->spare[0]); }

void VehicleDestructor(Task* task) {
    KartWork* w = KartWorkOf(VehicleKart(task));
    if (w != nullptr && w->limousine == task) w->limousine = nullptr;
    VehicleKart(task) = nullptr;
}

// The vehicle's motion when it lies whole in the module, else null.
const VxMotion* PursuitMotion() {
    const void* motion = QTX_GetDataDllSymbol("motion_zephran_3rd");
    if (motion == nullptr) return nullptr;
    if (!DataModuleSpan(motion).Holds(sizeof(VxMotion))) return nullptr;
    return static_cast<const VxMotion*>(motion);
}

VxTexlist* gPursuitTexlist = nullptr;
bool gPursuitTexLoaded = false;

// ---- The time over

void TimeOverDisplay(Task*) {}
void TimeOverDestructor(Task*) {}

}  // namespace

// ---- The intro and the rules

void StartStoryIntro() {
    KartMode.storyIntro = 1;
    KartStoryIntroFrames = 0;
}

void RollStoryIntro(Task* kart) {
    KartWork* w = KartWorkOf(kart);
    if (w == nullptr || kart->objectWork == nullptr || KartMode.storyIntro == 0) return;
    kart->objectWork->pos.z -= 10.0f;
    w->yawOffset = 0;
    w->boostTimer = 0;
    if (KartStoryIntroFrames > kKartStoryIntroLast) {
        KartMode.storyIntro = 0;
        w->state = kKartDrive;
        SayOnce("kart: the story intro is over\n");
    }
    ++KartStoryIntroFrames;
}

void RunStoryRules(Task* kart) {
    KartWork* w = KartWorkOf(kart);
    if (w == nullptr || kart->objectWork == nullptr || !StoryCourse() || w->spawn.player == 0) return;
    ObjectWork* o = kart->objectWork;
    // 1. The 100-ring goal.
    if (MissionNumber == 1 && LiveCounters.rings[0] >= kStoryRingGoal && w->state != kKartStopped &&
        KartRace.finished == 0) {
        w->state = kKartStopped;
        KartRace.finished = 1;
    }
    // 2. The end of the course.
    const int32_t length = KartCoursePath.nodeCount;
    if (KartRace.timeLimit > 0 && length > kKartStoryLoopNode && w->progress >= length - kKartStoryEndNode) {
        if (MissionNumber == 1) {
            const float along = vxVectorLength(&w->velocity);
            o->pos = {30.0f, 6.0f, -50.0f};
            w->start.pos = o->pos;
            w->velocity = {0.0f, 0.0f, along};
            o->ang = {0, 0, 0};
            w->progress = 0;
        } else {
            w->progress = length - kKartStoryLoopNode;
            o->pos.x -= kKartStoryLoopBack;
            if (w->limousine == nullptr) CreatePursuedVehicle(kart);
        }
    }
    // 3. The time over.
    if (KartRace.timeLimit <= 0 && w->state != kKartStopped) {
        w->state = kKartStopped;
        CreateKartTimeOverTask();
    }
}

// ---- Gates

void LoadCheckGate(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    task->exec = StoryGateExec;
    StoryGateExec(task);
}

void DrawCheckGate(Task* task) {
    const ObjectWork* ow = task->objectWork;
    if (ow == nullptr) return;
    if (KartSquaredFromEye(ow->pos) > kStoryGateReachSquared) return;
    auto* gate = static_cast<VxObject*>(QTX_GetDataDllSymbol("object_check_gate_gate"));
    if (gate == nullptr || !DataModuleSpan(gate).Holds(sizeof(VxObject))) {
        SayOnce("kart: the check gate has no model\n");
        return;
    }
    SetModelTexture(nullptr, ow->kind == 0 ? 69 : kStoryGateTagFrame, gate, kStoryGateTagFrame);
    if (auto* texlist = static_cast<VxTexlist*>(QTX_GetDataDllSymbol("texlist_course"))) vxSetTexlist(texlist);
    if (vxPushMatrix() == 0) return;
    VxMatrix* mtx = vxCurrentMatrix();
    vxTranslate(mtx, ow->pos.x, ow->pos.y, ow->pos.z);
    vxRotateZ(mtx, ow->ang.z);
    vxRotateX(mtx, ow->ang.x);
    vxRotateY(mtx, ow->ang.y);
    vxDrawMeshObject(gate);
    vxPopMatrix();
}

void PlayGateVoice() {
    const int32_t counter = KartRace.gateVoiceCounter;
    ++KartRace.gateVoiceCounter;
    // Three rows a course: a gate past the third has none.
    if (counter < 0 || counter >= kStoryGateRows) return;
    const int32_t row = counter + (KartMode.courseType == 1 ? kStoryGateRows : 0);
    PlayVoice(2, KartGateVoices[row][0]);
    if (KartGateVoices[row][1] < 0) return;
    Task* t = CreateTask(2, cartGateSerifu, "cartGateSerifu");
    if (t == nullptr) return;
    TaskSpareWord32(t, 0) = uint32_t(KartGateVoices[row][1]);
    TaskSpareWord32(t, 1) = 0;
}

Task* CreateTimeExtensionBanner() {
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, timeExtExec, "timeExtExec");
    if (t == nullptr) return nullptr;
    if (t->objectWork == nullptr) {
        FreeTask(t);
        return nullptr;
    }
    t->display = DrawTimeExtension;
    return t;
}

void timeExtExec(Task* task) {
    ObjectWork* ow = task->objectWork;
    if (ow == nullptr) return;
    if (ow->nextAction == 0) {
        ow->nextAction = 1;
        ow->pos.x = 700.0f;
        ow->pos.y = 200.0f;
        ow->action = 0;
        ow->spare = 0;
    }
    const int32_t counter = ow->spare;
    switch (ow->action) {
        case 0:
            ow->pos.x = float(700 - counter * 500 / 20);
            ow->spare = uint16_t(counter + 1);
            if (counter + 1 > 20) {
                ow->action = 1;
                ow->spare = 0;
            }
            break;
        case 1:
            ow->pos.x = 200.0f;
            ow->spare = uint16_t(counter + 1);
            if (counter + 1 > 120) {
                ow->action = 2;
                ow->spare = 20;
            }
            break;
        default:
            ow->pos.x = float(700 - counter * 25);
            ow->spare = uint16_t(counter + 1);
            if (counter + 1 > 40) FreeTask(task);
            break;
    }
}

// ---- The pursued vehicle

Task* CreatePursuedVehicle(Task* kart) {
    KartWork* w = KartWorkOf(kart);
    if (w == nullptr || kart->objectWork == nullptr) return nullptr;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, CartLimousineExec, "CartLimousineExec");
    if (t == nullptr) return nullptr;
    if (t->objectWork == nullptr) {
        FreeTask(t);
        return nullptr;
    }
    ObjectWork* o = t->objectWork;
    const int32_t length = KartCoursePath.nodeCount;
    const int32_t node = w->progress >= 0 && w->progress < length ? w->progress : 0;
    if (KartCoursePath.nodes != nullptr && length > 0) {
        o->pos.x = KartCoursePath.nodes[node].lane[2][0];
        o->pos.z = KartCoursePath.nodes[node].lane[2][1];
    } else {
        o->pos.x = kart->objectWork->pos.x;
        o->pos.z = kart->objectWork->pos.z;
    }
    o->pos.y = kart->objectWork->pos.y + (KartMode.courseType == 1 ? 100.0f : 0.0f);
    o->scale.x = kKartPursuitStartLead;
    o->scale.y = 0.0f;
    o->pos.x += o->scale.x;
    t->display = DrawPursuedVehicle;
    t->destructor = VehicleDestructor;
    VehicleKart(t) = kart;
    w->limousine = t;
    SayOnce("kart: the pursued vehicle comes into reach\n");
    return t;
}

void CartLimousineExec(Task* task) {
    ObjectWork* o = task->objectWork;
    Task* kart = VehicleKart(task);
    KartWork* w = KartWorkOf(kart);
    if (o == nullptr || w == nullptr || kart->objectWork == nullptr) return;
    if (KartRace.timeLimit <= 0) return;
    const float kartX = kart->objectWork->pos.x;
    if (KartRace.storyGoal != 0) {
        o->pos.x = kartX + 100.0f;
        return;
    }
    float lead = o->scale.x + 7.0f - w->velocity.x;
    if (lead > kKartPursuitMostLead) lead = kKartPursuitMostLead;
    if (lead < kKartPursuitCatch) {
        PlayVoice(2, KartMode.courseType == 1 ? 1800 : 1793);
        KartRace.storyGoal = 1;
        SayOnce("kart: the pursued vehicle is caught\n");
    }
    o->scale.x = lead;
    o->pos.x = kartX + lead;
}

float PursuedVehicleLead(const Task* vehicle) {
    return vehicle != nullptr && vehicle->objectWork != nullptr ? vehicle->objectWork->scale.x : 0.0f;
}

float NextPursuitFrame(float frame, uint32_t frames) {
    if (frames == 0) return 0.0f;
    const float next = frame + 1.0f;
    return next >= float(frames) || next < 0.0f ? 0.0f : next;
}

void DrawPursuedVehicle(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    const bool second = KartMode.courseType == 1;
    auto* object = static_cast<VxObject*>(
        QTX_GetDataDllSymbol(second ? "object_zephran_3rd_zephran_3rd" : "object_chara_limoall_limoall"));
    if (object == nullptr || !DataModuleSpan(object).Holds(sizeof(VxObject))) {
        SayOnce("kart: the pursued vehicle has no model\n");
        return;
    }
    auto* texlist = static_cast<VxTexlist*>(QTX_GetDataDllSymbol(second ? "texlist_limferrin" : "texlist_cartLim"));
    if (texlist != nullptr) vxSetTexlist(texlist);
    if (vxPushMatrix() == 0) return;
    VxMatrix* mtx = vxCurrentMatrix();
    vxTranslate(mtx, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(mtx, second ? 0x8000 : -0x4000);
    const VxMotion* motion = second ? PursuitMotion() : nullptr;
    if (motion != nullptr) {
        // A motion without frames stays on frame 0.
        o->scale.y = NextPursuitFrame(o->scale.y, motion->frameCount);
        vxResetChunkDrawState();
        vxSetMotion(motion, o->scale.y);
        vxSetMotionModelCallback(vxChunkNodeCallback);
        vxDrawMotionTree(object);
        vxSetMotionModelCallback(nullptr);
    } else {
        vxDrawChunkObject(object);
    }
    vxPopMatrix();
}

void LoadPursuitTextures() {
    ReleasePursuitTextures();
    if (KartMode.courseType != 0 && KartMode.courseType != 1) return;
    const bool second = KartMode.courseType == 1;
    gPursuitTexlist = static_cast<VxTexlist*>(QTX_GetDataDllSymbol(second ? "texlist_limferrin" : "texlist_cartLim"));
    if (gPursuitTexlist != nullptr)
        gPursuitTexLoaded = LoadTexlistFile(second ? "limferrin" : "cartLim", gPursuitTexlist) > 0;
}

void ReleasePursuitTextures() {
    if (gPursuitTexLoaded && gPursuitTexlist != nullptr) vxReleaseTexlist(gPursuitTexlist);
    gPursuitTexLoaded = false;
    gPursuitTexlist = nullptr;
}

// ---- The time over

Task* CreateKartTimeOverTask() {
    Task* t = CreateTask(2, CartTimeOverExec, "CartTimeOverExec");
    if (t == nullptr) return nullptr;
    t->display = TimeOverDisplay;
    t->destructor = TimeOverDestructor;
    TaskSpareWord32(t, 0) = 0;
    if (KartRace.timeLimit <= 0) {
        PlayVoice(2, KartMode.courseType == 1 ? 1805 : 1798);
        SayOnce("kart: time over\n");
    }
    return t;
}

void CartTimeOverExec(Task* task) {
    uint32_t& frames = TaskSpareWord32(task, 0);
    if (frames < uint32_t(kKartTimeOverWait)) ++frames;
    if (frames >= uint32_t(kKartTimeOverWait)) PlayInterruptCode = StoryLivesOfPlayer0() <= 0 ? 8 : 4;
}
