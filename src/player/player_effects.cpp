// Player sub-effects: see player_effects.h.
#include "src/player/player_effects.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_view.h"
#include "src/sound/adx.h"
#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/player/camera_requests.h"
#include "src/player/player_hooks.h"
#include "src/player/player_service.h"
#include "src/player/playersub.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/player/stage_clear.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/say_once.h"

VxVector PlayerLookAtPoints[kPlayerSlotCount] = {};
PlayerBubbleHookFn PlayerBubbleHook = nullptr;
PlayerSplashHookFn PlayerSplashHook = nullptr;
int32_t VersusStartCountdown = 0;

namespace {

const char kEffectsSource[] = "..\\..\\src\\playersub";

int32_t Clamp(int32_t value, int32_t maximum, int32_t minimum) {
    return value > maximum ? maximum : (value < minimum ? minimum : value);
}

// ---------------------------------------------------------------------------
// Program-named models from the data module, checked where read

// Whether `symbol` lies inside the loaded data module's image. Outside any
// module (a program record) it is not checked.
bool InModule(const void* symbol) { return DataModuleSpan(symbol).Holds(1); }

VxObject* TakeModel(StageTable table, int32_t index) {
    void* symbol = const_cast<void*>(FindStageTable(table, index));
    if (symbol == nullptr) return nullptr;
    const DataModuleBytes image = DataModuleImageBytes();
    if (InModule(symbol) &&
        LandCheckNodeTree(static_cast<const VxObject*>(symbol), image.data, image.size, false) == 0) {
        static bool said = false;
        SayOnce(said, "player effects: a model of the stage data lies outside the data module\n");
        return nullptr;
    }
    return static_cast<VxObject*>(symbol);
}

const VxMotion* TakeMotion(StageTable table, int32_t index) {
    void* symbol = const_cast<void*>(FindStageTable(table, index));
    if (symbol == nullptr) return nullptr;
    if (!InModule(symbol)) return static_cast<const VxMotion*>(symbol);
    const auto* motion = static_cast<const VxMotion*>(symbol);
    if (!DataModuleSpan(symbol).Holds(sizeof(VxMotion)) || motion->frameCount == 0 ||
        !DataModuleSpan(motion->nodeData.get()).Holds(1)) {
        static bool said = false;
        SayOnce(said, "player effects: a motion of the stage data is not usable\n");
        return nullptr;
    }
    return motion;
}

// ---------------------------------------------------------------------------
// Look-at

// Limits by character id: head yaw, head pitch, eye 1 yaw, eye 2 yaw, eye
// pitch (maximum / minimum each) and a spare pair.
constexpr int32_t kLookLimits[12] = {8192, -8192, 1024, -6144, 6912, -512, 512, -6912, 2048, -3328, 0, 0};
constexpr int32_t kLookLimitsFox[12] = {8192, -8192, 1024, -6144, 3072, -512, 512, -3072, 1024, -3328, 0, 0};

PlayerLookAtWork* LookOf(Task* task) {
    return task != nullptr ? reinterpret_cast<PlayerLookAtWork*>(task->userWork) : nullptr;
}

void LookAtDestructor(Task* task) {
    if (PlayerLookAtWork* look = LookOf(task))
        for (VxObject*& node : look->nodes) node = nullptr;
}

// The follow target's point (mode 1), false when the target is gone.
bool FollowPoint(const PlayerFollowBlock& follow, VxVector* point) {
    const Task* target = follow.target;
    if (target == nullptr || target->exec == &FreeTask || target->objectWork == nullptr) return false;
    const ObjectWork* o = target->objectWork;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, o->ang.y);
    vxRotateX(&m, o->ang.x);
    vxRotateZ(&m, o->ang.z);
    VxVector offset = follow.offset, turned{};
    vxTransformVector(&offset, &turned, &m);
    *point = {o->pos.x + turned.x, o->pos.y + turned.y, o->pos.z + turned.z};
    return true;
}

// Yaw B and pitch A of a world point relative to the player's body.
void AnglesToward(int32_t player, const VxVector& point, int32_t* b, int32_t* a) {
    const ObjectWork* object = PlayerObjectWorks[player];
    VxVector from = object->pos;
    const CollisionRecord* record = object->collision;
    if (record != nullptr && record->shapeCount > 0 && record->shapes != nullptr) {
        VxVector centre = record->shapes[0].centre;
        VectorToObjectWorld(&centre, object);
        from = {from.x + centre.x, from.y + centre.y, from.z + centre.z};
    }
    const VxVector d = {point.x - from.x, point.y - from.y, point.z - from.z};
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    *b = static_cast<int16_t>(AngleFromRadians(std::atan2(d.z, d.x)) - object->ang.y);
    *a = AngleFromRadians(std::atan2(d.y, flat));
}

void ApplyLook(PlayerLookAtWork* look, int32_t b, int32_t a) {
    const int32_t* l = look->limits;
    look->headYawTarget = -b;
    look->headPitchTarget = a;
    look->headYaw = Clamp(-b, l[0], l[1]);
    look->headPitch = Clamp(a, l[2], l[3]);
    if (VxObject* head = look->nodes[0]) {
        head->ang[0] = (look->rest[0] + look->headYaw) & 0xFFFF;
        head->ang[2] = (look->rest[2] + look->headPitch) & 0xFFFF;
    }
    if (look->state == kLookAtCamera || look->state == kLookAtFollow) {
        look->eyeYawTarget = b + look->headYaw;
        look->eyePitchTarget = a - look->headPitch;
    } else {
        look->eyeYawTarget = 0;
        look->eyePitchTarget = 0;
    }
    look->eye1Yaw = Clamp(look->eyeYawTarget, l[4], l[5]);
    look->eye2Yaw = Clamp(look->eyeYawTarget, l[6], l[7]);
    look->eyePitch = Clamp(look->eyePitchTarget, l[8], l[9]);
    look->eyePitchCopy = look->eyePitch;
    const int32_t yaws[2] = {look->eye1Yaw, look->eye2Yaw};
    for (int e = 0; e < 2; ++e) {
        VxObject* eye = look->nodes[1 + e];
        if (eye == nullptr) continue;
        eye->ang[1] = look->rest[3 * (1 + e) + 1] + yaws[e];
        eye->ang[2] = look->rest[3 * (1 + e) + 2] + look->eyePitch;
    }
}

// ---------------------------------------------------------------------------
// After-image

AfterImageWork* AfterOf(Task* task) {
    return task != nullptr ? reinterpret_cast<AfterImageWork*>(task->userWork) : nullptr;
}

void AfterImageDisplay(Task* task) {
    const AfterImageWork* after = AfterOf(task);
    if (after == nullptr || after->model == nullptr || vxCurrentMatrix() == nullptr) return;
    if (vxPushMatrixCopy(&after->matrix) == 0) return;
    const uint32_t flags = VxDrawFlags;
    float saved[4];
    std::memcpy(saved, VxColorOverride, sizeof saved);
    SetMaterialColorOffset(after->alphaOffset, 0.0f, 0.0f, 0.0f);
    VxDrawFlags = (VxDrawFlags & ~kVxDrawColorReplace) | kVxDrawColorAdd;
    if (after->motion != nullptr) vxDrawMotion(after->motion, after->model, after->frame);
    else vxDrawChunkObject(after->model);
    VxDrawFlags = flags;
    std::memcpy(VxColorOverride, saved, sizeof saved);
    vxPopMatrix();
}

// ---------------------------------------------------------------------------
// Sounds

struct DelayedSoundWork {
    int32_t effect;
    int32_t framesLeft;
};
struct LoopSoundWork {
    int32_t effect;
    uint8_t player;
    uint8_t pad;
    int16_t action;
};
static_assert(sizeof(DelayedSoundWork) <= sizeof(TaskUserWork), "the delayed sound fits the user work");
static_assert(sizeof(LoopSoundWork) <= sizeof(TaskUserWork), "the loop sound fits the user work");

void DelayedSoundExec(Task* task) {
    auto* work = reinterpret_cast<DelayedSoundWork*>(task->userWork);
    const int32_t left = work->framesLeft--;
    if (left > 1) return;
    PlaySoundEffect(work->effect, 0, 0, 0);
    FreeTask(task);
}

void LoopSoundExec(Task* task) {
    auto* work = reinterpret_cast<LoopSoundWork*>(task->userWork);
    const ObjectWork* object = ValidPlayerSlot(work->player) ? PlayerObjectWorks[work->player] : nullptr;
    if (object == nullptr || object->action != work->action) {
        FreeTask(task);
        return;
    }
    PlaySoundEffectTimedAt(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(task)), &object->pos, work->effect, 0, 2,
                           1);
}

// ---------------------------------------------------------------------------
// Stage-clear pose

struct PoseWork {
    uint8_t player;
    uint8_t pad[3];
    int32_t motion;
    float frame;
};
static_assert(sizeof(PoseWork) <= sizeof(TaskUserWork), "the pose work fits the user work");

PoseWork* PoseOf(Task* task) { return task != nullptr ? reinterpret_cast<PoseWork*>(task->userWork) : nullptr; }

// Draws a model (with its motion at `frame`, when it has one) at the player's
// position and heading, fog off.
void DrawAtPlayer(const ObjectWork* object, VxObject* model, const VxMotion* motion, float frame) {
    if (object == nullptr || model == nullptr || vxCurrentMatrix() == nullptr) return;
    if (vxPushMatrix() == 0) return;
    const uint8_t fog = vxFogSettings.enable;
    vxFogSettings.enable = 0;
    vxApplyFog();
    vxTranslate(vxCurrentMatrix(), object->pos.x, object->pos.y, object->pos.z);
    vxRotateY(vxCurrentMatrix(), -object->ang.y);
    if (motion != nullptr) vxDrawMotion(motion, model, frame);
    else vxDrawChunkObject(model);
    vxFogSettings.enable = fog;
    vxApplyFog();
    vxPopMatrix();
}

void PoseEffectDisplay(Task* task) {
    const PoseWork* pose = PoseOf(task);
    if (pose == nullptr || !ValidPlayerSlot(pose->player)) return;
    const PlayerWork* work = PlayerWorks[pose->player];
    if (work == nullptr) return;
    DrawAtPlayer(PlayerObjectWorks[pose->player], TakeModel(StageTable::PoseEffectModels, work->kind),
                 TakeMotion(StageTable::PoseEffectMotions, work->kind), pose->frame);
}

void EndPose(Task* task, bool released) {
    TimeStopOwner = 0;
    if (released) PoseEffectActive = 0;
    HideObjectsMode = static_cast<uint8_t>(HideObjectsMode & ~1u);
    FreeTask(task);
}

void ReleaseUpperCameraLayers(int32_t camera) {
    for (int32_t layer = kCameraLayerCount - 1; layer > kCameraMotionLayer; --layer)
        cameras::ReleaseLayer(layer, camera);
}

// The stage-clear pose's camera motion by character id (none for 2 and 3).
const VxMotion* PoseCameraMotion(int32_t characterId) {
    if (characterId == 2 || characterId == 3 || characterId < 0 || characterId > 7) return nullptr;
    return TakeMotion(StageTable::PoseCameraMotions, characterId);
}

// ---------------------------------------------------------------------------
// Two-player start pose

constexpr int16_t kSequencePlay = 16;
constexpr uint8_t kStartPoseState = 255;
constexpr int32_t kVersusCountdown = 244;
constexpr int32_t kSprinterCountdownExtra = 60;

struct VersusPoseWork {
    uint8_t state;
    uint8_t pad;
    int16_t frames;
};
static_assert(sizeof(VersusPoseWork) <= sizeof(TaskUserWork), "the versus pose fits the user work");

Task* g_versusPoseTask = nullptr;

VersusPoseWork* VersusOf(Task* task) {
    return task != nullptr ? reinterpret_cast<VersusPoseWork*>(task->userWork) : nullptr;
}

void PublishVersus(const VersusPoseWork* pose) {
    PoseEffect2PPhase = pose->state == kStartPoseState ? -1 : pose->state;
    PoseEffect2PFrame = pose->state == kStartPoseState ? 0 : pose->frames;
}

void VersusPoseDestructor(Task* task) {
    if (g_versusPoseTask == task) g_versusPoseTask = nullptr;
    PoseEffect2PPhase = -1;
    PoseEffect2PFrame = 0;
}

int32_t KindOf(int32_t player) {
    const PlayerWork* work = ValidPlayerSlot(player) ? PlayerWorks[player] : nullptr;
    return work != nullptr ? work->kind : -1;
}

void PoseCameraFor(int32_t player, int32_t mode) {
    if (ValidPlayerSlot(player)) StartPlayerPoseCamera(PlayerObjectWorks[player], PlayerWorks[player], mode);
}

// The versus pose table: camera frame step and the three voices (alone,
// against the same kind, against another kind) by kind; kinds without a row
// have no pose camera.
struct VersusPoseRow {
    int16_t motion;
    float frameStep;
    int16_t voices[3];
};
bool VersusPoseRowOf(int32_t kind, VersusPoseRow* row) {
    switch (kind) {
        case 0: *row = {119, 1.0f, {1527, 1533, 1535}}; return true;
        case 1: *row = {183, 1.0f, {1526, 1532, 1534}}; return true;
        case 4: *row = {136, 1.0f, {1252, 1258, 1260}}; return true;
        case 5: *row = {179, 1.0f, {1253, 1259, 1261}}; return true;
        case 6: *row = {187, 1.0f, {1641, 1647, 1649}}; return true;
        case 7: *row = {136, 1.0f, {1640, 1646, 1648}}; return true;
        case 8: *row = {119, 0.7f, {2663, 2668, 2669}}; return true;
        case 12: *row = {183, 1.0f, {2715, 2715, 2715}}; return true;
        case 13: *row = {187, 1.0f, {2699, 2699, 2699}}; return true;
        case 14: *row = {187, 1.0f, {2710, 2710, 2710}}; return true;
        case 15: *row = {136, 1.0f, {2725, 2725, 2726}}; return true;
        case 16: *row = {179, 1.0f, {2689, 2689, 2689}}; return true;
        default: return false;
    }
}

// ---------------------------------------------------------------------------
// Flute and notes

struct FluteWork {
    uint8_t visible;
    uint8_t player;
    int16_t noteDelay;
    int32_t captured;  // the draw handed over the hand node's matrix
    VxMatrix hand;
    VxObject* model;
    float alpha;
};

Task* g_fluteTasks[kPlayerSlotCount] = {};

FluteWork* FluteOf(Task* task) { return task != nullptr ? reinterpret_cast<FluteWork*>(task->userWork) : nullptr; }

void FluteDestructor(Task* task) {
    for (Task*& t : g_fluteTasks)
        if (t == task) t = nullptr;
}

// The flute model of a character id: the fox walker's, the scientist
// walker's, or the common one.
VxObject* FluteModelOf(int32_t characterId) {
    const int32_t index = characterId == 6 ? 1 : (characterId == 7 ? 2 : 0);
    return TakeModel(StageTable::FluteModels, index);
}

// The flute tip and its direction from the hand node's matrix (the flute runs
// along the node's x axis), or from the player's position and heading.
void FluteTip(const FluteWork* flute, const ObjectWork* object, VxVector* tip, VxVector* direction) {
    if (flute->captured != 0) {
        const VxMatrix& m = flute->hand;
        *tip = {m.m[0][3], m.m[1][3], m.m[2][3]};
        *direction = {m.m[0][0], m.m[1][0], m.m[2][0]};
    } else {
        *tip = object->pos;
        const float a = static_cast<float>(object->ang.y) * (1.0f / kRadiansToAngleF);
        *direction = {std::cos(a), 0.0f, std::sin(a)};
    }
    const float l = VecLength(*direction);
    if (l > 0.0f) *direction = {direction->x / l, direction->y / l, direction->z / l};
}

bool PlayingFlute(const PlayerWork* work) {
    return work->motion.requested == kFluteMotion || work->motion.current == kFluteMotion;
}

void FluteDisplay(Task* task) {
    const FluteWork* flute = FluteOf(task);
    if (flute == nullptr || flute->visible == 0 || flute->model == nullptr || vxCurrentMatrix() == nullptr) return;
    const ObjectWork* object = ValidPlayerSlot(flute->player) ? PlayerObjectWorks[flute->player] : nullptr;
    if (object == nullptr) return;
    int pushed = 0;
    if (flute->captured != 0) {
        pushed = vxPushMatrixCopy(&flute->hand);
    } else {
        pushed = vxPushMatrix();
        if (pushed != 0) {
            vxTranslate(vxCurrentMatrix(), object->pos.x, object->pos.y, object->pos.z);
            vxRotateY(vxCurrentMatrix(), -object->ang.y);
        }
    }
    if (pushed == 0) return;
    const uint32_t flags = VxDrawFlags;
    float saved[4];
    std::memcpy(saved, VxColorOverride, sizeof saved);
    SetMaterialColorOffset(flute->alpha - 1.0f, 0.0f, 0.0f, 0.0f);
    VxDrawFlags = (VxDrawFlags & ~kVxDrawColorReplace) | kVxDrawColorAdd;
    vxDrawChunkObject(flute->model);
    VxDrawFlags = flags;
    std::memcpy(VxColorOverride, saved, sizeof saved);
    vxPopMatrix();
}

struct NoteWork {
    uint8_t colour;
    VxVector position;
    VxVector velocity;
    float scale;
    float alphaOffset;
    int32_t spin[3];
    int16_t frames;
};

NoteWork* NoteOf(Task* task) { return task != nullptr ? reinterpret_cast<NoteWork*>(task->userWork) : nullptr; }

void NoteDisplay(Task* task) {
    const NoteWork* note = NoteOf(task);
    if (note == nullptr || vxCurrentMatrix() == nullptr) return;
    VxObject* model = TakeModel(StageTable::NoteModels, note->colour);
    if (model == nullptr || vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), note->position.x, note->position.y, note->position.z);
    vxRotateZ(vxCurrentMatrix(), note->spin[2]);
    vxRotateX(vxCurrentMatrix(), note->spin[0]);
    vxRotateY(vxCurrentMatrix(), note->spin[1]);
    vxScale(nullptr, note->scale, note->scale, note->scale);
    const uint32_t flags = VxDrawFlags;
    float saved[4];
    std::memcpy(saved, VxColorOverride, sizeof saved);
    SetMaterialColorOffset(note->alphaOffset, 0.0f, 0.0f, 0.0f);
    VxDrawFlags = (VxDrawFlags & ~kVxDrawColorReplace) | kVxDrawColorAdd;
    vxDrawChunkObject(model);
    VxDrawFlags = flags;
    std::memcpy(VxColorOverride, saved, sizeof saved);
    vxPopMatrix();
}

// A task whose user slot holds a zeroed record of `size` bytes; null (nothing
// left behind) when either cannot be made.
Task* CreateWithRecord(int32_t level, TaskCallback exec, const char* name, uint32_t size, int32_t line) {
    Task* task = CreateTask(level, exec, name);
    if (task == nullptr) return nullptr;
    void* record = CallocTagged(1, size, kEffectsSource, line);
    if (record == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = static_cast<TaskUserWork*>(record);
    return task;
}

}  // namespace

// ---------------------------------------------------------------------------
// Look-at

int32_t StartPlayerLookAt(int32_t player, VxObject* head, VxObject* eye1, VxObject* eye2) {
    if (!ValidPlayerSlot(player) || PlayerTasks[player] == nullptr || PlayerWorks[player] == nullptr) return 0;
    Task* task = CreateChildTask(0, &PlayerLookAtExec, PlayerTasks[player]);
    if (task == nullptr) return 0;
    auto* look = static_cast<PlayerLookAtWork*>(CallocTagged(1, sizeof(PlayerLookAtWork), kEffectsSource, 100));
    if (look == nullptr) {
        FreeTask(task);
        return 0;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(look);
    task->destructor = &LookAtDestructor;
    look->state = kLookAtNeutral;
    look->player = static_cast<uint8_t>(player);
    look->nodes[0] = head;
    look->nodes[1] = eye1;
    look->nodes[2] = eye2;
    for (int n = 0; n < 3; ++n) {
        VxObject* node = look->nodes[n];
        if (node == nullptr) continue;
        for (int a = 0; a < 3; ++a) look->rest[3 * n + a] = node->ang[a];
        node->flags &= ~0x2u;
    }
    std::memcpy(look->limits, PlayerWorks[player]->characterId == 2 ? kLookLimitsFox : kLookLimits,
                sizeof look->limits);
    return 1;
}

void PlayerLookAtExec(Task* task) {
    PlayerLookAtWork* look = LookOf(task);
    if (look == nullptr || task->parent == nullptr) {
        if (look != nullptr) look->state = kLookAtEnd;
        FreeTask(task);
        return;
    }
    const int32_t p = look->player;
    PlayerWork* work = PlayerWorks[p];
    const ObjectWork* object = PlayerObjectWorks[p];
    if (work == nullptr || object == nullptr) return;
    PlayerFollowBlock& follow = work->follow;
    look->state = follow.mode != 0 ? kLookAtFollow : kLookAtNeutral;
    int32_t b = 0, a = 0;
    if (look->state == kLookAtFollow) {
        if (follow.frames != 0) {
            if (follow.frames > 0) --follow.frames;
            VxVector point{};
            switch (follow.mode) {
                case 1:
                    if (FollowPoint(follow, &point)) {
                        AnglesToward(p, point, &b, &a);
                    } else {
                        follow.mode = 0;
                        look->state = kLookAtNeutral;
                    }
                    break;
                case 2: AnglesToward(p, follow.offset, &b, &a); break;
                case 3:
                    b = crt::FloatToInt(follow.offset.x);
                    a = crt::FloatToInt(follow.offset.y);
                    break;
                default: break;
            }
        } else {
            follow.mode = 0;
            look->state = kLookAtNeutral;
        }
    } else if (look->state == kLookAtCamera) {
        AnglesToward(p, PlayerLookAtPoints[p], &b, &a);
    }
    if (look->state == kLookAtNeutral) {
        const PlayerVelocityWork* velocity = PlayerVelocityWorks[p];
        const int32_t target =
            velocity != nullptr ? PlayerVelocityOf(const_cast<PlayerVelocityWork*>(velocity))->target.y : object->ang.y;
        b = static_cast<int16_t>(target - object->ang.y);
        a = 0;
    }
    ApplyLook(look, b, a);
}

// ---------------------------------------------------------------------------
// After-image

Task* StartPlayerDrawMotionWithAlphaReducing(VxObject* model, const VxMotion* motion, int32_t drawValue, float frame,
                                             int32_t player) {
    Task* task = CreateWithRecord(1, &ExecutePlayerDrawMotionWithAlphaReducing,
                                  "ExecutePlayerDrawMotionWithAlphaReducing", sizeof(AfterImageWork), 200);
    if (task == nullptr) return nullptr;
    AfterImageWork* after = AfterOf(task);
    if (const VxMatrix* top = vxCurrentMatrix()) after->matrix = *top;
    else vxIdentityMatrix(&after->matrix);
    after->player = static_cast<uint8_t>(player);
    after->alphaOffset = kAfterImageStartAlpha;
    after->model = model;
    after->motion = motion;
    after->drawValue = drawValue;
    after->frame = frame;
    task->display = &AfterImageDisplay;
    return task;
}

void ExecutePlayerDrawMotionWithAlphaReducing(Task* task) {
    AfterImageWork* after = AfterOf(task);
    if (after == nullptr || !ValidPlayerSlot(after->player) || PlayerObjectWorks[after->player] == nullptr) {
        FreeTask(task);
        return;
    }
    after->alphaOffset -= kAfterImageAlphaStep;
    if (after->alphaOffset <= -1.0f) FreeTask(task);
}

// ---------------------------------------------------------------------------
// Water

void EmitPlayerWaterBubble(int32_t player, const void* water, float surfaceHeight) {
    if (!ValidPlayerSlot(player) || PlayerBubbleHook == nullptr) return;
    const PlayerWork* work = PlayerWorks[player];
    const ObjectWork* object = PlayerObjectWorks[player];
    if (work == nullptr || object == nullptr) return;
    if (object->pos.y + work->physics.bodyHeight >= surfaceHeight) return;
    const VxVector& s = work->localSpeed;
    if (s.x == 0.0f && s.y == 0.0f && s.z == 0.0f) return;
    if (crt::Rand01() <= 0.85f) return;
    const VxVector drift = {0.03f - 0.005f * s.y, 0.0f, 0.85f};
    PlayerBubbleHook(water, &drift, 0.1f * work->physics.bodyRadius);
}

void SplashPlayerIntoWater(const VxVector* position, int32_t player) {
    if (position == nullptr || !ValidPlayerSlot(player) || PlayerSplashHook == nullptr) return;
    const PlayerWork* work = PlayerWorks[player];
    const ObjectWork* object = PlayerObjectWorks[player];
    if (work == nullptr || object == nullptr || VecLength(work->localSpeed) <= 1.0f) return;
    const float above = object->pos.y - work->probes[0].floorHeight;
    float size = 0.0f;
    if (above > 8.0f) {
        switch (work->characterId) {
            case 2: size = 0.8f; break;
            case 3: size = 2.0f; break;
            case 6:
            case 7: size = 3.0f; break;
            default: size = above; break;
        }
    }
    float speed = 0.0f;
    if (PlayerVelocityWorks[player] != nullptr)
        speed = VecLength(PlayerVelocityOf(PlayerVelocityWorks[player])->velocity);
    PlayerSplashHook(position, 0, size, 0.5f * speed);
    PlaySoundEffectAt(position, kSplashSound, 0, 0, 0);
}

// ---------------------------------------------------------------------------
// Sounds

Task* PlaySoundEffectDelayed(int32_t effect, int32_t frames) {
    Task* task = CreateTaskWithWorks(kTaskWorkUser, 3, &DelayedSoundExec, "PSubCallSEWithWait");
    if (task == nullptr) return nullptr;
    auto* work = reinterpret_cast<DelayedSoundWork*>(task->userWork);
    work->effect = effect;
    work->framesLeft = frames;
    return task;
}

Task* StartPlayerActionLoopSound(int32_t effect, int32_t player, int32_t action) {
    if (!ValidPlayerSlot(player)) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkUser, 3, &LoopSoundExec, "LoopSECallForTheMode");
    if (task == nullptr) return nullptr;
    auto* work = reinterpret_cast<LoopSoundWork*>(task->userWork);
    work->effect = effect;
    work->player = static_cast<uint8_t>(player);
    work->action = static_cast<int16_t>(action);
    return task;
}

// ---------------------------------------------------------------------------
// The thrown Pomu

int32_t PomunadeVoice(int32_t kind) {
    static const int16_t kVoices[6] = {1517, 1516, 1729, 1726, 1242, 1243};
    return kind >= 0 && kind < 6 ? kVoices[kind] : -1;
}

Task* StartPomunade(int32_t player) {
    if (!ValidPlayerSlot(player)) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkUser, 2, &PomunadeExec, "PomunadeExec");
    if (task == nullptr) return nullptr;
    task->objectWork->nextAction = static_cast<uint8_t>(player);
    CollisionShape shape{};
    shape.kind = 2;
    shape.form = kShapeCylinder;
    shape.classMask = 0x70;
    shape.strength = 0;
    shape.flags = 0x48000;
    shape.centre = {0.0f, -3.0f, 0.0f};
    shape.a = 3.0f;
    shape.b = 3.0f;
    if (CollisionInit(task, &shape, 1, 6) == 0) {
        FreeTask(task);
        return nullptr;
    }
    return task;
}

void PomunadeExec(Task* task) {
    ObjectWork* object = task->objectWork;
    const int32_t p = object != nullptr ? object->nextAction : -1;
    const ObjectWork* body = ValidPlayerSlot(p) ? PlayerObjectWorks[p] : nullptr;
    const PlayerWork* work = ValidPlayerSlot(p) ? PlayerWorks[p] : nullptr;
    if (object == nullptr || body == nullptr || work == nullptr || body->action != kPomunadeAction) {
        FreeTask(task);
        return;
    }
    object->pos = work->draw.nodes[kPlayerHandNode];
    CollisionRegister(task);
    int32_t& counter = *reinterpret_cast<int32_t*>(task->userWork->data);
    if (counter++ != 30) return;
    const int32_t voice = PomunadeVoice(work->kind);
    if (voice >= 0) PlayVoice(2, voice);
}

// ---------------------------------------------------------------------------
// Stage-clear pose

Task* StartPlayerPoseEffect(int32_t player, int32_t motion) {
    if (StageEnded != 0 || !ValidPlayerSlot(player)) return nullptr;
    ObjectWork* object = PlayerObjectWorks[player];
    PlayerWork* work = PlayerWorks[player];
    if (object == nullptr || work == nullptr) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkUser, 0, &PoseEffectMan, "PoseEffectMan");
    if (task == nullptr) return nullptr;
    PoseWork* pose = PoseOf(task);
    pose->player = static_cast<uint8_t>(player);
    pose->motion = motion;
    pose->frame = 0.0f;
    task->display = &PoseEffectDisplay;
    FinishPlayerMotionBlend(&work->motion);
    work->motion.requested = static_cast<int16_t>(motion);
    object->action = kPlayerActionScriptedPose;
    if (PlayerVelocityWorks[player] != nullptr) PlayerVelocityOf(PlayerVelocityWorks[player])->target.y = object->ang.y;
    TimeStopOwner = player == 0 ? 1 : 2;
    PoseEffectActive = 1;
    HideObjectsMode = 1;
    cameras::StopShake(0);
    ReleaseUpperCameraLayers(0);
    CameraMotionRequest request{};
    request.frameStep = 1.0f;
    request.yaw = 0x8000 - object->ang.y;
    request.motion = PoseCameraMotion(work->characterId);
    request.origin = &object->pos;
    request.flags = kCameraMotionFollowOrigin | kCameraMotionRotateAboutOrigin;
    cameras::StartMotion(0, &request);
    return task;
}

void PoseEffectMan(Task* task) {
    PoseWork* pose = PoseOf(task);
    // A pose asked for in the stage's first second ends at once; what its start
    // set stays as it is.
    if (SessionLogicSteps <= 59 || pose == nullptr) {
        FreeTask(task);
        return;
    }
    if (StageEnded != 0) {
        TimeStopOwner = 0;
        HideObjectsMode = static_cast<uint8_t>(HideObjectsMode & ~1u);
        FreeTask(task);
        return;
    }
    const int32_t p = pose->player;
    const ObjectWork* object = ValidPlayerSlot(p) ? PlayerObjectWorks[p] : nullptr;
    const PlayerWork* work = ValidPlayerSlot(p) ? PlayerWorks[p] : nullptr;
    bool movedOn = object == nullptr || work == nullptr || object->action != kPlayerActionScriptedPose;
    if (!movedOn) {
        const PlayerMotionControl& m = work->motion;
        movedOn = m.previous == pose->motion && (m.current != pose->motion || (m.flags & kMotionEnded) != 0);
    }
    if (movedOn) {
        RequestPlayerAction(p, 15, 0);
        EndPose(task, true);
        return;
    }
    pose->frame += 1.0f;
}

// ---------------------------------------------------------------------------
// Two-player start pose

int32_t VersusStartPoseMotion(int32_t kind) {
    static const int16_t kMotions[17] = {120, 184, 16,  16,  137, 180, 188, 137, 120,
                                         16,  16,  120, 184, 188, 188, 137, 180};
    return kind >= 0 && kind < 17 ? kMotions[kind] : -1;
}

int32_t VersusPoseVoice(int32_t kind, int32_t otherKind, int32_t coin) {
    VersusPoseRow row{};
    if (!VersusPoseRowOf(kind, &row)) return -1;
    if (otherKind < 0) return row.voices[0];
    if (kind == 8 || kind == 15) return row.voices[coin != 0 ? 2 : 1];
    return row.voices[otherKind == kind ? 1 : 2];
}

void StartPlayerPoseCamera(ObjectWork* object, PlayerWork* work, int32_t mode) {
    if (object == nullptr || work == nullptr) return;
    VersusPoseRow row{};
    if (!VersusPoseRowOf(work->kind, &row)) return;
    CameraMotionRequest request{};
    request.frameStep = mode == 1 ? 0.0f : row.frameStep;
    request.yaw = 0x8000 - object->ang.y;
    request.motion = TakeMotion(StageTable::VersusPoseCameras, work->kind);
    request.origin = &object->pos;
    request.flags = kCameraMotionHold | kCameraMotionFollowOrigin | kCameraMotionRotateAboutOrigin;
    ReleaseUpperCameraLayers(0);
    CameraStartUpFlag = 1;
    cameras::StartMotion(0, &request);
    if (mode != 0) return;
    const int32_t other = FindOtherPlayerOfKind(work->playerNumber);
    const int32_t coin = crt::Rand01() > 0.5f ? 1 : 0;
    const int32_t voice = VersusPoseVoice(work->kind, other >= 0 ? KindOf(other) : -1, coin);
    if (voice >= 0) PlayVoice(2, voice);
    work->motion.requested = row.motion;
}

Task* StartVersusStartPose() {
    if (TwoPlayerMode == 0 || CurrentStage > 60) return nullptr;
    if (g_versusPoseTask != nullptr) return g_versusPoseTask;
    Task* task = CreateTaskWithWorks(kTaskWorkUser, 0, &PoseEffect2PStartMan, "PoseEffect2PStartMan");
    if (task == nullptr) return nullptr;
    task->destructor = &VersusPoseDestructor;
    g_versusPoseTask = task;
    for (int32_t p = 0; p < 2; ++p) {
        ObjectWork* object = PlayerObjectWorks[p];
        if (object == nullptr) continue;
        object->action = kPlayerActionScriptedPose;
        if (p == 1) object->nextAction = 0;
        object->spare = 0;  // the immunity timer
        object->flags = 0;
        if (PlayerWork* work = PlayerWorks[p]) {
            FinishPlayerMotionBlend(&work->motion);
            const int32_t motion = VersusStartPoseMotion(work->kind);
            if (motion >= 0) work->motion.requested = static_cast<int16_t>(motion);
        }
        PlacePlayerAt2PStart(p);
    }
    VersusOf(task)->state = kStartPoseState;
    VersusOf(task)->frames = 0;
    TimeStopOwner = 1;
    PoseEffectActive = 1;
    // Each pose fills the window through camera 0 until the players are let go.
    cameras::SetSingleViewport(true);
    PoseCameraFor(0, 1);
    PublishVersus(VersusOf(task));
    return task;
}

void PoseEffect2PStartMan(Task* task) {
    VersusPoseWork* pose = VersusOf(task);
    for (int32_t p = 0; p < 2; ++p) SetPlayerAction(PlayerObjectWorks[p], kPlayerActionScriptedPose);
    if (pose == nullptr) return;
    if (SequenceState == kSequencePlay) {
        if (VersusStartCountdown > 0) --VersusStartCountdown;
        switch (pose->state) {
            case kStartPoseState:
                PoseCameraFor(0, 0);
                VersusStartCountdown = kVersusCountdown;
                if (KindOf(0) == 8 || KindOf(1) == 8) VersusStartCountdown += kSprinterCountdownExtra;
                pose->state = 0;
                pose->frames = 0;
                break;
            case 0:
                if (++pose->frames < kVersusPoseFrames) break;
                TimeStopOwner = 2;
                pose->state = 1;
                pose->frames = 0;
                PoseCameraFor(1, 0);
                break;
            default:
                if (++pose->frames < kVersusPoseFrames) break;
                TimeStopOwner = 0;
                PoseEffectActive = 0;
                RequestPlayerAction(0, 15, 0);
                RequestPlayerAction(1, 15, 0);
                PlacePlayerAtStart(0);
                PlacePlayerAtStart(1);
                cameras::SetSingleViewport(false);
                cameras::Start(SplitScreen != 0 ? 2 : 1);
                FreeTask(task);
                return;
        }
    }
    if (TwoPlayerMode != 0) PublishVersus(pose);
}

// ---------------------------------------------------------------------------
// Idle voice

int32_t PlayIdleVoice(PlayerWork* work, int32_t parity) {
    if (work == nullptr || work->playerNumber != 0 || TwoPlayerMode != 0 || CurrentStage == 90 || TimeStopOwner != 0)
        return -1;
    struct KindRow {
        int16_t kind, voiceA, voiceB;
    };
    static const KindRow kKinds[] = {{0, 1468, 1462}, {4, 1459, 1465}, {6, 1463, 1469},
                                     {2, 1463, 1469}, {1, 1467, 1461}, {5, 1460, 1466},
                                     {7, 1464, 1458}, {3, 1458, 1464}, {-1, 0, 0}};
    struct StageRow {
        int8_t kind, stage;
        int16_t voiceA, voiceB;
    };
    static const StageRow kStages[] = {
        {0, 13, 1810, 1811}, {0, 10, 1926, 1927}, {0, 3, 1900, 1901},  {0, 28, 1997, 1998}, {0, 22, 1750, 1751},
        {0, 30, 1906, 1908}, {0, 34, 1785, 1790}, {1, 14, 1936, 1937}, {1, 4, 1940, 1941},  {1, 6, 2041, 2042},
        {1, 40, 1898, 1899}, {4, 16, 1822, 1823}, {4, 5, 2011, 2012},  {4, 7, 1480, 1481},  {4, 25, 1843, 1844},
        {4, 32, 1981, 1982}, {4, 38, 1783, 1788}, {5, 18, 1834, 1835}, {5, 26, 1853, 1854}, {5, 8, 2037, 2038},
        {5, 44, 1967, 1968}, {5, 37, 1784, 1789}, {6, 9, 2017, 2018},  {6, 17, 1989, 1990}, {6, 23, 1931, 1932},
        {6, 24, 1892, 1893}, {6, 36, 1786, 1791}, {7, 11, 1918, 1919}, {7, 21, 2045, 2046}, {7, 27, 1951, 1952},
        {7, 12, 2065, 2066}, {7, 43, 2062, 2063}, {7, 35, 1782, 1787}, {0, 91, 0, 0}};
    const float r = crt::Rand01();
    int32_t voice = -1;
    if (r > 0.5f) {
        for (const KindRow* row = kKinds; row->kind != -1; ++row)
            if (row->kind == work->kind) {
                voice = (parity & 1) != 0 ? row->voiceB : row->voiceA;
                break;
            }
    } else {
        for (const StageRow* row = kStages; row->stage != 91; ++row)
            if (row->kind == work->kind && row->stage == CurrentStage) {
                const auto pick = static_cast<int64_t>(r * static_cast<float>(SessionLogicSteps));
                voice = (pick & 1) != 0 ? row->voiceA : row->voiceB;
                break;
            }
    }
    if (voice >= 0) PlayVoice(2, voice);
    return voice;
}

// ---------------------------------------------------------------------------
// Flute and notes

float FluteAlpha(float frame, float frameCount) {
    if (frame < 5.0f) return frame / 5.0f;
    if (frame > frameCount - 6.0f) return (frameCount - frame - 1.0f) / 5.0f;
    return 1.0f;
}

Task* StartPlayerFlute(int32_t player) {
    if (!ValidPlayerSlot(player) || PlayerWorks[player] == nullptr) return nullptr;
    if (g_fluteTasks[player] != nullptr) return g_fluteTasks[player];
    Task* task = CreateWithRecord(4, &psExecuteFlute, "psExecuteFlute", sizeof(FluteWork), 300);
    if (task == nullptr) return nullptr;
    FluteWork* flute = FluteOf(task);
    flute->player = static_cast<uint8_t>(player);
    flute->model = FluteModelOf(PlayerWorks[player]->characterId);
    flute->alpha = 0.0f;
    task->display = &FluteDisplay;
    task->destructor = &FluteDestructor;
    g_fluteTasks[player] = task;
    return task;
}

void CapturePlayerFluteNode(int32_t player, const VxMatrix* matrix) {
    if (!ValidPlayerSlot(player) || matrix == nullptr || g_fluteTasks[player] == nullptr) return;
    FluteWork* flute = FluteOf(g_fluteTasks[player]);
    flute->hand = *matrix;
    flute->captured = 1;
}

void psExecuteFlute(Task* task) {
    FluteWork* flute = FluteOf(task);
    const int32_t p = flute != nullptr ? flute->player : -1;
    const PlayerWork* work = ValidPlayerSlot(p) ? PlayerWorks[p] : nullptr;
    const ObjectWork* object = ValidPlayerSlot(p) ? PlayerObjectWorks[p] : nullptr;
    if (work == nullptr || object == nullptr || !PlayingFlute(work)) {
        FreeTask(task);
        return;
    }
    flute->visible = 1;
    const float f = work->motion.frame;
    const int16_t slot = work->motion.current;
    float n = 0.0f;
    if (work->motion.rows != nullptr && slot >= 0) {
        const int16_t m = work->motion.rows[slot].motionSlot;
        if (m >= 0 && m < kCharacterMotionCount && CharacterMotionTable[m].motion != nullptr)
            n = static_cast<float>(CharacterMotionTable[m].motion->frameCount);
    }
    flute->alpha = FluteAlpha(f, n);
    if (f < 5.0f || f > n - 6.0f) return;
    const int16_t delay = flute->noteDelay;
    flute->noteDelay = static_cast<int16_t>(delay - 1);
    if (delay >= 1) return;
    flute->noteDelay = static_cast<int16_t>(crt::Rand01() * 17.0f);
    VxVector tip{}, direction{};
    FluteTip(flute, object, &tip, &direction);
    const VxVector start = {tip.x + 2.0f * direction.x, tip.y + 2.0f * direction.y, tip.z + 2.0f * direction.z};
    StartFluteNote(&start, &direction);
}

Task* StartFluteNote(const VxVector* position, const VxVector* direction) {
    if (position == nullptr || direction == nullptr) return nullptr;
    Task* task = CreateWithRecord(4, &psExecuteNote, "psExecuteNote", sizeof(NoteWork), 400);
    if (task == nullptr) return nullptr;
    NoteWork* note = NoteOf(task);
    note->position = *position;
    const float along = 0.05f + 0.1f * crt::Rand01();
    const float lift = 0.01f + 0.05f * crt::Rand01();
    const VxVector& g = Gravity.direction;
    note->velocity = {direction->x * along - g.x * lift, direction->y * along - g.y * lift,
                      direction->z * along - g.z * lift};
    note->scale = 0.1f;
    note->alphaOffset = 0.0f;
    for (int32_t& s : note->spin) s = -crt::FloatToInt(crt::Rand01() * 65536.0f);
    note->colour = static_cast<uint8_t>(SessionLogicSteps & 1u);
    task->display = &NoteDisplay;
    return task;
}

void psExecuteNote(Task* task) {
    NoteWork* note = NoteOf(task);
    if (note == nullptr) {
        FreeTask(task);
        return;
    }
    ++note->frames;
    if (note->frames > 120) {
        note->alphaOffset = ApproachValue(note->alphaOffset, -1.0f, 0.04f);
        if (note->alphaOffset <= -1.0f) {
            FreeTask(task);
            return;
        }
    }
    note->scale = ApproachValue(note->scale, 1.0f, 0.05f);
    VxVector& v = note->velocity;
    note->position = {note->position.x + v.x, note->position.y + v.y, note->position.z + v.z};
    const float speed = VecLength(v);
    const VxVector& g = Gravity.direction;
    v = {v.x * 0.996f - g.x * 0.003f * speed, v.y * 0.996f - g.y * 0.003f * speed, v.z * 0.996f - g.z * 0.003f * speed};
}
