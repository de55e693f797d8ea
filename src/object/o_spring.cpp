// Springs and launchers: see o_spring.h.
#include "src/object/o_spring.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/comobj.h"
#include "src/object/o_ring.h"
#include "src/object/o_trail.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/object/slot_value.h"
#include "src/object/talk_request.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"

namespace {

constexpr const char* kSpringSource = "..\\..\\src\\OBJECT\\o_3spring";
constexpr float kSpringPi = 3.14159265f;
constexpr uint8_t kRetriggerCap = 50;
constexpr float kLaunchMark = 0.1f;  // d while a launch is under way

// Player requests of the launches (the player code's action numbers).
constexpr uint8_t kActionHold = 9, kActionRelease = 15, kActionJump = 5;

// Where the parts of each spring sit on its base, and the plain shapes that
// stand in for models the data lacks (half sizes; each from y 0 up).
struct SpringLook {
    CommonModel base, coil, top;
    float coilBase;  // the coil's foot above the spring's origin
    float topRest;   // the top plate's height at rest
    float baseHalf, baseHalfHeight, coilHalf, topHalf, topHalfHeight;
    uint32_t baseColour, coilColour, topColour;
};
constexpr SpringLook kSpringALook = {CommonModel::SpringABase,
                                     CommonModel::SpringACoil,
                                     CommonModel::SpringATop,
                                     1.0f,
                                     6.0f,
                                     6.0f,
                                     0.5f,
                                     3.0f,
                                     5.0f,
                                     0.5f,
                                     0xFF3060E0u,
                                     0xFFC0C0C0u,
                                     0xFFE03030u};
constexpr SpringLook kSpringBLook = {CommonModel::SpringBBase,
                                     CommonModel::SpringBCoil,
                                     CommonModel::SpringBTop,
                                     1.0f,
                                     7.0f,
                                     7.0f,
                                     0.5f,
                                     3.5f,
                                     6.0f,
                                     0.5f,
                                     0xFF30A040u,
                                     0xFFC0C0C0u,
                                     0xFFE0C030u};

void SaySpringPlainShapes() {
    static bool said = false;
    SayOnce(said, "springs and launchers: models missing from the data; plain built-in shapes stand in\n");
}

// A model the data leaves to the data module, or in its stead a plain box
// standing on y0.
void DrawModelOrBox(CommonModel which, float w, float h, float l, uint32_t colour, float y0 = 0.0f) {
    if (!DrawCommonModelOrBox(which, w, h, l, y0, colour)) SaySpringPlainShapes();
}

// ---- Plain values in work slots ----

// A slot that still holds a record (a row that asked for more work records
// than the object uses) gives it back before it is used for a plain value.
void TakeSlotForValue(Task* task, void* slot) {
    if (*static_cast<void**>(slot) != nullptr) FreeTaskWorkSlot(task, slot);
}

void ClearPlainSlots(Task* task) {
    task->velocityWork = nullptr;
    task->auxWork = nullptr;
    task->userWork = nullptr;
}

bool IsSpringB(const Task* task) { return task->exec == &SpringB || task->exec == &SGSpringB; }

float Displacement(const Task* t) { return SlotFloat(t->velocityWork); }
void SetDisplacement(Task* t, float d) { SetSlotFloat(t->velocityWork, d); }
float Amplitude(const Task* t) { return SlotFloat(t->userWork); }
void SetAmplitude(Task* t, float v) { SetSlotFloat(t->userWork, v); }
float BounceAngle(const Task* t, bool b) { return b ? SlotFloat(t->auxWork) : t->objectWork->scale.x; }
void SetBounceAngle(Task* t, bool b, float a) {
    if (b) SetSlotFloat(t->auxWork, a);
    else t->objectWork->scale.x = a;
}

// The object's frame: rotate Z, then X, then Y.
void ObjectRotation(const ObjectWork* o, VxMatrix* m) {
    vxIdentityMatrix(m);
    vxRotateZ(m, o->ang.z);
    vxRotateX(m, o->ang.x);
    vxRotateY(m, o->ang.y);
}

// The launch along the object's up axis: its frame applied to (0, speed, 0).
VxVector UpLaunch(const ObjectWork* o, float speed) {
    VxMatrix m;
    ObjectRotation(o, &m);
    const VxVector local{0.0f, speed, 0.0f};
    VxVector u;
    vxMatrixTransform(&m, &u, &local, 1);
    return u;
}

// The angles handed to the player launches: the player's angles become the
// launcher's (those calls take the Y angle as a heading, 0x4000 - Y).
VxAngle3 PlayerAnglesOf(int32_t x, int32_t y, int32_t z) { return VxAngle3{x, 0x4000 - y, z}; }

bool SpringPlayerMissed(int32_t p) {
    const PlayerWork* w = PlayerWorks[p];
    return w != nullptr && (w->status & kPlayerStatusMissed) != 0;
}

// ---- The two-coil springs ----

CollisionShape kSpringAShape = {0, kShapeCylinder, 0xF0, 0xE0, 0, {0.0f, 0.0f, 0.0f}, 6.0f, 10.0f, 0.0f, 0, 0, 0};
CollisionShape kSpringBShape = {0, kShapeSphere, 0xF0, 0xE0, 0, {0.0f, 0.0f, 0.0f}, 14.0f, 0.0f, 0.0f, 0, 0, 0};
CollisionShape kThreeSpringShape = {
    0, kShapeTiltedCylinder, 0x77, 0, 0, {0.0f, 5.0f, 5.0f}, 6.0f, 23.0f, 0.0f, 0, 0, 0x4000};
CollisionShape kDashPanelShape = {0,     kShapeCapsule, 0x70, 0xE0, 0,      {0.0f, 0.0f, 0.0f},
                                  10.0f, 4.44f,         0.0f, 0,    0x4000, 0};

void ReleaseSpring(Task* task) { ClearPlainSlots(task); }

// The start: destructor, display, collision (not for the hidden springs),
// the bounce at rest.
void StartSpring(Task* task, bool b, bool hidden) {
    ObjectWork* o = task->objectWork;
    TakeSlotForValue(task, &task->velocityWork);
    TakeSlotForValue(task, &task->auxWork);
    TakeSlotForValue(task, &task->userWork);
    task->destructor = &ReleaseSpring;
    if (hidden) task->display = b ? &DisplaySGSpringB : &DisplaySGSpringA;
    else task->display = b ? &DisplaySpringB : &DisplaySpringA;
    if (!hidden && CollisionInit(task, b ? &kSpringBShape : &kSpringAShape, 1, 4) != 0 && o->collision != nullptr)
        o->collision->flags = static_cast<uint16_t>(o->collision->flags | 0x40);
    SetBounceAngle(task, b, 180.0f);
    o->scale.z = 0.0f;
    SetAmplitude(task, 0.5f);
    if (hidden) o->character = b ? 10 : 0;
    else if (b) o->character = 0;
    o->action = kSpringWaiting;
}

// One frame of the bounce: the displacement from the angle, the angle on,
// the amplitude from the angle; at rest once the amplitude turns negative.
void Bounce(Task* task, bool b) {
    ObjectWork* o = task->objectWork;
    float a = BounceAngle(task, b);
    const float step = o->scale.z;
    SetDisplacement(task, -std::fabs(std::sin(a * (kSpringPi / 180.0f)) * Amplitude(task)));
    a += step;
    if (a >= 290.0f && a < 290.0f + step) o->scale.z = 18.0f;
    const float amplitude = 0.6f * std::cos((a - 180.0f) * 0.1f * (kSpringPi / 180.0f));
    SetAmplitude(task, amplitude);
    if (amplitude < 0.0f) {
        a = 180.0f;
        o->scale.z = 0.0f;
    }
    SetBounceAngle(task, b, a);
}

void Trigger(Task* task, bool b, int32_t player) {
    ObjectWork* o = task->objectWork;
    SetDisplacement(task, kLaunchMark);
    o->nextAction = static_cast<uint8_t>(player);
    o->action = kSpringLaunching;
    o->scale.z = 20.0f;
    o->character = 0;
    SetBounceAngle(task, b, 270.0f);
}

// The hidden springs' search: the first of players 0 and 1 that sees hidden
// objects and whose body centre lies within 14; the search stops at a player
// without an ObjectWork or a collision record.
int32_t HiddenSpringPlayer(const ObjectWork* o) {
    for (int32_t p = 0; p < 2; ++p) {
        const ObjectWork* w = PlayerObjectWorks[p];
        if (w == nullptr || w->collision == nullptr) return -1;
        if ((HiddenObjectMask & (1u << p)) == 0 || w->collision->shapeCount == 0) continue;
        VxVector centre;
        CollisionShapeCenter(w, &w->collision->shapes[0], &centre);
        if (vxDistance(&centre, &o->pos) < 14.0f) return p;
    }
    return -1;
}

void WaitingStep(Task* task, bool b, bool hidden) {
    ObjectWork* o = task->objectWork;
    if (o->spare != 0) --o->spare;
    Bounce(task, b);
    o->character = static_cast<uint8_t>(o->character + 1);
    if (hidden) {
        if (o->character > 10) {
            const int32_t p = HiddenSpringPlayer(o);
            if (p >= 0) Trigger(task, b, p);
        }
    } else if (Task* hit = CollisionNextPlayerHitTask(task)) {
        if (o->character <= 2) o->character = 0;
        else if (hit == PlayerTasks[0] || hit == PlayerTasks[1]) Trigger(task, b, hit == PlayerTasks[0] ? 0 : 1);
    }
    if (o->action != kSpringLaunching && !hidden) CollisionRegister(task);
    if (o->character > kRetriggerCap) o->character = kRetriggerCap;
}

void LaunchStep(Task* task, bool b, bool hidden) {
    ObjectWork* o = task->objectWork;
    if (!b) PlaySoundEffect(kSpringSound, 0, 0, 0);
    o->character = 0;
    if (hidden) SGSpringLaunch(task, b ? 1 : 0);
    else SpringLaunch(task, b ? 1 : 0);
    if (hidden && o->action == kSpringWaiting) o->character = b ? 5 : 0;
    if (b) PlaySoundEffect(kSpringSound, 0, 0, 0);
}

void SpringExec(Task* task, bool b, bool hidden) {
    if (CheckRangeOutDefault(task)) return;
    ObjectWork* o = task->objectWork;
    switch (o->action) {
        case kSpringStart: StartSpring(task, b, hidden); break;
        case kSpringWaiting: WaitingStep(task, b, hidden); break;
        case kSpringLaunching: LaunchStep(task, b, hidden); break;
        case kSpringGone: DestroySetObject(task); break;
        default: break;
    }
}

void Launch(Task* task, int32_t mode, bool hidden) {
    ObjectWork* o = task->objectWork;
    const int32_t p = o->nextAction;
    if (p > 1) return;
    ObjectWork* P = PlayerObjectWorks[p];
    if (P == nullptr) return;  // stays in state 2 until the launch succeeds
    const float speed = o->scale.y + 5.0f;
    const VxVector u = UpLaunch(o, speed);
    const VxVector T{o->pos.x + u.x, o->pos.y + u.y, o->pos.z + u.z};
    const float dx = T.x - P->pos.x, dz = T.z - P->pos.z;
    const float h = std::sqrt(dx * dx + dz * dz);
    float s = h;
    if ((P->flags & kPlayerFlagsGrounded) != 0) s = PlayerWorks[p] != nullptr ? PlayerWorks[p]->localSpeed.x : 0.0f;
    const bool missedGuard = !hidden && SpringPlayerMissed(p);
    bool placed = false;
    if (s >= 1.0f && Displacement(task) == kLaunchMark) {
        if (!missedGuard) {
            RequestPlayerAction(p, kActionHold, 0);
            P->pos = T;
            RequestPlayerAction(p, kActionRelease, 0);
            placed = true;
        }
    } else if (h >= 2.0f && h < 14.0f) {
        if (!missedGuard) {
            RequestPlayerAction(p, kActionHold, 0);
            P->pos.x += 2.0f * dx / h;
            P->pos.z += 2.0f * dz / h;
            RequestPlayerAction(p, kActionRelease, 0);
        }
    }
    if (mode == 0) {
        LaunchPlayer(p, u.x, u.y, u.z);
    } else {
        if (!placed) P->pos = {T.x, o->pos.y + 0.8f * u.y, T.z};
        if (o->scale.x < 0.0f) o->scale.x = 0.0f;
        const VxAngle3 angles = PlayerAnglesOf(o->ang.x, o->ang.y, o->ang.z);
        LaunchPlayerUp(p, &angles, speed, static_cast<int16_t>(crt::FloatToInt(o->scale.x)));
    }
    o->action = kSpringWaiting;
    SetDisplacement(task, kLaunchMark);
    Vibrate(p, 15, 0, 4);
    if (!hidden) MessengerTalkRequests[p] = kTalkRequestSpring;
}

void DrawSpring(Task* task, const SpringLook& look) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || !vxPushMatrix()) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateX(m, o->ang.x);
    vxRotateY(m, o->ang.y);
    if (o->spare != 0) {
        const float k = 1.0f / static_cast<float>(o->spare);
        vxScale(m, k, k, k);
    }
    const float d = Displacement(task);
    DrawModelOrBox(look.base, look.baseHalf, look.baseHalfHeight, look.baseHalf, look.baseColour);
    if (vxPushMatrix()) {
        VxMatrix* c = vxCurrentMatrix();
        vxTranslate(c, 0.0f, look.coilBase, 0.0f);
        vxScale(c, 0.98f, 1.0f + d, 0.98f);
        DrawModelOrBox(look.coil, look.coilHalf, (look.topRest - look.coilBase) / 2.0f, look.coilHalf, look.coilColour);
        vxPopMatrix();
    }
    if (vxPushMatrix()) {
        vxTranslate(vxCurrentMatrix(), 0.0f, look.topRest + 4.0f * d, 0.0f);
        DrawModelOrBox(look.top, look.topHalf, look.topHalfHeight, look.topHalf, look.topColour);
        vxPopMatrix();
    }
    vxPopMatrix();
}

bool SeesHidden() { return (HiddenObjectMask & (1u << (CurrentViewportIndex & 1))) != 0; }

// ---- Dash panel and jump ramp ----

int32_t Ceiling(float v) { return crt::FloatToInt(std::ceil(v)); }

// The key animation of an arrow model when it lies inside the data module as
// a texture scroll whose keys walk inside the model's polygon data; else null
// (said once): the arrows then stand still.
const KeyAnimation* ArrowAnimation(CommonObjectData which, const VxChunkModel* model) {
    const auto* a = static_cast<const KeyAnimation*>(FindCommonObjectData(which, sizeof(KeyAnimation)));
    const bool sound = a != nullptr && model != nullptr && a->patterns == nullptr && (a->mode & kKeyAnimScroll) != 0 &&
                       KeyTableFitsModel(a, model);
    if (!sound) {
        static bool said = false;
        if (a != nullptr)
            SayOnce(said, "springs and launchers: an arrow animation does not fit its model; the arrows stand still\n");
        return nullptr;
    }
    return a;
}

void DrawArrows(CommonModel which, CommonObjectData animation, float w, float h, float l, uint32_t colour, float y0) {
    VxChunkModel* model = FindCommonModel(which);
    if (model == nullptr) {
        DrawModelOrBox(which, w, h, l, colour, y0);
        return;
    }
    if (const KeyAnimation* a = ArrowAnimation(animation, model)) EvalKeyAnimation(model, GlobalFrameCounter, a);
    vxDrawChunkModel(model);
}

// The jump ramp's land template, or null when the data lacks it or it is not a
// sound land node.
const LandTemplate* JumpRampTemplate() {
    const auto* templ = static_cast<const LandTemplate*>(
        FindCommonObjectData(CommonObjectData::JumpRampTemplate, sizeof(LandTemplate)));
    if (templ == nullptr) return nullptr;
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    if (LandCheckNodeTree(&templ->object, base, size, true) == 0 || LandModelOf(&templ->object) == nullptr) {
        static bool said = false;
        SayOnce(said, "stage data korvaleJumpRampTemplate is not a sound land node\n");
        return nullptr;
    }
    return templ;
}

float RampRadius(const Task* task) {
    const LandObjectNode* node = BigJumpLandObject(task);
    const LandCollisionModel* model = node != nullptr ? LandModelOf(&node->node) : nullptr;
    return model != nullptr ? model->radius : 0.0f;
}

}  // namespace

bool KeyTableFitsModel(const KeyAnimation* a, const VxChunkModel* model) {
    if (a->keys == nullptr || model->plist == nullptr || !InsideDataModule(a->keys.get(), 4)) return false;
    const int16_t* p = a->keys.get();
    const int32_t groups = p[0], keys = p[1];
    if (groups < 0 || groups > 4096 || keys < 1 || keys > 4096) return false;
    p += 2;
    for (int32_t g = 0; g < groups; ++g) {
        if (!InsideDataModule(p, 4)) return false;
        const int32_t first = p[0], n = p[1];
        if (first < 0 || n < 0 || n > 4096 ||
            !InsideDataModule(p + 2, size_t(2) * size_t(keys) * size_t(n) * sizeof(int16_t)) ||
            !InsideDataModule(model->plist.get() + first, size_t(3) * size_t(n) * sizeof(int16_t)))
            return false;
        p += 2 + size_t(2) * size_t(keys) * size_t(n);
    }
    return true;
}

// ---- Springs ----

void SpringA(Task* task) { SpringExec(task, false, false); }
void SpringB(Task* task) { SpringExec(task, true, false); }
void SGSpringA(Task* task) { SpringExec(task, false, true); }
void SGSpringB(Task* task) { SpringExec(task, true, true); }

void SpringLaunch(Task* task, int32_t mode) { Launch(task, mode, false); }
void SGSpringLaunch(Task* task, int32_t mode) { Launch(task, mode, true); }

void DisplaySpringA(Task* task) { DrawSpring(task, kSpringALook); }
void DisplaySpringB(Task* task) { DrawSpring(task, kSpringBLook); }
void DisplaySGSpringA(Task* task) {
    if (SeesHidden()) DrawSpring(task, kSpringALook);
}
void DisplaySGSpringB(Task* task) {
    if (SeesHidden()) DrawSpring(task, kSpringBLook);
}

SpringBounce GetSpringBounce(const Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return {};
    const bool b = IsSpringB(task);
    return {BounceAngle(task, b), task->objectWork->scale.z, Amplitude(task), Displacement(task)};
}

// ---- Triple spring ----

ThreeSpringWobble* ThreeSpringWobbleOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<ThreeSpringWobble*>(task->velocityWork) : nullptr;
}

void ThreeSpring(Task* task) {
    if (CheckRangeOutDefault(task)) return;
    TakeSlotForValue(task, &task->velocityWork);
    auto* w = static_cast<ThreeSpringWobble*>(CallocTagged(1, sizeof(ThreeSpringWobble), kSpringSource, 201));
    if (w == nullptr) return;  // tried again next frame
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    task->exec = &ThreeSpringExec;
    task->display = &DisplayThreeSpring;
    task->destructor = &FreeThreeSpring;
    ObjectWork* o = task->objectWork;
    if (CollisionInit(task, &kThreeSpringShape, 1, 4) != 0 && o->collision != nullptr)
        o->collision->flags = static_cast<uint16_t>(o->collision->flags | 0x40);
    w->velocity = 0.0f;
    w->offset = 0.0f;
}

void ThreeSpringExec(Task* task) {
    if (CheckRangeOutDefault(task)) return;
    ThreeSpringWobble* w = ThreeSpringWobbleOf(task);
    if (w == nullptr) return;
    if (CollisionHit* hit = CollisionNextPlayerHit(task)) {
        const int32_t q = GetPlayerNumberOfTask(hit->partner);
        if (q >= 0 && q < 2) {
            if (w->retrigger[q] == 0) {
                w->velocity = 1.0f;
                w->offset = 0.0f;
                ThreeSpringLaunch(task, q);
            }
            w->retrigger[q] = 10;
        }
    }
    for (uint8_t& r : w->retrigger)
        if (r > 0) --r;
    CollisionRegister(task);
    w->velocity = (w->velocity - 0.25f * w->offset) * 0.95f;
    w->offset += w->velocity;
}

void ThreeSpringLaunch(Task* task, int32_t q) {
    const ObjectWork* o = task->objectWork;
    VxVector at;
    if (!GetPlayerHistoryPosition(q, 0, &at)) {
        if (PlayerObjectWorks[q] == nullptr) return;
        at = PlayerObjectWorks[q]->pos;
    }
    VxMatrix m;
    ObjectRotation(o, &m);
    VxMatrix inverse;
    vxInvertMatrixTo(&m, &inverse);
    const VxVector rel{at.x - o->pos.x, at.y - o->pos.y, at.z - o->pos.z};
    VxVector local;
    vxMatrixTransform(&inverse, &local, &rel, 1);
    local.y += 5.0f;
    local.z = 8.0f + 0.3f * (local.z - 8.0f);
    VxVector world;
    vxMatrixTransform(&m, &world, &local, 1);
    SetPlayerPosition(q, world.x + o->pos.x, world.y + o->pos.y, world.z + o->pos.z);
    const VxVector velocity{0.0f, o->scale.x + 5.0f, 0.0f};
    const VxAngle3 angles = PlayerAnglesOf(o->ang.x, o->ang.y + 0x8000, o->ang.z);
    KnockPlayerBackHard(&velocity, &angles, q);
    PlaySoundEffect(kSpringSound, 0, 0, 0);
    Vibrate(q, 15, 0, 4);
}

void DisplayThreeSpring(Task* task) {
    const ObjectWork* o = task->objectWork;
    const ThreeSpringWobble* w = ThreeSpringWobbleOf(task);
    if (o == nullptr || w == nullptr || !vxPushMatrix()) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateX(m, o->ang.x);
    vxRotateY(m, o->ang.y);
    DrawModelOrBox(CommonModel::ThreeSpringBase, 6.0f, 1.0f, 6.0f, 0xFF8040C0u);
    const float k = std::fabs(w->offset);
    vxTranslate(m, 0.0f, k, k);
    DrawModelOrBox(CommonModel::ThreeSpringTop, 5.0f, 0.5f, 5.0f, 0xFFE03030u, 2.0f);
    vxPopMatrix();
}

void FreeThreeSpring(Task* task) {
    if (task->velocityWork != nullptr) FreeTagged(task->velocityWork, kSpringSource, 230);
    task->velocityWork = nullptr;
}

// ---- Dash panel ----

int32_t DashPanelCooldown(const Task* task) { return task != nullptr ? SlotInt(task->userWork) : 0; }

void DashPanel(Task* task) {
    if (CheckRangeOutDefault(task)) return;
    ObjectWork* o = task->objectWork;
    if (o->action == 0) {
        TakeSlotForValue(task, &task->velocityWork);
        TakeSlotForValue(task, &task->auxWork);
        TakeSlotForValue(task, &task->userWork);
        SetSlotInt(task->userWork, 0);
        o->action = 1;
        o->nextAction = kDashPanelNoPlayer;
        task->destructor = &ReleaseDashPanel;
        task->display = &DisplayDashPanel;
        CollisionInitShared(task, &kDashPanelShape, 1, 4);
        if (o->scale.x <= 0.0f) o->scale.x = 14.0f;
        if (o->scale.y <= 0.0f) o->scale.y = 60.0f;
        return;
    }
    int32_t cooldown = SlotInt(task->userWork);
    if (cooldown > 0) SetSlotInt(task->userWork, --cooldown);
    if (Task* hit = CollisionNextPlayerHitTask(task)) {
        const int32_t p = hit == PlayerTasks[1] ? 1 : 0;
        const ObjectWork* P = PlayerObjectWorks[p];
        if (P != nullptr && (P->flags & kPlayerFlagOnGround) != 0 && (cooldown == 0 || p != o->nextAction)) {
            const int32_t n = Ceiling(o->scale.y);
            SetSlotInt(task->userWork, n);
            const VxVector speed{o->scale.x, 0.0f, 0.0f};
            const VxAngle3 angles = PlayerAnglesOf(o->ang.x, o->ang.y, o->ang.z);
            KnockPlayerBack(&speed, &angles, p, static_cast<int16_t>(n));
            PlaySoundEffect(kDashPanelSound, 0, 0, 0);
            Vibrate(p, 15, 0, 4);
            o->nextAction = static_cast<uint8_t>(p);
        }
    }
    CollisionRegister(task);
}

void DisplayDashPanel(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    float depth = 0.0f;
    if (GetViewDepth(&o->pos, 30.0f, &depth) == 0) return;  // more than 30 behind the camera
    if (!vxPushMatrix()) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateX(m, o->ang.x);
    vxRotateY(m, o->ang.y + 0x8000);
    DrawArrows(CommonModel::DashPanel, CommonObjectData::DashPanelArrowAnimation, 10.0f, 0.3f, 6.0f, 0xFFE0E040u, 0.0f);
    DrawModelOrBox(CommonModel::DashPanelFrame, 11.0f, 0.2f, 7.0f, 0xFF404040u);
    vxPopMatrix();
}

void ReleaseDashPanel(Task* task) {
    ClearPlainSlots(task);
    task->exec = &FreeTask;
}

// ---- Jump ramp ----

int32_t BigJumpPushTimer(const Task* task, int32_t player) {
    if (task == nullptr || player < 0 || player > 1) return 0;
    return static_cast<int32_t>(task->spare[player]);
}

LandObjectNode* BigJumpLandObject(const Task* task) {
    return task != nullptr ? reinterpret_cast<LandObjectNode*>(task->userWork) : nullptr;
}

void BigJump(Task* task) {
    if (CheckRangeOutDefault(task)) return;
    ObjectWork* o = task->objectWork;
    if (o->action != 0) {
        BigJumpExec(task);
        return;
    }
    task->display = &DisplayBigJump;
    task->destructor = &ReleaseBigJump;
    TakeSlotForValue(task, &task->userWork);
    const LandTemplate* templ = JumpRampTemplate();
    LandObjectNode* node = templ != nullptr ? AllocLandObject() : nullptr;
    if (node != nullptr) {
        node->node = templ->object;
        node->user = templ->word;
        node->node.flags &= ~3u;
        node->node.scl[0] = node->node.scl[1] = node->node.scl[2] = 1.0f;
        node->node.child = nullptr;
        node->node.sibling = nullptr;
        task->userWork = reinterpret_cast<TaskUserWork*>(node);
        const float size = RampRadius(task) + 32.0f;
        uint32_t attributes = 0x101;
        if (size > 200.0f) {
            // the largest: no size class
        } else if (size > 100.0f) attributes |= 0x20000000u;
        else if (size > 30.0f) attributes |= 0x40000000u;
        else attributes |= 0x60000000u;
        node->node.pos[0] = o->pos.x;
        node->node.pos[1] = o->pos.y;
        node->node.pos[2] = o->pos.z;
        node->node.ang[0] = o->ang.x;
        node->node.ang[1] = o->ang.y;
        node->node.ang[2] = o->ang.z;
        AddDynamicCollision(attributes, task, &node->node);
    }
    task->spare[0] = task->spare[1] = 0;
    o->action = 1;
}

void BigJumpExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (LandObjectNode* node = BigJumpLandObject(task)) {
        node->node.pos[0] = o->pos.x;
        node->node.pos[1] = o->pos.y;
        node->node.pos[2] = o->pos.z;
        node->node.ang[0] = o->ang.x;
        node->node.ang[1] = o->ang.y;
        node->node.ang[2] = o->ang.z;
    }
    if (IsPlayerNearPoint(&o->pos, RampRadius(task) + 32.0f) != 0) {
        o->flags = static_cast<uint16_t>(o->flags | 0x100);
        for (int32_t p = 0; p < 2; ++p) {
            uintptr_t& timer = task->spare[p];
            if (timer > 0) {
                BigJumpPush(task, p);
                --timer;
            } else if (PlayerObjectWorks[p] != nullptr && PlayerWorks[p] != nullptr &&
                       (PlayerObjectWorks[p]->flags & kPlayerFlagOnGround) != 0 &&
                       PlayerWorks[p]->objectUnder == task) {
                timer = 20;
                BigJumpPush(task, p);
            }
        }
    } else {
        o->flags = static_cast<uint16_t>(o->flags & ~0x100);
        task->spare[0] = task->spare[1] = 0;
    }
}

void BigJumpPush(Task* task, int32_t p) {
    const ObjectWork* o = task->objectWork;
    const int32_t n = Ceiling(o->scale.y);
    const VxVector speed{o->scale.x, o->scale.z + 3.2f, 0.0f};
    const VxAngle3 angles = PlayerAnglesOf(0, o->ang.y + 0x8000, 0);
    if (n < 0) {
        KnockPlayerBack(&speed, &angles, p, static_cast<int16_t>(-n));
    } else if (ObjectWork* P = PlayerObjectWorks[p]; P != nullptr && !(P->nextAction == kPlayerRequestRestart &&
                                                                       (P->flags & kPlayerFlagActionRequest) != 0)) {
        KnockPlayerBack(&speed, &angles, p, static_cast<int16_t>(n));
        P->nextAction = kActionJump;
    }
    PlaySoundEffectOnceAt(&o->pos, kDashPanelSound, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(task)), 0, 120);
    if (task->spare[p] == 20) Vibrate(p, 15, 0, 4);
}

void DisplayBigJump(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || !vxPushMatrix()) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateY(m, o->ang.y);
    vxRotateX(m, o->ang.x);
    DrawModelOrBox(CommonModel::JumpRamp, 15.0f, 4.0f, 20.0f, 0xFFC08040u);
    DrawArrows(CommonModel::JumpRampArrows, CommonObjectData::JumpRampArrowAnimation, 4.0f, 0.3f, 10.0f, 0xFFE0E040u,
               8.0f);
    vxPopMatrix();
}

void ReleaseBigJump(Task* task) {
    if (LandObjectNode* node = BigJumpLandObject(task)) {
        RemoveDynamicCollision(task, &node->node);
        FreeLandObject(node);
    }
    task->userWork = nullptr;  // the aux work (the riders' height change) is the task's own
}
