// Objects hung on nodes of the scene's entities (an item in a hand, on a
// foot): the scene file lists 18 attachment records; while the scene display
// draws an entity whose tree owns records, the node callback captures the
// world matrices of the records' nodes, and after the entities the attached
// trees are drawn at those matrices. A record's condition decides whether it
// shows: always (-2), never (-1) or while the player's upgrade byte n is set.
//
// The callback runs from the motion draws' node walk: nodes are captured from
// entities drawn with a motion (draw kinds 2, 3, 6 and 7).
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"

struct VxObject;

// The scene file's record (20 bytes, converted in place): its pointers are
// 32-bit words of the scene image.
struct EventAttachmentRecord {
    Ref32<VxObject> owner;  // the owner object tree
    Ref32<VxObject> nodeA;  // a node inside the owner tree
    Ref32<VxObject> treeA;
    Ref32<VxObject> nodeB;
    Ref32<VxObject> treeB;
};
static_assert(sizeof(EventAttachmentRecord) == 20, "attachment record is 20 bytes");

constexpr int32_t kEventAttachments = 18;
// -2 always drawn, -1 never, n drawn while upgrade byte n is set.
extern const int32_t EventAttachmentConditions[kEventAttachments];

struct EventAttachmentState {
    uint8_t visible[2];  // A, B
    VxMatrix matrix[2];
};
extern EventAttachmentState EventAttachments[kEventAttachments];

// The records the display uses (the playback scene's when null is given).
void SetEventAttachmentRecords(const EventAttachmentRecord* records);
// The start of a scene display: every visibility byte cleared and the node
// callback cleared.
void ClearAttachmentCapture();
// Installs CaptureAttachmentNodes as the node callback when `tree` owns a
// record; otherwise leaves the callback as it is.
void SelectAttachmentCallback(const VxObject* tree);
// The node callback: the current matrix into every record whose node A or B
// is `node`.
void CaptureAttachmentNodes(VxObject* node);
// Draws the attached trees of the captured, shown records at their nodes.
void DrawAttachmentObjects();
