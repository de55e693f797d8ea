// The kindergarten's health room (room kind 4). A three-row menu offers an
// examination of the carried Pomu (a greeting, then its first illness is
// cured and explained with a turning picture), its record (a three-page
// chart drawn beside a turning copy of the Pomu) and leaving for the
// corridor. Nothing is charged; the only change to a Pomu is the cure.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"

struct Task;
struct AL_MsgWin;

// The room's states (0 set-up to 11, waiting for the room switch).
enum KinderHeState : uint32_t {
    kKinderHeSetUp = 0,
    kKinderHeIdle = 1,
    kKinderHeMenu = 2,
    kKinderHeChartIntro = 3,
    kKinderHeChart = 4,
    kKinderHeExamine = 5,
    kKinderHeCured = 6,
    kKinderHePicture = 7,
    kKinderHeEgg = 8,
    kKinderHeItem = 9,
    kKinderHeLeaving = 10,
    kKinderHeDone = 11,
};

using KinderHeDrawFn = void (*)(Task*);

// The room's work (native layout; the room task's user work).
struct KinderHealthContext {
    uint32_t state;
    Task* task;                   // the room task
    Task* creature;               // the carried Pomu (KinderGlobals), or null
    int32_t advice;               // AL_PickAdvice at set-up, -1 none
    int32_t cured;                // the cured illness index 0 to 5
    uint8_t chartOpen;            // 1 while the chart is shown
    uint8_t chartPage;            // 0 to 2
    uint16_t chartFrame;          // grows by 16 a frame while the chart is open
    Task* chartCopy;              // the chart's private copy of the Pomu
    KinderHeDrawFn copyDisplay;   // the copy's display, taken from the task
    KinderHeDrawFn copyDisplay2;  // and its further display pass
    Task* examCopy;               // the examination copy on the bed
    uint8_t bouncing;             // 1 while the carried item bounces
    float bounceHeight;
    float bounceSpeed;
    float itemFrame;     // the fruit's shape frame
    uint8_t menuClosed;  // 1 once the menu is closed (or before it opens)
    int8_t menuCursor;   // -1 before the first step, then 0 to 2
    Task* menuWindow;
    Task* buttons[3];
    Task* plates[3];
    uint8_t* messages;  // "MsgAlKinderHe" (offsets in host order), or null
    uint32_t messagesSize;
    int32_t messageCount;  // entries counted at load
    Task* picture;         // the illness picture (a child task), or null
    uint8_t windowShown;   // 1 while the band behind the window is drawn
    AL_MsgWin* window;     // the room's message window
};

// The picture child task's work.
struct KinderHePicture {
    int32_t state;      // 0 panel, 1 growing, 2 counting down, 4 done
    int32_t illness;    // 0 to 5: the mesh shown
    int32_t countdown;  // frames left in state 2
    int32_t angleX, angleY;
    Task* panel;
    Task* plate;
};

// Sizes the room uses.
constexpr size_t kKinderHeCopyDataSize = 1244;  // the copy's data cleared before it is freed
constexpr int32_t kKinderHePictureFrames = 180;
constexpr uint32_t kKinderHePictureSkip = 0x406;
constexpr int32_t kKinderHeIllnessMeshes = 6;

// The bed and counter spot the examination copy and the item stand on.
constexpr float kKinderHeBedX = 0.343882f, kKinderHeBedY = 3.284631f, kKinderHeBedZ = -2.164542f;
constexpr int32_t kKinderHeBedAngle = 60985;

// Room exec of kind 4: makes the work on its first call, then steps it.
void KinderHealthRoomExec(Task* room);
void KinderHealthRoomDisplay(Task* room);
void KinderHealthRoomDisplay3(Task* room);
void KinderHealthRoomDestructor(Task* room);
// The work of a health-room task (null for any other task).
KinderHealthContext* KinderHealthContextOf(Task* room);

// One frame of the room: the state table, the menu, the chart and the bounce.
void KinderHealthStep(KinderHealthContext* context, uint32_t menuPressed, uint32_t padPressed);
// The menu's and the chart's input of one frame.
void KinderHealthMenuInput(KinderHealthContext* context, uint32_t menuPressed, uint32_t padPressed);
void KinderHealthChartInput(KinderHealthContext* context, uint32_t menuPressed, uint32_t padPressed);
// One frame of the item bounce.
void KinderHealthBounceStep(KinderHealthContext* context);

// The chart's texts that come from numbers: the rank line's message and
// value from the rank byte (-1 when empty), the advice message (-1 none).
struct KinderHeRankLine {
    int32_t message;
    int32_t value;  // the number put into its "%d", -1 none
};
KinderHeRankLine KinderHealthRankLine(int32_t rank);
int32_t KinderHealthAdviceMessage(int32_t advice);
// The text with its first `count` "%d" directives replaced by the values in
// order (any other '%' kept, a missing directive skipped), in an exact tagged
// block the caller frees with FreeTagged; null for no text or no memory.
char* KinderHealthFormatNumbers(const char* text, const int32_t* values, int32_t count);
// The medal position of bit i (0 to 9) of the medal word.
void KinderHealthMedalPosition(int32_t bit, float* x, float* y);
// The kind's branch: 1 for kinds 6, 9, ..., 21, 2 for kinds 7, 10, ..., 22,
// else 0 (also without a record).
int32_t AL_GetKindBranch(Task* pomu);

// The illness picture task.
Task* KinderHealthCreatePicture(Task* room, int32_t illness);
void KinderHealthPictureExec(Task* picture);
void KinderHealthPictureDisplay(Task* picture);
void KinderHealthPictureDestructor(Task* picture);
KinderHePicture* KinderHealthPictureOf(Task* picture);
