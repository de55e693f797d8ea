#include "src/stagecommon/stage_motions.h"

#include "src/sound/adx.h"
#include "src/kernel/frontend_hooks.h"
#include "src/kernel/game_flow.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_actions.h"
#include "src/player/player_service.h"
#include "src/player/playersub.h"
#include "src/kernel/stage_session.h"

namespace {

bool InTable(int16_t id) { return id >= 0 && id < kCharacterMotionCount; }

}  // namespace

void InstallStageMotions(const StageMotionList* list) {
    if (list == nullptr) return;
    for (const StageMotionList* r = list; r->id != kStageMotionListEnd; ++r) {
        if (!InTable(r->id)) continue;
        CharacterMotionEntry& slot = CharacterMotionTable[r->id];
        if (slot.motion != nullptr) continue;
        slot.nodeCount = r->nodeCount;
        slot.motion = r->motion;
    }
}

void ReleaseStageMotions(const StageMotionList* list) {
    if (list == nullptr) return;
    for (const StageMotionList* r = list; r->id != kStageMotionListEnd; ++r) {
        if (!InTable(r->id)) continue;
        CharacterMotionEntry& slot = CharacterMotionTable[r->id];
        // A record without a motion owns no slot.
        if (r->motion == nullptr || slot.motion != r->motion) continue;
        slot.motion = nullptr;
        slot.nodeCount = 0;
    }
}

int32_t CountStageMotions(const StageMotionList* list, int32_t capacity) {
    if (list == nullptr) return -1;
    for (int32_t i = 0; i < capacity; ++i)
        if (list[i].id == kStageMotionListEnd) return i;
    return -1;
}

void FillStageObjectHooks(StageHookFill* fill, const int* slots, int count) {
    for (CommonObjectHook& f : fill->filled) f = nullptr;
    for (int i = 0; i < count; ++i) {
        const int slot = slots[i];
        if (slot < 0 || slot >= kCommonObjectHookCount) continue;
        if (CommonObjectHooks[slot] != nullptr || CommonObjectHookDefaults[slot] == nullptr) continue;
        CommonObjectHooks[slot] = CommonObjectHookDefaults[slot];
        fill->filled[slot] = CommonObjectHookDefaults[slot];
    }
}

void ReleaseStageObjectHooks(StageHookFill* fill) {
    for (int slot = 0; slot < kCommonObjectHookCount; ++slot) {
        if (fill->filled[slot] != nullptr && CommonObjectHooks[slot] == fill->filled[slot])
            CommonObjectHooks[slot] = nullptr;
        fill->filled[slot] = nullptr;
    }
}

void SetDefaultStageLights(const StageLight* first, const StageLight* second) {
    SetStageLightRecord(0, first);
    SetStageLightRecord(1, second);
    SetStageLightRecord(2, first);
    SetStageLightRecord(3, first);
    ResetStageLightState();
}

const char* StartStageMusic(const char* demoTrack, const char* stageTrack) {
    FadeInBgm(0);
    const char* name = nullptr;
    if (DemoMode != 0) name = demoTrack;
    else if (TwoPlayerMode != 0) name = nullptr;
    else name = stageTrack;
    if (name != nullptr) RequestBgm(name);
    return name;
}

const char* StartStageMusicNow(const char* stageTrack) {
    FadeInBgm(0);
    if (stageTrack == nullptr) return nullptr;
    SetBgm(stageTrack);
    // The music waits for a pending mini event.
    if (FrontEndCalls.miniEventPending == nullptr || FrontEndCalls.miniEventPending() == 0) PlayBgm();
    return stageTrack;
}

void EndStagePlayerMotions() {
    for (int p = 0; p < 2; ++p) {
        PlayerWork* work = PlayerWorks[p];
        ObjectWork* object = PlayerObjectWorks[p];
        if (work == nullptr) continue;
        PlayerMotionControl& control = work->motion;
        if (control.state == 2) {
            if (control.rows != nullptr) control.state = control.rows[control.current].mode;
            FreePlayerMotionBlend(&control);
            ResetPlayerMotionFrame(&control);
        }
        control.flags |= kMotionSkipBlend;
        if (object == nullptr) continue;
        if (object->action == 54 && TimeStopOwner == p + 1) continue;
        object->action = 0;
        if (PlayerVelocityWorks[p] != nullptr) SetPlayerStandMotion(object, PlayerVelocityWorks[p], work);
    }
}
