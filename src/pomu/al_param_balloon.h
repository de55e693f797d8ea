// The parameter balloon: a balloon at one side of the screen with five of a
// creature's stats (label, level, points with their gauge, a ten-segment
// progress bar). While it is open it animates changes of the record: the bars
// fill segment by segment with a tick, a level-up shows a badge and a rising
// "+N", the points count up and a short jingle plays. One balloon at a time;
// it moves aside when the creature walks under it and fades when the creature
// leaves the screen.
#pragma once
#include <cstdint>

struct Task;
struct PomuData;
struct AL_SpriteFrame;

// States.
enum : uint8_t {
    kBalloonStart = 0,
    kBalloonOpening = 1,
    kBalloonFadingIn = 3,
    kBalloonShown = 4,
    kBalloonTimedClose = 6,
    kBalloonFadingOut = 7,
    kBalloonClosing = 9,
    kBalloonEnd = 10,
};

constexpr int32_t kBalloonRows = 5;
constexpr float kBalloonLeftX = 120.0f, kBalloonRightX = 520.0f, kBalloonY = 216.0f;
constexpr int32_t kBalloonTickEffect = 16390;
constexpr int32_t kBalloonJingleLock = 240;
constexpr const char* kBalloonJingle = "pomu_k_net_fine.adx";

struct ParamBalloonRow {
    uint8_t shownLevel;
    int8_t shownSegments;  // 0 to 10
    uint16_t shownPoints;
    int32_t rise;  // 0 idle, else frames since a level-up (wraps to 0 at 1,024)
    int32_t side;  // the balloon's side at the level-up
    int16_t pointsDifference;
};

struct ParamBalloon {
    uint8_t state;
    int32_t counter;
    int8_t openStep;  // 0 to 5
    float x, y;
    float targetX, targetY;
    float alpha;
    int32_t spareAngles[2];
    int32_t side;  // 0 left (x 120), 1 right (x 520)
    int32_t sideTimer;
    Task* creature;
    PomuData* data;
    int32_t growthActive;
    int32_t growthCountdown;
    int32_t jingleLock;
    ParamBalloonRow rows[kBalloonRows];
};

// The current balloon's task (null when none).
extern Task* AL_ParamBalloonTask;
// The balloon record of a balloon task (null for none).
ParamBalloon* AL_ParamBalloonOf(Task* task);

// Segments of a stat's progress (0-99): (progress + 5) / 10.
int32_t AL_BalloonSegments(int32_t progress);

void AL_OpenParamBalloon(Task* creature);
// In the three gardens only: opened, then on the left (x and target 120).
void AL_OpenParamBalloonInGarden(Task* creature);
// The current balloon of that creature stays 181 more frames, then fades.
void AL_HoldParamBalloon(Task* creature);
// The current balloon of that creature (any with null) fades out.
void AL_CloseParamBalloon(Task* creature);
void ParamFukidasiExecutor(Task* task);
void AL_ParamBalloonDisplay(Task* task);
void AL_ParamBalloonDestructor(Task* task);

// The balloon's pictures in texture 0 of the menu list (pixels of its 256 x
// 256 picture: left, top, right, bottom) and their sizes on the screen.
struct AL_BalloonPicture {
    int16_t left, top, right, bottom;
    int16_t width, height;
};
enum : int32_t {
    kBalloonPictureTop = 0,
    kBalloonPictureTopEdge,
    kBalloonPictureMiddle,
    kBalloonPictureBottom,
    kBalloonPictureLevel,
    kBalloonPictureBadge,
    kBalloonPictureLabel0,  // five stat labels
    kBalloonPictureCount = kBalloonPictureLabel0 + kBalloonRows,
};
inline constexpr AL_BalloonPicture kBalloonPictures[kBalloonPictureCount] = {
    {0, 0, 64, 12, 165, 24},    // the frame's top
    {0, 16, 64, 20, 165, 8},    // its top edge
    {0, 24, 64, 40, 165, 40},   // a middle piece
    {0, 44, 64, 50, 165, 12},   // the bottom
    {70, 0, 94, 14, 24, 14},    // the level label
    {70, 20, 114, 28, 88, 16},  // the level-up badge
    {0, 56, 48, 66, 48, 20},    // the five stat labels
    {0, 70, 48, 80, 48, 20},   {0, 84, 48, 94, 48, 20}, {0, 98, 48, 108, 48, 20}, {0, 112, 48, 122, 48, 20},
};
