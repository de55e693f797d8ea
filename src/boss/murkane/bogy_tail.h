// The ghost boss's tail parts and its cameras.
//
// A tail part makes one tail mesh of the boss model flutter: at set-up it
// copies the mesh's vertex list and points the model at the copy, then moves
// the waving vertices of the copy in place every frame (a transform into the
// boss's frame, a sine on z, the inverse back). Its destructor puts the
// loaded list back, so the model reads byte for byte as it was loaded.
//
// The vertex list is data-module content: it is walked only inside the data
// module, up to its end word 255, and only chunks of kinds 41 (6 words a
// vertex) and 44 (7 words) are expected. A list that runs out first, or a
// chunk of another kind, leaves that tail as loaded (said once).
//
// The cameras: the intro camera (BOSSINIT, with extra EASYSET pushes) and a
// two-point EASYSET camera whose eye and look point glide between given
// points over a given number of frames; and the USER-mode camera that follows
// the sand timer while it flies to the centre.
#pragma once

#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"

struct Task;
struct VxObject;
struct VxChunkModel;

// ---- Tail parts ----

// One vertex of the tail mesh.
struct BogyFlutterVertex {
    uint8_t waving;
    uint8_t spare[3];
    int32_t phaseOffset;  // (floor(d) mod 8) x 8192
    float distance;       // d = x - 40, within 0 and 80
    VxVector rest;        // the loaded position (model space)
};
static_assert(sizeof(BogyFlutterVertex) == 24, "a flutter vertex is 24 bytes");

// The flutter record (in-memory: native pointers).
struct BogyFlutter {
    int16_t words;  // vertex-list words kept (the end word included)
    uint16_t spare;
    int32_t phase;  // 65,536 a turn
    BogyFlutterVertex* vertices;
    VxChunkModel* model;
    int32_t* loadedList;  // the list the model held when loaded
    int32_t* copy;        // the list the model holds while it flutters
    int32_t vertexCount;
    VxMatrix matrix;   // the node's world matrix at set-up
    VxMatrix inverse;  // and its inverse
};

// The tail task's user work: the flutter record (null when the tail stays as
// loaded) and the model node it works on.
struct BogyTailWork {
    BogyFlutter* flutter;
    VxObject* node;
};

// An unlinked child of the boss for the tail node of the object tree; its
// flutter is prepared at once (no record when the node is missing, its list
// is bad or an allocation fails: the tail then stays as loaded).
Task* CreateBogyTail(Task* boss, VxObject* objectTree, const VxObject* tailNode);
void BogyTailExec(Task* task);
// Puts the loaded list back into the model and frees the copy, the vertex
// records and the flutter record (the work slot cleared).
void BogyTailFree(Task* task);
// The tail task's flutter record (null when it has none).
BogyFlutter* BogyTailFlutter(Task* task);

// Counts the words of a vertex list up to and including its end word,
// walking only inside [list, limit) and only chunks of kinds 41 and 44:
// -1 when the list runs out first or holds another kind.
int32_t BogyCountVertexWords(const int32_t* list, const void* limit);

// One flutter step on the record (the exec's work, also run by the
// benchmark).
void BogyFlutterStep(BogyFlutter* flutter);

// ---- Cameras ----

// The EASYSET camera's points: start look point, start eye, end look point,
// end eye.
struct BogyCameraPoints {
    VxVector startLook;
    VxVector startEye;
    VxVector endLook;
    VxVector endEye;
};
static_assert(sizeof(BogyCameraPoints) == 48, "the four-point request is 48 bytes");

// The EASYSET camera's move record.
struct BogyCameraWork {
    VxVector look;
    VxVector eye;
    VxVector lookStep;
    VxVector eyeStep;
    BogyCameraPoints points;
    int32_t timer;
};

// The intro request: extra EASYSET pushes after the first 240 frames, each
// held `pushFrames` frames with `pauseFrames` between them; the point the
// camera centres on; then the BOSSINIT values.
struct BogyIntroRequest {
    uint8_t pushes;
    uint8_t spare;
    uint16_t pauseFrames;
    uint16_t pushFrames;
    uint16_t spare2;
    const VxVector* point;
    float timeStep;
    int32_t baseYaw;
    float startDistance;
    float endDistance;
    int32_t yawSweep;
};

// The intro camera (state 0 of the boss).
Task* CreateBogyIntroCamera(Task* boss, const BogyIntroRequest* request);
void BogyIntroCameraExec(Task* task);
void BogyIntroCameraFree(Task* task);

// The EASYSET camera (states 8 and 9 of the boss): holds on the start points
// until a glide.
Task* CreateBogyCamera(Task* boss, const BogyCameraPoints* points);
void BogyCameraExec(Task* task);
void BogyCameraFree(Task* task);
// Glides from the start to the end points over `frames` frames (1 or more).
void BogyCameraGlide(Task* camera, int32_t frames);
BogyCameraWork* BogyCameraWorkOf(Task* camera);

// The USER-mode camera of state 8: the eye kept at the point given, the look
// point 5 above the followed position (read through its pointer each frame).
void StartBogyUserCamera(const VxVector* followed, const VxVector* eyePoint, int32_t adjust);
void EndBogyUserCamera(int32_t adjust);
