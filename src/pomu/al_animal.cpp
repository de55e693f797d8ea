#include "src/pomu/al_animal.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land_ground.h"
#include "src/object/plain_square.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_ground.h"
#include "src/pomu/al_map.h"
#include "src/pomu/al_menu_draw.h"
#include "src/pomu/al_param.h"
#include "src/pomu/al_shade.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_data_finds.h"

const void* AL_AnimalModelOverride[kAnimalKinds] = {};
const void* AL_AnimalMotionOverride[kAnimalKinds][kAnimalMotions] = {};

namespace {

constexpr const char* kAnimalSource = "..\\..\\src\\Pomu\\al_minimal.c";
constexpr int32_t kAnimalCollisionClass = 5;
constexpr uint16_t kAnimalHeldLink = 0x2;
constexpr uint16_t kAnimalTouchingWater = 0x4000;
constexpr uint16_t kAnimalLanded = 0x400;
constexpr uint8_t kAnimalTouchKind = 150;
constexpr uint32_t kAnimalHighlightFlags = 0x2400;
constexpr int32_t kAnimalTurnStep = 546;
constexpr int32_t kAnimalCarryTurn = 3072;
constexpr int32_t kAnimalHeldTurn = 512;
constexpr int32_t kAnimalVoiceEvery = 120;

constexpr int32_t kAnimalVoices[kAnimalKinds] = {4142, 4142, 4142, 0, 4140, 4140, 4140, 4140, 4141, 4143, 4143,
                                                 4143, 0,    4144, 0, 4142, 0,    4145, 4140, 0,    4143};

// The motion rows' template: end frame and speed of rest, walk, held, spare.
constexpr float kAnimalRowEnd[kAnimalMotions] = {3.0f, 15.0f, 14.0f, 16.0f};
constexpr float kAnimalRowSpeed[kAnimalMotions] = {0.07f, 0.4f, 0.25f, 0.4f};

// ---- The models ----

const char* const* AnimalModelNames() {
    static const char* names[kAnimalKinds] = {};
    static bool built = false;
    if (!built) {
        for (int32_t k = 0; k < kAnimalKinds; ++k) names[k] = GardenAnimalModelName(k);
        built = true;
    }
    return names;
}

StageDataFinds& AnimalModelFinds() {
    static StageDataFinds finds("", "the small animals", AnimalModelNames(), kAnimalKinds, AL_AnimalModelOverride);
    return finds;
}

const char* const* AnimalMotionNames() {
    static const char* names[kAnimalKinds * kAnimalMotions] = {};
    static bool built = false;
    if (!built) {
        for (int32_t k = 0; k < kAnimalKinds; ++k)
            for (int32_t m = 0; m < kAnimalMotions; ++m) names[k * kAnimalMotions + m] = GardenAnimalMotionName(k, m);
        built = true;
    }
    return names;
}

StageDataFinds& AnimalMotionFinds() {
    static StageDataFinds finds("", "the small animals' motions", AnimalMotionNames(), kAnimalKinds * kAnimalMotions,
                                &AL_AnimalMotionOverride[0][0]);
    return finds;
}

VxMotion* AnimalMotion(int32_t kind, int32_t row) {
    if (kind == 17 && row == 0) row = 1;  // kind 17 rests with its walking motion
    return static_cast<VxMotion*>(AnimalMotionFinds().Record(kind * kAnimalMotions + row, sizeof(VxMotion)));
}

VxChunkModel* AnimalPlainShape() {
    static PlainSquareModel shape(1.0f);
    return &shape.model;
}

// ---- Small steps ----

float AnimalRandom() { return crt::Rand01(); }
int32_t AnimalWhole(int32_t range) { return crt::FloatToInt(AnimalRandom() * float(range)); }

uint16_t& AnimalTimer(AL_AnimalWork* w) { return w->object.spare; }

void AnimalBlend(AL_AnimalWork* w, int32_t row, uint16_t frames) { BlendMotionControlFrames(&w->motion, row, frames); }

CollisionShape* AnimalShape(Task* task, int32_t n) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr || o->collision == nullptr || o->collision->shapes == nullptr) return nullptr;
    if (n >= o->collision->shapeCount) return nullptr;
    return &o->collision->shapes[n];
}

void AnimalShapeOn(Task* task, int32_t n, bool on) {
    if (CollisionShape* s = AnimalShape(task, n)) {
        if (on) s->flags &= ~kShapeDisabled;
        else s->flags |= kShapeDisabled;
    }
}

void AnimalSound(Task* task, int32_t effect, int32_t volume) {
    if (AL_AreaSteady()) PlaySoundEffectAt(&task->objectWork->pos, effect, SoundOwnerKey(task), 0, volume);
}

int32_t AnimalPlayerYaw() { return PlayerObjectWorks[0] != nullptr ? PlayerObjectWorks[0]->ang.y : 0; }

bool AnimalCarried(const Task* task) { return (task->objectWork->flags & kAlCarried) != 0; }

bool AnimalLinkHeld(Task* task) {
    ALW_Entry* e = ALW_EntryOf(task);
    return e != nullptr && (e->linkState & kAnimalHeldLink) != 0;
}

ALW_Entry* AnimalHolder(Task* task) {
    ALW_Entry* e = ALW_EntryOf(task);
    if (e == nullptr || e->partner == nullptr || e->partner->partner != e) return nullptr;
    return e->partner;
}

// A random point of a map list for the target, when the list holds cells.
void AnimalRandomTarget(MoveWork* m, int32_t list) {
    if (list <= 0 || list >= kMapCodes || AL_MapPointLists[list].count <= 0) return;
    AL_RandomMapPoint(list, &m->target);
}

// The list a diving animal swims toward: garden 1 the first, gardens 2 and 3
// the second, none elsewhere.
int32_t AnimalSwimList() {
    if (AL_CurrentArea == kAreaNeutralGarden) return 1;
    if (AL_CurrentArea == kAreaHeroGarden || AL_CurrentArea == kAreaDarkGarden) return 2;
    return 0;
}

void AnimalMove(Task* task) {
    MoveIntegrate(task);
    AL_ObjectGroundStep(task);
}

void AnimalHopOut(Task* task, AL_AnimalWork* w, MoveWork* m) {
    AnimalTimer(w) = uint16_t(30 + AnimalWhole(30));
    m->velocity = {0.0f, 1.0f, 0.0f};
    w->object.nextAction = kAnimalHopUp;
    AnimalSound(task, 4112, -10);
}

void AnimalStartTurn(AL_AnimalWork* w) {
    w->object.nextAction = AnimalRandom() < 0.5f ? kAnimalTurnLeft : kAnimalTurnRight;
}

// Buoyancy at depth 1 measured at y + 1, and the water's drag.
void AnimalSwimLift(AL_AnimalWork* w, MoveWork* m) {
    const float level = m->waterHeight;
    const float y1 = w->object.pos.y + 1.0f;
    if (y1 > level - 2.0f) m->acceleration.y += (level - y1) * -m->gravity;
    else m->acceleration.y += -2.0f * m->gravity;
    m->velocity.x *= 0.9f;
    m->velocity.y *= 0.9f;
    m->velocity.z *= 0.9f;
}

void AnimalEnterCarried(Task* task, AL_AnimalWork* w) {
    AnimalShapeOn(task, 0, false);
    AnimalShapeOn(task, 1, false);
    AnimalShapeOn(task, 2, true);
    w->object.ang.x = AnimalPlayerYaw() + w->object.ang.y;
    ALW_ClearLink(task);
    AnimalBlend(w, 2, 15);
}

void AnimalEnterHeld(Task* task, AL_AnimalWork* w) {
    AnimalShapeOn(task, 0, false);
    AnimalShapeOn(task, 1, false);
    AnimalShapeOn(task, 2, false);
    AnimalBlend(w, 2, 15);
    ALW_Entry* own = ALW_EntryOf(task);
    ALW_Entry* holder = AnimalHolder(task);
    if (own != nullptr && holder != nullptr && holder->category == kAlwPomu) own->target = holder;
}

void AnimalCarriedStep(Task* task, AL_AnimalWork* w, MoveWork* m) {
    ObjectWork* o = &w->object;
    // The sub-state marks the state's first frame; the kind byte stays the
    // contact kind the player's lift reads.
    if (o->nextAction == kAnimalStart) {
        o->nextAction = kAnimalStart + 1;
        AnimalEnterCarried(task, w);
    }
    const int32_t rel = o->ang.x;
    const int32_t left = int16_t(uint16_t(0x4000 - rel));
    if (std::abs(left) <= kAnimalCarryTurn) o->ang.x = 0x4000;
    else o->ang.x = rel + (left > 0 ? kAnimalCarryTurn : -kAnimalCarryTurn);
    o->ang.y = o->ang.x - AnimalPlayerYaw();
    if (AnimalCarried(task)) return;
    if (AnimalLinkHeld(task)) {
        o->action = kAnimalHeld;
        o->nextAction = kAnimalStart;
        return;
    }
    o->action = kAnimalRoam;
    o->nextAction = kAnimalStart;
    if (m != nullptr) {
        m->velocity.x *= 0.4f;
        m->velocity.z *= 0.4f;
        m->velocity.y *= 0.5f;
        m->acceleration = {0.0f, 0.0f, 0.0f};
    }
}

void AnimalHeldStep(Task* task, AL_AnimalWork* w) {
    ObjectWork* o = &w->object;
    ALW_TakeMessage(task);
    if (o->nextAction == kAnimalStart) {
        o->nextAction = kAnimalStart + 1;
        AnimalEnterHeld(task, w);
    }
    ALW_Entry* e = ALW_EntryOf(task);
    ALW_Entry* holder = AnimalHolder(task);
    const bool inHands = e != nullptr && (e->linkState & kAnimalHeldLink) != 0 && holder != nullptr;
    if (!inHands) {
        // Let go after being taken in: the animal is used and leaves the save.
        AL_Say("garden: animal %d let go at frame %u at (%.1f, %.1f, %.1f)\n", int(o->character),
               unsigned(GlobalFrameCounter), double(o->pos.x), double(o->pos.y), double(o->pos.z));
        w->used = 1;
        if (e != nullptr) {
            if (e->data != nullptr) AL_ClearItemEntry(static_cast<GardenItemEntry*>(e->data));
            e->data = nullptr;
        }
        o->flags &= uint16_t(~kAlHoldable);
        AnimalShapeOn(task, 0, false);
        AnimalShapeOn(task, 2, false);
        o->action = kAnimalRoam;
        o->nextAction = kAnimalStart;
        return;
    }
    VxVector point;
    std::memcpy(&point, e->objectValues, sizeof point);
    o->pos = point;
    if (holder->task != nullptr && holder->task->objectWork != nullptr) {
        const int32_t goal = holder->task->objectWork->ang.y;
        const int32_t left = int16_t(uint16_t(goal - o->ang.y));
        if (std::abs(left) <= kAnimalHeldTurn) o->ang.y = goal;
        else o->ang.y += left > 0 ? kAnimalHeldTurn : -kAnimalHeldTurn;
    }
}

float AnimalDistance(const VxVector& a, const VxVector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

const int16_t* AL_AnimalStatDeltas(int32_t kind) {
    return kind >= 0 && kind < kFoodTableARows ? AL_FoodTableA[kind] + 2 : nullptr;
}

int32_t AL_AnimalVoice(int32_t kind) { return kind >= 0 && kind < kAnimalKinds ? kAnimalVoices[kind] : 0; }

AL_AnimalWork* AL_AnimalWorkOf(Task* task) {
    return task != nullptr && task->objectWork != nullptr &&
                   (task->exec == AL_MinimalExecutor || task->display == AL_MinimalDisplay)
               ? reinterpret_cast<AL_AnimalWork*>(task->objectWork)
               : nullptr;
}

int32_t AL_CountAnimals() {
    int32_t n = 0;
    for (int32_t i = 0; i < ALW_Capacity(kAlwAnimal); ++i) {
        ALW_Entry* e = ALW_EntryAt(kAlwAnimal, i);
        if (e != nullptr && e->task != nullptr && AL_AnimalWorkOf(e->task) != nullptr) ++n;
    }
    return n;
}

Task* AL_CreateMinimal(int32_t kind, const VxVector* position, int32_t yaw, const VxVector* velocity,
                       GardenItemEntry* entry) {
    // The kind may come from a save: one outside the table makes no animal.
    if (kind < 0 || kind >= kAnimalKinds) return nullptr;
    Task* task = CreateTask(2, AL_MinimalExecutor, "AL_MinimalExecutor");
    if (task == nullptr) return nullptr;
    auto* w = static_cast<AL_AnimalWork*>(CallocTagged(1, sizeof(AL_AnimalWork), kAnimalSource, __LINE__));
    if (w == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->objectWork = &w->object;
    for (int32_t row = 0; row < kAnimalMotions; ++row) {
        MotionTableEntry& e = w->motions[row];
        e.motion = AnimalMotion(kind, row);
        e.loopMode = 1;
        e.type = 10;
        e.next = -1;
        e.blendFrames = -1;
        e.start = 0.0f;
        e.end = kAnimalRowEnd[row];
        e.speed = kAnimalRowSpeed[row];
    }
    InitMotionControl(&w->motion, w->motions);
    BlendMotionControl(&w->motion, 1);
    MoveWork* m = CreateMoveWork(task);
    if (m == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    ObjectWork* o = &w->object;
    if (position != nullptr) o->pos = *position;
    o->ang.y = yaw;
    if (velocity != nullptr) m->velocity = *velocity;
    o->character = uint8_t(kind);
    o->scale = {1.0f, 1.0f, 1.0f};
    w->timeout = kAnimalTimeout;
    const CollisionShape shapes[3] = {
        {0, kShapeCylinder, 0x70, 0, 0x2400, {0.0f, 1.5f, 0.0f}, 15.0f, 3.0f, 0.0f, 0, 0, 0},
        {0, kShapeSphere, 0x06, 0x0C, 0x8000, {0.0f, 1.2f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, 0, 0},
        {kAnimalShapeCarried, kShapeCylinder, 0x70, 0x0C, 0x8000, {0.0f, -4.0f, 0.0f}, 4.2f, 8.0f, 0.0f, 0, 0, 0},
    };
    CollisionInit(task, shapes, 3, kAnimalCollisionClass);
    SetObjectContactKind(o, 10);
    task->display = AL_MinimalDisplay;
    task->destructor = AL_MinimalDestructor;
    o->action = kAnimalRoam;
    o->nextAction = kAnimalStart;
    m->gravity = -0.05f;
    m->probeHeight = 0.5f;
    m->ownerValueA = 1.5f;
    m->footOffset = -1.5f;
    m->floorBounce = 0.65f;
    m->groundFriction = 0.85f;
    AL_MoveCarryAngle(m) = AL_HoldTiltForPlayer(2.5f);
    AL_RememberPosition(task);
    if (entry != nullptr) entry->kind = int16_t(kind);
    ALW_Register(kAlwAnimal, task, kind, entry);
    if (ALW_Entry* e = ALW_EntryOf(task)) {
        float* hold = ALW_HoldOffsets(e);
        hold[0] = 1.3f;
        hold[1] = -0.5f;
    }
    return task;
}

void AL_MinimalRoam(Task* task) {
    AL_AnimalWork* w = AL_AnimalWorkOf(task);
    MoveWork* m = GetMoveWork(task);
    if (w == nullptr || m == nullptr) return;
    ObjectWork* o = &w->object;
    switch (o->nextAction) {
        case kAnimalStart:
            if (w->used == 0) AnimalShapeOn(task, 0, true);
            AnimalShapeOn(task, 1, true);
            AnimalShapeOn(task, 2, false);
            AnimalBlend(w, 0, 15);
            o->nextAction = kAnimalSettle;
            [[fallthrough]];
        case kAnimalSettle: {
            AnimalMove(task);
            const float speed = std::sqrt(m->velocity.x * m->velocity.x + m->velocity.y * m->velocity.y +
                                          m->velocity.z * m->velocity.z);
            if ((o->flags & kObjectOnGround) != 0 && speed < 0.05f) {
                AnimalTimer(w) = uint16_t(60 + AnimalWhole(300));
                AnimalBlend(w, 0, 15);
                o->nextAction = kAnimalIdle;
            }
            break;
        }
        case kAnimalWalk: {
            w->speed = std::fmin(w->speed + 0.01f, 0.15f);
            if (AnimalTimer(w) > 0) {
                AL_MoveForward(task, w->speed);
                AnimalMove(task);
                AnimalTimer(w) -= 1;
            }
            if (AnimalTimer(w) == 0) o->nextAction = kAnimalSlowDown;
            if ((m->flags & kAnimalTouchingWater) != 0 && m->waterHeight > o->pos.y) {
                AnimalHopOut(task, w, m);
                break;
            }
            const int32_t a = o->ang.y;
            const VxVector ahead = {o->pos.x + 10.0f * vxSin(a), o->pos.y, o->pos.z + 10.0f * vxCos(a)};
            const int32_t cell = AL_GetMapCell(&ahead);
            if ((m->flags & kAnimalTouchingWater) != 0 || cell == kMapCodeWater ||
                (cell == kMapCodeShore && m->waterHeight < o->pos.y)) {
                AnimalTimer(w) = uint16_t(30 + AnimalWhole(30));
                AnimalStartTurn(w);
            }
            break;
        }
        case kAnimalSlowDown:
            w->speed -= 0.015f;
            if (w->speed < 0.0f) {
                w->speed = 0.0f;
                AnimalTimer(w) = uint16_t(60 + AnimalWhole(300));
                AnimalBlend(w, 0, 15);
                o->nextAction = kAnimalIdle;
            }
            AL_MoveForward(task, w->speed);
            AnimalMove(task);
            break;
        case kAnimalIdle:
            if (AnimalTimer(w) > 0) AnimalTimer(w) -= 1;
            if (AnimalTimer(w) == 0) {
                AnimalTimer(w) = uint16_t(15 + AnimalWhole(10));
                AnimalBlend(w, 1, 15);
                AnimalStartTurn(w);
            }
            break;
        case kAnimalSwim:
            MoveTurnToTarget(task, 512);
            if (AL_AreaSteady()) PlaySoundEffectTimedAt(SoundOwnerKey(task), &o->pos, 4127, 1, -25, 90);
            AnimalSwimLift(w, m);
            w->speed = std::fmin(w->speed + 0.01f, 0.15f);
            if (AnimalTimer(w) > 0) AnimalTimer(w) -= 1;
            if (AnimalTimer(w) == 0) {
                AnimalTimer(w) = uint16_t(1200 + AnimalWhole(500));
                AnimalRandomTarget(m, 2);
            } else {
                AL_MoveForward(task, w->speed);
                AnimalMove(task);
            }
            if ((m->flags & kAnimalTouchingWater) != 0) AnimalHopOut(task, w, m);
            break;
        case kAnimalHopUp:
            if (m->velocity.y < 0.2f) o->nextAction = kAnimalHopDown;
            m->acceleration.y += 0.015f;
            w->hopLift += 0.015f;
            AL_MoveForward(task, 0.2f);
            AnimalMove(task);
            break;
        case kAnimalHopDown:
            AL_MoveForward(task, 0.25f);
            m->acceleration.y += 0.015f;
            w->hopLift += 0.015f;
            AnimalMove(task);
            if ((m->flags & kAnimalLanded) != 0) o->nextAction = kAnimalWalk;
            break;
        case kAnimalTurnLeft:
        case kAnimalTurnRight:
            if (AnimalTimer(w) > 0) {
                o->ang.y += o->nextAction == kAnimalTurnLeft ? kAnimalTurnStep : -kAnimalTurnStep;
                AnimalTimer(w) -= 1;
            } else {
                AnimalTimer(w) = uint16_t(120 + AnimalWhole(180));
                AnimalBlend(w, 1, 15);
                o->nextAction = kAnimalWalk;
            }
            break;
        default: o->nextAction = kAnimalStart; break;
    }

    // The voice, now and then.
    if (++w->voiceClock >= kAnimalVoiceEvery) {
        w->voiceClock = 0;
        const int32_t voice = AL_AnimalVoice(o->character);
        if (AnimalRandom() < 0.05f && voice != 0) AnimalSound(task, voice, -20);
    }
    // Going under: swim to a point of the garden's list.
    const uint8_t step = o->nextAction;
    if (step != kAnimalSwim && step != kAnimalHopUp && o->pos.y + 1.0f < m->waterHeight) {
        AnimalTimer(w) = uint16_t(1200 + AnimalWhole(500));
        AnimalRandomTarget(m, AnimalSwimList());
        AnimalBlend(w, 1, 15);
        AnimalSound(task, 4128, 0);
        o->nextAction = kAnimalSwim;
    }
    // Pushed while standing or turning: settle again.
    if (step == kAnimalIdle || step == kAnimalTurnLeft || step == kAnimalTurnRight) {
        if (const VxVector* before = AL_RememberedPosition(m);
            before != nullptr && AnimalDistance(o->pos, *before) > 0.02f)
            o->nextAction = kAnimalSettle;
    }
    if (AnimalCarried(task)) {
        AL_Say("garden: animal %d carried at frame %u at (%.1f, %.1f, %.1f)\n", int(o->character),
               unsigned(GlobalFrameCounter), double(o->pos.x), double(o->pos.y), double(o->pos.z));
        o->action = kAnimalCarried;
        o->nextAction = kAnimalStart;
    }
}

void AL_MinimalExecutor(Task* task) {
    AL_AnimalWork* w = AL_AnimalWorkOf(task);
    if (w == nullptr) return;
    ObjectWork* o = &w->object;
    MoveWork* m = GetMoveWork(task);
    switch (o->action) {
        case kAnimalRoam: AL_MinimalRoam(task); break;
        case kAnimalCarried: AnimalCarriedStep(task, w, m); break;
        case kAnimalHeld: AnimalHeldStep(task, w); break;
        default: break;
    }
    AL_RememberPosition(task);
    StepMotionControl(&w->motion);
    if (o->action == kAnimalVanish) {
        task->exec = FreeTask;
        return;
    }
    if (o->action == kAnimalHeld) CollisionResetHits(task);
    else CollisionRegister(task);
    AL_RegisterShade(&o->pos, 0.24f);
}

void AL_MinimalDisplay(Task* task) {
    AL_AnimalWork* w = AL_AnimalWorkOf(task);
    if (w == nullptr) return;
    ObjectWork* o = &w->object;
    if (AL_IsOnScreen(task, 3.0f, 3.0f, 2.0f) == 0) {
        if (w->used != 0 && --w->timeout <= 0) o->action = kAnimalVanish;
        return;
    }
    w->timeout = kAnimalTimeout;
    if (vxPushMatrix() == 0) return;
    const uint32_t saved = VxDrawFlags;
    if (AL_FindTouchingTask(task, 1, kAnimalTouchKind) != nullptr) VxDrawFlags |= kAnimalHighlightFlags;
    VxMatrix* mx = vxCurrentMatrix();
    vxTranslate(mx, o->pos.x, o->pos.y + (AnimalCarried(task) ? -1.2f : -1.0f), o->pos.z);
    if (o->ang.y != 0) vxRotateY(mx, o->ang.y);
    VxObject* model = AnimalModelFinds().Node(o->character);
    vxResetChunkDrawState();
    if (model != nullptr) DrawMotionControl(&w->motion, model);
    else vxDrawChunkModel(AnimalPlainShape());
    VxDrawFlags = saved;
    vxPopMatrix();
}

void AL_MinimalDestructor(Task* task) {
    if (AL_CarriedItemTask == task) AL_CarriedItemTask = nullptr;
    ALO_CommonDestructor(task);
}
