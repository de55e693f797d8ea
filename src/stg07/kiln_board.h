// Stage 7's kiln ("MIKILN"), information board ("MIINFO"), door panel
// ("CMDOOR") and sign ("SIGN").
//
// The kiln stands as solid ground and as three collision shapes, the first
// its door. When a treasure hunter (character 4 or 5) strikes the door during
// one of the actions 71 to 76, the door gives way nine frames later (its
// shape stops colliding) and swings open over 66 frames. A hero, or a hunter
// outside those actions, leaves it shut.
//
// The board stands as solid ground and shows one of three pictures: the
// integer part of |placement scale x| modulo 3 (a scale beyond the integer
// range shows picture 0).
//
// The door panel is one collision box; the sign is drawn with the common
// object display. Without their models each object draws a plain box.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"
#include "src/stg07/stg07_objects.h"

struct VxMeshModel;
struct VxChunkModel;
struct VxTexlist;

// ---- Kiln ----
// The state in the next-action byte; the word after the flags is the
// countdown while breaking and the door angle while opening.
enum : uint8_t { kKilnClosed = 0, kKilnBreaking = 1, kKilnOpening = 2 };
constexpr uint16_t kKilnCountdown = 8;
constexpr uint16_t kKilnDoorStep = 256;
constexpr uint16_t kKilnDoorOpen = 0x4200;
// The hunters' characters and the actions that open the door.
constexpr int32_t kKilnFirstHunter = 4, kKilnLastHunter = 5;
constexpr uint8_t kKilnFirstAction = 71, kKilnLastAction = 76;
// The object flag the collision pass sets when the door shape is struck.
constexpr uint16_t kKilnStruckFlag = 0x4;
// Where the door hangs from the kiln's origin when the data lacks its node.
constexpr float kKilnDoorHinge[3] = {0.0f, 15.69f, 19.99f};

// The record in the velocity-work slot.
struct MikilnWork {
    VxObject copy;  // the collision object at the kiln's place (model null: none)
    VxMeshModel* body;
    VxObject* door;  // a node over the door's mesh model, or null
    VxTexlist* texlist;
};
KORVALE_ASSERT_LAYOUT32(sizeof(MikilnWork) == 64, "MikilnWork is 64 bytes");

void MikilnExec(Task* task);
void MikilnDisplay(Task* task);
void MikilnDestructor(Task* task);

// ---- Board ----
struct MiinfoWork {
    VxObject copy;    // the collision object placed in the world (model null: none)
    float centre[3];  // its model's bounding centre in the world
    VxChunkModel* picture;
    VxTexlist* pictures;  // three textures
    VxMeshModel* frame;
    VxTexlist* frameTexlist;
};
KORVALE_ASSERT_LAYOUT32(sizeof(MiinfoWork) == 80, "MiinfoWork is 80 bytes");
constexpr int32_t kBoardPictures = 3;
// The picture a placement scale x shows: 0, 1 or 2.
int32_t BoardPictureIndex(float scaleX);

void MiinfoExec(Task* task);
void MiinfoDisplay(Task* task);
void MiinfoDestructor(Task* task);

// ---- Door panel and sign ----
void CmdoorDisplay(Task* task);
