// The card layer: the main save file built from the save record and read back,
// writes queued behind a waiting task, the on-screen access indicator and the
// card status that the sequence and the menus read (`SaveStatus`,
// src/kernel/sequence.h). Two slots keep the vocabulary of a memory card; on disk each
// save is one file under "./resource/gd_PC/SAVEDATA/" written through the port's
// save primitives (port/qtx_file.h), which never leave a half-written file.
#pragma once
#include <cstddef>
#include <cstdint>

struct Task;

constexpr size_t kSaveFileSize = 24576;
constexpr size_t kSaveFileWorkSize = 24608;
constexpr size_t kSaveRecordOffset = 10304;

// One slot: mount state, operation (0 none, 1 write, 2 read, 4 write queued),
// progress counters and the work buffer of its immediate operation.
struct CardSlot {
    int32_t mounted;
    int32_t operation;
    int32_t done;
    int32_t total;
    void* work;
    void* readDestination;
    int32_t readSize;
};
extern CardSlot CardSlots[2];

// Fills image (kSaveFileWorkSize bytes) with the save file of record: the comment
// in the text language, the zero icon block and the record at 10,304.
void BuildSaveFileImage(const uint8_t* record, uint8_t* image);

int32_t CardWriteSave(const uint8_t* data, const char* path, int32_t slot);          // 0 / -1
int32_t CardWriteSaveWithTask(const uint8_t* data, const char* path, int32_t slot);  // 0 queued / -1
int32_t CardReadSave(int32_t slot, const char* path, uint8_t* destination);          // 0 / -1
void CardCloseOperation(int32_t slot, int32_t failed);
void CardUnmountSlot(int32_t slot);
int32_t CardResetSlot(int32_t slot);  // always -1: the card is not ready to be reset
// Copies the slot's counters and mount state into out[2..4], zeroes out[0..1],
// clears the last card result and returns 0; -1 for a slot other than 0 and 1.
int32_t CardGetSlotStatus(int32_t* out, int32_t slot);
int32_t CardSetSlotsReady();
void CardIndicatorSetMode(uint8_t mode);
// Frees the indicator, writes every queued save at once (oldest first) and
// unmounts both slots.
void CardShutdown();
// Writes every queued save at once, oldest first (program shutdown).
void FlushQueuedSaves();
// Start-up: removes from the save folder the temporary files of save writes the
// process was killed in before their rename (nothing else in the folder goes).
void RemoveStaleSaveWrites();
size_t QueuedSaveCount();

// The access indicator task (level 0). Made once; null when none.
Task* StartCardIndicator();
extern Task* CardIndicatorTask;
void CardIndicatorExec(Task* task);

// What the indicator drew in its last display pass (frame probe for tests and
// the headless run): the text, its right edge and top, and the frame it was drawn.
struct CardIndicatorDraw {
    const char* text;  // null when nothing was drawn
    float right;
    float top;
    uint32_t textColour;
    uint32_t backingColour;
    uint32_t frame;
    uint32_t drawCount;
};
const CardIndicatorDraw& LastCardIndicatorDraw();

// The indicator's saving text in a text language (0-5).
const char* SavingText(int32_t language);

// Every variable of this module back to its start value (tests).
void ResetCardState();
