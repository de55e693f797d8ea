// The save point: see o_savepoint.h.
#include "src/object/o_savepoint.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/shell_state.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/hud_hooks.h"
#include "src/kernel/hud_state.h"
#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"
#include "src/kernel/screen_viewport.h"
#include "src/kernel/stage_data.h"
#include "src/land/c_colli.h"
#include "src/object/ef_tint.h"
#include "src/object/o_itembox.h"
#include "src/object/set.h"
#include "src/object/talk_request.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/score.h"
#include "src/player/stage_clear.h"
#include "src/sound/sound.h"

SavePointRecord* CurrentSavePoint = nullptr;

const CollisionShape kSavePointShape = {0, kShapeBox, 0xB0, 0xE0, 0, {0.0f, 6.0f, 1.0f}, 12.0f, 4.0f, 0.5f, 0, 0, 0};

namespace {

constexpr const char* kSavePointSource = "o_savepoint";
constexpr int32_t kStartTilt = 0x4000;
constexpr int32_t kStartYaw = -0x4000;
constexpr int32_t kPendulumSpin = 3640;
constexpr int32_t kMissionWithoutSavePoints = 3;

// The first word of the gate's user work.
struct RecordSlot {
    SavePointRecord* record;
};

int32_t Angle16(int32_t a) { return static_cast<int16_t>(static_cast<uint16_t>(a & 0xFFFF)); }

int32_t GateYaw(const ObjectWork* o) { return o->ang.y & 0xFF00; }

// The gate's frame: its position, turned by Z, X and (Y & 0xFF00).
void GateMatrix(const ObjectWork* o, VxMatrix* m) {
    vxIdentityMatrix(m);
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateX(m, o->ang.x);
    vxRotateY(m, GateYaw(o));
}

VxVector LampMount(int32_t side) { return {side == 0 ? -kSavePointLampX : kSavePointLampX, kSavePointLampY, 0.0f}; }

uint32_t LerpArgb(uint32_t a, uint32_t b, float t) {
    if (t <= 0.0f) return a;
    if (t >= 1.0f) return b;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float ca = static_cast<float>((a >> shift) & 0xFF), cb = static_cast<float>((b >> shift) & 0xFF);
        out |= static_cast<uint32_t>(crt::FloatToInt(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

void FallTimers(SavePointRecord* r) {
    for (int32_t& t : r->timers)
        if (t > 0) --t;
}

// The gate's models from the data, taken once a stage (a miss said once).
struct GateModels {
    VxChunkModel* gate;
    VxChunkModel* head;
};
GateModels Models() {
    GateModels m{FindCommonModel(CommonModel::SavePointGate), FindCommonModel(CommonModel::SavePointLamp)};
    if (m.gate == nullptr || m.head == nullptr)
        SayOnce("save point: models missing from the stage data; plain built-in shapes are drawn\n");
    return m;
}

void GiveRingBonus(int32_t q) {
    const int32_t n = LiveCounters.rings[q & 1];
    const PlayerWork* p = PlayerWorks[q];
    int32_t kind = -1, total = 0;
    if (n >= 90) kind = p != nullptr && (p->status & kPlayerStatusBarriers) != 0 ? kItemTBarrier : kItemNBarrier;
    else if (n >= 80) kind = kItemSpeedUp;
    else if (n >= 60) kind = kItemTwentyRings, total = 20;
    else if (n >= 40) kind = kItemTenRings, total = 10;
    else if (n >= 20) kind = kItemFiveRings, total = 5;
    if (kind < 0) return;
    ApplyItemContent(kind, q);
    StageRingTotal = static_cast<int16_t>(StageRingTotal + total);
    HudStageRingTotal = static_cast<int16_t>(HudStageRingTotal + total);
}

// State 0: the record, displays, lamps and collision; false to try again.
bool StartGate(Task* task) {
    ObjectWork* o = task->objectWork;
    SavePointRecord* r = AllocSavePointRecord(task);
    if (r == nullptr) return false;
    task->destructor = &FreeSavePointRecord;
    for (int32_t side = 0; side < 2; ++side) r->lamps[side] = CreateChildTask(kTaskWorkObject, &EmptyFunction, task);
    if (r->lamps[0] == nullptr || r->lamps[1] == nullptr ||
        !CollisionInit(task, &kSavePointShape, 1, kSavePointClass)) {
        FreeTaskWhenChildless(task);  // drops the lamps made so far
        FreeSavePointRecord(task);
        task->destructor = nullptr;
        return false;
    }
    task->display = &DisplaySavePoint;
    task->display3 = &DisplaySavePointTime;
    o->action = kSavePointWaiting;
    PlaceSavePointLamps(task);
    r->tilt = kStartTilt;
    r->yaw = kStartYaw;
    const PlayerWork* p0 = PlayerWorks[0];
    const bool race = TwoPlayerMode != 0 && p0 != nullptr && (p0->characterId == 0 || p0->characterId == 1);
    o->character = race ? static_cast<uint8_t>(o->ang.y & 0xFF) : 0;
    if (SetObjectSlot* slot = task->setEntry) {
        slot->flags = static_cast<uint16_t>(slot->flags | kSetSlotProtected);
        if ((slot->flags & kSetSlotState) != 0) {
            r->tilt = 0;
            o->action = kSavePointAtRest;
        }
    }
    return true;
}

}  // namespace

SavePointRecord* SavePointRecordOf(Task* task) {
    const RecordSlot* slot = TaskUserWorkAs<RecordSlot>(task);
    return slot != nullptr ? slot->record : nullptr;
}

SavePointRecord* AllocSavePointRecord(Task* task) {
    // The user work holds the record's pointer in its first word; a row
    // without that work gets one here (freed with the task).
    if (task->userWork == nullptr) task->userWork = AllocUserWork();
    if (task->userWork == nullptr) return nullptr;
    auto* r = static_cast<SavePointRecord*>(CallocTagged(1, sizeof(SavePointRecord), kSavePointSource, 796));
    if (r == nullptr) return nullptr;
    TaskUserWorkAs<RecordSlot>(task)->record = r;
    return r;
}

void FreeSavePointRecord(Task* task) {
    SavePointRecord* r = SavePointRecordOf(task);
    if (r == nullptr) return;
    if (CurrentSavePoint == r) CurrentSavePoint = nullptr;
    FreeTagged(r, kSavePointSource, 613);
    TaskUserWorkAs<RecordSlot>(task)->record = nullptr;
}

void PlaceSavePointLamps(Task* task) {
    SavePointRecord* r = SavePointRecordOf(task);
    if (r == nullptr) return;
    VxMatrix m;
    GateMatrix(task->objectWork, &m);
    for (int32_t side = 0; side < 2; ++side) {
        Task* lamp = r->lamps[side];
        if (lamp == nullptr || lamp->objectWork == nullptr) continue;
        const VxVector mount = LampMount(side);
        vxMatrixTransform(&m, &lamp->objectWork->pos, &mount, 0);
    }
}

float GetPassingSpeed(Task* gate, int32_t player) {
    const PlayerVelocityWork* work = PlayerVelocityWorks[player];
    const ObjectWork* p = PlayerObjectWorks[player];
    if (work == nullptr || p == nullptr) return 0.0f;
    const VxVector& v = reinterpret_cast<const PlayerVelocity*>(work)->velocity;
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const int32_t facing = Angle16(GateYaw(gate->objectWork) + p->ang.y - 0x4000);
    return std::abs(facing) < 16385 ? length : -length;
}

void SavePointTouch(Task* task) {
    ObjectWork* o = task->objectWork;
    SavePointRecord* r = SavePointRecordOf(task);
    const int32_t yaw = GateYaw(o);
    for (int32_t side = 0; side < 2; ++side) {
        Task* lamp = r->lamps[side];
        if (lamp == nullptr || lamp->objectWork == nullptr) continue;
        lamp->objectWork->ang = {o->ang.x + r->tilt, side == 0 ? yaw - r->yaw : yaw + r->yaw, o->ang.z + r->roll};
    }
    if (o->action == kSavePointWaiting) {
        int32_t q = -1;
        while (Task* other = CollisionNextPlayerHitTask(task)) {
            if (other->parent != nullptr) continue;  // a player's own task only
            q = GetPlayerNumberOfTask(other);
            if (q >= 0) break;
        }
        if (q >= 0 && q < kPlayerSlotCount && PlayerObjectWorks[q] != nullptr) {
            o->action = kSavePointSpinning;
            r->spinSpeed = crt::FloatToInt(GetPassingSpeed(task, q) * 10.0f * kDegreesToAngleF);
            const ObjectWork* p = PlayerObjectWorks[q];
            if (q < 2) r->timers[q] = kSavePointTimeFrames;
            SetRestartPoint(&p->pos, &p->ang, q, o->character);
            char line[128];
            std::snprintf(line, sizeof line,
                          "save point: player %d passes with %d rings; restart point %.1f,%.1f,%.1f\n",
                          static_cast<int>(q), static_cast<int>(LiveCounters.rings[q & 1]),
                          static_cast<double>(p->pos.x), static_cast<double>(p->pos.y), static_cast<double>(p->pos.z));
            win::OutputDebugString(line);
            if (task->setEntry != nullptr)
                task->setEntry->flags = static_cast<uint16_t>(task->setEntry->flags | kSetSlotState);
            PlaySoundEffect(kSavePointSound, 0, 0, 0);
            if (q < 2) {
                r->minutes[q] = LiveCounters.minutes;
                r->seconds[q] = LiveCounters.seconds;
                MessengerTalkRequests[q] = kTalkRequestSavePoint;
            }
            GiveRingBonus(q);
        }
    }
    CollisionRegister(task);
}

void SpinSavePointLamps(Task* task) {
    ObjectWork* o = task->objectWork;
    SavePointRecord* r = SavePointRecordOf(task);
    r->tilt = Angle16(r->tilt + r->tiltSpeed);
    r->yaw = Angle16(r->yaw + r->spinSpeed);
    r->spinSpeed = crt::FloatToInt(static_cast<float>(r->spinSpeed) * 0.995f);
    const int32_t spin = std::abs(r->spinSpeed);
    if (spin < kPendulumSpin) {
        const int32_t t = r->tilt <= 8192 ? r->tilt : Angle16(18386 - r->tilt);
        r->tiltSpeed =
            crt::FloatToInt(static_cast<float>(kPendulumSpin - spin) * static_cast<float>(t) * -0.1f / 8192.0f);
    }
    if (r->tiltSpeed == 0 && r->spinSpeed == 0) o->action = kSavePointAtRest;
}

void SavePoint(Task* task) {
    if (CheckRangeOutDefault(task)) return;
    ObjectWork* o = task->objectWork;
    SavePointRecord* r = SavePointRecordOf(task);
    CurrentSavePoint = r;
    switch (o->action) {
        case kSavePointStart:
            if (MissionNumber == kMissionWithoutSavePoints) {
                DestroySetObject(task);
                return;
            }
            StartGate(task);
            CurrentSavePoint = SavePointRecordOf(task);
            break;
        case kSavePointWaiting: SavePointTouch(task); break;
        case kSavePointSpinning:
            SavePointTouch(task);
            SpinSavePointLamps(task);
            r->lit = 1.0f;
            FallTimers(r);
            break;
        case kSavePointAtRest:
            r->lit = 1.0f;
            SavePointTouch(task);
            FallTimers(r);
            break;
        default: DestroySetObject(task); break;
    }
}

void DisplaySavePoint(Task* task) {
    SavePointRecord* r = SavePointRecordOf(task);
    if (r == nullptr) return;
    CurrentSavePoint = r;
    const ObjectWork* o = task->objectWork;
    const GateModels models = Models();
    if (!vxPushMatrix()) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateX(m, o->ang.x);
    vxRotateY(m, GateYaw(o));
    if (models.gate != nullptr) {
        vxDrawChunkModel(models.gate);
    } else {
        for (int32_t side = 0; side < 2; ++side) {
            if (!vxPushMatrix()) break;
            vxTranslate(vxCurrentMatrix(), LampMount(side).x, kSavePointLampY * 0.5f, 0.0f);
            vxDrawPlainBox3D(0.8f, kSavePointLampY * 0.5f, 0.8f, kSavePointPlainPostColour);
            vxPopMatrix();
        }
    }
    {
        VxFogOffScope fog;
        for (int32_t side = 0; side < 2; ++side) {
            if (!vxPushMatrix()) break;
            const VxVector mount = LampMount(side);
            vxTranslate(vxCurrentMatrix(), mount.x, mount.y, mount.z);
            vxRotateY(vxCurrentMatrix(), side == 0 ? r->yaw : -r->yaw);
            vxRotateX(vxCurrentMatrix(), r->tilt);
            if (models.head != nullptr)
                DrawChunkModelTinted(LerpArgb(kSavePointUnlitColour, kSavePointLitColour, r->lit), models.head);
            else vxDrawPlainBox3D(1.5f, 1.5f, 1.5f, LerpArgb(kSavePointPlainHeadUnlit, kSavePointPlainHeadLit, r->lit));
            vxPopMatrix();
        }
    }
    vxPopMatrix();
}

bool SavePointTimeShown(int32_t timer) {
    if (timer <= 0) return false;
    const int32_t phase = (kSavePointTimeFrames - timer) / 10;
    return !(phase >= 1 && phase <= 11 && (phase & 1) != 0);
}

void DisplaySavePointTime(Task* task) {
    SavePointRecord* r = SavePointRecordOf(task);
    if (r == nullptr) return;
    CurrentSavePoint = r;
    if (TwoPlayerMode != 0 || PlayerTasks[1] != nullptr) return;
    const uint8_t state = task->objectWork->action;
    if (state != kSavePointSpinning && state != kSavePointAtRest) return;
    const int32_t views = ActiveViewportCount > 1 ? ActiveViewportCount : 1;
    const int32_t v = CurrentViewportIndex >= 0 && CurrentViewportIndex < 2 ? CurrentViewportIndex : 0;
    if (!SavePointTimeShown(r->timers[v])) return;
    const float x = 640.0f / static_cast<float>(views) * static_cast<float>(v + 1) - 135.0f;
    DrawSavePointTime(x, kSavePointTimeY, r->minutes[v], r->seconds[v]);
}

void DrawSavePointTime(float x, float y, int32_t minutes, int32_t seconds) {
    if (HudCalls.drawNumber == nullptr) return;
    VxFogOffScope fog;
    SaveScreenViewport();
    ApplyScreenViewport(0);
    float* edge = HudCalls.edgeOffset;
    const float savedEdge = edge != nullptr ? *edge : 0.0f;
    const bool narrow = ScreenHeight > 0.0f && ScreenWidth / ScreenHeight < 1.6f;
    if (edge != nullptr) *edge = narrow ? -10.0f : 80.0f;
    HudNumber n{};
    n.flags = kHudNumberClamp | kHudNumberPad;
    n.layout = 2;
    n.x = x;
    n.y = y;
    n.depth = HudDepth;
    n.scale = 1.0f;
    n.color = 0xFFFFFFFFu;
    n.limit = 99;
    n.value = minutes;
    HudCalls.drawNumber(&n);
    // The separator's cell (x + 32) stays empty: the HUD's digits have no mark for it.
    n.limit = 60;
    n.value = seconds;
    n.x = x + 64.0f;
    HudCalls.drawNumber(&n);
    if (edge != nullptr) *edge = savedEdge;
    RestoreScreenViewport();
}
