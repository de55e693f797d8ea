#include "src/pomu/stg_entrance/entrance_objects.h"

#include <cstring>
#include <string>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/player/move_work.h"
#include "src/player/player_input.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_draw.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_walk.h"
#include "src/pomu/garden_entrance_banner.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_entrance/activity_area.h"
#include "src/pomu/stg_entrance/entrance.h"
#include "src/pomu/stg_entrance/entrance_course.h"
#include "src/pomu/stg_entrance/entrance_menu.h"
#include "src/pomu/stg_race/race_master.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_data_finds.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/pomu/garden_input.h"

EntranceIntroCameraState EntranceIntroCamera = {};
Task* EntranceLampTasks[kEntranceLamps] = {};
Task* EntranceLampManagerTask = nullptr;
Task* EntranceElevatorTask = nullptr;
Task* EntranceGateTask = nullptr;
Task* RaceSlotPomuTasks[kEntranceRaceSlots] = {};

const float kEntranceSlotMarks[kEntranceRaceSlots][3] = {
    {-30.0f, 0.0f, -105.0f}, {-26.0f, 0.0f, -117.0f}, {-18.0f, 0.0f, -126.0f}, {-6.0f, 0.0f, -132.0f},
    {6.0f, 0.0f, -132.0f},   {18.0f, 0.0f, -126.0f},  {26.0f, 0.0f, -117.0f},  {30.0f, 0.0f, -105.0f},
};

namespace {

constexpr const char* kEntObjSource = "Pomu/stg_entrance/al_ent_object";
// The elevator's solid takes part in the land's collision as a plain floor.
constexpr uint32_t kEntObjSolidBits = 0x00000001u;
constexpr int32_t kEntObjSoundMoving = 0, kEntObjSoundArrived = 1, kEntObjSoundStart = 2, kEntObjSoundGate = 3;
constexpr const char* kEntObjGateJingle = "pomu_r_gate_open.adx";
constexpr int32_t kEntObjShakeFrames = 7;
constexpr int32_t kEntObjGateOpensAfter = 600;  // frames of the open elevator
constexpr int32_t kEntObjRaceAfter = 240;       // frames of the open gate
constexpr float kEntObjFloor = 0.0f;
// The shaft's half width round the elevator's middle: the entrants start up
// to 9 from it.
constexpr float kEntObjShaftHalf = 12.0f;
// Built-in shapes for a tree the data lacks: half sizes and colours.
constexpr float kEntObjFrameHalf[3] = {8.0f, 0.5f, 8.0f};
constexpr float kEntObjDoorHalf[3] = {6.0f, 0.3f, 8.0f};
constexpr float kEntObjCageHalf[3] = {7.0f, 6.0f, 7.0f};
constexpr float kEntObjGateHalf[3] = {12.0f, 10.0f, 1.0f};
constexpr uint32_t kEntObjShapeColour = 0xFF8890A0u;

float EntObjRand() { return float(crt::rand()) / 32768.0f; }

// The first player's confirm this frame, as the menus read it (the demo's
// during playback).
bool EntObjConfirmPressed() {
    const uint32_t pressed = AL_MenuPresses0();
    return (pressed & kGardenMenuConfirm) != 0;
}

// The entrance's items in the data module, each find kept for the loaded
// data module (the displays look their models up every frame).
StageItemFinds<EntranceObjectData>& EntObjFinds() {
    static const char* names[int32_t(EntranceObjectData::Count)] = {};
    for (int32_t i = 0; i < int32_t(EntranceObjectData::Count); ++i)
        if (names[i] == nullptr) names[i] = EntranceObjectDataName(EntranceObjectData(i));
    static StageItemFinds<EntranceObjectData> finds("", "the entrance objects", names,
                                                    int32_t(EntranceObjectData::Count), nullptr);
    return finds;
}

// The data's tree of an item, or null (the item then draws a built-in shape,
// said once per item).
VxObject* EntObjTree(EntranceObjectData item) { return EntObjFinds().Node(item); }

void EntObjDrawAt(EntranceObjectData item, float x, float y, float z, const float* half) {
    if (!vxPushMatrix()) return;
    vxTranslate(vxCurrentMatrix(), x, y, z);
    if (VxObject* tree = EntObjTree(item); tree != nullptr) {
        AL_DrawObjectTree(tree);
    } else {
        vxTranslate(vxCurrentMatrix(), 0.0f, half[1], 0.0f);
        vxDrawPlainBox3D(half[0], half[1], half[2], kEntObjShapeColour);
    }
    vxPopMatrix();
}

void EntObjUseObjectTexlist() {
    if (VxTexlist* list = AL_EntranceTexlist(kEntranceTexObject); list != nullptr) vxSetTexlist(list);
}

void EntObjLampDestructor(Task* task) {
    for (Task*& lamp : EntranceLampTasks)
        if (lamp == task) lamp = nullptr;
}

void EntObjLampManagerDestructor(Task* task) {
    if (EntranceLampManagerTask == task) EntranceLampManagerTask = nullptr;
}

void EntObjGateDestructor(Task* task) {
    if (EntranceGateTask == task) EntranceGateTask = nullptr;
}

// Each frame from the open doors on: an entrant below the floor stands on it
// again.
void EntObjKeepEntrantsUp() {
    for (Task* t : RaceSlotPomuTasks) {
        if (t == nullptr || t->objectWork == nullptr) continue;
        if (!(t->objectWork->pos.y < -0.1f)) continue;
        t->objectWork->pos.y = kEntObjFloor;
        if (MoveWork* move = GetMoveWork(t); move != nullptr) {
            if (move->velocity.y < 0.0f) move->velocity.y = 0.0f;
            move->flags |= kMoveOnGround;
        }
    }
}

// Each entrant inside the shaft (within its half width of the elevator's
// middle) and below the cage's floor is put on it.
void EntObjLiftRiders(const ObjectWork* elevator, float top) {
    for (Task* t : RaceSlotPomuTasks) {
        if (t == nullptr || t->objectWork == nullptr) continue;
        VxVector& p = t->objectWork->pos;
        const float dx = p.x - elevator->pos.x, dz = p.z - elevator->pos.z;
        if (dx * dx + dz * dz > kEntObjShaftHalf * kEntObjShaftHalf || !(p.y < top)) continue;
        p.y = top;
        if (MoveWork* move = GetMoveWork(t); move != nullptr) {
            if (move->velocity.y < 0.0f) move->velocity.y = 0.0f;
            move->flags |= kMoveOnGround;
        }
    }
}

}  // namespace

// ---- The intro camera ----
void AL_ClearEntranceIntroCamera() { EntranceIntroCamera = EntranceIntroCameraState{}; }

void AL_EntranceIntroCameraStep() {
    EntranceIntroCameraState& c = EntranceIntroCamera;
    switch (c.state) {
        case 0:
            c.y = kEntranceIntroStart[1];
            c.z = kEntranceIntroStart[2];
            c.heightSpeed = c.depthSpeed = 0.0f;
            c.pitch = kEntranceIntroStartPitch;
            SequenceControllerFlag = 0;
            c.state = 1;
            break;
        case 1:
            c.y += 0.1f;
            if (c.y > 24.0f) c.state = 2;
            c.pitch = ApproachAngle(0, 4, c.pitch);
            break;
        case 2:
            c.depthSpeed -= 0.033f;
            if (c.depthSpeed < -1.0f) c.depthSpeed = -1.0f;
            c.z += c.depthSpeed;
            if (c.z < -15.0f) {
                c.state = 3;
                c.depthFactor = -c.depthSpeed / (c.z + 33.0f);
            }
            c.pitch = ApproachAngle(0, 2, c.pitch);
            break;
        case 3:
            c.depthSpeed = (kEntranceIntroEndZ - c.z) * c.depthFactor;
            c.z = c.z + c.depthSpeed - 0.01f;
            if (c.z < -32.9f) c.z = kEntranceIntroEndZ;
            c.heightSpeed -= 0.01f;
            if (c.heightSpeed < -0.4f) {
                c.heightSpeed = -0.4f;
                c.heightFactor = 0.4f / (c.y - kEntranceIntroEndY);
                c.state = 4;
            }
            c.y = c.y + c.heightSpeed - 0.02f;
            if (c.y < kEntranceIntroEndY) c.y = kEntranceIntroEndY;
            c.pitch = ApproachAngle(kEntranceIntroEndPitch, 10, c.pitch);
            break;
        case 4: {
            c.depthSpeed = (kEntranceIntroEndZ - c.z) * c.depthFactor;
            c.z = c.z + c.depthSpeed - 0.01f;
            const bool depthDone = c.z < -32.99f;
            if (depthDone) c.z = kEntranceIntroEndZ;
            c.heightSpeed = (kEntranceIntroEndY - c.y) * c.heightFactor;
            c.y = c.y + c.heightSpeed - 0.02f;
            const bool heightDone = c.y < 11.51f;
            if (heightDone) c.y = kEntranceIntroEndY;
            if (depthDone && heightDone) {
                // A menu that cannot be made yet is asked for again next
                // frame: the camera stays at its end place meanwhile.
                AL_CreateEntranceMenu();
                if (EntranceMenu != nullptr) {
                    c.state = 5;
                    c.menuFailures = 0;
                } else if (c.menuFailures++ == 0) {
                    AL_Say("entrance: no menu could be made; the camera asks again each frame\n");
                }
            }
            // The last turn down to 546 while the camera settles.
            c.pitch = ApproachAngle(kEntranceIntroEndPitch, 14, c.pitch);
            break;
        }
        default: break;
    }
    if (c.state >= 1 && c.state < 4) {
        ++c.frames;
        const bool confirm = c.frames > 60 && EntObjConfirmPressed();
        if (confirm || GardenEntryKind != 0 || AL_PreviousArea == kAreaRace) {
            c.state = 4;
            c.z = kEntranceIntroEndZ;
            c.y = kEntranceIntroEndY;
            c.heightSpeed = c.depthSpeed = 0.0f;
        }
    }
}

void AL_EntranceIntroCamera(CameraBlock*, CameraLayer*) {
    AL_EntranceIntroCameraStep();
    const EntranceIntroCameraState& c = EntranceIntroCamera;
    CameraWork& w = CameraWorkRecord;
    w = CameraWork{};
    // Eye and angles; the look-at point follows from them.
    w.resolveKind = 1;
    w.eye = VxVector{0.0f, c.y, c.z};
    w.angleX = -int32_t(int16_t(uint16_t(c.pitch)));
    w.angleY = 0;
    w.angleZ = 0;
    w.distance = 10.0f;
}

// ---- The lamps ----
void ALO_EntranceLampExecutor(Task*) {}

Task* AL_CreateEntranceLamp(float x, float y, float z) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, ALO_EntranceLampExecutor, "ALO_EntranceLampExecutor");
    if (task == nullptr) return nullptr;
    task->objectWork->pos = VxVector{x, y, z};
    task->display = AL_EntranceLampDisplay;
    task->destructor = EntObjLampDestructor;
    for (Task*& lamp : EntranceLampTasks) {
        if (lamp == nullptr) {
            lamp = task;
            break;
        }
    }
    // The lamp's model, its tree and the object list the lamps draw with.
    VxObject* tree = EntObjTree(EntranceObjectData::Lamp);
    AL_EntranceLamps.tree = tree;
    AL_EntranceLamps.model = tree != nullptr ? tree->chunkModel() : nullptr;
    AL_EntranceLamps.texlist = AL_EntranceTexlist(kEntranceTexObject);
    if (EntranceLampManagerTask == nullptr) {
        Task* manager = CreateTaskWithWorks(kTaskWorkObject, 2, ALO_EntranceLampManager, "ALO_EntranceLampManager");
        if (manager != nullptr) {
            manager->destructor = EntObjLampManagerDestructor;
            EntranceLampManagerTask = manager;
        }
    }
    return task;
}

// ---- The elevator ----
EntranceElevatorWork* EntranceElevatorOf(Task* task) {
    return task != nullptr ? reinterpret_cast<EntranceElevatorWork*>(task->userWork) : nullptr;
}

Task* AL_CreateEntranceElevator() {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, ALO_EntranceElevatorExecutor, "ALO_EntranceElevatorExecutor");
    if (task == nullptr) return nullptr;
    auto* w = static_cast<EntranceElevatorWork*>(CallocTagged(1, sizeof(EntranceElevatorWork), kEntObjSource, 1));
    if (w == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    ObjectWork* o = task->objectWork;
    o->pos = VxVector{kEntranceElevatorPlace[0], kEntranceElevatorPlace[1], kEntranceElevatorPlace[2]};
    w->door = kEntranceDoorShut;
    w->cage = kEntranceCageLow;
    task->display = ALO_EntranceElevatorDisplay;
    task->destructor = ALO_EntranceElevatorDestructor;
    // The solid: a copy of the data's template, a moving part of the land.
    VxObject* solid = FindStageModelNode(EntranceObjectDataName(EntranceObjectData::Solid));
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    if (solid != nullptr && solid->model != nullptr && LandCheckNodeTree(solid, base, size, true) != 0 &&
        InsideDataModule(solid, sizeof(VxObjectQ))) {
        std::memcpy(&w->collision, solid, sizeof(VxObjectQ));
        VxObject& c = w->collision.node;
        c.flags &= ~3u;
        c.child = nullptr;
        c.sibling = nullptr;
        c.pos[0] = o->pos.x;
        c.pos[1] = o->pos.y + w->cage;
        c.pos[2] = o->pos.z;
        const uint32_t attributes = GetLandRadiusClass(LandModelRadius(&c)) | kEntObjSolidBits;
        w->registered = AddDynamicCollision(attributes, task, &c) == 0 ? 1 : 0;
        if (w->registered != 0) o->flags |= 0x100u;
    } else {
        static bool said = false;
        SayOnce(said, "entrance: the elevator's solid is missing; the cage carries no one\n");
    }
    EntranceElevatorTask = task;
    return task;
}

void AL_StartEntranceElevator() {
    Task* task = EntranceElevatorTask;
    if (task == nullptr || task->objectWork == nullptr) return;
    task->objectWork->action = kEntElevatorRising;
    task->objectWork->spare = 0;
    if (AL_AreaSteady()) PlaySoundEffect(kEntObjSoundStart, 0, 1, 0);
}

void ALO_EntranceElevatorExecutor(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    EntranceElevatorWork* w = EntranceElevatorOf(task);
    if (o == nullptr || w == nullptr) return;
    switch (o->action) {
        case kEntElevatorRising:
            w->cage += 0.06f;
            if (w->cage > 0.0f) {
                w->cage = 0.0f;
                o->action = kEntElevatorShaking;
                o->spare = 0;
                if (AL_AreaSteady()) PlaySoundEffect(kEntObjSoundArrived, 0, 1, 0);
            }
            w->door += 0.12f;
            if (w->door > kEntranceDoorOpen) w->door = kEntranceDoorOpen;
            if (AL_AreaSteady()) PlaySoundEffectTimedAt(SoundOwnerKey(task), &o->pos, kEntObjSoundMoving, 1, 30, 10);
            break;
        case kEntElevatorShaking:
            if (o->spare < kEntObjShakeFrames) {
                w->cage = (EntObjRand() - 0.5f) * 0.1f;
                ++o->spare;
            } else {
                w->cage = 0.0f;
                AL_SendRacePomuToLanes();
                o->action = kEntElevatorOpen;
                o->spare = 0;
            }
            break;
        case kEntElevatorOpen: {
            const uint16_t before = o->spare;
            o->spare = uint16_t(before + 1);
            if (before > kEntObjGateOpensAfter) {
                if (EntranceGateTask != nullptr && EntranceGateTask->objectWork != nullptr)
                    EntranceGateTask->objectWork->action = 1;
                PlayJingleThenBgm(kEntObjGateJingle);
                o->action = kEntElevatorDone;
            }
            break;
        }
        default: break;
    }
    if (w->registered != 0) w->collision.node.pos[1] = o->pos.y + w->cage;
    // A resting creature does not feel the solid move under it: the cage
    // lifts whoever stands in its shaft below its floor while it rides.
    if (o->action == kEntElevatorRising || o->action == kEntElevatorShaking) EntObjLiftRiders(o, o->pos.y + w->cage);
    if (o->action >= kEntElevatorOpen) EntObjKeepEntrantsUp();
}

void ALO_EntranceElevatorDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const EntranceElevatorWork* w = EntranceElevatorOf(task);
    if (o == nullptr || w == nullptr) return;
    EntObjUseObjectTexlist();
    const float x = o->pos.x, y = o->pos.y, z = o->pos.z;
    EntObjDrawAt(EntranceObjectData::Frame, x, y, z, kEntObjFrameHalf);
    EntObjDrawAt(EntranceObjectData::DoorLeft, x - w->door, y, z, kEntObjDoorHalf);
    EntObjDrawAt(EntranceObjectData::DoorRight, x + w->door, y, z, kEntObjDoorHalf);
    EntObjDrawAt(EntranceObjectData::Cage, x, y + w->cage, z, kEntObjCageHalf);
}

void ALO_EntranceElevatorDestructor(Task* task) {
    EntranceElevatorWork* w = EntranceElevatorOf(task);
    if (w != nullptr && w->registered != 0) RemoveDynamicCollision(task, &w->collision.node);
    if (w != nullptr) w->registered = 0;
    if (EntranceElevatorTask == task) EntranceElevatorTask = nullptr;
    // The entrants go with the area as the elevator does: their pointers with
    // it.
    for (Task*& t : RaceSlotPomuTasks) t = nullptr;
}

// ---- The gate ----
Task* AL_CreateEntranceGate() {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, ALO_EntranceGateExecutor, "ALO_EntranceGateExecutor");
    if (task == nullptr) return nullptr;
    task->objectWork->pos = VxVector{kEntranceGatePlace[0], kEntranceGatePlace[1], kEntranceGatePlace[2]};
    task->display = ALO_EntranceGateDisplay;
    task->destructor = EntObjGateDestructor;
    EntranceGateTask = task;
    return task;
}

void ALO_EntranceGateExecutor(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    switch (o->action) {
        case 1:
            o->scale.x += 0.1f;
            if (o->scale.x >= kEntranceGateLastFrame) {
                o->scale.x = kEntranceGateLastFrame;
                o->action = 2;
                o->spare = 0;
            }
            if (AL_AreaSteady()) PlaySoundEffectTimedAt(SoundOwnerKey(task), &o->pos, kEntObjSoundGate, 1, 0, 10);
            break;
        case 2: {
            const uint16_t before = o->spare;
            o->spare = uint16_t(before + 1);
            if (before > kEntObjRaceAfter) {
                AL_EntranceStartRaceArea();
                o->action = 3;
            }
            break;
        }
        default: break;
    }
}

void ALO_EntranceGateDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    EntObjUseObjectTexlist();
    VxObject* tree = EntObjTree(EntranceObjectData::Gate);
    if (!vxPushMatrix()) return;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    if (tree != nullptr) {
        auto* motion = static_cast<VxMotion*>(FindStageData(EntranceObjectDataName(EntranceObjectData::GateMotion)));
        VxObject* nodes[256];
        nodes[0] = tree;
        const uint32_t count = uint32_t(ListObjectTree(nodes, 0, 256));
        if (motion != nullptr && InsideDataModule(motion, sizeof *motion) && MotionKeysInsideDataModule(motion, count))
            AL_DrawMotionObject(tree, motion, o->scale.x);
        else AL_DrawObjectTree(tree);
    } else {
        // The built-in gate parts to the sides as it opens.
        const float open = o->scale.x / kEntranceGateLastFrame * kEntObjGateHalf[0];
        for (const float side : {-1.0f, 1.0f}) {
            if (!vxPushMatrix()) break;
            vxTranslate(vxCurrentMatrix(), side * (kEntObjGateHalf[0] * 0.5f + open), kEntObjGateHalf[1], 0.0f);
            vxDrawPlainBox3D(kEntObjGateHalf[0] * 0.5f, kEntObjGateHalf[1], kEntObjGateHalf[2], kEntObjShapeColour);
            vxPopMatrix();
        }
    }
    vxPopMatrix();
}

// ---- The race entrants ----
void AL_PrepareRaceEntrants() {
    if (RaceMode != kRaceModeMulti) {
        const bool built = AL_BuildRaceRivals() != 0;
        for (int32_t k = 0; k < kRaceRivalSlots; ++k) {
            PomuData* d = &RaceRivalRecords[k].data;
            RaceSlotData[1 + k] = built && d->kind > 1 ? d : nullptr;
        }
    }
    for (int32_t slot = 0; slot < kEntranceRaceSlots; ++slot) {
        RaceSlotPomuTasks[slot] = nullptr;
        PomuData* data = RaceSlotData[slot];
        if (data == nullptr) continue;
        const float radius = 1.0f + 8.0f * EntObjRand();
        const int32_t a = int32_t(EntObjRand() * 65536.0f);
        const int32_t yAngle = int32_t(EntObjRand() * 65536.0f);
        const VxVector at{vxSin(a) * radius + kEntranceEntrantCentre[0], kEntranceEntrantCentre[1],
                          vxCos(a) * radius + kEntranceEntrantCentre[2]};
        Task* pomu = CreatePomu(data, 0, nullptr, &at, yAngle);
        PomuWork* pw = PomuWorkOf(pomu);
        if (pomu == nullptr || pw == nullptr || pomu->exec != POMU) continue;
        AL_SetBehavior(pomu, AL_BehaviorStand, -1);
        if (MoveWork* move = GetMoveWork(pomu); move != nullptr)
            move->target =
                VxVector{kEntranceSlotMarks[slot][0], kEntranceSlotMarks[slot][1], kEntranceSlotMarks[slot][2]};
        pw->flags |= kPomuFlagScripted;
        pw->flags &= ~kPomuFlagSoftBody;
        RaceSlotPomuTasks[slot] = pomu;
    }
}

void AL_SendRacePomuToLanes() {
    for (Task* pomu : RaceSlotPomuTasks) {
        if (pomu == nullptr) continue;
        AL_SetBehavior(pomu, AL_BehaviorWalkToMoveTarget, -1);
        AL_AddBehavior(pomu, AL_BehaviorTurnAround);
        AL_AddBehavior(pomu, AL_BehaviorStand);
    }
}
