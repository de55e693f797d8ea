// The creature's face: the eye and mouth expressions shown by swapping the
// texture ids inside the eye and mouth chunk models of its shape tree, the two
// eyelid angles the body drawing applies, and the automatic blink underneath.
// A timed expression falls back to the creature's resting eye and mouth.
#pragma once
#include <cstdint>

struct Task;
struct VxChunkModel;

constexpr int32_t kFaceEyeCount = 14;    // eyes 0 to 13
constexpr int32_t kFaceMouthCount = 13;  // mouths 0 to 12
constexpr int32_t kFaceVariantCount = 6;
// Eye texture by eye number, by eye variant (the normal eye of eyes 0, 9, 10)
// and the two mouth texture ids by mouth number.
extern const int16_t kFaceEyeTextures[kFaceEyeCount];
extern const int16_t kFaceVariantTextures[kFaceVariantCount];
extern const int16_t kFaceMouthTextures[kFaceMouthCount][2];

// Blink states.
constexpr int32_t kBlinkOpening = 0;
constexpr int32_t kBlinkClosing = 1;
constexpr int32_t kBlinkWaiting = 2;
constexpr int32_t kBlinkSuspended = 3;

// The shape-tree nodes holding the face models.
constexpr int32_t kFaceLeftEyeNode = 18;
constexpr int32_t kFaceRightEyeNode = 21;
constexpr int32_t kFaceMouthNode = 27;

void AL_FaceInit(Task* task);
void AL_FaceUpdate(Task* task);
// Sets the eye for `timer` frames (-1: until changed). An eye above 13 shows
// eye 0 (the garden save's bytes are not validated yet).
void AL_FaceSetEye(int32_t timer, int32_t eye, Task* task);
// Sets the mouth for `timer` frames (-1: until changed). A mouth above 12
// shows mouth 0.
void AL_FaceSetMouth(Task* task, int32_t timer, int32_t mouth);
void AL_FaceRestoreMouth(Task* task);
// The blink step of AL_FaceUpdate (eyelids, blink states).
void AL_FaceBlink(Task* task);
// Sets the first two texture-id chunks (type 8) of the model's polygon list to ids[0]
// and ids[1], keeping each chunk's top two flag bits. The walk stops at the
// end chunk, at a chunk type 32 to 63 and at the end of the data module's
// image when the list lies in it.
void AL_ChunkSetTextures(VxChunkModel* model, const int16_t ids[2]);
// The race's sign pop-in: scale x + 0.1 up to 1.0; scale y + 0.1 below 1.0,
// else + 0.005.
void AL_ScaleInStep(Task* task);
