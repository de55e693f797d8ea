// The space stages' placed grind rails: GLIND (a curved rail piece, stage 30),
// GLIND_B (the same curve with a larger model and a second solid part, stage
// 30) and GLINDRB (a straight rail of 100, 150 or 200 units, stages 30 and
// 40). Each copies a compiled rail template into world coordinates at its
// placement and hands the copy to a child task of the common rail kind
// (RailPathInit, then RailPathExec), which attaches players entering the
// rail's box widened by 50 and lets them grind it.
//
// Set-file reading: position and angles place the rail; GLIND and GLIND_B
// take parameter x (truncated) as the strip's scroll speed; GLINDRB takes
// parameter x truncated to an unsigned integer, modulo 3, as the length
// selector and parameter y (truncated) as the scroll speed.
//
// Slots: the world rail in the user-work slot; the curved pieces' record
// (the world centre of the solid, then its node in the dynamic collision
// list) in the velocity-work slot; GLINDRB's lamp phase in the ObjectWork's
// word after the flags. A piece is solid (ObjectWork flag 0x100) only while
// a player is within its solid's radius + 15 of the centre.
//
// Freeing a piece ends its rail child first and lets a player grinding the
// rail go, then frees the world rail: no task or player keeps freed points.
//
// Stage data (SpaceData, under the running stage's prefix): node trees and
// texture lists G, GB and R0-R2, the solids of G and GB (GB's child node is
// its B part). A missing model is drawn as a plain shape; a missing solid
// leaves the piece without collision (each said once).
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"
#include "src/land/pathctrl.h"

namespace stg30 {

// The compiled templates.
constexpr int kCurvedRailPoints = 13;
constexpr float kCurvedRailLength = 116.62f;
extern const PathPoint kCurvedRailTemplatePoints[kCurvedRailPoints];
extern const PathRecord kCurvedRailTemplate;
constexpr int kStraightRailCount = 3;
extern const PathRecord kStraightRailTemplates[kStraightRailCount];  // 100, 150 and 200 units

// The solid test's margin over the solid's radius.
constexpr float kGlindSolidMargin = 15.0f;
constexpr uint16_t kGlindRbPhaseStep = 640;

// The curved pieces' record (velocity-work slot).
struct GlindPiece {
    VxVector centre;  // the solid's bounding centre in the world
    VxObject node;    // the solid, entered into the dynamic collision list
};
KORVALE_ASSERT_LAYOUT32(sizeof(GlindPiece) == 64, "the rail piece record is the centre and a node");

// Load functions of the object-list rows "GLIND", "GLIND_B" and "GLINDRB".
void LoadGlind(Task* task);
void LoadGlindB(Task* task);
void LoadGlindPiece(Task* task);
void GlindExec(Task* task);
void GlindDisplay(Task* task);
void GlindDestructor(Task* task);
void LoadGlindB2(Task* task);
void GlindB2Exec(Task* task);
void GlindB2Destructor(Task* task);
void LoadGlindRB(Task* task);
void GlindRBExec(Task* task);
void GlindRBDisplay(Task* task);
void GlindRBDestructor(Task* task);

// The world rail of the curved template at a placement (angles made
// continuous along the rail), or null; FreeGlindPath frees it.
PathRecord* BuildGlindPath(const VxVector& position, const VxAngle3& angles);
void FreeGlindPath(PathRecord* rail);
// The world rail of a straight template (raw angles), or null.
PathRecord* BuildGlindRBPath(const VxVector& position, const VxAngle3& angles, const PathRecord& templ);
void FreeGlindRBPath(PathRecord* rail);

// GLINDRB's length selector: truncate(parameter x) as an unsigned value,
// modulo 3.
int32_t GlindRbSelector(float parameter);
// The rail a piece put into the world (null: none), its rail child (null:
// none) and the curved piece's record.
const PathRecord* GlindRailOf(const Task* task);
Task* GlindRailChild(Task* task);
GlindPiece* GlindPieceOf(const Task* task);

// Bit p set once player p has ridden a placed piece's rail (its pieces set it
// each frame a player grinds their rail); the stage modules clear it when a
// stage starts.
extern uint8_t GlindRailRiders;

}  // namespace stg30
