// The kindergarten's reading room (room kind 6, behind the corridor's door
// 0). A two-row menu offers reading or leaving; reading opens a scrolling
// list of 27 topics and a back entry; a chosen topic opens a reader with the
// topic's title, its pages and three buttons (previous topic, next topic,
// exit). The room charges nothing and changes no Pomu. Leaving asks the
// master for the corridor with argument 4.
#pragma once
#include <cstddef>
#include <cstdint>

struct Task;
struct AL_MsgWin;

// The room's states (0 to 8).
enum KinderReadingState : uint32_t {
    kKinderReadingSetUp = 0,
    kKinderReadingGreet = 1,
    kKinderReadingOpenMenu = 2,
    kKinderReadingMenu = 3,
    kKinderReadingOpenList = 4,
    kKinderReadingList = 5,
    kKinderReadingReader = 6,
    kKinderReadingLeave = 7,
    kKinderReadingDone = 8,
};

// The topic table: the title message of topics 0 to 26, then the back entry.
constexpr int32_t kKinderReadingTopics = 27;
constexpr int32_t kKinderReadingEntries = 28;
constexpr int32_t kKinderReadingBackEntry = 27;
extern const int16_t KinderReadingTitles[kKinderReadingEntries];
// The list shows five rows; the scroll runs 0 to 23.
constexpr int32_t kKinderReadingRows = 5;
constexpr int32_t kKinderReadingLastScroll = kKinderReadingEntries - kKinderReadingRows;
// Topic 20's pages end before this message.
constexpr int32_t kKinderReadingTopic20End = 90;

// Messages of the room file.
constexpr int32_t kKinderReadingMenuLabels = 183;  // 183, 184: read, leave
constexpr int32_t kKinderReadingMenuHelp = 185;    // 185, 186: the rows' descriptions
constexpr int32_t kKinderReadingGreeting = 187;    // 187, 188
constexpr int32_t kKinderReadingChoose = 189;

// The reader's "none" button cursor.
constexpr int8_t kKinderReadingNoButton = -1;  // 255 as a byte

struct KinderReadingContext {
    uint32_t state;
    Task* task;             // the room task
    uint8_t* messages;      // "MsgAlKinderPr" (offsets converted), or null
    uint32_t messagesSize;  // every lookup is bounded by the size and count
    int32_t messageCount;
    uint8_t windowShown;  // 1 while the room window is in use
    AL_MsgWin* window;    // the room window
    // The two-row menu.
    uint8_t menuClosed;
    int8_t menuCursor;  // -1 before the first step, then 0 or 1
    Task* menuWindow;
    Task* menuButtons[2];
    Task* menuPlates[2];
    // The topic list.
    uint8_t listClosed;
    int8_t listCursor;   // -1 before the first step, then 0 to 4
    uint8_t listScroll;  // 0 to 23
    uint8_t savedCursor;
    Task* listWindow;
    Task* listButtons[kKinderReadingRows];
    Task* listPlates[kKinderReadingRows];
    // The reader.
    uint8_t readerClosed;
    uint8_t readerStep;   // 0 to 4
    int8_t readerCursor;  // 0 to 2, kKinderReadingNoButton
    AL_MsgWin* titleWindow;
    AL_MsgWin* pageWindow;
    Task* buttonHolder;  // an empty child of the room: the reader's buttons hang from it
};

// Room exec of kind 6: makes the context on its first call, then steps it.
void KinderReadingRoomExec(Task* room);
void KinderReadingRoomDisplay(Task* room);
void KinderReadingRoomDestructor(Task* room);
// The context of a reading room task (null for anything else).
KinderReadingContext* KinderReadingContextOf(Task* room);

// One step of the room: the state table, then the room window and the open
// menu's, list's and reader's input from player 0's presses this frame.
void KinderReadingStep(KinderReadingContext* context, uint32_t pressed);
void KinderReadingMenuInput(KinderReadingContext* context, uint32_t pressed);
void KinderReadingListInput(KinderReadingContext* context, uint32_t pressed);
void KinderReadingReaderInput(KinderReadingContext* context, uint32_t pressed);

// The topic the list's cursor stands on (scroll + cursor, 27 the back entry).
int32_t KinderReadingEntry(const KinderReadingContext* context);
// The pages of a topic: the first page message and one past the last (the
// messages after its title up to the next title; topic 20 up to 90). 0 and 0
// for the back entry or a number outside the table.
void KinderReadingPages(int32_t topic, int32_t* first, int32_t* end);
// The reader's button labels in a text language (0 Japanese to 5 Italian).
const char* KinderReadingButtonLabel(int32_t language, int32_t button);
