// Stage 37's hall events besides its scenery: the bubbles rising in the two
// basins, the poison-water and fall volumes, the ending that follows the
// pressed clear switch, and the lid that opens on the common switch with id 4.
//
// Bubbles: each spawner draws a fresh r each frame it is called and makes a
// bubble when r is below 0.05 ("BubbleExec", level 2): the low basin's at
// x +-135, y -150, z -800 - 150 r, rising 175/960 a frame to 25; the high
// basin's at x +-115, y -190, z -495 - 110 r, rising 340/960 to 150 (x's sign
// + when another fresh r is below 0.5; scale 0.5 + 0.5 r of the first r). A
// bubble moves once a frame (a second exec in the same frame does nothing),
// turns its 60-frame flipbook on odd frames and ends once it has passed its
// top, and stands still while the world is frozen. Its record hangs in the
// task's user-work slot and goes with the task, the slot cleared.
//
// The ending ("BgAnimeExec"): while the clear switch of the section is
// pressed (its work's first word 2) it takes player 0's pad, pushes the
// scripted camera (mode 20) and says voice 1758; 120 frames later the camera
// moves to its second shot; 600 frames after that it asks for the stage's
// clear for player 0 and releases the camera layer; the pad comes back when
// the task ends with the stage. Without the clear switch it waits for good.
//
// The lid ("BgCoverOpenExec"): when the common switch with id 4 goes on it
// takes player 0's pad and holds him, keeps the current view and sets the
// scripted camera on the layer above the top (while that is below 15), and
// opens message 22; 480 frames later it gives pad and camera back, swaps the
// first lid's land for the opened lid's and lets the second lid go; the next
// frame it releases the camera layer. Ended while it holds the player, it
// gives pad and hold back.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct LandObjectNode;

// The bubble's record (in the task's user-work slot).
struct BubbleRecord {
    uint32_t lastFrame;  // the frame counter at the last move
    int32_t modelFrame;  // 0-59
    int32_t age;         // frames
    float top;           // the height it ends above
    float spare0;
    float rise;  // per frame
    int32_t spare1;
    float scale;
    uint32_t spare2;
};
KORVALE_ASSERT_LAYOUT32(sizeof(BubbleRecord) == 36, "BubbleRecord is 36 bytes");

constexpr float kBubbleSpawnChance = 0.05f;
constexpr int32_t kBubbleFrames = 60;
// The two basins.
struct BubbleBasin {
    float x;  // either sign
    float y;
    float zNear, zSpread;  // z = zNear - r x zSpread
    float top;
    float rise;
};
constexpr BubbleBasin kBubbleLow = {135.0f, -150.0f, -800.0f, 150.0f, 25.0f, 175.0f / 960.0f};
constexpr BubbleBasin kBubbleHigh = {115.0f, -190.0f, -495.0f, 110.0f, 150.0f, 340.0f / 960.0f};

void SpawnBubbleLow();
void SpawnBubbleHigh();
// Makes one bubble of the basin with the two draws (the scale's r, the sign's
// r) and the depth's; null when its task or work cannot be made.
Task* MakeBubble(const BubbleBasin& basin, float r, float signR, float depthR);
void BubbleExec(Task* task);
void DrawBubble(Task* task);
void FreeBubble(Task* task);
BubbleRecord* BubbleRecordOf(const Task* task);

// The collision-only volumes (boxes of class 4).
Task* CreatePoisonColi37();
Task* CreateFallColi();

// The ending.
Task* StartBgAnime();
void BgAnimeExec(Task* task);
void BgAnimeDisplay(Task* task);
void BgAnimeDisplayGlow(Task* task);
constexpr int32_t kEndingFirstShot = 120, kEndingSecondShot = 600;
constexpr int32_t kEndingVoice = 1758;
constexpr int32_t kEndingLoopA = 5, kEndingLoopAVolume = 50;
constexpr int32_t kEndingLoopB = 22, kEndingLoopBVolume = 25;
constexpr VxVector kEndingEye1 = {-205.0f, 385.0f, -30.0f}, kEndingLook1 = {-270.0f, 215.0f, 25.0f};
constexpr VxVector kEndingEye2 = {-25.0f, 35.0f, 170.0f}, kEndingLook2 = {80.0f, 110.0f, -5.0f};
// How the ending asks for the stage's clear; StageClear unless replaced.
extern void (*Stage37ClearRequest)(int32_t player);

// The lid.
Task* StartBgCoverOpen();
void BgCoverOpenExec(Task* task);
void BgCoverOpenDisplay(Task* task);
void BgCoverOpenDisplayGlow(Task* task);
void BgCoverOpenDestructor(Task* task);
constexpr int32_t kLidSwitch = 4;
constexpr int32_t kLidFrames = 480;
constexpr float kLidRadius[3] = {54.1f, 80.0f, 80.0f};  // closed first, second, opened
constexpr uint32_t kLidAttributes[3] = {0x1, 0x81, 0x81};
constexpr VxVector kLidEye = {60.0f, 130.0f, 180.0f}, kLidLook = {10.0f, 60.0f, 0.0f};
// The lid tasks' exec ("BgColiExec"): flag 0x100 set every frame.
void Stage37LidExec(Task* task);
constexpr uint16_t kLidCollisionFlag = 0x100;
// A lid task's land object (null: none).
LandObjectNode* Stage37LidLand(const Task* lid);

// The events' tasks while they run (null otherwise), and the lid's two tasks.
extern Task* Stage37Ending;
extern Task* Stage37Lid;
extern Task* Stage37LidTasks[2];
// An event task's state (its next-action byte) and frame counter (its first
// spare word).
int32_t Stage37EventState(const Task* task);
int32_t Stage37EventCounter(const Task* task);
