// Hint boxes, search boxes and the pause hints: see o_hintbox.h.
#include "src/object/o_hintbox.h"

#include <cmath>

#include "platform/crt.h"
#include "port/shell_state.h"
#include "port/vx_angle.h"
#include "port/vx_object.h"
#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/land/land_ground.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/message_window.h"
#include "src/object/ef_tint.h"
#include "src/object/hunt_state.h"
#include "src/object/object_hooks.h"
#include "src/object/stage_messages.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_service.h"
#include "src/kernel/sequence.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"

const char* const kHintBoxPlaceholder = "むふふぅ（解説：テキストがないじぇ）";
Task* SearchBoxManager = nullptr;
uint8_t SearchBoxLastHint = 0;
const char* PauseHintTexts[kPauseHintSlots] = {};
Task* PauseHintTask = nullptr;

namespace {

constexpr const char* kHintSource = "..\\..\\src\\OBJECT\\o_hintbox";
constexpr const char* kSearchSource = "..\\..\\src\\OBJECT\\o_searchbox";
constexpr float kHintNearRadius = 50.0f;
constexpr int32_t kHintTurnStep = 0x200;
constexpr int32_t kRestEnd = 302;
constexpr int32_t kPageFrames = 180;
constexpr uint8_t kTwoPlayerBox = 6;

Task* g_pauseWindow = nullptr;

uint16_t& HintCounter(ObjectWork* o) { return o->spare; }
uint8_t& Reader(ObjectWork* o) { return o->character; }

void ClearPlacement(Task* task) {
    if (task->setEntry)
        task->setEntry->flags = static_cast<uint16_t>(task->setEntry->flags & ~(kSetSlotActive | kSetSlotLoaded));
}

void InitBoxCollision(Task* task) {
    CollisionShape shape{};
    shape.kind = 0;
    shape.form = kShapeSphere;
    shape.classMask = 0x77;
    shape.a = 8.0f;
    if (CollisionInit(task, &shape, 1, 4)) CollisionSetRadius(task, 8.0f);
}

HintBoxWork* NewRecord(Task* task, const char* source, int32_t line) {
    auto* w = static_cast<HintBoxWork*>(CallocTagged(1, sizeof(HintBoxWork), source, line));
    if (w == nullptr) return nullptr;
    const ObjectWork* o = task->objectWork;
    w->brightness = 1.0f;
    w->lift = 0.0f;
    w->facing = o->ang.y;
    w->ground = o->pos;
    w->spare = -1;
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    return w;
}

void UpdateGround(const ObjectWork* o, HintBoxWork* w) {
    if (w->ground.y != o->pos.y || (GlobalFrameCounter & 3) != 0) return;
    const float floor = GetFloorBelow(o->pos.x, o->pos.y, o->pos.z, nullptr);
    if (floor != kNoFloor) w->ground = {o->pos.x, floor, o->pos.z};
}

// Turns `facing` toward `target` by at most 0x200; true once they are equal.
bool HintTurnToward(int32_t* facing, int32_t target) {
    int32_t d = static_cast<int16_t>(target - *facing);
    if (d > kHintTurnStep) d = kHintTurnStep;
    if (d < -kHintTurnStep) d = -kHintTurnStep;
    *facing = (*facing + d) & 0xFFFF;
    return static_cast<int16_t>(target - *facing) == 0;
}

void FacePlayer(const ObjectWork* o, HintBoxWork* w, int32_t player) {
    const ObjectWork* po = player >= 0 && player < 2 ? PlayerObjectWorks[player] : nullptr;
    if (po == nullptr) return;
    HintTurnToward(&w->facing, 0x4000 - Atan2Angle(po->pos.z - o->pos.z, po->pos.x - o->pos.x));
}

void DrawHintBox(const ObjectWork* o, const HintBoxWork* w, CommonModel which) {
    VxChunkModel* model = FindCommonModel(which);
    if (model == nullptr || !vxPushMatrix()) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y + w->bob, o->pos.z);
    vxRotateY(m, w->facing);
    const uint32_t grey = static_cast<uint32_t>(w->lift * 255.0f) & 0xFF;
    const uint32_t alpha = w->brightness < 1.0f ? static_cast<uint32_t>(w->brightness * 255.0f) & 0xFF : 0xFF;
    DrawChunkModelTinted((alpha << 24) | 0x808080u | (grey << 16) | (grey << 8) | grey, model);
    vxPopMatrix();
}

}  // namespace

HintBoxWork* HintBoxWorkOf(Task* task) { return task ? reinterpret_cast<HintBoxWork*>(task->velocityWork) : nullptr; }

// ---- Hint box

void HintBox(Task* task) {
    if (CheckRangeOutDefault(task)) return;
    if (NewRecord(task, kHintSource, 177) == nullptr) {
        task->exec = FreeTask;
        return;
    }
    task->exec = HintBoxExec;
    task->display = HintBoxDisplay;
    task->destructor = HintBoxDestructor;
    task->objectWork->action = kBoxWaiting;
    InitBoxCollision(task);
}

void HintBoxExec(Task* task) {
    if (CheckRangeOutDefault(task)) return;
    ObjectWork* o = task->objectWork;
    HintBoxWork* w = HintBoxWorkOf(task);
    if (w == nullptr) return;
    UpdateGround(o, w);
    w->bob = vxSin(w->bobAngle) * 0.7f;
    const int32_t near = IsPlayerNearPoint(&o->pos, kHintNearRadius);
    const int32_t p = near - 1;
    PlayerWork* pw = near ? PlayerWorks[p] : nullptr;
    switch (o->action) {
        case kBoxWaiting: o->action = kBoxOffering; break;
        case kBoxOffering:
            if (pw != nullptr && pw->actionBytes[0] != kReadAction) pw->offeredAction = kReadAction;
            if (pw != nullptr && HintCounter(o) == 0 && pw->actionBytes[0] == kReadAction &&
                PlayerControlEnabled[p] == 1) {
                pw->actionBytes[0] = 0;
                Reader(o) = static_cast<uint8_t>(p);
                o->action = kBoxLifting;
            }
            break;
        case kBoxLifting:
            w->lift += 0.05f;
            if (OpenMessageWindowCount() == 0 && w->lift >= 1.0f) {
                w->lift = 1.0f;
                if (w->window) CloseMessageWindow(w->window);
                const int32_t index = crt::FloatToInt(std::fabs(o->scale.x));
                const char* text = index >= 0 && index < HintBoxMessageCount ? GetHintBoxMessage(index) : nullptr;
                if (text == nullptr) text = kHintBoxPlaceholder;
                o->action = kBoxReading;
                DisablePlayerControl(Reader(o));
                OpenMessageWindowEx(1, text, 180, TextLanguage, &w->window, 0);
                PlaySoundEffect(kBoxOpenEffect, 0, 0, 0);
            }
            w->bobAngle += 768;
            break;
        default:
            if (OpenMessageWindowCount() > 0) {
                w->bobAngle += 768;
            } else {
                EnablePlayerControl(Reader(o));
                HintCounter(o) = 30;
                o->action = kBoxWaiting;
            }
            break;
    }
    if (near) {
        w->lift += 0.05f;
        if (w->lift >= 1.0f) {
            w->lift = 1.0f;
            const VxVector zero{0.0f, 0.0f, 0.0f};
            if (pw) SetPlayerFollowTarget(pw, task, &zero, 1);
            FacePlayer(o, w, Reader(o));
        }
    } else {
        w->lift -= 0.05f;
        if (w->lift <= 0.0f) {
            w->lift = 0.0f;
            HintTurnToward(&w->facing, o->ang.y);
        }
    }
    if (HintCounter(o) > 0 && !CollisionWasHit(task)) --HintCounter(o);
    CollisionRegister(task);
}

void HintBoxDisplay(Task* task) {
    const HintBoxWork* w = HintBoxWorkOf(task);
    if (w && task->objectWork) DrawHintBox(task->objectWork, w, CommonModel::HintBox);
}

void HintBoxDestructor(Task* task) {
    HintBoxWork* w = HintBoxWorkOf(task);
    if (w == nullptr) return;
    if (w->window) CloseMessageWindow(w->window);
    w->window = nullptr;
    FreeTagged(w, kHintSource, 212);
    task->velocityWork = nullptr;
}

// ---- Search boxes

namespace {

void LoadSearchBox(Task* task, bool twoPlayer) {
    if (MissionNumber == 1 || MissionNumber == 2) {
        ClearPlacement(task);
        FreeTask(task);
        return;
    }
    if (CheckRangeOutDefault(task)) return;
    if (NewRecord(task, kSearchSource, twoPlayer ? 483 : 419) == nullptr) {
        task->exec = FreeTask;
        return;
    }
    ObjectWork* o = task->objectWork;
    task->exec = SearchBoxExec;
    task->display = SearchBoxDisplay;
    task->display3 = SearchBoxDisplay3;
    task->destructor = SearchBoxDestructor;
    o->action = kBoxWaiting;
    o->nextAction = twoPlayer ? kTwoPlayerBox : 0;
    StartPauseHint();
    if (!twoPlayer) InitBoxCollision(task);
}

void ReadSearchBox(HintBoxWork* w) {
    const SearchGemstonesWork* hunt = HuntManager;
    int32_t level = hunt ? hunt->hintLevel : 2;
    if (level < 0) level = 0;
    if (level > 2) level = 2;
    SearchBoxLastHint = hunt && hunt->hintLevel >= 2 ? 1 : 0;
    const char* text = HuntNextHint();
    if (text == nullptr) text = "NoText";
    PauseHintTexts[level] = text;
    for (int i = level + 1; i < kPauseHintSlots; ++i) PauseHintTexts[i] = nullptr;
    OpenMessageWindowEx(1, text, 120, TextLanguage, &w->window, 0);
    PlaySoundEffect(kBoxOpenEffect, 0, 0, 0);
}

// Whether the box lies at negative x in the player's own frame.
bool BoxOnPlayersLeft(const ObjectWork* po, const ObjectWork* o) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, -po->ang.y);
    vxRotateX(&m, -po->ang.x);
    vxRotateZ(&m, -po->ang.z);
    const VxVector d{o->pos.x - po->pos.x, o->pos.y - po->pos.y, o->pos.z - po->pos.z};
    VxVector local{};
    vxTransformVector(&d, &local, &m);
    return local.x < 0.0f;
}

}  // namespace

void SearchBox(Task* task) { LoadSearchBox(task, false); }
void SearchBox2P(Task* task) { LoadSearchBox(task, true); }

void SearchBoxExec(Task* task) {
    ObjectWork* o = task->objectWork;
    HintBoxWork* w = HintBoxWorkOf(task);
    if (w == nullptr) return;
    if (HintCounter(o) == 0 && CheckRangeOutDefault(task)) return;
    UpdateGround(o, w);
    w->partSpin = static_cast<int32_t>(GlobalFrameCounter * 512u);
    w->bob = vxSin(w->bobAngle) * 0.7f;
    switch (o->action) {
        case kBoxWaiting:
            if (w->lift > 0.0f) {
                w->lift -= 0.05f;
                if (w->lift < 0.0f) w->lift = 0.0f;
            } else if (HintTurnToward(&w->facing, o->ang.y)) {
                o->action = kBoxOffering;
            }
            break;
        case kBoxOffering: {
            int32_t found = -1;
            for (int32_t p = 0; p < 2 && found < 0; ++p) {
                ObjectWork* po = PlayerObjectWorks[p];
                PlayerWork* pw = PlayerWorks[p];
                if (po == nullptr || pw == nullptr || VecDistance(po->pos, o->pos) >= kHintNearRadius) continue;
                if (pw->actionBytes[0] == kReadAction || OpenMessageWindowCount() > 0) found = p;
                else if (BoxOnPlayersLeft(po, o)) pw->offeredAction = kReadAction;
            }
            if (!IsSearchBoxResting() && found >= 0 && OpenMessageWindowCount() == 0 && w->window == nullptr) {
                PlayerWorks[found]->actionBytes[0] = 0;
                Reader(o) = static_cast<uint8_t>(found);
                o->action = kBoxLifting;
            }
            break;
        }
        case kBoxLifting:
            w->lift += 0.05f;
            if (w->lift >= 1.0f) {
                w->lift = 1.0f;
                ReadSearchBox(w);
                o->action = kBoxReading;
            }
            FacePlayer(o, w, Reader(o));
            w->bobAngle += 768;
            break;
        default:
            if (w->window) {
                FacePlayer(o, w, Reader(o));
                w->bobAngle += 768;
            } else {
                o->action = kBoxWaiting;
                StartSearchBoxRest();
                HintCounter(o) = 1;
            }
            break;
    }
    if (w->window == nullptr && IsSearchBoxResting()) {
        w->brightness -= 0.09f;
        if (w->brightness < 0.4f) w->brightness = 0.4f;
    } else {
        w->brightness += 0.09f;
        if (w->brightness > 1.0f) w->brightness = 1.0f;
    }
    if (HintCounter(o) != 0) {
        ++HintCounter(o);
        o->pos.y += 1.0f;
        w->facing = (w->facing + 273) & 0xFFFF;
        if (HintCounter(o) > 60) {
            ClearPlacement(task);
            FreeTask(task);
            return;
        }
    }
    if (o->nextAction != kTwoPlayerBox) {
        CollisionRegister(task);
        return;
    }
    for (int32_t p = 0; p < 2; ++p) {
        const ObjectWork* po = PlayerObjectWorks[p];
        if (po == nullptr) continue;
        const float d = VecDistance(po->pos, o->pos);
        if (d > 0.01f && d < 12.0f) {
            const float k = 12.0f / d;
            SetPlayerPosition(p, o->pos.x + (po->pos.x - o->pos.x) * k, o->pos.y + (po->pos.y - o->pos.y) * k,
                              o->pos.z + (po->pos.z - o->pos.z) * k);
        }
    }
}

namespace {
void DrawSearchBox(Task* task, bool translucentPass) {
    const ObjectWork* o = task->objectWork;
    const HintBoxWork* w = HintBoxWorkOf(task);
    if (o == nullptr || w == nullptr || (w->brightness < 1.0f) != translucentPass) return;
    DrawHintBox(o, w, CommonModel::SearchBox);
    if (w->ground.y != o->pos.y && vxPushMatrix()) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, w->ground.x, w->ground.y + 0.2f, w->ground.z);
        vxScale(m, 3.0f, 1.0f, 3.0f);
        DrawRoundGroundMark();
        vxPopMatrix();
    }
}
}  // namespace

// Opaque in the main pass at full brightness, translucent in the third below it.
void SearchBoxDisplay(Task* task) { DrawSearchBox(task, false); }
void SearchBoxDisplay3(Task* task) { DrawSearchBox(task, true); }

void SearchBoxDestructor(Task* task) {
    HintBoxWork* w = HintBoxWorkOf(task);
    if (w == nullptr) return;
    if (w->window) CloseMessageWindow(w->window);
    w->window = nullptr;
    FreeTagged(w, kSearchSource, 525);
    task->velocityWork = nullptr;
}

// ---- The search box manager

namespace {
void SearchBoxManDestructor(Task* task) {
    if (SearchBoxManager == task) SearchBoxManager = nullptr;
}
}  // namespace

Task* StartSearchBoxRest() {
    if (SearchBoxManager == nullptr) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 3, SearchBoxManExec, "SearchBoxManExec");
        if (t == nullptr) return nullptr;
        t->destructor = SearchBoxManDestructor;
        SearchBoxManager = t;
    }
    SearchBoxManager->objectWork->spare = 1;
    return SearchBoxManager;
}

void SearchBoxManExec(Task* task) {
    if (++task->objectWork->spare >= kRestEnd) FreeTask(task);
}

int32_t IsSearchBoxResting() {
    if (SearchBoxManager != nullptr && SearchBoxManager->objectWork->spare != 0)
        return SearchBoxManager->objectWork->spare;
    if (SearchBoxLastHint && HuntManager != nullptr && HuntManager->hintLevel >= 2) return 1;
    return 0;
}

// ---- Pause hints

namespace {
void PauseHintDestructor(Task* task) {
    if (g_pauseWindow) CloseMessageWindow(g_pauseWindow);
    g_pauseWindow = nullptr;
    if (PauseHintTask == task) PauseHintTask = nullptr;
}
}  // namespace

void ResetSearchBoxState() {
    for (const char*& t : PauseHintTexts) t = nullptr;
    SearchBoxLastHint = 0;
}

void StartPauseHint() {
    if (PauseHintTask != nullptr) return;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, PauseHintExec, "PauseHintExec");
    if (t == nullptr) return;
    t->display = PauseHintDisplay;
    t->destructor = PauseHintDestructor;
    PauseHintTask = t;
}

void PauseHintExec(Task*) {
    if (g_pauseWindow) CloseMessageWindow(g_pauseWindow);
    g_pauseWindow = nullptr;
}

void PauseHintDisplay(Task* task) {
    if (SequenceState != 17 || CurrentViewportIndex != 0) return;
    if (HuntManager == nullptr || HuntManager->hintLevel <= 0) return;
    const int32_t pad = PauseOwner - 1;
    const bool padKnown = pad == 0 || pad == 1;
    if (padKnown && (MenuInput[pad].heldWithDirections & 0x600u) == 0x600u) return;
    uint16_t& page = task->objectWork->spare;  // unsigned: paging back from page 0 wraps
    if (OpenMessageWindowCount() == 0 && g_pauseWindow == nullptr) page = 0;
    if (page % kPageFrames == 0 && (OpenMessageWindowCount() == 0 || CurrentMessageWindow == g_pauseWindow)) {
        int32_t n = 0;
        while (n < kPauseHintSlots && PauseHintTexts[n] != nullptr) ++n;
        if (n == 1) {
            if (OpenMessageWindowCount() == 0)
                OpenMessageWindowEx(0, PauseHintTexts[0], 0, TextLanguage, &g_pauseWindow, 0);
        } else if (n > 1) {
            if (g_pauseWindow) CloseMessageWindow(g_pauseWindow);
            OpenMessageWindowEx(0, PauseHintTexts[(page / kPageFrames) % n], 0, TextLanguage, &g_pauseWindow, 0);
        }
    }
    const uint32_t held = padKnown ? MenuInput[pad].heldWithDirections & 0x30000u : 0;
    const uint32_t pressed = padKnown ? MenuInput[pad].pressedWithDirections & 0x30000u : 0;
    const uint16_t current = static_cast<uint16_t>(page / kPageFrames);
    if (held == 0x30000u) return;
    if (pressed == 0x20000u) page = static_cast<uint16_t>((current - 1) * kPageFrames);
    else if (pressed == 0x10000u) page = static_cast<uint16_t>((current + 1) * kPageFrames);
    else if (held == 0) ++page;
}
