#include "src/pomu/stg_kinder/kinder_reading.h"

#include "port/shell_state.h"
#include "port/vx_state.h"
#include "src/camera/camera.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/player/player_input.h"
#include "src/pomu/al_font.h"
#include "src/pomu/al_message.h"
#include "src/pomu/al_msgwin.h"
#include "src/pomu/al_util.h"
#include "src/pomu/garden_areas.h"
#include "src/pomu/garden_input.h"
#include "src/pomu/garden_title.h"
#include "src/pomu/stg_kinder/kinder_front.h"
#include "src/pomu/stg_kinder/kinder_master.h"
#include "src/pomu/stg_kinder/kinder_screen.h"
#include "src/pomu/stg_kinder/kinder_text.h"
#include "src/pomu/stg_kinder/kinder_utils.h"
#include "src/pomu/stg_kinder/kinder_windows.h"
#include "src/sound/sound.h"

const int16_t KinderReadingTitles[kKinderReadingEntries] = {
    0, 4, 8, 14, 17, 21, 30, 36, 38, 43, 46, 50, 53, 58, 61, 64, 68, 72, 78, 84, 87, 140, 147, 154, 158, 163, 173, 182,
};

namespace {

constexpr const char* kKinPrSource = "Pomu/stg_kinder/alg_kinder_pr";
constexpr const char* kKinPrMessages = "MsgAlKinderPr";
constexpr uint32_t kKinPrUp = 0x10, kKinPrDown = 0x20, kKinPrLeft = 0x40, kKinPrRight = 0x80;
constexpr uint32_t kKinPrConfirm = 0x04, kKinPrCancel = 0x402;
// The page window's waits: a press of action, or jump or back held.
constexpr uint32_t kKinPrPageWaitPressed = 0x04, kKinPrPageWaitHeld = 0x402;
constexpr int32_t kKinPrSoundConfirm = 0x1007, kKinPrSoundBack = 0x100A;
// The reader's title scale, and the page text colour (opaque dark red, RGBA).
constexpr float kKinPrTitleScale = 0.8333f;
constexpr uint32_t kKinPrPageColor = 0xC00000FFu;
constexpr uint32_t kKinPrWhite = 0xFFFFFFFFu;
// The menus' colours (packed ARGB).
constexpr uint32_t kKinPrWindowFrame = 0xFF61DD33u, kKinPrButtonFrame = 0xFF4BAB27u, kKinPrSelected = 0xFF00922Du;
constexpr uint32_t kKinPrPlateNormal = 0xFF000000u, kKinPrPlateLit = 0xFFFFFFFFu;

bool KinPrFinished(const AL_MsgWin* w) { return w == nullptr || w->itemCount < 1; }

const char* KinPrText(const KinderReadingContext* c, int32_t n) {
    return KinderFoCountedMessage(c->messages, c->messagesSize, c->messageCount, n);
}

void KinPrPut(KinderReadingContext* c, int32_t n) {
    KinderRoomPutMessage(c->window, c->messages, c->messagesSize, c->messageCount, n);
}

// The room window's text replaced by message n (the menu rows' descriptions).
void KinPrDescribe(KinderReadingContext* c, int32_t n) {
    if (c->window == nullptr) return;
    AL_MsgWinQueue(c->window, kAL_MsgItemClear);
    KinPrPut(c, n);
}

// A framed window with the room's sprite row 5 in its green at scale 1.
KinderWindowRecord KinPrSpriteWindow(float x, float y, float depth, float width, float height) {
    KinderWindowRecord r =
        KinderRect(x, y, depth, kKinPrWindowFrame, width, height, kKinderWindowHasSprite | kKinderWindowSpriteMode);
    r.sprite.row = 5;
    r.sprite.color = kKinPrSelected;
    r.sprite.scale = 1.0f;
    return r;
}

// A fitted, centred, cursor-bound plate of a literal text (null without one).
Task* KinPrPlate(Task* parent, const char* text, const int8_t* cursor, int32_t value, float x, float y, float depth,
                 float maxWidth) {
    if (text == nullptr) return nullptr;
    KinderPlateParams p{};
    p.flags = kPlateCursor | kPlateCentred | kPlateLiteral | kPlateFit;
    p.cursorValue = uint8_t(value);
    p.normalColor = kKinPrPlateNormal;
    p.selectedColor = kKinPrPlateLit;
    p.cursor = cursor;
    p.x = x;
    p.y = y;
    p.depth = depth;
    p.scale = 1.0f;
    p.maxWidth = maxWidth;
    p.text = text;
    return KinderCreatePlate(parent, &p);
}

// ---- The menu ----

void KinPrOpenMenu(KinderReadingContext* c) {
    c->menuClosed = 0;
    c->menuCursor = -1;
    const KinderWindowRecord window = KinPrSpriteWindow(328.0f, 112.0f, -13.0f, 288.0f, 104.0f);
    c->menuWindow = KinderCreateWindow(c->task, &window, nullptr);
    for (int32_t i = 0; i < 2; ++i) {
        const KinderWindowRecord button =
            KinderRect(344.0f, i == 0 ? 128.0f : 170.0f, -12.0f, kKinPrButtonFrame, 256.0f, 32.0f, kKinderButtonBound);
        const KinderSelection selection{kKinPrSelected, &c->menuCursor};
        c->menuButtons[i] = KinderCreateButton(c->task, i, &button, &selection);
        c->menuPlates[i] = KinPrPlate(c->task, KinPrText(c, kKinderReadingMenuLabels + i), &c->menuCursor, i, 472.0f,
                                      i == 0 ? 144.0f : 186.0f, -11.9f, 240.0f);
    }
}

void KinPrCloseMenu(KinderReadingContext* c) {
    KinderFreeTask(c->menuWindow);
    for (int32_t i = 0; i < 2; ++i) {
        KinderFreeTask(c->menuButtons[i]);
        KinderFreeTask(c->menuPlates[i]);
    }
    c->menuClosed = 1;
}

// ---- The list ----

void KinPrBuildListPlates(KinderReadingContext* c) {
    for (Task*& plate : c->listPlates) KinderFreeTask(plate);
    if (c->listWindow == nullptr) return;  // the list is closed: nothing to show
    for (int32_t i = 0; i < kKinderReadingRows; ++i) {
        const int32_t entry = c->listScroll + i;
        if (entry >= kKinderReadingEntries) break;
        c->listPlates[i] = KinPrPlate(c->task, KinPrText(c, KinderReadingTitles[entry]), &c->listCursor, i, 472.0f,
                                      137.0f + 42.0f * float(i), -10.0f, 264.0f);
    }
}

void KinPrOpenList(KinderReadingContext* c) {
    c->listClosed = 0;
    c->listCursor = -1;
    const KinderWindowRecord window = KinPrSpriteWindow(324.0f, 106.0f, -10.0f, 300.0f, 250.0f);
    c->listWindow = KinderCreateWindow(c->task, &window, nullptr);
    for (int32_t i = 0; i < kKinderReadingRows; ++i) {
        const KinderWindowRecord button =
            KinderRect(340.0f, 121.0f + 42.0f * float(i), -9.5f, kKinPrButtonFrame, 268.0f, 32.0f, kKinderButtonBound);
        const KinderSelection selection{kKinPrSelected, &c->listCursor};
        c->listButtons[i] = KinderCreateButton(c->task, i, &button, &selection);
    }
    KinPrBuildListPlates(c);
}

void KinPrCloseList(KinderReadingContext* c) {
    for (Task*& plate : c->listPlates) KinderFreeTask(plate);
    for (Task*& button : c->listButtons) KinderFreeTask(button);
    KinderFreeTask(c->listWindow);
    c->savedCursor = uint8_t(c->listCursor < 0 ? 0 : c->listCursor);
    c->listClosed = 1;
}

// The list's cursor one row up, or the list one entry up from row 0; true
// when something moved.
bool KinPrListUp(KinderReadingContext* c) {
    if (c->listCursor == 0 && c->listScroll > 0) {
        --c->listScroll;
        KinPrBuildListPlates(c);
        return true;
    }
    if (c->listCursor > 0) {
        --c->listCursor;
        return true;
    }
    return false;
}

bool KinPrListDown(KinderReadingContext* c) {
    if (c->listCursor < kKinderReadingRows - 1) {
        ++c->listCursor;
        return true;
    }
    if (c->listScroll < kKinderReadingLastScroll) {
        ++c->listScroll;
        KinPrBuildListPlates(c);
        return true;
    }
    return false;
}

// ---- The reader ----

// The labels in the plates' single-byte text (code page 1252).
const char* const kKinPrLabels[6][3] = {
    {"BACK", "NEXT", "EXIT"},
    {"BACK", "NEXT", "EXIT"},
    {"RETOUR", "SUIVANT", "SORTIE"},
    {"ATR\xC1S", "SIGUIENTE", "SALIR"},
    {"ZUR\xDC"
     "CK",
     "WEITER", "VERLASSEN"},
    {"INDIETRO", "AVANTI", "ESCI"},
};

void KinPrFreeReaderParts(KinderReadingContext* c) {
    if (c->buttonHolder != nullptr)
        for (Task* t = c->buttonHolder->child; t != nullptr;) {
            t->exec = FreeTask;
            t = t->next;
            if (t == c->buttonHolder->child) break;
        }
    KinderFreeMessageWindow(c->titleWindow);
    KinderFreeMessageWindow(c->pageWindow);
}

void KinPrReaderButtons(KinderReadingContext* c, int32_t topic) {
    const int32_t language = TextLanguage >= 0 && TextLanguage <= 5 ? TextLanguage : 1;
    const float width = language <= 1 ? 88.0f : language == 4 ? 140.0f : 120.0f;
    const float xs[3] = {165.0f, 290.0f, language == 4 ? 470.0f : 440.0f};
    for (int32_t b = 0; b < 3; ++b) {
        if ((b == 0 && topic <= 0) || (b == 1 && topic >= kKinderReadingTopics - 1)) continue;
        const KinderWindowRecord rect =
            KinderRect(xs[b], 314.0f, -1.3f, kKinPrButtonFrame, width, 32.0f, kKinderButtonBound);
        const KinderSelection selection{kKinPrSelected, &c->readerCursor};
        KinderCreateTextButton(b, &rect, &selection, c->buttonHolder, KinderReadingButtonLabel(language, b));
    }
}

// The topic the reader shows: the list's entry (a topic, never the back
// entry while the reader is open).
int32_t KinPrTopic(const KinderReadingContext* c) {
    const int32_t entry = KinderReadingEntry(c);
    return entry < 0 ? 0 : entry > kKinderReadingTopics - 1 ? kKinderReadingTopics - 1 : entry;
}

void KinPrPutPages(KinderReadingContext* c, int32_t topic) {
    int32_t first = 0, end = 0;
    KinderReadingPages(topic, &first, &end);
    AL_MsgWin* w = c->pageWindow;
    AL_MsgWinShow(w);
    AL_MsgFontColors[0] = kKinPrPageColor;
    const int32_t doubleByte = TextLanguage == 0 ? 1 : 0;
    for (int32_t n = first; n < end; ++n) {
        const char* page = KinPrText(c, n);
        if (n > first) {
            // A following page shows after a wait; an empty one is left out.
            if (page == nullptr || page[0] == 0) continue;
            AL_MsgWinWaitButton(w);
            if (w != nullptr && w->items != nullptr && w->itemCount > 0) {
                AL_MsgWinItem& wait = w->items[w->itemCount - 1];
                if (wait.type == kAL_MsgItemWait) {
                    wait.wait.pressed = kKinPrPageWaitPressed;
                    wait.wait.held = kKinPrPageWaitHeld;
                }
            }
        }
        if (page != nullptr) AL_MsgWinPutMessage(w, page, doubleByte);
    }
    AL_MsgFontColors[0] = kKinPrWhite;
}

void KinPrCloseReader(KinderReadingContext* c) {
    KinPrFreeReaderParts(c);
    c->readerClosed = 1;
}

// The previous and next topic move the list's cursor (or scroll it) as the
// list's own up and down do.
void KinPrMoveTopic(KinderReadingContext* c, bool next) {
    if (c->listCursor < 0) c->listCursor = int8_t(c->savedCursor);
    if (next) KinPrListDown(c);
    else KinPrListUp(c);
    c->savedCursor = uint8_t(c->listCursor);
}

// ---- The room ----

void KinPrRelease(KinderReadingContext* c) {
    KinderFreeMessageWindow(c->titleWindow);
    KinderFreeMessageWindow(c->pageWindow);
    KinderFreeMessageWindow(c->window);
    CameraReleaseLayer(CameraGetTopLayer(0), 0);
    StopLandManager();
    if (c->messages != nullptr) FreeFileAlloc(c->messages);
    c->messages = nullptr;
    c->messagesSize = 0;
    c->messageCount = 0;
}

void KinPrSetUp(KinderReadingContext* c) {
    AL_ItemIconsShown = 0;
    PlayerInputEnabled = 1;  // the master turned input off for the change
    KinderSetRoomTitle(kKinderTitleReading, kKinderBannerReading);
    AL_StartAreaLand(KinderRoomLand(kKinderRoomReading));
    KinderCamera = KinderCameraRequest{1, kKinderCameraAngle, 2.5f, 7.0f, 16.0f, 0, 0};
    CameraSetUserMode(0, CameraGetTopLayer(0) + 1, KinderCameraFixed);
    KinderSuspendPlayer();
    c->messages = KinderLoadCountedMessages(kKinPrMessages, TextLanguage, &c->messagesSize, &c->messageCount);
    if (Task* swing = KinderCreateSwingProp(c->task); swing != nullptr && swing->objectWork != nullptr) {
        swing->objectWork->pos = VxVector{-13.9f, 7.6f, -20.0f};
        swing->objectWork->ang.y = 0x1111;
    }
    KinderCreateProp2(c->task);
    c->menuClosed = 1;
    c->listClosed = 1;
    c->readerClosed = 1;
    if (c->messages == nullptr) {
        // Nothing to read: the room sends the player back at once.
        AL_Say("kindergarten: no %s: the reading room closes\n", kKinPrMessages);
        c->state = kKinderReadingLeave;
        return;
    }
    c->window = KinderNewMessageWindow(64.0f, 373.0f, -5.8f, 512.0f, 52.0f);
    AL_MsgWinShow(c->window);
    c->windowShown = 1;
    c->buttonHolder = CreateChildTask(0, EmptyFunction, c->task);
    c->state = kKinderReadingGreet;
}

void KinPrStateStep(KinderReadingContext* c) {
    const bool finished = KinPrFinished(c->window);
    switch (c->state) {
        case kKinderReadingSetUp: KinPrSetUp(c); break;
        case kKinderReadingGreet:
            KinPrPut(c, kKinderReadingGreeting);
            KinderRoomPutWait(c->window);
            KinPrPut(c, kKinderReadingGreeting + 1);
            KinderRoomPutWait(c->window);
            c->state = kKinderReadingOpenMenu;
            break;
        case kKinderReadingOpenMenu:
            if (!finished) break;
            KinPrOpenMenu(c);
            c->state = kKinderReadingMenu;
            break;
        case kKinderReadingMenu:
            if (c->menuClosed == 0) break;
            if (c->menuCursor == 1) {
                c->state = kKinderReadingLeave;
            } else {
                if (c->window != nullptr) AL_MsgWinQueue(c->window, kAL_MsgItemClear);
                KinPrPut(c, kKinderReadingChoose);
                c->state = kKinderReadingOpenList;
            }
            break;
        case kKinderReadingOpenList:
            if (!finished) break;
            KinPrOpenList(c);
            c->state = kKinderReadingList;
            break;
        case kKinderReadingList:
            if (c->listClosed == 0) break;
            if (KinderReadingEntry(c) >= kKinderReadingBackEntry) {
                c->state = kKinderReadingOpenMenu;
            } else {
                c->readerClosed = 0;
                c->readerStep = 0;
                c->state = kKinderReadingReader;
            }
            break;
        case kKinderReadingReader:
            if (c->readerClosed != 0) c->state = kKinderReadingOpenList;
            break;
        case kKinderReadingLeave:
            if (!finished) break;
            KinderRequestRoom(kKinderRoomCorridor, kKinderCorridorFromReading);
            c->state = kKinderReadingDone;
            break;
        default: break;
    }
}

// ---- Drawing ----

// The reader's frame: a backing, the title band, the page and a border cut
// from the frame pieces of texture 0 (colours RGBA).
struct KinPrFrameSprite {
    KinderSpriteRect rect;
    uint32_t color;
};
constexpr uint32_t kKinPrFrameGreen = 0x00922DFFu;
constexpr KinPrFrameSprite kKinPrReaderFrame[] = {
    {{150, 622, 70, 352, 0, 1024, 3072, 4096}, 0x61DD33E0u},     // the backing
    {{160, 612, 78, 108, 0, 1024, 3072, 4096}, 0x00922DFFu},     // the title band
    {{160, 612, 110, 284, 0, 1024, 3072, 4096}, 0xFFF8E8FFu},    // the page
    {{134, 150, 54, 70, 0, 256, 2560, 2816}, kKinPrFrameGreen},  // the corners
    {{622, 638, 54, 70, 256, 512, 2560, 2816}, kKinPrFrameGreen},
    {{134, 150, 352, 368, 512, 768, 2560, 2816}, kKinPrFrameGreen},
    {{622, 638, 352, 368, 768, 1024, 2560, 2816}, kKinPrFrameGreen},
    {{150, 622, 54, 70, 1024, 1280, 2560, 2816}, kKinPrFrameGreen},  // top and bottom
    {{150, 622, 352, 368, 1024, 1280, 2560, 2816}, kKinPrFrameGreen},
    {{134, 150, 70, 352, 1280, 1536, 2560, 2816}, kKinPrFrameGreen},  // left and right
    {{622, 638, 70, 352, 1280, 1536, 2560, 2816}, kKinPrFrameGreen},
};

void KinPrDrawReaderFrame() {
    vxSetBlendFactors(4, 5, 1);
    KinderBegin2D();
    KinderBindTexture(kKinderTexFrames);
    for (const KinPrFrameSprite& s : kKinPrReaderFrame) KinderDrawSprite(&s.rect, s.color);
}

}  // namespace

// ---- Topics ----

void KinderReadingPages(int32_t topic, int32_t* first, int32_t* end) {
    int32_t a = 0, b = 0;
    if (topic >= 0 && topic < kKinderReadingTopics) {
        a = KinderReadingTitles[topic] + 1;
        b = topic == 20 ? kKinderReadingTopic20End : KinderReadingTitles[topic + 1];
    }
    if (first != nullptr) *first = a;
    if (end != nullptr) *end = b;
}

const char* KinderReadingButtonLabel(int32_t language, int32_t button) {
    if (language < 0 || language > 5 || button < 0 || button > 2) return "";
    return kKinPrLabels[language][button];
}

int32_t KinderReadingEntry(const KinderReadingContext* c) {
    if (c == nullptr) return 0;
    const int32_t cursor = c->listCursor >= 0 ? c->listCursor : c->savedCursor;
    return c->listScroll + cursor;
}

// ---- Input ----

void KinderReadingMenuInput(KinderReadingContext* c, uint32_t pressed) {
    if (c->menuClosed != 0) return;
    if (c->menuCursor < 0) {
        c->menuCursor = 0;
        KinPrDescribe(c, kKinderReadingMenuHelp);
        return;
    }
    if ((pressed & kKinPrUp) != 0 && c->menuCursor == 1) {
        c->menuCursor = 0;
        KinPrDescribe(c, kKinderReadingMenuHelp);
        KinderCursorSound();
    } else if ((pressed & kKinPrDown) != 0 && c->menuCursor == 0) {
        c->menuCursor = 1;
        KinPrDescribe(c, kKinderReadingMenuHelp + 1);
        KinderCursorSound();
    }
    if ((pressed & kKinPrConfirm) != 0) {
        KinPrCloseMenu(c);
        KinderSound(kKinPrSoundConfirm);
    } else if ((pressed & kKinPrCancel) != 0) {
        if (c->menuCursor == 1) {
            KinPrCloseMenu(c);
        } else {
            c->menuCursor = 1;
            KinPrDescribe(c, kKinderReadingMenuHelp + 1);
        }
        KinderSound(kKinPrSoundBack);
    }
}

void KinderReadingListInput(KinderReadingContext* c, uint32_t pressed) {
    if (c->listClosed != 0) return;
    if (c->listCursor < 0) {
        c->listCursor = int8_t(c->savedCursor < kKinderReadingRows ? c->savedCursor : 0);
        return;
    }
    if ((pressed & kKinPrUp) != 0) {
        if (KinPrListUp(c)) KinderCursorSound();
    } else if ((pressed & kKinPrDown) != 0) {
        if (KinPrListDown(c)) KinderCursorSound();
    }
    if ((pressed & kKinPrConfirm) != 0) {
        KinPrCloseList(c);
        KinderSound(kKinPrSoundConfirm);
    } else if ((pressed & kKinPrCancel) != 0) {
        if (c->listScroll < kKinderReadingLastScroll) {
            c->listScroll = uint8_t(kKinderReadingLastScroll);
            c->listCursor = kKinderReadingRows - 1;
            KinPrBuildListPlates(c);
        } else if (c->listCursor < kKinderReadingRows - 1) {
            c->listCursor = kKinderReadingRows - 1;
        } else {
            KinPrCloseList(c);
        }
        KinderSound(kKinPrSoundBack);
    }
}

void KinderReadingReaderInput(KinderReadingContext* c, uint32_t pressed) {
    if (c->readerClosed != 0) return;
    const int32_t topic = KinPrTopic(c);
    constexpr int32_t kLast = kKinderReadingTopics - 1;
    switch (c->readerStep) {
        case 0: {
            c->titleWindow = KinderNewMessageWindow(166.0f, 82.0f, -1.0f, 418.0f, 22.0f);
            AL_MsgWinShow(c->titleWindow);
            AL_MsgFontColors[0] = kKinPrWhite;
            if (const char* title = KinPrText(c, KinderReadingTitles[topic]); title != nullptr)
                AL_MsgWinPutMessageEx(0, c->titleWindow, title, TextLanguage == 0 ? 1 : 0, 0.0f, 0.0f, kKinPrTitleScale,
                                      kKinPrTitleScale);
            KinPrReaderButtons(c, topic);
            c->readerCursor = kKinderReadingNoButton;
            c->readerStep = 1;
            break;
        }
        case 1:
            AL_MsgWinUpdate(c->titleWindow);
            if (!KinPrFinished(c->titleWindow)) break;
            c->pageWindow = KinderNewMessageWindow(166.0f, 112.0f, -1.0f, 418.0f, 168.0f);
            KinPrPutPages(c, topic);
            c->readerStep = 2;
            break;
        case 2:
            AL_MsgWinUpdate(c->titleWindow);
            AL_MsgWinUpdate(c->pageWindow);
            if (!KinPrFinished(c->pageWindow)) break;
            c->readerCursor = 2;
            c->readerStep = 3;
            break;
        case 3: {
            int8_t& cursor = c->readerCursor;
            const int8_t before = cursor;
            if ((pressed & kKinPrLeft) != 0) {
                if (topic == 0) {
                    if (cursor == 2) cursor = 1;
                } else if (topic == kLast) {
                    if (cursor == 1 || cursor == 2) cursor = 0;
                } else if (cursor > 0) {
                    --cursor;
                }
            } else if ((pressed & kKinPrRight) != 0) {
                if (topic == kLast) {
                    if (cursor == 0 || cursor == 1) cursor = 2;
                } else if (cursor < 2) {
                    ++cursor;
                }
            }
            if (cursor != before) KinderCursorSound();
            if ((pressed & kKinPrConfirm) != 0) {
                if (cursor == 2) {
                    KinPrCloseReader(c);
                    KinderSound(kKinPrSoundConfirm);
                } else if (cursor == 1 && topic < kLast) {
                    KinPrMoveTopic(c, true);
                    c->readerStep = 4;
                    KinderSound(kKinPrSoundConfirm);
                } else if (cursor == 0 && topic > 0) {
                    KinPrMoveTopic(c, false);
                    c->readerStep = 4;
                    KinderSound(kKinPrSoundConfirm);
                }
            } else if ((pressed & kKinPrCancel) != 0) {
                if (cursor == 2) KinPrCloseReader(c);
                else cursor = 2;
                KinderSound(kKinPrSoundBack);
            }
            break;
        }
        case 4:
            KinPrFreeReaderParts(c);
            c->readerStep = 0;
            break;
        default: break;
    }
}

void KinderReadingStep(KinderReadingContext* c, uint32_t pressed) {
    KinPrStateStep(c);
    if (c->windowShown != 0 && c->window != nullptr) AL_MsgWinUpdate(c->window);
    KinderReadingMenuInput(c, pressed);
    KinderReadingListInput(c, pressed);
    KinderReadingReaderInput(c, pressed);
}

// ---- The room task ----

KinderReadingContext* KinderReadingContextOf(Task* room) {
    return static_cast<KinderReadingContext*>(KinderRoomContext(room, KinderReadingRoomDestructor));
}

void KinderReadingRoomExec(Task* room) {
    if (room == nullptr) return;
    if (auto* c = static_cast<KinderReadingContext*>(KinderRoomBegin(room, sizeof(KinderReadingContext), EmptyFunction,
                                                                     KinderReadingRoomDisplay,
                                                                     KinderReadingRoomDestructor, kKinPrSource)))
        c->task = room;
    if (KinderReadingContextOf(room) == nullptr) return;  // no memory for the context
    if (WorldFrozen()) return;
    KinderReadingStep(KinderReadingContextOf(room), AL_MenuPresses0());
}

void KinderReadingRoomDisplay(Task* room) {
    const KinderReadingContext* c = KinderReadingContextOf(room);
    if (c == nullptr) return;
    KinderDrawRoomTitle();
    if (c->windowShown != 0) KinderDrawMessageBand(c->window);
    if (c->readerClosed == 0) {
        KinPrDrawReaderFrame();
        if (c->titleWindow != nullptr) AL_MsgWinDraw(c->titleWindow);
        if (c->pageWindow != nullptr) AL_MsgWinDraw(c->pageWindow);
    }
}

void KinderReadingRoomDestructor(Task* room) {
    auto* c = reinterpret_cast<KinderReadingContext*>(room->userWork);
    if (c == nullptr) return;
    KinPrRelease(c);
    KinderRoomEnd(room, kKinPrSource);
}
