#include "src/pomu/stg_kinder/kinder_utils.h"

#include <cstring>
#include <iterator>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_angle.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/stagecommon/stage_data_finds.h"
#include "src/player/player.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_draw.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_util.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_kinder/kinder_master.h"
#include "src/sound/sound.h"

// ---- Cameras ----
namespace {

// The room camera's record in the layer's work: what the camera pass is
// given each frame.
static_assert(sizeof(CameraWork) <= sizeof(CameraLayer::work), "the camera record fits the layer's work");
constexpr float kKinUtlLookDistance = 40.0f;

CameraWork* KinUtlCameraBlock(CameraLayer* layer) { return reinterpret_cast<CameraWork*>(layer->work); }

void KinUtlGiveCamera(CameraLayer* layer) {
    CameraWorkRecord = *KinUtlCameraBlock(layer);
    CameraWorkRecord.distance = kKinUtlLookDistance;
}

}  // namespace

int32_t KinderApplyCameraRequest(CameraLayer* layer) {
    if ((KinderCamera.request & 1) == 0 || layer == nullptr) {
        KinderCamera.request = 0;
        return 1;
    }
    const KinderCameraRequest& r = KinderCamera;
    // Mode 1 (eye, angles and distance), two zero words, the eye, the two
    // words as the x and y angles, a zero word.
    CameraWork* b = KinUtlCameraBlock(layer);
    *b = CameraWork{};
    b->resolveKind = 1;
    b->eye = VxVector{r.x, r.y, r.z};
    b->angleX = r.word0;
    b->angleY = r.word1;
    b->angleZ = 0;
    b->distance = kKinUtlLookDistance;
    CameraBlocks[0].wantedFieldOfView = r.angle;
    KinderCamera.request = 0;
    return 0;
}

void KinderCameraFixed(CameraBlock*, CameraLayer* layer) {
    if (layer == nullptr) return;
    KinderApplyCameraRequest(layer);
    KinUtlGiveCamera(layer);
}

void KinderCameraHall(CameraBlock*, CameraLayer* layer) {
    if (layer == nullptr) return;
    if ((KinderCamera.request & 1) != 0) {
        KinderApplyCameraRequest(layer);
    } else {
        CameraWork* b = KinUtlCameraBlock(layer);
        const ObjectWork* player = PlayerObjectWorks[0];
        const float pz = player != nullptr ? player->pos.z : 0.0f;
        const float target = pz > 0.0f ? pz + 40.0f : 40.0f;
        b->eye.z += (target - b->eye.z) * 0.1f;
    }
    KinUtlGiveCamera(layer);
}

float KinderCameraZ(const CameraLayer* layer) {
    return layer != nullptr ? reinterpret_cast<const CameraWork*>(layer->work)->eye.z : 0.0f;
}

// ---- Models ----
namespace {

StageDataFinds& KinUtlFinds() {
    // The items' names, filled once on the first look-up.
    struct Names {
        const char* table[kinder_model_data::kCount];
        Names() {
            for (int32_t i = 0; i < kinder_model_data::kCount; ++i) table[i] = KinderModelDataName(i);
        }
    };
    static const Names names;
    static StageDataFinds finds("", "the kindergarten models", names.table, kinder_model_data::kCount, nullptr);
    return finds;
}

KinderModelRow g_kinUtlDoorRows[kKinderDoorRows] = {};

}  // namespace

namespace {

KinderModelRow g_kinUtlClerkRows[4] = {};
KinderModelRow g_kinUtlCounterRow = {};

// A row of a tree item and its motion item (motion -1: none); the motion is
// taken only when it lies whole in the data module and fits the tree. The
// displays call this every frame: the motion found (or missed) is kept until
// another data module is loaded.
void KinUtlFindRow(KinderModelRow* row, int32_t treeItem, int32_t motionItem) {
    StageDataFinds& finds = KinUtlFinds();
    row->tree = finds.Node(treeItem);
    row->motion = nullptr;
    if (row->tree == nullptr || motionItem < 0 || motionItem >= kinder_model_data::kCount) return;
    if (void* kept = finds.Kept(motionItem)) {
        row->motion = static_cast<VxMotion*>(kept);
        return;
    }
    if (finds.Missed(motionItem)) return;
    auto* motion = static_cast<VxMotion*>(FindStageData(finds.Name(motionItem)));
    VxObject* nodes[256];
    nodes[0] = row->tree;
    const uint32_t count = uint32_t(ListObjectTree(nodes, 0, 256));
    if (motion != nullptr && InsideDataModule(motion, sizeof *motion) && MotionKeysInsideDataModule(motion, count))
        row->motion = static_cast<VxMotion*>(finds.Keep(motionItem, motion));
    else finds.KeepMiss(motionItem);
}

}  // namespace

const KinderModelRow* KinderDoorModel(int32_t row) {
    if (row < 0 || row >= kKinderDoorRows) return nullptr;
    KinUtlFindRow(&g_kinUtlDoorRows[row], kinder_model_data::kDoorModelFirst + row,
                  kinder_model_data::kDoorMotionFirst + row);
    return &g_kinUtlDoorRows[row];
}

const KinderModelRow* KinderClerkModel(int32_t motion) {
    if (motion < 0 || motion >= 4) return nullptr;
    KinUtlFindRow(&g_kinUtlClerkRows[motion], kinder_model_data::kClerkModelFirst + motion,
                  kinder_model_data::kClerkMotionFirst + motion);
    return &g_kinUtlClerkRows[motion];
}

const KinderModelRow* KinderCounterModel() {
    KinUtlFindRow(&g_kinUtlCounterRow, kinder_model_data::kCounter, -1);
    return &g_kinUtlCounterRow;
}

const KinderModelRow* KinderClassPropModel(int32_t prop) {
    static KinderModelRow rows[4] = {};
    if (prop < 0 || prop >= 4) return nullptr;
    KinUtlFindRow(&rows[prop], kinder_model_data::kClassPropFirst + prop, -1);
    return &rows[prop];
}

void KinderDrawModelRow(const KinderModelRow* row, float frame) {
    if (row == nullptr || row->tree == nullptr) {
        // The built-in stand-in: a flat panel of a door's size.
        vxDrawPlainBox3D(6.0f, 6.0f, 0.5f, 0xFFC8B48Cu);
        return;
    }
    if (row->motion != nullptr) AL_DrawMotionObject(row->tree, row->motion, frame);
    else AL_DrawObjectTree(row->tree);
}

// ---- Doors ----
Task* KinderCreateDoor(Task* room, float x, float y, float z, int32_t angleY, int32_t row) {
    if (room == nullptr) return nullptr;
    Task* door = CreateChildTask(kTaskWorkObject, KinderDoorExec, room);
    if (door == nullptr || door->objectWork == nullptr) return door;
    ObjectWork* o = door->objectWork;
    o->action = 0;
    o->nextAction = kKinderDoorClosed;
    o->kind = uint8_t(row);
    o->ang = VxAngle3{0, angleY, 0};
    o->pos = VxVector{x, y, z};
    o->scale.x = 0.0f;
    return door;
}

void KinderDoorExec(Task* door) {
    ObjectWork* o = door != nullptr ? door->objectWork : nullptr;
    if (o == nullptr) return;
    if (o->action == 0) {
        door->display = KinderDoorDisplay;
        door->destructor = EmptyFunction;
        o->action = 1;
    }
    float& frame = o->scale.x;
    switch (o->nextAction) {
        case kKinderDoorOpening:
            frame += kKinderDoorStep;
            if (frame > kKinderDoorOpenFrame) {
                frame = kKinderDoorOpenFrame;
                o->nextAction = kKinderDoorOpen;
            }
            break;
        case kKinderDoorClosing:
            frame -= kKinderDoorStep;
            if (frame < 0.0f) {
                frame = 0.0f;
                o->nextAction = kKinderDoorClosed;
            }
            break;
        default: break;
    }
}

void KinderDoorDisplay(Task* door) {
    const ObjectWork* o = door != nullptr ? door->objectWork : nullptr;
    if (o == nullptr) return;
    if (VxTexlist* list = KinderObjectTexlist(); list != nullptr && list->count > 0) vxSetTexlist(list);
    if (!vxPushMatrix()) return;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(vxCurrentMatrix(), o->ang.y);
    KinderDrawModelRow(KinderDoorModel(o->kind), o->scale.x);
    vxPopMatrix();
}

void KinderOpenDoor(Task* door) {
    if (door != nullptr && door->objectWork != nullptr) door->objectWork->nextAction = kKinderDoorOpening;
}

void KinderCloseDoor(Task* door) {
    if (door != nullptr && door->objectWork != nullptr) door->objectWork->nextAction = kKinderDoorClosing;
}

int32_t KinderDoorStateOf(const Task* door) {
    return door != nullptr && door->objectWork != nullptr ? door->objectWork->nextAction : -1;
}

float KinderDoorFrame(const Task* door) {
    return door != nullptr && door->objectWork != nullptr ? door->objectWork->scale.x : 0.0f;
}

// ---- Pomu records ----
namespace {

// The record bytes the rooms read and edit.
static_assert(offsetof(PomuData, condition) == 346, "the six illness bytes");
static_assert(offsetof(PomuData, emotion) + offsetof(PomuEmotionBlock, traits) == 343, "the condition byte");
static_assert(offsetof(PomuData, emotion) + offsetof(PomuEmotionBlock, personality) == 330, "the personality bytes");
static_assert(offsetof(PomuData, birthMark) == 132, "the kindergarten mark");

}  // namespace

namespace {

// The byte of the first marked illness (0-5), or -1 when none is marked.
int32_t KinUtFirstIllnessByte(const PomuData* d) {
    if (d == nullptr) return -1;
    for (int32_t i = 0; i < 6; ++i)
        if (d->condition[i] < 0) return i;
    return -1;
}

// The illness index of each of the six bytes.
constexpr int32_t kKinUtIllnessIndex[6] = {3, 0, 4, 2, 5, 1};

}  // namespace

int32_t AL_FindFirstIllness(const Task* pomu) {
    const int32_t i = KinUtFirstIllnessByte(PomuDataOf(const_cast<Task*>(pomu)));
    return i < 0 ? -1 : kKinUtIllnessIndex[i];
}

int32_t AL_CureFirstIllness(Task* pomu) {
    PomuData* d = PomuDataOf(pomu);
    const int32_t i = KinUtFirstIllnessByte(d);
    if (i < 0) return -1;
    d->condition[i] = 100;
    return kKinUtIllnessIndex[i];
}

int32_t AL_PickAdvice(Task* pomu) {
    const PomuData* d = PomuDataOf(pomu);
    if (d == nullptr) return -1;
    const int8_t* p = d->emotion.personality;
    const bool holds[7] = {p[2] > 45, p[6] > 45, p[0] > 45, p[11] > 45, p[2]<-45, p[2]> 45 && p[1] < -45, p[3] < -40};
    static const int32_t kNumbers[7] = {2, 4, 7, 8, 11, 12, 16};
    int32_t pick = -1;
    float best = 0.0f;
    for (int i = 0; i < 7; ++i) {
        if (!holds[i]) continue;
        const float draw = crt::Rand01();
        if (pick < 0 || draw > best) {
            pick = kNumbers[i];
            best = draw;
        }
    }
    return pick;
}

int32_t AL_GetConditionLevel(Task* pomu) {
    const PomuData* d = PomuDataOf(pomu);
    if (d == nullptr) return 0;
    const int32_t c = d->emotion.traits[0];
    if (c < 0 || c >= 6) return 3;
    if (c >= 4) return 2;
    if (c >= 2) return 1;
    return 0;
}

int32_t AL_SetKinderMark(Task* pomu, int32_t value) {
    PomuData* d = PomuDataOf(pomu);
    if (d == nullptr) return 0;
    d->birthMark = uint8_t(value);
    return 1;
}

Task* AL_CreatePomuByKinderMark(int32_t key) {
    GardenRecord* garden = AL_GetCurrentGarden();
    if (garden == nullptr) return nullptr;
    for (PomuSlot& slot : garden->slots) {
        PomuData& d = slot.data;
        if (d.kind < kPomuKindChild) continue;
        if (int32_t(d.birthMark) != key) continue;
        return CreatePomu(&d, 0, nullptr, nullptr, 0);
    }
    return nullptr;
}

// ---- Props ----
namespace {

struct KinUtlMotionChoice {
    float below;  // r below this picks the row
    int32_t motion;
    float step;
    float end;         // the motion ends past this frame
    int32_t sequence;  // 0 none, 1 sequence A, 2 sequence B
};

const KinUtlMotionChoice kKinUtlProp1[3] = {
    {0.4f, 0, 0.3f, 16.0f, 0}, {0.8f, 1, 0.15f, 8.0f, 0}, {2.0f, 2, 0.1f, 16.0f, 0}};
const KinUtlMotionChoice kKinUtlProp2[4] = {
    {0.3f, 0, 0.2f, 8.0f, 0}, {0.6f, 1, 0.15f, 20.0f, 0}, {0.9f, 2, 0.1f, 20.0f, 0}, {2.0f, 1, 0.0f, 0.0f, 1}};
const KinUtlMotionChoice kKinUtlProp3[4] = {
    {0.3f, 0, 0.3f, 8.0f, 0}, {0.6f, 1, 0.1f, 16.0f, 0}, {0.9f, 2, 0.3f, 16.0f, 0}, {2.0f, 1, 0.0f, 0.0f, 2}};

// A sequence segment: move by `step` (negative: down) until `to` (clamped;
// `hold` frames of holding when the step is 0), or past `to` at the last.
struct KinUtlSegment {
    float step;
    float to;
    int32_t hold;
    int32_t last;
};
const KinUtlSegment kKinUtlSequenceA[] = {
    {0.15f, 9.0f, 0, 0},  {-0.05f, 8.0f, 0, 0}, {0.05f, 9.0f, 0, 0},  {-0.05f, 8.0f, 0, 0}, {0.05f, 9.0f, 0, 0},
    {-0.05f, 8.0f, 0, 0}, {0.05f, 9.0f, 0, 0},  {0.15f, 13.0f, 0, 0}, {0.0f, 13.0f, 90, 0}, {0.15f, 20.0f, 0, 1},
};
const KinUtlSegment kKinUtlSequenceB[] = {
    {0.1f, 7.0f, 0, 0}, {-0.1f, 0.0f, 0, 0}, {0.1f, 7.0f, 0, 0}, {-0.1f, 0.0f, 0, 0},
    {0.1f, 7.0f, 0, 0}, {-0.1f, 0.0f, 0, 0}, {0.1f, 7.0f, 0, 0}, {0.1f, 16.0f, 0, 1},
};

const KinUtlMotionChoice* KinUtlChoices(int32_t kind, int32_t* count) {
    switch (kind) {
        case 1: *count = 3; return kKinUtlProp1;
        case 2: *count = 4; return kKinUtlProp2;
        case 3: *count = 4; return kKinUtlProp3;
        default: *count = 0; return nullptr;
    }
}

void KinUtlPick(int32_t kind, KinderPropState* s, float r) {
    int32_t count = 0;
    const KinUtlMotionChoice* rows = KinUtlChoices(kind, &count);
    if (rows == nullptr) return;
    int32_t i = 0;
    while (i + 1 < count && !(r < rows[i].below)) ++i;
    s->state = i + 1;
    s->motion = rows[i].motion;
    s->frame = 0.0f;
    s->step = 0;
    s->hold = 0;
}

// One frame of a sequence; true when it has ended.
bool KinUtlSequenceStep(const KinUtlSegment* seq, int32_t n, KinderPropState* s) {
    if (s->step < 0 || s->step >= n) return true;
    const KinUtlSegment& g = seq[s->step];
    if (g.step == 0.0f) {
        if (++s->hold >= g.hold) {
            s->hold = 0;
            ++s->step;
        }
        return false;
    }
    s->frame += g.step;
    if (g.last != 0) return s->frame > g.to;
    if ((g.step > 0.0f && s->frame >= g.to) || (g.step < 0.0f && s->frame <= g.to)) {
        s->frame = g.to;
        ++s->step;
    }
    return false;
}

}  // namespace

int32_t KinderPropStep(int32_t kind, KinderPropState* s, float (*random)()) {
    if (s == nullptr || random == nullptr) return 0;
    int32_t count = 0;
    const KinUtlMotionChoice* rows = KinUtlChoices(kind, &count);
    if (rows == nullptr) return 0;
    if (s->state <= 0 || s->state > count) {
        KinUtlPick(kind, s, random());
        return 0;
    }
    const KinUtlMotionChoice& row = rows[s->state - 1];
    bool ended = false;
    if (row.sequence == 1) ended = KinUtlSequenceStep(kKinUtlSequenceA, int32_t(std::size(kKinUtlSequenceA)), s);
    else if (row.sequence == 2) ended = KinUtlSequenceStep(kKinUtlSequenceB, int32_t(std::size(kKinUtlSequenceB)), s);
    else {
        s->frame += row.step;
        ended = s->frame > row.end;
    }
    if (!ended) return 0;
    KinUtlPick(kind, s, random());
    return 1;
}

void KinderSwingStep(KinderSwingState* swing, float (*random)()) {
    if (swing == nullptr) return;
    switch (swing->state) {
        case 1:
            swing->angle += 4096;
            if (swing->angle >= 0x8000) {
                swing->angle = 0x8000;
                swing->state = 2;
            }
            break;
        case 2:
            swing->angle -= 4096;
            if (swing->angle <= 0) {
                swing->angle = 0;
                swing->state = 0;
                const float r = random != nullptr ? random() : 0.0f;
                swing->rest = 240 + crt::FloatToInt(480.0f * r);
            }
            break;
        default:
            if (--swing->rest <= 0) {
                swing->rest = 0;
                swing->state = 1;
            }
            break;
    }
}

namespace {

constexpr const char* kKinUtlPropSource = "Pomu/stg_kinder/alo_kinder_hangyo";

float KinUtlRandom() { return crt::Rand01(); }

// The random-motion props keep their state in the ObjectWork's scale and
// spare fields; the three-motion prop in its user record.
KinderPropState* KinUtlPropState(Task* prop) {
    return prop != nullptr ? reinterpret_cast<KinderPropState*>(prop->userWork) : nullptr;
}

Task* KinUtlCreateProp(Task* room, TaskCallback exec) {
    if (room == nullptr) return nullptr;
    return CreateChildTask(kTaskWorkObject, exec, room);
}

void KinUtlDrawProp(const ObjectWork* o, float x, float y, float z, int32_t angleY) {
    if (VxTexlist* list = KinderObjectTexlist(); list != nullptr && list->count > 0) vxSetTexlist(list);
    if (!vxPushMatrix()) return;
    vxTranslate(vxCurrentMatrix(), x, y, z);
    if (angleY != 0) vxRotateY(vxCurrentMatrix(), angleY);
    // The props' models are not in the object tables yet: the stand-in box.
    vxDrawPlainBox3D(2.0f, 2.0f, 2.0f, 0xFFB4B4B4u);
    (void)o;
    vxPopMatrix();
}

// The state of the props kept in the work record's own fields: the record
// of the two later props lies in a user-work block of their own.
struct KinUtlPropBlock {
    KinderPropState state;
};
// The block is at least a user work's size, as the task's slot is typed.
constexpr size_t kKinUtlPropBlockSize = sizeof(KinUtlPropBlock) > sizeof(TaskUserWork) ? sizeof(KinUtlPropBlock)
                                                                                       : sizeof(TaskUserWork);

KinderPropState* KinUtlOwnState(Task* prop) {
    if (prop == nullptr) return nullptr;
    if (prop->userWork == nullptr) {
        prop->userWork = static_cast<TaskUserWork*>(CallocTagged(1, kKinUtlPropBlockSize, kKinUtlPropSource, 0));
        if (prop->userWork == nullptr) return nullptr;
    }
    return &reinterpret_cast<KinUtlPropBlock*>(prop->userWork)->state;
}

void KinUtlFreeOwnState(Task* prop) {
    if (prop == nullptr || prop->userWork == nullptr) return;
    FreeTagged(prop->userWork, kKinUtlPropSource, 0);
    prop->userWork = nullptr;
}

}  // namespace

Task* KinderCreateProp(Task* room) { return KinUtlCreateProp(room, KinderPropExec); }
Task* KinderCreateProp2(Task* room) { return KinUtlCreateProp(room, KinderProp2Exec); }
Task* KinderCreateProp3(Task* room) { return KinUtlCreateProp(room, KinderProp3Exec); }
Task* KinderCreateSwingProp(Task* room) { return KinUtlCreateProp(room, KinderSwingPropExec); }

void KinderPropExec(Task* prop) {
    if (prop == nullptr || prop->objectWork == nullptr) return;
    if (prop->objectWork->action == 0) {
        prop->display = KinderPropDisplay;
        prop->destructor = KinderPropDestructor;
        if (KinUtlOwnState(prop) == nullptr) return;
        prop->objectWork->action = 1;
    }
    KinderPropStep(1, KinUtlPropState(prop), KinUtlRandom);
}

void KinderPropDisplay(Task* prop) {
    const KinderPropState* s = KinUtlPropState(prop);
    if (prop == nullptr || s == nullptr) return;
    // Drawn at its place in the shop whatever its work position; the third
    // motion a little further and turned.
    if (s->motion == 2) KinUtlDrawProp(prop->objectWork, -5.4f + 0.2f, 0.0f, -11.5f + 0.5f, 60984);
    else KinUtlDrawProp(prop->objectWork, -5.4f, 0.0f, -11.5f, 0);
}

void KinderPropDestructor(Task* prop) { KinUtlFreeOwnState(prop); }

void KinderProp2Exec(Task* prop) {
    if (prop == nullptr || prop->objectWork == nullptr) return;
    if (prop->objectWork->action == 0) {
        prop->display = KinderProp2Display;
        prop->destructor = KinderPropDestructor;
        if (KinUtlOwnState(prop) == nullptr) return;
        prop->objectWork->action = 1;
    }
    KinderPropStep(2, KinUtlPropState(prop), KinUtlRandom);
}

void KinderProp2Display(Task* prop) {
    const ObjectWork* o = prop != nullptr ? prop->objectWork : nullptr;
    if (o == nullptr) return;
    KinUtlDrawProp(o, o->pos.x, o->pos.y, o->pos.z, 0);
}

void KinderProp3Exec(Task* prop) {
    if (prop == nullptr || prop->objectWork == nullptr) return;
    if (prop->objectWork->action == 0) {
        prop->display = KinderProp3Display;
        prop->destructor = KinderPropDestructor;
        if (KinUtlOwnState(prop) == nullptr) return;
        prop->objectWork->action = 1;
    }
    KinderPropStep(3, KinUtlPropState(prop), KinUtlRandom);
}

void KinderProp3Display(Task* prop) {
    const ObjectWork* o = prop != nullptr ? prop->objectWork : nullptr;
    if (o == nullptr) return;
    KinUtlDrawProp(o, o->pos.x, o->pos.y, o->pos.z, o->ang.y);
}

void KinderSwingPropExec(Task* prop) {
    ObjectWork* o = prop != nullptr ? prop->objectWork : nullptr;
    if (o == nullptr) return;
    // The swing's state, angle and rest counter in the work's scale fields.
    KinderSwingState s{int32_t(o->scale.x), int32_t(o->scale.y), int32_t(o->scale.z)};
    if (o->action == 0) {
        prop->display = KinderSwingPropDisplay;
        o->action = 1;
        s = KinderSwingState{1, 0, 0};
    }
    KinderSwingStep(&s, KinUtlRandom);
    o->scale = VxVector{float(s.state), float(s.angle), float(s.rest)};
}

void KinderSwingPropDisplay(Task* prop) {
    const ObjectWork* o = prop != nullptr ? prop->objectWork : nullptr;
    if (o == nullptr) return;
    KinUtlDrawProp(o, o->pos.x, o->pos.y, o->pos.z, o->ang.y);
}

// ---- Tasks ----

void KinderFreeTask(Task*& task) {
    if (task != nullptr) task->exec = FreeTask;
    task = nullptr;
}

void* KinderRoomBegin(Task* room, size_t size, void (*display)(Task*), void (*display3)(Task*),
                      void (*destructor)(Task*), const char* source) {
    if (room == nullptr || (room->userWork != nullptr && room->destructor == destructor)) return nullptr;
    void* block = CallocTagged(1, uint32_t(size), source, __LINE__);
    if (block == nullptr) return nullptr;
    room->userWork = static_cast<TaskUserWork*>(block);
    room->display = display;
    room->display3 = display3;
    room->destructor = destructor;
    return block;
}

void* KinderRoomContext(Task* room, void (*destructor)(Task*)) {
    if (room == nullptr || room->destructor != destructor) return nullptr;
    return room->userWork;
}

void KinderRoomEnd(Task* room, const char* source) {
    if (room == nullptr || room->userWork == nullptr) return;
    FreeTagged(room->userWork, source, __LINE__);
    room->userWork = nullptr;
}

// ---- Sounds ----

void KinderSound(int32_t effect) { PlaySoundEffect(effect, 0, 0, 0); }

void KinderCursorSound() { PlaySoundEffectTimed(kKinderSoundCursor, StageFrameCounter, 1, 0, 50); }
