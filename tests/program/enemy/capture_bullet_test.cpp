// Capturing bullets over generated land, against scripted players through
// the real collision pass: no catch and no touch fade in the first five
// frames, the wall that fades a bullet at once for 50 frames, the player's
// own body, its child object or a kind-5 stand-in catching that player, the
// numbers that catch nobody, the catch's request, flag and rumble, the
// capsule's width per character, the hold sound, the burst into eight pieces
// (in the generator's order) when the player leaves the held action or its
// records go, the time stop, the texture holder, and the shot, capsule, fade
// and pieces on the screen.
#include "src/enemy/capture_bullet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/enemy/enemy.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "support/game_dir.h"
#include "support/land_scene.h"
#include "tests/support/screen_scene.h"
#include "tests/support/shot_scene.h"

namespace {

using namespace landtest;

struct CaptureSound {
    VxVector position;
    int32_t effect;
    uint32_t owner;
    int32_t priority, volume, frames;
};
struct CaptureRumble {
    int32_t player, value, frames, strength;
};

std::vector<CaptureSound> g_captureSounds;
std::vector<CaptureSound> g_captureHoldSounds;
std::vector<CaptureRumble> g_captureRumbles;
std::vector<std::string> g_captureLoads;

// A floor at 0 (x 200..400, z -100..100) and a wall at x = -150 facing +x.
fixture::LandTableSpec CaptureLand() { return shottest::ShotLand(); }

// The bodies the tests touch the bullet with: a sphere of radius 5 whose
// centre lies 5 above the owner's position.
const CollisionShape kCaptureBody = {
    0, kShapeSphere, 0x00, 0x00, kShapeUnrotated, {0.0f, 5.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, 0, 0};

// The scripted player: takes a requested action 22 as the held action 38
// (as the stun does) and keeps its body registered.
void CaptureTestPlayerExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if ((o->flags & 0x1000) != 0 && o->nextAction == 22) {
        o->flags = uint16_t(o->flags & ~0x1000);
        o->action = 38;
    }
    CollisionRegister(task);
}
void CaptureTestBodyExec(Task* task) { CollisionRegister(task); }

// ApproachValue in single precision: frames for the value to reach the
// target by the step.
int CaptureApproachFrames(float from, float to, float step) {
    float v = from;
    int frames = 0;
    while (v != to) {
        v = v > to ? (v - step > to ? v - step : to) : (v + step < to ? v + step : to);
        ++frames;
    }
    return frames;
}

class CaptureTest : public LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        ASSERT_NE(StartScene(CaptureLand()), nullptr);
        CollisionResetAll();
        TimeStopMask = 0;
        crt::srand(0xDEAD0CABu);
        g_captureSounds.clear();
        g_captureHoldSounds.clear();
        g_captureRumbles.clear();
        g_captureLoads.clear();
        for (int p = 0; p < kPlayerSlotCount; ++p) {
            PlayerTasks[p] = nullptr;
            PlayerObjectWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
        }
        EnemyCalls.playSoundAt = [](const VxVector* p, int32_t effect, uint32_t owner, int32_t priority,
                                    int32_t volume) -> uint8_t {
            g_captureSounds.push_back({*p, effect, owner, priority, volume, 0});
            return 0;
        };
        CaptureCalls.soundTimedAt = [](uint32_t owner, const VxVector* p, int32_t effect, int32_t priority,
                                       int32_t volume, int32_t frames) -> uint8_t {
            g_captureHoldSounds.push_back({*p, effect, owner, priority, volume, frames});
            return 0;
        };
        EnemyCalls.vibrate = [](int32_t player, int32_t value, int32_t frames, int32_t strength) {
            g_captureRumbles.push_back({player, value, frames, strength});
        };
        EnemyCalls.stopOwnerSounds = [](uint32_t) {};
        EnemyCalls.loadTexlist = [](const char* name, VxTexlist*) -> int32_t {
            g_captureLoads.emplace_back(name);
            return 1;
        };
        EnemyCalls.releaseTexlist = [](VxTexlist*) -> int32_t { return 1; };
        camera_ = {};
        CameraObjectWork = &camera_;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        for (int p = 0; p < kPlayerSlotCount; ++p) {
            PlayerTasks[p] = nullptr;
            PlayerObjectWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
        }
        CameraObjectWork = nullptr;
        TimeStopMask = 0;
        ResetEnemyCalls();
        ResetCaptureCalls();
        LandTestBase::TearDown();
    }

    // A player task of kind 1 with its records in the tables (unless
    // `listed` is false), its PlayerWork in the user slot.
    Task* Player(int number, VxVector at, int8_t character = 0, bool listed = true) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 1, &CaptureTestPlayerExec, "player");
        if (t == nullptr) return nullptr;
        auto* work = static_cast<PlayerWork*>(CallocTagged(1, sizeof(PlayerWork), "capture test", 1));
        t->userWork = reinterpret_cast<TaskUserWork*>(work);
        work->playerNumber = int8_t(number);
        work->characterId = character;
        work->actionArgument = 99;
        t->objectWork->kind = 1;
        t->objectWork->action = 1;
        t->objectWork->pos = at;
        CollisionInit(t, &kCaptureBody, 1, 0);
        if (listed && number >= 0 && number < kPlayerSlotCount) {
            PlayerTasks[number] = t;
            PlayerObjectWorks[number] = t->objectWork;
            PlayerWorks[number] = work;
        }
        return t;
    }
    // A child object of the task (a held item): class 1, no kind.
    Task* ChildObject(Task* parent, VxVector at) {
        Task* t = CreateChildTask(kTaskWorkObject, &CaptureTestBodyExec, parent);
        t->objectWork->pos = at;
        CollisionInit(t, &kCaptureBody, 1, 1);
        return t;
    }
    // A top-level object of the given kind and next-action byte.
    Task* Object(uint8_t kind, uint8_t next, VxVector at) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 1, &CaptureTestBodyExec, "object");
        t->objectWork->kind = kind;
        t->objectWork->nextAction = next;
        t->objectWork->pos = at;
        CollisionInit(t, &kCaptureBody, 1, 1);
        return t;
    }
    Task* Enemy() {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "capture enemy");
        if (t != nullptr) t->objectWork->pos = {0, 50, 0};
        return t;
    }
    // The bullet fired last: the parent's newest child, or the newest level-3 task.
    static Task* Bullet(Task* parent) {
        if (parent != nullptr) return parent->child != nullptr ? parent->child->prev : nullptr;
        Task* head = TaskLevelHeads[3];
        return head != nullptr ? head->prev : nullptr;
    }
    static std::vector<Task*> Pieces() {
        std::vector<Task*> out;
        if (Task* head = TaskLevelHeads[3]; head != nullptr) {
            Task* t = head;
            do {
                if (t->exec == &EnemyCapturingBulletPiecesExecutor ||
                    (t->name != nullptr && std::string(t->name) == "EnemyCapturingBulletPiecesExecutor"))
                    out.push_back(t);
                t = t->next;
            } while (t != head);
        }
        return out;
    }
    // One frame: the players and objects, the enemies, the free tasks, the
    // collision pass, the deferred frees.
    static void Frame() {
        ExecTaskLevel(1);
        ExecTaskLevel(2);
        ExecTaskLevel(3);
        CollisionPass();
        SweepDeferredFree(1);
    }
    // Frees the tests' tasks of levels 1 to 3 (the land manager stays).
    void Reset() {
        for (int level = 1; level <= 3; ++level) {
            std::vector<Task*> doomed;
            if (Task* head = TaskLevelHeads[level]; head != nullptr) {
                Task* t = head;
                do {
                    if (t->name == nullptr || std::string(t->name) != "LandManager") doomed.push_back(t);
                    t = t->next;
                } while (t != head);
            }
            for (Task* t : doomed) FreeTask(t);
        }
        SweepDeferredFree(1);
        CollisionResetAll();
        for (int p = 0; p < kPlayerSlotCount; ++p) {
            PlayerTasks[p] = nullptr;
            PlayerObjectWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
        }
        g_captureSounds.clear();
        g_captureHoldSounds.clear();
        g_captureRumbles.clear();
    }

    ObjectWork camera_{};
};

TEST_F(CaptureTest, NothingCatchesOrFadesByTouchInTheFirstFiveFramesAfterwardsItDoes) {
    struct Case {
        const char* what;
        bool playerBody;
        uint16_t touchFlags;
        uint8_t after;
    };
    const Case cases[] = {
        {"a player's body", true, 0, kCaptureHolding},
        {"an object flag 0x1", false, 0x1, kCaptureFading},
        {"an object flag 0x4", false, 0x4, kCaptureFading},
        {"an object flag 0x8", false, 0x8, kCaptureFading},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        if (c.playerBody) Player(0, {0, 45, 0});
        // Point-blank and almost still: inside the body from the first frame.
        const VxVector at = {0, 50, 0}, v = {0, 0, 0.01f};
        FireCapturingBullet(nullptr, &at, &v);
        Task* b = Bullet(nullptr);
        ASSERT_NE(b, nullptr);
        ObjectWork* o = b->objectWork;
        int changedAt = 0;
        for (int exec = 1; exec <= 10 && changedAt == 0; ++exec) {
            o->flags |= c.touchFlags;
            Frame();
            if (o->action != kCaptureFlying) changedAt = exec;
        }
        // The counter starts at 0 and must be above 5: the 7th exec.
        EXPECT_EQ(changedAt, 7);
        EXPECT_EQ(o->action, c.after);
    }
}

TEST_F(CaptureTest, AWallOrFloorFadesItAtOnceForFiftyFramesAndItGoesTheFrameAfter) {
    const int fadeFrames = CaptureApproachFrames(0.0f, -1.0f, 0.02f);
    ASSERT_GE(fadeFrames, 50);
    ASSERT_LE(fadeFrames, 51);
    struct Case {
        const char* what;
        VxVector at, v;
        VxVector dir;
    };
    const Case cases[] = {
        {"wall", {-143, 50, 0}, {-1, 0, 0}, {-1, 0, 0}},
        {"floor", {300, 4.5f, 0}, {0, -1, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        FireCapturingBullet(nullptr, &c.at, &c.v);
        Task* b = Bullet(nullptr);
        ObjectWork* o = b->objectWork;
        int fadedAt = 0;
        VxVector before{};
        for (int exec = 1; exec <= 10 && fadedAt == 0; ++exec) {
            before = o->pos;
            b->exec(b);
            if (o->action == kCaptureFading) fadedAt = exec;
        }
        ASSERT_GT(fadedAt, 0);
        EXPECT_LE(fadedAt, 5);  // before any touch could count
        EXPECT_EQ(o->scale.x, 1.0f);
        EXPECT_EQ(o->scale.y, 0.0f);
        EXPECT_NE(o->collision->shapes[0].flags & kShapeDisabled, 0u);
        // Moved on by its velocity (1), pushed back out of the surface by
        // less than that, then 3 units further along its flight.
        const float along = (o->pos.x - before.x) * c.dir.x + (o->pos.y - before.y) * c.dir.y;
        EXPECT_GT(along, 3.0f) << before.x << " " << before.y << " -> " << o->pos.x << " " << o->pos.y;
        EXPECT_LE(along, 4.0f + 1e-4f);
        int frames = 0;
        while (b->exec == &EnemyCapturingBulletExecutor && frames < 100) {
            b->exec(b);
            ++frames;
        }
        EXPECT_EQ(frames, fadeFrames);
        EXPECT_EQ(o->action, kCaptureFinished);
        EXPECT_EQ(o->scale.x, 0.0f);
        EXPECT_EQ(b->display, nullptr);
        EXPECT_TRUE(Pieces().empty());  // a fade leaves no pieces
    }
}

TEST_F(CaptureTest, ThePlayersBodyItsChildObjectOrAKind5StandInCatchesThatPlayerOtherNumbersNobody) {
    struct Case {
        const char* what;
        int caught;  // -1: nobody
    };
    const Case cases[] = {
        {"player 0's body", 0},
        {"player 1's body", 1},
        {"player 1's child object", 1},
        {"a kind-5 object standing for player 1", 1},
        {"a kind-5 object of number 2", -1},
        {"a kind-5 object of number 255", -1},
        {"player 1 without records", -1},
        {"a player task numbered 3", -1},
        {"an object of kind 0", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        const VxVector far = {100, 0, 100};
        const VxVector near = {0, 45, 0};
        const std::string w = c.what;
        Player(0, w == "player 0's body" ? near : far);
        if (w == "player 1's body") Player(1, near);
        if (w == "player 1's child object") ChildObject(Player(1, far), near);
        if (w == "a kind-5 object standing for player 1") {
            Player(1, far);
            Object(5, 1, near);
        }
        if (w == "a kind-5 object of number 2") Object(5, 2, near);
        if (w == "a kind-5 object of number 255") Object(5, 255, near);
        if (w == "player 1 without records") Player(1, near, 0, false);
        if (w == "a player task numbered 3") Player(3, near, 0, false);
        if (w == "an object of kind 0") Object(0, 1, near);
        const VxVector at = {0, 50, 0}, v = {0, 0, 0.01f};
        FireCapturingBullet(nullptr, &at, &v);
        Task* b = Bullet(nullptr);
        ObjectWork* o = b->objectWork;
        for (int i = 0; i < 8; ++i) Frame();
        if (c.caught < 0) {
            EXPECT_EQ(o->action, kCaptureFlying);
            EXPECT_TRUE(g_captureRumbles.empty());
            for (int p = 0; p < 2; ++p) {
                if (PlayerObjectWorks[p] != nullptr) {
                    EXPECT_EQ(PlayerObjectWorks[p]->action, 1) << p;
                }
            }
            continue;
        }
        ASSERT_EQ(o->action, kCaptureHolding);
        EXPECT_EQ(o->nextAction, c.caught);
        EXPECT_EQ(PlayerObjectWorks[c.caught]->action, 38);
        EXPECT_EQ(PlayerObjectWorks[1 - c.caught] != nullptr ? PlayerObjectWorks[1 - c.caught]->action : 1, 1);
        ASSERT_EQ(g_captureRumbles.size(), 1u);
        EXPECT_EQ(g_captureRumbles[0].player, c.caught);
        EXPECT_EQ(CapturedPlayer(b), c.caught);
    }
}

TEST_F(CaptureTest, ACatchRequestsAction22FlagsTheFiringEnemyRumblesAndSitsOnThePlayer) {
    Task* player = Player(0, {0, 45, 0});
    player->objectWork->ang = {0x100, 0x2345, 0x10};
    // The scripted player does not take the request: its bytes are read as they are left.
    player->exec = &CaptureTestBodyExec;
    Task* enemy = Enemy();
    const VxVector at = {0, 50, 0}, v = {0, 0, 0.01f};
    FireCapturingBullet(enemy, &at, &v);
    Task* b = Bullet(enemy);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->parent, enemy);
    ASSERT_EQ(g_captureSounds.size(), 1u);
    EXPECT_EQ(g_captureSounds[0].effect, 0x4000);
    EXPECT_EQ(g_captureSounds[0].owner, 0u);
    EXPECT_EQ(g_captureSounds[0].priority, 0);
    EXPECT_EQ(g_captureSounds[0].volume, 15);
    for (int i = 0; i < 7; ++i) Frame();
    ObjectWork* o = b->objectWork;
    ASSERT_EQ(o->action, kCaptureHolding);
    ObjectWork* po = player->objectWork;
    EXPECT_NE(po->flags & 0x1000, 0);
    EXPECT_EQ(po->nextAction, 22);
    EXPECT_EQ(PlayerWorks[0]->actionArgument, 0);
    EXPECT_NE(enemy->objectWork->flags & kCaptureParentCaught, 0);
    ASSERT_EQ(g_captureRumbles.size(), 1u);
    EXPECT_EQ(g_captureRumbles[0].player, 0);
    EXPECT_EQ(g_captureRumbles[0].value, 7);
    EXPECT_EQ(g_captureRumbles[0].frames, 0);
    EXPECT_EQ(g_captureRumbles[0].strength, 3);
    // On the body's centre (5 above the feet), turned as the player.
    EXPECT_EQ(o->pos.x, 0.0f);
    EXPECT_EQ(o->pos.y, 50.0f);
    EXPECT_EQ(o->ang.y, 0x2345);
    EXPECT_EQ(o->ang.x, 0x100);
    EXPECT_EQ(o->scale.x, 1.0f);
}

TEST_F(CaptureTest, TheCapsuleIsThreeTimesAsWideForTheWalkingMachines) {
    const float widths[8] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 3.0f, 3.0f};
    for (int8_t character = 0; character < 8; ++character) {
        SCOPED_TRACE(int(character));
        Reset();
        Player(0, {0, 45, 0}, character);
        const VxVector at = {0, 50, 0}, v = {0, 0, 0.01f};
        FireCapturingBullet(nullptr, &at, &v);
        Task* b = Bullet(nullptr);
        for (int i = 0; i < 7; ++i) Frame();
        ASSERT_EQ(b->objectWork->action, kCaptureHolding);
        // The frame of the catch sets the width; the wobble starts the next.
        EXPECT_EQ(b->objectWork->scale.x, widths[character]);
    }
}

TEST_F(CaptureTest, TheHoldFollowsThePlayerWobblesAndRenewsItsSoundUntilThePlayerLeavesActionThirtyEight) {
    Task* player = Player(0, {0, 45, 0});
    const VxVector at = {0, 50, 0}, v = {0, 0, 0.01f};
    FireCapturingBullet(nullptr, &at, &v);
    Task* b = Bullet(nullptr);
    ObjectWork* o = b->objectWork;
    for (int i = 0; i < 7; ++i) Frame();
    ASSERT_EQ(o->action, kCaptureHolding);
    ASSERT_TRUE(g_captureHoldSounds.empty());
    // 64 frames of hold: one sound each, the wobble back where it began.
    float width = o->scale.x;
    for (int i = 0; i < 64; ++i) {
        player->objectWork->pos.x = float(i);
        Frame();
        ASSERT_EQ(o->action, kCaptureHolding) << i;
        EXPECT_EQ(o->pos.x, float(i));
        EXPECT_EQ(o->pos.y, 50.0f);
        width += 0.02f * float(std::sin(double(i) * 0x400 * 2.0 * 3.14159265358979 / 65536.0));
        EXPECT_NEAR(o->scale.x, width, 1e-4f) << i;
    }
    EXPECT_NEAR(o->scale.x, 1.0f, 1e-4f);
    ASSERT_EQ(g_captureHoldSounds.size(), 64u);
    for (const CaptureSound& s : g_captureHoldSounds) {
        EXPECT_EQ(s.effect, 0x4007);
        EXPECT_EQ(s.owner, CaptureSoundOwner(b));
        EXPECT_EQ(s.priority, 1);
        EXPECT_EQ(s.volume, 10);
        EXPECT_EQ(s.frames, 2);  // runs out two frames after the last renewal
    }
    // The player breaks free: the capsule bursts, the sound is not renewed.
    player->objectWork->action = 1;
    Frame();
    EXPECT_EQ(o->action, kCaptureFinished);
    EXPECT_EQ(b->exec, &FreeTask);
    EXPECT_EQ(b->display, nullptr);
    EXPECT_EQ(g_captureHoldSounds.size(), 64u);
    EXPECT_EQ(Pieces().size(), 8u);
    Frame();
    EXPECT_EQ(g_captureHoldSounds.size(), 64u);
}

// The effects 0x4000 to 0x4007 of the sound layer's enemy table.
const SeEntry kCaptureSoundRows[8] = {{5, 10, 0, 0, 1, 0}, {5, 10, 0, 0, 2, 0}, {5, 10, 0, 0, 3, 0},
                                      {5, 10, 0, 0, 4, 0}, {5, 10, 0, 0, 5, 0}, {5, 10, 0, 0, 6, 0},
                                      {5, 10, 0, 0, 7, 0}, {5, 10, 0, 0, 8, 0}};
const SeTable kCaptureSoundTable{8, kCaptureSoundRows};

// The channels playing the hold sound of the bullet.
int CaptureHoldChannels(const Task* bullet) {
    int n = 0;
    for (const SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) != 0 && c.effect == 0x4007 && c.owner == CaptureSoundOwner(bullet)) ++n;
    return n;
}

TEST_F(CaptureTest, ThroughTheSoundLayerTheHoldSoundKeepsOneChannelAndStopsTwoFramesAfterTheHold) {
    EnterSampleGameDir();
    InitSound();
    const SeTable* saved = SoundEffectTables[4];
    SoundEffectTables[4] = &kCaptureSoundTable;
    SoundListeners[0] = VxVector{0, 50, 0};
    ResetCaptureCalls();
    Task* player = Player(0, {0, 45, 0});
    const VxVector at = {0, 50, 0}, v = {0, 0, 0.01f};
    FireCapturingBullet(nullptr, &at, &v);
    Task* b = Bullet(nullptr);
    auto frame = [] {
        Frame();
        UpdateSound();
    };
    for (int i = 0; i < 7; ++i) frame();
    ASSERT_EQ(b->objectWork->action, kCaptureHolding);
    EXPECT_EQ(CaptureHoldChannels(b), 0);
    for (int i = 0; i < 30; ++i) {
        frame();
        ASSERT_EQ(CaptureHoldChannels(b), 1) << i;
    }
    // Freed: the last renewal was in the last hold frame; the sound layer
    // counts it out over two frame updates, that frame's and the next.
    player->objectWork->action = 1;
    Frame();
    EXPECT_EQ(b->objectWork->action, kCaptureFinished);
    EXPECT_EQ(CaptureHoldChannels(b), 1);  // before this frame's update
    int updates = 0;
    while (CaptureHoldChannels(b) != 0 && updates < 10) {
        UpdateSound();
        ++updates;
    }
    EXPECT_EQ(updates, 1) << "the second update after the last renewal ends it";
    StopAllSoundEffects();
    SoundEffectTables[4] = saved;
    ExitSound();
}

TEST_F(CaptureTest, ThePiecesSpreadAnEighthOfATurnApartInTheGeneratorsOrderAndAreGoneWithinFortyFrames) {
    const int fadeFrames = CaptureApproachFrames(1.0f, -1.0f, 0.05f);
    ASSERT_LE(fadeFrames, 40);
    const VxVector at = {10, 20, 30};
    const VxAngle3 ang = {0, 0x1000, 0};
    crt::srand(1234u);
    CreateCapturePieces(&at, &ang);
    std::vector<Task*> pieces = Pieces();
    ASSERT_EQ(pieces.size(), 8u);
    // Independently: three draws a piece (a, b, size), piece k turned by the
    // heading plus (k + 1) eighths about Y.
    crt::srand(1234u);
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        const float a = 0.4f + 0.6f * (float(crt::rand()) / 32768.0f);
        const float bb = 0.4f * (float(crt::rand()) / 32768.0f) - 0.6f;
        const float size = 0.8f + 0.4f * (float(crt::rand()) / 32768.0f);
        const CapturePiece* p = reinterpret_cast<const CapturePiece*>(pieces[size_t(k)]->userWork);
        ASSERT_NE(p, nullptr);
        EXPECT_FLOAT_EQ(p->position.x, 10.0f + a);
        EXPECT_FLOAT_EQ(p->position.y, 20.0f + bb);
        EXPECT_FLOAT_EQ(p->position.z, 30.0f);
        EXPECT_FLOAT_EQ(p->size, size);
        EXPECT_EQ(p->fade, 1.0f);
        const double turn = double(0x1000 + (k + 1) * 0x2000) * 2.0 * 3.14159265358979 / 65536.0;
        // The matrix turns +z toward +x for a positive angle.
        EXPECT_NEAR(p->velocity.x, a * std::cos(turn), 1e-4);
        EXPECT_NEAR(p->velocity.z, -a * std::sin(turn), 1e-4);
        EXPECT_NEAR(p->velocity.y, bb, 1e-5);
        EXPECT_EQ(pieces[size_t(k)]->display, &DisplayCapturePiece);
    }
    // Gravity pulls them; they shrink and fade, and end.
    const float vy = reinterpret_cast<const CapturePiece*>(pieces[0]->userWork)->velocity.y;
    int frames = 0;
    while (!Pieces().empty() && frames < 100) {
        ++frames;
        ExecTaskLevel(3);
        SweepDeferredFree(1);
        if (frames == 1) {
            const CapturePiece* p = reinterpret_cast<const CapturePiece*>(pieces[0]->userWork);
            EXPECT_FLOAT_EQ(p->velocity.y, vy + 0.04f * Gravity.direction.y);
            EXPECT_FLOAT_EQ(p->fade, 0.95f);
        }
    }
    // Their execs turn to FreeTask on the last fade step, freed on the next.
    EXPECT_EQ(frames, fadeFrames + 1);
}

TEST_F(CaptureTest, APlayerWhoseRecordsGoEndsTheHoldAsLeavingTheHeldActionDoes) {
    Player(0, {0, 45, 0});
    const VxVector at = {0, 50, 0}, v = {0, 0, 0.01f};
    FireCapturingBullet(nullptr, &at, &v);
    Task* b = Bullet(nullptr);
    for (int i = 0; i < 9; ++i) Frame();
    ASSERT_EQ(b->objectWork->action, kCaptureHolding);
    // The player's records go (its task stays, unlisted).
    PlayerObjectWorks[0] = nullptr;
    PlayerWorks[0] = nullptr;
    b->exec(b);
    EXPECT_EQ(b->objectWork->action, kCaptureFinished);
    EXPECT_EQ(b->exec, &FreeTask);
    EXPECT_EQ(Pieces().size(), 8u);
    EXPECT_EQ(CapturedPlayer(b), -1);
}

TEST_F(CaptureTest, AShotWithoutSpeedGetsAnglesZeroAndFlightAnglesFollowTheVelocity) {
    const VxVector at = {0, 50, 0};
    for (const VxVector z : {VxVector{0, 0, 0}, VxVector{0, -0.0f, 0}, VxVector{1e-30f, 0, 0}}) {
        FireCapturingBullet(nullptr, &at, &z);
        Task* b = Bullet(nullptr);
        EXPECT_EQ(b->objectWork->ang.x, 0);
        EXPECT_EQ(b->objectWork->ang.y, 0);
        b->exec(b);
        EXPECT_EQ(b->objectWork->pos.y, 50.0f);
        EXPECT_EQ(b->objectWork->ang.z, 0x1400);
        FreeTask(b);
    }
    const VxVector v = {0, 3, -4};
    FireCapturingBullet(nullptr, &at, &v);
    Task* b = Bullet(nullptr);
    ObjectWork* o = b->objectWork;
    EXPECT_NEAR(o->ang.x, int32_t(std::asin(-0.6) * kRadiansToAngle), 1);
    EXPECT_NEAR(o->ang.y, 32768, 1);
    EXPECT_EQ(o->scale.x, 1.0f);
    EXPECT_EQ(o->scale.y, 1.0f);
    EnemyWork* e = GetEnemyWork(b);
    EXPECT_EQ(e->home.y, 50.0f);
    EXPECT_EQ(e->wallRadius, 3.0f);
    EXPECT_EQ(e->groundOffset, -3.0f);
    EXPECT_EQ(o->collision->collisionClass, 3);
    EXPECT_EQ(o->collision->flags & kCollisionNearList, 0);
    EXPECT_EQ(o->collision->radius, 40.0f);
    EXPECT_EQ(o->collision->shapes[0].strength, 0x20);
    EXPECT_EQ(o->collision->shapes[0].a, 2.0f);
}

TEST_F(CaptureTest, FrozenTheCatchAndHoldGoOnWhileMotionRollFadeAndPiecesStop) {
    Task* player = Player(0, {0, 45, 0});
    const VxVector at = {0, 50, 0}, v = {0, 0, 0.01f};
    FireCapturingBullet(nullptr, &at, &v);
    Task* b = Bullet(nullptr);
    ObjectWork* o = b->objectWork;
    for (int i = 0; i < 6; ++i) Frame();
    TimeStopMask = 1;
    Frame();  // the catch test runs frozen
    EXPECT_EQ(o->action, kCaptureHolding);
    Frame();  // the player takes the held action
    ASSERT_EQ(o->action, kCaptureHolding);
    player->objectWork->action = 1;
    Frame();  // and the hold runs frozen too
    EXPECT_EQ(o->action, kCaptureFinished);
    std::vector<Task*> pieces = Pieces();
    ASSERT_EQ(pieces.size(), 8u);
    const CapturePiece before = *reinterpret_cast<const CapturePiece*>(pieces[0]->userWork);
    for (int i = 0; i < 5; ++i) ExecTaskLevel(3);
    const CapturePiece* after = reinterpret_cast<const CapturePiece*>(pieces[0]->userWork);
    EXPECT_EQ(after->position.x, before.position.x);
    EXPECT_EQ(after->fade, before.fade);
    // A frozen flight neither moves nor rolls; a frozen fade holds.
    const VxVector wallAt = {-143, 50, 0}, left = {-1, 0, 0};
    FireCapturingBullet(nullptr, &wallAt, &left);
    Task* w = Bullet(nullptr);
    for (int i = 0; i < 3; ++i) w->exec(w);
    EXPECT_EQ(w->objectWork->pos.x, -143.0f);
    EXPECT_EQ(w->objectWork->ang.z, 0);
    TimeStopMask = 0;
    while (w->objectWork->action == kCaptureFlying) w->exec(w);
    TimeStopMask = 1;
    for (int i = 0; i < 5; ++i) w->exec(w);
    EXPECT_EQ(w->objectWork->scale.y, 0.0f);
}

TEST_F(CaptureTest, WhenMemoryRunsOutNoHalfMadeShotOrPieceStays) {
    const VxVector at = {0, 50, 0}, v = {0, 0, 1};
    LoadCapturingBulletTextures();  // the holder first: its blocks stay for the stage
    int made = 0, refused = 0;
    for (int allowed = 0; allowed < 12; ++allowed) {
        SCOPED_TRACE(allowed);
        g_captureSounds.clear();
        const size_t before = GameBlocksHeld();
        SetAllocationFailureAfter(allowed);
        FireCapturingBullet(nullptr, &at, &v);
        SetAllocationFailureAfter(-1);
        Task* b = Bullet(nullptr);
        if (b != nullptr && b->exec == &EnemyCapturingBulletExecutor) {
            ++made;
            EXPECT_EQ(g_captureSounds.size(), 1u);
            for (int i = 0; i < 10; ++i) b->exec(b);
            FreeTask(b);
        } else {
            ++refused;
            EXPECT_TRUE(g_captureSounds.empty());
        }
        ExecTaskLevel(3);
        SweepDeferredFree(1);
        EXPECT_EQ(Bullet(nullptr), nullptr);
        EXPECT_EQ(GameBlocksHeld(), before);
    }
    EXPECT_GT(made, 0);
    EXPECT_GT(refused, 0);
    // The pieces: each a task and its record; the first that cannot be had
    // ends the burst, complete pieces stay.
    const VxAngle3 ang = {0, 0, 0};
    size_t lastCount = 0;
    for (int allowed = 0; allowed <= 20; ++allowed) {
        SCOPED_TRACE(allowed);
        const size_t before = GameBlocksHeld();
        SetAllocationFailureAfter(allowed);
        CreateCapturePieces(&at, &ang);
        SetAllocationFailureAfter(-1);
        const std::vector<Task*> pieces = Pieces();
        for (Task* p : pieces) EXPECT_NE(p->userWork, nullptr);
        EXPECT_GE(pieces.size(), lastCount);
        EXPECT_LE(pieces.size(), 8u);
        lastCount = pieces.size();
        for (int i = 0; i < 45; ++i) {
            ExecTaskLevel(3);
            SweepDeferredFree(1);
        }
        EXPECT_TRUE(Pieces().empty());
        EXPECT_EQ(GameBlocksHeld(), before);
    }
    EXPECT_EQ(lastCount, 8u);
}

TEST_F(CaptureTest, ManyBulletsLoadTheArchiveOnce) {
    const VxVector at = {0, 50, 0}, v = {1, 0, 0};
    for (int i = 0; i < 50; ++i) FireCapturingBullet(nullptr, &at, &v);
    ASSERT_EQ(g_captureLoads.size(), 1u);
    EXPECT_EQ(g_captureLoads[0], "E_CAPTEX");
    ASSERT_NE(CaptureTexHolder.task, nullptr);
    EXPECT_STREQ(CaptureTexHolder.task->name, "ManTex");
    FreeTask(CaptureTexHolder.task);
    EXPECT_EQ(CaptureTexHolder.task, nullptr);
    LoadCapturingBulletTextures();
    EXPECT_EQ(g_captureLoads.size(), 2u);
}

// ---- On the screen

class CaptureDrawTest : public shottest::ShotDrawScene {
protected:
    CaptureDrawTest() : ShotDrawScene(&CaptureTexHolder) {}
    void SetUp() override {
        ShotDrawScene::SetUp();
        TimeStopMask = 0;
    }
    std::vector<uint8_t> Draw() {
        ClearFrame();
        DisplayTaskList(TaskLevelHeads[3]);
        return Frame();
    }
    static int CaptureColumn(float x, float depth) { return 320 + int(x * 320.0f / (depth * 0.57735027f)); }
};

TEST_F(CaptureDrawTest, TheShotAndTheCapsuleShowTheCapsuleWiderForAWalker) {
    const VxVector at = {0, 0, -40}, v = {0, 0, -1e-3f};
    FireCapturingBullet(nullptr, &at, &v);
    Task* b = TaskLevelHeads[3]->prev;
    ObjectWork* o = b->objectWork;
    auto shot = Draw();
    EXPECT_FALSE(Dark(shot, 320, 240));
    // In the capture's own colour: green above red.
    const uint32_t lit = Pixel(shot, 320, 240);
    EXPECT_GT(int((lit >> 8) & 0xFF), int((lit >> 16) & 0xFF) + 40) << std::hex << lit;
    EXPECT_TRUE(Dark(shot, CaptureColumn(4.0f, 40.0f), 240));  // radius 2
    // Holding: 6 units a side for width 1, 18 for width 3.
    o->action = kCaptureHolding;
    o->ang = {0, 0, 0};
    o->scale.x = 1.0f;
    auto narrow = Draw();
    EXPECT_FALSE(Dark(narrow, CaptureColumn(4.0f, 40.0f), 240));
    EXPECT_TRUE(Dark(narrow, CaptureColumn(10.0f, 40.0f), 240));
    o->scale.x = 3.0f;
    auto wide = Draw();
    EXPECT_FALSE(Dark(wide, CaptureColumn(10.0f, 40.0f), 240));
    EXPECT_FALSE(Dark(wide, CaptureColumn(15.0f, 40.0f), 240));
    // Fading at -1: nothing.
    o->action = kCaptureFading;
    o->scale.x = 1.0f;
    o->scale.y = -1.0f;
    auto faded = Draw();
    EXPECT_TRUE(Dark(faded, 320, 240)) << std::hex << Pixel(faded, 320, 240);
    o->scale.y = 0.0f;
    auto fading = Draw();
    EXPECT_FALSE(Dark(fading, 320, 240));
}

TEST_F(CaptureDrawTest, EightBurstPiecesShowAroundTheCapsuleAndVanishAsTheyFade) {
    const VxVector at = {0, 0, -30};
    const VxAngle3 ang = {0, 0, 0};
    CreateCapturePieces(&at, &ang);
    std::vector<Task*> pieces;
    for (Task* t = TaskLevelHeads[3];;) {
        if (t->exec == &EnemyCapturingBulletPiecesExecutor) pieces.push_back(t);
        t = t->next;
        if (t == TaskLevelHeads[3]) break;
    }
    ASSERT_EQ(pieces.size(), 8u);
    // Each piece drawn alone shows at its own place.
    for (Task* p : pieces) p->display = nullptr;
    for (Task* p : pieces) {
        p->display = &DisplayCapturePiece;
        const CapturePiece* piece = reinterpret_cast<const CapturePiece*>(p->userWork);
        const int x = CaptureColumn(piece->position.x, 30.0f);
        const int y = 240 - int(piece->position.y * 320.0f / (30.0f * 0.57735027f));
        auto f = Draw();
        EXPECT_FALSE(Dark(f, x, y)) << std::hex << Pixel(f, x, y);
        EXPECT_TRUE(Dark(f, CaptureColumn(piece->position.x + 6.0f, 30.0f), y));
        p->display = nullptr;
    }
    for (Task* p : pieces) p->display = &DisplayCapturePiece;
    // Faded out: nothing shows.
    for (Task* p : pieces) reinterpret_cast<CapturePiece*>(p->userWork)->fade = -1.0f;
    auto gone = Draw();
    for (int x = 280; x <= 360; x += 10) EXPECT_TRUE(Dark(gone, x, 245)) << x;
}

}  // namespace
