#include "src/pomu/stg_kinder/kinder_health.h"

#include <cstdio>
#include <cstring>

#include "platform/crt.h"
#include "port/shell_state.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_motionctl.h"
#include "src/camera/camera.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/object/plain_square.h"
#include "src/object/stage_lights.h"
#include "src/player/player_input.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_draw.h"
#include "src/pomu/al_font.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_items.h"
#include "src/pomu/al_menu_draw.h"
#include "src/pomu/al_message.h"
#include "src/pomu/al_msgwin.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_world.h"
#include "src/pomu/garden_areas.h"
#include "src/pomu/garden_input.h"
#include "src/pomu/garden_title.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_kinder/kinder_front.h"
#include "src/pomu/stg_kinder/kinder_master.h"
#include "src/pomu/stg_kinder/kinder_reading.h"
#include "src/pomu/stg_kinder/kinder_screen.h"
#include "src/pomu/stg_kinder/kinder_shop_screen.h"
#include "src/pomu/stg_kinder/kinder_text.h"
#include "src/pomu/stg_kinder/kinder_utils.h"
#include "src/pomu/stg_kinder/kinder_windows.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_data_finds.h"

namespace {

constexpr const char* kKinHeSource = "Pomu/stg_kinder/alg_kinder_he";
constexpr const char* kKinHeMessages = "MsgAlKinderHe";

constexpr uint32_t kKinHeUp = 0x10, kKinHeDown = 0x20, kKinHeLeft = 0x40, kKinHeRight = 0x80;
constexpr uint32_t kKinHeConfirm = 0x04, kKinHeCancel = 0x402;
constexpr uint32_t kKinHePageBack = 0x20000, kKinHePageOn = 0x10004;
constexpr int32_t kKinHeSoundConfirm = 0x1007, kKinHeSoundBack = 0x100A;

// The flag bits of a copy's PomuWork flags word: off (move, collide, the
// two behaviour bits, the periodic update) and on (held still for show).
constexpr uint32_t kKinHeCopyFlagsOff = 0x2 | 0x8 | 0x10 | 0x20000;
constexpr uint32_t kKinHeCopyFlagsOn = 0x2000;
constexpr int32_t kKinHeCopyMotion = 47;
static_assert(sizeof(PomuData) == kKinderHeCopyDataSize, "a copy's data is one creature record");

int32_t KinHeDoubleByte() { return TextLanguage == 0 ? 1 : 0; }

const char* KinHeText(const KinderHealthContext* c, int32_t n) {
    return KinderFoCountedMessage(c->messages, c->messagesSize, c->messageCount, n);
}

bool KinHeWindowFinished(const KinderHealthContext* c) { return c->window == nullptr || c->window->itemCount < 1; }

void KinHePut(KinderHealthContext* c, int32_t n) {
    KinderRoomPutMessage(c->window, c->messages, c->messagesSize, c->messageCount, n);
}

void KinHeWait(KinderHealthContext* c) { KinderRoomPutWait(c->window); }

void KinHeCreateWindow(KinderHealthContext* c) {
    AL_MsgWin* window = KinderNewMessageWindow(64.0f, 373.0f, -5.8f, 512.0f, 52.0f);
    if (window == nullptr) return;
    c->window = window;
    AL_MsgWinShow(window);
}

// ---- The menu ----

constexpr int32_t kKinHeMenuTexts[3] = {1, 0, 2};

void KinHeOpenMenu(KinderHealthContext* c) {
    c->menuClosed = 0;
    c->menuCursor = -1;
    const KinderWindowRecord window = KinderRect(400.0f, 112.0f, -20.0f, 0xFF14BADEu, 208.0f, 150.0f, 3);
    const KinderWindowSprite sprite{5, 0xFF3252C4u, 1.0f, {0.0f, 0.0f, 0.0f, 0.0f}};
    c->menuWindow = KinderCreateWindow(c->task, &window, &sprite);
    for (int32_t i = 0; i < 3; ++i) {
        const KinderWindowRecord button =
            KinderRect(416.0f, 128.0f + 42.0f * float(i), -4.8f, 0xFF1599B3u, 176.0f, 32.0f, kKinderButtonBound);
        const KinderSelection selection{0xFF3252C4u, &c->menuCursor};
        c->buttons[i] = KinderCreateButton(c->task, i, &button, &selection);
        const char* text = KinHeText(c, kKinHeMenuTexts[i]);
        KinderPlateParams p{};
        p.flags = kPlateCursor | kPlateCentred | kPlateLiteral | kPlateFit;
        p.cursorValue = uint8_t(i);
        p.normalColor = 0xFF000000u;
        p.selectedColor = 0xFFFFFFFFu;
        p.cursor = &c->menuCursor;
        p.x = 504.0f;
        p.y = 144.0f + 42.0f * float(i);
        p.depth = -4.7f;
        p.scale = 1.0f;
        p.maxWidth = 160.0f;
        p.text = text != nullptr ? text : "";
        c->plates[i] = KinderCreatePlate(c->task, &p);
    }
}

void KinHeCloseMenu(KinderHealthContext* c) {
    KinderFreeTask(c->menuWindow);
    for (int32_t i = 0; i < 3; ++i) {
        KinderFreeTask(c->buttons[i]);
        KinderFreeTask(c->plates[i]);
    }
    c->menuClosed = 1;
}

// ---- Copies of the Pomu ----

bool KinHeIsCreature(const Task* task) { return task != nullptr && task->destructor == PomuDestroy; }

Task* KinHeMakeCopy(KinderHealthContext* c, const VxVector* at, int32_t angle) {
    PomuData* data = PomuDataOf(c->creature);
    if (data == nullptr) return nullptr;
    Task* copy = CreatePomu(data, 1, nullptr, at, angle);
    if (!KinHeIsCreature(copy)) return copy;  // an egg: the egg's own task
    PomuWork* work = PomuWorkOf(copy);
    work->flags = (work->flags & ~kKinHeCopyFlagsOff) | kKinHeCopyFlagsOn;
    if (work->motion.table != nullptr) SetMotionControl(&work->motion, kKinHeCopyMotion);
    return copy;
}

// Clears a copy's data (when it is a creature's private copy) and frees it.
void KinHeFreeCopy(Task*& copy) {
    if (copy == nullptr) return;
    if (copy->exec == nullptr && copy->destructor == nullptr) {
        copy = nullptr;  // already freed with its level (only queued until the sweep)
        return;
    }
    if (KinHeIsCreature(copy)) {
        PomuWork* work = PomuWorkOf(copy);
        if (work->data != nullptr && work->dataOwnership != 0) std::memset(work->data, 0, kKinderHeCopyDataSize);
    }
    FreeTask(copy);
    copy = nullptr;
}

void KinHePutOnBed(KinderHealthContext* c) {
    if (c->examCopy != nullptr) return;
    const VxVector bed{kKinderHeBedX, kKinderHeBedY, kKinderHeBedZ};
    c->examCopy = KinHeMakeCopy(c, &bed, kKinderHeBedAngle);
}

// ---- The chart ----

void KinHeOpenChart(KinderHealthContext* c) {
    c->chartOpen = 1;
    c->chartPage = 0;
    c->chartFrame = 0;
    if (c->chartCopy != nullptr) return;
    const VxVector origin{0.0f, 0.0f, 0.0f};
    Task* copy = KinHeMakeCopy(c, &origin, 0);
    c->chartCopy = copy;
    if (copy == nullptr) return;
    // The chart draws the copy itself: the task passes do not.
    c->copyDisplay = copy->display;
    c->copyDisplay2 = copy->display3 != nullptr ? copy->display3 : copy->sortedDisplay;
    copy->display = nullptr;
    copy->display3 = nullptr;
    copy->sortedDisplay = nullptr;
}

void KinHeCloseChart(KinderHealthContext* c) {
    KinHeFreeCopy(c->chartCopy);
    c->copyDisplay = c->copyDisplay2 = nullptr;
    c->chartOpen = 0;
}

// ---- Set-up and states ----

void KinHeLoadMessages(KinderHealthContext* c) {
    c->messages = KinderLoadCountedMessages(kKinHeMessages, TextLanguage, &c->messagesSize, &c->messageCount);
}

constexpr StageLight KinHeLight(float diffuse) {
    return StageLight{{0.1f, -0.7f, -0.7f}, diffuse, 1.0f, {1.0f, 1.0f, 1.0f}};
}

void KinHeSetUp(KinderHealthContext* c) {
    AL_ItemIconsShown = 0;
    PlayerInputEnabled = 1;  // the master turned input off for the change
    KinderSetRoomTitle(kKinderTitleHealth, kKinderBannerHealth);
    AL_StartAreaLand(KinderRoomLand(kKinderRoomHealth));
    KinderCamera = KinderCameraRequest{1, kKinderCameraAngle, 0.0f, 6.0f, 16.0f, 0, 0};
    CameraSetUserMode(0, CameraGetTopLayer(0) + 1, KinderCameraFixed);
    const StageLight light10 = KinHeLight(0.6f), light11 = KinHeLight(0.75f);
    SetStageLightRecord(10, &light10);
    SetStageLightRecord(11, &light11);
    KinderSuspendPlayer();
    KinHeLoadMessages(c);
    c->creature = KinderGlobals.carriedCreature;
    c->advice = AL_PickAdvice(c->creature);
    c->cured = -1;
    c->menuClosed = 1;
    if (c->messages == nullptr) {
        // Nothing to say: back to the corridor at once.
        AL_Say("kindergarten: no %s: the health room closes\n", kKinHeMessages);
        KinderRequestRoom(kKinderRoomCorridor, kKinderCorridorFromHealth);
        c->state = kKinderHeDone;
        return;
    }
    KinHeCreateWindow(c);
    if (Task* prop = KinderCreateProp3(c->task); prop != nullptr && prop->objectWork != nullptr) {
        prop->objectWork->pos = VxVector{-5.75f, 0.0f, -2.5f};
        prop->objectWork->ang.y = 4551;
    }
    c->windowShown = 1;
    KinHePut(c, 107);
    KinHeWait(c);
    KinHePut(c, 108);
    c->state = kKinderHeIdle;
}

bool KinHeCarriesPomu(KinderHealthContext* c) { return PomuDataOf(c->creature) != nullptr; }

void KinHeMenuChosen(KinderHealthContext* c) {
    switch (c->menuCursor) {
        case 0:
            if (KinHeCarriesPomu(c)) {
                c->state = AL_GetKindIconIndex(c->creature) == 0 ? kKinderHeEgg : kKinderHeExamine;
            } else if (AL_CarriedItemCategory >= 0) {
                c->state = kKinderHeItem;
            } else {
                KinHePut(c, 109);
                c->state = kKinderHeIdle;
            }
            break;
        case 1:
            if (KinHeCarriesPomu(c) && AL_GetKindIconIndex(c->creature) != 0) {
                KinHePut(c, 132);
                KinHeWait(c);
                c->state = kKinderHeChartIntro;
            } else {
                KinHePut(c, 109);
                c->state = kKinderHeIdle;
            }
            break;
        default:
            KinHePut(c, 112);
            if (c->window != nullptr) {
                AL_MsgWinWaitButton2(c->window);
                AL_MsgWinQueue(c->window, kAL_MsgItemHide);
            }
            c->state = kKinderHeLeaving;
            break;
    }
}

void KinHeStateStep(KinderHealthContext* c) {
    const bool finished = KinHeWindowFinished(c);
    switch (c->state) {
        case kKinderHeSetUp: KinHeSetUp(c); break;
        case kKinderHeIdle:
            if (finished) {
                KinHeOpenMenu(c);
                c->state = kKinderHeMenu;
            }
            break;
        case kKinderHeMenu:
            if (c->menuClosed != 0) KinHeMenuChosen(c);
            break;
        case kKinderHeChartIntro:
            if (finished) {
                KinHeOpenChart(c);
                c->state = kKinderHeChart;
            }
            break;
        case kKinderHeChart:
            if (c->chartOpen == 0) c->state = kKinderHeIdle;
            break;
        case kKinderHeExamine: {
            KinHePutOnBed(c);
            KinHePut(c, 114 + crt::FloatToInt(crt::Rand01() * 6.0f) % 6);
            KinHeWait(c);
            const int32_t e = AL_CureFirstIllness(c->creature);
            if (e < 0) {
                KinHePut(c, 134);
                c->state = kKinderHeIdle;
                break;
            }
            c->cured = e;
            KinHePut(c, 120 + 2 * e);
            KinHeWait(c);
            KinHePut(c, 121 + 2 * e);
            KinHeWait(c);
            c->state = kKinderHeCured;
            break;
        }
        case kKinderHeCured:
            if (finished) {
                c->picture = KinderHealthCreatePicture(c->task, c->cured);
                c->state = kKinderHePicture;
            }
            break;
        case kKinderHePicture: {
            const KinderHePicture* p = KinderHealthPictureOf(c->picture);
            if (p == nullptr || p->state >= 4) {
                if (c->picture != nullptr) FreeTask(c->picture);
                c->picture = nullptr;
                c->state = kKinderHeIdle;
            }
            break;
        }
        case kKinderHeEgg:
            KinHePutOnBed(c);
            KinHePut(c, 110);
            KinHeWait(c);
            c->state = kKinderHeIdle;
            break;
        case kKinderHeItem:
            if (c->bouncing == 0) {
                c->bouncing = 1;
                c->bounceHeight = 1.0f;
                c->bounceSpeed = 0.0f;
                c->itemFrame = 0.0f;
            }
            KinHePut(c, 111);
            KinHeWait(c);
            c->state = kKinderHeIdle;
            break;
        case kKinderHeLeaving:
            if (finished) {
                KinderRequestRoom(kKinderRoomCorridor, kKinderCorridorFromHealth);
                c->state = kKinderHeDone;
            }
            break;
        default: break;
    }
}

uint32_t KinHePadPressed() { return DemoMode == 1 ? DemoMenuPressed(0) : StepPadRecord(0).pressed; }

}  // namespace

// ---- Input and the bounce ----

void KinderHealthMenuInput(KinderHealthContext* c, uint32_t menuPressed, uint32_t padPressed) {
    if (c == nullptr || c->menuClosed != 0) return;
    if (c->menuCursor < 0) {
        c->menuCursor = 0;
        return;
    }
    if ((menuPressed & kKinHeUp) != 0 && c->menuCursor > 0) {
        --c->menuCursor;
        KinderCursorSound();
    } else if ((menuPressed & kKinHeDown) != 0 && c->menuCursor < 2) {
        ++c->menuCursor;
        KinderCursorSound();
    }
    if ((padPressed & kKinHeConfirm) != 0) {
        KinHeCloseMenu(c);
        KinderSound(kKinHeSoundConfirm);
    } else if ((menuPressed & kKinHeCancel) != 0) {
        if (c->menuCursor == 2) KinHeCloseMenu(c);
        else c->menuCursor = 2;
        KinderSound(kKinHeSoundBack);
    }
}

void KinderHealthChartInput(KinderHealthContext* c, uint32_t menuPressed, uint32_t padPressed) {
    if (c == nullptr || c->chartOpen == 0) return;
    if ((menuPressed & kKinHeLeft) != 0 || (padPressed & kKinHePageBack) != 0) {
        c->chartPage = uint8_t(c->chartPage == 0 ? 2 : c->chartPage - 1);
        KinderCursorSound();
    } else if ((menuPressed & kKinHeRight) != 0 || (padPressed & kKinHePageOn) != 0) {
        c->chartPage = uint8_t(c->chartPage >= 2 ? 0 : c->chartPage + 1);
        KinderCursorSound();
    }
    if ((menuPressed & kKinHeCancel) != 0) {
        KinHeCloseChart(c);
        KinderSound(kKinHeSoundBack);
        return;
    }
    c->chartFrame = uint16_t(c->chartFrame + 16);
}

void KinderHealthBounceStep(KinderHealthContext* c) {
    if (c == nullptr || c->bouncing == 0) return;
    c->bounceSpeed -= 0.01f;
    c->bounceHeight += c->bounceSpeed;
    if (c->bounceHeight < 0.0f) {
        c->bounceHeight = 0.0f;
        if (c->bounceSpeed < 0.0f) c->bounceSpeed = -c->bounceSpeed * 0.5f;
    }
    // A fruit of the first 21 kinds steps its shape frame (the garden's fruit
    // models have one shape: the frame restarts past it).
    if (AL_CarriedItemCategory == kAlwFruit && AL_CarriedItemEntry != nullptr && AL_CarriedItemEntry->kind >= 0 &&
        AL_CarriedItemEntry->kind < 21) {
        c->itemFrame += 0.07f;
        if (c->itemFrame > 1.0f) c->itemFrame = 0.0f;
    }
}

void KinderHealthStep(KinderHealthContext* c, uint32_t menuPressed, uint32_t padPressed) {
    if (c == nullptr) return;
    KinHeStateStep(c);
    if (c->windowShown != 0 && c->window != nullptr) AL_MsgWinUpdate(c->window);
    KinderHealthMenuInput(c, menuPressed, padPressed);
    KinderHealthChartInput(c, menuPressed, padPressed);
    KinderHealthBounceStep(c);
}

// ---- Chart values ----

KinderHeRankLine KinderHealthRankLine(int32_t rank) {
    if (rank == 20) return {71, -1};
    if (rank >= 11 && rank <= 19) return {69, rank - 10};
    if (rank >= 1 && rank <= 10) return {68, 11 - rank};
    return {-1, -1};
}

int32_t KinderHealthAdviceMessage(int32_t advice) {
    if (advice >= 0 && advice <= 13) return 26 + advice;
    if (advice == 14) return 41;
    if (advice == 15) return 42;
    if (advice == 16) return 40;
    return -1;
}

char* KinderHealthFormatNumbers(const char* text, const int32_t* values, int32_t count) {
    if (text == nullptr) return nullptr;
    if (values == nullptr || count < 0) count = 0;
    const size_t length = std::strlen(text);
    auto* current = static_cast<char*>(AllocTagged(uint32_t(length + 1), kKinHeSource, __LINE__));
    if (current == nullptr) return nullptr;
    std::memcpy(current, text, length + 1);
    // Each value takes the first "%d" left; the digits put in hold no '%'.
    for (int32_t i = 0; i < count; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", int(values[i]));
        char* next = KinderReplaceDirective(current, "%d", number);
        FreeTagged(current, kKinHeSource, __LINE__);
        current = next;
        if (current == nullptr) return nullptr;
    }
    return current;
}

void KinderHealthMedalPosition(int32_t bit, float* x, float* y) {
    *x = 284.0f + 64.0f * float(bit / 2);
    *y = (bit & 1) == 0 ? 130.0f : 194.0f;
}

int32_t AL_GetKindBranch(Task* pomu) {
    const PomuData* d = PomuDataOf(pomu);
    if (d == nullptr) return 0;
    const int32_t kind = d->kind;
    if (kind >= 6 && kind <= 21 && kind % 3 == 0) return 1;
    if (kind >= 7 && kind <= 22 && kind % 3 == 1) return 2;
    return 0;
}

// ---- The picture ----

namespace {

constexpr float kKinHePanelX = 192.0f, kKinHePanelY = 120.0f, kKinHePanelHeight = 272.0f;

float KinHePanelWidth() { return TextLanguage == 0 ? 256.0f : 384.0f; }

struct KinHePictureRecord {
    KinderHePicture state;
    float frameScale, secondScale;
};

KinHePictureRecord* KinHePictureRecordOf(Task* picture) {
    if (picture == nullptr || picture->destructor != KinderHealthPictureDestructor) return nullptr;
    return reinterpret_cast<KinHePictureRecord*>(picture->userWork);
}

// The panel's record sized by the two scales about the panel's centre.
void KinHeSizePanel(KinHePictureRecord* r) {
    KinderWindowRecord* panel = KinderWindowOf(r->state.panel);
    if (panel == nullptr) return;
    const float width = KinHePanelWidth() * r->frameScale, height = kKinHePanelHeight * r->secondScale;
    panel->x = kKinHePanelX + 128.0f - width * 0.5f;
    panel->y = kKinHePanelY + kKinHePanelHeight * 0.5f - height * 0.5f;
    panel->width = width;
    panel->height = height;
}

StageDataFinds& KinHeIllnessFinds() {
    static const char* const names[kKinderHeIllnessMeshes] = {KinderIllnessModelName(0), KinderIllnessModelName(1),
                                                              KinderIllnessModelName(2), KinderIllnessModelName(3),
                                                              KinderIllnessModelName(4), KinderIllnessModelName(5)};
    static StageDataFinds finds("", "the illness models", names, kKinderHeIllnessMeshes, nullptr);
    return finds;
}

}  // namespace

KinderHePicture* KinderHealthPictureOf(Task* picture) {
    KinHePictureRecord* r = KinHePictureRecordOf(picture);
    return r != nullptr ? &r->state : nullptr;
}

Task* KinderHealthCreatePicture(Task* room, int32_t illness) {
    if (room == nullptr) return nullptr;
    Task* picture = CreateChildTask(kTaskWorkObject, KinderHealthPictureExec, room);
    if (picture == nullptr) return nullptr;
    auto* r = static_cast<KinHePictureRecord*>(CallocTagged(1, sizeof(KinHePictureRecord), kKinHeSource, __LINE__));
    if (r == nullptr) {
        FreeTask(picture);
        return nullptr;
    }
    r->state.illness = illness;
    picture->userWork = reinterpret_cast<TaskUserWork*>(r);
    picture->destructor = KinderHealthPictureDestructor;
    picture->display3 = KinderHealthPictureDisplay;
    return picture;
}

void KinderHealthPictureExec(Task* picture) {
    KinHePictureRecord* r = KinHePictureRecordOf(picture);
    if (r == nullptr || WorldFrozen()) return;
    KinderHePicture& p = r->state;
    switch (p.state) {
        case 0: {
            const KinderWindowRecord panel =
                KinderRect(kKinHePanelX, kKinHePanelY, -6.0f, 0xFF14BADEu, KinHePanelWidth(), kKinHePanelHeight, 0);
            p.panel = KinderCreatePanel(picture, 0, &panel);
            r->frameScale = r->secondScale = 0.0f;
            KinHeSizePanel(r);
            p.state = 1;
            break;
        }
        case 1: {
            r->frameScale = r->frameScale + 0.08f < 1.0f ? r->frameScale + 0.08f : 1.0f;
            r->secondScale = r->secondScale + 0.04f < 1.0f ? r->secondScale + 0.04f : 1.0f;
            KinHeSizePanel(r);
            if (r->secondScale < 1.0f || r->frameScale < 1.0f) break;
            const KinderHealthContext* c = KinderHealthContextOf(picture->parent);
            const char* text = c != nullptr ? KinHeText(c, 113) : nullptr;
            KinderPlateParams t{};
            t.flags = kPlateCentred | kPlateLiteral | kPlateFit;
            t.normalColor = t.selectedColor = 0xFFFFFFFFu;
            t.x = 320.0f;
            t.y = 364.0f;
            t.depth = -5.0f;
            t.scale = 1.0f;
            t.maxWidth = TextLanguage == 0 ? 224.0f : 336.0f;
            t.text = text != nullptr ? text : "";
            p.plate = KinderCreatePlate(picture, &t);
            p.countdown = kKinderHePictureFrames;
            p.state = 2;
            break;
        }
        case 2:
            p.angleX += 256;
            p.angleY += 512;
            if (--p.countdown <= 0 || (KinHePadPressed() & kKinderHePictureSkip) != 0) p.state = 4;
            break;
        default: break;
    }
}

void KinderHealthPictureDisplay(Task* picture) {
    KinHePictureRecord* r = KinHePictureRecordOf(picture);
    if (r == nullptr) return;
    vxSetBlendFactors(4, 5, 1);
    KinderBegin2DNoTexture();
    KinderDrawRect(0x000000FFu, 224.0f, 416.0f, 148.0f, 340.0f, -5.5f);
    const KinderHePicture& p = r->state;
    if (p.state < 2 || p.illness < 0 || p.illness >= kKinderHeIllnessMeshes) return;
    static PlainSquareNode builtIn(1.0f);
    VxObject* model = KinHeIllnessFinds().ChunkNodeOr(p.illness, &builtIn.node);
    SetStageLight(10);
    KinderSetScreenMatrix(320.0f, 244.0f, -20.0f);
    vxRotateX(vxCurrentMatrix(), p.angleX);
    vxRotateY(vxCurrentMatrix(), p.angleY);
    AL_DrawObjectTree(model);
    vxPopMatrix();
    SetStageLight(StageLightIndexes.defaultIndex);
}

void KinderHealthPictureDestructor(Task* picture) {
    if (picture == nullptr || picture->userWork == nullptr) return;
    FreeTagged(picture->userWork, kKinHeSource, __LINE__);
    picture->userWork = nullptr;
}

// ---- The room ----

KinderHealthContext* KinderHealthContextOf(Task* room) {
    return static_cast<KinderHealthContext*>(KinderRoomContext(room, KinderHealthRoomDestructor));
}

void KinderHealthRoomExec(Task* room) {
    if (room == nullptr) return;
    if (auto* c = static_cast<KinderHealthContext*>(KinderRoomBegin(room, sizeof(KinderHealthContext),
                                                                    KinderHealthRoomDisplay, KinderHealthRoomDisplay3,
                                                                    KinderHealthRoomDestructor, kKinHeSource))) {
        c->task = room;
        c->advice = -1;
        c->cured = -1;
    }
    if (KinderHealthContextOf(room) == nullptr) return;  // no memory for the context
    if (WorldFrozen()) return;
    KinderHealthStep(KinderHealthContextOf(room), AL_MenuPresses0(), KinHePadPressed());
}

void KinderHealthRoomDestructor(Task* room) {
    auto* c = reinterpret_cast<KinderHealthContext*>(room->userWork);
    if (c == nullptr) return;
    KinHeFreeCopy(c->chartCopy);
    KinHeFreeCopy(c->examCopy);
    KinderFreeMessageWindow(c->window);
    if (c->messages != nullptr) FreeFileAlloc(c->messages);
    c->messages = nullptr;
    CameraReleaseLayer(CameraGetTopLayer(0), 0);
    StopLandManager();
    KinderRoomEnd(room, kKinHeSource);
}

// ---- Drawing ----

namespace {

// The chart's backdrop pieces over texture 7 of the screen list, one table
// a page: the sheet (the texture's middle), then the boxes the texts sit in
// (a quarter of it, lighter toward their bottom right). The grade pictures
// lie in the texture's lower right corner, apart from these.
constexpr KinderSpriteRect kKinHePage0[] = {
    {272, 608, 56, 424, 1024, 3072, 1024, 3072},   // the sheet
    {280, 600, 70, 112, 1024, 2048, 1024, 2048},   // the name band
    {280, 600, 120, 216, 1024, 2048, 1024, 2048},  // the kind boxes
    {280, 600, 244, 424, 1024, 2048, 1024, 2048},  // the skill rows
};
constexpr KinderSpriteRect kKinHePage1[] = {
    {272, 608, 56, 424, 1024, 3072, 1024, 3072},  {280, 600, 68, 140, 1024, 2048, 1024, 2048},
    {280, 600, 142, 214, 1024, 2048, 1024, 2048}, {280, 600, 216, 280, 1024, 2048, 1024, 2048},
    {280, 600, 282, 340, 1024, 2048, 1024, 2048},
};
constexpr KinderSpriteRect kKinHePage2[] = {
    {272, 608, 56, 424, 1024, 3072, 1024, 3072},
    {280, 600, 102, 262, 1024, 2048, 1024, 2048},
    {280, 600, 268, 362, 1024, 2048, 1024, 2048},
    {280, 600, 364, 416, 1024, 2048, 1024, 2048},
};
struct KinHePageFrames {
    const KinderSpriteRect* rects;
    int32_t count;
};
constexpr KinHePageFrames kKinHePageFrames[3] = {
    {kKinHePage0, int32_t(sizeof kKinHePage0 / sizeof kKinHePage0[0])},
    {kKinHePage1, int32_t(sizeof kKinHePage1 / sizeof kKinHePage1[0])},
    {kKinHePage2, int32_t(sizeof kKinHePage2 / sizeof kKinHePage2[0])},
};

// The grade sprites' texture origins by grade 0 to 5 (1/4096 units).
constexpr int16_t kKinHeGradeOrigins[6][2] = {{3464, 2824}, {3464, 3464}, {2824, 3464},
                                              {2184, 3464}, {1544, 3464}, {1544, 2824}};
constexpr int16_t kKinHeGradeSide = 624;
// The medal textures of the screen list by medal bit 0 to 9.
constexpr int32_t kKinHeMedalTextures[10] = {14, 18, 15, 11, 10, 19, 17, 13, 16, 12};

uint16_t KinHeWord(const PomuData* d, size_t offset) {
    uint16_t value = 0;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(d) + offset, sizeof value);
    return value;
}
uint8_t KinHeByte(const PomuData* d, size_t offset) { return reinterpret_cast<const uint8_t*>(d)[offset]; }

// A text laid out with the room font and drawn with its top-left at (x, y).
void KinHeDrawText(const char* text, float x, float y) {
    if (text == nullptr || text[0] == 0) return;
    AL_MsgText laid{};
    AL_MsgFontColors[0] = 0xFFFFFFFFu;
    if (AL_MsgFontLayoutText(text, KinHeDoubleByte(), &laid, 640) != 0) AL_MsgFontDrawText(&laid, x, y, -1.0f);
    AL_MsgFontFreeText(&laid);
}

void KinHeDrawMessage(const KinderHealthContext* c, int32_t n, float x, float y) {
    if (n >= 0) KinHeDrawText(KinHeText(c, n), x, y);
}

// Message n with its "%d" directives replaced by the values.
void KinHeDrawNumbers(const KinderHealthContext* c, int32_t n, const int32_t* values, int32_t count, float x, float y) {
    char* text = KinderHealthFormatNumbers(KinHeText(c, n), values, count);
    if (text == nullptr) return;
    KinHeDrawText(text, x, y);
    FreeTagged(text, kKinHeSource, __LINE__);
}

void KinHeDrawName(const PomuData* d) {
    uint16_t codes[kKinderNameMax + 1] = {};
    AL_NameToCodes(d->name, codes, kKinderNameMax);
    AL_MsgText laid{};
    AL_MsgFontColors[0] = 0xFFFFFFFFu;
    if (AL_MsgFontLayoutCodes(codes, &laid, 640) != 0)
        AL_MsgFontDrawText(&laid, 440.0f - float(laid.width) * 0.5f, 90.0f - 12.0f, -1.0f);
    AL_MsgFontFreeText(&laid);
}

void KinHeBeginSprites(int32_t texture) {
    vxSetBlendFactors(4, 5, 1);
    KinderBegin2D();
    KinderBindTexture(texture);
}

void KinHeDrawCopy(const KinderHealthContext* c) {
    if (c->chartCopy == nullptr) return;
    vxSetBlendFactors(4, 5, 1);
    KinderBegin2DNoTexture();
    KinderDrawRect(0x00000000u, KinderScreenLeft(), KinderScreenRight(), 0.0f, 480.0f, -1000.0f);
    SetStageLight(10);
    KinderSetScreenMatrix(548.0f, 232.0f, -26.0f);
    vxRotateY(vxCurrentMatrix(), 0xE000);
    if (c->copyDisplay != nullptr) c->copyDisplay(c->chartCopy);
    if (c->copyDisplay2 != nullptr) c->copyDisplay2(c->chartCopy);
    vxPopMatrix();
    SetStageLight(StageLightIndexes.defaultIndex);
}

void KinHeDrawPage0(const KinderHealthContext* c, const PomuData* d) {
    KinHeDrawMessage(c, 3, 288.0f, 126.0f);
    KinHeDrawMessage(c, 4, 288.0f, 172.0f);
    KinHeDrawMessage(c, 11, TextLanguage == 2 ? 481.0f : 501.0f, 251.0f);
    KinHeDrawMessage(c, 9, 565.0f, 251.0f);
    KinHeDrawName(d);
    KinHeDrawMessage(c, 16 + AL_GetKindBranch(c->creature), 288.0f, 147.0f);
    const int32_t icon = AL_GetKindIconIndex(c->creature);
    if (icon >= 1 && icon <= 7) KinHeDrawMessage(c, 18 + icon, 288.0f, 193.0f);
    for (int32_t j = 0; j < 5; ++j) {
        const int32_t value = KinHeWord(d, 56 + 2 * size_t(j));
        AL_DrawLevelGauge(value, 380.0f, 265.0f + 32.0f * float(j), 92.0f, 14.0f, 1.0f);
        AL_DrawNumber4(value, 476.0f, 264.0f + 32.0f * float(j), 1.0f);
    }
    KinHeBeginSprites(kKinderTexChart);
    for (int32_t j = 0; j < 5; ++j) {
        const int32_t grade = KinHeByte(d, 40 + size_t(j));
        if (grade < 0 || grade > 5) continue;  // a grade outside the table draws nothing
        const int16_t u = kKinHeGradeOrigins[grade][0], v = kKinHeGradeOrigins[grade][1];
        const int16_t top = int16_t(262 + 32 * j);
        const KinderSpriteRect rect{
            558, 578, top, int16_t(top + 20), u, int16_t(u + kKinHeGradeSide), v, int16_t(v + kKinHeGradeSide)};
        KinderDrawSprite(&rect, 0xFFFFFFFFu);
    }
    KinHeDrawCopy(c);
}

void KinHeDrawPage1(const KinderHealthContext* c, const PomuData* d) {
    KinHeDrawMessage(c, 5, 288.0f, 74.0f);
    KinHeDrawMessage(c, 6, 288.0f, 148.0f);
    KinHeDrawMessage(c, 8, 288.0f, 222.0f);
    KinHeDrawMessage(c, 7, 448.0f, 222.0f);
    KinHeDrawMessage(c, 12, 288.0f, 286.0f);
    KinHeDrawMessage(c, KinderHealthAdviceMessage(c->advice), 288.0f, 95.0f);
    static const int32_t kCondition[4] = {43, 45, 47, -1};
    const int32_t level = AL_GetConditionLevel(c->creature);
    KinHeDrawMessage(c, level >= 0 && level <= 3 ? kCondition[level] : -1, 288.0f, 169.0f);
    const int32_t age = KinHeWord(d, 134) / 60, rebirths = KinHeWord(d, 142);
    KinHeDrawNumbers(c, 65, &age, 1, 288.0f, 243.0f);
    KinHeDrawNumbers(c, 66, &rebirths, 1, 452.0f, 243.0f);
    const int32_t e = AL_FindFirstIllness(c->creature);
    KinHeDrawMessage(c, e >= 0 ? 120 + 2 * e : 134, 288.0f, 307.0f);
}

void KinHeDrawPage2(const KinderHealthContext* c, const PomuData* d) {
    KinHeDrawMessage(c, 13, 444.0f, 84.0f);
    KinHeDrawMessage(c, 15, 288.0f, 110.0f);
    KinHeDrawMessage(c, 10, 288.0f, 276.0f);
    KinHeDrawMessage(c, 14, 288.0f, 370.0f);
    const uint16_t medals = KinHeWord(d, 264);
    for (int32_t i = 0; i < 10; ++i) {
        if ((medals & (1u << i)) == 0) continue;
        float x = 0.0f, y = 0.0f;
        KinderHealthMedalPosition(i, &x, &y);
        KinHeBeginSprites(kKinHeMedalTextures[i]);
        const KinderSpriteRect rect{int16_t(x), int16_t(x + 64.0f), int16_t(y), int16_t(y + 64.0f), 32, 4064, 32, 4064};
        KinderDrawSprite(&rect, 0xFFFFFFFFu);
    }
    const int32_t karate[3] = {KinHeWord(d, 272), KinHeWord(d, 274), KinHeWord(d, 276)};
    KinHeDrawNumbers(c, 67, karate, 3, 288.0f, 298.0f);
    const KinderHeRankLine rank = KinderHealthRankLine(KinHeByte(d, 266));
    if (rank.value >= 0) KinHeDrawNumbers(c, rank.message, &rank.value, 1, 288.0f, 390.0f);
    else KinHeDrawMessage(c, rank.message, 288.0f, 390.0f);
}

void KinHeDrawChart(const KinderHealthContext* c) {
    const PomuData* d = PomuDataOf(c->creature);
    if (c->chartOpen == 0 || d == nullptr || c->chartPage > 2) return;
    const KinHePageFrames& frames = kKinHePageFrames[c->chartPage];
    KinHeBeginSprites(kKinderTexChart);
    for (int32_t i = 0; i < frames.count; ++i) KinderDrawSprite(&frames.rects[i], 0xFFFFFFFFu);
    switch (c->chartPage) {
        case 0: KinHeDrawPage0(c, d); break;
        case 1: KinHeDrawPage1(c, d); break;
        default: KinHeDrawPage2(c, d); break;
    }
}

// The garden item models (fruit, seeds, drives, hats), or a plain shape.
StageDataFinds& KinHeItemFinds() {
    static StageDataFinds finds("", "the health room's item", ItemModelNames(), kItemModelCount, nullptr);
    return finds;
}

// The model item of the carried item and its scale; -1 for one outside the
// tables (drawn as the plain shape).
int32_t KinHeItemModel(int32_t category, int32_t kind, float* scale) {
    *scale = 1.0f;
    switch (category) {
        case kAlwFruit:
            if (kind >= 21) *scale = 0.8f;
            return kind >= 0 && kind < kFruitKinds ? kItemModelFruitFirst + kind : -1;
        case kAlwSeed: *scale = 1.5f; return kind >= 0 && kind < kSeedKinds ? kItemModelSeedFirst + kind : -1;
        case kAlwHat: return -1;  // from the hat lists (KinHeItemNode)
        case kAlwAnimal: *scale = 0.5f; return -1;
        default: return -1;
    }
}

}  // namespace

void KinderHealthRoomDisplay(Task* room) {
    const KinderHealthContext* c = KinderHealthContextOf(room);
    if (c == nullptr || c->bouncing == 0 || AL_CarriedItemCategory < 0 || AL_CarriedItemEntry == nullptr) return;
    float scale = 1.0f;
    const int32_t item = KinHeItemModel(AL_CarriedItemCategory, AL_CarriedItemEntry->kind, &scale);
    static PlainSquareNode builtIn(0.5f);
    VxObject* model = &builtIn.node;
    if (AL_CarriedItemCategory == kAlwHat) {
        // Hats 0 to 15 from the data module's hat lists; the others (egg
        // shells and the rest) as the plain shape.
        if (VxObject* hat = KinderHatModel(AL_CarriedItemEntry->kind); hat != nullptr) model = hat;
    } else if (item >= 0) {
        model = KinHeItemFinds().ChunkNodeOr(item, &builtIn.node);
    }
    if (!vxPushMatrix()) return;
    vxTranslate(vxCurrentMatrix(), kKinderHeBedX, kKinderHeBedY + c->bounceHeight, kKinderHeBedZ);
    vxScale(vxCurrentMatrix(), scale, scale, scale);
    AL_DrawObjectTree(model);
    vxPopMatrix();
}

void KinderHealthRoomDisplay3(Task* room) {
    const KinderHealthContext* c = KinderHealthContextOf(room);
    if (c == nullptr) return;
    KinderDrawRoomTitle();
    if (c->windowShown != 0) KinderDrawMessageBand(c->window);
    KinHeDrawChart(c);
}
