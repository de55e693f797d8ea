// Small pieces the kindergarten rooms share: the two camera functions that
// apply the kindergarten camera request, the door object of the hall and the
// corridor, queries and edits of a Pomu's record, and the animated room props.
#pragma once
#include <cstddef>
#include <cstdint>

struct Task;
struct CameraBlock;
struct CameraLayer;
struct VxObject;
struct VxMotion;

// ---- Tasks ----
// Ends a child task at its next step (its exec becomes FreeTask) and clears the
// pointer; nothing for null.
void KinderFreeTask(Task*& task);
// A room's first frame: with the room's context not yet made (no user work, or
// another destructor), makes a zeroed tagged block of `size` bytes as the
// room's user work and hooks the display passes and the destructor. The new
// block, or null when the context is made already or memory runs out (the
// room then stays as it was).
void* KinderRoomBegin(Task* room, size_t size, void (*display)(Task*), void (*display3)(Task*),
                      void (*destructor)(Task*), const char* source);
// The room's context: its user work while the destructor is the room's, else
// null.
void* KinderRoomContext(Task* room, void (*destructor)(Task*));
// Frees the room's context (a tagged block) and clears the user work.
void KinderRoomEnd(Task* room, const char* source);

// ---- Sounds ----
// A menu sound effect of the rooms, not placed in the world.
void KinderSound(int32_t effect);
// The menus' cursor sound, at most once a frame: timed on the stage frame
// counter for 50 frames.
constexpr int32_t kKinderSoundCursor = 0x8000;
void KinderCursorSound();

// ---- Cameras ----
// Copies a pending KinderCamera request into the layer's camera record and
// clears it: 0; with none pending, clears the request word: 1.
int32_t KinderApplyCameraRequest(CameraLayer* layer);
// A fixed room camera: the request as it was last applied.
void KinderCameraFixed(CameraBlock* block, CameraLayer* layer);
// The hall's: with no request pending, the eye's z moves a tenth of the way
// toward player 0's z + 40 (toward 40 while that z is 0 or below).
void KinderCameraHall(CameraBlock* block, CameraLayer* layer);
// The eye the layer's record holds (for tests and the rooms).
float KinderCameraZ(const CameraLayer* layer);

// ---- Doors ----
// A door's ObjectWork: action the initialised byte, nextAction the state
// (0 closed, 1 opening, 2 open, 3 closing), kind the model row, scale.x the
// frame (0 closed to 7 open).
enum KinderDoorState : uint8_t {
    kKinderDoorClosed = 0,
    kKinderDoorOpening = 1,
    kKinderDoorOpen = 2,
    kKinderDoorClosing = 3,
};
constexpr float kKinderDoorStep = 0.3f;
constexpr float kKinderDoorOpenFrame = 7.0f;
// The door model table's rows (the data module's door models). The hall's
// door and all six corridor doors are made with row 0; the other rows are
// data the rooms do not use.
constexpr int32_t kKinderDoorRowHall = 0;
constexpr int32_t kKinderDoorRows = 7;
// Makes a door as a child of the room; null when the room is null or memory
// runs out.
Task* KinderCreateDoor(Task* room, float x, float y, float z, int32_t angleY, int32_t row);
void KinderDoorExec(Task* door);
void KinderDoorDisplay(Task* door);
void KinderOpenDoor(Task* door);
void KinderCloseDoor(Task* door);
int32_t KinderDoorStateOf(const Task* door);
float KinderDoorFrame(const Task* door);

// A model posed by a motion: a row of the kindergarten's object tables.
struct KinderModelRow {
    VxObject* tree;
    VxMotion* motion;
};
// The door model table (null rows without the data module).
const KinderModelRow* KinderDoorModel(int32_t row);
// Draws a row's tree posed at the frame, or the plain built-in stand-in box
// when the row has no tree.
void KinderDrawModelRow(const KinderModelRow* row, float frame);

// ---- Pomu records ----
// The first illness (bytes 346-351, negative) is cured (set to 100); its
// index mapped 0-5 to 3, 0, 4, 2, 5, 1; -1 when none (or no record).
int32_t AL_CureFirstIllness(Task* pomu);
// The same index of the first illness without curing it.
int32_t AL_FindFirstIllness(const Task* pomu);
// An advice number among the holding ones (at random), -1 when none.
int32_t AL_PickAdvice(Task* pomu);
// Condition byte 343: 2-3 -> 1, 4-5 -> 2, 6 and above or negative -> 3, else 0.
int32_t AL_GetConditionLevel(Task* pomu);
// Stores the kindergarten mark (byte 132): 1, or 0 without a record.
int32_t AL_SetKinderMark(Task* pomu, int32_t value);
// Creates the first hatched Pomu (kind 2 or above) of the current garden's 24
// slots whose mark equals the key; its task or null.
Task* AL_CreatePomuByKinderMark(int32_t key);

// ---- Props ----
// The three-motion prop of the shop, the reading-room and health-room props
// and the reading room's swinging prop, each a child of its room.
Task* KinderCreateProp(Task* room);
Task* KinderCreateProp2(Task* room);
Task* KinderCreateProp3(Task* room);
Task* KinderCreateSwingProp(Task* room);
void KinderPropExec(Task* prop);
void KinderPropDisplay(Task* prop);
void KinderPropDestructor(Task* prop);
void KinderProp2Exec(Task* prop);
void KinderProp2Display(Task* prop);
void KinderProp3Exec(Task* prop);
void KinderProp3Display(Task* prop);
void KinderSwingPropExec(Task* prop);
void KinderSwingPropDisplay(Task* prop);

// A random-motion prop's work (the three-motion prop's user record; the
// others keep the same fields in their ObjectWork).
struct KinderPropState {
    int32_t state;  // 0 set-up, 1 to 4 the chosen motion
    int32_t motion;
    float frame;
    int32_t step;  // the sequence step
    int32_t hold;  // frames held
};
// One frame of a prop of kind 1 (three-motion), 2 (reading) or 3 (health):
// advances the frame and, when the motion ends, picks the next with r in
// [0, 1) from `random`. Returns 1 when a motion ended this frame.
int32_t KinderPropStep(int32_t kind, KinderPropState* state, float (*random)());
// The swinging prop's angle step: 0 resting (the counter counts down), 1
// rising, 2 falling; `random` picks the next rest (240 + 480 r frames).
struct KinderSwingState {
    int32_t state;
    int32_t angle;
    int32_t rest;
};
void KinderSwingStep(KinderSwingState* swing, float (*random)());

// ---- The front office's clerk and counter (asked by kinrooms)
// The clerk's motions 0 to 3 as (model tree, motion) rows, and the counter (a
// tree without a motion); null rows without the data module.
const KinderModelRow* KinderClerkModel(int32_t motion);
const KinderModelRow* KinderCounterModel();
// The classroom's props 0 to 3 (trees without motions).
const KinderModelRow* KinderClassPropModel(int32_t prop);
