#include "src/pomu/stg_kinder/kinder_class.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/byte_order.h"
#include "port/qtx_datadll.h"
#include "port/shell_state.h"
#include "port/vx_math.h"
#include "port/vx_motionctl.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/save_record.h"
#include "src/kernel/task.h"
#include "src/kernel/text_surface.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_menu_draw.h"
#include "src/pomu/al_util.h"
#include "src/pomu/garden_input.h"
#include "src/pomu/garden_title.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_kinder/kinder_master.h"
#include "src/pomu/stg_kinder/kinder_screen.h"
#include "src/pomu/stg_kinder/kinder_text.h"
#include "src/pomu/stg_kinder/kinder_utils.h"
#include "src/pomu/stg_kinder/kinder_windows.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"

const int8_t KinderDayTable[kKinderDayTableSize] = {20, 0,  30, 5,  8, 20, 1,  12, 30, 3, 11,
                                                    20, 10, 2,  30, 6, 9,  20, 4,  7,  30};

KinderClass* KinderClassRecord = nullptr;

static_assert(kKinderClassBlockOffset == offsetof(GardenRecord, shopKinder) &&
                  kKinderClassBlockOffset + kKinderClassBlockSize <= offsetof(GardenRecord, shopValueA),
              "the class block lies in the garden's kindergarten bytes");

namespace {

constexpr const char* kKinClSource = "Pomu/stg_kinder/alg_kinder_class";
constexpr uint32_t kKinClUp = 0x10, kKinClDown = 0x20, kKinClLeft = 0x40, kKinClRight = 0x80;
constexpr uint32_t kKinClConfirm = 0x04, kKinClCancel = 0x02;
constexpr int32_t kKinClSoundConfirm = 4103;
constexpr int32_t kKinClSoundCancel = 4106;
constexpr int32_t kKinClSoundError = 0x8009;
constexpr int32_t kKinClSoundEnrol = 4101;
constexpr int32_t kKinClSoundLeave = 4138;
// The dialog's work: the hold flag while its counter runs, the closing flag.
constexpr uint16_t kKinClDialogHold = 0x200;
constexpr uint16_t kKinClDialogClosing = 0x100;

const char* const kKinClJingles[6] = {"pomu_k_sing_hero1.adx", "pomu_k_sing_hero2.adx", "pomu_k_sing_hero3.adx",
                                      "pomu_k_sing_dark1.adx", "pomu_k_sing_dark2.adx", "pomu_k_sing_dark3.adx"};
const int32_t kKinClMateMotions[13] = {311, 325, 340, 355, 349, 389, 387, 391, 92, 573, 289, 472, 88};
const VxVector kKinClMatePlaces[kKinderSeatCount] = {{-18, 0, 8}, {10, 0, 12}, {-7, 0, -6}, {-2, 0, 6}};

int32_t KinClPlayTime() { return byte_order::ReadLeS32(SaveGameData + save_offset::kTotalPlayTime); }

void KinClPomuFlags(Task* pomu, uint32_t clear, uint32_t set) {
    PomuWork* work = PomuWorkOf(pomu);
    if (work == nullptr) return;
    work->flags = (work->flags & ~clear) | set;
}

// The message bar's text: an index entry of set 0, or none (-1).
void KinClBar(int32_t entry) {
    KinderMessageBar* bar = KinderMessageBarRecord();
    if (bar == nullptr) return;
    bar->entries[0] = int16_t(entry);
    bar->sets[0] = 0;
    bar->count = 1;
    bar->current = entry < 0 ? 255 : 0;
    bar->change = 1;
    bar->prompt = 0;
}
void KinClBarOff() { KinClBar(-1); }

// Goes to a state whose way back is the return state.
void KinClSetStateReturn(KinderClass* k, int8_t state, int8_t returnState) {
    KinderClassSetState(state);
    k->previousState = -1;
    k->returnState = returnState;
}

void KinClBackToPrevious(KinderClass* k) {
    KinderClassSetState(k->previousState >= 0 ? k->previousState : k->returnState);
}

// ---- Templates of the class's windows (ours) ----

const KinderWindowRecord kKinClClassWindow = KinderRect(336, 104, -13, 0xFFF2683Bu, 272, 120, 0);
const KinderWindowRecord kKinClLessonBox = KinderRect(352, 148, -12, 0xFFF7B48Du, 240, 56, 0);
const KinderWindowRecord kKinClMenuWindow = KinderRect(336, 240, -13, 0xFFF2683Bu, 272, 152, 0);
const KinderWindowRecord kKinClOption = KinderRect(352, 256, -12, 0xFFF7B48Du, 240, 32, kKinderButtonBound);
const KinderWindowRecord kKinClListWindow = KinderRect(32, 0, -3, 0xFFF2683Bu, 208, 0, 0);

Task* KinClPlate(Task* parent, int32_t entry, const char* text, uint32_t normal, uint32_t selected,
                 const int8_t* cursor, uint8_t value, float x, float y, float depth, float scale, float maxWidth) {
    KinderPlateParams p{};
    p.flags = uint8_t(kPlateCentred | kPlateFit | (text != nullptr ? kPlateLiteral : 0) |
                      (cursor != nullptr ? kPlateCursor : 0));
    p.cursorValue = value;
    p.normalColor = normal;
    p.selectedColor = selected;
    p.entry = entry;
    p.cursor = cursor;
    p.x = x;
    p.y = y;
    p.depth = depth;
    p.scale = scale;
    p.maxWidth = maxWidth;
    p.text = text;
    return KinderCreatePlate(parent, &p);
}

void KinClBuildMenus(KinderClass* k, Task* task) {
    Task* window = KinderCreateWindow(task, &kKinClClassWindow, nullptr);
    const KinderWindowRecord& w = kKinClClassWindow;
    KinClPlate(window != nullptr ? window : task, 118, nullptr, 0xFFFFFFFFu, 0xFFFFFFFFu, nullptr, 0,
               w.x + w.width * 0.5f, w.y + 20.0f, w.depth + 0.1f, 1.0f, w.width - 16.0f);
    const KinderSelection lessonSel{0xFFF21C03u, nullptr};
    Task* box = KinderCreateButton(task, 0, &kKinClLessonBox, &lessonSel);
    const KinderWindowRecord& b = kKinClLessonBox;
    KinClPlate(box != nullptr ? box : task, KinderLessonNameEntry(k->lessonOfDay), nullptr, 0xFF000000u, 0xFF000000u,
               nullptr, 0, b.x + b.width * 0.5f, b.y + b.height * 0.5f, b.depth + 0.1f, 1.0f, b.width - 16.0f);
    KinderCreateWindow(task, &kKinClMenuWindow, nullptr);
    for (int32_t i = 0; i < 3; ++i) {
        KinderWindowRecord option = kKinClOption;
        option.y += float(i) * (option.height + 10.0f);
        const KinderSelection sel{0xFFF21C03u, &k->menuChoice};
        KinderCreateButton(task, i, &option, &sel);
        const char* literal = i < 2 ? nullptr : TextLanguage == 5 ? "ESCI" : "EXIT";
        KinClPlate(task, i == 0 ? 126 : 127, literal, 0xFF595959u, 0xFFFFFFFFu, &k->menuChoice, uint8_t(i),
                   option.x + option.width * 0.5f, option.y + option.height * 0.5f, option.depth + 0.02f, 1.0f,
                   option.width - 16.0f);
    }
}

// ---- Classmates ----

void KinClMateMotion(Task* pomu, uint16_t frames) {
    PomuWork* work = PomuWorkOf(pomu);
    if (work == nullptr || work->motion.table == nullptr) return;
    const int32_t pick = crt::FloatToInt(crt::Rand01() * 13.0f);
    BlendMotionControlFrames(&work->motion, kKinClMateMotions[std::clamp(pick, 0, 12)], frames);
}

void KinderClassmateExec(Task* task) {
    if (WorldFrozen() || task->objectWork == nullptr) return;
    uint32_t& timer = TaskSpareWord32(task, 0);
    if (timer > 0) --timer;
    if (timer == 0) {
        KinClMateMotion(reinterpret_cast<Task*>(task->spare[1]), 30);
        timer = uint32_t(crt::FloatToInt((crt::Rand01() * 40.0f + 60.0f) * 60.0f));
    }
}

void KinderClassmateDestructor(Task* task) {
    // A Pomu already freed (its callbacks read null) is left alone.
    auto* pomu = reinterpret_cast<Task*>(task->spare[1]);
    if (pomu != nullptr && pomu->exec != nullptr) FreeTask(pomu);
    task->spare[1] = 0;
}

Task* KinderClassmate(Task* classTask, int32_t seat) {
    Task* task = CreateChildTask(kTaskWorkObject, KinderClassmateExec, classTask);
    if (task == nullptr) return nullptr;
    task->destructor = KinderClassmateDestructor;
    const int32_t angle = crt::FloatToInt(crt::Rand01() * 16384.0f - 8192.0f);
    if (task->objectWork != nullptr) task->objectWork->ang.y = angle;
    Task* pomu = CreatePomu(nullptr, 0, nullptr, &kKinClMatePlaces[seat], angle);
    task->spare[1] = reinterpret_cast<uintptr_t>(pomu);
    KinClPomuFlags(pomu, 0x08 | 0x02 | 0x10 | 0x20 | 0x20000, 0);
    KinClMateMotion(pomu, 1);
    TaskSpareWord32(task, 0) = 0;
    return task;
}

// ---- The class step ----

void KinClJingles(KinderClass* k) {
    const int32_t status = GetBgmStatus();
    if (status != 0 && status != 5) {
        if (k->jingleCounter >= 0) k->jingleCounter = 0;
        return;
    }
    if (k->jingleCounter < 0) return;
    if (k->jingleCounter < 10) ++k->jingleCounter;
    if (k->jingleCounter == 10) {
        const int32_t pick = std::clamp(crt::FloatToInt(crt::Rand01() * 6.0f), 0, 5);
        PlayJingle(kKinClJingles[pick]);
        k->jingleCounter = 11;  // waits for the jingle to report playing
    }
}

void KinClOpenList(KinderClass* k) {
    k->listCursor = -1;
    k->list = KinderClassList(k->classTask, k->seats, k->studentCount, &k->listCursor);
}

void KinClMenu(KinderClass* k, uint32_t pressed) {
    if (k->wait > 0) {
        if (--k->wait == 0 && k->list == nullptr && k->studentCount > 0) KinClOpenList(k);
        return;
    }
    const bool down = (pressed & kKinClDown) != 0 && k->menuCursor < 2;
    const bool up = (pressed & kKinClUp) != 0 && k->menuCursor > 0;
    if (down || up) {
        k->menuCursor = int8_t(k->menuCursor + (down ? 1 : -1));
        k->menuChoice = k->menuCursor;
        KinClBar(k->menuCursor == 0 ? 66 : k->menuCursor == 1 ? 83 : 0);
        KinderCursorSound();
    }
    if ((pressed & kKinClCancel) != 0) {
        if (k->menuChoice == 2) {
            KinClBarOff();
            k->wait = 60;
            KinderSound(kKinClSoundLeave);
            KinderClassSetState(kKinderClassLeaving);
            return;
        }
        KinderSound(kKinClSoundCancel);
        KinClBar(0);
        k->menuCursor = k->menuChoice = 2;
        k->wait = 5;
    }
    if ((pressed & kKinClConfirm) == 0) return;
    if (k->menuChoice == 0) {
        const PomuData* candidate = PomuDataOf(k->candidate);
        int32_t level = 0;
        if (candidate == nullptr || candidate->kind == kPomuKindEgg) {
            KinClBar(121);
            KinderSound(kKinClSoundError);
        } else if (k->studentCount >= kKinderSeatCount) {
            k->dialog = KinderClassDialog(k->classTask, 81, nullptr, 2, &k->answer, 20);
            KinClBar(80);
            k->wait = 20;
            KinderSound(kKinClSoundCancel);
            KinderClassSetState(kKinderClassMessage);
        } else if (KinderKnowsLesson(PomuDataOf(k->candidate), k->lessonOfDay, &level) == 1) {
            k->dialog =
                KinderClassDialog(k->classTask, KinderClassKnownEntry(k->lessonOfDay), nullptr, 0, &k->answer, 20);
            KinClSetStateReturn(k, kKinderClassMessage, kKinderClassMenu);
            KinderSound(kKinClSoundError);
        } else {
            k->answer = 0;
            k->dialog = KinderClassDialog(k->classTask, 68, nullptr, 1, &k->answer, 20);
            KinderSound(kKinClSoundConfirm);
            KinderClassSetState(kKinderClassYesNo);
        }
    } else if (k->menuChoice == 1) {
        if (k->studentCount == 0) return;
        k->answer = 0;
        k->dialog = KinderClassDialog(k->classTask, 88, nullptr, 1, &k->answer, 20);
        KinderSound(kKinClSoundConfirm);
        KinderClassSetState(kKinderClassYesNo);
    } else {
        KinClBarOff();
        k->wait = 60;
        KinderSound(kKinClSoundLeave);
        KinderClassSetState(kKinderClassLeaving);
    }
}

void KinClCloseDialog(KinderClass* k) {
    if (k->dialog != nullptr) KinderClassCloseDialog(k->dialog);
    k->dialog = nullptr;
}

void KinClWriteSeat(KinderClass* k, int32_t s, uint8_t lesson, int32_t start, uint8_t flags) {
    k->block[kKinderClassBlockLessons + s] = lesson;
    byte_order::WriteLe32(k->block + kKinderClassBlockStarts + 4 * s, uint32_t(start));
    k->block[kKinderClassBlockFlags + s] = flags;
}

void KinClEnrol(KinderClass* k) {
    const int32_t s = k->studentCount;
    if (s >= kKinderSeatCount || k->candidate == nullptr) return;
    Task* pomu = k->candidate;
    KinClPomuFlags(pomu, 0x02 | 0x10 | 0x20 | 0x20000, 0x2000);
    int32_t level = 0;
    KinderKnowsLesson(PomuDataOf(pomu), k->lessonOfDay, &level);
    k->seats[s] = KinderSeat{k->lessonOfDay, level, 0, pomu};
    KinClWriteSeat(k, s, KinderLessonByte(k->lessonOfDay, level), KinClPlayTime(), 0);
    AL_SetKinderMark(pomu, s);
    ReleasePlayerCarriedObject(0, PlayerObjectWorks[0]);
    ++k->studentCount;
    // The block's count follows at once, so the store below saves a block
    // whose count covers the seat just written.
    k->block[kKinderClassBlockCount] = k->studentCount;
    k->candidate = nullptr;
    k->nextMessage = 85;
    KinderSound(kKinClSoundEnrol);
    AL_StoreGardenData();
    KinderFreeTask(k->list);
    k->wait = 20;
    KinClSetStateReturn(k, kKinderClassEnrolled, kKinderClassMenu);
}

void KinClGraduate(KinderClass* k, int32_t r) {
    KinderSeat& seat = k->seats[r];
    char* joined = KinderJoinMessageText(95, 0);
    char* text = nullptr;
    const char* lesson = KinderGetMessage(KinderLessonNameEntry(seat.kind), 0);
    if (joined == nullptr || KinderInsertText(joined, lesson != nullptr ? lesson : "", &text) == 0) {
        if (joined != nullptr) FreeTagged(joined, kKinderTextSource, __LINE__);
        k->listCursor = -1;
        k->wait = 20;
        KinderClassSetState(kKinderClassMenu);
        return;
    }
    k->dialog = KinderClassDialog(k->classTask, -1, text, 0, &k->answer, 20);
    FreeTagged(joined, kKinderTextSource, __LINE__);
    FreeTagged(text, kKinderTextSource, __LINE__);
    Task* pomu = seat.pomu;
    KinderLearnLesson(PomuDataOf(pomu), seat.kind, seat.level);
    AL_SetKinderMark(pomu, 255);
    AL_StoreGardenData();
    KinderSound(kKinClSoundEnrol);
    if (k->candidate != nullptr || AL_CarriedItemCategory >= 0) {
        KinClBar(135);
        if (pomu != nullptr) pomu->exec = FreeTask;
    } else {
        k->candidate = pomu;
    }
    const int32_t count = k->studentCount - 1;
    for (int32_t s = r; s < count; ++s) {
        k->seats[s] = k->seats[s + 1];
        const uint8_t* b = k->block;
        KinClWriteSeat(k, s, b[kKinderClassBlockLessons + s + 1],
                       byte_order::ReadLeS32(b + kKinderClassBlockStarts + 4 * (s + 1)),
                       b[kKinderClassBlockFlags + s + 1]);
        if (k->seats[s].pomu != nullptr) AL_SetKinderMark(k->seats[s].pomu, s);
    }
    k->seats[count] = KinderSeat{-1, -1, 0, nullptr};
    KinClWriteSeat(k, count, 255, 0, 0);
    k->studentCount = uint8_t(count);
    k->block[kKinderClassBlockCount] = uint8_t(count);
    KinderFreeTask(k->list);
    KinClSetStateReturn(k, kKinderClassMessage, kKinderClassMenu);
}

void KinClState(KinderClass* k, Task* task, uint32_t pressed) {
    if (k->state != kKinderClassLeaving && k->wait > 0 && k->state != kKinderClassMenu) {
        --k->wait;
        return;
    }
    switch (k->state) {
        case kKinderClassSetUp:
            KinderCreateMessageBar(task);
            KinClBuildMenus(k, task);
            KinClBar(65);
            k->wait = 20;
            KinderClassSetState(kKinderClassMenu);
            break;
        case kKinderClassMenu: KinClMenu(k, pressed); break;
        case kKinderClassMessage:
            if ((pressed & (kKinClConfirm | kKinClCancel)) == 0) break;
            k->wait = 20;
            KinClCloseDialog(k);
            KinClBarOff();
            if (k->previousState == kKinderClassChoose) KinClBar(91);
            KinClBackToPrevious(k);
            KinderSound(kKinClSoundConfirm);
            break;
        case kKinderClassYesNo:
            if ((pressed & kKinClLeft) != 0) {
                k->answer = 0;
                KinderCursorSound();
            }
            if ((pressed & kKinClRight) != 0) {
                k->answer = 1;
                KinderCursorSound();
            }
            if ((pressed & kKinClConfirm) != 0) {
                KinClCloseDialog(k);
                k->wait = 20;
                if (k->answer == 1) {
                    KinClBackToPrevious(k);
                    KinderSound(kKinClSoundCancel);
                } else if (k->menuChoice == 1) {
                    KinClBar(91);
                    KinderSound(kKinClSoundConfirm);
                    KinderClassSetState(kKinderClassChoose);
                } else {
                    KinClEnrol(k);
                }
            } else if ((pressed & kKinClCancel) != 0) {
                KinClCloseDialog(k);
                k->wait = 20;
                KinderSound(kKinClSoundCancel);
                KinClBackToPrevious(k);
            }
            break;
        case kKinderClassChoose:
            if ((pressed & kKinClUp) != 0 && k->listCursor > 0) {
                --k->listCursor;
                KinderCursorSound();
            }
            if ((pressed & kKinClDown) != 0 && k->listCursor < k->studentCount - 1) {
                ++k->listCursor;
                KinderCursorSound();
            }
            if ((pressed & kKinClConfirm) != 0) {
                if (k->listCursor < 0) {
                    k->listCursor = 0;
                } else {
                    KinClCloseDialog(k);
                    if (k->seats[k->listCursor].finished != 0) {
                        KinClGraduate(k, k->listCursor);
                    } else {
                        k->dialog = KinderClassDialog(k->classTask, 93, nullptr, 2, &k->answer, 20);
                        KinderSound(kKinClSoundError);
                        KinderClassSetState(kKinderClassMessage);
                    }
                }
            } else if ((pressed & kKinClCancel) != 0) {
                k->listCursor = -1;
                k->wait = 20;
                KinderSound(kKinClSoundCancel);
                KinderClassSetState(kKinderClassMenu);
            }
            break;
        case kKinderClassEnrolled:
            if (k->nextMessage != 85) break;
            k->dialog = KinderClassDialog(k->classTask, 85, nullptr, 0, &k->answer, 20);
            k->nextMessage = 0;
            k->wait = 20;
            KinClSetStateReturn(k, kKinderClassMessage, kKinderClassMenu);
            break;
        case kKinderClassLeaving:
            if (k->wait > 0) --k->wait;
            if (k->wait == 0 || (pressed & kKinClConfirm) != 0) {
                KinderGlobals.carriedCreature = k->candidate;
                k->candidate = nullptr;
                KinderClassSetState(kKinderClassLeft);
                k->leaving = 6;
                StopBgm();
                SetBgm("pomu_k_m.adx");
                PlayBgm();
                k->jingleCounter = -1;
            }
            break;
        default: break;
    }
}

void KinderClassStep(Task* task) {
    KinderClass* k = KinderClassRecord;
    if (k == nullptr || k->classTask != task) return;
    KinClJingles(k);
    if (WorldFrozen()) return;
    const int8_t before = k->state;
    KinClState(k, task, AL_MenuPresses0());
    if (!(before == kKinderClassLeaving && k->state == kKinderClassLeft)) k->leaving = 0;
}

void KinderClassDestructor(Task* task) {
    FreeTaskWhenChildless(task);
    KinderClass* k = KinderClassRecord;
    if (k == nullptr || k->classTask != task) return;
    if (k->candidate != nullptr) {
        KinderGlobals.carriedCreature = k->candidate;
        if (k->candidate->objectWork != nullptr && PlayerObjectWorks[0] != nullptr)
            k->candidate->objectWork->pos = PlayerObjectWorks[0]->pos;
    }
    if (k->block != nullptr) k->block[kKinderClassBlockCount] = k->studentCount;
    for (KinderSeat& seat : k->seats) {
        if (seat.pomu != nullptr && seat.pomu->exec != nullptr) seat.pomu->exec = FreeTask;
        seat.pomu = nullptr;
    }
    k->classTask = k->candidate = k->dialog = k->list = nullptr;
    for (Task*& mate : k->classmates) mate = nullptr;
    FreeTagged(k, kKinClSource, __LINE__);
    KinderClassRecord = nullptr;
    CameraReleaseLayer(CameraGetTopLayer(0), 0);
}

void KinderClassDisplay(Task*) { KinderDrawRoomTitle(); }

// The room's props (ours): a desk in front of each classmate's place.
void KinderClassPropsDisplay(Task*) {
    for (int32_t i = 0; i < kKinderSeatCount; ++i) {
        const KinderModelRow* row = KinderClassPropModel(i);
        if (row == nullptr) continue;
        vxPushMatrix();
        vxTranslate(vxCurrentMatrix(), kKinClMatePlaces[i].x, 0.0f, kKinClMatePlaces[i].z - 4.0f);
        KinderDrawModelRow(row, 0.0f);
        vxPopMatrix();
    }
}

// ---- Dialogs ----

void KinderClassDialogExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    if ((o->flags & kKinClDialogClosing) != 0) {
        if (o->spare > 0) --o->spare;
        if (o->spare == 5) {
            while (task->child != nullptr) FreeTask(task->child);
        }
        if (o->spare == 0) task->exec = FreeTask;
        return;
    }
    if ((o->flags & kKinClDialogHold) != 0) {
        if (o->spare > 0) --o->spare;
        if (o->spare == 0) o->flags &= uint16_t(~kKinClDialogHold);
    }
}

// ---- The student list ----

struct KinClListRecord {
    int32_t count;
    float x, y;
    float rowHeight;
    KinderSeat* seats;
    int8_t* cursor;
};

struct KinClRowRecord {
    int32_t row;
    float top;
    uint32_t phase;
    float amplitude;
    float scale;
};

void KinderClassListRowExec(Task* task) {
    if (WorldFrozen()) return;
    auto* r = reinterpret_cast<KinClRowRecord*>(task->userWork);
    auto* list = task->parent != nullptr ? reinterpret_cast<KinClListRecord*>(task->parent->userWork) : nullptr;
    if (r == nullptr || list == nullptr) return;
    const bool chosen = list->cursor != nullptr && *list->cursor == r->row;
    if (!chosen) {
        r->phase = 0;
        r->amplitude = 0.1f;
        r->scale = 1.0f;
        return;
    }
    r->phase += 8192;
    r->scale = 1.0f + vxSin(int32_t(r->phase & 0xFFFF)) * r->amplitude;
    r->amplitude *= 0.9f;
    if (r->amplitude < 0.01f) {
        r->amplitude = 0.0f;
        r->scale = 1.0f;
    }
}

void KinderClassListRowDisplay(Task* task) {
    auto* r = reinterpret_cast<KinClRowRecord*>(task->userWork);
    auto* list = task->parent != nullptr ? reinterpret_cast<KinClListRecord*>(task->parent->userWork) : nullptr;
    if (r == nullptr || list == nullptr || r->row >= list->count) return;
    const KinderSeat& seat = list->seats[r->row];
    const bool chosen = list->cursor != nullptr && *list->cursor == r->row;
    KinderBegin2DNoTexture();
    if (chosen) {
        const float half = 100.0f * r->scale;
        KinderDrawRect(0xF21C03C0u, 136.0f - half, 136.0f + half, r->top + 2.0f, r->top + 54.0f, -2.2f);
    }
    // The badge: finished lessons green, running ones grey.
    KinderDrawRect(seat.finished != 0 ? 0x2DB84BFFu : 0x8C8C8CFFu, 40.0f, 60.0f, r->top + 32.0f, r->top + 52.0f, -2.1f);
    const PomuData* data = PomuDataOf(seat.pomu);
    if (data != nullptr) AL_DrawText(-1, data->name, 66.0f, r->top + 32.0f, 22.0f, 22.0f, 0xFFFFFFFFu, 0);
}

void KinderClassListDestructor(Task* task) {
    FreeTaskWhenChildless(task);
    if (task->userWork != nullptr) FreeTagged(task->userWork, kKinClSource, __LINE__);
    task->userWork = nullptr;
}

void KinderClassListRowDestructor(Task* task) {
    FreeTaskWhenChildless(task);
    if (task->userWork != nullptr) FreeTagged(task->userWork, kKinClSource, __LINE__);
    task->userWork = nullptr;
}

void KinderClassListDisplay(Task*) {}

}  // namespace

// ---- Lessons ----

int32_t KinderLessonOfDay(int32_t clock) {
    const int64_t day = int64_t(uint32_t(clock)) / kKinderDayFrames;
    return KinderDayTable[day % kKinderDayTableSize];
}

int32_t KinderKnowsLesson(const PomuData* pomu, int32_t kind, int32_t* level) {
    if (level != nullptr) *level = 0;
    if (pomu == nullptr) return 0;
    const auto* b = reinterpret_cast<const uint8_t*>(pomu);
    if (kind >= 0 && kind <= 4) return (b[kKinderPomuLessonsA] >> kind) & 1;
    if (kind >= 5 && kind <= 14) {
        // Kinds 13 and 14 have no bit: never known.
        const uint32_t mask = kind <= 12 ? 1u << (kind - 5) : 0u;
        return (b[kKinderPomuLessonsD] & mask) != 0 ? 1 : 0;
    }
    if (kind == kKinderLessonGradedA || kind == kKinderLessonGradedB) {
        const uint8_t bits = b[kind == kKinderLessonGradedA ? kKinderPomuLessonsC : kKinderPomuLessonsB];
        for (int32_t n = 0; n < 5; ++n) {
            if ((bits & (1u << n)) == 0) {
                if (level != nullptr) *level = n;
                return 0;
            }
        }
        return 1;
    }
    return 0;
}

void KinderLearnLesson(PomuData* pomu, int32_t kind, int32_t level) {
    if (pomu == nullptr || kind < 0) return;
    auto* b = reinterpret_cast<uint8_t*>(pomu);
    const int32_t bit = std::clamp(level, 0, 7);
    if (kind == kKinderLessonGradedB) b[kKinderPomuLessonsB] = uint8_t(b[kKinderPomuLessonsB] | (1u << bit));
    else if (kind == kKinderLessonGradedA) b[kKinderPomuLessonsC] = uint8_t(b[kKinderPomuLessonsC] | (1u << bit));
    else if (kind >= 5 && kind <= 12) b[kKinderPomuLessonsD] = uint8_t(b[kKinderPomuLessonsD] | (1u << (kind - 5)));
    else if (kind <= 4) b[kKinderPomuLessonsA] = uint8_t(b[kKinderPomuLessonsA] | (1u << kind));
}

uint8_t KinderLessonByte(int32_t kind, int32_t level) {
    if (kind == kKinderLessonGradedA || kind == kKinderLessonGradedB) return uint8_t(kind + level);
    return uint8_t(kind);
}

void KinderLessonFromByte(uint8_t byte, int32_t* kind, int32_t* level) {
    if (byte < 20) {
        *kind = byte;
        *level = 0;
    } else {
        *kind = byte / 10 * 10;
        *level = byte % 10;
    }
}

int32_t KinderLessonNameEntry(int32_t kind) {
    if (kind == kKinderLessonGradedB) return 115;
    if (kind == kKinderLessonGradedA) return 114;
    return 99 + kind;
}

int32_t KinderClassKnownEntry(int32_t kind) {
    if (kind == kKinderLessonGradedA) return 78;
    if (kind == kKinderLessonGradedB) return 74;
    return kind <= 4 ? 72 : 76;
}

int32_t KinderClassBlockStudents(const uint8_t* block) {
    if (block == nullptr) return 0;
    return std::min<int32_t>(block[kKinderClassBlockCount], kKinderSeatCount);
}

bool KinderClassSeatFinished(uint8_t* block, int32_t seat, int32_t clock) {
    if ((block[kKinderClassBlockFlags + seat] & 1) != 0) return true;
    int32_t start = byte_order::ReadLeS32(block + kKinderClassBlockStarts + 4 * seat);
    if (start > clock) start = clock;
    if (int64_t(clock) - int64_t(start) > kKinderLessonFrames) {
        block[kKinderClassBlockFlags + seat] = uint8_t(block[kKinderClassBlockFlags + seat] | 1);
        return true;
    }
    return false;
}

// ---- The room ----

void KinderClassSetState(int8_t state) {
    if (KinderClassRecord == nullptr) return;
    KinderClassRecord->previousState = KinderClassRecord->state;
    KinderClassRecord->state = state;
}

Task* KinderClassSetUp(Task* room) {
    Task* task = CreateChildTask(kTaskWorkObject, KinderClassStep, room);
    if (task == nullptr) return nullptr;
    task->destructor = KinderClassDestructor;
    auto* table = static_cast<LandTable*>(QTX_GetDataDllSymbol(KinderRoomLand(kKinderRoomClass)));
    StartLandManager(table);
    KinderCamera = KinderCameraRequest{1, 0x31C7, 0.0f, 10.0f, 45.0f, 0, 0};
    CameraSetUserMode(0, CameraGetTopLayer(0) + 1, KinderCameraFixed);
    if (PlayerObjectWorks[0] != nullptr) PlayerObjectWorks[0]->pos.y = 100.0f;
    KinderSuspendPlayer();
    KinderSetRoomTitle(4, 0xF21C03FFu);
    auto* k = static_cast<KinderClass*>(CallocTagged(1, sizeof(KinderClass), kKinClSource, __LINE__));
    if (k == nullptr) {
        task->destructor = nullptr;
        FreeTask(task);
        return nullptr;
    }
    KinderClassRecord = k;
    k->candidate = KinderGlobals.carriedCreature;
    k->classTask = task;
    k->state = kKinderClassSetUp;
    k->previousState = -1;
    k->returnState = kKinderClassMenu;
    k->menuCursor = k->menuChoice = 0;
    k->listCursor = -1;
    GardenRecord* garden = AL_GetCurrentGarden();
    k->block = garden != nullptr ? reinterpret_cast<uint8_t*>(garden) + kKinderClassBlockOffset : nullptr;
    k->clock = KinClPlayTime();
    k->lessonOfDay = int8_t(KinderLessonOfDay(k->clock));
    k->studentCount = uint8_t(KinderClassBlockStudents(k->block));
    for (int32_t i = 0; i < kKinderSeatCount; ++i) {
        KinderSeat& seat = k->seats[i];
        seat = KinderSeat{-1, -1, 0, nullptr};
        if (i >= k->studentCount) continue;
        Task* pomu = AL_CreatePomuByKinderMark(i);
        if (pomu == nullptr) continue;
        KinClPomuFlags(pomu, 0x08 | 0x02 | 0x10 | 0x20 | 0x20000 | 0x200 | 0x80000, 0x2000);
        if (pomu->objectWork != nullptr) pomu->objectWork->pos = VxVector{0.0f, 100.0f, 0.0f};
        KinderLessonFromByte(k->block[kKinderClassBlockLessons + i], &seat.kind, &seat.level);
        seat.finished = KinderClassSeatFinished(k->block, i, k->clock) ? 1 : 0;
        seat.pomu = pomu;
    }
    for (int32_t i = 0; i < kKinderSeatCount; ++i) k->classmates[i] = KinderClassmate(task, i);
    AdxTaskWork* adx = GetAdxTaskWork();
    if (adx != nullptr && adx->musicHandle != 0) StopBgm();
    return task;
}

void KinderClassExec(Task* room) {
    if (room == nullptr || room->objectWork == nullptr) return;
    if (room->objectWork->action == 0) {
        room->objectWork->action = 1;
        room->display = KinderClassPropsDisplay;
        room->display3 = KinderClassDisplay;
        room->destructor = EmptyFunction;
        AL_ItemIconsShown = 0;
        PlayerInputEnabled = 1;  // the master turned input off for the change
        KinderClassSetUp(room);
    }
    if ((KinderClassRecord == nullptr || KinderClassRecord->leaving >= 5) &&
        (KinderGlobals.flags & KINDER_CHANGE_REQUESTED) == 0)
        KinderRequestRoom(1, 3);
}

// ---- Dialogs ----

int32_t KinderClassDialogHeight(int32_t kind, int32_t h) {
    const int32_t up8 = (h + 7) / 8 * 8;
    if (kind == 0) return h > 88 ? up8 + 16 : 112;
    if (kind == 1) return h > 64 ? up8 + 64 : 128;
    return (h + 112 + 63) / 64 * 64;
}

float KinderClassDialogTextTop(int32_t kind, float top, int32_t windowHeight, int32_t h) {
    const float half = float(windowHeight) * 0.5f;
    if (kind == 0) return top + half - float(h) * 0.5f;
    if (kind == 1) return windowHeight <= 128 ? top + half - float(h) + 16.0f : top + 16.0f;
    return top + 80.0f;
}

namespace {

// The height of the dialog's text plate (its text fitted to 336 pixels wide),
// measured on the kindergarten's measuring text so that no plate is made only
// to be read; without the measuring text a plate is made and freed.
int32_t KinClDialogTextHeight(Task* dialog, int32_t entry, const char* literal) {
    constexpr float kWidest = 336.0f;
    const TextSurface* surface = KinderMeasureText();
    if (surface == nullptr) {
        Task* measure = KinClPlate(dialog, entry, literal, 0xFF000000u, 0xFF000000u, nullptr, 0, 320.0f, 240.0f, -1.2f,
                                   1.0f, kWidest);
        const KinderPlate* m = KinderPlateOf(measure);
        const int32_t h = m != nullptr ? int32_t(m->height) : 0;
        if (measure != nullptr) FreeTask(measure);
        return h;
    }
    char* joined = literal == nullptr ? KinderJoinMessageText(entry, 0) : nullptr;
    const char* text = literal != nullptr ? literal : joined;
    uint16_t w = 0, h = 0;
    // A missing or empty chain makes no plate: no height.
    if (text != nullptr && (literal != nullptr || text[0] != 0)) MeasureText(text, surface, TextLanguage, &w, &h);
    if (joined != nullptr) FreeTagged(joined, kKinderTextSource, __LINE__);
    const float scale = kWidest > float(w) ? 1.0f : kWidest / float(w);
    return int32_t(float(h) * scale);
}

}  // namespace

Task* KinderClassDialog(Task* parent, int32_t entry, const char* literal, int32_t kind, int8_t* answer, int32_t value) {
    if (parent == nullptr) return nullptr;
    Task* dialog = CreateChildTask(kTaskWorkObject, KinderClassDialogExec, parent);
    if (dialog == nullptr) return nullptr;
    dialog->destructor = FreeTaskWhenChildless;
    const int32_t h = KinClDialogTextHeight(dialog, entry, literal);
    const int32_t windowHeight = KinderClassDialogHeight(kind, h);
    const float top = 240.0f - float(windowHeight / 2);
    const KinderWindowRecord panel = KinderRect(144.0f, top, -1.8f, 0, 352.0f, float(windowHeight), 0);
    KinderCreatePanel(dialog, kind, &panel);
    Task* plate =
        KinClPlate(dialog, entry, literal, 0xFF000000u, 0xFF000000u, nullptr, 0, 320.0f, 240.0f, -1.2f, 1.0f, 336.0f);
    if (KinderPlate* p = KinderPlateOf(plate); p != nullptr)
        p->y = KinderClassDialogTextTop(kind, top, windowHeight, h);
    const float buttonTop = top + float(windowHeight) - 48.0f;
    if (kind == 1) {
        KinderWindowRecord yes = KinderRect(168.0f, buttonTop, -1.7f, 0xFF0050A7u, 96.0f, 32.0f, kKinderButtonBound);
        KinderWindowRecord no = yes;
        no.x = 376.0f;
        const KinderSelection sel{0xFF3C8CFFu, answer};
        KinderCreateTextButton(0, &yes, &sel, dialog, TextLanguage == 5 ? "\x53\xCC" : "YES");
        KinderCreateTextButton(1, &no, &sel, dialog, "NO");
    } else if (kind == 2) {
        KinderWindowRecord ok = KinderRect(272.0f, buttonTop, -1.7f, 0xFF988E00u, 96.0f, 32.0f, kKinderButtonBound);
        const KinderSelection sel{0xFFD8C640u, answer};
        if (answer != nullptr) *answer = 0;
        KinderCreateTextButton(0, &ok, &sel, dialog, "OK");
    }
    if (dialog->objectWork != nullptr) {
        dialog->objectWork->flags = kKinClDialogHold;
        dialog->objectWork->spare = uint16_t(value);
    }
    return dialog;
}

void KinderClassCloseDialog(Task* dialog) {
    if (dialog == nullptr || dialog->objectWork == nullptr) return;
    dialog->objectWork->flags |= kKinClDialogClosing;
    dialog->objectWork->spare = 15;
}

Task* KinderClassList(Task* parent, KinderSeat* seats, int32_t count, int8_t* cursor) {
    if (parent == nullptr) return nullptr;
    Task* list = CreateChildTask(0, EmptyFunction, parent);
    if (list == nullptr) return nullptr;
    auto* r = static_cast<KinClListRecord*>(CallocTagged(1, sizeof(KinClListRecord), kKinClSource, __LINE__));
    if (r == nullptr) {
        FreeTask(list);
        return nullptr;
    }
    list->userWork = reinterpret_cast<TaskUserWork*>(r);
    list->destructor = KinderClassListDestructor;
    list->display3 = KinderClassListDisplay;
    r->count = std::clamp(count, 0, kKinderSeatCount);
    r->x = 32.0f;
    r->y = r->count == 4 ? 96.0f : 112.0f;
    r->rowHeight = 56.0f;
    r->seats = seats;
    r->cursor = cursor;
    KinderWindowRecord frame = kKinClListWindow;
    frame.y = r->y;
    frame.height = 40.0f + r->rowHeight * float(r->count);
    KinderCreateWindow(list, &frame, nullptr);
    KinClPlate(list, 120, nullptr, 0xFFFFFFFFu, 0xFFFFFFFFu, nullptr, 0, 136.0f, r->y + 16.0f, -2.0f, 1.0f, 192.0f);
    for (int32_t i = 0; i < r->count; ++i) {
        Task* row = CreateChildTask(0, KinderClassListRowExec, list);
        if (row == nullptr) continue;
        auto* rr = static_cast<KinClRowRecord*>(CallocTagged(1, sizeof(KinClRowRecord), kKinClSource, __LINE__));
        if (rr == nullptr) {
            FreeTask(row);
            continue;
        }
        row->userWork = reinterpret_cast<TaskUserWork*>(rr);
        row->destructor = KinderClassListRowDestructor;
        row->display3 = KinderClassListRowDisplay;
        rr->row = i;
        rr->top = r->y + 32.0f + r->rowHeight * float(i);
        rr->amplitude = 0.1f;
        rr->scale = 1.0f;
        KinClPlate(row, KinderLessonNameEntry(seats[i].kind), nullptr, 0xFFFFFFFFu, 0xFFFFFFFFu, nullptr, 0, 136.0f,
                   rr->top + 14.0f, -2.0f, 0.9f, 176.0f);
    }
    return list;
}
