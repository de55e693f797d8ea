// The course: the part sequences, the builder that lays the parts end to end
// with their path nodes, the per-part collision tasks and the course display;
// and the kart camera with the race start countdown.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"

struct Task;
struct KartPathNode;
struct VxObject;
struct CameraBlock;
struct CameraLayer;

// ---- The course's data

constexpr int32_t kCourseBufferBytes = 512;  // the course buffer: part ids, 0xFF after the last
constexpr int32_t kCourseStoryTypes = 2;     // course types 0 and 1 are the story courses
constexpr int32_t kCourseMemoryType = 5;     // the course held in memory
constexpr int32_t kCourseDecorationSlots = 4;
constexpr uint32_t kCourseSlotBytes = 16;       // a decoration slot record: x, y, z, yaw
constexpr int32_t kCourseUndecoratedTail = 20;  // the last parts never get decorations
constexpr float kCourseFallStart = 100000.0f;
constexpr uint32_t kCoursePartCollisionAttributes = 0x20000001u;

// A row of the data module's `CartCourseModels` (27 words, by part id).
struct CartCourseModelRow {
    Ref32<VxObject> display;    // 0: the part's mesh tree
    Ref32<VxObject> collision;  // 1: the collision object (56 bytes are copied)
    float exit[3];              // 2-4: where the next part attaches, in this part's frame
    int32_t exitTurn;           // 5: added to this part's yaw for the next part
    uint32_t unused6[18];
    Ref32<void> extra;            // 24: a further object of the part
    Ref32<void> decorationSlots;  // 25: four 16-byte slot records
    int32_t usableSlots;          // 26: 0-4
};
static_assert(sizeof(CartCourseModelRow) == 108, "a CartCourseModels row is 27 words");
constexpr uint32_t kCourseCollisionBytes = 56;

// A row of the path-node table (by part id): the part's local path nodes.
struct KartPartNodes {
    Ref32<const KartPathNode> nodes;
    uint32_t count;
};
static_assert(sizeof(KartPartNodes) == 8, "a path-node table row is 8 bytes");

// The tables the course reads. Normally found in the data module (the model
// rows by their symbol, the sequences and the node table as stage data); a
// test may put its own in place of the finds (KartCourseDataOverride).
struct KartCourseData {
    const CartCourseModelRow* rows;  // by part id
    uint32_t rowCount;
    const KartPartNodes* nodeTable;  // by part id
    uint32_t nodeTableCount;
    const uint8_t* sequences[5];  // course types 0-4
    uint32_t sequenceLengths[5];
};
// Null: the finds in the data module.
extern const KartCourseData* KartCourseDataOverride;

// The course held in memory (type 5): its part sequence and length, set by
// whoever supplies the course.
struct KartMemoryCourse {
    const uint8_t* sequence;
    uint32_t length;
};
extern KartMemoryCourse KartMemoryCourseSequence;

// One placed part.
struct CoursePart {
    int32_t id;
    VxVector position;
    VxObject* display;
    VxObject* collision;
    int32_t yaw;
    void* extra;
    int32_t decorations[kCourseDecorationSlots];  // 0, or a decoration kind + 1
};

// The course buffer and the placed parts (KartCoursePath counts them).
extern uint8_t KartCourseSequence[kCourseBufferBytes];
extern CoursePart* KartCourseParts;

// Chooses the course type's part sequence into the course buffer (512 bytes,
// 0xFF after the last part); returns the part count (0 when there is none).
int32_t ChooseKartCourseSequence(int32_t courseType);
// Builds the course from the chosen sequence: part positions, path nodes and
// the fall height (KartCoursePath).
void BuildCourse(const uint8_t* sequence, int32_t partCount);
// Turns each lane point of `count` local nodes by the yaw about the up axis,
// adds the part's x and z and writes them to `out`.
void PlacePathNodes(int32_t yaw, const KartPathNode* local, int32_t count, const VxVector* position, KartPathNode* out);
void CreateCoursePartTasks();
void CreateCourseDisplay();
void coursePartsEntryExec(Task* task);
void courseDisplayExec(Task* task);
// Releases what the course build took (the path nodes).
void ReleaseKartCourse();
// The part id under a path node index (for the tunnel test), -1 when none.
int32_t KartCoursePartOfNode(int32_t node);
// The index of the part under a path node, -1 when none.
int32_t KartCoursePartIndexOfNode(int32_t node);

// ---- The kart camera and the countdown (kart_camera.cpp)
constexpr int32_t kKartCameraFlyInFrames = 300;
constexpr int32_t kKartCountdownFrames[3] = {360, 420, 480};  // 2, 1, then 0 and the start
void SetKartCamera(int32_t camera);
void KartCameraFunction(CameraBlock* block, CameraLayer* layer);
