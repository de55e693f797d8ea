// The cameras of a stage: one block per viewport (four exist, a stage uses one
// or two), the per-frame pass of the task "cameraCons", the mode and adjust
// layers, the follow camera, the adjusters, camera collision, camera areas and
// the manual cameras, and the view each viewport gets at display time.
#pragma once
#include <cstddef>
#include <cstdint>

#include "port/vx_math.h"
#include "port/vx_view.h"
#include "src/land/landcoll.h"
#include "src/player/camera_requests.h"

struct Task;
struct ObjectWork;
struct VxMotion;

constexpr int kCameraCount = 4;

// The layer count and the rows of the mode table: src/player/camera_requests.h.

// Rows of the adjust table.
enum CameraAdjust : int32_t {
    kCameraAdjustNone = 0,
    kCameraAdjustUser = 1,
    kCameraAdjustHalf = 2,
    kCameraAdjustThree1 = 3,
    kCameraAdjustThree2 = 4,
    kCameraAdjustThree3 = 5,
    kCameraAdjustThree4 = 6,
    kCameraAdjustThree5 = 7,
    kCameraAdjustRelative1 = 8,
    kCameraAdjustRelative2 = 9,
    kCameraAdjustRelative3 = 10,
    kCameraAdjustRelative4 = 11,
    kCameraAdjustRelative5 = 12,
    kCameraAdjustRelative6 = 13,
};
constexpr int32_t kCameraAdjustRows = 14;

constexpr int32_t kCameraFieldOfView = 0x31C7;       // 70 degrees
constexpr int32_t kCameraSplitFieldOfView = 0x1B70;  // two cameras side by side

// ---- Records ----

// One camera's resolved state. Angle x is the pitch (positive looks up), y the
// yaw (0 looks along -z), z the roll.
struct CameraState {
    VxVector eye;
    int32_t angleX, angleY, angleZ;
    VxVector look;  // target - eye
    VxVector target;
    VxVector eyeVelocity;
    float distance;  // |look|
};

// What a mode asks for. The resolve kind says which fields it supplied:
// 0 eye and target, 1 eye, angles and distance, 2 eye and look vector,
// 3 target, angles and distance, 4 target and look vector.
struct CameraWork {
    int32_t resolveKind;
    int32_t collision;   // camera collision after the adjust step when non-zero
    int32_t lookAround;  // the trigger look-around may start when non-zero
    VxVector eye;
    int32_t angleX, angleY, angleZ;
    VxVector look;
    VxVector target;
    float distance;
};

// A camera area or collision volume, as the camera set files hold it (every
// field a 32-bit word) and as the area table keeps it.
struct CameraAreaEntry {
    int32_t kind;    // mode number; 0 unused; 17 COLLISION and 27 COLLI_LR volumes
    int32_t adjust;  // adjust number set with the mode
    int32_t layer;   // mode layer 0-15; run-time collision volumes carry 1
    int32_t shape;   // 1 sphere, 2 gate, 3 box
    VxVector centre;
    int32_t angleX, angleY, angleZ;
    float halfWidth;  // sphere: the radius
    float halfHeight;
    float halfDepth;  // sphere: the squared radius
    VxVector eye;
    uint32_t unused40[2];
    int32_t roll;
    VxVector point;  // target or point
    int32_t word58;  // field of view in degrees, or the look-around switch
    int32_t word5C;  // field-of-view speed, or the collision switch
    uint32_t unused60[6];
    float distance;
    float heightOffset;
    uint32_t unused80[6];
};
static_assert(sizeof(CameraAreaEntry) == 152, "CameraAreaEntry is 152 bytes");
static_assert(offsetof(CameraAreaEntry, eye) == 0x34 && offsetof(CameraAreaEntry, roll) == 0x48 &&
                  offsetof(CameraAreaEntry, point) == 0x4C && offsetof(CameraAreaEntry, distance) == 0x78,
              "CameraAreaEntry field offsets");

constexpr int32_t kCameraShapeSphere = 1;
constexpr int32_t kCameraShapeGate = 2;
constexpr int32_t kCameraShapeBox = 3;

struct CameraBlock;
struct CameraLayer;
using CameraFunction = void (*)(CameraBlock* block, CameraLayer* layer);

struct CameraLayer {
    int32_t number;     // mode or adjust row; 0 marks an unused mode layer
    int32_t parameter;  // the area's shape for an area layer, else 0
    int32_t timer;      // frames since set or since it last became the top
    CameraFunction function;
    CameraAreaEntry* area;
    alignas(4) uint8_t work[256];
};

// The camera's sweep record, also built on the stack by the ray test's callers.
struct CameraSlideRecord {
    VxVector normal;
    int32_t angleX, angleZ;
};
struct CameraCollisionQuery {
    VxVector from;
    VxVector to;
    uint32_t ignoreMask;
    float radius;
    VxVector result;
    int32_t hitAngleX, hitAngleZ;
    VxVector hitNormal;
    uint32_t hitAttributes;
    CameraSlideRecord slides[3];
    VxVector movement;
    int32_t lastPolygon;
};

struct CameraBlock {
    int32_t fieldOfView;
    int32_t wantedFieldOfView;
    int32_t fieldOfViewStep;
    int32_t lookAroundActive;
    int32_t playerStill;
    CameraCollisionQuery query;
    VxVector shakeOffset;
    int32_t shakeState;  // 0 off, 1 sustain, 2 decay
    int32_t shakeTimer;  // negative: sustain without end
    float shakeAmplitude;
    VxView view;
    CameraState state, previous, adjusted;
    int32_t top;
    CameraLayer modes[kCameraLayerCount];
    CameraLayer adjusts[kCameraLayerCount];
};

// ---- Globals ----
extern CameraBlock CameraBlocks[kCameraCount];
extern CameraWork CameraWorkRecord;
extern int32_t CameraCurrent;                    // the camera running or being drawn
extern int32_t CameraCountInUse;                 // 1 or 2 (4 gives quarter screens)
extern int32_t CameraPassCounter;                // frames since the cameras started
extern CameraState* CameraStates[kCameraCount];  // null for unused cameras
extern Task* CameraTask;
extern ObjectWork* CameraObjectWork;
extern uint8_t CameraFrozen;           // the pass does nothing while set
extern uint8_t CameraSingleViewport;   // one full-screen viewport whatever the count
extern uint8_t CameraSplitLayout;      // row pair of the two-camera viewport table
extern uint8_t CameraMotionActive;     // 1 while a motion camera runs
extern uint8_t CameraControlBytes[2];  // the trigger look-around runs while a player's byte is set
extern int32_t CameraJitterHold[kCameraCount];
extern int32_t CameraColliLR[kCameraCount];  // the target lies in a COLLI_LR volume
extern VxVector CameraReferenceVector;
// The editor view globals (cleared by StartCamera).
extern VxVector CameraEditorEye;
extern VxVector CameraEditorTarget;
extern int32_t CameraEditorRoll;

// Camera 0 over a run, for the program's exit report: its last eye, and the
// passes whose eye ended inside a collision volume of the area table.
struct CameraRunTrace {
    int32_t valid;
    VxVector eye;
    int32_t insideVolume;
};
extern CameraRunTrace CameraZeroTrace;

// ---- Start, layers and modes ----
void StartCamera(int32_t count);
void FreeCamera();
void CameraResetLayers(int32_t camera);
// The layer, or null when the camera, layer or mode lies outside its table.
CameraLayer* CameraSetMode(int32_t camera, int32_t layer, int32_t mode);
CameraLayer* CameraPushMode(int32_t camera, int32_t mode);
CameraLayer* CameraSetAreaMode(int32_t layer, int32_t camera, int32_t mode, int32_t parameter);
CameraLayer* CameraSetUserMode(int32_t camera, int32_t layer, CameraFunction callback);
CameraLayer* CameraPushUserMode(int32_t camera, CameraFunction callback);
// 0 for a layer above the top or an adjust outside the table, else 1.
int32_t CameraSetAdjust(int32_t layer, int32_t camera, int32_t adjust);
void CameraReleaseLayer(int32_t layer, int32_t camera);
void CameraReleaseTopLayer(int32_t camera);
int32_t CameraFindLowerLayer(int32_t camera);
int32_t CameraGetTopLayer(int32_t camera);
int32_t CameraGetLayerMode(int32_t camera, int32_t layer);
void CameraResetBehindPlayer(int32_t player, const VxVector* eye);
void CameraSetReferenceVector(float x, float y, float z);

// The camera angles a player's stick is read against: the camera of the
// player's number when it is below the camera count, else camera 0. False,
// with angles 0, while no camera runs.
bool CameraAnglesForPlayer(int32_t player, int32_t* angleX, int32_t* angleY);
// The eye of that same camera; false, with the eye at the origin, while no
// camera runs.
bool CameraEyeForPlayer(int32_t player, VxVector* eye);
// 1 when the point lies 50 degrees or more off the current camera's view and
// radius^2 + its distance^2 is at least 2,500; else 0.
int32_t IsPointOutOfCameraView(const VxVector* point, float radius);

// ---- Motion camera ----
// The flags, the request and the layer: src/player/camera_requests.h.
int32_t CameraStartMotion(int32_t camera, const CameraMotionRequest* request);
void CameraEndMotion(int32_t camera);
// The frame of camera's running motion, -1 when none runs.
float CameraMotionFrame(int32_t camera = 0);

// ---- Angle helpers ----
void CameraAnglesFromVector(const VxVector* v, int32_t* angleX, int32_t* angleY);
void CameraFacingVector(VxVector* v, int32_t angleX, int32_t angleY, int32_t angleZ);
void CameraAnglesFromVectorZUp(const VxVector* v, int32_t* angleA, int32_t* angleB);
// Completes the work record from the fields its resolve kind names.
void CameraResolveWork(CameraWork* work);

// ---- Trails and player rings ----
void CameraFillTrail(int32_t camera);
VxVector CameraGetTrailPoint(int32_t camera, int32_t back);
extern int32_t CameraTrailCounter;
VxVector CameraGetDelayedPlayerPosition(int32_t player);
int32_t CameraRecordedAction(int32_t camera, int32_t framesBack);

// ---- The pass and the views ----
void CameraPassExec(Task* task);
void CameraDisplay(Task* task);
// Viewport and view of camera n, as the display function applies them.
void CameraApplyView(int32_t camera);
// The viewport record camera n draws into (640 x 480 units) and its flag.
struct CameraViewportRecord {
    float x0, y0, x1, y1;
    float centerX, centerY;
    float gridCenterX, gridCenterY;
    int32_t flag;
};
const CameraViewportRecord* CameraViewportOf(int32_t camera);
bool CameraJitterCheck(int32_t camera);

// ---- Mode and adjust functions ----
void CameraModeBrakkon(CameraBlock* block, CameraLayer* layer);
void CameraModeBrakkonL(CameraBlock* block, CameraLayer* layer);
void CameraModeCarmel(CameraBlock* block, CameraLayer* layer);
void CameraLedgeClimbCallback(CameraBlock* block, CameraLayer* layer);
void CameraModeInit(CameraBlock* block, CameraLayer* layer);
void CameraModeMotion(CameraBlock* block, CameraLayer* layer);
void CameraModeGakugaku(CameraBlock* block, CameraLayer* layer);
void CameraModeSnapshot(CameraBlock* block, CameraLayer* layer);
void CameraModeFollow(CameraBlock* block, CameraLayer* layer);
void CameraModeEditor(CameraBlock* block, CameraLayer* layer);
void CameraModeEditor2(CameraBlock* block, CameraLayer* layer);
void CameraAdjustBlend(CameraBlock* block, CameraLayer* layer);
void CameraAdjustHalf(CameraBlock* block, CameraLayer* layer);
void CameraModeLeave(CameraBlock* block, CameraLayer* layer);
void CameraModeFix(CameraBlock* block, CameraLayer* layer);
void CameraModeAshland(CameraBlock* block, CameraLayer* layer);
void CameraModePoint(CameraBlock* block, CameraLayer* layer);
void CameraModeKlamath(CameraBlock* block, CameraLayer* layer);
void CameraModeEasySet(CameraBlock* block, CameraLayer* layer);
void CameraModeBossInit(CameraBlock* block, CameraLayer* layer);
void CameraModeBossPoint(CameraBlock* block, CameraLayer* layer);
void CameraModeBossKlamath(CameraBlock* block, CameraLayer* layer);
extern const CameraFunction CameraModeTable[kCameraModeRows];

// ---- Camera lines (SPACE) ----
// A node of a camera's line table, as the stage's camera line file holds it.
struct CameraLineNode {
    VxVector position;  // a point of the line the player moves along
    float radius;       // half width of the tube round the line here
    VxVector eye;       // where the camera stands for a player at this node
    float unused1C;
    int16_t links[6];  // neighbouring nodes, -1 none
    int16_t next;      // the following node of the chain, -1 at its end
    uint8_t used;      // 0 marks an empty record
    uint8_t offsetFlag;
};
static_assert(sizeof(CameraLineNode) == 48 && offsetof(CameraLineNode, links) == 0x20 &&
                  offsetof(CameraLineNode, next) == 0x2C && offsetof(CameraLineNode, used) == 0x2E,
              "CameraLineNode layout");
constexpr int32_t kCameraLineNodeCount = 341;
// Camera 0's and camera 1's tables; null for the others.
CameraLineNode* CameraLineTable(int32_t camera);
// The used node at index, or null for an index outside the table or an empty
// record (how a link or next index from the file is read).
const CameraLineNode* CameraLineNodeAt(int32_t camera, int32_t index);
// The used node whose position (eye) is nearest the point, strictly nearer
// than 10000; null when none. The index (or -1) goes to outIndex.
const CameraLineNode* CameraFindNearestLineNode(int32_t camera, const VxVector* point, int32_t* outIndex = nullptr);
const CameraLineNode* CameraFindNearestLineEye(int32_t camera, const VxVector* point, int32_t* outIndex = nullptr);
// The point's distance from the segment b -> a when its nearest point lies on
// the segment and inside the tube (nearest written then), else -1.
float CameraLineSegmentDistance(const CameraLineNode* a, const CameraLineNode* b, const VxVector* point,
                                VxVector* outNearest);
// Lists node's chain (first and last node twice, then -1) into list (capacity
// entries); returns the entries before the -1 with node's place in outIndex,
// or -1 for a node without next, a chain under three nodes or a full list.
int32_t CameraCollectLineChain(int32_t camera, int32_t* list, int32_t capacity, int32_t node, int32_t* outIndex);
void CameraModeSpace(CameraBlock* block, CameraLayer* layer);

// ---- Duel camera (VK) ----
struct CameraVKRequest {
    int32_t adjust;
    const VxVector* pointA;
    const VxVector* pointB;
    float factor;  // the target is A + (B - A) x factor
};
// The work of the VK that runs; the stage may change its points and factor.
extern CameraVKRequest* CameraVKRunning;
// Pushes VK on camera 0 with the request's adjust and copies the request into
// its work; 0 (nothing changed) when the top is 15 or above, else 1.
int32_t CameraStartVK(const CameraVKRequest* request);
void CameraModeVK(CameraBlock* block, CameraLayer* layer);

// ---- Boss cameras ----
struct CameraBossInitRequest {
    float timeStep;  // added to the mode's clock each frame
    int32_t baseYaw;
    const VxVector* point;  // looked at
    float startDistance;
    float endDistance;
    int32_t yawSweep;
};
struct CameraBossPointRequest {
    const VxVector* point;  // looked through (the boss)
    float distance;
    float height;
    int32_t adjust;
    uint8_t collision;
    uint8_t lookAround;
    float lean;
    float targetRaise;
    int32_t hold;
    float wantedHeight;
    float wantedDistance;
    float wantedLean;
    int32_t leanCounter;  // 0-30
};
// The BOSSPOINT layer work: a head, then the request copied whole.
struct CameraBossPointWork {
    int32_t countdown;  // eye blend toward the last eye while 0 or more
    int32_t framedPlayer;
    VxVector eyeOffset;
    VxVector targetOffset;
    VxVector keptPoint;
    CameraBossPointRequest request;
};
struct CameraBossKlamathRequest {
    const VxVector* pointB;
    const VxVector* pointA;
    float distance;
    float height;
    int32_t adjust;
    uint8_t collision;
    uint8_t lookAround;
    float blend;  // C = A f + B (1 - f)
};
// Per camera, the image EASYSET copies into the camera work.
extern CameraWork CameraEasySetBuffer[kCameraCount];
// Per camera, the work of the BOSSPOINT that runs (boss code changes it).
extern CameraBossPointWork* CameraBossPointRunning[kCameraCount];
// 0 when the new layer would be layer 16; an INIT top is released first.
int32_t CameraStartBossInit(const CameraBossInitRequest* request, int32_t camera);
int32_t CameraStartBossPoint(int32_t camera, const CameraBossPointRequest* request);
// The request of the BOSSINIT running on the camera's top layer, or null.
const CameraBossInitRequest* CameraRunningBossInit(int32_t camera);
void CameraSetBossPointTarget(int32_t camera, float height, float distance, float lean);
int32_t CameraStartBossKlamath(int32_t camera, const CameraBossKlamathRequest* request);
extern const CameraFunction CameraAdjustTable[kCameraAdjustRows];
extern const int32_t CameraAdjustDurations[kCameraAdjustRows];
bool CameraUseBrakkonL(int32_t player);
int32_t CameraIsViewBlocked(const VxVector* point, int32_t player);
void CameraMovePointByPad(int32_t camera, VxVector* point, float speed, int32_t stickMode);

// ---- Collision ----
constexpr int kCameraCollisionBufferEntries = 384;
constexpr int kCameraCollisionUse = 128;
struct CameraCollisionEntry {
    LandContact contact;
    VxVector a, b, c;
};
extern CameraCollisionEntry* CameraCollisionBuffer;
extern int32_t CameraCollisionCount;
void CameraAllocCollisionBuffer();
void CameraCollide();
int32_t CameraSweepSphere(CameraCollisionQuery* query);
int32_t CameraProbeSphere(CameraCollisionQuery* query);
int32_t CameraRayTestLand(CameraCollisionQuery* query);
// 1 when the point lies on the segment (within half its length of its
// middle) and inside the triangle.
int32_t CameraPointInTriangle(const VxVector segment[2], const VxVector triangle[3], const VxVector* point);

// ---- Areas ----
// The three area segments: 0 the common one (every camera), 1 camera 0's,
// 2 camera 1's, in the camera buffers the stage's camera files fill.
constexpr int32_t kCameraCommonAreaCount = 431;
constexpr int32_t kCameraOwnAreaCount = 107;
CameraAreaEntry* CameraAreaSegment(int32_t segment, int32_t* count);
// Turns records whose kind, adjust, layer or shape lies outside its table into
// unused slots; the loader calls it once the segments are filled.
int32_t CameraCheckAreaRecords();
void CameraRemoveRuntimeAreas();
CameraAreaEntry* CameraFindFreeArea();
// body: the 40 bytes from the shape word to the half depth.
CameraAreaEntry* CameraAddCollisionArea(const void* body);
void CameraAreaExitCheck(int32_t camera);
void CameraAreaEntryScan();
// Point tests of an area against a point (and for a gate the previous point).
bool CameraPointInArea(const CameraAreaEntry* area, const VxVector* p);
bool CameraPointInBox(const CameraAreaEntry* area, const VxVector* p, VxVector* local);
// Box frame conversions: world to the area's frame and back.
void CameraAreaToLocal(const CameraAreaEntry* area, const VxVector* world, VxVector* local);
void CameraAreaToWorld(const CameraAreaEntry* area, const VxVector* local, VxVector* world);
