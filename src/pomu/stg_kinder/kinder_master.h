// The kindergarten area (area 6, the row "PomuStgKinder"): its master task,
// the one-room-at-a-time switching behind black fades, and the hall the
// player walks through from and to the lobby.
//
// The master owns the current room as its only child. A room asks for the
// next one with KinderRequestRoom; the master fades to black (9 levels a
// frame), frees the old room, makes the new one and fades back in. The hall
// (kind 0) walks the player in to the corridor (argument 0) or out to the
// lobby (argument 1).
#pragma once
#include <cstdint>

struct Task;
struct VxTexlist;

// ---- The master's state ----
constexpr uint32_t KINDER_CHANGE_REQUESTED = 0x01;
constexpr uint32_t KINDER_LEAVE = 0x02;
constexpr uint32_t KINDER_PLAYER_SUSPENDED = 0x04;
constexpr uint32_t KINDER_FADING_OUT = 0x08;

struct KinderGlobalsRecord {
    uint32_t flags;
    int32_t roomKind;
    int32_t roomArgument;
    int32_t requestedKind;
    int32_t requestedArgument;
    int32_t fadeLevel;  // 0 clear to 255 black
    Task* cameraTask;   // the garden normal camera the master made
    Task* carriedCreature;
};
extern KinderGlobalsRecord KinderGlobals;
// The master task while it exists (null otherwise).
extern Task* KinderMasterTask;

enum KinderRoomKind : int32_t {
    kKinderRoomHall = 0,
    kKinderRoomCorridor = 1,
    kKinderRoomShop = 2,
    kKinderRoomClass = 3,
    kKinderRoomHealth = 4,
    kKinderRoomNone5 = 5,
    kKinderRoomReading = 6,
    kKinderRoomNone7 = 7,
    kKinderRoomFront = 8,
    kKinderRoomKinds = 9,
};
// The room's first exec (null: the kind makes no room) and its land symbol.
using KinderRoomExecFn = void (*)(Task*);
KinderRoomExecFn KinderRoomExec(int32_t kind);
const char* KinderRoomLand(int32_t kind);

// The corridor arguments the rooms leave with.
constexpr int32_t kKinderCorridorFromHall = 0;
constexpr int32_t kKinderCorridorFromShop = 1;
constexpr int32_t kKinderCorridorFromClass = 3;
constexpr int32_t kKinderCorridorFromReading = 4;
constexpr int32_t kKinderCorridorFromHealth = 5;
constexpr int32_t kKinderCorridorFromFront = 6;
// The hall's arguments.
constexpr int32_t kKinderHallArrive = 0;
constexpr int32_t kKinderHallLeave = 1;

// The camera request the room camera functions read (KinderCameraFixed,
// KinderCameraHall).
struct KinderCameraRequest {
    int32_t request;  // 1: a new setting is pending
    int32_t angle;    // the view angle (65,536 units a turn)
    float x, y, z;
    int32_t word0, word1;
};
extern KinderCameraRequest KinderCamera;
constexpr int32_t kKinderCameraAngle = 0x31C7;

struct KinderHallEntryRow {
    float playerZ;
    int32_t playerAngle;
    float cameraDistance;
};
extern const KinderHallEntryRow KinderHallEntry[2];

// Area 7 (the lobby) the hall's walk-out changes to; fade step.
constexpr int32_t kKinderLobbyArea = 7;
constexpr int32_t kKinderFadeStep = 9;
// Player 0's buttons that skip the hall's walk.
constexpr uint32_t kKinderHallSkip = 0x406;

// ---- Area and master ----
void PomuStgKinderProlog();
void PomuStgKinderEpilog();
void AlgKinderMaster(Task* task);
void AlgKinderMasterExec(Task* task);
void AlgKinderMasterFadeDisplay(Task* task);
void AlgKinderMasterDestructor(Task* task);

// Asks for a room; 1 always. Ignored while a change is pending.
int32_t KinderRequestRoom(int32_t kind, int32_t argument);
// Frees the master's children and makes the requested room (when its kind
// has one) as the master's child with an ObjectWork.
void KinderChangeRoom();
// Takes player 0 out of the exec and display passes (once).
void KinderSuspendPlayer();
// Brings player 0 back (when suspended) and hands it the carried creature.
void KinderResumePlayer();
// The room task (the master's child), null when none.
Task* KinderCurrentRoom();
// The kindergarten's object texture list ("AL_STG_KINDER_OBJ_TEX", area
// slot 1); empty before the set-up.
VxTexlist* KinderObjectTexlist();

// ---- The hall ----
void KinderHallExec(Task* room);
void KinderHallDestructor(Task* room);
