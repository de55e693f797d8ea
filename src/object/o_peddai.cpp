// The eight-slot pedestal: see o_peddai.h.
#include "src/object/o_peddai.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/shell_state.h"
#include "port/vx_angle.h"
#include "port/vx_pointlight.h"
#include "src/sound/adx.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/kernel/message_window.h"
#include "src/object/comobj.h"
#include "src/object/stage_messages.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"

Task* PedestalTable[kPedestalSlots] = {};
uint32_t PedestalActivationMask = 0;

const char* const kPedestalFirstPlaceholder = "吹けません（メッセージもありません）";
const char* const kPedestalSecondPlaceholder = "いちどだけです（メッセージもありません）";

namespace {

constexpr const char* kPedDaiSource = "..\\..\\src\\OBJECT\\o_peddai";
constexpr float kPedDaiNearRadius = 38.0f;
constexpr int32_t kTextFrames = 600;
constexpr int32_t kPlaceholderFrames = 200;
constexpr uint16_t kSolidFlag = 0x100;

uint8_t& PedDaiCounter(ObjectWork* o) { return o->character; }

bool SlotOn(int32_t slot) { return (PedestalActivationMask >> slot & 1u) != 0; }

const LandCollisionModel* CollisionModelOfNode(const VxObject& node) {
    return static_cast<const LandCollisionModel*>(node.model);
}

bool InDynamicList(Task* task, const VxObject* node) {
    if (LandDynamicList == nullptr) return false;
    for (int i = 0; i < LandDynamicCount && i < kLandDynamicMax; ++i)
        if (LandDynamicList[i].owner == task && LandDynamicList[i].object == node) return true;
    return false;
}

void OpenText(Task* task, const char* text, const char* placeholder) {
    PedestalWork* w = PedestalWorkOf(task);
    if (text) OpenMessageWindowEx(4, text, kTextFrames, TextLanguage, &w->window, 0);
    else OpenMessageWindowEx(4, placeholder, kPlaceholderFrames, TextLanguage, &w->window, 0);
}

void Offer(int32_t player, int8_t action) {
    if (OpenMessageWindowCount() > 0) return;
    if (PlayerWork* pw = PlayerWorks[player]) pw->offeredAction = action;
}

void TurnPlayerToward(int32_t player, const ObjectWork* o) {
    ObjectWork* po = PlayerObjectWorks[player];
    if (po == nullptr) return;
    const int32_t direction = Atan2Angle(o->pos.z - po->pos.z, o->pos.x - po->pos.x);
    const int32_t target = 0x4000 - direction;
    const int32_t delta = static_cast<int16_t>(target - po->ang.y);
    po->ang.y = (po->ang.y + delta / 3) & 0xFFFF;
    if (PlayerVelocityWorks[player]) PlayerVelocityOf(PlayerVelocityWorks[player])->target.y = po->ang.y;
}

// The land template from the stage data when its tree is sound, else null
// (the pedestal is then not solid).
const LandTemplate* FindSlotPedestalTemplate() {
    const auto* templ = static_cast<const LandTemplate*>(
        FindCommonObjectData(CommonObjectData::SlotPedestalTemplate, sizeof(LandTemplate)));
    if (templ == nullptr) return nullptr;
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    if (LandCheckNodeTree(&templ->object, base, size, true) == 0) return nullptr;
    return templ;
}

}  // namespace

void ResetPedestalSlots(int32_t stage) {
    if (stage >= 34 && stage <= 38) return;
    PedestalActivationMask &= ~0xFFu;
}

PedestalWork* PedestalWorkOf(Task* task) {
    return task ? reinterpret_cast<PedestalWork*>(task->velocityWork) : nullptr;
}

int32_t PedestalSlotOf(int32_t angleX) { return (angleX & 0xF) % kPedestalSlots; }

int32_t GetPedestalState(uint32_t slot) {
    if (slot > 7) return 0;
    if (SlotOn(static_cast<int32_t>(slot))) return 1;
    const Task* t = PedestalTable[slot];
    return t && t->objectWork ? t->objectWork->nextAction : 0;
}

int32_t GetPedestalPosition(uint32_t slot, VxVector* out) {
    if (slot > 7) return 0;
    if (SlotOn(static_cast<int32_t>(slot))) {
        if (out) *out = {0.0f, 0.0f, 0.0f};
        return 1;
    }
    const Task* t = PedestalTable[slot];
    if (t == nullptr || t->objectWork == nullptr) return 0;
    if (out) *out = t->objectWork->pos;
    return 1;
}

void Peddai(Task* task) {
    if (CheckRangeOutDefault(task)) return;
    ObjectWork* o = task->objectWork;
    auto* w = static_cast<PedestalWork*>(CallocTagged(1, sizeof(PedestalWork), kPedDaiSource, 150));
    if (w == nullptr) {
        task->exec = FreeTask;
        return;
    }
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    task->exec = PeddaiExec;
    task->display = PeddaiDisplay;
    task->destructor = PeddaiDestructor;
    const LandTemplate* templ = FindSlotPedestalTemplate();
    if (templ) w->node = templ->object;
    w->node.flags &= ~3u;
    w->node.pos[0] = o->pos.x;
    w->node.pos[1] = o->pos.y;
    w->node.pos[2] = o->pos.z;
    w->node.ang[0] = 0;
    w->node.ang[1] = o->ang.y;
    w->node.ang[2] = 0;
    w->node.child = w->node.sibling = nullptr;
    if (const LandCollisionModel* model = templ ? CollisionModelOfNode(w->node) : nullptr) {
        const float r = model->radius + 32.0f;
        const uint32_t attributes = r > 200.0f   ? 0x81u
                                    : r > 100.0f ? 0x20000081u
                                    : r > 30.0f  ? 0x40000081u
                                                 : 0x60000081u;
        AddDynamicCollision(attributes, task, &w->node);
    }
    const int32_t slot = PedestalSlotOf(o->ang.x);
    if (PedestalTable[slot] == nullptr) PedestalTable[slot] = task;
}

void PeddaiExec(Task* task) {
    if (CheckRangeOutDefault(task)) return;
    ObjectWork* o = task->objectWork;
    PedestalWork* w = PedestalWorkOf(task);
    if (w == nullptr) return;
    const int32_t slot = PedestalSlotOf(o->ang.x);
    const int32_t near = IsPlayerNearPoint(&o->pos, kPedDaiNearRadius);
    if (near != 0) {
        const int32_t p = near - 1;
        const ObjectWork* po = PlayerObjectWorks[p];
        const PlayerWork* pw = PlayerWorks[p];
        const char* first = nullptr;
        const char* second = nullptr;
        if (CommonMessageCount >= 114) {
            int32_t c = pw ? pw->characterId : 0;
            if (c < 0) c = 0;
            first = GetCommonMessage(28 + 2 * c);
            second = GetCommonMessage(29 + 2 * c);
        }
        const int32_t action = po ? po->action : -1;
        const PlayerWork* p0 = PlayerWorks[0];
        const int32_t motion = p0 ? p0->motion.current : -1;
        const int32_t previous = p0 ? p0->motion.previous : -1;
        if (!SlotOn(slot)) {
            switch (action) {
                case 45:
                    PlaySoundEffectOnceAt(&o->pos, kPedestalEffect,
                                          static_cast<uint32_t>(reinterpret_cast<uintptr_t>(o)), 0, 160);
                    PedestalActivationMask |= 1u << slot;
                    PedDaiCounter(o) = 0;
                    {
                        char line[48];
                        std::snprintf(line, sizeof line, "pedestal: slot %d on\n", static_cast<int>(slot));
                        win::OutputDebugString(line);
                    }
                    break;
                case 46:
                    PlaySoundEffectOnceAt(&o->pos, kPedestalEffect,
                                          static_cast<uint32_t>(reinterpret_cast<uintptr_t>(o)), 0, 160);
                    [[fallthrough]];
                case 47:
                    if (PedDaiCounter(o) > 10 && motion == 83 && previous == 82)
                        OpenText(task, first, kPedestalFirstPlaceholder);
                    PedDaiCounter(o) = 0;
                    break;
                case 48:
                    if (PedDaiCounter(o) > 10) {
                        OpenText(task, first, kPedestalFirstPlaceholder);
                        PedDaiCounter(o) = 0;
                    }
                    break;
                default: Offer(p, 45); break;
            }
        } else {
            switch (action) {
                case 48: break;
                case 46:
                case 47:
                    if (motion == 82)
                        PlaySoundEffectOnceAt(&o->pos, kPedestalEffect,
                                              static_cast<uint32_t>(reinterpret_cast<uintptr_t>(o)), 0, 160);
                    if (motion == 83) {
                        if (PedDaiCounter(o) > 10) OpenText(task, second, kPedestalSecondPlaceholder);
                        PedDaiCounter(o) = 0;
                    }
                    break;
                default: Offer(p, 46); break;
            }
        }
        if (PedDaiCounter(o) < 30) ++PedDaiCounter(o);
        if (w->window) TurnPlayerToward(p, o);
    }
    if (InDynamicList(task, &w->node)) {
        const LandCollisionModel* model = CollisionModelOfNode(w->node);
        const float reach = (model ? model->radius : 0.0f) + 32.0f;
        const VxVector centre =
            model ? VxVector{o->pos.x + model->centre.x, o->pos.y + model->centre.y, o->pos.z + model->centre.z}
                  : o->pos;
        if (IsPlayerNearPoint(&centre, reach)) o->flags = static_cast<uint16_t>(o->flags | kSolidFlag);
        else o->flags = static_cast<uint16_t>(o->flags & ~kSolidFlag);
    }
}

void PeddaiDisplay(Task* task) {
    ObjectWork* o = task->objectWork;
    VxChunkModel* model = FindCommonModel(CommonModel::SlotPedestal);
    if (o == nullptr || model == nullptr || !vxPushMatrix()) return;
    EnableNearPointLights(&o->pos, 13.08f);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    vxDrawChunkModel(model);
    DisablePointLights();
    vxPopMatrix();
}

void PeddaiDestructor(Task* task) {
    PedestalWork* w = PedestalWorkOf(task);
    if (w != nullptr) {
        if (w->window) {
            CloseMessageWindow(w->window);
            w->window = nullptr;
            StopAllVoices();
        }
        if (InDynamicList(task, &w->node)) RemoveDynamicCollision(task, &w->node);
        FreeTagged(w, kPedDaiSource, 234);
        task->velocityWork = nullptr;
    }
    for (Task*& t : PedestalTable)
        if (t == task) t = nullptr;
}
