// The kindergarten's classroom (room kind 3). Each day of the kindergarten's
// calendar offers one lesson; the player enrols the carried Pomu in one of
// four seats, where it stays (in the garden save) while time passes. After
// 36,000 frames of play time the lesson is finished, and when the player
// takes the Pomu back the lesson is recorded in its data. Four classmates
// move about while the room plays random singing jingles.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"

struct Task;
struct PomuData;

// Lesson kinds: 0 to 12 single lessons, 20 and 30 graded lessons with levels
// 0 to 4. Kinds 13 and 14 have no storage and are never offered.
constexpr int32_t kKinderLessonGradedA = 20;
constexpr int32_t kKinderLessonGradedB = 30;
constexpr int32_t kKinderSeatCount = 4;
constexpr int32_t kKinderDayFrames = 108000;
constexpr int32_t kKinderLessonFrames = 36000;
constexpr int32_t kKinderDayTableSize = 21;
extern const int8_t KinderDayTable[kKinderDayTableSize];

// The class block: 25 bytes at offset 2,544 of the current garden buffer,
// read and written byte by byte (the start times are little-endian s32).
constexpr size_t kKinderClassBlockOffset = 2544;
constexpr size_t kKinderClassBlockLessons = 0;
constexpr size_t kKinderClassBlockStarts = 4;
constexpr size_t kKinderClassBlockCount = 20;
constexpr size_t kKinderClassBlockFlags = 21;
constexpr size_t kKinderClassBlockSize = 25;
static_assert(kKinderClassBlockFlags + kKinderSeatCount == kKinderClassBlockSize, "the seat flags end the block");
static_assert(kKinderClassBlockStarts + 4 * kKinderSeatCount == kKinderClassBlockCount, "the count follows the starts");

// Pomu record bytes the classroom reads.
constexpr size_t kKinderPomuLessonsB = 352;  // graded lesson 30
constexpr size_t kKinderPomuLessonsA = 353;  // single lessons 0 to 4
constexpr size_t kKinderPomuLessonsC = 354;  // graded lesson 20
constexpr size_t kKinderPomuLessonsD = 355;  // single lessons 5 to 12

struct KinderSeat {
    int32_t kind;  // lesson kind, -1 empty
    int32_t level;
    uint8_t finished;
    Task* pomu;  // the seated Pomu
};

// Class states.
enum KinderClassState : int8_t {
    kKinderClassSetUp = 0,
    kKinderClassMenu = 1,
    kKinderClassMessage = 2,
    kKinderClassYesNo = 3,
    kKinderClassChoose = 4,
    kKinderClassEnrolled = 5,
    kKinderClassIdle = 6,
    kKinderClassLeaving = 7,
    kKinderClassLeft = 8,
};

struct KinderClass {
    int8_t leaving;  // 0; 6 once the class is left
    int8_t state;
    int8_t previousState;  // -1 none
    int8_t returnState;    // taken when the previous state is -1
    int8_t menuCursor;     // 0 to 2
    int8_t menuChoice;     // the highlighted option (cursor byte of the option plates)
    int8_t lessonOfDay;
    int8_t answer;      // 0 yes, 1 no
    int8_t listCursor;  // -1 none
    uint16_t wait;
    int32_t clock;        // play time at set-up
    int32_t nextMessage;  // shown in state 5 (85 after an enrolment)
    KinderSeat seats[kKinderSeatCount];
    uint8_t studentCount;
    Task* classTask;
    Task* candidate;
    Task* dialog;
    Task* list;
    Task* classmates[kKinderSeatCount];
    uint8_t* block;        // the class block in the current garden
    int8_t jingleCounter;  // frames since the music stopped, -1 no jingles
};

// The open class (null while no classroom exists).
extern KinderClass* KinderClassRecord;

// Room exec of kind 3.
void KinderClassExec(Task* room);
// Builds the class task and the record; the class task, or null.
Task* KinderClassSetUp(Task* room);
void KinderClassSetState(int8_t state);

// The lesson of the day for a play-time clock.
int32_t KinderLessonOfDay(int32_t clock);
// 1 when the Pomu knows the lesson (for graded lessons: all five levels);
// *level is the first unlearnt level of a graded lesson, else 0.
int32_t KinderKnowsLesson(const PomuData* pomu, int32_t kind, int32_t* level);
void KinderLearnLesson(PomuData* pomu, int32_t kind, int32_t level);
// The lesson byte stored for a lesson and level, and back.
uint8_t KinderLessonByte(int32_t kind, int32_t level);
void KinderLessonFromByte(uint8_t byte, int32_t* kind, int32_t* level);
// The index entry that names a lesson kind.
int32_t KinderLessonNameEntry(int32_t kind);

// The index entry of the dialog that says a lesson is known: 72 for kinds 0
// to 4, 76 for 5 to 14, 74 for 30, 78 for 20.
int32_t KinderClassKnownEntry(int32_t kind);

// The class block's student count as the room uses it (at most 4).
int32_t KinderClassBlockStudents(const uint8_t* block);
// Whether a seat's lesson is finished at `clock` (its flag bit 0, or more
// than 36,000 frames since its start; a start later than the clock counts
// as the clock). Sets the flag bit when the time has run out.
bool KinderClassSeatFinished(uint8_t* block, int32_t seat, int32_t clock);

// Dialogs: kind 0 no button, 1 YES/NO, 2 OK. The window height for a text
// of height h, and the text's top edge inside a window of height H whose top
// is `top`.
int32_t KinderClassDialogHeight(int32_t kind, int32_t h);
float KinderClassDialogTextTop(int32_t kind, float top, int32_t windowHeight, int32_t h);
Task* KinderClassDialog(Task* parent, int32_t entry, const char* literal, int32_t kind, int8_t* answer, int32_t value);
void KinderClassCloseDialog(Task* dialog);
Task* KinderClassList(Task* parent, KinderSeat* seats, int32_t count, int8_t* cursor);
