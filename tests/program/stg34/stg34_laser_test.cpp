// The last story stage's laser barrier and electric pillars, and the shared
// additive, scaled-tinted and vibration services: the spheres at the players'
// nearest sheet points, the contact sound of the touched sphere only, the box
// of box mode, the world freeze, the beams and the glow atlas seen in
// off-screen pictures, the "ELEPIL2" flicker frames, the glow copy's bounds and
// the three pulses of the slight vibration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/render/render_device.h"
#include "port/vx_chunk.h"
#include "port/vx_dlist.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stg34/last_kit_objects.h"
#include "src/stg34/o_laser.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/model_writer.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage34_laser.h"

namespace {

using namespace Ostrel::RenderCore;

constexpr VxVector kLaserAt = {100.0f, 50.0f, -20.0f};

int R(uint32_t c) { return int(c >> 16 & 0xFF); }
int G(uint32_t c) { return int(c >> 8 & 0xFF); }
int B(uint32_t c) { return int(c & 0xFF); }
bool Dark(uint32_t c) { return R(c) < 16 && G(c) < 16 && B(c) < 16; }
bool Reddish(uint32_t c) { return R(c) > 150 && G(c) < 90 && B(c) < 90; }

float Clamp(float v, float limit) { return std::min(std::max(v, -limit), limit); }

// A 4 x 4 atlas of 4 x 4 texel cells, each a colour of its own.
uint32_t CellColour(int col, int row) {
    return 0xFF000000u | uint32_t(40 + 60 * col) << 16 | uint32_t(40 + 60 * row) << 8 |
           uint32_t(200 - 30 * (col + row));
}
struct AtlasTexture {
    RenderTexture texture;
    VxTexInfo info{};
    // The list, its name and the table entry lie below 4 GiB (32-bit references).
    struct Records {
        VxTexTableEntry entry;
        VxTexName name;
        VxTexlist list;
    };
    lowtest::LowObject<Records> records;
    VxTexTableEntry& entry = records->entry;
    VxTexName& name = records->name;
    VxTexlist& list = records->list;
    AtlasTexture() {
        EXPECT_TRUE(texture.Create(1, 16, 16, 1, kFormatA8R8G8B8, 1, kPoolManaged, 0));
        LockRecord lr;
        EXPECT_TRUE(texture.Lock(0, &lr, kLockNone));
        for (int y = 0; y < 16; ++y) {
            uint32_t row[16];
            for (int x = 0; x < 16; ++x) row[x] = CellColour(x / 4, y / 4);
            std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch, row, sizeof row);
        }
        texture.Unlock();
        info.globalIndex = 100;
        info.desc.sourceFormat = 5;
        info.desc.width = info.desc.height = 16;
        info.desc.texture = &texture;
        entry.palette = -1;
        entry.info = &info;
        name.entry = &entry;
        list.textures = &name;
        list.count = 1;
        vxSetTexlist(&list);
    }
    ~AtlasTexture() { vxSetTexlist(nullptr); }
};

class LaserScene : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        for (int p = 0; p < 2; ++p) {
            savedTasks_[p] = PlayerTasks[p];
            savedWorks_[p] = PlayerObjectWorks[p];
            PlayerTasks[p] = nullptr;
            PlayerObjectWorks[p] = nullptr;
        }
        savedCounter_ = StageFrameCounter;
        WorldFreeze = 0;
        CollisionResetAll();
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ReleaseDataModule();
        for (int p = 0; p < 2; ++p) {
            PlayerTasks[p] = savedTasks_[p];
            PlayerObjectWorks[p] = savedWorks_[p];
        }
        StageFrameCounter = savedCounter_;
        WorldFreeze = 0;
        ModelScene::TearDown();
    }

    void LoadModule(fixture::ElepilGlowKind glow = fixture::ElepilGlowKind::Sound, int32_t denkiFrames = 30,
                    bool models = true) {
        fixture::PeDataModuleBuilder b;
        if (models) fixture::WriteStage34LaserModels(b, glow);
        else b.Export("korvaleNothing", b.AddWords({0}));
        if (denkiFrames > 0) fixture::WriteElepil2Frames(b, denkiFrames);
        const std::vector<uint8_t> image = b.Build();
        std::filesystem::create_directories("resource/gd_PC/DLL/Win32");
        std::ofstream("resource/gd_PC/DLL/Win32/Data_DLL.dll", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        ASSERT_EQ(LoadDataModule(), 1);
    }

    // A player task with a player body of radius 3 and height 10 (collision class 0).
    Task* MakePlayer(int p, VxVector at) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "player");
        static const CollisionShape body = {0, kShapePlayerBody, 0x01, 0, 0, {0, 0, 0}, 3, 10, 0, 0, 0, 0};
        CollisionInit(t, &body, 1, 0);
        t->objectWork->pos = at;
        PlayerTasks[p] = t;
        PlayerObjectWorks[p] = t->objectWork;
        return t;
    }

    static Task* Place(TaskCallback load, VxVector at, VxAngle3 ang, VxVector scale) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "object");
        t->objectWork->pos = at;
        t->objectWork->ang = ang;
        t->objectWork->scale = scale;
        load(t);
        return t;
    }

    static std::vector<Task*> Children(Task* t) {
        std::vector<Task*> out;
        if (t->child == nullptr) return out;
        Task* c = t->child;
        do {
            out.push_back(c);
            c = c->next;
        } while (c != t->child && out.size() < 8);
        return out;
    }

    // The camera at `eye` looking along -z (a 60-degree field), as the land sees it.
    static void Camera(VxVector eye) {
        const VxView view{eye.x, eye.y, eye.z, 0.0f, 0.0f, -1.0f, 0, 10922};
        vxSetFieldOfView(10922);
        vxSetProjection(4.0f / 3.0f, 1.0f, 10000.0f);
        vxSetView(&view);
        LandViewCameras[0] = {eye, {0, 0, 0}};
        CurrentViewportIndex = 0;
    }
    // The pixel of a world point seen by that camera.
    static void ProjectFrom(VxVector eye, VxVector p, int* px, int* py) {
        const float d = eye.z - p.z;
        const float focal = 320.0f / std::tan(3.14159265f / 6.0f);
        *px = int(std::lround(320.0f + focal * (p.x - eye.x) / d));
        *py = int(std::lround(240.0f - focal * (p.y - eye.y) / d));
    }
    uint32_t PixelAt(const std::vector<uint8_t>& frame, VxVector eye, VxVector p) {
        int x = 0, y = 0;
        ProjectFrom(eye, p, &x, &y);
        return Pixel(frame, std::clamp(x, 0, 639), std::clamp(y, 0, 479));
    }

    Task* savedTasks_[2] = {};
    ObjectWork* savedWorks_[2] = {};
    uint32_t savedCounter_ = 0;
};

// ---- Spheres ----

// The nearest point of the sheet (half sizes w along the barrier's x, h along
// its y) for the turns used below; each case says where the sheet lies.
struct SheetCase {
    const char* what;
    int32_t angY, angZ;
    VxVector scale;
    VxVector player;
};

VxVector NearestSheetPoint(const SheetCase& c) {
    const int32_t n = std::isnan(c.scale.z) ? 1 : int32_t(std::min(std::max(std::trunc(c.scale.z), 1.0f), 64.0f));
    const float w = c.scale.x + 4.0f;
    const float h = n >= 2 ? (c.scale.y + 5.0f) * float(n) / 2.0f : 2.5f;
    const VxVector d{c.player.x - kLaserAt.x, c.player.y - kLaserAt.y, c.player.z - kLaserAt.z};
    if (c.angY == 0x4000)  // the sheet in the plane x = x0, its width along z
        return {kLaserAt.x, kLaserAt.y + Clamp(d.y, h), kLaserAt.z + Clamp(d.z, w)};
    if (c.angZ == 0x4000)  // the sheet in the plane z = z0, its width along y
        return {kLaserAt.x + Clamp(d.x, h), kLaserAt.y + Clamp(d.y, w), kLaserAt.z};
    return {kLaserAt.x + Clamp(d.x, w), kLaserAt.y + Clamp(d.y, h), kLaserAt.z};
}

TEST_F(LaserScene, EachPresentPlayerHasASphereAtHisNearestSheetPoint) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const SheetCase cases[] = {
        {"one row, player inside the width", 0, 0, {40, 20, 1}, {110, 90, -60}},
        {"one row, player past the end", 0, 0, {40, 20, 0.5f}, {300, 30, 10}},
        {"three rows", 0, 0, {40, 20, 3.9f}, {50, 120, 5}},
        {"three rows, below", 0, 0, {40, 20, 3}, {95, -100, -25}},
        {"a huge row count is 64 rows", 0, 0, {40, 0, 1.0e6f}, {100, 350, 0}},
        {"a row count that is not a number is one row", 0, 0, {40, 20, nan}, {100, 80, 0}},
        {"turned a quarter about y", 0x4000, 0, {30, 10, 2}, {140, 60, 30}},
        {"turned a quarter about z", 0, 0x4000, {30, 10, 2}, {190, 300, -20}},
    };
    for (const SheetCase& c : cases) {
        SCOPED_TRACE(c.what);
        MakePlayer(0, c.player);
        MakePlayer(1, {c.player.x - 7.0f, c.player.y + 3.0f, c.player.z + 50.0f});
        Task* laser = Place(&ObjectLaserBarrier, kLaserAt, {0, c.angY, c.angZ}, c.scale);
        laser->exec(laser);
        const std::vector<Task*> spheres = Children(laser);
        ASSERT_EQ(spheres.size(), 2u);
        for (Task* s : spheres) {
            const int p = s->objectWork->character;
            ASSERT_LT(p, 2);
            SheetCase forPlayer = c;
            forPlayer.player = PlayerObjectWorks[p]->pos;
            const VxVector want = NearestSheetPoint(forPlayer);
            EXPECT_NEAR(s->objectWork->pos.x, want.x, 1e-3f) << "player " << p;
            EXPECT_NEAR(s->objectWork->pos.y, want.y, 1e-3f) << "player " << p;
            EXPECT_NEAR(s->objectWork->pos.z, want.z, 1e-3f) << "player " << p;
            ASSERT_NE(s->objectWork->collision, nullptr);
            EXPECT_EQ(s->objectWork->collision->collisionClass, 2);
            EXPECT_EQ(s->objectWork->collision->flags & kCollisionNearList, 0);
            EXPECT_FLOAT_EQ(s->objectWork->collision->shapes[0].a, 2.0f);
        }
        EXPECT_NE(spheres[0]->objectWork->character, spheres[1]->objectWork->character);
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerTasks[0] = PlayerTasks[1] = nullptr;
        PlayerObjectWorks[0] = PlayerObjectWorks[1] = nullptr;
    }
}

TEST_F(LaserScene, OnlyPresentPlayersGetSpheres) {
    MakePlayer(0, {100, 50, 0});
    Task* laser = Place(&ObjectLaserBarrier, kLaserAt, {0, 0, 0}, {40, 20, 1});
    laser->exec(laser);
    const std::vector<Task*> spheres = Children(laser);
    ASSERT_EQ(spheres.size(), 1u);
    EXPECT_EQ(spheres[0]->objectWork->character, 0);
}

// The contact sound: the spheres and players entered into one collision step,
// the laser's next exec plays effect 15 for the touched sphere only.
TEST_F(LaserScene, OnlyTheTouchedSpherePlaysTheContactSoundAsItsOwner) {
    InitSound();
    SeEntry rows[16];
    for (int i = 0; i < 16; ++i) rows[i] = {5, 10, 0, 0, int16_t(i + 1), 0};
    const SeTable table{16, rows};
    SoundEffectTables[0] = &table;
    MakePlayer(0, {kLaserAt.x + 10.0f, kLaserAt.y, kLaserAt.z + 1.0f});   // in the sheet
    MakePlayer(1, {kLaserAt.x - 10.0f, kLaserAt.y, kLaserAt.z + 60.0f});  // well in front of it
    Task* laser = Place(&ObjectLaserBarrier, kLaserAt, {0, 0, 0}, {40, 20, 1});
    laser->exec(laser);
    std::vector<Task*> spheres = Children(laser);
    ASSERT_EQ(spheres.size(), 2u);
    Task* touched = spheres[0]->objectWork->character == 0 ? spheres[0] : spheres[1];
    Task* clear = touched == spheres[0] ? spheres[1] : spheres[0];
    for (Task* s : spheres) CollisionRegister(s);
    CollisionRegister(PlayerTasks[0]);
    CollisionRegister(PlayerTasks[1]);
    CollisionPass();
    laser->exec(laser);
    auto channelOf = [](Task* owner) -> const SoundChannel* {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) && c.owner == uint32_t(reinterpret_cast<uintptr_t>(owner))) return &c;
        return nullptr;
    };
    const SoundChannel* c = channelOf(touched);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->effect, 15);
    EXPECT_EQ(c->volumeOffset, 125);
    EXPECT_EQ(channelOf(clear), nullptr);
    EXPECT_EQ(channelOf(laser), nullptr);
    StopAllSoundEffects();
    SoundEffectTables[0] = nullptr;
    ExitSound();
}

TEST_F(LaserScene, BoxModeMakesOneBoxThatOnlyAnUnfrozenWorldRegisters) {
    struct Case {
        VxVector scale;
        int32_t rows;
    } cases[] = {{{40, 20, 3}, 3}, {{10, 0, 0}, 1}, {{10, 0, 500}, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        MakePlayer(0, kLaserAt);
        Task* laser = Place(&ObjectLaserBarrier, kLaserAt, {1, 0x1000, 0x2000}, c.scale);
        EXPECT_EQ(laser->child, nullptr);
        const CollisionRecord* r = laser->objectWork->collision;
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->collisionClass, 4);
        ASSERT_EQ(r->shapeCount, 1);
        const CollisionShape& s = r->shapes[0];
        EXPECT_EQ(s.form, 4);
        EXPECT_EQ(s.strength, 0xE3);
        EXPECT_FLOAT_EQ(s.a, (c.scale.x + 50.0f) / 2.0f);
        EXPECT_FLOAT_EQ(s.b, (c.scale.y + 10.0f) * float(c.rows) / 2.0f);
        EXPECT_FLOAT_EQ(s.c, 2.5f);
        EXPECT_EQ(s.angleY, 0x1000);
        EXPECT_EQ(s.angleZ, 0x2000);
        // Registered, the player at its centre meets it; frozen, it is not there.
        for (uint8_t freeze : {0, 2, 0}) {
            WorldFreeze = freeze;
            CollisionResetAll();
            laser->exec(laser);
            CollisionRegister(PlayerTasks[0]);
            CollisionPass();
            EXPECT_EQ(CollisionGetHitCount(PlayerTasks[0]) > 0, freeze == 0) << int(freeze);
            EXPECT_EQ(laser->child, nullptr);
        }
        WorldFreeze = 0;
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerTasks[0] = nullptr;
        PlayerObjectWorks[0] = nullptr;
    }
}

TEST_F(LaserScene, AFreezeTakesTheSpheresAndTheFirstFreeFrameBringsThemBack) {
    MakePlayer(0, {120, 60, 0});
    MakePlayer(1, {70, 40, -30});
    Task* laser = Place(&ObjectLaserBarrier, kLaserAt, {0, 0, 0}, {40, 20, 1});
    laser->exec(laser);
    ASSERT_EQ(Children(laser).size(), 2u);
    WorldFreeze = 2;
    laser->exec(laser);
    SweepDeferredFree(1);
    EXPECT_EQ(laser->child, nullptr);
    EXPECT_EQ(laser->exec, &ObjectLaserBarrierExec) << "the laser itself stays";
    PlayerObjectWorks[0]->pos = {200, 10, 0};
    laser->exec(laser);
    EXPECT_EQ(laser->child, nullptr);
    WorldFreeze = 0;
    laser->exec(laser);
    const std::vector<Task*> spheres = Children(laser);
    ASSERT_EQ(spheres.size(), 2u);
    laser->exec(laser);
    for (Task* s : spheres) {
        const int p = s->objectWork->character;
        SheetCase c{"", 0, 0, {40, 20, 1}, PlayerObjectWorks[p]->pos};
        const VxVector want = NearestSheetPoint(c);
        EXPECT_NEAR(s->objectWork->pos.x, want.x, 1e-3f);
        EXPECT_NEAR(s->objectWork->pos.y, want.y, 1e-3f);
        EXPECT_NEAR(s->objectWork->pos.z, want.z, 1e-3f);
    }
}

// ---- Beams and emitters by pixels ----

// The beam's lit extent on the row's x axis at phase p (the rule of the beam
// row): [lo, hi], empty when hi <= lo.
void BeamExtent(uint32_t p, float w, bool frozen, float* lo, float* hi) {
    float c = 0, h = 0;
    if (frozen) {
        c = 2 * w - 10;
        h = w - 12;
    } else {
        const uint32_t d = uint32_t(std::max(int32_t(4 * w), 1));
        if (p % 2 == 1) {
            c = float((5 * p) % d) - 2 * w;
            h = w - 10;
        } else {
            c = float((5 * p + d / 2) % d) - 2 * w;
            h = w - 12;
        }
    }
    *hi = Clamp(c + h, w);
    *lo = Clamp(c - h, w);
}

class LaserBeamScene : public LaserScene {
protected:
    // Checks the row at height y: beam colour inside its extent, dark outside.
    void CheckRow(const std::vector<uint8_t>& frame, VxVector eye, float y, float lo, float hi, float w) {
        int lit = 0;
        for (float x = -w; x <= w; x += 1.0f) {
            const uint32_t c = PixelAt(frame, eye, {kLaserAt.x + x, y, kLaserAt.z});
            if (hi > lo && x > lo + 1.5f && x < hi - 1.5f) {
                EXPECT_TRUE(Reddish(c)) << "x " << x << " pixel " << std::hex << c;
                ++lit;
            } else if (hi <= lo || x < lo - 1.5f || x > hi + 1.5f) {
                EXPECT_TRUE(Dark(c)) << "x " << x << " pixel " << std::hex << c;
            }
        }
        if (hi - lo > 4.0f) {
            EXPECT_GT(lit, 0);
        }
    }
};

TEST_F(LaserBeamScene, BeamsFollowTheOddEvenRuleRowByRowAndAFrozenBarrierShowsNone) {
    LoadModule();
    MakePlayer(0, kLaserAt);
    const VxVector eye{kLaserAt.x, kLaserAt.y, kLaserAt.z + 300.0f};
    struct Case {
        uint32_t t;
        float w;
        int32_t rows;
        bool frozen;
    } cases[] = {{17, 40, 1, false}, {2, 40, 1, false}, {1, 40, 1, false}, {40, 40, 1, false}, {7, 30, 3, false},
                 {8, 30, 3, false},  {17, 40, 1, true}, {8, 30, 3, true},  {5, 11, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "T " << c.t << " W " << c.w << " rows " << c.rows << " frozen " << c.frozen);
        const float gap = 12.0f;
        Task* laser = Place(&ObjectLaserBarrier, kLaserAt, {0, 0, 0}, {c.w, gap, float(c.rows)});
        StageFrameCounter = c.t;
        WorldFreeze = c.frozen ? 2 : 0;
        Camera(eye);
        ClearFrame();
        laser->display3(laser);
        const std::vector<uint8_t> frame = Frame();
        for (int32_t i = 0; i < c.rows; ++i) {
            const float y = kLaserAt.y - float(c.rows - 1) * (gap + 10.0f) / 2.0f + float(i) * (gap + 10.0f);
            float lo = 0, hi = 0;
            BeamExtent(c.t + 20u * uint32_t(i), c.w, c.frozen, &lo, &hi);
            SCOPED_TRACE(testing::Message() << "row " << i << " [" << lo << ", " << hi << "]");
            CheckRow(frame, eye, y, lo, hi, c.w);
        }
        WorldFreeze = 0;
        FreeAllTasks();
        SweepDeferredFree(1);
        MakePlayer(0, kLaserAt);
    }
}

TEST_F(LaserBeamScene, EmittersSitAtBothEndsOfEveryRow) {
    LoadModule();
    MakePlayer(0, kLaserAt);
    Task* laser = Place(&ObjectLaserBarrier, kLaserAt, {0, 0, 0}, {40, 20, 2});
    const VxVector eye{kLaserAt.x, kLaserAt.y, kLaserAt.z + 300.0f};
    Camera(eye);
    ClearFrame();
    laser->display(laser);
    const std::vector<uint8_t> frame = Frame();
    const uint32_t want = fixture::kLaserEmitterColour;
    for (float y : {-15.0f, 15.0f})
        for (float x : {-40.0f, 40.0f}) {
            const uint32_t c = PixelAt(frame, eye, {kLaserAt.x + x, kLaserAt.y + y, kLaserAt.z});
            EXPECT_TRUE(modeltest::Near(c, want, 6)) << x << ", " << y << ": " << std::hex << c;
        }
    EXPECT_TRUE(Dark(PixelAt(frame, eye, kLaserAt)));
    EXPECT_TRUE(Dark(PixelAt(frame, eye, {kLaserAt.x + 40.0f, kLaserAt.y, kLaserAt.z})));
}

// A tree without the models: plain built-in shapes in their places.
TEST_F(LaserBeamScene, WithoutTheirModelsEmittersBeamsAndPillarsArePlainShapes) {
    LoadModule(fixture::ElepilGlowKind::Sound, 0, false);
    MakePlayer(0, kLaserAt);
    Task* laser = Place(&ObjectLaserBarrier, kLaserAt, {0, 0, 0}, {40, 20, 1});
    const VxVector eye{kLaserAt.x, kLaserAt.y, kLaserAt.z + 300.0f};
    StageFrameCounter = 17;  // the beam over [-25, 35]
    Camera(eye);
    ClearFrame();
    laser->display(laser);
    laser->display3(laser);
    std::vector<uint8_t> frame = Frame();
    for (float x : {-40.0f, 40.0f}) EXPECT_FALSE(Dark(PixelAt(frame, eye, {kLaserAt.x + x, kLaserAt.y, kLaserAt.z})));
    EXPECT_FALSE(Dark(PixelAt(frame, eye, {kLaserAt.x + 5.0f, kLaserAt.y, kLaserAt.z})));
    EXPECT_TRUE(Dark(PixelAt(frame, eye, {kLaserAt.x + 5.0f, kLaserAt.y + 12.0f, kLaserAt.z})));
    Task* pillar = Place(&ObjectElepil, kLaserAt, {0, 0, 0}, {0, 0, 0});
    ClearFrame();
    pillar->display(pillar);
    frame = Frame();
    EXPECT_FALSE(Dark(PixelAt(frame, eye, {kLaserAt.x, kLaserAt.y + 100.0f, kLaserAt.z})));
    EXPECT_TRUE(Dark(PixelAt(frame, eye, {kLaserAt.x + 30.0f, kLaserAt.y + 100.0f, kLaserAt.z})));
}

// ---- Electric pillars ----

TEST_F(LaserScene, TheElepilGlowShowsTheAtlasCellOfTheFrameAlsoWhileFrozen) {
    struct Case {
        fixture::ElepilGlowKind glow;
        const char* what;
    } kinds[] = {{fixture::ElepilGlowKind::Sound, "sound"},
                 {fixture::ElepilGlowKind::LongerThanScratch, "a strip longer than the scratch copy"},
                 {fixture::ElepilGlowKind::WithoutEnd, "no end word"}};
    for (const Case& k : kinds) {
        SCOPED_TRACE(k.what);
        LoadModule(k.glow);
        MakePlayer(0, {0, 0, 0});
        Task* pillar = Place(&ObjectElepil, {0, 0, 0}, {0, 0, 0}, {0, 0, 0});
        ASSERT_EQ(pillar->display, &ObjectElepilDisplay);
        ASSERT_NE(pillar->objectWork->collision, nullptr);
        EXPECT_EQ(pillar->objectWork->collision->shapes[0].form, kShapeCylinder);
        EXPECT_FLOAT_EQ(pillar->objectWork->collision->shapes[0].a, 10.0f);
        EXPECT_FLOAT_EQ(pillar->objectWork->collision->shapes[0].b, 350.0f);
        AtlasTexture atlas;
        const VxVector eye{0.0f, fixture::kElepilGlowCentreY, 300.0f};
        for (uint32_t t : {0u, 1u, 6u, 11u, 15u, 16u, 35u, 1000003u}) {
            for (uint8_t freeze : {0, 2}) {
                WorldFreeze = freeze;
                StageFrameCounter = t;
                Camera(eye);
                ClearFrame();
                pillar->display(pillar);
                const std::vector<uint8_t> frame = Frame();
                const uint32_t want = CellColour(int(t % 4), int((t / 4) % 4));
                for (float dx : {-8.0f, 0.0f, 8.0f}) {
                    const uint32_t c =
                        PixelAt(frame, eye, {dx, fixture::kElepilGlowCentreY - 5.0f, fixture::kElepilGlowZ});
                    EXPECT_TRUE(modeltest::Near(c, want, 8))
                        << "T " << t << " freeze " << int(freeze) << " pixel " << std::hex << c << " want " << want;
                }
                // The pillar shows below the glow.
                const uint32_t below = PixelAt(frame, eye, {0.0f, 60.0f, 0.0f});
                EXPECT_TRUE(modeltest::Near(below, fixture::kElepilPillarColour, 8)) << std::hex << below;
            }
        }
        WorldFreeze = 0;
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerTasks[0] = nullptr;
        PlayerObjectWorks[0] = nullptr;
        ReleaseDataModule();
    }
}

// The copy of the glow's strips stops at the buffer's capacity (whole strips
// only) and at the strip chunk's size, and is always ended.
TEST(ElepilGlowCopy, StopsAtTheCapacityAndAtTheChunksSize) {
    using fixture::PolygonChunkList;
    using fixture::StripVertex;
    auto glow = [](std::vector<int16_t> lengths) {
        std::vector<StripVertex> v;
        for (int16_t len : lengths)
            for (int i = 0; i < std::abs(len); ++i)
                v.push_back({uint16_t(i), int16_t(64 * (i & 1)), int16_t(32 * (i & 2))});
        return PolygonChunkList()
            .Blend(4, 5)
            .Blend(4, 5)
            .Texture(0)
            .Material(255, 255, 255, 255)
            .Strips(65, 9, lengths, v)
            .Finish();
    };
    struct Case {
        const char* what;
        std::vector<int16_t> lengths;
        bool dropEnd;
        uint32_t capacity;
        uint32_t wantStrips;
    } cases[] = {
        {"all fit", {4, -4}, false, 64, 2},
        {"the second strip does not fit", {4, 6}, false, 11 + 13 + 10, 1},
        {"room for nothing but the end", {4}, false, 12, 0},
        {"a strip far longer than the buffer", {4, 3000}, false, 200, 1},
        {"no end word: the chunk's size ends it", {4, -4}, true, 400, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint16_t> src = glow(c.lengths);
        if (c.dropEnd) {
            src.pop_back();
            // Words that read like another strip, where the end should be.
            for (uint16_t w : {4, 0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0}) src.push_back(w);
        }
        const uint32_t t = 6;  // cell (2, 1)
        std::vector<int16_t> out(c.capacity + 16, int16_t(0x5A5A));
        const uint32_t n =
            BuildElepilGlowStrips(reinterpret_cast<const int16_t*>(src.data()), t, out.data(), c.capacity);
        ASSERT_GT(n, 11u);
        ASSERT_LE(n, c.capacity);
        for (size_t i = c.capacity; i < out.size(); ++i) EXPECT_EQ(out[i], int16_t(0x5A5A)) << "guard " << i;
        EXPECT_EQ(uint16_t(out[n - 1]), 255u);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(uint16_t(out[i]), src[size_t(i)]);
        EXPECT_EQ(uint16_t(out[8]), src[8]);
        EXPECT_EQ(uint16_t(out[9]), n - 1 - 10) << "the copy's size";
        EXPECT_EQ(uint16_t(out[10]) & 0x3FFF, c.wantStrips);
        // The copied strips: indices kept, u and v moved to the cell.
        uint32_t at = 11;
        for (uint32_t s = 0; s < c.wantStrips; ++s) {
            EXPECT_EQ(out[at], c.lengths[s]);
            const int count = std::abs(c.lengths[s]);
            for (int k = 0; k < count; ++k) {
                const size_t r = at + 1 + 3 * size_t(k);
                EXPECT_EQ(out[r], src[r]);
                EXPECT_EQ(out[r + 1], 16 * ((int16_t(src[r + 1]) + 2) / 16 + 4 * 2));
                EXPECT_EQ(out[r + 2], 16 * ((int16_t(src[r + 2]) + 2) / 16 + 4 * 1));
            }
            at += 1 + 3 * uint32_t(count);
        }
        EXPECT_EQ(at + 1, n);
    }
    // Leading words that do not end in a strip chunk give no copy.
    std::vector<uint16_t> bad = glow({4});
    bad[8] = 16 | 1;
    int16_t out[64];
    EXPECT_EQ(BuildElepilGlowStrips(reinterpret_cast<const int16_t*>(bad.data()), 0, out, 64), 0u);
}

// The game's generator, as its contract states it.
int32_t NextRand(uint32_t* x) {
    *x = *x * 214013u + 2531011u;
    return int32_t((*x >> 16) & 0x7FFF);
}

TEST_F(LaserScene, Elepil2DrawsFlickerFramePhasePlusTMod30) {
    LoadModule();
    MakePlayer(0, {0, 0, 0});
    const VxVector eye{0.0f, 350.0f, 300.0f};
    for (uint32_t seed : {1u, 77u, 4242u}) {
        SCOPED_TRACE(seed);
        crt::srand(seed);
        uint32_t x = seed;
        const uint32_t phase = uint32_t(float(NextRand(&x)) / 32768.0f * 30.0f);
        Task* pillar = Place(&ObjectElepil2, {0, 0, 0}, {0, 0, 0}, {0, 0, 0});
        ASSERT_EQ(pillar->display, &ObjectElepil2Display);
        EXPECT_FLOAT_EQ(pillar->objectWork->collision->shapes[0].a, 25.0f);
        EXPECT_FLOAT_EQ(pillar->objectWork->collision->shapes[0].b, 700.0f);
        for (uint32_t t : {0u, 1u, 29u, 30u, 31u, 12345u}) {
            for (uint8_t freeze : {0, 2}) {
                WorldFreeze = freeze;
                StageFrameCounter = t;
                Camera(eye);
                ClearFrame();
                pillar->display(pillar);
                const std::vector<uint8_t> frame = Frame();
                const int32_t f = int32_t((phase + t) % 30u);
                const uint32_t c = PixelAt(frame, eye, {0.0f, 350.0f, 30.0f});
                EXPECT_TRUE(modeltest::Near(c, fixture::Elepil2FrameColour(f), 6))
                    << "T " << t << " frame " << f << " pixel " << std::hex << c;
                const uint32_t pillarPixel = PixelAt(frame, eye, {0.0f, 100.0f, 0.0f});
                EXPECT_TRUE(modeltest::Near(pillarPixel, fixture::kElepilPillarColour, 6)) << std::hex << pillarPixel;
            }
        }
        WorldFreeze = 0;
    }
}

TEST_F(LaserScene, Elepil2WithoutItsFramesDrawsItsPillar) {
    LoadModule(fixture::ElepilGlowKind::Sound, 0);
    MakePlayer(0, {0, 0, 0});
    Task* pillar = Place(&ObjectElepil2, {0, 0, 0}, {0, 0, 0}, {0, 0, 0});
    EXPECT_EQ(Elepil2FrameArray(), nullptr);
    const VxVector eye{0.0f, 350.0f, 300.0f};
    Camera(eye);
    ClearFrame();
    pillar->display(pillar);
    const std::vector<uint8_t> frame = Frame();
    EXPECT_TRUE(modeltest::Near(PixelAt(frame, eye, {0.0f, 350.0f, 30.0f}), fixture::kElepilPillarColour, 6));
    EXPECT_TRUE(Dark(PixelAt(frame, eye, {40.0f, 350.0f, 0.0f})));
}

// ---- The shared drawing routines by pixels ----

// A 1 x 1 square facing the camera at (0, 0, 0) in white type-35 colours. The
// model and its lists lie below 4 GiB (32-bit references).
struct WhiteSquare {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> modelRecord;
    VxChunkModel& model = *modelRecord;
    explicit WhiteSquare(float h = 0.5f) {
        const uint32_t white = 0xFFFFFFFFu;
        vwords = lowtest::ToLow(fixture::VertexChunkList()
                                    .Colors(0,
                                            {{{-h, h, 0}, {0, 0, 1}},
                                             {{-h, -h, 0}, {0, 0, 1}},
                                             {{h, h, 0}, {0, 0, 1}},
                                             {{h, -h, 0}, {0, 0, 1}}},
                                            {white, white, white, white})
                                    .Finish());
        pwords = lowtest::ToLow(fixture::PolygonChunkList().Strips(64, 0x01, {4}, {{0}, {1}, {2}, {3}}).Finish());
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
        model.r = h * 1.5f;
    }
};

TEST_F(LaserScene, DrawModelAdditiveAddsTheTintedColoursToThePicture) {
    struct Case {
        int32_t colour;
        uint32_t want;  // over the red quad
    } cases[] = {{int32_t(0xFF00FF00u), 0xFFFFFF00u},
                 {int32_t(0xFF0000FFu), 0xFFFF00FFu},
                 {-1, 0xFFFFFFFFu},
                 {int32_t(0xFF008000u), 0xFFFF8000u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.colour);
        modeltest::ColourQuad red(255, 0, 0);
        WhiteSquare square(0.2f);
        ClearFrame();
        vxDrawChunkModel(&red.model);
        const uint32_t flags = VxDrawFlags;
        DrawModelAdditive(c.colour, &square.model);
        const std::vector<uint8_t> frame = Frame();
        int x = 0, y = 0;
        Project(0.0f, 0.0f, &x, &y);
        const uint32_t centre = Pixel(frame, x, y);
        EXPECT_NEAR(R(centre), R(c.want), 3) << std::hex << centre;
        EXPECT_NEAR(G(centre), G(c.want), 3) << std::hex << centre;
        EXPECT_NEAR(B(centre), B(c.want), 3) << std::hex << centre;
        // Outside the square only the red quad shows.
        Project(0.3f, 0.3f, &x, &y);
        EXPECT_TRUE(modeltest::Near(Pixel(frame, x, y), 0xFFFF0000u, 3));
        // The state words come back; the model keeps its own vertices.
        EXPECT_EQ(VxDrawFlags, flags);
        EXPECT_EQ(VxChunkBlendWord, 0x2500u);
        EXPECT_EQ(square.model.vlist, reinterpret_cast<int32_t*>(square.vwords.data()));
    }
}

// The tree form: the tree's models added untinted, at their nodes.
TEST_F(LaserScene, DrawModelAdditiveOverATreeAddsItsModelsAtTheirNodes) {
    modeltest::ColourQuad blue(0, 0, 200);
    WhiteSquare square(0.15f);
    for (uint32_t& w : square.vwords)
        if (w == 0xFFFFFFFFu) w = 0x00C000FFu;  // red-high: green 0xC0 in every vertex
    VxObject node{};
    node.model = &square.model;
    node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    node.pos[0] = 0.2f;
    ClearFrame();
    vxDrawChunkModel(&blue.model);
    const uint32_t flags = VxDrawFlags;
    DrawModelAdditive(&node);
    const std::vector<uint8_t> frame = Frame();
    int x = 0, y = 0;
    Project(0.2f, 0.0f, &x, &y);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, x, y), 0xFF00C0C8u, 4)) << std::hex << Pixel(frame, x, y);
    Project(-0.2f, 0.0f, &x, &y);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, x, y), 0xFF0000C8u, 4)) << std::hex << Pixel(frame, x, y);
    EXPECT_EQ(VxDrawFlags, flags);
    EXPECT_EQ(VxChunkBlendWord, 0x2500u);
}

// A quad mesh model (-1..1 in x and y) with orange vertex colours, unlit.
struct OrangeMesh : modeltest::ColourMeshQuad {
    OrangeMesh() : ColourMeshQuad(-1, 1, -1, 1, 255, 128, 0) {}
};

// A tree whose nodes hold a mesh model and a chunk model: the mesh is drawn
// plainly (it covers the blue quad with its own orange, nothing added), the
// chunk model is added; a tree of a mesh alone draws it too.
TEST_F(LaserScene, DrawModelAdditiveDrawsAMeshNodePlainlyAndAddsTheChunkNodes) {
    vxClearDisplayListCache();
    const uint8_t passes = VxMeshPassMask;
    VxMeshPassMask = 1;
    modeltest::ColourQuad blue(0, 0, 200);
    WhiteSquare square(0.15f);
    for (uint32_t& w : square.vwords)
        if (w == 0xFFFFFFFFu) w = 0x00C000FFu;  // green 0xC0 in every vertex
    OrangeMesh mesh;
    // The two nodes link to each other in 32 bits: both lie below 4 GiB.
    struct Nodes {
        VxObject chunkNode;
        VxObject meshNode;
    };
    lowtest::LowObject<Nodes> nodes;
    VxObject& chunkNode = nodes->chunkNode;
    VxObject& meshNode = nodes->meshNode;
    chunkNode.model = &square.model;
    chunkNode.scl[0] = chunkNode.scl[1] = chunkNode.scl[2] = 1.0f;
    chunkNode.pos[0] = 0.2f;
    meshNode.model = &mesh.model;
    meshNode.scl[0] = meshNode.scl[1] = meshNode.scl[2] = 0.1f;
    meshNode.pos[0] = -0.2f;
    meshNode.pos[2] = 0.05f;  // in front of the blue quad (an opaque mesh is depth-tested)
    meshNode.sibling = &chunkNode;
    for (VxObject* root : {&meshNode, &chunkNode}) {
        SCOPED_TRACE(root == &meshNode ? "mesh then chunk" : "chunk then mesh");
        if (root == &chunkNode) {
            meshNode.sibling = nullptr;
            chunkNode.sibling = &meshNode;
        }
        ClearFrame();
        vxDrawChunkModel(&blue.model);
        const uint32_t flags = VxDrawFlags, stripAnd = VxStripFlagAndMask, stripOr = VxStripFlagOrMask;
        DrawModelAdditive(root);
        const std::vector<uint8_t> frame = Frame();
        int x = 0, y = 0;
        Project(-0.2f, 0.0f, &x, &y);
        const uint32_t onMesh = Pixel(frame, x, y);
        EXPECT_GT(R(onMesh), 230) << std::hex << onMesh;
        EXPECT_NEAR(G(onMesh), 128, 6) << std::hex << onMesh;
        EXPECT_LT(B(onMesh), 12) << std::hex << onMesh;
        Project(0.2f, 0.0f, &x, &y);
        EXPECT_TRUE(modeltest::Near(Pixel(frame, x, y), 0xFF00C0C8u, 4)) << std::hex << Pixel(frame, x, y);
        Project(0.0f, 0.3f, &x, &y);
        EXPECT_TRUE(modeltest::Near(Pixel(frame, x, y), 0xFF0000C8u, 4)) << std::hex << Pixel(frame, x, y);
        EXPECT_EQ(VxDrawFlags, flags);
        EXPECT_EQ(VxStripFlagAndMask, stripAnd);
        EXPECT_EQ(VxStripFlagOrMask, stripOr);
        EXPECT_EQ(VxChunkBlendWord, 0x2500u);
        vxClearDisplayListCache();
    }
    // The mesh alone.
    chunkNode.sibling = nullptr;
    meshNode.sibling = nullptr;
    ClearFrame();
    DrawModelAdditive(&meshNode);
    const std::vector<uint8_t> frame = Frame();
    int x = 0, y = 0;
    Project(-0.2f, 0.0f, &x, &y);
    EXPECT_GT(R(Pixel(frame, x, y)), 230) << std::hex << Pixel(frame, x, y);
    Project(0.2f, 0.0f, &x, &y);
    EXPECT_TRUE(Dark(Pixel(frame, x, y))) << std::hex << Pixel(frame, x, y);
    vxClearDisplayListCache();
    VxMeshPassMask = passes;
}

// The kind of a node's model, told from its first list.
TEST(NodeModelKindTest, ChunkVertexTypesAndMeshAttributeCodesAreToldApart) {
    struct Case {
        uint32_t firstWord;
        NodeModelKind want;
    } const cases[] = {
        {35, NodeModelKind::Chunk},         {0x00050029u, NodeModelKind::Chunk},
        {44, NodeModelKind::Chunk},         {32, NodeModelKind::Chunk},
        {50, NodeModelKind::Chunk},         {255, NodeModelKind::Chunk},
        {0x00300C01u, NodeModelKind::Mesh}, {0x00100403u, NodeModelKind::Mesh},
        {5, NodeModelKind::Mesh},           {0, NodeModelKind::None},
        {6, NodeModelKind::None},           {31, NodeModelKind::None},
        {51, NodeModelKind::None},          {200, NodeModelKind::None},
    };
    for (const Case& c : cases) {
        lowtest::LowObject<int32_t> word(static_cast<int32_t>(c.firstWord));  // the model refers in 32 bits
        VxChunkModel model{};
        model.vlist = word.get();
        EXPECT_EQ(KindOfNodeModel(&model), c.want) << std::hex << c.firstWord;
    }
    VxChunkModel polygonsOnly{};
    EXPECT_EQ(KindOfNodeModel(&polygonsOnly), NodeModelKind::Chunk);
    EXPECT_EQ(KindOfNodeModel(nullptr), NodeModelKind::None);
}

TEST_F(LaserScene, DrawChunkModelScaledTintedScalesTheMatrixAndTintsOnlyForAColour) {
    struct Case {
        VxVector scale;
        int32_t colour;
        uint32_t want;
    } cases[] = {{{2.0f, 0.5f, 1.0f}, int32_t(0xFF40FF80u), 0xFF40FF80u},
                 {{0.5f, 2.0f, 1.0f}, -1, 0xFFFFFFFFu},
                 {{-2.0f, 1.0f, 1.0f}, int32_t(0xFFFF0000u), 0xFFFF0000u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale.x << " " << c.scale.y);
        WhiteSquare square(0.4f);
        ClearFrame();
        vxPushMatrix();
        DrawChunkModelScaledTinted(&square.model, &c.scale, c.colour);
        vxPopMatrix();
        const std::vector<uint8_t> frame = Frame();
        const float hx = 0.4f * std::fabs(c.scale.x), hy = 0.4f * std::fabs(c.scale.y);
        int x = 0, y = 0;
        for (float fx : {-0.8f, 0.0f, 0.8f})
            for (float fy : {-0.8f, 0.0f, 0.8f}) {
                Project(fx * hx, fy * hy, &x, &y);
                EXPECT_TRUE(modeltest::Near(Pixel(frame, x, y), c.want, 4)) << fx << " " << fy;
            }
        Project(1.2f * hx, 0.0f, &x, &y);
        EXPECT_TRUE(Dark(Pixel(frame, x, y)));
        Project(0.0f, 1.2f * hy, &x, &y);
        EXPECT_TRUE(Dark(Pixel(frame, x, y)));
        EXPECT_FLOAT_EQ(square.model.r, 0.6f) << "the radius comes back";
        EXPECT_EQ(square.model.vlist, reinterpret_cast<int32_t*>(square.vwords.data()));
    }
}

TEST_F(LaserScene, DrawKeyAnimAdditiveTintsTheTreesFirstModelOnlyForAColour) {
    struct Case {
        int32_t colour;
        uint32_t want;
    } cases[] = {{int32_t(0xFF20C0FFu), 0xFF20C0FFu}, {-1, 0xFFFFFFFFu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.colour);
        WhiteSquare square(0.3f);
        VxObject node{};
        node.model = &square.model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
        node.pos[0] = 0.5f;  // the node's own place in the tree
        ClearFrame();
        DrawKeyAnimAdditive(c.colour, &node, nullptr, nullptr, 0.0f);
        const std::vector<uint8_t> frame = Frame();
        int x = 0, y = 0;
        Project(0.5f, 0.0f, &x, &y);
        EXPECT_TRUE(modeltest::Near(Pixel(frame, x, y), c.want, 4)) << std::hex << Pixel(frame, x, y);
        Project(0.0f, 0.0f, &x, &y);
        EXPECT_TRUE(Dark(Pixel(frame, x, y)));
        EXPECT_EQ(square.model.vlist, reinterpret_cast<int32_t*>(square.vwords.data()));
    }
}

// ---- Vibration ----

TEST_F(LaserScene, VibSlightPulsesAtFrames0_30_60AndEndsAt90) {
    StartVibSlight();
    Task* task = TaskLevelHeads[2];
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(task->exec, &VibSlightExec);
    std::vector<int> pulses;
    int frame = 0;
    for (; frame < 200 && task->exec == &VibSlightExec; ++frame) {
        ResetSoundCallRecord();
        task->exec(task);
        if (SoundCallCount("Vibrate") > 0) pulses.push_back(frame);
    }
    EXPECT_EQ(pulses, (std::vector<int>{0, 30, 60}));
    EXPECT_EQ(frame, 90);
    EXPECT_EQ(task->exec, &FreeTask);
}

}  // namespace
