// The treasure hunt's screen drawn off-screen at 640 x 480: the radar icons
// along the bottom, the target's glow and the near marker, and the gotten-piece
// icon flying in at the top.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/low_memory.h"
#include "port/vx_chunk.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/kernel/game_flow.h"
#include "src/frontend/hud.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "tests/support/resource_tree.h"
#include "tests/support/screen_scene.h"
#include "tools/fixture/prs_compress.h"
#include "tools/fixture/sample_hunt.h"

namespace {

// The hunt's 26 textures, each 4 x 4 of fixture::HuntTextureColour(n).
struct HuntTextures {
    std::vector<uint32_t> pixels[fixture::kHuntTextureCount];
    VxRawTexture raw[fixture::kHuntTextureCount];
    VxTexName names[fixture::kHuntTextureCount];
    VxTexlist list{names, fixture::kHuntTextureCount};
    HuntTextures() {
        for (int n = 0; n < fixture::kHuntTextureCount; ++n) {
            pixels[n].assign(16, fixture::HuntTextureColour(n));
            raw[n] = VxRawTexture{pixels[n].data(), 6, {0, 0}, 4, 4};
            names[n] = VxTexName{&raw[n], kVxTexAttrRaw, {}};
            names[n].globalIndex = 900 + n;
        }
        vxLoadTexlist(&list);
    }
    ~HuntTextures() { vxReleaseTexlist(&list); }
};

uint32_t Scaled(uint32_t rgb, int alpha) {
    uint32_t out = 0xFF000000u;
    for (int s : {16, 8, 0}) out |= (((rgb >> s) & 0xFFu) * uint32_t(alpha) / 255u) << s;
    return out;
}

// src over dst with the source's alpha (0-255).
uint32_t Over(uint32_t src, uint32_t dst, int alpha) {
    uint32_t out = 0xFF000000u;
    for (int s : {16, 8, 0}) {
        const uint32_t a = (src >> s) & 0xFFu, b = (dst >> s) & 0xFFu;
        out |= ((a * uint32_t(alpha) + b * uint32_t(255 - alpha)) / 255u) << s;
    }
    return out;
}

class HuntRadar : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        InstallAllocatorTable();
        FreeAllTasks();
        tableReady = new screentest::SolidTexlist(0xFF000000u, 99);  // the texture tables
        // List entries refer to the textures' records: below 4 GiB.
        textures = LowNew<HuntTextures>();
        std::memset(static_cast<void*>(&work), 0, sizeof work);
        for (HuntCandidate& s : work.slots) s.kind = kHuntEmpty;
        work.texlist = &textures->list;
        HuntManager = &work;
        std::memset(&task, 0, sizeof task);
        task.userWork = reinterpret_cast<TaskUserWork*>(&work);
        std::memset(&object, 0, sizeof object);
        std::memset(static_cast<void*>(&player), 0, sizeof player);
        player.kind = 4;
        player.draw.nodes[kHuntMarkerNode] = VxVector{0.0f, 0.0f, -100.0f};
        PlayerObjectWorks[0] = &object;
        PlayerWorks[0] = &player;
        HudVisible = 1;
        StageEnded = 0;
        TimeStopOwner = 0;
        PauseOwner = 0;
        TwoPlayerMode = 0;
        SplitScreen = 0;
        SequenceState = 16;
        CurrentStage = 12;
    }
    void TearDown() override {
        FreeAllTasks();
        HuntManager = nullptr;
        PlayerObjectWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        LowDelete(textures);
        delete tableReady;
        SweepDeferredFree(1);
        ScreenScene::TearDown();
    }
    void Piece(int slot, float distance) {
        work.slots[slot] = HuntCandidate{int8_t(slot == 2 ? 4 : slot), int8_t(slot), 0, {distance, 0.0f, 0.0f}};
    }
    std::vector<uint8_t> Radar(uint32_t frame) {
        ClearFrame();
        StageLogicFrames = frame;
        DrawHuntRadar(&task);
        return Frame();
    }
    bool Is(const std::vector<uint8_t>& f, int x, int y, uint32_t colour) const {
        return screentest::NearColor(Pixel(f, x, y) | 0xFF000000u, colour, 4);
    }
    static uint32_t Tex(int n) { return fixture::HuntTextureColour(n); }

    screentest::SolidTexlist* tableReady = nullptr;
    HuntTextures* textures = nullptr;
    SearchGemstonesWork work;
    Task task;
    ObjectWork object;
    PlayerWork player;
};

TEST_F(HuntRadar, TheFarTargetIsFrameFourWithoutGlowInItsSquare) {
    Piece(0, 600.0f);
    const std::vector<uint8_t> f = Radar(16);  // p would be 8 for a pulsing frame
    EXPECT_TRUE(Is(f, 280, 424, Tex(4)));
    EXPECT_TRUE(Is(f, 264, 408, Tex(4)));
    EXPECT_TRUE(Is(f, 295, 439, Tex(4)));
    for (auto [x, y] : {std::pair{263, 424}, {296, 424}, {280, 407}, {280, 440}, {260, 424}, {300, 424}})
        EXPECT_TRUE(Is(f, x, y, 0xFF000000u)) << x << "," << y;
    EXPECT_TRUE(Is(f, 320, 240, 0xFF000000u));  // no near marker
}

TEST_F(HuntRadar, FramesFollowTheDistanceAndLaterSlotsShowUnhunted) {
    struct Case {
        float distance;
        int frame;
    } cases[] = {{500.5f, 4}, {500.0f, 16}, {300.5f, 16}, {300.0f, 13}, {100.5f, 13}};
    for (const Case& c : cases) {
        Piece(0, c.distance);
        Piece(1, 900.0f);
        Piece(2, 900.0f);
        const std::vector<uint8_t> f = Radar(30);  // p = 15: the glow, if any, is clear
        EXPECT_TRUE(Is(f, 280, 424, Tex(c.frame))) << c.distance;
        EXPECT_TRUE(Is(f, 320, 424, Tex(8))) << c.distance;  // slot 1: 304-336, frame 1 + 7
        EXPECT_TRUE(Is(f, 360, 424, Tex(9))) << c.distance;  // slot 2: 344-376, frame 2 + 7
        EXPECT_TRUE(Is(f, 300, 424, 0xFF000000u)) << c.distance;
    }
    // Slot 0 found: slot 1 is the target in its own place.
    work.slots[0].kind = kHuntFound;
    Piece(1, 200.0f);
    const std::vector<uint8_t> f = Radar(30);
    EXPECT_TRUE(Is(f, 280, 424, 0xFF000000u));
    EXPECT_TRUE(Is(f, 320, 424, Tex(14)));
}

TEST_F(HuntRadar, AtTwentyNineUnitsFrameTenGlowsAndTheNearMarkerShows) {
    Piece(0, 29.0f);
    const std::vector<uint8_t> f = Radar(16);  // p = (16 >> 1) & 15 = 8
    const int alpha = (15 - 8) * 16;
    // The glow square (texture 19) grows the icon by 8 on every side.
    EXPECT_TRUE(Is(f, 280, 424, Over(Tex(19), Tex(10), alpha)));
    EXPECT_TRUE(Is(f, 257, 424, Scaled(Tex(19), alpha)));
    EXPECT_TRUE(Is(f, 280, 401, Scaled(Tex(19), alpha)));
    EXPECT_TRUE(Is(f, 303, 447, Scaled(Tex(19), alpha)));
    EXPECT_TRUE(Is(f, 254, 424, 0xFF000000u));
    EXPECT_TRUE(Is(f, 306, 424, 0xFF000000u));
    // The marker over the head node (projected to the screen's centre): texture
    // 22 within 16, texture 0 out to 32.
    EXPECT_TRUE(Is(f, 320, 240, Tex(22)));
    EXPECT_TRUE(Is(f, 296, 240, Tex(0)));
    EXPECT_TRUE(Is(f, 320, 266, Tex(0)));
    EXPECT_TRUE(Is(f, 284, 240, 0xFF000000u));
    // Digging (actions 61-68) hides the marker.
    object.action = 64;
    const std::vector<uint8_t> g = Radar(16);
    EXPECT_TRUE(Is(g, 320, 240, 0xFF000000u));
}

TEST_F(HuntRadar, NothingIsDrawnWhileHiddenPausedOrCleared) {
    Piece(0, 600.0f);
    for (int c = 0; c < 4; ++c) {
        HudVisible = c == 0 ? 0 : 1;
        PauseOwner = c == 1 ? 1 : 0;
        StageEnded = c == 2 ? 1 : 0;
        TimeStopOwner = c == 3 ? 1 : 0;
        const std::vector<uint8_t> f = Radar(0);
        EXPECT_TRUE(Is(f, 280, 424, 0xFF000000u)) << c;
    }
}

// Two players at 640 x 480 (4:3, so 30 to the right): viewport 0's icons from
// x 142 + 32 j, viewport 1's from 462 + 32 j, j the viewer's finds; the split
// viewport is set to the whole screen for the radar and given back.
TEST_F(HuntRadar, TwoPlayerRadarsFollowEachViewersFinds) {
    ObjectWork object1{};
    PlayerWork player1;
    std::memset(static_cast<void*>(&player1), 0, sizeof player1);
    player1.kind = 15;  // the alternative character: far between 300 and 500
    PlayerObjectWorks[1] = &object1;
    PlayerWorks[1] = &player1;
    TwoPlayerMode = 1;
    SplitScreen = 1;
    Piece(0, 50.0f);
    work.slots[0] = HuntCandidate{kHuntFound, 0, 0, {50.0f, 0.0f, 0.0f}};  // player 0's first find
    Piece(1, 400.0f);
    auto draw = [&](int viewport) {
        CurrentViewportIndex = viewport;
        vxSetViewport(viewport == 0 ? 0.0f : 320.0f, 0.0f, 320.0f, 480.0f, 0.0f, 1.0f);
        DrawHuntRadar(&task);
        float after[6];
        vxGetViewport(after);
        EXPECT_EQ(after[0], viewport == 0 ? 0.0f : 320.0f);
        EXPECT_EQ(after[2], 320.0f);
    };
    ClearFrame();
    StageLogicFrames = 30;
    draw(0);
    draw(1);
    std::vector<uint8_t> f = Frame();
    EXPECT_TRUE(Is(f, 190, 424, Tex(17)));  // player 0, one find: 174-206, mid-far frame 1 + 16
    EXPECT_TRUE(Is(f, 160, 424, 0xFF000000u));
    EXPECT_TRUE(Is(f, 478, 424, Tex(5)));  // player 1, none found: 462-494, far frame 1 + 4
    EXPECT_TRUE(Is(f, 458, 424, 0xFF000000u));
    // Player 0 finds a second piece: its radar is gone, player 1's stays.
    work.slots[1] = HuntCandidate{kHuntFound, 0, 0, {400.0f, 0.0f, 0.0f}};
    Piece(2, 200.0f);
    vxSetViewport(0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 1.0f);  // the clear takes the viewport
    ClearFrame();
    draw(0);
    draw(1);
    f = Frame();
    for (int x : {150, 190, 222}) EXPECT_TRUE(Is(f, x, 424, 0xFF000000u)) << x;
    EXPECT_TRUE(Is(f, 478, 424, Tex(15)));  // slot 2 at 200: frame 2 + 13
    CurrentViewportIndex = 0;
    vxSetViewport(0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 1.0f);
    PlayerObjectWorks[1] = nullptr;
    PlayerWorks[1] = nullptr;
}

TEST_F(HuntRadar, AFoundPieceZoomsFromEightToOneInFourteenSteps) {
    Piece(0, 50.0f);
    work.slots[0].kind = kHuntFound;
    Task* icon = ShowGottenPieceIcon(0, 0);
    ASSERT_NE(icon, nullptr);
    ObjectWork* o = icon->objectWork;
    EXPECT_EQ(o->pos.x, 288.0f);
    EXPECT_EQ(o->pos.y, 48.0f);
    // Opacity starts below zero: nothing shows yet, however large the icon.
    ClearFrame();
    DrawGottenPieceIcon(icon);
    std::vector<uint8_t> f = Frame();
    EXPECT_TRUE(Is(f, 288, 48, 0xFF000000u));
    for (int step = 1; step <= 14; ++step) {
        ExecDisplayGottenGemstoneIcon(icon);
        if (step < 14) {
            EXPECT_EQ(o->scale.x, 8.0f - 0.5f * float(step)) << step;
        }
    }
    EXPECT_EQ(o->scale.x, 1.0f);
    EXPECT_EQ(o->scale.z, 1.0f);  // the glow falls only from here on
    // Opacity -0.9 + 14 x 0.1: about half. The piece sprite (texture 23) is
    // 32 x 32 about (288, 48); the glow has no size yet.
    ClearFrame();
    DrawGottenPieceIcon(icon);
    f = Frame();
    const int alpha = int(((-0.9f + 1.4f) * 255.0f));
    EXPECT_TRUE(Is(f, 288, 48, Scaled(Tex(23), alpha)));
    EXPECT_TRUE(Is(f, 273, 33, Scaled(Tex(23), alpha)));
    EXPECT_TRUE(Is(f, 270, 48, 0xFF000000u));
    EXPECT_TRUE(Is(f, 306, 48, 0xFF000000u));
    ExecDisplayGottenGemstoneIcon(icon);
    EXPECT_EQ(o->scale.x, 1.0f);
    EXPECT_NEAR(o->scale.z, 0.98f, 1e-6f);
    EXPECT_NE(icon->exec, FreeTask);
    // Emptied by a hunt reset: the icon ends at its next step.
    work.slots[0].kind = kHuntEmpty;
    ExecDisplayGottenGemstoneIcon(icon);
    EXPECT_EQ(icon->exec, FreeTask);
}

// The fixture's hunt archive as the manager loads it ("KGAMETEX" outside
// stages 8, 25 and 26): 26 textures, drawn in their colours (RGB5A3 keeps
// five bits a channel, hence the wider tolerance).
TEST_F(HuntRadar, TheHuntArchiveLoadsAndDrawsTheRadar) {
    testtree::ResourceTree tree;
    tree.WriteData("KGAMETEX.PRS", PrsCompress(fixture::HuntTextureArchive(62000)));
    HuntManager = nullptr;
    StartTreasureHunt();
    ASSERT_NE(HuntManager, nullptr);
    ASSERT_NE(HuntManager->texlist, nullptr);
    EXPECT_EQ(HuntManager->texlist->count, uint32_t(fixture::kHuntTextureCount));
    Task* manager = HuntManagerTask;
    ClearFrame();
    DrawHuntRadar(manager);  // before the first step: no slot holds a piece
    std::vector<uint8_t> f = Frame();
    EXPECT_TRUE(Is(f, 280, 424, 0xFF000000u));
    HuntManager->slots[0] = HuntCandidate{1, 0, 0, {600.0f, 0.0f, 0.0f}};
    HuntManager->slots[1] = HuntCandidate{0, 1, 0, {600.0f, 0.0f, 0.0f}};
    ClearFrame();
    DrawHuntRadar(manager);
    f = Frame();
    EXPECT_TRUE(screentest::NearColor(Pixel(f, 280, 424) | 0xFF000000u, Tex(4), 8));
    EXPECT_TRUE(screentest::NearColor(Pixel(f, 320, 424) | 0xFF000000u, Tex(8), 8));
    FreeTask(manager);
    EXPECT_EQ(HuntManager, nullptr);
}

// Two players: found pieces go to positions 3 and 4 (player 0) and 5 and 6
// (player 1), each drawn only in its player's viewport, 50 to the right at 4:3.
TEST_F(HuntRadar, TwoPlayerIconsTakeTheirPlayersPositions) {
    TwoPlayerMode = 1;
    struct Case {
        int slot, player;
        float x;
    } cases[] = {{0, 0, 128.0f}, {1, 1, 448.0f}, {2, 0, 160.0f}};
    Task* icons[3] = {};
    for (int i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        work.slots[c.slot] = HuntCandidate{kHuntFound, int8_t(c.player), 0, {}};
        icons[i] = ShowGottenPieceIcon(c.slot, c.player);
        ASSERT_NE(icons[i], nullptr);
        EXPECT_EQ(icons[i]->objectWork->pos.x, c.x) << i;
        for (int step = 0; step < 20; ++step) ExecDisplayGottenGemstoneIcon(icons[i]);
        EXPECT_EQ(icons[i]->objectWork->scale.y, 1.0f);
    }
    for (int viewport : {0, 1}) {
        CurrentViewportIndex = viewport;
        ClearFrame();
        for (Task* t : icons) DrawGottenPieceIcon(t);
        const std::vector<uint8_t> f = Frame();
        // Looked at 10 off the centres, clear of the shrinking glows.
        EXPECT_EQ(Is(f, 188, 58, Tex(23)), viewport == 0);  // slot 0's sprite at 128 + 50
        EXPECT_EQ(Is(f, 508, 58, Tex(24)), viewport == 1);  // slot 1's at 448 + 50
        EXPECT_EQ(Is(f, 220, 58, Tex(25)), viewport == 0);  // slot 2's at 160 + 50
        EXPECT_TRUE(Is(f, 188, 70, 0xFF000000u));
    }
    CurrentViewportIndex = 0;
}

// Once the icon stands (zoom 1) its glow, frame slot + 19, grows as it fades:
// 25 steps on, glow 0.5: a 32 x 32 glow at half strength over the piece.
TEST_F(HuntRadar, TheGlowGrowsAsItFadesOverTheStandingIcon) {
    Piece(1, 50.0f);
    work.slots[1].kind = kHuntFound;
    Task* icon = ShowGottenPieceIcon(1, 0);
    ASSERT_NE(icon, nullptr);
    for (int step = 0; step < 14 + 25; ++step) ExecDisplayGottenGemstoneIcon(icon);
    EXPECT_NEAR(icon->objectWork->scale.z, 0.5f, 1e-4f);
    ClearFrame();
    DrawGottenPieceIcon(icon);
    const std::vector<uint8_t> f = Frame();
    EXPECT_TRUE(Is(f, 320, 48, Over(Tex(20), Tex(24), 127)));  // slot 1's icon stands at x 320
    EXPECT_TRUE(Is(f, 306, 36, Over(Tex(20), Tex(24), 127)));
    EXPECT_TRUE(Is(f, 300, 48, 0xFF000000u));
    for (float v : VxColorOverride) EXPECT_EQ(v, 0.0f);  // cleared afterwards
}

TEST_F(HuntRadar, TheIconEndsInSequenceStateEleven) {
    Piece(2, 50.0f);
    work.slots[2].kind = kHuntFound;
    Task* icon = ShowGottenPieceIcon(2, 0);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->objectWork->pos.x, 352.0f);
    ExecDisplayGottenGemstoneIcon(icon);
    EXPECT_NE(icon->exec, FreeTask);
    SequenceState = 11;
    ExecDisplayGottenGemstoneIcon(icon);
    EXPECT_EQ(icon->exec, FreeTask);
}

}  // namespace
