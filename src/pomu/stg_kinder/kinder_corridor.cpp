// The kindergarten corridor: six doors, their name banners, the notice board.
#include "src/pomu/stg_kinder/kinder_corridor.h"

#include <cstring>
#include <string>

#include "port/qtx_datadll.h"
#include "port/shell_state.h"
#include "port/vx_chunk.h"
#include "port/vx_state.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_service.h"
#include "src/pomu/al_font.h"
#include "src/pomu/al_icon.h"
#include "src/pomu/al_message.h"
#include "src/pomu/stg_kinder/kinder_master.h"
#include "src/pomu/stg_kinder/kinder_screen.h"
#include "src/pomu/stg_kinder/kinder_utils.h"
#include "src/pomu/stg_kinder/kinder_windows.h"

const KinderCorridorEntry kKinderCorridorEntry[kKinderCorridorEntries] = {
    {0.0f, 0.0f, 16384},  {77.0f, -9.0f, 49152},  {78.0f, 17.0f, 0},      {55.0f, 60.0f, 8192},
    {0.0f, 80.0f, 16384}, {-55.0f, 60.0f, 24576}, {-78.0f, 17.0f, 32768},
};

const KinderCorridorDoor kKinderCorridorDoor[kKinderCorridorDoors] = {
    {0.0f, 0.0f, 88.3f, 0, kKinderRoomReading, 0, 0x00922DFFu},
    {-57.0f, 0.0f, 67.6f, 25486, kKinderRoomHealth, 0, 0x3252C4FFu},
    {57.0f, 0.0f, 67.6f, 40050, kKinderRoomClass, 0, 0xF21E03FFu},
    {78.2f, 0.0f, -24.5f, 0, kKinderRoomShop, 0, 0x99282FFFu},
    {-87.0f, 0.0f, 15.3f, 18204, kKinderRoomFront, 0, 0xE017B1FFu},
    {0.0f, 0.0f, -24.0f, 0, kKinderRoomHall, 1, 0x1E447FFFu},
};

namespace {

constexpr const char* kKinCoSource = "Pomu/stg_kinder/alg_kinder_co";
constexpr uint32_t kKinCoPress = 0x06;
constexpr int32_t kKinCoOpenFrames = 30;
constexpr int32_t kKinCoLabelFull = 1024;

// The banner's pieces (texture 0 of the screen list): left cap, stretched
// middle, right cap; the middle starts at x 64 and is `width` wide.
constexpr KinderSpriteRect kKinCoBannerLeft = {32, 64, 49, 102, 136, 632, 136, 968};
constexpr KinderSpriteRect kKinCoBannerMiddle = {64, 96, 64, 102, 648, 1144, 376, 968};
constexpr KinderSpriteRect kKinCoBannerRight = {96, 128, 64, 102, 1288, 1784, 376, 968};

// Player 0's presses of this frame; a demo being played stands for the pad.
uint32_t KinCoPressed() { return DemoMode == 1 ? DemoMenuPressed(0) : StepPadRecord(0).pressed; }

int32_t KinCoDoubleByte() { return TextLanguage == 0 ? 1 : 0; }

void KinCoFreeLabel(KinderCorridorWork* w) {
    if (w->label == nullptr) return;
    AL_MsgFontFreeText(w->label);
    FreeTagged(w->label, kKinCoSource, 2);
    w->label = nullptr;
}

void KinCoFreeNotice(KinderCorridorWork* w) {
    for (AL_MsgWin*& win : w->notice) KinderFreeMessageWindow(win);
    w->noticeState = 0;
}

void KinCoSetUp(Task* room, KinderCorridorWork* w, int32_t argument) {
    auto* land = static_cast<LandTable*>(QTX_GetDataDllSymbol(KinderRoomLand(kKinderRoomCorridor)));
    if (land == nullptr)
        SayOnce(std::string("kindergarten: no land table ") + KinderRoomLand(kKinderRoomCorridor) +
                ": the corridor has no ground\n");
    StartLandManager(land);
    if (KinderGlobals.cameraTask != nullptr && KinderGlobals.cameraTask->objectWork != nullptr)
        KinderGlobals.cameraTask->objectWork->action = 0;
    const KinderCorridorEntry& e =
        kKinderCorridorEntry[argument >= 0 && argument < kKinderCorridorEntries ? argument : 0];
    SetPlayerPosition(0, e.x, 0.0f, e.z);
    // The heading handed over is 0x4000 - the object angle: the player's
    // object angle becomes the entry's.
    SetPlayerAngles(0, 0, 0x4000 - e.angle, 0);
    KinderResumePlayer();
    PlayerInputEnabled = 1;
    for (int32_t i = 0; i < kKinderCorridorDoors; ++i) {
        const KinderCorridorDoor& d = kKinderCorridorDoor[i];
        w->doors[i] = KinderCreateDoor(room, d.x, d.y, d.z, d.angle, 0);
    }
    w->messages = AL_MsgLoadFile(kKinderCorridorMessages, TextLanguage, &w->messageSize);
    if (w->messages != nullptr) AL_SwapMessageTable(w->messages, w->messageSize);
    w->front = -1;
    w->shown = -1;
    if (KinderGlobals.carriedCreature != nullptr && PlayerTasks[0] != nullptr &&
        PlayerTasks[0]->objectWork != nullptr && (PlayerTasks[0]->objectWork->flags & 0x800) != 0)
        AL_UpdateBodyPoints(KinderGlobals.carriedCreature);
    PauseForbidden = 0;
    w->state = kKinderCoWalking;
}

// The label laid out for a door or the board (none: no label).
void KinCoShowLabel(KinderCorridorWork* w, int32_t front) {
    KinCoFreeLabel(w);
    w->shown = front;
    if (front < 0) return;
    const char* text = KinderCorridorMessage(w, front);
    if (text == nullptr) return;
    auto* label = static_cast<AL_MsgText*>(CallocTagged(1, sizeof(AL_MsgText), kKinCoSource, 5));
    if (label == nullptr) return;
    AL_MsgFontLayoutText(text, KinCoDoubleByte(), label, 640);
    w->label = label;
    w->labelCounter = 0;
}

void KinCoWalk(KinderCorridorWork* w) {
    const Task* player = PlayerTasks[0];
    if (player == nullptr || player->objectWork == nullptr) return;
    const ObjectWork* p = player->objectWork;
    const uint32_t pressed = KinCoPressed();
    w->front = -1;
    for (int32_t i = 0; i < kKinderCorridorDoors; ++i) {
        if (w->doors[i] == nullptr) continue;
        const KinderCorridorDoor& d = kKinderCorridorDoor[i];
        if (KinderFacesSpot(p->pos.x, p->pos.z, p->ang.y, d.x, d.z) == 0) continue;
        w->front = i;
        if ((pressed & kKinCoPress) != 0) {
            PlayerInputEnabled = 0;
            PauseForbidden = 1;
            KinderOpenDoor(w->doors[i]);
            w->countdown = kKinCoOpenFrames;
            w->labelCounter = kKinCoLabelFull;
            w->state = kKinderCoOpening;
        }
        break;
    }
    if (w->front < 0 && KinderFacesSpot(p->pos.x, p->pos.z, p->ang.y, kKinderNoticeX, kKinderNoticeZ) != 0) {
        w->front = kKinderNoticeBoard;
        if ((pressed & kKinCoPress) != 0) {
            PlayerInputEnabled = 0;
            w->noticeState = 1;
            w->state = kKinderCoNotice;
        }
    }
    if (w->front != w->shown) {
        KinCoShowLabel(w, w->front);
    } else if (w->labelCounter < kKinCoLabelFull) {
        ++w->labelCounter;
    }
}

void KinCoNoticeStep(KinderCorridorWork* w) {
    const int32_t dbl = KinCoDoubleByte();
    switch (w->noticeState) {
        case 1: {
            KinCoFreeNotice(w);
            w->noticeState = 1;
            w->notice[0] = KinderNewMessageWindow(160.0f, 152.0f, -1.0f, 320.0f, 30.0f);
            w->notice[1] = KinderNewMessageWindow(160.0f, 208.0f, -1.0f, 332.0f, 108.0f);
            if (w->notice[0] != nullptr) {
                AL_MsgWinShow(w->notice[0]);
                const char* text = KinderCorridorMessage(w, 7);
                if (text != nullptr) AL_MsgWinPutMessageEx(0, w->notice[0], text, dbl, 0.0f, 0.0f, 1.0f, 1.0f);
            }
            if (w->notice[1] != nullptr) {
                w->notice[1]->promptColor = 0xFF800000u;
                AL_MsgWinShow(w->notice[1]);
            }
            w->noticeState = 2;
            break;
        }
        case 2:
            if (w->notice[0] == nullptr || w->notice[0]->itemCount == 0) {
                if (w->notice[1] != nullptr) {
                    const char* eight = KinderCorridorMessage(w, 8);
                    const char* nine = KinderCorridorMessage(w, 9);
                    if (eight != nullptr) AL_MsgWinPutMessage(w->notice[1], eight, dbl);
                    AL_MsgWinWaitButton(w->notice[1]);
                    if (nine != nullptr) AL_MsgWinPutMessage(w->notice[1], nine, dbl);
                    AL_MsgWinWaitButton2(w->notice[1]);
                }
                w->noticeState = 3;
            }
            break;
        case 3:
            if (w->notice[1] == nullptr || w->notice[1]->itemCount == 0) KinCoFreeNotice(w);
            break;
        default: break;
    }
    for (AL_MsgWin* win : w->notice)
        if (win != nullptr) AL_MsgWinUpdate(win);
}

}  // namespace

KinderCorridorWork* KinderCorridorOf(Task* room) {
    return room != nullptr ? reinterpret_cast<KinderCorridorWork*>(room->userWork) : nullptr;
}

const char* KinderCorridorMessage(const KinderCorridorWork* work, int32_t n) {
    if (work == nullptr || work->messages == nullptr) return nullptr;
    return AL_MsgTableEntry(work->messages, work->messageSize, n, true);
}

int32_t KinderFacesSpot(float px, float pz, int32_t angle, float x, float z) {
    const float dx = x - px, dz = z - pz;
    if (dx * dx + dz * dz >= 400.0f) return 0;
    // The player's facing as the object angle turns it: local +x rotated
    // about y by the angle's inverse.
    ObjectWork facing{};
    facing.ang.y = angle;
    VxVector forward = {1.0f, 0.0f, 0.0f};
    VectorToObjectWorld(&forward, &facing);
    // Within 90 degrees either side: the spot is not behind the facing.
    return forward.x * dx + forward.z * dz > 0.0f ? 1 : 0;
}

void KinderCorridorExec(Task* task) {
    KinderCorridorWork* w = KinderCorridorOf(task);
    if (w == nullptr) {
        w = static_cast<KinderCorridorWork*>(CallocTagged(1, sizeof(KinderCorridorWork), kKinCoSource, 1));
        if (w == nullptr) return;
        task->userWork = reinterpret_cast<TaskUserWork*>(w);
        task->display = EmptyFunction;
        task->destructor = KinderCorridorDestructor;
        task->display3 = KinderCorridorDisplay;
    }
    switch (w->state) {
        case kKinderCoSetUp: KinCoSetUp(task, w, KinderGlobals.roomArgument); break;
        case kKinderCoWalking: KinCoWalk(w); break;
        case kKinderCoOpening:
            if (--w->countdown <= 0) {
                const KinderCorridorDoor& d =
                    kKinderCorridorDoor[w->front >= 0 && w->front < kKinderCorridorDoors ? w->front
                                                                                         : kKinderCorridorDoors - 1];
                KinderRequestRoom(d.roomKind, d.roomArgument);
                w->state = kKinderCoWaiting;
            }
            break;
        case kKinderCoNotice:
            if (w->noticeState == 0) {
                PlayerInputEnabled = 1;
                w->state = kKinderCoWalking;
            }
            break;
        default: break;
    }
    if (w->noticeState != 0) KinCoNoticeStep(w);
}

void KinderCorridorDisplay(Task* task) {
    const KinderCorridorWork* w = KinderCorridorOf(task);
    if (w == nullptr) return;
    if (w->front >= 0 && w->front == w->shown) {
        const uint32_t color =
            w->front < kKinderCorridorDoors ? kKinderCorridorDoor[w->front].labelColor : kKinderNoticeColor;
        const int32_t full = (w->label != nullptr ? w->label->width : 0) + 32;
        int32_t width = 32 + 16 * w->labelCounter;
        if (width > full) width = full;
        vxSetBlendFactors(4, 5, 1);
        vxSetZModeTranslucent();
        KinderBegin2D();
        KinderBindTexture(kKinderTexFrames);
        KinderDrawSprite(&kKinCoBannerLeft, color);
        KinderSpriteRect middle = kKinCoBannerMiddle;
        middle.x1 = int16_t(64 + width);
        KinderDrawSprite(&middle, color);
        KinderDrawSpriteAt(&kKinCoBannerRight, color, width - 32, 0);
        if (width >= full && w->label != nullptr) AL_MsgFontDrawText(w->label, 80.0f, 68.0f, -1.0f);
    }
    if (w->noticeState != 0)
        for (const AL_MsgWin* win : w->notice)
            if (win != nullptr) AL_MsgWinDraw(win);
}

void KinderCorridorDestructor(Task* task) {
    KinderCorridorWork* w = KinderCorridorOf(task);
    if (w != nullptr) {
        KinCoFreeLabel(w);
        KinCoFreeNotice(w);
        if (w->messages != nullptr) AL_ReleaseMessageFile(w->messages);
        w->messages = nullptr;
    }
    FreeTaskWorkSlot(task, &task->userWork);
    if (LandManagerTask != nullptr) StopLandManager();
}
