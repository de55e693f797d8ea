// The story courses' traffic: cars ("jamaExecuter", level 2) driving fixed
// recorded paths at fixed speed; a player's kart that touches one knocks it
// flying (it fades over 100 frames and never comes back) and is pushed away.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"

struct Task;
struct VxObject;

// A traffic path: its points (3 x f32 each) and their count.
struct KartTrafficPath {
    const float* points;
    int32_t length;
};
constexpr int32_t kKartTrafficPaths = 8;
constexpr int32_t kKartCarModels = 6;
// A path of fewer points cannot be driven: a car at point 10 reads up to
// point 12.
constexpr int32_t kKartTrafficLeastPoints = 13;
constexpr int32_t kKartTrafficFirstNode = 10;
constexpr int32_t kKartTrafficFlight = 100;

// The paths and models a test puts in place of the stage data (null: the
// data module's, "korvaleKartTraffic%d" and "korvaleKartCar%d").
extern const KartTrafficPath* KartTrafficPathOverride;  // kKartTrafficPaths entries
extern VxObject* const* KartCarModelOverride;           // kKartCarModels entries

// A car's record (tagged "Cart/ModeMain/cartObjCar"), in the task's user work.
struct ObstacleCar {
    int32_t node;
    float alpha;
    VxVector velocity;
    int32_t spin[3];
    int32_t startNode;
    int32_t model;
    const float* path;
    int32_t pathLength;
};
KORVALE_ASSERT_LAYOUT32(sizeof(ObstacleCar) == 48, "the car record is 48 bytes");

// The car phases (the ObjectWork's action byte).
enum : uint8_t { kCarDriving = 0, kCarFlying = 1, kCarGone = 2 };

// The paths of the current course (course type, mission byte 4): the even
// cars' and the odd cars' (index into the eight).
void ChooseTrafficPaths(int32_t courseType, int32_t mission, int32_t* even, int32_t* odd);
// The path `index` (0-7) from the override or the stage data; {null, 0} when
// there is none or it does not lie in the data module.
KartTrafficPath FindTrafficPath(int32_t index);
// Spawns the course's cars: 60 in mission byte 4 (spaced path length / 150),
// else 30 (length / 60); car i on the even or odd path by its parity, from
// point i x spacing + 10, model i mod 6. A path shorter than 13 points gets
// none (said once). Gives the number created.
int32_t SpawnObstacleCars();
Task* CreateObstacleCar(int32_t startNode, int32_t model, const float* path, int32_t length);
void jamaExecuter(Task* task);
void DrawObstacleCar(Task* task);
// The car's record, or null.
ObstacleCar* ObstacleCarOf(Task* task);
// The angles along d = point [node + 1] - point [node]; also gives d.
void OrientObstacleCar(Task* task, VxVector* direction);
