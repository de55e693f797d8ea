// The event mode ("EVENT   ", kind 2): plays the queue of up to four events a
// story command hands it, one after the other. A scene event is loaded
// (event_load.h), shows its typed caption, then plays on the scene clock with
// its timeline (event_scene.h, event_timeline.h) until its last frame or the
// Start button; a movie event is played by the loader. When the queue is done
// the game is saved (after at least one second in the save state) and the
// story step advances; events 28 and 131 update the emblems instead, and the
// ending events 350, 360 and 361 end without a save.
//
// States of `EventState`: 0 load, 1 start, 2 caption, 3 play, 4 end, 5 restart,
// 7 save.
#pragma once
#include <cstdint>

#include "src/kernel/tint.h"

struct ModeDescriptor;
struct VxTexlist;
struct TextSurface;

// The events to play (a negative entry ends the queue), filled by the story
// command; the replay request of the read-error warning screen. The number of
// the event being played (the loader's result) is `CurrentEvent`, kept with
// the frame's tint step (src/kernel/tint.h).
extern int32_t EventQueue[4];
extern int32_t EventRestartRequest;

// The mode's descriptor and its three operations.
extern ModeDescriptor EventMode;
void EventInit();
void EventFree();
int32_t EventExec();  // 0 continue, 1 the queue is finished

// The mode's movie texture list ("forMovie"; null outside the mode or when it
// could not be made).
VxTexlist* EventMovieTexlist();

// The events drawn with side bars on windows wider than 4:3.
constexpr int kSideBarEventCount = 14;
extern const int16_t SideBarEventTable[kSideBarEventCount];
int32_t IsSideBarEvent(int32_t event);
// The black bars left and right of the 640 x 480 screen of a side-bar event on
// a wide window (nothing otherwise), and their width in screen units (0.0 when
// none are drawn).
float EventSideBarWidth(int32_t event, float windowWidth, float windowHeight);
void DrawEventSideBars();

// The scene events followed at once by a movie event.
struct FollowUpMovie {
    int16_t event;
    int16_t movie;
};
extern const FollowUpMovie FollowUpMovieTable[2];

// The typed caption shown before the scene.
// The caption buffer's entry of the current event (converted), or null.
const uint8_t* FindEventCaption();
// Takes the entry's first row timed -1 in the timeline's caption table: its
// text and, beside the -1, its x position. False when there is none.
bool StartEventCaption(const uint8_t* entry, const uint8_t* timeline);
// One frame of the caption; 1 when it has ended (7 frames after it was last
// shown), else 0.
int32_t StepEventCaption();
// What the caption shows now (at most 255 bytes), and whether one is running.
const char* EventCaptionText();
bool EventCaptionActive();
// Builds the visible part of a caption: the first `units` units of `text`
// (0x07 counts and is left out, 0x0A is one unit, anything else a two-byte
// character) into out (at most outSize - 1 bytes, terminated). Returns the
// number of units the text has in all (up to its terminating zero).
int32_t BuildCaptionText(const char* text, int32_t units, char* out, int32_t outSize);
constexpr int32_t kEventCaptionTextSize = 256;
constexpr int32_t kCaptionTypingSound = 0x801E;

// One line of the debug output, formatted as printf does (at most 511 bytes).
void EventSay(const char* format, ...) __attribute__((format(printf, 1, 2)));
