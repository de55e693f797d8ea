// Stage 13 of the sample tree played in-process from the hero's truck demo
// ("demo13_c0.bin") through the game's frame step: the manager's cars keep
// their spacing along their route all the way, and a frame shot off-screen
// shortly after the hero has kicked the parked car into a wreck (well before
// the truck's crash) shows the truck chasing behind the hero, the wreck and a
// car of the manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "src/camera/camera.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/object/objects.h"
#include "src/player/player.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/stagecommon/car_crash.h"
#include "src/stagecommon/traffic.h"
#include "src/stg13/truck.h"
#include "src/kernel/task.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_characters.h"
#include "tools/fixture/sample_stage13_traffic.h"
#include "tools/fixture/sample_stage13_truck.h"

namespace {

class Stg13TruckPictureTest : public sampletest::SampleTreeScene {};

// Every live task (level rings and child rings) that runs `exec` or draws with `display`.
std::vector<Task*> LiveTasks(TaskCallback exec, TaskCallback display) {
    std::vector<Task*> out;
    std::function<void(Task*)> walk = [&](Task* head) {
        if (head == nullptr) return;
        Task* t = head;
        do {
            if (t->exec != FreeTask &&
                ((exec != nullptr && t->exec == exec) || (display != nullptr && t->display == display)))
                out.push_back(t);
            walk(t->child);
            t = t->next;
        } while (t != nullptr && t != head);
    };
    for (Task* head : TaskLevelHeads) walk(head);
    return out;
}

bool Stg13TruckPictureOnScreen(int x, int y) { return x >= 0 && x < 640 && y >= 0 && y < 480; }

// Whether a pixel within `radius` of (x, y) passes the test.
bool Stg13TruckPictureAnyNear(const std::vector<uint8_t>& frame, int x, int y, int radius,
                              const std::function<bool(int, int, int)>& is,
                              uint32_t (*pixel)(const std::vector<uint8_t>&, int, int)) {
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            if (!Stg13TruckPictureOnScreen(x + dx, y + dy)) continue;
            const uint32_t c = pixel(frame, x + dx, y + dy);
            if (is(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF))) return true;
        }
    return false;
}

uint32_t PixelOf(const std::vector<uint8_t>& frame, int x, int y) {
    return rendertest::PixelAt(frame, 640, uint32_t(x), uint32_t(y));
}

// The sample's colours, allowing for some of the stage's violet fog: the
// truck's red cab, the cars' green (the wreck's too), the hero's cyan.
bool Stg13TruckPictureRed(int r, int g, int b) { return r > 150 && r > g + 90 && r > b + 60; }
bool Green(int r, int g, int b) { return g > 140 && g > r + 80 && g > b + 60; }
bool Stg13TruckPictureCyan(int r, int g, int b) { return g > 120 && b > 120 && g > r + 70; }

// The shot: after the kick (the parked car a wreck), the truck close behind
// the hero and the manager's first car just started again at its route's
// beginning; the truck crashes about a hundred steps later.
constexpr int kShotStep = 216;

TEST_F(Stg13TruckPictureTest, TheTruckChasesBehindTheHeroPastTheWreckWhileTheCarsKeepTheirSpacing) {
    ASSERT_TRUE(StartStageDemo("stg13", 13, 0, 0));

    // The manager's spacing: s = route length / (count + 0.8); each car starts
    // s behind the one ahead with up to 0.3 s of random lead, and all drive at
    // the same cruising speed, so each gap stays within 0.7 s to 1.3 s (a car
    // that starts its route again loses less than one step's travel).
    const float length = fixture::kStage13TrafficEnd - fixture::kStage13TrafficStart;
    const float s = length / (float(fixture::kStage13TrafficCars) + 0.8f);
    const float slack = fixture::kStage13TrafficSpeed + 0.5f;
    bool truckSeen = false, truckBehind = true, wreckSeen = false;
    int restarts = 0;
    std::vector<float> lastAlong;
    for (int step = 0; step < kShotStep; ++step) {
        stagetest::StageFrame();
        SCOPED_TRACE("step " + std::to_string(step));
        std::vector<Task*> managers = LiveTasks(&CarManagerExec, nullptr);
        ASSERT_EQ(managers.size(), 1u);
        // The manager's cars in the order it made them (its child ring), each
        // at its distance along the straight route from the route's start.
        std::vector<float> along;
        for (Task* car : LiveTasks(&CarExec, nullptr)) {
            if (car->parent != managers[0]) continue;
            const VxVector& p = car->objectWork->pos;
            EXPECT_NEAR(p.z, fixture::kStage13TrafficZ, 0.01f);
            EXPECT_NEAR(p.y, 0.0f, 0.01f);
            along.push_back(p.x - fixture::kStage13TrafficStart);
        }
        ASSERT_EQ(int(along.size()), fixture::kStage13TrafficCars);
        for (size_t i = 0; i < along.size(); ++i) {
            EXPECT_GE(along[i], 0.0f);
            EXPECT_LE(along[i], length + slack);
            if (!lastAlong.empty()) {
                // On at the cruising speed, or started again at the route's beginning.
                const float moved = along[i] - lastAlong[i];
                if (moved < 0.0f) {
                    ++restarts;
                    EXPECT_GT(lastAlong[i], length - slack);
                    EXPECT_LT(along[i], 1.0f + slack);
                } else {
                    EXPECT_NEAR(moved, fixture::kStage13TrafficSpeed, 0.01f);
                }
            }
        }
        // Around the route (the cars' order on it holds), each car's gap to the
        // one ahead of it: two gaps of about s, the third what is left.
        std::vector<float> sorted = along;
        std::sort(sorted.begin(), sorted.end());
        int spaced = 0;
        for (size_t i = 0; i < sorted.size(); ++i) {
            const float gap = i + 1 < sorted.size() ? sorted[i + 1] - sorted[i] : sorted[0] + length - sorted[i];
            if (gap >= 0.7f * s - slack && gap <= 1.3f * s + slack) ++spaced;
        }
        EXPECT_GE(spaced, fixture::kStage13TrafficCars - 1) << along[0] << " " << along[1] << " " << along[2];
        lastAlong = along;

        const ObjectWork* hero = PlayerObjectWorks[0];
        ASSERT_NE(hero, nullptr);
        if (CurrentTruck != nullptr && CurrentTruck->objectWork != nullptr) {
            truckSeen = true;
            EXPECT_NE(CurrentTruck->objectWork->action, kTruckCrashed);
            if (CurrentTruck->objectWork->pos.x >= hero->pos.x) truckBehind = false;
        }
        wreckSeen = wreckSeen || !LiveTasks(nullptr, &CarWreckDisplay).empty();
    }
    EXPECT_EQ(restarts, 1) << "the first car reaches the route's end once";
    ASSERT_TRUE(truckSeen);
    EXPECT_TRUE(truckBehind);
    ASSERT_TRUE(wreckSeen);

    // The frame: from 660 above the road between the hero and the manager's
    // first car, looking down (tilted a little across the road), so that the
    // car is less than 700 deep (deeper cars are not drawn). World +x runs to
    // the right of the picture.
    const ObjectWork* hero = PlayerObjectWorks[0];
    const ObjectWork* truck = CurrentTruck->objectWork;
    const std::vector<Task*> wrecks = LiveTasks(nullptr, &CarWreckDisplay);
    ASSERT_EQ(wrecks.size(), 1u);
    const ObjectWork* wreck = wrecks[0]->objectWork;
    const Task* firstCar = nullptr;
    for (Task* car : LiveTasks(&CarExec, nullptr))
        if (car->parent != nullptr && (firstCar == nullptr || car->objectWork->pos.x < firstCar->objectWork->pos.x))
            firstCar = car;
    ASSERT_NE(firstCar, nullptr);
    const VxVector carAt = firstCar->objectWork->pos;
    const float midX = (hero->pos.x + carAt.x) / 2.0f - 55.0f;
    const VxVector eye{midX, 660.0f, 90.0f};
    const VxVector look{0.0f, -660.0f, -105.0f};
    const int32_t cameras = CameraCountInUse;
    CameraCountInUse = 0;
    const std::vector<uint8_t> picture = ShootFromTestCamera(eye, look);
    CameraCountInUse = cameras;
    sampletest::DumpPicturesWhenAsked("KORVALE_STG13_TRUCK_PICTURE", {&picture});
    auto seen = [&](const char* what, const VxVector& p, int radius, bool (*is)(int, int, int)) {
        int x = 0, y = 0;
        ProjectWorldPoint(eye, look, p, &x, &y);
        SCOPED_TRACE(std::string(what) + " at " + std::to_string(x) + "," + std::to_string(y));
        EXPECT_TRUE(Stg13TruckPictureOnScreen(x, y));
        EXPECT_TRUE(Stg13TruckPictureAnyNear(picture, x, y, radius, is, &PixelOf))
            << std::hex << PixelOf(picture, x, y);
        return x;
    };
    // The hero's top (his box is 16 high), the truck's cab roof (120 high)
    // just behind its front, the wreck, the car's roof (16 high).
    const int heroX =
        seen("hero", {hero->pos.x, hero->pos.y + fixture::kVantuBoxHeight, hero->pos.z}, 3, &Stg13TruckPictureCyan);
    const int truckX =
        seen("truck", {truck->pos.x + 20.0f, truck->pos.y + 120.0f, truck->pos.z}, 4, &Stg13TruckPictureRed);
    seen("wreck", wreck->pos, 5, &Green);
    seen("car", {carAt.x, 16.0f, carAt.z}, 4, &Green);
    EXPECT_LT(truckX, heroX) << "the truck is behind the hero";
    // Nothing of the truck ahead of the hero: along its lane from 30 beyond
    // the hero to the car, no red.
    int red = 0;
    for (float x = hero->pos.x + 30.0f; x < carAt.x; x += 4.0f) {
        int px = 0, py = 0;
        ProjectWorldPoint(eye, look, {x, 60.0f, truck->pos.z}, &px, &py);
        if (Stg13TruckPictureOnScreen(px, py) &&
            Stg13TruckPictureAnyNear(picture, px, py, 1, &Stg13TruckPictureRed, &PixelOf))
            ++red;
    }
    EXPECT_EQ(red, 0);
    // The road between the wreck and the car shows none of the objects' colours.
    int px = 0, py = 0;
    ProjectWorldPoint(eye, look, {(wreck->pos.x + carAt.x) / 2.0f, 0.0f, 0.0f}, &px, &py);
    const uint32_t road = PixelOf(picture, px, py);
    const int r = int(road >> 16 & 0xFF), g = int(road >> 8 & 0xFF), b = int(road & 0xFF);
    EXPECT_FALSE(Stg13TruckPictureRed(r, g, b) || Green(r, g, b) || Stg13TruckPictureCyan(r, g, b)) << std::hex << road;

    FreeCurrentMode();
    FreeAllTasks();
    SweepDeferredFree(1);
    DemoMode = 0;
    DemoOwnInputCharacter = -1;
}

}  // namespace
