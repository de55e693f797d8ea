#include "src/pomu/stg_kinder/kinder_front.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/crt.h"
#include "port/qtx_controller.h"
#include "port/shell_state.h"
#include "port/vx_math.h"
#include "port/vx_state.h"
#include "src/camera/camera.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/player/player_input.h"
#include "src/player/score.h"
#include "src/pomu/al_menu_draw.h"
#include "src/pomu/al_message.h"
#include "src/pomu/al_msgwin.h"
#include "src/pomu/al_util.h"
#include "src/pomu/garden_areas.h"
#include "src/pomu/garden_input.h"
#include "src/pomu/garden_title.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_kinder/kinder_master.h"
#include "src/pomu/stg_kinder/kinder_screen.h"
#include "src/pomu/stg_kinder/kinder_text.h"
#include "src/pomu/stg_kinder/kinder_utils.h"
#include "src/pomu/stg_kinder/kinder_windows.h"
#include "src/sound/sound.h"

const uint8_t KinderNameGrid[kKinderNameGridRows][kKinderNameGridColumns] = {
    {161, 170, 180, 190, 201, 206, 221, 227, 232, 238, 237, 160, 226, 243, 248, 252},
    {163, 172, 182, 192, 202, 209, 222, 95, 233, 95, 195, 162, 95, 244, 249, 253},
    {165, 174, 184, 194, 203, 212, 223, 229, 234, 241, 95, 164, 228, 95, 250, 95},
    {167, 176, 186, 197, 204, 215, 224, 95, 235, 95, 240, 166, 95, 246, 247, 95},
    {169, 178, 188, 199, 205, 218, 225, 231, 236, 242, 239, 168, 230, 251, 245, 95},
    {95, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
    {32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47},
    {48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63},
    {64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79},
    {80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95},
    {96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111},
    {112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127},
    {128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143},
    {144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159},
};

KinderFoCameraState KinderFoCamera = {18.0f, 0.0f, 0};

namespace {

constexpr const char* kKinFoSource = "Pomu/stg_kinder/alg_kinder_fo";
constexpr const char* kKinFoMessages = "MsgAlKinderFo";
constexpr const char* kKinFoNames = "MsgAlKinderFoName";
constexpr uint32_t kKinFoUp = 0x10, kKinFoDown = 0x20, kKinFoLeft = 0x40, kKinFoRight = 0x80;
constexpr uint32_t kKinFoConfirm = 0x04, kKinFoBack = 0x02;

bool KinFoWindowEmpty(const KinderFoContext* c) { return c->window == nullptr || c->window->itemCount < 1; }

void KinFoPutMessage(KinderFoContext* c, int32_t n) {
    KinderRoomPutMessage(c->window, c->messages, c->messagesSize, c->messageCount, n);
}

void KinFoWait(KinderFoContext* c) { KinderRoomPutWait(c->window); }

// The context's name as message text between the highlight escapes.
void KinFoNameText(const KinderFoContext* c, char* out, size_t capacity) {
    uint16_t codes[kKinderNameMax + 1];
    AL_NameToCodes(reinterpret_cast<const uint8_t*>(c->name), codes, kKinderNameMax);
    uint8_t bytes[64];
    AL_MsgEncode(bytes, codes, TextLanguage == 0 ? 1 : 0, sizeof bytes);
    const char* before = TextLanguage == 0 ? "\xFF\x11" : "\x0E\xFF\x11\x0F";
    const char* after = TextLanguage == 0 ? "\xFF\x10" : "\x0E\xFF\x10\x0F";
    std::snprintf(out, capacity, "%s%s%s", before, reinterpret_cast<const char*>(bytes), after);
}

void KinFoPutNameMessage(KinderFoContext* c, int32_t n) {
    if (c->window == nullptr) return;
    const char* text = KinderFoCountedMessage(c->messages, c->messagesSize, c->messageCount, n);
    if (text == nullptr) return;
    char name[80];
    KinFoNameText(c, name, sizeof name);
    char* message = KinderFoReplaceName(text, name);
    if (message == nullptr) return;
    AL_MsgFontColors[0] = 0xFFFFFFFFu;
    AL_MsgFontColors[1] = 0xFFFFFFu;
    AL_MsgWinPutMessage(c->window, message, TextLanguage == 0 ? 1 : 0);
    FreeTagged(message, kKinFoSource, __LINE__);
}

void KinFoCloseWindow(KinderFoContext* c) {
    if (c->window == nullptr) return;
    AL_MsgWinWaitButton2(c->window);
    AL_MsgWinQueue(c->window, kAL_MsgItemHide);
}

void KinFoCreateWindow(KinderFoContext* c) {
    AL_MsgWin* window = KinderNewMessageWindow(64.0f, 373.0f, -5.8f, 512.0f, 52.0f);
    if (window == nullptr) return;
    c->window = window;
    AL_MsgWinShow(window);
}

// The yes/no choice: two buttons and two plates bound to the answer byte.
const KinderWindowRecord kKinFoButtonTemplate = [] {
    KinderWindowRecord r{};
    r.x = 460.0f;
    r.depth = -4.8f;
    r.frameColor = 0xFF9E3FA8u;
    r.width = 130.0f;
    r.height = 30.0f;
    r.flags = kKinderButtonBound;
    return r;
}();

void KinFoAskYesNo(KinderFoContext* c) {
    c->answered = 0;
    c->answer = -1;
    for (int32_t i = 0; i < 2; ++i) {
        KinderWindowRecord button = kKinFoButtonTemplate;
        button.y = (i == 0 ? 183.0f : 216.0f) - 15.0f;
        const KinderSelection selection{0xFFEE6400u, &c->answer};
        c->buttons[i] = KinderCreateButton(c->task, i, &button, &selection);
        KinderPlateParams p{};
        p.set = 0;
        p.flags = kPlateCursor | kPlateCentred | kPlateLiteral;
        p.cursorValue = uint8_t(i);
        p.normalColor = 0xFF000000u;
        p.selectedColor = 0xFFFFFFFFu;
        p.cursor = &c->answer;
        p.x = 525.0f;
        p.y = i == 0 ? 183.0f : 216.0f;
        p.depth = -4.7f;
        p.scale = 1.0f;
        p.maxWidth = 121.0f;
        const char* text = KinderFoCountedMessage(c->messages, c->messagesSize, c->messageCount, 31 + i);
        p.text = text != nullptr ? text : "";
        c->plates[i] = KinderCreatePlate(c->task, &p);
    }
}

void KinFoCloseChoice(KinderFoContext* c) {
    for (int32_t i = 0; i < 2; ++i) {
        KinderFreeTask(c->buttons[i]);
        KinderFreeTask(c->plates[i]);
    }
}

// Copies proposed name n (at most seven bytes) into the context.
void KinFoPickName(KinderFoContext* c) {
    std::memset(c->name, 0, sizeof c->name);
    const int32_t n = crt::FloatToInt(crt::Rand01() * float(c->nameCount));
    const char* name = KinderFoCountedMessage(c->names, c->namesSize, c->nameCount, n);
    if (name != nullptr) std::strncpy(c->name, name, kKinderNameMax);
    c->name[kKinderNameMax] = 0;
}

bool KinFoIsEgg(Task* creature) { return AL_GetKindIconIndex(creature) == 0; }

// The clerk's motions: the blend step by (previous -> current), 0 keeps.
float KinFoBlendStep(int32_t from, int32_t to) {
    if (from == 0 && (to == 1 || to == 2)) return 0.2f;
    if (from == 1 && (to == 0 || to == 2)) return 0.2f;
    if (from == 2 && to == 0) return 0.2f;
    if (from == 2 && to == 3) return 0.1f;
    if (from == 3 && to == 0) return 0.05f;
    return 0.0f;
}

void KinFoClerkBlend(KinderFoContext* c, int8_t motion) {
    c->previousMotion = c->motion;
    c->previousFrame = c->motionFrame;
    c->blendWeight = 1.0f;
    c->blending = 1;
    c->motion = motion;
    c->motionFrame = motion == 3 ? 12.0f : 0.0f;
    c->loopBack = 0;
}

// A motion that runs forward to `high`, back to `low` and forward again.
void KinFoPingPong(KinderFoContext* c, float step, float low, float high) {
    if (c->loopBack == 0) {
        c->motionFrame += step;
        if (c->motionFrame >= high) c->loopBack = 1;
    } else {
        c->motionFrame -= step;
        if (c->motionFrame <= low) c->loopBack = 0;
    }
}

void KinFoAnimateClerk(KinderFoContext* c) {
    if (c->blending != 0) {
        c->blendWeight -= KinFoBlendStep(c->previousMotion, c->motion);
        if (c->blendWeight <= 0.0f) {
            c->blendWeight = 0.0f;
            c->blending = 0;
        }
    }
    if (c->state == kKinderFoShowName) {
        if (c->motion != 2) {
            KinFoClerkBlend(c, 2);
            return;
        }
        KinFoPingPong(c, 0.15f, 2.0f, 11.0f);
        return;
    }
    if (c->state == kKinderFoNameMessage) {
        if (c->motion != 3) {
            KinFoClerkBlend(c, 3);
            return;
        }
        KinFoPingPong(c, 0.1f, 12.0f, 14.0f);
        return;
    }
    switch (c->motion) {
        case 0:
            c->motionFrame += 0.15f;
            if (c->motionFrame >= 12.0f) {
                c->motionFrame = 0.0f;
                if (crt::Rand01() < 0.1f) KinFoClerkBlend(c, 1);
            }
            break;
        case 1:
            c->motionFrame += 0.12f;
            if (c->motionFrame >= 20.0f) KinFoClerkBlend(c, 0);
            break;
        case 2:
            c->motionFrame += 0.1f;
            if (c->motionFrame >= 19.0f) KinFoClerkBlend(c, 0);
            break;
        default: KinFoClerkBlend(c, 0); break;
    }
}

// The user camera: mode 1 with the eye at (0, 6, distance) and zero angles,
// given to the camera pass each frame.
void KinFoCameraFunction(CameraBlock*, CameraLayer* layer) {
    if (layer == nullptr) return;
    static_assert(sizeof(CameraWork) <= sizeof(CameraLayer::work), "the camera record fits the layer's work");
    auto* block = reinterpret_cast<CameraWork*>(layer->work);
    if (KinderFoCamera.started == 0) {
        *block = CameraWork{};
        block->resolveKind = 1;
        block->eye = VxVector{0.0f, 6.0f, 0.0f};
        KinderFoCamera.started = 1;
    }
    block->eye.z = KinderFoCamera.distance;
    block->distance = 40.0f;
    CameraWorkRecord = *block;
}

void KinFoStartCamera() {
    KinderFoCamera = {18.0f, 0.0f, 0};
    CameraSetUserMode(0, CameraGetTopLayer(0) + 1, KinFoCameraFunction);
}

void KinFoRelease(KinderFoContext* c) {
    KinderFreeMessageWindow(c->window);
    CameraReleaseLayer(CameraGetTopLayer(0), 0);
    StopLandManager();
    if (c->messages != nullptr) FreeFileAlloc(c->messages);
    if (c->names != nullptr) FreeFileAlloc(c->names);
    c->messages = c->names = nullptr;
    c->messageCount = c->nameCount = 0;
}

void KinFoSetUp(KinderFoContext* c) {
    AL_ItemIconsShown = 0;
    PlayerInputEnabled = 1;  // the master turned input off for the change
    c->messages = KinderLoadCountedMessages(kKinFoMessages, TextLanguage, &c->messagesSize, &c->messageCount);
    c->names = KinderLoadCountedMessages(kKinFoNames, TextLanguage == 0 ? 0 : 1, &c->namesSize, &c->nameCount);
    AL_StartAreaLand(KinderRoomLand(kKinderRoomFront));
    KinFoStartCamera();
    KinderSuspendPlayer();
    c->answered = 1;
    c->entryActive = 0;
    c->creature = KinderGlobals.carriedCreature;
    c->motion = 0;
    c->motionFrame = 0.0f;
    KinderSetRoomTitle(5, 0xBB17C4FFu);
    if (c->messages == nullptr) {
        // Nothing to say: the room closes at once (no window is opened).
        AL_Say("kindergarten: no %s: the front office closes\n", kKinFoMessages);
        c->state = kKinderFoLeave;
        return;
    }
    KinFoCreateWindow(c);
    c->state = kKinderFoGreet;
}

void KinFoGreet(KinderFoContext* c) {
    c->windowShown = 1;
    for (int32_t n = 0; n < 3; ++n) {
        KinFoPutMessage(c, n);
        KinFoWait(c);
    }
    PomuData* data = PomuDataOf(c->creature);
    if (c->creature == nullptr || data == nullptr) {
        KinFoPutMessage(c, 10);
        KinFoWait(c);
        c->state = kKinderFoCannot;
    } else if (KinFoIsEgg(c->creature)) {
        KinFoPutMessage(c, 9);
        KinFoWait(c);
        KinFoPutMessage(c, 10);
        KinFoWait(c);
        c->state = kKinderFoCannot;
    } else if (data->name[0] != 0) {
        KinFoPutMessage(c, 3);
        KinFoWait(c);
        KinFoPutMessage(c, 4);
        c->state = 2;
    } else {
        const bool child = AL_GetKindIconIndex(c->creature) == 1;
        KinFoPutMessage(c, child ? 5 : 7);
        KinFoWait(c);
        KinFoPutMessage(c, child ? 6 : 8);
        KinFoWait(c);
        c->state = kKinderFoPropose;
    }
}

// The retry question after a declined or empty name.
void KinFoTryAgain(KinderFoContext* c) {
    KinFoPutMessage(c, 29);
    KinFoWait(c);
    KinFoPutMessage(c, 18);
    c->state = kKinderFoAskAnother;
}

void KinFoStateStep(KinderFoContext* c) {
    const bool empty = KinFoWindowEmpty(c);
    switch (c->state) {
        case kKinderFoSetUp: KinFoSetUp(c); break;
        case kKinderFoGreet: KinFoGreet(c); break;
        case 2:
        case 7:
        case 9:
        case 11:
            if (empty) {
                KinFoAskYesNo(c);
                ++c->state;
            }
            break;
        case kKinderFoAskRename:
            if (c->answered != 0) c->state = c->answer == 1 ? kKinderFoDeclined : kKinderFoPropose;
            break;
        case kKinderFoPropose:
            if (!empty) break;
            if (c->nameCount < 1) {  // no names to propose: straight to the grid
                c->state = kKinderFoStartEntry;
                break;
            }
            KinFoPickName(c);
            KinFoPutMessage(c, 11);
            KinFoWait(c);
            KinFoPutMessage(c, 12);
            KinFoWait(c);
            c->state = kKinderFoShowName;
            break;
        case kKinderFoShowName:
            if (!empty) break;
            KinFoPutMessage(c, 13);
            KinFoWait(c);
            c->state = kKinderFoNameMessage;
            break;
        case kKinderFoNameMessage:
            if (!empty) break;
            KinFoPutNameMessage(c, 14);
            c->state = 7;
            break;
        case kKinderFoAskTake:
            if (c->answered == 0) break;
            if (c->answer != 1) {
                KinderFoApplyName(c);
                KinFoPutNameMessage(c, 15);
                KinFoWait(c);
                KinFoPutMessage(c, 16);
                KinFoWait(c);
                c->state = kKinderFoFarewell;
            } else {
                KinFoPutMessage(c, 17);
                KinFoWait(c);
                KinFoPutMessage(c, 18);
                c->state = kKinderFoAskAnother;
            }
            break;
        case 10:
            if (c->answered == 0) break;
            if (c->answer != 1) {
                KinFoPutMessage(c, 19);
                KinFoWait(c);
                c->state = kKinderFoPropose;
            } else {
                KinFoPutMessage(c, 20);
                c->state = 11;
            }
            break;
        case kKinderFoAskType:
            if (c->answered != 0) c->state = c->answer == 1 ? kKinderFoDeclined : kKinderFoStartEntry;
            break;
        case kKinderFoStartEntry:
            if (c->window != nullptr) AL_MsgWinQueue(c->window, kAL_MsgItemClear);
            KinderFoStartNameEntry(c);
            c->state = kKinderFoTyping;
            break;
        case kKinderFoTyping:
            if (c->entryResult == 1) {
                KinFoPutNameMessage(c, 21);
                KinFoAskYesNo(c);
                c->state = kKinderFoAskTyped;
            } else if (c->entryResult == 2) {
                KinFoTryAgain(c);
            }
            break;
        case kKinderFoAskTyped:
            if (c->answered == 0) break;
            if (c->answer != 1) {
                KinderFoApplyName(c);
                KinFoPutMessage(c, 22);
                KinFoWait(c);
                c->state = kKinderFoFarewell;
            } else {
                KinFoTryAgain(c);
            }
            break;
        case kKinderFoFarewell: {
            const int32_t r = crt::FloatToInt(crt::Rand01() * 3.0f);
            KinFoPutNameMessage(c, r == 1 ? 24 : r == 2 ? 25 : 23);
            KinFoWait(c);
            KinFoPutMessage(c, 26);
            KinFoCloseWindow(c);
            c->state = kKinderFoLeave;
            break;
        }
        case kKinderFoCannot:
            KinFoPutMessage(c, 27);
            KinFoWait(c);
            KinFoPutMessage(c, 28);
            KinFoCloseWindow(c);
            c->state = kKinderFoLeave;
            break;
        case kKinderFoDeclined:
            KinFoPutMessage(c, 29);
            KinFoWait(c);
            KinFoPutMessage(c, 30);
            KinFoCloseWindow(c);
            c->state = kKinderFoLeave;
            break;
        case kKinderFoLeave:
            if (!empty) break;
            KinderRequestRoom(1, 6);
            c->state = kKinderFoDone;
            break;
        default: break;
    }
}

// The texture word of the front office's model data that cycles through
// eight pictures (0x4000 + frame); the room's land data owns it.
uint16_t g_kinFoPictureWord = 0x4000;

}  // namespace

// ---- Message files ----

int32_t KinderFoFileCount(const uint8_t* file, size_t size) {
    if (file == nullptr) return 0;
    size_t first = size;  // no entry lies at or past the first text
    int32_t count = 0;
    for (size_t at = 0; at + 4 <= size && at + 4 <= first; at += 4) {
        uint32_t offset;
        std::memcpy(&offset, file + at, 4);
        if (offset == kAL_MsgTableEnd) break;
        if (offset < first) first = offset;
        ++count;
    }
    return count;
}

const char* KinderFoCountedMessage(const uint8_t* file, size_t size, int32_t count, int32_t n) {
    if (file == nullptr || n < 0 || n >= count) return nullptr;
    return AL_MsgTableEntry(file, size, n, true);
}

uint8_t* KinderLoadCountedMessages(const char* name, int32_t language, uint32_t* outSize, int32_t* outCount) {
    size_t size = 0;
    void* file = AL_MsgLoadFile(name, language, &size);
    *outSize = file != nullptr ? uint32_t(size) : 0;
    if (file != nullptr) AL_SwapMessageTable(file, size);
    auto* bytes = static_cast<uint8_t*>(file);
    *outCount = KinderFoFileCount(bytes, *outSize);
    return bytes;
}

void KinderRoomPutText(AL_MsgWin* window, const char* text) {
    if (window == nullptr || text == nullptr) return;
    AL_MsgFontColors[0] = 0xFFFFFFFFu;
    AL_MsgWinPutMessage(window, text, TextLanguage == 0 ? 1 : 0);
}

void KinderRoomPutMessage(AL_MsgWin* window, const uint8_t* file, size_t size, int32_t count, int32_t n) {
    if (window == nullptr) return;
    KinderRoomPutText(window, KinderFoCountedMessage(file, size, count, n));
}

void KinderRoomPutWait(AL_MsgWin* window) {
    if (window != nullptr) AL_MsgWinWaitButton(window);
}

const char* KinderFoFileMessage(const uint8_t* file, size_t size, int32_t n) {
    return KinderFoCountedMessage(file, size, KinderFoFileCount(file, size), n);
}

char* KinderFoReplaceName(const char* text, const char* insert) { return KinderReplaceDirective(text, "%s", insert); }

char* KinderReplaceDirective(const char* text, const char* directive, const char* insert) {
    if (text == nullptr) return nullptr;
    if (insert == nullptr) insert = "";
    if (directive == nullptr || directive[0] == 0) directive = "%s";
    const char* at = std::strstr(text, directive);
    const size_t length = std::strlen(text);
    const size_t directiveLength = std::strlen(directive);
    const size_t insertLength = at != nullptr ? std::strlen(insert) : 0;
    const size_t total = at != nullptr ? length - directiveLength + insertLength : length;
    auto* out = static_cast<char*>(AllocTagged(uint32_t(total + 1), kKinFoSource, __LINE__));
    if (out == nullptr) return nullptr;
    if (at == nullptr) {
        std::memcpy(out, text, length + 1);
        return out;
    }
    const size_t head = size_t(at - text);
    std::memcpy(out, text, head);
    std::memcpy(out + head, insert, insertLength);
    std::memcpy(out + head + insertLength, at + directiveLength, length - head - directiveLength + 1);
    return out;
}

// ---- Names ----

int32_t KinderFoVoicedCode(uint8_t previous, uint8_t mark) {
    if (mark == kKinderVoicingMark) {
        if (previous == 165) return 254;
        if (previous == 194) return 196;
        static const uint8_t kPlusOne[] = {170, 172, 174, 176, 178, 180, 182, 184, 186, 188,
                                           190, 192, 197, 199, 206, 209, 212, 215, 218};
        for (uint8_t code : kPlusOne)
            if (code == previous) return previous + 1;
        return -1;
    }
    if (mark == kKinderHalfVoicingMark) {
        static const uint8_t kPlusTwo[] = {206, 209, 212, 215, 218};
        for (uint8_t code : kPlusTwo)
            if (code == previous) return previous + 2;
    }
    return -1;
}

void KinderFoStartNameEntry(KinderFoContext* c) {
    std::memset(c->name, 0, sizeof c->name);
    const PomuData* data = PomuDataOf(c->creature);
    if (data != nullptr) std::memcpy(c->name, data->name, 7);
    c->name[kKinderNameMax] = 0;
    const auto length = int8_t(std::strlen(c->name));
    c->nameCursor = c->nameLength = length;
    c->buttonRow = 2;
    c->gridRow = 7;
    c->gridColumn = 16;
    c->gridBlink = c->nameBlink = 0;
    c->entryResult = 0;
    c->entryActive = 1;
}

void KinderFoApplyName(KinderFoContext* c) {
    PomuData* data = PomuDataOf(c->creature);
    if (data == nullptr) return;
    std::memset(data->name, 0, 7);
    std::memcpy(data->name, c->name, std::strlen(c->name));
    UnlockAchievement(2, QTXControllerManager::GetInstance()->preferredSlot);
}

void KinderFoYesNoInput(KinderFoContext* c, uint32_t pressed) {
    if (c->answered != 0) return;
    if (c->answer < 0) c->answer = 0;
    if ((pressed & kKinFoUp) != 0 && c->answer > 0) {
        --c->answer;
        KinderCursorSound();
    }
    if ((pressed & kKinFoDown) != 0 && c->answer < 1) {
        ++c->answer;
        KinderCursorSound();
    }
    if ((pressed & kKinFoConfirm) != 0) {
        KinFoCloseChoice(c);
        c->answered = 1;
        KinderSound(kKinderFoSoundConfirm);
    }
}

void KinderFoNameEntryInput(KinderFoContext* c, uint32_t pressed) {
    if (c->entryActive == 0) return;
    c->gridBlink = int16_t((c->gridBlink + 1) % 40);
    c->nameBlink = int16_t((c->nameBlink + 1) % 40);
    const bool side = c->gridColumn >= kKinderNameGridColumns;
    if ((pressed & kKinFoUp) != 0) {
        if (side) c->buttonRow = int16_t(c->buttonRow == 0 ? 2 : c->buttonRow - 1);
        else c->gridRow = int16_t(c->gridRow == 0 ? kKinderNameGridRows - 1 : c->gridRow - 1);
        c->gridBlink = 0;
        KinderCursorSound();
    }
    if ((pressed & kKinFoDown) != 0) {
        if (side) c->buttonRow = int16_t(c->buttonRow == 2 ? 0 : c->buttonRow + 1);
        else c->gridRow = int16_t(c->gridRow == kKinderNameGridRows - 1 ? 0 : c->gridRow + 1);
        c->gridBlink = 0;
        KinderCursorSound();
    }
    if ((pressed & kKinFoLeft) != 0) {
        c->gridColumn = int16_t(c->gridColumn == 0 ? 17 : c->gridColumn - 1);
        if (c->gridColumn == 16 && c->buttonRow != 0) c->gridColumn = 15;
        c->gridBlink = 0;
        KinderCursorSound();
    }
    if ((pressed & kKinFoRight) != 0) {
        c->gridColumn = int16_t(c->gridColumn == 17 ? 0 : c->gridColumn + 1);
        if (c->gridColumn == 17 && c->buttonRow != 0) c->gridColumn = 0;
        c->gridBlink = 0;
        KinderCursorSound();
    }
    const bool confirm = (pressed & kKinFoConfirm) != 0;
    if (confirm) {
        if (c->gridColumn >= kKinderNameGridColumns) {
            if (c->buttonRow == 1) {
                int32_t length = int32_t(std::strlen(c->name));
                while (length > 0 && uint8_t(c->name[length - 1]) == kKinderNameBlank) c->name[--length] = 0;
                c->nameLength = int8_t(length);
                if (c->nameCursor > c->nameLength) c->nameCursor = c->nameLength;
                c->entryResult = length == 0 ? 2 : 1;
                c->entryActive = 0;
            } else if (c->buttonRow == 2) {
                c->entryResult = 2;
                c->entryActive = 0;
            } else if (c->gridColumn == 16) {
                if (c->nameCursor > 0) --c->nameCursor;
                c->nameBlink = 0;
            } else {
                if (c->nameCursor < kKinderNameMax) {
                    ++c->nameCursor;
                    while (c->nameLength < c->nameCursor) c->name[c->nameLength++] = char(kKinderNameBlank);
                }
                c->nameBlink = 0;
            }
            KinderSound(kKinderFoSoundConfirm);
        } else {
            const uint8_t code = KinderNameGrid[c->gridRow][c->gridColumn];
            if (code == kKinderVoicingMark || code == kKinderHalfVoicingMark) {
                if (c->nameCursor > 0) {
                    const int32_t voiced = KinderFoVoicedCode(uint8_t(c->name[c->nameCursor - 1]), code);
                    if (voiced < 0) {
                        KinderSound(kKinderFoSoundError);
                    } else {
                        c->name[c->nameCursor - 1] = char(voiced);
                        KinderSound(kKinderFoSoundConfirm);
                    }
                } else {
                    KinderSound(kKinderFoSoundConfirm);
                }
            } else {
                if (c->nameCursor < kKinderNameMax) {
                    c->name[c->nameCursor++] = char(code);
                    if (c->nameLength < c->nameCursor) c->nameLength = c->nameCursor;
                }
                KinderSound(kKinderFoSoundConfirm);
            }
        }
    }
    if ((pressed & kKinFoBack) != 0 && !confirm) {
        if (c->nameCursor > 0) --c->nameCursor;
        if (c->nameLength < 1) {
            KinderSound(kKinderFoSoundError);
        } else {
            --c->nameLength;
            for (int32_t i = c->nameCursor; i < kKinderNameMax; ++i) c->name[i] = c->name[i + 1];
            c->name[kKinderNameMax] = 0;
            KinderSound(kKinderFoSoundBack);
        }
    }
}

// ---- Camera ----

void KinderFoCameraStep(uint32_t state) {
    const float target = state == kKinderFoShowName ? 14.0f : state == kKinderFoNameMessage ? 10.0f : 18.0f;
    const float difference = target - KinderFoCamera.distance;
    float step = 0.1f * std::sqrt(std::fabs(difference));
    if (difference < 0.0f) step = -step;
    const float previous = KinderFoCamera.previousStep;
    if (step > previous + 0.01f) step = previous + 0.01f;
    if (step < previous - 0.01f) step = previous - 0.01f;
    if (step > 0.5f) step = 0.5f;
    if (step < -0.5f) step = -0.5f;
    KinderFoCamera.previousStep = step;
    KinderFoCamera.distance += step;
}

// ---- The room ----

KinderFoContext* KinderFoContextOf(Task* room) {
    return static_cast<KinderFoContext*>(KinderRoomContext(room, KinderFoDestructor));
}

void KinderFoStep(KinderFoContext* c) {
    KinFoStateStep(c);
    KinderFoCameraStep(c->state);
    c->frame = uint8_t((c->frame + 1) % 8);
    g_kinFoPictureWord = uint16_t(0x4000 + c->frame);
    KinFoAnimateClerk(c);
    if (c->windowShown != 0 && c->window != nullptr) AL_MsgWinUpdate(c->window);
    const uint32_t pressed = AL_MenuPresses0();
    KinderFoYesNoInput(c, pressed);
    KinderFoNameEntryInput(c, pressed);
}

void KinderFoExec(Task* room) {
    if (room == nullptr) return;
    if (auto* c = static_cast<KinderFoContext*>(KinderRoomBegin(room, sizeof(KinderFoContext), KinderFoDisplay,
                                                                KinderFoDisplay3, KinderFoDestructor, kKinFoSource)))
        c->task = room;
    if (KinderFoContextOf(room) == nullptr) return;  // no memory for the context
    if (WorldFrozen()) return;
    KinderFoStep(KinderFoContextOf(room));
}

// ---- Drawing ----

namespace {

// The name-entry window's layout (screen units): the grid of 22-unit cells
// from (57, 76), the name from (433, 131) and the side buttons below it.
constexpr float kKinFoCell = 22.0f;
constexpr float kKinFoGridX = 57.0f, kKinFoGridY = 76.0f;
constexpr float kKinFoNameX = 433.0f, kKinFoNameY = 131.0f;
constexpr uint32_t kKinFoFrameColor = 0x5A1466FFu;  // RGBA
constexpr uint32_t kKinFoBackColor = 0xF4E6F8FFu;   // the tiled background
constexpr uint32_t kKinFoBandColors[2] = {0xD9B8E6FFu, 0xC79AD9FFu};
constexpr uint32_t kKinFoHighlight = 0xFF8C1EFFu;  // the grid cursor
constexpr uint32_t kKinFoButtonColor = 0x7A2A8CFFu;
constexpr uint32_t kKinFoButtonLit = 0xEE6400FFu;

struct KinFoButtonRect {
    float left, right, top, bottom;
};
// The side buttons: cursor left, cursor right, accept, cancel.
constexpr KinFoButtonRect kKinFoButtons[4] = {
    {433.0f, 503.0f, 176.0f, 206.0f},
    {517.0f, 587.0f, 176.0f, 206.0f},
    {433.0f, 587.0f, 226.0f, 266.0f},
    {433.0f, 587.0f, 286.0f, 326.0f},
};

void KinFoRect(uint32_t color, float left, float right, float top, float bottom, float depth) {
    KinderDrawRect(color, left, right, top, bottom, depth);
}

void KinFoDrawNameEntry(const KinderFoContext* c) {
    if (c->entryActive == 0) return;
    vxSetBlendFactors(4, 5, 1);
    KinderBegin2DNoTexture();
    // 1. The frame, then the background tiled 12 rows deep and 2 columns wide
    // (5 on a screen wider than 1.4 : 1).
    KinFoRect(kKinFoFrameColor, 40.0f, 600.0f, 60.0f, 420.0f, -1.0f);
    const float width = KinderScreenRight() - KinderScreenLeft();
    const int32_t columns = width / 480.0f > 1.4f ? 5 : 2;
    const float tileWidth = 552.0f / float(columns), tileHeight = 352.0f / 12.0f;
    for (int32_t row = 0; row < 12; ++row)
        for (int32_t column = 0; column < columns; ++column)
            KinFoRect(kKinFoBackColor, 44.0f + float(column) * tileWidth, 44.0f + float(column + 1) * tileWidth,
                      64.0f + float(row) * tileHeight, 64.0f + float(row + 1) * tileHeight, -1.0f);
    // 2. The 48 grid background rects: three bands of five rows, 16 columns.
    for (int32_t band = 0; band < 3; ++band)
        for (int32_t column = 0; column < kKinderNameGridColumns; ++column)
            KinFoRect(kKinFoBandColors[(band + column) & 1], kKinFoGridX + float(column) * kKinFoCell,
                      kKinFoGridX + float(column + 1) * kKinFoCell, kKinFoGridY + float(band * 5) * kKinFoCell,
                      kKinFoGridY + float(band * 5 + 5) * kKinFoCell, -1.0f);
    const bool blinkOn = c->gridBlink < 20;
    const bool side = c->gridColumn >= kKinderNameGridColumns;
    if (blinkOn && !side) {
        const float x = float(c->gridColumn) * kKinFoCell + kKinFoGridX;
        const float y = float(c->gridRow) * kKinFoCell + kKinFoGridY;
        KinFoRect(kKinFoHighlight, x, x + 21.0f, y, y + 21.0f, -1.0f);
    }
    // 3. The side buttons, highlighted where the cursor stands.
    for (int32_t b = 0; b < 4; ++b) {
        bool lit = false;
        if (side && b == 0) lit = c->gridColumn == 16 && c->buttonRow == 0;
        if (side && b == 1) lit = c->gridColumn == 17 && c->buttonRow == 0;
        if (side && b == 2) lit = c->buttonRow == 1;
        if (side && b == 3) lit = c->buttonRow == 2 && blinkOn;
        const KinFoButtonRect& r = kKinFoButtons[b];
        KinFoRect(lit ? kKinFoButtonLit : kKinFoButtonColor, r.left, r.right, r.top, r.bottom, -1.0f);
    }
    // 6. The name cursor.
    if (c->nameBlink < 20) {
        const float x = float(c->nameCursor) * kKinFoCell + 431.0f;
        KinFoRect(0xFFFFFFFFu, x, x + 4.0f, 130.0f, 156.0f, -1.0f);
    }
    // 4. The grid characters (the cell under the cursor yellow), 5. the name.
    for (int32_t row = 0; row < kKinderNameGridRows; ++row) {
        for (int32_t column = 0; column < kKinderNameGridColumns; ++column) {
            const uint8_t text[2] = {KinderNameGrid[row][column], 0};
            const bool under = !side && row == c->gridRow && column == c->gridColumn;
            AL_DrawText(-1, text, kKinFoGridX + float(column) * kKinFoCell, kKinFoGridY + float(row) * kKinFoCell,
                        kKinFoCell, kKinFoCell, under ? 0xFFFFFF00u : 0xFFFFFFFFu, 0);
        }
    }
    for (int32_t i = 0; i < kKinderNameMax && c->name[i] != 0; ++i) {
        const uint8_t text[2] = {uint8_t(c->name[i]), 0};
        AL_DrawText(-1, text, kKinFoNameX + float(i) * kKinFoCell, kKinFoNameY, kKinFoCell, kKinFoCell, 0xFFFFFFFFu, 0);
    }
}

void KinFoDrawModel(const KinderModelRow* row, float x, float y, float z, float frame) {
    if (row == nullptr) return;
    vxPushMatrix();
    vxTranslate(vxCurrentMatrix(), x, y, z);
    KinderDrawModelRow(row, frame);
    vxPopMatrix();
}

}  // namespace

void KinderFoDisplay(Task* room) {
    const KinderFoContext* c = KinderFoContextOf(room);
    if (c == nullptr) return;
    // While blending the current motion is drawn (the rows hold one motion each).
    KinFoDrawModel(KinderClerkModel(c->motion), 0.0f, 3.61f, -6.0f, c->motionFrame);
}

void KinderFoDisplay3(Task* room) {
    const KinderFoContext* c = KinderFoContextOf(room);
    if (c == nullptr) return;
    KinFoDrawModel(KinderCounterModel(), -2.8f, 3.6f, -3.17f, 0.0f);
    KinderDrawRoomTitle();
    if (c->windowShown != 0) KinderDrawMessageBand(c->window);
    KinFoDrawNameEntry(c);
}

void KinderFoDestructor(Task* room) {
    auto* c = reinterpret_cast<KinderFoContext*>(room->userWork);
    if (c == nullptr) return;
    KinFoRelease(c);
    KinderRoomEnd(room, kKinFoSource);
}
