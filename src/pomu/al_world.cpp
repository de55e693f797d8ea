// The garden's world registry and its control task.
//
// The registry is one table of 11 categories x 64 entries, of which only the
// first capacity entries of each category are used, with a live count per
// category. A registered task keeps its entry pointer in its auxiliary work
// slot; the entry keeps the task. Links between two entries share an id from a
// counter that wraps after 255.
#include "src/pomu/al_world.h"

#include <cmath>

#include "platform/crt.h"
#include "port/byte_order.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_items.h"
#include "src/pomu/al_param.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/kernel/task.h"

namespace {

constexpr int32_t kCapacities[kAlwCategoryCount] = {32, 16, 10, 48, 10, 16, 32, 16, 16, 32, 0};

ALW_Entry Registry[kAlwCategoryCount][kAlwCategorySlots];
int32_t Counts[kAlwCategoryCount];
uint16_t LinkIdCounter = 0;

// The saved hat list: 24 entries of 20 bytes from offset 1240, the kind (s16,
// -1 empty) first.
constexpr size_t kHatListOffset = 1240;
constexpr size_t kItemEntrySize = 20;
constexpr int kHatEntries = 24;
// Player characters that dig, and the dig's two actions.
constexpr uint8_t kDiggerA = 4;
constexpr uint8_t kDiggerB = 5;
constexpr int32_t kActionDigging = 61;
constexpr int32_t kActionDigEnd = 62;
constexpr uint16_t kSequencePauseMenu = 17;

bool ValidCategory(int32_t category) { return category >= 0 && category < kAlwCategoryCount; }

void ResetEntry(ALW_Entry* e) {
    e->kind = 0;
    e->linkState = 0;
    e->message = 0;
    e->word3 = 0;
    e->data = nullptr;
    e->word2 = -1;
    e->linkId = -1;
    e->task = nullptr;
    e->partner = nullptr;
}

int32_t NextLinkId() {
    const int32_t id = LinkIdCounter;
    LinkIdCounter = uint16_t(LinkIdCounter + 1);
    if (LinkIdCounter > 255) LinkIdCounter = 0;
    return id;
}

// The mutual partner of an entry (null when the link is one-way or absent).
ALW_Entry* MutualPartner(ALW_Entry* e) {
    if (e == nullptr || e->partner == nullptr) return nullptr;
    return e->partner->partner == e ? e->partner : nullptr;
}

}  // namespace

Task* ALW_ControlTask = nullptr;
VxMatrix ALW_ViewMatrix = {};
VxMatrix ALW_InverseViewMatrix = {};
uint8_t ALW_FrameParity = 0;
int32_t ALW_FrameCounters[2] = {};
int32_t ALW_ScheduleFrame = 0;
int32_t ALW_ScheduleEntry = 0;
uint8_t ALW_GardenRunning = 0;
uint8_t ALW_StoredForPause = 0;
int32_t ALW_LastPlayerAction = -1;

// ---------------------------------------------------------------------------
// The table

ALW_Entry* ALW_EntryOf(Task* task) {
    if (task == nullptr || task->auxWork == nullptr) return nullptr;
    // Other tasks keep their own auxiliary work in the slot: only a pointer
    // into the table is an entry.
    const uintptr_t p = reinterpret_cast<uintptr_t>(task->auxWork);
    const uintptr_t first = reinterpret_cast<uintptr_t>(&Registry[0][0]);
    const uintptr_t end = reinterpret_cast<uintptr_t>(&Registry[kAlwCategoryCount - 1][kAlwCategorySlots]);
    if (p < first || p >= end || (p - first) % sizeof(ALW_Entry) != 0) return nullptr;
    return reinterpret_cast<ALW_Entry*>(task->auxWork);
}

int32_t ALW_Count(int32_t category) { return ValidCategory(category) ? Counts[category] : 0; }

int32_t ALW_Capacity(int32_t category) { return ValidCategory(category) ? kCapacities[category] : 0; }

ALW_Entry* ALW_EntryAt(int32_t category, int32_t index) {
    if (!ValidCategory(category) || index < 0 || index >= kAlwCategorySlots) return nullptr;
    return &Registry[category][index];
}

void ALW_ClearAll() {
    for (int c = 0; c < kAlwCategoryCount; ++c) {
        Counts[c] = 0;
        for (int i = 0; i < kAlwCategorySlots; ++i) {
            ALW_Entry* e = &Registry[c][i];
            ResetEntry(e);
            e->category = uint16_t(c);
            e->index = uint16_t(i);
        }
    }
}

int32_t ALW_Register(int32_t category, Task* task, int32_t kind, void* data) {
    if (!ValidCategory(category) || task == nullptr) return 0;
    for (int i = 0; i < kCapacities[category]; ++i) {
        ALW_Entry* e = &Registry[category][i];
        if (e->task != nullptr) continue;
        ++Counts[category];
        e->kind = uint16_t(kind);
        e->data = data;
        e->task = task;
        task->auxWork = reinterpret_cast<TaskAuxWork*>(e);
        if ((category == kAlwPomu || category == kAlwEgg) && task->objectWork != nullptr)
            task->objectWork->character = uint8_t(e->index);
        return 1;
    }
    return 0;
}

int32_t ALW_ClearLink(Task* task) {
    ALW_Entry* e = ALW_EntryOf(task);
    if (e == nullptr) return 1;
    ALW_Entry* partner = e->partner;
    e->linkState = 0;
    e->partner = nullptr;
    e->linkId = -1;
    if (partner != nullptr) {
        if (partner->partner == e) {
            partner->linkState = 0;
            partner->partner = nullptr;
        }
        partner->linkId = -1;
    }
    return 1;
}

int32_t ALW_Unregister(Task* task) {
    ALW_Entry* e = ALW_EntryOf(task);
    if (e == nullptr) return 1;
    ALW_ClearLink(task);
    if (e->task == task) {
        ResetEntry(e);
        if (Counts[e->category] > 0) --Counts[e->category];
    }
    task->auxWork = nullptr;
    return 1;
}

ALW_Entry* ALW_GetEntry(int32_t category, int32_t n) {
    if (!ValidCategory(category) || n < 0 || n >= kCapacities[category]) return nullptr;
    int32_t live = 0;
    for (int i = 0; i < kCapacities[category]; ++i) {
        ALW_Entry* e = &Registry[category][i];
        if (e->task == nullptr) continue;
        if (live == n) return e;
        ++live;
    }
    return nullptr;
}

Task* ALW_GetTask(int32_t category, int32_t n) {
    ALW_Entry* e = ALW_GetEntry(category, n);
    return e != nullptr ? e->task : nullptr;
}

int32_t ALW_IsFlagged(Task* task) {
    ALW_Entry* e = ALW_EntryOf(task);
    return e != nullptr && (e->linkState & 0x2) != 0 ? 1 : 0;
}

int32_t ALW_SetTarget(Task* a, Task* b) {
    ALW_Entry* ea = ALW_EntryOf(a);
    ALW_Entry* eb = ALW_EntryOf(b);
    if (ea == nullptr || eb == nullptr) return 0;
    ea->target = eb;
    return 1;
}

int32_t ALW_TurnToTarget(Task* task, int32_t step) {
    ALW_Entry* e = ALW_EntryOf(task);
    if (e == nullptr || e->target == nullptr || e->target->task == nullptr) return 0;
    ObjectWork* self = task->objectWork;
    ObjectWork* other = e->target->task->objectWork;
    if (self == nullptr || other == nullptr) return 0;
    const int32_t yaw =
        crt::FloatToInt(std::atan2(other->pos.x - self->pos.x, other->pos.z - self->pos.z) * kRadiansToAngleF);
    if (MoveWork* move = GetMoveWork(task)) move->targetYaw = yaw;
    self->ang.y = ApproachAngle(yaw, step, self->ang.y);
    return AngleDifference(yaw, self->ang.y);
}

float ALW_TargetDistance(Task* task) {
    ALW_Entry* e = ALW_EntryOf(task);
    if (e == nullptr || e->target == nullptr || e->target->task == nullptr) return -1.0f;
    ObjectWork* self = task->objectWork;
    ObjectWork* other = e->target->task->objectWork;
    if (self == nullptr || other == nullptr) return -1.0f;
    return vxDistance(&self->pos, &other->pos);
}

int32_t ALW_LinkOneWay(Task* a, Task* b) {
    ALW_Entry* ea = ALW_EntryOf(a);
    ALW_Entry* eb = ALW_EntryOf(b);
    if (ea == nullptr || eb == nullptr) return 0;
    ea->partner = eb;
    ea->linkId = NextLinkId();
    return 1;
}

int32_t ALW_LinkBoth(Task* a, Task* b) {
    ALW_Entry* ea = ALW_EntryOf(a);
    ALW_Entry* eb = ALW_EntryOf(b);
    if (ea == nullptr || eb == nullptr) return 0;
    const int32_t id = NextLinkId();
    ea->partner = eb;
    eb->partner = ea;
    ea->linkId = id;
    eb->linkId = id;
    return 1;
}

int32_t ALW_IsLinkedElsewhere(Task* a, Task* b) {
    ALW_Entry* ea = ALW_EntryOf(a);
    if (ea == nullptr || ea->partner == nullptr) return 0;
    return ea->partner != ALW_EntryOf(b) ? 1 : 0;
}

ALW_Entry* ALW_GetPartner(Task* task) { return MutualPartner(ALW_EntryOf(task)); }

ALW_Entry* ALW_GetPartnerOfCategory(Task* task, int32_t category) {
    ALW_Entry* p = ALW_GetPartner(task);
    return p != nullptr && p->category == category ? p : nullptr;
}

int32_t ALW_SendMessage(Task* task, int32_t value) {
    ALW_Entry* p = ALW_GetPartner(task);
    if (p == nullptr) return 0;
    p->message = uint16_t(value);
    return 1;
}

int32_t ALW_TakeMessage(Task* task) {
    ALW_Entry* e = ALW_EntryOf(task);
    if (e == nullptr) return 0;
    const int32_t m = e->message;
    e->message = 0;
    return m;
}

// ---------------------------------------------------------------------------
// The control task

int32_t ALW_CountSavedHats() {
    int32_t n = 0;
    for (int i = 0; i < kHatEntries; ++i)
        if (byte_order::ReadLeS16(GardenSaveData + kHatListOffset + i * kItemEntrySize) != -1) ++n;
    return n;
}

float ALW_DigHatChance(int32_t registeredHats) {
    const float n1 = float(registeredHats + 1);
    return 0.2f / (n1 * n1);
}

namespace {

// The first empty entry of the saved hat list, -1 when none.
int32_t FirstEmptyHatEntry() {
    for (int i = 0; i < kHatEntries; ++i)
        if (byte_order::ReadLeS16(GardenSaveData + kHatListOffset + i * kItemEntrySize) == -1) return i;
    return -1;
}

// A finished dig by a treasure-hunting character may turn up a hat.
void CheckDigForHat() {
    Task* player = PlayerTasks[0];
    ObjectWork* p = player != nullptr ? player->objectWork : nullptr;
    if (p == nullptr) {
        ALW_LastPlayerAction = -1;
        return;
    }
    const int32_t action = p->action;
    const bool digger = p->character == kDiggerA || p->character == kDiggerB;
    if (digger && ALW_LastPlayerAction == kActionDigging && action == kActionDigEnd &&
        ALW_CountSavedHats() < kHatEntries) {
        const float r = float(crt::rand()) / 32768.0f;
        if (r < ALW_DigHatChance(ALW_Count(kAlwHat))) {
            const int32_t entry = FirstEmptyHatEntry();
            if (entry >= 0) {
                const int32_t kind = AL_CurrentArea == kAreaDarkGarden ? 2 : 1;
                // The hat starts 2.0 above player 0, thrown up, at a random y angle.
                const int32_t yaw = crt::FloatToInt(float(crt::rand()) / 32768.0f * 360.0f * kDegreesToAngle4PlacesF);
                const VxVector at = {p->pos.x, p->pos.y + 2.0f, p->pos.z};
                const VxVector up = {0.0f, 1.5f, 0.0f};
                auto* hats = reinterpret_cast<GardenItemEntry*>(GardenSaveData + kHatListOffset);
                ALO_CreateObakeHead(kind, &at, yaw, &up, &hats[entry]);
            }
        }
    }
    ALW_LastPlayerAction = action;
}

}  // namespace

void ALW_Control(Task* task) {
    ObjectWork* w = task != nullptr ? task->objectWork : nullptr;
    if (w == nullptr) return;
    // Light 0 from the view: a fixed direction turned with the view.
    if (VxMatrix* view = vxCurrentMatrix()) {
        const VxVector dir = {100000.0f, 1000000.0f, -100000.0f};
        VxVector turned;
        vxTransformVector(&dir, &turned, view);
        vxSetLightDirection(0, turned.x, turned.y, turned.z);
        vxUploadLightIndex(0);
    }
    switch (w->action) {
        case kAlwStart:
            w->action = kAlwChoose;
            ALW_LastPlayerAction = -1;
            break;
        case kAlwChoose:
            w->action =
                AL_CurrentArea >= kAreaNeutralGarden && AL_CurrentArea <= kAreaDarkGarden ? kAlwGarden : kAlwOther;
            break;
        case kAlwGarden:
            AL_ParameterSchedule();
            CheckDigForHat();
            break;
        default: break;
    }
    ALW_FrameParity ^= 1;
    ALW_FrameCounters[ALW_FrameParity] = 0;
}

void ALW_ControlDisplay(Task*) {
    if (VxMatrix* view = vxCurrentMatrix()) {
        ALW_ViewMatrix = *view;
        ALW_InverseViewMatrix = *view;
        vxInvertMatrix(&ALW_InverseViewMatrix);
    }
    if (SequenceState == kSequencePauseMenu) {
        if (ALW_StoredForPause == 0) {
            AL_StoreGardenData();
            ALW_StoredForPause = 1;
        }
    } else {
        ALW_StoredForPause = 0;
    }
}

void ALW_ControlDestroy(Task* task) {
    if (ALW_ControlTask == task) ALW_ControlTask = nullptr;
    ALW_ClearAll();
}

int32_t ALW_CreateControl() {
    if (ALW_ControlTask != nullptr) FreeTask(ALW_ControlTask);
    ALW_ControlTask = nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 1, ALW_Control, "ALW_Control");
    if (task != nullptr) {
        task->display = ALW_ControlDisplay;
        task->destructor = ALW_ControlDestroy;
        ALW_ControlTask = task;
    }
    ALW_ClearAll();
    ALW_ScheduleFrame = 0;
    ALW_ScheduleEntry = 0;
    ALW_GardenRunning = 1;
    ALW_StoredForPause = 0;
    return 1;
}
