// Stage 28's key: homing into its keyhole within reach, the snap after the
// longest homing and sinking, the lost key's way home, the key numbers and
// the work slots given back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "port/vx_math.h"
#include "src/camera/camera.h"
#include "src/kernel/task.h"
#include "src/object/o_carry.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stg28/key.h"
#include "src/stg28/key_door.h"
#include "src/stg28/stg28_data.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/scenery_scene.h"

namespace {

using namespace stg28;

constexpr uint32_t kKeyWorks = kTaskWorkVelocity | kTaskWorkObject;
constexpr uint32_t kKeyholeWorks = kTaskWorkObject | kTaskWorkAux;

class KeyTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg28DataOverride) o = nullptr;
        sound_.Start({0, 1}, 64);
        vxIdentityMatrix(vxCurrentMatrix());
        // Player 0 away from everything (within the placements' range) unless a
        // test moves him.
        player_->objectWork->pos = {0.0f, 300.0f, 0.0f};
    }
    void TearDown() override {
        FreeEverything();
        for (Task* s : KeySlots) EXPECT_EQ(s, nullptr) << "the destructors clear the key slots";
        for (Task* s : KeyholeSlots) EXPECT_EQ(s, nullptr);
        sound_.Stop();
        for (auto& o : Stg28DataOverride) o = nullptr;
        SceneryScene::TearDown();
    }
    // A keyhole of the number at the place, loaded.
    Task* Keyhole(VxVector at, float number = 0.0f) {
        Task* t = Place(&LoadKeyhole, at, {0, 0x1234, 0}, kKeyholeWorks);
        t->objectWork->scale.z = number;
        t->exec(t);
        EXPECT_EQ(t->exec, &KeyholeExec);
        return t;
    }
    // A key of the number at the place, loaded.
    Task* Key(VxVector at, float number = 0.0f) {
        Task* t = Place(&LoadKey, at, {0, 0, 0}, kKeyWorks);
        t->objectWork->scale.z = number;
        t->exec(t);
        EXPECT_EQ(t->exec, &KeyExec);
        return t;
    }
    static int32_t StateOf(const Task* key) { return GetKeyWork(key)->state; }
    bool Channel(int32_t effect, const Task* owner) const {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == effect && c.owner == SoundOwnerKey(owner)) return true;
        return false;
    }
    soundtest::PlainSoundTables sound_;
};

// Dropped 22 units beside its keyhole, 1.5 above the seat (keyhole y + 10),
// the key homes in (sound 8); at 24 units, or held at 22, it does not.
TEST_F(KeyTest, AKeyBesideItsKeyholeHomesIn) {
    const struct {
        float beside;
        bool held;
        bool homes;
    } cases[] = {{22.0f, false, true}, {24.0f, false, false}, {22.0f, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.beside) + (c.held ? " held" : ""));
        Task* hole = Keyhole({100.0f, 40.0f, -50.0f});
        // Along a diagonal: 22 is the horizontal distance.
        const float d = c.beside / std::sqrt(2.0f);
        Task* key = Key({100.0f + d, 40.0f + 10.0f + 1.5f, -50.0f + d});
        if (c.held) key->objectWork->flags = uint16_t(key->objectWork->flags | 0x8000);
        EXPECT_EQ(KeyIsSeatable(key), c.held ? 1 : (c.homes ? 1 : 0));
        Step();
        Step();
        EXPECT_EQ(StateOf(key), c.homes ? kKeyHoming : kKeyLoose);
        EXPECT_EQ(Channel(kKeyHomingEffect, key), c.homes);
        if (c.homes) EXPECT_EQ(GetObjectMoveWork(key), nullptr) << "the homing key gives its move work back";
        (void)hole;
        ResetWorld();
        player_->objectWork->pos = {0.0f, 300.0f, 0.0f};
    }
}

// A key that cannot catch its keyhole (the hole moves a unit a frame away)
// snaps onto the seat after 901 frames of homing; one whose keyhole drops
// away faster than it falls is put on its sunk seat (7.1281 above the
// keyhole) after 181 frames of sinking, and is seated with sound 9.
TEST_F(KeyTest, HomingAndSinkingSnapAfterTheirLongestFrames) {
    Task* hole = Keyhole({0.0f, 0.0f, 0.0f});
    Task* key = Key({20.0f, 11.5f, 0.0f});
    Step();  // asks for homing
    Step();  // homing, timer 0
    ASSERT_EQ(StateOf(key), kKeyHoming);
    int homing = 1;
    while (GetKeyWork(key)->requestedState == kKeyNoRequest && homing < 2000) {
        hole->objectWork->pos.x -= 1.0f;
        Step();
        ++homing;
    }
    EXPECT_EQ(homing, 902) << "901 frames of homing, the snap on the next";
    EXPECT_EQ(GetKeyWork(key)->requestedState, kKeySinking);
    EXPECT_EQ(key->objectWork->pos.x, hole->objectWork->pos.x);
    EXPECT_EQ(key->objectWork->pos.y, hole->objectWork->pos.y + 10.0f);
    EXPECT_EQ(key->objectWork->pos.z, hole->objectWork->pos.z);

    int sinking = 0;
    do {
        hole->objectWork->pos.y -= 20.0f;
        Step();
        ++sinking;
    } while (GetKeyWork(key)->requestedState == kKeyNoRequest && sinking < 2000);
    EXPECT_EQ(sinking, 182) << "181 frames of sinking, the snap on the next";
    EXPECT_EQ(key->objectWork->pos.y, hole->objectWork->pos.y + 7.1281f);
    EXPECT_EQ(key->objectWork->ang.y, 0x1234) << "the sinking key takes the keyhole's turn";
    Step();
    EXPECT_EQ(StateOf(key), kKeySeated);
    EXPECT_TRUE(Channel(kKeySeatedEffect, key));
}

// A key lying 200 from home, off screen, goes home when the first player
// steps within 15 of home (not at 20); one only 100 from home stays.
TEST_F(KeyTest, ALostKeyGoesHomeWhenTheFirstPlayerComesBack) {
    const VxVector home = {0.0f, 0.0f, 400.0f};  // behind the eye: off screen
    const struct {
        float away;
        bool goes;
    } cases[] = {{200.0f, true}, {100.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.away);
        Task* key = Key(home);
        key->objectWork->pos = {home.x + c.away, home.y, home.z};
        player_->objectWork->pos = {home.x - 20.0f, home.y, home.z};
        Step();
        Step();
        EXPECT_EQ(StateOf(key), kKeyLoose);
        EXPECT_NE(key->objectWork->pos.x, home.x);
        EXPECT_EQ(KeyCanGoHome(key), c.goes ? 1 : 0);
        player_->objectWork->pos = {home.x - 10.0f, home.y, home.z};
        for (int f = 0; f < 3; ++f) Step();
        if (c.goes) {
            EXPECT_EQ(key->objectWork->pos.x, home.x);
            EXPECT_EQ(key->objectWork->pos.z, home.z);
            EXPECT_EQ(StateOf(key), kKeyLoose) << "back home, loose again";
        } else {
            EXPECT_NE(key->objectWork->pos.x, home.x);
        }
        ResetWorld();
    }
}

// In sight (key and home in front of the eye, on screen) the lost key
// stays while both are nearer the eye than 300; with the key 300 or more
// from the eye it goes home as well.
TEST_F(KeyTest, AKeyInSightGoesHomeOnlyFarFromTheEye) {
    CameraState camera{};
    CameraState* savedCamera = CameraStates[0];
    const int32_t savedFov = CameraBlocks[0].fieldOfView;
    CameraStates[0] = &camera;
    CameraBlocks[0].fieldOfView = 0x4000;  // a quarter turn: on screen within |x|, |y| < 0.75 to 1 of the depth
    const VxVector home = {0.0f, 0.0f, -100.0f};
    const struct {
        VxVector at;
        bool goes;
    } cases[] = {{{0.0f, 0.0f, -260.0f}, false}, {{0.0f, 0.0f, -310.0f}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at.z);
        Task* key = Key(home);
        key->objectWork->pos = c.at;
        player_->objectWork->pos = {home.x + 10.0f, home.y, home.z};
        Step();
        Step();
        Step();
        EXPECT_EQ(key->objectWork->pos.z == home.z, c.goes);
        ResetWorld();
    }
    CameraStates[0] = savedCamera;
    CameraBlocks[0].fieldOfView = savedFov;
}

// The number: |parameter z|'s integer part modulo 2 through the helper with
// an unsigned remainder; key 3 takes key 1's slot and homes into keyhole 1.
TEST_F(KeyTest, KeyNumbersTakeTheirSlots) {
    const struct {
        float z;
        int32_t number;
    } cases[] = {{0.0f, 0},  {1.0f, 1},   {3.0f, 1},
                 {3.9f, 1},  {-1.5f, 1},  {-2.0f, 0},
                 {1e30f, 0}, {-1e30f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases) {
        ObjectWork o{};
        o.scale.z = c.z;
        EXPECT_EQ(KeyNumberOf(&o), c.number) << c.z;
    }
    Task* hole = Keyhole({0.0f, 0.0f, 0.0f}, 1.0f);
    Task* key = Key({10.0f, 11.0f, 0.0f}, 3.0f);
    EXPECT_EQ(KeySlots[1], key);
    EXPECT_EQ(KeySlots[0], nullptr);
    EXPECT_EQ(KeyholeSlots[1], hole);
    EXPECT_EQ(KeyIsSeatable(key), 1);
    Task* other = Key({10.0f, 11.0f, 0.0f}, 0.0f);
    EXPECT_EQ(KeyIsSeatable(other), 0) << "no keyhole 0";
}

// A key whose child or work cannot be had keeps its loader (a child made
// before the work failed frees itself); a later frame loads it with one
// child. Freed, it gives back its move work and its record (the scene checks
// every block is back), clears its slot and keeps its state in the
// placement's byte.
int LiveChildren(Task* parent) {
    int n = 0;
    if (Task* first = parent->child) {
        Task* c = first;
        do {
            if (c->exec == &KeyChildExec) ++n;
            c = c->next;
        } while (c != nullptr && c != first);
    }
    return n;
}

TEST_F(KeyTest, AFailedLoadRetriesAndTheDestructorGivesEverythingBack) {
    for (int32_t allowed = 0; allowed <= 8; ++allowed) {
        SCOPED_TRACE(allowed);
        Task* key = Place(&LoadKey, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, kKeyWorks);
        SetAllocationFailureAfter(allowed);
        key->exec(key);
        SetAllocationFailureAfter(-1);
        if (key->exec == &LoadKey) {
            EXPECT_EQ(GetKeyWork(key), nullptr);
            EXPECT_EQ(KeySlots[0], nullptr);
            Step();  // a child made before the failure frees itself; the key loads
        }
        ASSERT_EQ(key->exec, &KeyExec);
        Step();
        EXPECT_EQ(LiveChildren(key), 1);
        ASSERT_NE(GetKeyWork(key), nullptr);
        EXPECT_EQ(KeySlots[0], key);
        GetKeyWork(key)->requestedState = kKeySeated;
        Step();
        SetObjectSlot* slot = key->setEntry;
        FreeTask(key);
        SweepDeferredFree(1);
        EXPECT_EQ(KeySlots[0], nullptr);
        EXPECT_EQ(slot->savedByte, kKeySeated);
        ResetWorld();
    }
}

}  // namespace
