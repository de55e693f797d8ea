// The book a reading creature holds: it opens, stays open on page frame 15,
// turns a page (frames 15 to 23 of its page motion) when asked, and closes
// and ends when asked. The creature keeps it in its effect-task member; the
// behaviour queue ends it when the behaviour changes.
#pragma once
#include <cstdint>

struct Task;
struct VxMotion;
struct VxObject;

// The book's states (its ObjectWork action byte).
enum AL_BookState : uint8_t {
    kBookOpening = 0,
    kBookOpen = 1,
    kBookTurning = 2,
    kBookClosing = 4,
};
constexpr float kBookOpenFrame = 15.0f;
constexpr float kBookLastFrame = 23.0f;

// Ends the creature's previous book (its exec becomes FreeTask) and creates a
// new one at the creature, held in the creature's effect-task member; null
// when there is no creature or memory is short.
Task* ALO_CreateBook(Task* creature);
void BookExecutor(Task* task);
void BookDisplay(Task* task);

// The book's model and page motion from the stage data; tests may put their
// own (null: the stage data's).
extern VxObject* AL_BookModelOverride;
extern VxMotion* AL_BookMotionOverride;
