// Karate's area and its flow. The prolog makes the area master, whose first
// exec loads the area (land, texture lists, lights, the player out of the
// ring, the message file and the other garden) and whose next exec makes the
// flow: one task that runs the whole activity as a state machine and steers
// the fighters, the judge, the drummers, the camera, the menus and the bout
// display through the shared KarateMainWork record.
#include "src/pomu/stg_karate/karate_main.h"

#include <cstdio>
#include <cstring>

#include "platform/crt.h"
#include "port/qtx_log.h"
#include "port/qtx_controller.h"
#include "port/render/frame_end.h"
#include "port/shell_state.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/kernel/frontend_hooks.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/save_record.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/pomu/al_handheld.h"
#include "src/pomu/al_message.h"
#include "src/pomu/al_shade.h"
#include "src/pomu/al_card.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_world.h"
#include "src/pomu/garden_areas.h"
#include "src/pomu/garden_input.h"
#include "src/pomu/garden_report.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/menu/pomu_select.h"
#include "src/pomu/stg_entrance/activity_area.h"
#include "src/pomu/stg_karate/karate_display.h"
#include "src/pomu/stg_karate/karate_fighter.h"
#include "src/pomu/stg_karate/karate_menu.h"
#include "src/pomu/stg_karate/karate_props.h"
#include "src/pomu/stg_race/race_master.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"

KarateMainWork* KarateMain = nullptr;
Task* KarateMainTask = nullptr;
int32_t MenuBackPromptHidden = 0;
int32_t KarateOtherGardenPending = 0;

namespace {

constexpr const char* kKarateMainSource = "Pomu/stg_karate/alg_karate_main";
constexpr const char* kKarateLand = "objLandTablePomuKarate";
constexpr const char* kKarateMessages = "msgPomuKarate";
constexpr const char* kKarateMenuMusic = "c_btl_sl.adx";
constexpr const char* kKarateBoutMusic = "c_btl_gm.adx";
constexpr const char* kKarateJingleDraw = "c_btl_dr.adx";
constexpr const char* kKarateJingleWin = "c_btl_wn.adx";
constexpr const char* kKarateJingleLoss = "c_btl_ls.adx";
constexpr const char* kKarateJingleClear = "c_btl_ch.adx";
constexpr uint8_t kKarateMasterMark = 16;
constexpr uint8_t kKarateMasterHeld = 17;  // the flow only registers its collision
constexpr int32_t kKarateFacing = -0x4000;
constexpr int32_t kKarateJingleEnded = 5;  // GetBgmStatus once a stream has played to its end

// Menu and flow sounds.
constexpr int32_t kKarateSoundCursor = 0x8000;
constexpr int32_t kKarateSoundConfirm = 0x100E;
constexpr int32_t kKarateSoundBack = 0x8013;
constexpr int32_t kKarateSoundLeaveResult = 0x1032;
constexpr int32_t kKarateSoundBell = 4;

// Menu input bits.
constexpr uint32_t kKarateUp = 0x10;
constexpr uint32_t kKarateDown = 0x20;
constexpr uint32_t kKarateConfirm = 0x4;
constexpr uint32_t kKarateBack = 0x2;

// Entry 4's light: the drummers are drawn with it.
const StageLight kKarateLightC = {{0.0f, 0.5f, -0.7f}, 0.7f, 0.5f, {1.0f, 1.0f, 1.0f}};

Task* g_karateMasterTask = nullptr;
void* g_karateMessages = nullptr;
bool g_karateLandStarted = false;
bool g_karateCommonLoaded = false;

// The object list and the text list of the language.
constexpr int kKarateListObject = 0;
constexpr int kKarateListText = 1;
VxTexlist g_karateLists[2] = {};
// The text list holds every texture the menus, the bout display and the
// select windows draw from.
constexpr int kKarateListEntries[2] = {kActivityTexlistEntries, kKarateTextTextures};
VxTexName g_karateListNames[2][kKarateTextTextures] = {};
char g_karateListText[2][kKarateTextTextures][kActivityTexNameLength] = {};
bool g_karateListLoaded[2] = {};

VxTexName g_karateEffNames[64] = {};
VxTexlist g_karateEffList = {g_karateEffNames, 64};
TexlistPair g_karateCommonTable[2] = {{"efftex_common", &g_karateEffList}, {nullptr, nullptr}};

// ---- The flow's ObjectWork: state, sub-state, flags, counter ----
uint8_t& KarateStateOf(ObjectWork* o) { return o->action; }
uint8_t& KarateSub(ObjectWork* o) { return o->nextAction; }
uint16_t& KarateCounter(ObjectWork* o) { return o->spare; }
bool KarateFlag(const ObjectWork* o, uint16_t flag) { return (o->flags & flag) != 0; }
void KarateSetFlag(ObjectWork* o, uint16_t flag, bool on) {
    o->flags = on ? uint16_t(o->flags | flag) : uint16_t(o->flags & ~flag);
}
void KarateGo(ObjectWork* o, uint8_t state) {
    KarateStateOf(o) = state;
    KarateSub(o) = 0;
}

void KarateSound(int32_t effect) { PlaySoundEffect(effect, 0, 0, 0); }

void KarateBell() {
    KarateSound(kKarateSoundBell);
    SetSoundEffectVolume(127, kKarateSoundBell, 0);
}

// Port 0's menu presses (port 1's too in two-player play), and player 0's
// pressed buttons.
uint32_t KarateMenuPressed() {
    if (DemoMode == 1) return DemoMenuPressed(0) | (TwoPlayerMode != 0 ? DemoMenuPressed(1) : 0u);
    return MenuPressed[0] | (TwoPlayerMode != 0 ? MenuPressed[1] : 0u);
}
uint32_t KarateMenuDirections() { return AL_MenuPresses0(); }
uint32_t KaratePadPressed() { return DemoMode == 1 ? DemoMenuPressed(0) : ControlRecords[0].pressed; }

// The music-level reset, then a track.
void KarateStartMusic(const char* stream) {
    AL_SetAreaMusicLevel();
    AL_StartAreaMusic(stream);
}

void KarateRequestMusicFade() {
    if (AdxTaskWork* adx = GetAdxTaskWork(); adx != nullptr) adx->requestedState = kBgmFadingOut;
}

// ---- Records ----
uint16_t KarateRead16(const PomuData* data, size_t offset) {
    uint16_t v = 0;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(data) + offset, 2);
    return v;
}
void KarateWrite16(PomuData* data, size_t offset, uint16_t v) {
    std::memcpy(reinterpret_cast<uint8_t*>(data) + offset, &v, 2);
}
void KarateCount(PomuData* data, size_t offset) {
    const uint16_t v = KarateRead16(data, offset);
    if (v < kKarateCounterLimit) KarateWrite16(data, offset, uint16_t(v + 1));
}
uint8_t& KarateByte(PomuData* data, size_t offset) { return reinterpret_cast<uint8_t*>(data)[offset]; }

// ---- Fighters ----
void KarateForgetFighters(KarateMainWork* m) {
    for (int i = 0; i < 2; ++i) {
        if (m->fighter[i] != nullptr) KillTaskNextStep(m->fighter[i]);
        m->fighter[i] = nullptr;
        m->health[i] = nullptr;
        m->spirit[i] = nullptr;
    }
    m->pomu[1] = nullptr;
}

void KarateMakeFighters(KarateMainWork* m) {
    const VxVector left = {-5.0f, 8.0f, 19.0f};
    const VxVector right = {5.0f, 8.0f, 19.0f};
    m->fighter[0] = m->pomu[0] != nullptr ? CreateKaratePomu(m->pomu[0], &left, 0x4000, 0, 1) : nullptr;
    if (m->twoPlayer != 0) {
        m->fighter[1] = m->pomu[1] != nullptr ? CreateKaratePomu(m->pomu[1], &right, -0x4000, 1, 1) : nullptr;
    } else {
        int row = KarateOpponentRowFor(m->course, m->fightIndex);
        if (row < 2 || row >= kKarateOpponentRows) row = 2;
        const int alternate = KarateOpponentTable[row].alternate;
        if (alternate >= 0 && alternate < kKarateOpponentRows && crt::Rand01() > 0.5f) row = alternate;
        m->fighter[1] = CreateKaratePomu(&KarateOpponentTable[row], &right, -0x4000, 1, 0);
    }
    for (int i = 0; i < 2; ++i) {
        KarateFighterWork* f = KarateFighterWorkOf(m->fighter[i]);
        m->health[i] = f != nullptr ? &f->health : nullptr;
        m->spirit[i] = f != nullptr ? &f->spirit : nullptr;
        if (f == nullptr) AL_Say("karate: fighter %d could not be made\n", i);
    }
    m->winner = kKarateNoResult;
}

float KaratePercent(int side) {
    const KarateFighterWork* f = KarateFighterWorkOf(KarateMain->fighter[side]);
    const float health = *KarateMain->health[side];
    const float most = f != nullptr ? f->maxHealth : 0.0f;
    return most > 0.0f ? 100.0f * health / most : 0.0f;
}

// ---- The states ----
void KarateStateStartRun(Task* task, ObjectWork* o, KarateMainWork* m) {
    m->backdropTask = CreateKarateBackdrop(task);
    CreateKarateSideBanner(task);
    CreateKarateFader(task);
    if (KarateFlag(o, kKarateDirectEntry)) {
        m->twoPlayer = 1;
        KarateGo(o, kKarateStateSelectTwo);
    } else {
        KarateSetFlag(o, kKarateRunOver, false);
        KarateGo(o, kKarateStateModeMenu);
    }
    KarateStartMusic(kKarateMenuMusic);
}

void KarateStateModeMenuRun(Task* task, ObjectWork* o, KarateMainWork* m) {
    if (m->busy != 0) return;
    if (KarateSub(o) == 0) {
        CreateKarateTitleBanner(task, 0, 81);
        CreateKarateMenu(task, kKarateModeMenu);
        if (m->messageBar == nullptr) m->messageBar = CreateKarateMessageBar(task);
        m->cursor = 0;
        KarateSub(o) = 1;
        return;
    }
    KarateShowMessage(0);
    const uint32_t pressed = KarateMenuPressed();
    if ((pressed & kKarateUp) != 0) {
        m->cursor = 0;
        KarateSetMessage(1);
        KarateSound(kKarateSoundCursor);
    } else if ((pressed & kKarateDown) != 0) {
        m->cursor = kKarateCursorBack;
        KarateSetMessage(4);
        KarateSound(kKarateSoundCursor);
    } else if ((pressed & kKarateConfirm) != 0) {
        if (m->cursor == kKarateCursorBack) {
            KarateGo(o, kKarateStateLeave);
            return;
        }
        m->twoPlayer = m->cursor;
        KarateGo(o, m->cursor == 0 ? kKarateStateSelectOne : kKarateStateSelectTwo);
        m->sceneRequest = kKarateScenePomuChosen;
        KarateSetMessage(-1);
        KarateSound(kKarateSoundConfirm);
    } else if ((pressed & kKarateBack) != 0) {
        if (m->cursor == kKarateCursorBack) {
            KarateGo(o, kKarateStateLeave);
            return;
        }
        m->cursor = kKarateCursorBack;
        KarateSetMessage(4);
    }
}

// Flag 0x200: the select menu's cursor on its button row, left of column 4.
void KarateFollowSelectCursor(ObjectWork* o) {
    const PomuSelectMenuRecord* menu = PomuSelectMenu;
    KarateSetFlag(o, kKarateSelectOnButtons, menu != nullptr && menu->row >= kPomuSelectButtonRow && menu->column < 4);
}

void KarateStateSelectRun(Task* task, ObjectWork* o, KarateMainWork* m, bool two) {
    switch (KarateSub(o)) {
        case 0:
            if (m->busy != 0) return;
            CreateKarateTitleBanner(task, 1, 81);
            m->pomu[0] = m->pomu[1] = nullptr;
            m->cursor = 0;
            KarateSetFlag(o, kKarateSelectOnButtons, false);
            KarateSub(o) = 1;
            return;
        case 1:
            if (m->busy != 0) return;
            // The select menu takes no input on this frame.
            if (!two) PlayerInputReady[0] = 0;
            AL_OpenPomuSelectMenu(two ? kPomuSelectTwoKarate : kPomuSelectKarate);
            if (two && KarateFlag(o, kKarateDirectEntry)) CreateKarateBackPanel(task);
            KarateCounter(o) = 20;
            KarateSub(o) = 2;
            return;
        case 2:
            if (KarateCounter(o) > 0) --KarateCounter(o);
            if (KarateCounter(o) == 0) KarateSub(o) = 3;
            return;
        default: break;
    }
    KarateShowMessage(two ? 12 : 21);
    KarateFollowSelectCursor(o);
    if (PomuSelectState == kPomuSelectChosen) {
        m->pomu[0] = RaceSlotData[0];
        if (two) {
            m->pomu[1] = RaceSlotData[1];
        } else if (m->pomu[0] != nullptr) {
            m->pomuClass = KarateByte(m->pomu[0], kKarateClassOffset);
            KarateSetFlag(o, kKarateFourthCourseOpen, KarateByte(m->pomu[0], kKarateBestProgressOffset) >= 15);
        }
        m->sceneRequest = kKarateScenePomuChosen;
        KarateSetMessage(-1);
        KarateSound(kKarateSoundConfirm);
        KarateGo(o, two ? kKarateStateConfirm : kKarateStateCourseMenu);
    } else if (PomuSelectState == kPomuSelectCancelled) {
        KarateSetMessage(-1);
        KarateSound(kKarateSoundBack);
        if (two && KarateFlag(o, kKarateDirectEntry)) {
            KarateGo(o, kKarateStateLeave);
        } else {
            m->sceneRequest = kKarateSceneBackToMode;
            KarateGo(o, kKarateStateModeMenu);
        }
    }
}

void KarateStateCourseMenuRun(Task* task, ObjectWork* o, KarateMainWork* m) {
    if (m->busy != 0) return;
    if (KarateSub(o) == 0) {
        CreateKarateTitleBanner(task, 2, 90);
        CreateKarateMenu(task, kKarateCourseMenu);
        m->cursor = 0;
        KarateSub(o) = 1;
        return;
    }
    KarateShowMessage(16);
    const uint32_t directions = KarateMenuDirections();
    const uint32_t pressed = KaratePadPressed();
    if ((directions & kKarateUp) != 0) {
        if (m->cursor >= 1 && m->cursor <= 3) --m->cursor;
        KarateSound(kKarateSoundCursor);
    } else if ((directions & kKarateDown) != 0) {
        if (m->cursor <= 1) ++m->cursor;
        else if (m->cursor == 2 && KarateFlag(o, kKarateFourthCourseOpen)) m->cursor = 3;
        KarateSound(kKarateSoundCursor);
    }
    if ((pressed & kKarateConfirm) != 0) {
        m->course = int8_t(m->cursor);
        m->sceneRequest = kKarateSceneCourseConfirmed;
        MenuBackPromptHidden = 1;
        KarateGo(o, kKarateStateConfirm);
        KarateSound(kKarateSoundConfirm);
    } else if ((pressed & kKarateBack) != 0) {
        m->sceneRequest = kKarateSceneBackToMode;
        KarateSetMessage(-1);
        KarateGo(o, kKarateStateSelectOne);
        KarateSound(kKarateSoundBack);
    }
}

void KarateStateConfirmRun(ObjectWork* o, KarateMainWork* m) {
    if (KarateSub(o) == 0) {
        KarateSetMessage(27);
        KarateSub(o) = 1;
        return;
    }
    if (m->busy != 0) return;
    bool go = m->twoPlayer != 0 || KarateMessageBarFinished() != 0;
    if ((KaratePadPressed() & kKarateConfirm) != 0) {
        KarateSound(kKarateSoundConfirm);
        go = true;
    }
    if (!go) return;
    m->sceneRequest = kKarateSceneCourseConfirmed;
    KarateSetMessage(-1);
    KarateGo(o, kKarateStatePrepare);
}

void KarateStatePrepareRun(ObjectWork* o, KarateMainWork* m) {
    switch (KarateSub(o)) {
        case 0: KarateSub(o) = 1; return;
        case 1:
            if (m->busy != 0) return;
            if (m->backdropTask != nullptr) KarateBackdropFadeOut(m->backdropTask);
            m->backdropTask = nullptr;
            KarateCounter(o) = 2;
            KarateSub(o) = 2;
            return;
        default:
            if (KarateCounter(o) > 0) --KarateCounter(o);
            if (KarateCounter(o) != 0 || m->busy != 0) return;
            m->fightIndex = 0;
            KarateRequestMusicFade();
            MenuBackPromptHidden = 0;
            KarateGo(o, kKarateStateIntro);
            return;
    }
}

void KarateStateIntroRun(Task* task, ObjectWork* o, KarateMainWork* m) {
    switch (KarateSub(o)) {
        case 0:
            KarateCounter(o) = 470;
            KarateMakeFighters(m);
            KarateSub(o) = 1;
            return;
        case 1:
            if (KarateCounter(o) > 0) --KarateCounter(o);
            if (KarateCounter(o) != 300) return;
            CreateKarateHudPanel(task);
            for (int i = 0; i < 2; ++i) {
                const KarateFighterWork* f = KarateFighterWorkOf(m->fighter[i]);
                CreateKarateNamePlate(task, f != nullptr ? f->pomuTask : nullptr, i);
            }
            if (m->twoPlayer == 0) CreateKarateProgressMarkers(task);
            CreateKarateHealthGauge(task, 0, m->health[0]);
            CreateKarateHealthGauge(task, 1, m->health[1]);
            CreateKarateSpiritGauge(task, 0, m->spirit[0]);
            CreateKarateSpiritGauge(task, 1, m->spirit[1]);
            m->clockTask = CreateKarateClock(task);
            CreateKarateClockDisplay(task);
            KarateStartMusic(kKarateBoutMusic);
            KarateSub(o) = 2;
            return;
        case 2:
            if (KarateCounter(o) > 0) --KarateCounter(o);
            if (KarateCounter(o) == 0) KarateSub(o) = 3;
            return;
        default:
            if (m->busy == 0) KarateGo(o, kKarateStateRoundSign);
            return;
    }
}

void KarateStateRoundSignRun(Task* task, ObjectWork* o, KarateMainWork* m) {
    if (KarateSub(o) == 0) {
        CreateKarateRoundSign(task, m->fightIndex);
        KarateSub(o) = 1;
        return;
    }
    if (m->busy != 0) return;
    m->sceneRequest = kKarateSceneBoutStarts;
    KarateGo(o, kKarateStateBout);
}

void KarateBoutEnded(Task* task, ObjectWork* o, KarateMainWork* m, uint8_t phase, int32_t picture) {
    m->boutPhase = phase;
    m->winner = KarateGetWinner();
    if (m->twoPlayer == 0 && m->winner == kKarateLeftWon && m->fightIndex < 5) ++m->fightIndex;
    CreateKarateEndSign(task, picture);
    KarateCounter(o) = 8;
    StopBgm();
    KarateSub(o) = 2;
}

void KarateStateBoutRun(Task* task, ObjectWork* o, KarateMainWork* m) {
    switch (KarateSub(o)) {
        case 0:
            CreateKarateStartSign(task);
            m->boutPhase = kKarateBoutRunning;
            KarateSub(o) = 1;
            return;
        case 1:
            if (m->busy == kKarateBusyKnockOut) {
                KarateBoutEnded(task, o, m, kKarateBoutKnockOut, kKarateEndKnockOut);
            } else if (m->busy == kKarateBusyTimeUp) {
                KarateBell();
                KarateBoutEnded(task, o, m, kKarateBoutTimeUp, kKarateEndTimeUp);
            }
            return;
        default:
            if (KarateCounter(o) > 0) {
                --KarateCounter(o);
                if (KarateCounter(o) == 0) KarateBell();
            }
            if (m->busy != 0) return;
            m->sceneRequest = kKarateSceneBoutOver;
            KarateGo(o, kKarateStateResult);
            return;
    }
}

void KarateStateResultRun(Task* task, ObjectWork* o, KarateMainWork* m) {
    switch (KarateSub(o)) {
        case 0: {
            KarateRecordResult();
            const VxVector places[2] = {{-7.0f, 8.0f, 19.0f}, {7.0f, 8.0f, 19.0f}};
            for (int i = 0; i < 2; ++i)
                if (m->fighter[i] != nullptr) KarateFighterResultPose(m->fighter[i], &places[i]);
            KarateCameraResultView(m->cameraTask);
            if (m->winner != kKarateLeftWon && m->winner != kKarateRightWon) {
                CreateKarateResultSign(task, kKarateSignDraw, 320.0f, 200.0f, 1.0f);
                PlayJingle(kKarateJingleDraw);
            } else {
                const int32_t left = m->winner == kKarateLeftWon ? 0 : 1;
                const int32_t right = 1 - left;
                if (m->twoPlayer == 0) {
                    PlayJingle(left == 0 ? kKarateJingleWin : kKarateJingleLoss);
                    CreateKarateResultSign(task, left, 160.0f, 150.0f, 1.0f);
                    CreateKarateResultSign(task, right, 480.0f, 150.0f, 0.9f);
                } else {
                    CreateKarateResultSign(task, left, 160.0f, 180.0f, 1.0f);
                    CreateKarateResultSign(task, right, 480.0f, 180.0f, 1.0f);
                    PlayJingle(kKarateJingleDraw);
                }
            }
            KarateCounter(o) = 10;
            KarateSub(o) = 1;
            return;
        }
        case 1:
            if (KarateCounter(o) > 0) --KarateCounter(o);
            if (KarateCounter(o) == 0) {
                KarateCounter(o) = 600;
                KarateSub(o) = 2;
            }
            return;
        default: {
            if (KarateCounter(o) > 0) --KarateCounter(o);
            if (GetBgmStatus() != kKarateJingleEnded && KarateCounter(o) != 0) return;
            if (m->twoPlayer == 0 && m->winner == kKarateLeftWon && m->fightIndex >= 5) {
                m->sceneRequest = kKarateSceneCourseWon;
                KarateGo(o, kKarateStateCourseClear);
                if (m->course == 3) {
                    UnlockAchievement(14, QTXControllerManager::GetInstance()->preferredSlot);
                    SaveGameData[kKarateFourthWonProgressByte] = 1;
                }
            } else if (m->twoPlayer == 0 && m->winner == kKarateLeftWon) {
                KarateSound(kKarateSoundLeaveResult);
                KarateGo(o, kKarateStateNext);
            } else {
                if (!KarateFlag(o, kKarateDirectEntry)) KarateSetFlag(o, kKarateRunOver, true);
                KarateSound(kKarateSoundLeaveResult);
                KarateGo(o, kKarateStateNext);
            }
            return;
        }
    }
}

void KarateStateNextRun(ObjectWork* o, KarateMainWork* m) {
    switch (KarateSub(o)) {
        case 0: KarateSub(o) = 1; break;
        case 1:
            if (ScreenFadeToColour(255, 255, 255, 255) != 0) {
                m->sceneRequest = kKarateSceneFadedOut;
                KarateCounter(o) = 10;
                KarateSub(o) = 2;
            }
            break;
        default:
            if (KarateCounter(o) > 0) --KarateCounter(o);
            if (KarateCounter(o) != 0) break;
            FadeColour = 0;
            KarateForgetFighters(m);
            // The clock of the bout that ended goes with it (a new one is made
            // for every bout).
            if (m->clockTask != nullptr) KillTaskNextStep(m->clockTask);
            m->clockTask = nullptr;
            StopBgm();
            KarateGo(o, KarateFlag(o, kKarateDirectEntry) || KarateFlag(o, kKarateRunOver) ? kKarateStateStart
                                                                                           : kKarateStateIntro);
            break;
    }
    m->busy = 1;
}

void KarateStateCourseClearRun(Task* task, ObjectWork* o, KarateMainWork* m) {
    switch (KarateSub(o)) {
        case 0:
            KarateCounter(o) = 204;
            PlayJingle(kKarateJingleClear);
            m->sceneRequest = kKarateSceneCourseWon;
            KarateSub(o) = 1;
            break;
        case 1:
            if (KarateCounter(o) > 0) --KarateCounter(o);
            if (KarateCounter(o) == 0) {
                CreateKarateClearSign(task);
                KarateCounter(o) = 600;
                KarateSub(o) = 2;
            }
            break;
        case 2: {
            const bool over = GetBgmStatus() == kKarateJingleEnded || KarateCounter(o) == 0;
            if (KarateCounter(o) > 0) --KarateCounter(o);
            if (!over) break;
            const int course = m->course >= 0 && m->course < 4 ? m->course : 0;
            uint8_t& emblem = SaveGameData[kKarateEmblemProgressByte + size_t(course)];
            if (emblem == 0) {
                emblem = 1;
                if (FrontEndCalls.updateEmblemsAndUnlocks != nullptr) FrontEndCalls.updateEmblemsAndUnlocks();
                PauseForbidden = 1;
                if (FrontEndCalls.startEmblemGet != nullptr) FrontEndCalls.startEmblemGet();
                m->sceneRequest = kKarateSceneEmblemShown;
                KarateSub(o) = 3;
            } else {
                KarateGo(o, kKarateStateLeave);
            }
            break;
        }
        default: {
            PauseForbidden = 1;
            const bool running = FrontEndCalls.emblemGetTask != nullptr && FrontEndCalls.emblemGetTask() != nullptr;
            if (!running) {
                PauseForbidden = 0;
                KarateGo(o, kKarateStateLeave);
            }
            break;
        }
    }
    m->busy = 1;
}

void KarateStateLeaveRun(ObjectWork* o, KarateMainWork* m) {
    PauseForbidden = 0;
    if (KarateFlag(o, kKarateDirectEntry)) PlayInterruptCode = 1;
    else AL_ChangeArea(kAreaNeutralGarden);
    KarateGo(o, kKarateStateLeft);
    m->busy = 1;
}

void KarateLoadList(int index, const char* name) {
    AL_ActivityLoadTexlist(&g_karateLists[index], g_karateListNames[index], g_karateListText[index], name,
                           kKarateListEntries[index]);
    g_karateListLoaded[index] = true;
}

void KarateFacePlayer() {
    if (ObjectWork* p = PlayerObjectWorks[0]; p != nullptr) p->ang = VxAngle3{0, kKarateFacing, 0};
}

// Whether a task is still linked in one of the run levels' rings (compared
// by address only: a freed task is never read).
bool KarateLevelTaskLive(const Task* task) {
    if (task == nullptr) return false;
    for (int level = 0; level < kTaskLevelLate; ++level) {
        const Task* head = TaskLevelHeads[level];
        if (head == nullptr) continue;
        const Task* t = head;
        do {
            if (t == task) return true;
            t = t->next;
        } while (t != nullptr && t != head);
    }
    return false;
}

// A master freed before its loader ran: only the pointers to it go.
void KarateMasterUnloadedDestructor(Task* task) {
    if (g_karateMasterTask == task) g_karateMasterTask = nullptr;
    if (GardenKarateManager == task) GardenKarateManager = nullptr;
}

}  // namespace

// ---- The area ----
VxTexlist* KarateObjectTexlist() {
    return g_karateListLoaded[kKarateListObject] ? &g_karateLists[kKarateListObject] : nullptr;
}
VxTexlist* KarateTextTexlist() {
    return g_karateListLoaded[kKarateListText] ? &g_karateLists[kKarateListText] : nullptr;
}

void PomuStgKarateProlog() {
    QTX_DebugPrint("PomuStgKarate Prolog\n");
    Task* task = AL_CreateAreaMaster(3, AL_KarateMaster, "AL_KarateMaster");
    if (task == nullptr) {
        AL_Say("karate: no master task: nothing is loaded\n");
    } else {
        task->destructor = KarateMasterUnloadedDestructor;
        g_karateMasterTask = task;
    }
    AL_CreateShadeTex();
}

void PomuStgKarateEpilog() { QTX_DebugPrint("PomuStgKarate Epilog\n"); }

Task* KarateMasterTask() { return g_karateMasterTask; }

void AL_KarateMaster(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    // 1, 2.
    AL_ActivityStopMusic();
    AL_StartAreaLand(kKarateLand);
    g_karateLandStarted = true;
    // 3.
    KarateLoadList(kKarateListObject, "al_karate_obj_tex");
    LoadTexlistTable(g_karateCommonTable, nullptr);
    g_karateCommonLoaded = true;
    if (TextLanguage == 0) {
        KarateLoadList(kKarateListText, "al_karate_adv_tex_j");
        KarateLoadNameFile("MsgPomuKarateName_j.bin");
    } else if (TextLanguage >= 1 && TextLanguage <= 5) {
        KarateLoadList(kKarateListText, "al_karate_adv_tex_e");
        KarateLoadNameFile("MsgPomuKarateName_e.bin");
    }
    if (KarateNameFile == nullptr && TextLanguage >= 0 && TextLanguage <= 5)
        AL_Say("karate: no opponent name file: the opponents keep their own names\n");
    // 4.
    AL_SetAreaLights(&kActivityLightA, &kActivityLightB);
    SetStageLightRecord(4, &kKarateLightC);
    // 5.
    const int32_t allowed = BackColorAverageEnabled;
    BackColorAverageEnabled = 1;
    vxSetBackColorAverage(0xBBBBFFu, 0xFF3333FFu, 0x3333FFu);
    BackColorAverageEnabled = allowed;
    CameraBlocks[0].wantedFieldOfView = 0x2AAA;
    CameraBlocks[0].fieldOfViewStep = 0x4000;
    // 6.
    ALW_CreateControl();
    // 7.
    task->exec = AL_KarateMasterStart;
    task->display = EmptyFunction;
    task->destructor = AL_KarateMasterDestructor;
    task->objectWork->character = kKarateMasterMark;
    g_karateMasterTask = task;
    // 8. The player waits out of the ring.
    if (PlayerObjectWorks[0] != nullptr) {
        RequestPlayerAction(0, 9, 6);
        SetPlayerPosition(0, 150.0f, 0.0f, 0.0f);
        KarateFacePlayer();
        if (PlayerVelocityWorks[0] != nullptr) PlayerVelocityOf(PlayerVelocityWorks[0])->target.y = kKarateFacing;
    }
    // 9.
    g_karateMessages = AL_LoadMessageFile(kKarateMessages);
    if (g_karateMessages == nullptr) AL_Say("karate: no message file %s\n", kKarateMessages);
    // 10.
    AL_HandheldManagerReset();
    AL_CreateJoyInput();
    OtherGardenAvailable = 0;
    KarateOtherGardenPending = AL_MountAndLoadGarden(AL_OtherGardenIndex());
    // 11.
    SaveGameData[kKarateVisitedProgressByte] = 1;
}

void AL_KarateMasterStart(Task* task) {
    if (CreateKarateMain() == nullptr) AL_Say("karate: no flow task: the area stays empty\n");
    task->exec = AL_KarateMasterExec;
}

void AL_KarateMasterExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    if (o->action == 0) o->action = 1;
    else if (o->action == 1) KarateFacePlayer();
    AL_CheckOtherGarden(&KarateOtherGardenPending);
}

void AL_KarateMasterDestructor(Task* task) {
    AL_ActivityStopMusic();
    StopAllVoices();
    StopAllSoundEffects();
    if (g_karateMessages != nullptr) AL_ReleaseMessageFile(g_karateMessages);
    g_karateMessages = nullptr;
    AL_ReleaseTexlists(1);
    g_karateListLoaded[kKarateListObject] = g_karateListLoaded[kKarateListText] = false;
    if (GardenMenuTextures.texlist == &g_karateLists[kKarateListText]) GardenMenuTextures = {};
    if (g_karateCommonLoaded) ReleaseTexlistTable(nullptr, g_karateCommonTable);
    g_karateCommonLoaded = false;
    KarateFreeNameFile();
    if (g_karateLandStarted) AL_StopAreaLand();
    g_karateLandStarted = false;
    if (g_karateMasterTask == task) g_karateMasterTask = nullptr;
    if (GardenKarateManager == task) GardenKarateManager = nullptr;
}

// ---- The flow ----
Task* CreateKarateMain() {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, KarateMainExec, "KarateMainExec");
    if (task == nullptr) return nullptr;
    auto* work = static_cast<KarateMainWork*>(CallocTagged(1, sizeof(KarateMainWork), kKarateMainSource, __LINE__));
    if (task->objectWork == nullptr || work == nullptr) {
        if (work != nullptr) FreeTagged(work, kKarateMainSource, __LINE__);
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(work);
    task->destructor = KarateMainDestructor;
    KarateMain = work;
    KarateMainTask = task;
    work->winner = kKarateNoResult;
    KarateGo(task->objectWork, kKarateStateEnter);
    CreateKarateDrummerMgr();
    CreateKarateJudge(task);
    // The block under the ring, whose floor is at height 8.
    CollisionShape block{};
    block.kind = 0;
    block.form = kShapeBox;
    block.classMask = 0x77;
    block.strength = 0x0C;
    block.centre = VxVector{0.0f, 0.0f, 17.72f};
    block.a = 15.0f;
    block.b = 7.0f;
    block.c = 15.0f;
    if (CollisionInit(task, &block, 1, 4) == 0 && task->objectWork->collision != nullptr)
        task->objectWork->collision->radius = 800.0f;
    work->cameraTask = CreateKarateCamera();
    GardenMenuTextures = AL_GardenMenuTextureRecord{KarateTextTexlist(), 7, 8, 6};
    KarateSetFlag(task->objectWork, kKarateDirectEntry, AL_CurrentArea == kAreaKarateDirect);
    return task;
}

void KarateMainExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    KarateMainWork* m = KarateMain;
    if (o == nullptr || m == nullptr || task != KarateMainTask) return;
    if (WorldFrozen()) return;
    if (g_karateMasterTask != nullptr && g_karateMasterTask->objectWork != nullptr &&
        g_karateMasterTask->objectWork->action == kKarateMasterHeld) {
        CollisionRegister(task);
        return;
    }
    m->sceneRequest = kKarateSceneNone;
    switch (KarateStateOf(o)) {
        case kKarateStateEnter: KarateGo(o, kKarateStateStart); break;
        case kKarateStateStart: KarateStateStartRun(task, o, m); break;
        case kKarateStateModeMenu: KarateStateModeMenuRun(task, o, m); break;
        case kKarateStateSelectOne: KarateStateSelectRun(task, o, m, false); break;
        case kKarateStateCourseMenu: KarateStateCourseMenuRun(task, o, m); break;
        case kKarateStateSelectTwo: KarateStateSelectRun(task, o, m, true); break;
        case kKarateStateConfirm: KarateStateConfirmRun(o, m); break;
        case kKarateStatePrepare: KarateStatePrepareRun(o, m); break;
        case kKarateStateIntro: KarateStateIntroRun(task, o, m); break;
        case kKarateStateRoundSign: KarateStateRoundSignRun(task, o, m); break;
        case kKarateStateBout: KarateStateBoutRun(task, o, m); break;
        case kKarateStateResult: KarateStateResultRun(task, o, m); break;
        case kKarateStateNext: KarateStateNextRun(o, m); break;
        case kKarateStateCourseClear: KarateStateCourseClearRun(task, o, m); break;
        case kKarateStateLeave: KarateStateLeaveRun(o, m); break;
        case kKarateStateLeft: m->busy = 1; break;
        default: break;
    }
    CollisionRegister(task);
    if (KarateStateOf(o) != kKarateStateLeave) m->busy = 0;
}

void KarateMainDestructor(Task* task) {
    FreeTaskWhenChildless(task);
    KarateMainWork* m = KarateMain;
    if (m != nullptr && KarateMainTask == task) {
        // When the area's tasks are freed together the fighters or the camera
        // may have gone before the flow: only tasks still in a level's ring
        // are sent to free themselves.
        for (Task*& fighter : m->fighter) {
            if (KarateLevelTaskLive(fighter)) KillTaskNextStep(fighter);
            fighter = nullptr;
        }
        if (KarateLevelTaskLive(m->cameraTask)) KillTaskNextStep(m->cameraTask);
        m->cameraTask = nullptr;
    }
    if (task != nullptr && task->userWork != nullptr) {
        FreeTagged(task->userWork, kKarateMainSource, __LINE__);
        task->userWork = nullptr;
    }
    if (KarateMainTask == task) {
        KarateMain = nullptr;
        KarateMainTask = nullptr;
    }
    MenuBackPromptHidden = 0;
}

// ---- Results ----
namespace {

// Writes the bout into the creatures' karate records.
void KarateWriteRecords(KarateMainWork* m);

// The exit report's karate text: each recorded creature's karate record.
void KarateNoteRecords(const KarateMainWork* m) {
    char* out = AL_GardenKarateNote;
    const size_t room = sizeof AL_GardenKarateNote;
    size_t at = 0;
    out[0] = '\0';
    for (int i = 0; i < 2; ++i) {
        PomuData* p = m->pomu[i];
        if (p == nullptr) continue;
        const int n =
            std::snprintf(out + at, room - at, "%s%d,%d,%d,%d,%d,%d,%d", at == 0 ? "" : "/",
                          int(KarateByte(p, kKarateBestProgressOffset)), int(KarateByte(p, kKarateClassOffset)),
                          int(KarateByte(p, kKarateClassWinsOffset)), int(KarateRead16(p, kKarateBoutsOffset)),
                          int(KarateRead16(p, kKarateWinsOffset)), int(KarateRead16(p, kKarateLossesOffset)),
                          int(KarateRead16(p, kKarateDrawsOffset)));
        if (n < 0 || size_t(n) >= room - at) break;
        at += size_t(n);
    }
}

}  // namespace

int32_t KarateCompareHealth() {
    if (KarateMain == nullptr || KarateMain->health[0] == nullptr || KarateMain->health[1] == nullptr) return -1;
    const float left = KaratePercent(0);
    const float right = KaratePercent(1);
    const int32_t leftWhole = crt::FloatToInt(left);
    const int32_t rightWhole = crt::FloatToInt(right);
    if (leftWhole == rightWhole) return 2;
    return leftWhole > rightWhole ? 0 : 1;
}

int8_t KarateGetWinner() {
    if (KarateMain == nullptr) return kKarateDraw;
    const uint8_t phase = KarateMain->boutPhase;
    if (phase != kKarateBoutKnockOut && phase != kKarateBoutTimeUp) return int8_t(phase);
    // A fighter that could not be made: the bout is a draw.
    if (KarateMain->fighter[0] == nullptr || KarateMain->fighter[1] == nullptr) return kKarateDraw;
    if (phase == kKarateBoutKnockOut) return KarateFighterKnockedOut(KarateMain->fighter[0]) ? 1 : 0;
    switch (KarateCompareHealth()) {
        case 0: return kKarateLeftWon;
        case 1: return kKarateRightWon;
        default: return kKarateDraw;
    }
}

void KarateRecordResult() {
    KarateMainWork* m = KarateMain;
    if (m == nullptr) return;
    KarateWriteRecords(m);
    KarateNoteRecords(m);
}

namespace {

void KarateWriteRecords(KarateMainWork* m) {
    if (m->twoPlayer == 0) {
        PomuData* p = m->pomu[0];
        if (p == nullptr) return;
        KarateCount(p, kKarateBoutsOffset);
        if (m->winner == kKarateLeftWon) {
            KarateCount(p, kKarateWinsOffset);
            if (m->pomuClass == uint8_t(m->course)) {
                uint8_t& wins = KarateByte(p, kKarateClassWinsOffset);
                uint8_t& rank = KarateByte(p, kKarateClassOffset);
                if (wins < 5) ++wins;
                if (wins >= 5) {
                    if (rank == 3) {
                        rank = 4;
                        wins = 5;
                    } else if (rank < 4) {
                        ++rank;
                        wins = 0;
                    }
                }
            }
            const int progress = 5 * m->course + m->fightIndex;
            uint8_t& best = KarateByte(p, kKarateBestProgressOffset);
            if (progress > best) best = uint8_t(progress);
        } else if (m->winner == kKarateRightWon) {
            KarateCount(p, kKarateLossesOffset);
        } else {
            KarateCount(p, kKarateDrawsOffset);
        }
        return;
    }
    for (int i = 0; i < 2; ++i) {
        PomuData* p = m->pomu[i];
        if (p == nullptr) continue;
        KarateCount(p, kKarateBoutsOffset);
        if (m->winner != kKarateLeftWon && m->winner != kKarateRightWon) KarateCount(p, kKarateDrawsOffset);
        else if (m->winner == i) KarateCount(p, kKarateWinsOffset);
        else KarateCount(p, kKarateLossesOffset);
    }
}

}  // namespace
