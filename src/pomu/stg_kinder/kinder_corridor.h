// The kindergarten corridor (room kind 1): the player walks freely among six
// doors; standing near one and facing it shows its name on a banner, a press
// opens it and, 30 frames later, asks the master for the room behind it. A
// notice board at a seventh spot shows three messages in two windows. The room
// argument tells at which door the player comes back.
#pragma once
#include <cstdint>

#include "src/pomu/al_msgwin.h"

struct Task;
struct AL_MsgText;

constexpr int32_t kKinderCorridorDoors = 6;
constexpr int32_t kKinderNoticeBoard = 6;  // the "door" value of the notice board

// Where player 0 enters by the room argument (y 0).
struct KinderCorridorEntry {
    float x, z;
    int32_t angle;
};
constexpr int32_t kKinderCorridorEntries = 7;
extern const KinderCorridorEntry kKinderCorridorEntry[kKinderCorridorEntries];

struct KinderCorridorDoor {
    float x, y, z;
    int32_t angle;
    int32_t roomKind, roomArgument;
    uint32_t labelColor;  // RGBA
};
extern const KinderCorridorDoor kKinderCorridorDoor[kKinderCorridorDoors];
// The notice board's spot (x, z) and label colour (RGBA).
constexpr float kKinderNoticeX = 85.6f;
constexpr float kKinderNoticeZ = 14.62f;
constexpr uint32_t kKinderNoticeColor = 0xE97900FFu;

// The corridor's messages ("MsgAlKinderCo"): door labels 0-5, the board's 6,
// the notice 7-9.
inline constexpr const char* kKinderCorridorMessages = "MsgAlKinderCo";

enum KinderCorridorState : int32_t {
    kKinderCoSetUp = 0,
    kKinderCoWalking = 1,
    kKinderCoOpening = 2,
    kKinderCoNotice = 3,
    kKinderCoWaiting = 4,
};

// The room's work (a tagged record in the room task's user work).
struct KinderCorridorWork {
    int32_t state;
    int32_t countdown;  // door-open frames left
    int32_t front;      // -1 none, 0-5 a door, 6 the board
    int32_t shown;      // the label shown last, -1 none
    void* messages;     // "MsgAlKinderCo", offsets in native order
    size_t messageSize;
    int32_t labelCounter;  // 0 to 1024
    AL_MsgWin* notice[2];
    uint8_t noticeState;
    AL_MsgText* label;  // the shown label, laid out
    Task* doors[kKinderCorridorDoors];
};

void KinderCorridorExec(Task* task);
void KinderCorridorDisplay(Task* task);
void KinderCorridorDestructor(Task* task);
// The work of a corridor room task (null for none).
KinderCorridorWork* KinderCorridorOf(Task* room);
// Message n of the room's file (null when none).
const char* KinderCorridorMessage(const KinderCorridorWork* work, int32_t n);
// 1 when a point at (x, z) lies within 20 units of the player at (px, pz) and
// within 90 degrees either side of its facing (65,536 units a turn).
int32_t KinderFacesSpot(float px, float pz, int32_t angle, float x, float z);
