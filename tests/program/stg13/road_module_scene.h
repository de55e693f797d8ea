// The scene of the road stages' module tests (stages 14 and 17) over the sample
// tree: the stage started as the session starts it, the sky pictures (a strong
// white fog on, each view's camera far from the other's), the visibility map
// of a nine-colour picture of the test's own, and frames of play.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "port/vx_math.h"
#include "port/vx_view.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/player_miss.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/shaking_lanes.h"
#include "src/stagecommon/stage_skeleton.h"
#include "tests/support/first_stage_module_scene.h"
#include "tests/support/level_tasks.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/land_writer.h"

namespace roadmoduletest {

// A colour of the visibility table: {ARGB, visible land-entry bits}.
struct PictureColour {
    uint32_t argb, mask;
};
// A picture of three by three cells: palette entry p holds colour
// (p + paletteShift) % 9 of the table, cell i takes palette entry
// i x stride % 9; the cells lie x along the columns from originX, -z along
// the rows from originZ, cellX by cellZ units; the file is written under
// resource/gd_PC as `file`.
struct PictureLayout {
    int paletteShift, stride;
    float originX, originZ, cellX, cellZ;
    const char* file;
};

// A row of the stage's object list as the init leaves it (at level 2).
struct ListRow {
    int index;
    const char* name;
    uint8_t workFlags;
    uint16_t flags;
    float range;
};
// A row's load.
struct ListLoad {
    int index;
    TaskCallback load;
};

// Each row of `rows` in the loaded object list as it says, at level 2.
template <size_t N>
void ExpectListRows(const ListRow (&rows)[N]) {
    ASSERT_NE(SetObjectList, nullptr);
    for (const ListRow& r : rows) {
        SCOPED_TRACE(r.name);
        const ObjectListRow& row = SetObjectList->rows[r.index];
        EXPECT_EQ(std::string(row.name), r.name);
        EXPECT_EQ(row.workFlags, r.workFlags);
        EXPECT_EQ(row.flags, r.flags);
        EXPECT_EQ(row.rangeSquared, r.range);
        EXPECT_EQ(row.level, 2);
    }
}
// Each row of `loads` in the loaded object list runs its load.
template <size_t N>
void ExpectListLoads(const ListLoad (&loads)[N]) {
    ASSERT_NE(SetObjectList, nullptr);
    for (const ListLoad& l : loads)
        EXPECT_EQ(SetObjectList->rows[l.index].load, l.load) << SetObjectList->rows[l.index].name;
}
// The common object hooks 0 and 2 only, at their defaults.
inline void ExpectHooksZeroAndTwoOnly() {
    for (int slot = 0; slot < kCommonObjectHookCount; ++slot) {
        SCOPED_TRACE(slot);
        if (slot == kHookRingLoss || slot == kHookItemPanel)
            EXPECT_EQ(CommonObjectHooks[slot], CommonObjectHookDefaults[slot]);
        else EXPECT_EQ(CommonObjectHooks[slot], nullptr);
    }
}
// The effect table of `count` rows: ids below `slot5Rows` cues 0 up of slot 5,
// the rest cues 0 up of slot 6; priority 0, no flags, the default range.
inline void ExpectTwoSlotEffectTable(const SeTable* table, uint32_t count, int slot5Rows) {
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->count, count);
    for (int id = 0; id < int(count); ++id) {
        SCOPED_TRACE(id);
        const SeEntry& e = table->rows[id];
        EXPECT_EQ(e.slot, id < slot5Rows ? 5 : 6);
        EXPECT_EQ(e.cue, id < slot5Rows ? id : id - slot5Rows);
        EXPECT_EQ(e.priority, 0);
        EXPECT_EQ(e.flags, 0);
        EXPECT_EQ(e.range, 0);
    }
}
// The lanes took the stage's look-ups `looks` (stage `stage`'s rules) for
// the play.
inline void ExpectShakeLaneLooksTaken(const ShakeLaneLooks* looks, int32_t stage) {
    ASSERT_NE(looks, nullptr);
    EXPECT_EQ(ShakeLaneStageLooks, looks);
    ASSERT_NE(ShakeLaneStageLooks, nullptr);
    EXPECT_EQ(ShakeLaneStageLooks->rules->stage, stage);
}

// Whether each channel of `p` lies within 4 of `rgb`'s (both 0xRRGGBB).
inline bool SkyColourNear(uint32_t p, uint32_t rgb) {
    for (int shift : {0, 8, 16})
        if (std::abs(int(p >> shift & 0xFF) - int(rgb >> shift & 0xFF)) > 4) return false;
    return true;
}

// The views' cameras (far from each other and from the origin) and their look.
inline const VxVector kSkyCameras[2] = {{5000.0f, 300.0f, 4000.0f}, {-7000.0f, 900.0f, -3000.0f}};
inline constexpr VxVector kSkyLook{0.0f, 0.0f, -1.0f};

class RoadModuleScene : public stagetest::FirstStageModuleScene {
protected:
    RoadModuleScene(int32_t stage, const ModeDescriptor* mode) : stage_(stage), mode_(mode) {}

    bool StartStage(bool twoPlayer = false) { return StartStageAsSession(stage_, mode_, twoPlayer); }

    // A strong white fog (gone white 2,600 ahead), on.
    static void StrongWhiteFog() {
        vxFogSettings.mode = 5;
        vxFogSettings.start = 0.0f;
        vxFogSettings.end = 2600.0f;
        vxFogSettings.color = 0xFFFFFFFFu;
        vxFogSettings.enable = 1;
        vxFogSettings.lock = 0;
        vxApplyFog();
    }

    // The background task `bg`'s display drawn in view `view` over a cleared
    // frame in the strong white fog, seen from that view's camera along
    // kSkyLook, each view's land camera at its camera.
    std::vector<uint8_t> ShootSkyInView(Task* bg, int view) {
        StrongWhiteFog();
        ClearFrame();
        CurrentViewportIndex = view;
        PlaceTestCamera(kSkyCameras[view], kSkyLook);
        LandViewCameras[0].pos = kSkyCameras[0];
        LandViewCameras[1].pos = kSkyCameras[1];
        bg->display(bg);
        return Frame();
    }
    // After the sky pictures: the hide-objects mode off, view 0, the fog as
    // it was (`fog`).
    static void EndSkyPictures(const VxFogSettings& fog) {
        HideObjectsMode = 0;
        CurrentViewportIndex = 0;
        vxFogSettings = fog;
        vxApplyFog();
    }

    // The picture of `layout` written and named in place of the stage data's
    // (through `pictureOverride`): with one player and with two (one table
    // serves both), every cell gets its colour's mask.
    void ExpectEachCellGetsItsColoursMask(const PictureColour (&colours)[9], const PictureLayout& layout,
                                          const void** pictureOverride) {
        fixture::VisibilityBmpSpec picture;
        picture.bits = 8;
        picture.width = 3;
        picture.height = 3;
        for (int p = 0; p < 9; ++p)
            picture.palette.push_back(colours[(p + layout.paletteShift) % 9].argb & 0x00FFFFFFu);
        for (int i = 0; i < 9; ++i) picture.pixels.push_back(uint8_t(i * layout.stride % 9));
        tree_->Write(std::string("resource/gd_PC/") + layout.file, fixture::WriteVisibilityBmp(picture));
        *pictureOverride = layout.file;
        for (bool two : {false, true}) {
            SCOPED_TRACE(two ? "two players" : "one player");
            ASSERT_TRUE(StartStage(two));
            ASSERT_TRUE(LandVisibilityMapLoaded());
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 3; ++column) {
                    const PictureColour& colour =
                        colours[((row * 3 + column) * layout.stride % 9 + layout.paletteShift) % 9];
                    const float x = layout.originX + (float(column) + 0.5f) * layout.cellX;
                    const float z = layout.originZ - (float(row) + 0.5f) * layout.cellZ;
                    EXPECT_EQ(LandVisibilityAt(0x12345u, x, z), colour.mask) << column << " " << row;
                }
            EndStage();
        }
    }

    // 600 frames with one and with two players: the stage keeps running, the
    // background task stays (and, when `twoPlayerMusicTasks` is 0 or more,
    // "BgmStart" runs that many times with two players and not with one), no
    // player has missed standing on the road, and the free leaves no
    // background task behind it.
    void ExpectSixHundredFramesPlay(int twoPlayerMusicTasks) {
        for (bool two : {false, true}) {
            SCOPED_TRACE(two ? "two players" : "one player");
            ASSERT_TRUE(StartStage(two));
            {
                stagetest::UndrawnFrames undrawn;
                for (int f = 0; f < 600; ++f) stagetest::StageFrame();
            }
            EXPECT_EQ(stagetest::CountTasks(1, "BgExec"), 1);
            if (twoPlayerMusicTasks >= 0)
                EXPECT_EQ(stagetest::CountTasks(0, "BgmStart"), two ? twoPlayerMusicTasks : 0);
            ASSERT_NE(PlayerObjectWorks[0], nullptr);
            EXPECT_GT(PlayerObjectWorks[0]->pos.y, -100.0f);
            ASSERT_NE(CurrentDeathZoneTask, nullptr);
            EXPECT_EQ(CurrentDeathZoneTask->child, nullptr);
            for (int p = 0; p < (two ? 2 : 1); ++p) {
                ASSERT_NE(PlayerWorks[p], nullptr) << p;
                EXPECT_EQ(PlayerWorks[p]->status & kPlayerStatusMissed, 0) << p;
            }
            EndStage();
            EXPECT_EQ(StageFrameNow.backgroundTask, nullptr);
        }
    }

private:
    int32_t stage_;
    const ModeDescriptor* mode_;
};

}  // namespace roadmoduletest
