// Motions: keyed animation of a VxObject tree, the evaluation slots and key
// interpolation, the node evaluation and transform, and the tree walks that
// draw a tree posed by one motion, by two blended motions, and with vertex
// morphing from a shape motion.
//
// A motion's node data holds, per animated node in tree-walk order, n key-array
// pointers followed by n u32 key counts; a null pointer or a count of 0 means
// the node has no keys for that track. The tracks of a record are consumed in
// this order, each only when its type flag is set: position, rotation (angles,
// or a quaternion when the angle flag is clear), scale; in a shape motion the
// vertex shape, then the normal shape.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "port/vx_object.h"

// Track flags of VxMotion::type.
enum : uint16_t {
    kVxMotionPosition = 0x0001,
    kVxMotionAngles = 0x0002,
    kVxMotionScale = 0x0004,
    kVxMotionVertexShape = 0x0010,
    kVxMotionNormalShape = 0x0020,
    kVxMotionQuaternion = 0x2000,
};

// 12 bytes.
struct VxMotion {
    Ref32<void> nodeData;
    uint32_t frameCount;
    uint16_t type;
    uint16_t trackInfo;  // bits 0-5 and 8-15: tracks per node; bits 6-7: interpolation mode
};
static_assert(sizeof(VxMotion) == 12, "VxMotion is 12 bytes");

// Same header as VxMotion, with the shape track flags.
struct VxShapeMotion {
    Ref32<void> nodeData;
    uint32_t frameCount;
    uint16_t type;
    uint16_t trackInfo;
};
static_assert(sizeof(VxShapeMotion) == 12, "VxShapeMotion is 12 bytes");

// Keys. Every key starts with its frame; keys are sorted by frame.
struct VxVectorKey {
    uint32_t frame;
    float x, y, z;
};
static_assert(sizeof(VxVectorKey) == 16, "vector key is 16 bytes");
struct VxAngle3Key {
    uint32_t frame;
    int32_t x, y, z;
};
static_assert(sizeof(VxAngle3Key) == 16, "angle key is 16 bytes");
struct VxQuaternionKey {
    uint32_t frame;
    float w, x, y, z;
};
static_assert(sizeof(VxQuaternionKey) == 20, "quaternion key is 20 bytes");
struct VxAngleKey {
    uint32_t frame;
    int32_t angle;
};
static_assert(sizeof(VxAngleKey) == 8, "scalar angle key is 8 bytes");
struct VxShapeKey {
    uint32_t frame;
    Ref32<float> vertices;  // x, y, z per vertex of the node's model, in chunk order
};
static_assert(sizeof(VxShapeKey) == 8, "shape key is 8 bytes");

// A quaternion as the motion data holds it: w, x, y, z.
struct VxMotionQuat {
    float w, x, y, z;
};

// Key interpolators: (keys, count, frame, out).
using VxVectorKeyEval = void (*)(const void* keys, uint32_t count, float frame, VxVector* out);
using VxAngle3KeyEval = void (*)(const void* keys, uint32_t count, float frame, VxAngle3* out);
using VxAngleKeyEval = void (*)(const void* keys, uint32_t count, float frame, int32_t* out);
// Track readers through the current slot: 1 when the node has keys (out
// written), 0 otherwise; each moves the slot to the next track either way.
using VxVectorTrackEval = int (*)(VxVector* out);
using VxAngle3TrackEval = int (*)(VxAngle3* out);
using VxQuaternionTrackEval = int (*)(VxMotionQuat* out);

struct VxMotionSlot {
    uint8_t* nodeCursor;     // the current node's record
    uint32_t pointerSize;    // n x 4
    uint32_t stride;         // n x 8
    Ref32<void>* keyArrays;  // the current node's n key-array pointers (32-bit words of the node data)
    uint32_t* keyCounts;     // the current node's n counts
    float frame;
    uint32_t frameCount;
    int32_t trackIndex;
    uint16_t type;
    VxVectorKeyEval vectorEval;
    VxAngle3KeyEval angleEval;
    VxAngleKeyEval singleAngleEval;
    VxVectorTrackEval positionTrack;
    VxAngle3TrackEval angleTrack;
    VxVectorTrackEval scaleTrack;
    VxQuaternionTrackEval quaternionTrack;
};

extern VxMotionSlot vxMainMotionSlot;
extern VxMotionSlot vxSecondMotionSlot;
extern VxMotionSlot vxMainShapeSlot;
extern VxMotionSlot vxSecondShapeSlot;
extern VxMotionSlot* vxCurrentMotionSlot;  // the slot vxSetMotion and the node evaluation use
// The rotation-key sampler a slot takes when a motion is loaded into it: [0]
// for every slot but the second motion slot, [1] for the second. Both hold the
// standard sampler (vxEvalAngle3Keys) until a caller installs its own around
// its draws (null also means the standard one).
extern VxAngle3KeyEval MotionRotationSamplers[2];
// The motion draw's special byte: 1 while a caller wants a motion draw treated
// specially (a few cut-scene entities set it around their draw); 0 otherwise.
// Set and put back by its callers; no drawer of this layer reads it.
extern uint8_t VxMotionSpecialByte;

// ---- Key interpolation ----
// Fills the current slot (null = a motion without tracks). Interpolation mode
// 0 linear, 1 Catmull-Rom, 2 two-component linear; 3 is taken as 0.
void vxLoadMotionSlot(const VxMotion* motion, float frame);
// Fills the current shape slot's cursor, sizes, frame and type; no evaluators.
void vxSetShapeMotion(const VxShapeMotion* motion, float frame);
void vxLoadShapeSlot(VxMotionSlot* slot, const VxShapeMotion* motion, float frame);
// Finds the keys around frame: current, next (wrapping to key 0 after the
// last) and the fraction t. False when there are no keys (null or count 0).
bool vxFindMotionKeys(const void* keys, uint32_t keySize, uint32_t count, float frame, const void** current,
                      const void** next, float* t);
void vxEvalVectorKeysLinear(const void* keys, uint32_t count, float frame, VxVector* out);
void vxEvalVectorKeysSpline(const void* keys, uint32_t count, float frame, VxVector* out);
void vxEvalVector2KeysLinear(const void* keys, uint32_t count, float frame, VxVector* out);
void vxEvalAngleKeys(const void* keys, uint32_t count, float frame, int32_t* out);
void vxEvalAngle3Keys(const void* keys, uint32_t count, float frame, VxAngle3* out);
void vxEvalQuaternionKeys(const void* keys, uint32_t count, float frame, VxMotionQuat* out);
// out = normalise((1 - t) b + t a) when a . b > 0, else normalise((1 - t) b - t a).
void vxQuaternionNlerp(const VxMotionQuat* a, const VxMotionQuat* b, VxMotionQuat* out, float t);

// ---- Motion evaluation ----
void vxSetMotion(const VxMotion* motion, float frame);
int vxEvalVectorTrack(VxVector* out);
int vxEvalAngleTrack(VxAngle3* out);
int vxEvalQuaternionTrack(VxMotionQuat* out);
int vxEvalScalarTrack(int32_t* out);
// Rotation codes.
enum : int32_t { kVxRotateZYX = 0, kVxRotateYXZ = 1, kVxRotateQuat = 2 };
int32_t vxEvalMotionNode(const VxObject* node, VxAngle3* angles, VxMotionQuat* quat, VxVector* pos, VxVector* scale);
void vxMotionNodeTransform(const VxObject* node);
// Quaternion of three angles in the given order (code 0: Z then Y then X).
void vxAnglesToQuaternion(const VxAngle3* angles, int32_t code, VxMotionQuat* out);

// ---- Tree walks ----
struct VxMotionBlend {
    const VxMotion* motionA;
    const VxMotion* motionB;
    float frameA;
    float frameB;
};
struct VxShapeMotionBlend {
    const VxShapeMotion* shapeA;
    const VxShapeMotion* shapeB;
    float frameA;
    float frameB;
};

void vxSetMotionModelCallback(VxModelCallback callback);
void vxDrawMotionTree(VxObject* node);
void vxDrawMotion(const VxMotion* motion, VxObject* object, float frame);
void vxDrawMotionDirect(const VxMotion* motion, VxObject* object, float frame);
void vxDrawMotionBlend(const VxMotionBlend* blend, VxObject* object, float ratio, VxModelCallback callback);
void vxDrawMotionBlendTree(VxObject* node);
void vxDrawMotionBlendPalette(const VxMotionBlend* blend, VxObject* object, float ratio);
// One motion through the matrix-palette batch of mesh models: the palette node
// hook per node, each model added to the batch, a flush when models remain.
void vxDrawMotionPalette(const VxMotion* motion, VxObject* object, float frame);
void vxDrawShapeMotion(const VxMotion* motion, const VxShapeMotion* shape, VxObject* object, float frame,
                       VxModelCallback callback, int32_t bigEndianKeys);
void vxDrawShapeMotionHooked(const VxMotion* motion, const VxShapeMotion* shape, VxObject* object, float frame);
void vxDrawShapeMotionBlend(const VxMotionBlend* blend, const VxShapeMotionBlend* shapes, VxObject* object, float ratio,
                            VxModelCallback callback, int32_t bigEndianKeys);

// The morph scratch buffer's size in 32-bit words; a vertex list that would
// not fit is drawn unmorphed.
constexpr uint32_t kVxMorphBufferWords = 65536;
