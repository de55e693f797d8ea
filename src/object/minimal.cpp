// Freed small animals: see minimal.h.
#include "src/object/minimal.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/crt.h"
#include "port/byte_order.h"
#include "port/qtx_log.h"
#include "port/vx_angle.h"
#include "port/vx_fixup.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_swap.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/hud_hooks.h"
#include "src/kernel/hud_state.h"
#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/land/landcoll.h"
#include "src/object/auradrive.h"
#include "src/object/objects.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/score.h"
#include "src/sound/sound.h"

const char* const MinimalKindNames[kMinimalKinds] = {"PEN",  "GOMA", "RAKO", "USA",    "CHIT", "INO", "KUMA",
                                                     "TORA", "GORI", "KUJA", "OUM",    "KON",  "SKA", "SHEP",
                                                     "ARA",  "HAN",  "BONE", "BATMAN", "DRA",  "UNI", "PHEN"};

const float MinimalKindSpeeds[kMinimalKinds] = {0.75f, 0.45f, 0.45f, 0.42f, 0.45f, 0.45f, 0.45f,
                                                0.45f, 0.45f, 0.45f, 0.45f, 0.45f, 0.45f, 0.38f,
                                                0.45f, 0.45f, 0.45f, 0.45f, 0.45f, 0.45f, 0.45f};

const uint8_t MinimalStageKinds[kMinimalStageRows][kMinimalSlots] = {
    {0, 0, 0, 0, 0},     {0, 0, 0, 0, 0},     {0, 0, 0, 0, 0},    {3, 4, 10, 14, 15},  // 0-3
    {9, 10, 6, 12, 18},  {4, 5, 17, 16, 15},  {6, 7, 11, 13, 20}, {0, 1, 11, 12, 18},  // 4-7
    {10, 11, 7, 14, 20}, {7, 8, 2, 13, 19},   {1, 0, 9, 14, 20},  {8, 7, 3, 12, 18},   // 8-11
    {1, 2, 4, 13, 20},   {14, 3, 12, 13, 19}, {4, 5, 1, 14, 19},  {0, 0, 0, 0, 0},     // 12-15
    {9, 11, 4, 13, 18},  {5, 3, 8, 13, 20},   {2, 0, 9, 13, 19},  {0, 0, 0, 0, 0},     // 16-19
    {0, 0, 0, 0, 0},     {10, 9, 17, 14, 16}, {6, 7, 1, 12, 20},  {0, 2, 7, 12, 15},   // 20-23
    {11, 10, 5, 14, 18}, {7, 8, 3, 12, 16},   {8, 6, 10, 12, 15}, {3, 5, 17, 14, 16},  // 24-27
    {11, 9, 17, 13, 16}, {0, 0, 0, 0, 0},     {9, 11, 0, 13, 18}, {3, 0, 8, 14, 19},   // 28-31
    {0, 1, 3, 13, 20},   {0, 0, 0, 0, 0},     {4, 3, 10, 12, 18}, {1, 2, 6, 14, 20},   // 32-35
    {6, 8, 1, 12, 19},   {5, 4, 11, 12, 18},  {1, 2, 4, 14, 19},  {0, 0, 0, 0, 0},     // 36-39
    {2, 0, 7, 12, 20},   {0, 0, 0, 0, 0},     {0, 0, 0, 0, 0},    {3, 4, 2, 13, 19},   // 40-43
    {10, 9, 8, 14, 20},  {0, 0, 0, 0, 0},                                              // 44-45
};

MinimalSlot MinimalSlots[kMinimalSlots] = {};
int32_t StageMinimalsLoaded = 0;
Task* LastSpawnedMinimal = nullptr;
Task* MinimalCounterTask = nullptr;
uint8_t KeptMinimalCount = 0;
int32_t MinimalsSpawned = 0;
int32_t GardenDrivesSpawned = 0;

namespace {

constexpr const char* kMinimalSource = "..\\..\\src\\minimal";
constexpr float kCeilingNone = 1e10f;
constexpr float kProbeLift = 0.5f;  // how far past the point the probes start
constexpr int32_t kCageAction = 42;
constexpr int32_t kSwimSteps = 600;
constexpr int32_t kSwimBeforeCatch = 10;
constexpr int32_t kCounterStage = 31;  // a stage without the counter
constexpr int32_t kLastSlotStage = 60;

VxTexName g_slotNames[kMinimalSlots][kMinimalSlotTextures];
VxTexlist g_slotLists[kMinimalSlots];
bool g_slotTextures[kMinimalSlots] = {};

float SinA(int32_t angle) { return std::sin(static_cast<float>(angle) * kAngleToRadiansF); }
float CosA(int32_t angle) { return std::cos(static_cast<float>(angle) * kAngleToRadiansF); }
int32_t MinimalRandomAngle() { return crt::FloatToInt(static_cast<float>(crt::rand()) / 32768.0f * 65536.0f); }
int32_t RandomBelow(int32_t n) { return crt::FloatToInt(static_cast<float>(crt::rand()) / 32768.0f * n); }
int32_t AngleTo(float dx, float dz) { return crt::FloatToInt(std::atan2(dx, dz) * kRadiansToAngleF) & 0xFFFF; }

// The nodes of a model tree lying inside the image (each counted once).
uint32_t CountNodes(const VxObject* root, const uint8_t* begin, uint32_t length) {
    uint32_t n = 0;
    const VxObject* stack[64];
    int32_t top = 0;
    if (root != nullptr) stack[top++] = root;
    while (top > 0 && n < 4096) {
        const VxObject* o = stack[--top];
        const auto* at = reinterpret_cast<const uint8_t*>(o);
        if (at < begin || at + sizeof(VxObject) > begin + length) continue;
        ++n;
        if (top < 63 && o->sibling != nullptr) stack[top++] = o->sibling;
        if (top < 63 && o->child != nullptr) stack[top++] = o->child;
    }
    return n;
}

void ResetSlotNames(int32_t slot) {
    for (VxTexName& name : g_slotNames[slot]) {
        name.name = nullptr;
        name.attributes = 0;
        name.globalIndex = -1;
    }
    g_slotLists[slot] = {g_slotNames[slot], kMinimalSlotTextures};
}

// The player an animal answers to: player 1, or in two-player play the nearer.
int32_t NearerPlayer(const VxVector& at) {
    if (TwoPlayerMode == 0 || PlayerObjectWorks[1] == nullptr) return 0;
    if (PlayerObjectWorks[0] == nullptr) return 1;
    auto d2 = [&at](const ObjectWork* p) {
        const float dx = p->pos.x - at.x, dy = p->pos.y - at.y, dz = p->pos.z - at.z;
        return dx * dx + dy * dy + dz * dz;
    };
    return d2(PlayerObjectWorks[1]) < d2(PlayerObjectWorks[0]) ? 1 : 0;
}

const CollisionShape kMinimalShape = {0, kShapeSphere, 0x70, 0, 0, {0.0f, 3.0f, 0.0f}, 3.0f, 0.0f, 0.0f, 0, 0, 0};
constexpr int32_t kMinimalClass = 3;

void FreeMinimalCounter(Task* task);

void CaptureEffectExec(Task* task) {
    task->display = nullptr;
    task->sortedDisplay = nullptr;
    task->display3 = nullptr;
    FreeTask(task);
}

void CreateMinimalCaptureEffect(const VxVector& at) {
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 3, &CaptureEffectExec, "MinimalCaptureEffect_Exec");
    if (t != nullptr) t->objectWork->pos = at;
}

// Counts a collected animal on the counter: at the target it stays there; the
// animal that reaches it turns the counter red and gives a life (state 5).
void CountCollected() {
    MinimalCounter* c = MinimalCounterOf(MinimalCounterTask);
    if (c == nullptr) return;
    ObjectWork* o = MinimalCounterTask->objectWork;
    if (c->target > 0 && c->count >= c->target) {
        c->count = c->target;
        return;
    }
    ++c->count;
    if (c->target > 0 && c->count >= c->target) {
        c->count = c->target;
        o->action = kCounterTarget;
    } else {
        o->action = kCounterPop;
    }
}

bool TryCollect(Task* task, MinimalWork* w) {
    ObjectWork* o = task->objectWork;
    VxVector point = o->pos;
    if (w->behaviour == kMinimalCircle) {
        point.x += SinA(w->heading) * o->scale.x;
        point.z += CosA(w->heading) * o->scale.x;
    }
    const int32_t player = NearerPlayer(point);
    const ObjectWork* p = PlayerObjectWorks[player];
    const PlayerWork* pw = PlayerWorks[player];
    if (p == nullptr || pw == nullptr) return false;
    const MinimalReach reach = MinimalReachOf(pw->characterId);
    const float dx = p->pos.x - point.x, dz = p->pos.z - point.z, dy = p->pos.y - point.y;
    if (!(dx * dx + dz * dz < reach.reachSquared) || !(dy > reach.dyLow && dy < reach.dyHigh)) return false;
    AddExtraIcon(static_cast<uint32_t>(w->kind), player);
    if (SetObjectSlot* slot = task->setEntry)
        slot->flags = static_cast<uint16_t>((slot->flags | kSetSlotProtected) & ~(kSetSlotActive | kSetSlotLoaded));
    CreateMinimalCaptureEffect(o->pos);
    if ((o->flags & kMinimalUncounted) == 0) CountCollected();
    o->action = kMinimalCollected;
    LogPrint(QTXLog_Trace, "minimal", "animal of kind %d caught by player %d\n", int(w->kind), int(player));
    return true;
}

void StepCaged(Task* task, MinimalWork* w) {
    const ObjectWork* o = task->objectWork;
    for (int32_t p = 0; p < kPlayerSlotCount && p < 8; ++p) {
        const ObjectWork* po = PlayerObjectWorks[p];
        if (po == nullptr) continue;
        const float dx = po->pos.x - o->pos.x, dy = po->pos.y - o->pos.y, dz = po->pos.z - o->pos.z;
        if (!(std::sqrt(dx * dx + dy * dy + dz * dz) <= o->scale.x)) continue;
        RequestPlayerAction(p, kCageAction, 0);
        if (po->action == kCageAction) {
            w->behaviour = kMinimalFollow;
            w->countdown = kMinimalSpawnCountdown;
            w->speedY = Gravity.axisCode == 3 ? kMinimalRiseSpeed : -kMinimalRiseSpeed;
        }
    }
}

void StepSwim(ObjectWork* o, MinimalWork* w) {
    const int32_t timer = o->spare + 1;
    o->spare = static_cast<uint16_t>(timer);
    if (timer < kSwimSteps) {
        o->pos.y += SinA(timer * 546) * 0.1f - 0.008f;
        o->pos.x += SinA(o->ang.y) * 0.1f;
        o->pos.z += CosA(o->ang.y) * 0.1f;
        o->ang.y += 218;
        return;
    }
    o->spare = 0;
    w->behaviour = kMinimalLaunched;
}

void StepLaunched(ObjectWork* o, MinimalWork* w) {
    if (Gravity.axisCode == 3) {
        w->speedY -= 0.1f;
        if (w->speedY < -kMinimalRiseSpeed) w->speedY = -kMinimalRiseSpeed;
        o->pos.y += w->speedY;
        const float ceiling = MinimalCeilingProbe(&o->pos);
        if (o->pos.y > ceiling - 2.0f) o->pos.y = ceiling - 2.0f;
        if (w->speedY < 0.0f) w->behaviour = kMinimalFollow;
        return;
    }
    w->speedY += 0.1f;
    if (w->speedY > kMinimalRiseSpeed) w->speedY = kMinimalRiseSpeed;
    o->pos.y += w->speedY;
    const float floor = MinimalFloorProbe(&o->pos);
    if (o->pos.y < floor + 2.0f) o->pos.y = floor + 2.0f;
    if (w->speedY > 0.0f) w->behaviour = kMinimalFollow;
}

void StepFollow(ObjectWork* o, MinimalWork* w) {
    const int32_t player = NearerPlayer(o->pos);
    const ObjectWork* p = PlayerObjectWorks[player];
    if (p == nullptr) return;
    if (MinimalKindFlies(w->kind)) {
        const VxVector goal = {p->pos.x + Gravity.direction.x * 5.0f, p->pos.y + Gravity.direction.y * 5.0f,
                               p->pos.z + Gravity.direction.z * 5.0f};
        const float dx = goal.x - o->pos.x, dy = goal.y - o->pos.y, dz = goal.z - o->pos.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d > 0.2f) {
            o->pos.x += dx / d * 0.2f;
            o->pos.y += dy / d * 0.2f;
            o->pos.z += dz / d * 0.2f;
        } else {
            o->pos = goal;
        }
        if (dx != 0.0f || dz != 0.0f) o->ang.y = AngleTo(dx, dz);
        return;
    }
    const float dx = p->pos.x - o->pos.x, dz = p->pos.z - o->pos.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    VxVector next = o->pos;
    if (d > 0.0f) {
        const float step = d < 0.2f ? d : 0.2f;
        next.x += dx / d * step;
        next.z += dz / d * step;
        o->ang.y = AngleTo(dx, dz);
    }
    const bool turned = Gravity.axisCode != w->gravityAxis;
    if (Gravity.axisCode == 3) {
        if (turned) o->pos.y -= 2.0f;
        w->speedY -= 0.1f;
        if (w->speedY < -kMinimalRiseSpeed) w->speedY = -kMinimalRiseSpeed;
        next.y = o->pos.y;
        const float floor = MinimalFloorProbe(&next);
        if (floor <= o->pos.y) {
            o->pos.x = next.x;
            o->pos.z = next.z;
            o->pos.y += w->speedY;
            if (o->pos.y <= floor) {
                o->pos.y = floor;
                w->speedY = 0.0f;
            }
        }
        return;
    }
    if (turned) o->pos.y += 2.0f;
    w->speedY += 0.1f;
    if (w->speedY > kMinimalRiseSpeed) w->speedY = kMinimalRiseSpeed;
    next.y = o->pos.y;
    const float ceiling = MinimalCeilingProbe(&next);
    if (ceiling >= o->pos.y) {
        o->pos.x = next.x;
        o->pos.z = next.z;
        o->pos.y += w->speedY;
        if (o->pos.y >= ceiling) {
            o->pos.y = ceiling;
            w->speedY = 0.0f;
        }
    }
}

void Animate(MinimalWork* w) {
    const int32_t slot = w->slot >= 0 && w->slot < kMinimalSlots ? w->slot : 0;
    const VxMotion* motion = MinimalSlots[slot].motion;
    const float speed = w->kind >= 0 && w->kind < kMinimalKinds ? MinimalKindSpeeds[w->kind] : 0.45f;
    w->frame += speed;
    const float length = motion != nullptr ? static_cast<float>(motion->frameCount) : 0.0f;
    if (length > 0.0f) {
        while (w->frame >= length) w->frame -= length;
    } else {
        w->frame = 0.0f;
    }
}

// Sets up an animal task's record, collision and callbacks; false on failure.
bool StartAnimal(Task* task, int32_t slot, int32_t behaviour) {
    auto* w = static_cast<MinimalWork*>(CallocTagged(1, sizeof(MinimalWork), kMinimalSource, 402));
    if (w == nullptr) return false;
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    task->destructor = &ReleaseMinimal;
    w->behaviour = behaviour;
    w->slot = slot;
    w->kind = MinimalKindOf(CurrentStage, slot);
    w->gravityAxis = Gravity.axisCode;
    task->display = &DisplayMinimal;
    task->sortedDisplay = &DisplayMinimalPass2;
    CollisionInit(task, &kMinimalShape, 1, kMinimalClass);
    return true;
}

Task* CreateMinimal(int32_t slot, int32_t behaviour, float x, float y, float z, bool counted) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 3, &Minimal_Exec, "Minimal_Exec");
    if (task == nullptr) return nullptr;
    ObjectWork* o = task->objectWork;
    o->pos = {x, y, z};
    o->ang.y = MinimalRandomAngle();
    o->scale.z = 1.0f;
    if (!counted) o->flags = static_cast<uint16_t>(o->flags | kMinimalUncounted);
    if (!StartAnimal(task, slot, behaviour)) {
        FreeTask(task);
        return nullptr;
    }
    ++MinimalsSpawned;
    return task;
}

void SpawnLaunched(int32_t selector, float x, float y, float z, bool counted) {
    LastSpawnedMinimal = CreateMinimal(MinimalSlotOfSelector(selector), kMinimalLaunched, x, y, z, counted);
    if (LastSpawnedMinimal == nullptr) return;
    MinimalWork* w = MinimalWorkOf(LastSpawnedMinimal);
    w->speedY = Gravity.axisCode == 3 ? kMinimalRiseSpeed : -kMinimalRiseSpeed;
    w->countdown = kMinimalSpawnCountdown;
    const VxVector at = {x, y, z};
    PlaySoundEffectAt(&at, kMinimalSpawnSound, 0, 0, 120);
}

void SpawnSwimming(float x, float y, float z, bool counted) {
    LastSpawnedMinimal = CreateMinimal(RandomBelow(4), kMinimalSwim, x, y, z, counted);
}

// The pose of an animal: where it stands and which way it faces (false: not drawn).
bool AnimalPose(Task* task, VxVector* at, int32_t* facing) {
    const ObjectWork* o = task->objectWork;
    const MinimalWork* w = MinimalWorkOf(task);
    if (o == nullptr || w == nullptr || o->action == kMinimalCollected) return false;
    if (w->behaviour == kMinimalCaged) return false;
    if (w->behaviour != kMinimalCircle && (w->countdown & 1) != 0) return false;
    if (w->behaviour == kMinimalCircle) {
        *at = {o->pos.x + SinA(w->heading) * o->scale.x, o->pos.y, o->pos.z + CosA(w->heading) * o->scale.x};
        *facing = w->heading + 0x4000;
    } else {
        *at = o->pos;
        *facing = o->ang.y;
    }
    return true;
}

void DrawAnimal(Task* task) {
    VxVector at;
    int32_t facing = 0;
    if (!AnimalPose(task, &at, &facing)) return;
    const MinimalWork* w = MinimalWorkOf(task);
    const MinimalSlot& slot = MinimalSlots[w->slot >= 0 && w->slot < kMinimalSlots ? w->slot : 0];
    if (slot.model == nullptr) {
        static bool said = false;
        SayOnce(said, "minimal: an animal's slot has no model; it is not drawn\n");
        return;
    }
    if (!vxPushMatrix()) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, at.x, at.y, at.z);
    if (facing != 0) vxRotateY(m, facing);
    if (w->gravityAxis != 3) vxRotateZ(m, 0x8000);
    vxScale(m, 1.4f, 1.4f, 1.4f);
    if (slot.texlist != nullptr) vxSetTexlist(slot.texlist);
    if (slot.motion != nullptr) vxDrawMotion(slot.motion, slot.model, w->frame);
    else vxDrawChunkObject(slot.model);
    vxPopMatrix();
}

}  // namespace

int32_t MinimalKindOf(int32_t stage, int32_t slot) {
    if (slot < 0 || slot >= kMinimalSlots) return 0;
    const int32_t row = stage >= 0 && stage < kMinimalStageRows ? stage : 0;
    return MinimalStageKinds[row][slot];
}

bool MinimalKindFlies(int32_t kind) { return kind >= 9 && kind <= 11; }

MinimalWork* MinimalWorkOf(Task* task) {
    return task != nullptr && task->userWork != nullptr ? reinterpret_cast<MinimalWork*>(task->userWork) : nullptr;
}

bool LoadMinimalSlot(int32_t slot, int32_t kind, const char* fileName) {
    if (slot < 0 || slot >= kMinimalSlots || fileName == nullptr) return false;
    FreeMinimalSlot(slot);
    MinimalSlot& s = MinimalSlots[slot];
    s.kind = kind;
    s.speed = kind >= 0 && kind < kMinimalKinds ? MinimalKindSpeeds[kind] : 0.45f;
    size_t size = 0;
    auto* data = static_cast<uint8_t*>(LoadPrsFileAlloc(fileName, &size));
    if (data == nullptr) {
        LogPrint(QTXLog_Warning1, "minimal", "%s is missing or does not expand; its animals are not drawn\n", fileName);
        return false;
    }
    // Both offsets are counted from the end of the header; each must lie inside
    // the expanded data, the model before the archive and the motion aligned.
    const uint64_t texAt =
        size >= kMinimalHeaderBytes ? kMinimalHeaderBytes + uint64_t(byte_order::ReadBe32(data + 4)) : 0;
    const uint64_t motionAt = size >= kMinimalHeaderBytes ? texAt + uint64_t(byte_order::ReadBe32(data + 8)) : 0;
    if (size < kMinimalHeaderBytes || texAt < kMinimalHeaderBytes + sizeof(VxObject) || texAt > size ||
        motionAt > size) {
        LogPrint(QTXLog_Warning1, "minimal", "%s: its offsets lie outside its %u bytes; the slot stays empty\n",
                 fileName, unsigned(size));
        FreeFileAlloc(data);
        return false;
    }
    s.image = data;
    uint8_t* model = data + kMinimalHeaderBytes;
    const auto modelLength = static_cast<uint32_t>(texAt - kMinimalHeaderBytes);
    vxBeginSwapPass();
    s.model = reinterpret_cast<VxObject*>(model);
    FixupChunkObjectTree(s.model, model, modelLength);
    const size_t archiveLength = motionAt > texAt ? size_t(motionAt - texAt) : size_t(size - texAt);
    ResetSlotNames(slot);
    s.texlist = &g_slotLists[slot];
    if (archiveLength > 0) {
        vxLoadTexArchive(data + texAt, archiveLength, s.texlist, kMinimalSlotTextures);
        g_slotTextures[slot] = true;
    } else {
        s.texlist->count = 0;
    }
    const size_t motionLength = size - size_t(motionAt);
    if (motionAt > texAt && motionAt % 4 == 0 && motionLength >= sizeof(VxMotion)) {
        auto* motion = reinterpret_cast<VxMotion*>(data + motionAt);
        const uint32_t nodes = CountNodes(s.model, model, modelLength);
        if (FixupMotionData(motion, motion, nodes, static_cast<uint32_t>(motionLength))) {
            SwapMotionEndian(motion, motion, static_cast<uint32_t>(motionLength));
            s.motion = motion;
        }
    }
    vxEndSwapPass();
    return true;
}

void FreeMinimalSlot(int32_t slot) {
    if (slot < 0 || slot >= kMinimalSlots) return;
    MinimalSlot& s = MinimalSlots[slot];
    if (g_slotTextures[slot]) vxReleaseTexlist(&g_slotLists[slot]);
    g_slotTextures[slot] = false;
    ResetSlotNames(slot);
    if (s.image != nullptr) FreeFileAlloc(s.image);
    s = MinimalSlot{};
}

void LoadStageMinimals() {
    // A restart makes the counter afresh: from the kept count when the restart
    // keeps the counters (the old counter writes it back as it goes), else 0.
    if (MinimalCounterTask != nullptr) FreeTask(MinimalCounterTask);
    if (TwoPlayerMode == 0 && CurrentStage != kCounterStage) CreateMinimalCounter(0);
    StageMinimalsLoaded = 1;
    if (CurrentStage > kLastSlotStage) return;
    for (int32_t slot = 0; slot < kMinimalSlots; ++slot) {
        if (MinimalSlots[slot].model != nullptr) continue;
        const int32_t kind = MinimalKindOf(CurrentStage, slot);
        char name[32];
        std::snprintf(name, sizeof name, "MINIMAL_%s.PRS", MinimalKindNames[kind]);
        LoadMinimalSlot(slot, kind, name);
    }
}

void UnloadStageMinimals() {
    if (MinimalCounterTask != nullptr) FreeTask(MinimalCounterTask);  // it lives for the stage
    for (int32_t slot = 0; slot < kMinimalSlots; ++slot) FreeMinimalSlot(slot);
    StageMinimalsLoaded = 0;
}

void FreeStageMinimals() { UnloadStageMinimals(); }

int32_t MinimalSlotOfSelector(int32_t selector) {
    if (selector == 1) return 2 + RandomBelow(2);
    if (selector == 2) return RandomBelow(2);
    return 4;
}

int32_t MinimalSlotOfPlacement(int32_t parameters) {
    const int32_t b = (parameters >> 4) & 0xF, v = parameters & 0xF;
    if (b == 0) return 4;
    if (b == 1) return v == 0 ? 2 : v == 1 ? 3 : 2 + RandomBelow(2);
    if (b == 2) return v == 0 ? 0 : v == 1 ? 1 : RandomBelow(2);
    return RandomBelow(4);
}

void SpawnMinimal(int32_t selector, float x, float y, float z) { SpawnLaunched(selector, x, y, z, true); }
void SpawnMinimalUncounted(int32_t selector, float x, float y, float z) { SpawnLaunched(selector, x, y, z, false); }
void SpawnMinimalSwimming(float x, float y, float z) { SpawnSwimming(x, y, z, true); }
void SpawnMinimalSwimmingUncounted(float x, float y, float z) { SpawnSwimming(x, y, z, false); }

void Minimal(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const int32_t parameters = o->ang.x;
    const int32_t mode = (parameters >> 8) & 0xF;
    const int32_t behaviour = mode == 1 ? kMinimalStand : mode == 2 ? kMinimalCaged : kMinimalCircle;
    if (!StartAnimal(task, MinimalSlotOfPlacement(parameters), behaviour)) {
        task->exec = &FreeTask;
        return;
    }
    MinimalWorkOf(task)->heading = o->ang.y;
    o->ang.x = 0;
    task->exec = &Minimal_Exec;
}

void Minimal_Exec(Task* task) {
    if (CheckRangeOutDefault(task)) return;
    ObjectWork* o = task->objectWork;
    MinimalWork* w = MinimalWorkOf(task);
    if (w == nullptr) return;
    if (w->countdown > 0) --w->countdown;
    if (o->action == kMinimalNew) {
        o->action = kMinimalLiving;
        o->scale.z = 1.0f;
    } else if (o->action == kMinimalCollected) {
        task->exec = &FreeTask;
        return;
    }
    if (w->behaviour != kMinimalCaged && w->countdown == 0 &&
        (w->behaviour != kMinimalSwim || o->spare >= kSwimBeforeCatch) && TryCollect(task, w))
        return;
    if (w->behaviour != kMinimalCircle && w->behaviour != kMinimalStand) CollisionRegister(task);
    if (WorldFreeze != 0) return;
    switch (w->behaviour) {
        case kMinimalCircle: w->heading += o->ang.z; break;
        case kMinimalCaged: StepCaged(task, w); break;
        case kMinimalSwim: StepSwim(o, w); break;
        case kMinimalLaunched: StepLaunched(o, w); break;
        case kMinimalFollow: StepFollow(o, w); break;
        default: break;
    }
    Animate(w);
    w->gravityAxis = Gravity.axisCode;
}

void DisplayMinimal(Task* task) {
    DisplayPassCode = 1;
    DrawAnimal(task);
    DisplayPassCode = 3;
}

void DisplayMinimalPass2(Task* task) {
    const MinimalWork* w = MinimalWorkOf(task);
    const ObjectWork* o = task->objectWork;
    if (w != nullptr && o != nullptr && w->behaviour == kMinimalSwim && o->action != kMinimalCollected &&
        (w->countdown & 1) == 0 && vxPushMatrix()) {
        // The swimming float under the animal: a built-in one-node shape.
        vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y + 2.5f, o->pos.z);
        DrawCarBox(2.5f, 0.5f, 2.5f, 0xFFFFD040u, 0xFFFFFFFFu);
        vxPopMatrix();
    }
    DrawAnimal(task);
}

void ReleaseMinimal(Task* task) {
    if (task == nullptr || task->userWork == nullptr) return;
    FreeTagged(task->userWork, kMinimalSource, 640);
    task->userWork = nullptr;
    if (LastSpawnedMinimal == task) LastSpawnedMinimal = nullptr;
}

MinimalReach MinimalReachOf(int32_t characterKind) {
    if (characterKind == 6) return {121.0f, -5.0f, 15.0f};
    if (characterKind == 7) return {144.0f, -5.0f, 18.0f};
    return {49.0f, -5.0f, 10.0f};
}

float MinimalCeilingProbe(const VxVector* point) {
    float best = kCeilingNone;
    if (point == nullptr) return best;
    LandCollectNear(point->x, point->y, point->z, 10.0f);
    for (int32_t i = 0; i < LandNearCount; ++i) {
        const LandNearEntry& e = LandNearList[i];
        if (e.object == nullptr || (e.attributes & kLandWater) != 0) continue;
        LandFloorQuery q = {};
        q.point = {point->x, point->y - kProbeLift, point->z};  // a ceiling touched is found
        if (!FindFloorAndCeilingInEntry(e.object, &q)) continue;
        if (q.ceiling.found && q.ceiling.value >= q.point.y && q.ceiling.value < best) best = q.ceiling.value;
    }
    return best;
}

float MinimalFloorProbe(const VxVector* point) {
    if (point == nullptr) return kNoFloor;
    // From just above the point, so that the floor an animal stands on is found.
    return GetFloorBelow(point->x, point->y + kProbeLift, point->z, nullptr);
}

// ---- The counter

MinimalCounter* MinimalCounterOf(Task* task) {
    return task != nullptr && task->userWork != nullptr ? reinterpret_cast<MinimalCounter*>(task->userWork) : nullptr;
}

int32_t MinimalCounterTarget(int32_t characterKind) {
    switch (characterKind) {
        case 0:
        case 1: return 20;
        case 4:
        case 5: return 10;
        case 6:
        case 7: return 15;
        default: return 0;
    }
}

namespace {

void FreeMinimalCounter(Task* task) {
    MinimalCounter* c = MinimalCounterOf(task);
    if (c != nullptr) {
        const int32_t kept = c->count < 0 ? 0 : c->count > 255 ? 255 : c->count;
        KeptMinimalCount = KeepCountersOnRestart != 0 ? static_cast<uint8_t>(kept) : 0;
        FreeTagged(c, kMinimalSource, 700);
        task->userWork = nullptr;
    }
    if (MinimalCounterTask == task) MinimalCounterTask = nullptr;
}

}  // namespace

Task* CreateMinimalCounter(int32_t player) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 1, &MinimalCounterExecutor, "MinimalCounterExecutor");
    if (task == nullptr) return nullptr;
    auto* c = static_cast<MinimalCounter*>(CallocTagged(1, sizeof(MinimalCounter), kMinimalSource, 710));
    if (c == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(c);
    task->destructor = &FreeMinimalCounter;
    task->display = &DisplayMinimalCounter;
    task->objectWork->character = static_cast<uint8_t>(player);
    c->count = KeptMinimalCount;
    const PlayerWork* pw = player >= 0 && player < kPlayerSlotCount ? PlayerWorks[player] : nullptr;
    c->target = pw != nullptr ? MinimalCounterTarget(pw->characterId) : 0;
    c->scale = 1.0f;
    MinimalCounterTask = task;
    return task;
}

void MinimalCounterExecutor(Task* task) {
    MinimalCounter* c = MinimalCounterOf(task);
    if (c == nullptr) return;
    ObjectWork* o = task->objectWork;
    const int32_t player = o->character;
    // The player may be loaded after the counter: its target follows its kind.
    if (player < kPlayerSlotCount && PlayerWorks[player] != nullptr)
        c->target = MinimalCounterTarget(PlayerWorks[player]->characterId);
    switch (o->action) {
        case kCounterPop:
            c->scale = 1.5f;
            c->alpha = 1.0f;
            o->action = kCounterShrink;
            break;
        case kCounterShrink:
            c->scale -= 0.025f;
            if (c->scale <= 1.0f) {
                c->scale = 1.0f;
                c->timer = 200;
                o->action = kCounterHold;
            }
            break;
        case kCounterHold:
            if (--c->timer <= 0) o->action = kCounterFade;
            break;
        case kCounterFade:
            c->alpha -= 0.025f;
            if (c->alpha <= 0.0f) {
                c->alpha = 0.0f;
                o->action = kCounterHidden;
            }
            break;
        case kCounterTarget:
            c->scale = 1.5f;
            c->alpha = 1.0f;
            o->action = kCounterTargetShrink;
            break;
        case kCounterTargetShrink:
            c->scale -= 0.035f;
            if (c->scale <= 1.0f) {
                c->scale = 1.0f;
                AddLives(player, 1);
                c->timer = 300;
                o->action = kCounterSpin;
            }
            break;
        case kCounterSpin:
            c->spin += 2048;
            if (--c->timer <= 0) o->action = kCounterTargetFade;
            break;
        case kCounterTargetFade:
            c->alpha -= 0.045f;
            if (c->alpha <= 0.0f) {
                c->alpha = 0.0f;
                o->action = kCounterHidden;
            }
            break;
        default: break;
    }
}

uint32_t MinimalCounterColour(const Task* task) {
    const MinimalCounter* c = MinimalCounterOf(const_cast<Task*>(task));
    if (c == nullptr) return 0;
    const float a = c->alpha < 0.0f ? 0.0f : c->alpha > 1.0f ? 1.0f : c->alpha;
    const uint32_t alpha = static_cast<uint32_t>(crt::FloatToInt(a * 255.0f)) << 24;
    const uint8_t state = task->objectWork->action;
    return alpha | (state >= kCounterTarget && state <= kCounterTargetFade ? 0x00FF0000u : 0x00FFFFFFu);
}

float MinimalCounterX(float width, float height) {
    if (!(width > 0.0f) || !(height > 0.0f)) return 570.0f;
    const float f = (width / 640.0f) / (height / 480.0f);
    return width / height > 1.6f ? 560.0f + (f - 1.0f) * 240.0f : 570.0f;
}

void DisplayMinimalCounter(Task* task) {
    const MinimalCounter* c = MinimalCounterOf(task);
    if (c == nullptr || task->objectWork->action == kCounterHidden || HudCalls.drawNumber == nullptr) return;
    if (HudVisible == 0 || StageEnded != 0 || TimeStopOwner != 0) return;
    HudNumber n = {};
    n.flags = kHudNumberScale | kHudNumberClamp;
    n.layout = 1;
    n.limit = 999;
    n.value = c->count;
    n.x = MinimalCounterX(vxBackBufferWidth(), vxBackBufferHeight());
    n.y = 40.0f;
    n.depth = HudDepth;
    n.scale = c->scale * 0.8f;
    n.color = MinimalCounterColour(task);
    HudCalls.drawNumber(&n);
}

// ---- What defeated enemies drop

void SpawnMinimalAt(float x, float y, float z) { SpawnMinimalUncounted(RandomBelow(3), x, y, z); }

void SpawnGardenDrive(const VxVector* point) {
    if (point == nullptr) return;
    ++GardenDrivesSpawned;
    SpawnAuraDrive(point);
}
