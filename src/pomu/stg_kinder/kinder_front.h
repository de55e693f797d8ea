// The kindergarten's front office (room kind 8): a clerk behind a counter
// talks to the player in a message window, proposes names from a list and
// lets the player type a name of up to seven characters on a character grid;
// the chosen name goes into the carried Pomu's record. When the talk ends the
// room asks the master for the corridor with argument 6.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"

struct Task;
struct AL_MsgWin;

// The conversation state of the room (0 to 20). The values the tests and the
// demo aim at are named.
enum KinderFoState : uint32_t {
    kKinderFoSetUp = 0,
    kKinderFoGreet = 1,
    kKinderFoAskRename = 3,
    kKinderFoPropose = 4,
    kKinderFoShowName = 5,
    kKinderFoNameMessage = 6,
    kKinderFoAskTake = 8,
    kKinderFoAskAnother = 9,
    kKinderFoAskType = 12,
    kKinderFoStartEntry = 13,
    kKinderFoTyping = 14,
    kKinderFoAskTyped = 15,
    kKinderFoFarewell = 16,
    kKinderFoCannot = 17,
    kKinderFoDeclined = 18,
    kKinderFoLeave = 19,
    kKinderFoDone = 20,
};

struct KinderFoContext {
    Task* task;  // the room task
    uint32_t state;
    uint8_t frame;          // 0 to 7, one step a frame
    uint8_t blending;       // 1 while the clerk blends between two motions
    int8_t motion;          // the clerk's motion 0 to 3
    int8_t previousMotion;  // the motion blended from
    int16_t loopBack;       // 1 while a looping motion plays backward
    float blendWeight;      // 1.0 falling to 0
    float motionFrame;      // frame of the current motion
    float previousFrame;    // frame of the previous motion
    Task* creature;         // the Pomu the player carried in
    uint8_t* messages;      // "MsgAlKinderFo" (offsets converted), or null
    uint8_t* names;         // "MsgAlKinderFoName", or null
    int32_t nameCount;      // entries of the name list
    uint8_t answered;       // 1 when the yes/no choice is closed
    int8_t answer;          // 0 yes, 1 no; -1 before the first input
    Task* buttons[2];       // the answer buttons
    Task* plates[2];        // the answer plates
    uint8_t windowShown;    // 1 once the message window is in use
    AL_MsgWin* window;      // the message window
    char name[8];           // the name being chosen (name codes, 0-terminated)
    uint8_t entryActive;    // 1 while the grid takes input
    uint8_t entryResult;    // 1 accepted, 2 cancelled or empty
    int8_t nameCursor;      // 0 to 7
    int8_t nameLength;      // 0 to 7
    int16_t buttonRow;      // 0 to 2: the side buttons' row
    int16_t gridRow;        // 0 to 14
    int16_t gridColumn;     // 0 to 17 (16 and 17 the side buttons)
    int16_t gridBlink;      // 0 to 39
    int16_t nameBlink;      // 0 to 39
    // The sizes of the two loaded files (every lookup is bounded by them).
    uint32_t messagesSize;
    uint32_t namesSize;
    int32_t messageCount;  // entries of the message file, counted at load
};

// The character grid: 15 rows of 16 name codes; 95 is the blank.
constexpr int32_t kKinderNameGridRows = 15;
constexpr int32_t kKinderNameGridColumns = 16;
extern const uint8_t KinderNameGrid[kKinderNameGridRows][kKinderNameGridColumns];
static_assert(sizeof(KinderNameGrid) == 240, "the name grid is 240 bytes");

constexpr uint8_t kKinderNameBlank = 95;
constexpr uint8_t kKinderVoicingMark = 239;
constexpr uint8_t kKinderHalfVoicingMark = 240;
constexpr int32_t kKinderNameMax = 7;

// Sounds of the room.
constexpr int32_t kKinderFoSoundCursor = 0x8000;
constexpr int32_t kKinderFoSoundConfirm = 0x1007;
constexpr int32_t kKinderFoSoundBack = 0x100A;
constexpr int32_t kKinderFoSoundError = 0x8009;

// Room exec of kind 8: makes the context on its first call, then steps it.
void KinderFoExec(Task* room);
void KinderFoDisplay(Task* room);
void KinderFoDisplay3(Task* room);
void KinderFoDestructor(Task* room);
// The context of a front office room task (null for anything else).
KinderFoContext* KinderFoContextOf(Task* room);

// One conversation step (the state table), then the per-frame parts: camera,
// picture cycle, clerk, window, yes/no and name-entry input.
void KinderFoStep(KinderFoContext* context);
// The input of the open yes/no choice and of the name grid, from player 0's
// pressed buttons this frame.
void KinderFoYesNoInput(KinderFoContext* context, uint32_t pressed);
void KinderFoNameEntryInput(KinderFoContext* context, uint32_t pressed);
// Copies the Pomu's name into the context and opens the grid.
void KinderFoStartNameEntry(KinderFoContext* context);
// Writes the context's name into the creature's record (bytes 18 to 24) and
// queues achievement 2 for the owner account.
void KinderFoApplyName(KinderFoContext* context);

// The code a voicing mark (239) or half-voicing mark (240) makes of the
// character before the cursor, or -1 when that character has no such form.
int32_t KinderFoVoicedCode(uint8_t previous, uint8_t mark);

// Message n of a loaded message file of `size` bytes whose offsets are in
// host order, or null when n is not an entry or its text lies outside the
// file. The entries are counted inside the file (up to the 0xFFFFFFFF end).
const char* KinderFoFileMessage(const uint8_t* file, size_t size, int32_t n);
// As KinderFoFileMessage with the file's entries counted once at load
// (KinderFoFileCount), so that a lookup does not walk the table again.
const char* KinderFoCountedMessage(const uint8_t* file, size_t size, int32_t count, int32_t n);
int32_t KinderFoFileCount(const uint8_t* file, size_t size);
// Loads message file `name` of the language (AL_MsgLoadFile) with its offsets
// put in host order; its size and counted entries in the outs (0 and 0 when
// the file is missing). Free it with FreeFileAlloc.
uint8_t* KinderLoadCountedMessages(const char* name, int32_t language, uint32_t* outSize, int32_t* outCount);
// The kindergarten rooms' message window pair: message n of a room's file
// (offsets in host order, `count` entries) into its window, with Japanese
// glyphs in text language 0; and a wait for jump or action (0x406).
// KinderRoomPutText puts a given text (nothing for a null window or text).
void KinderRoomPutText(AL_MsgWin* window, const char* text);
void KinderRoomPutMessage(AL_MsgWin* window, const uint8_t* file, size_t size, int32_t count, int32_t n);
void KinderRoomPutWait(AL_MsgWin* window);
// Message `text` with its first "%s" replaced by `insert` (any other '%'
// kept as it is); a new block of the exact size (free with FreeMemory), or
// null when memory runs out. A text without "%s" is copied whole.
char* KinderFoReplaceName(const char* text, const char* insert);
// The same for the first occurrence of any directive ("%s", "%d", ...): only
// that directive is replaced, the rest of the text is copied as it stands.
char* KinderReplaceDirective(const char* text, const char* directive, const char* insert);

// The front office's camera: the distance the user camera keeps and the
// previous frame's step. `KinderFoCameraStep` moves the distance toward the
// state's target (14 in state 5, 10 in state 6, else 18).
struct KinderFoCameraState {
    float distance;
    float previousStep;
    int32_t started;  // 0 until the camera function has set its mode
};
extern KinderFoCameraState KinderFoCamera;
void KinderFoCameraStep(uint32_t state);
