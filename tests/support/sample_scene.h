// An off-screen scene over the sample resource tree: the model scene's device
// and shaders, the game allocator, no mode or task left from an earlier test,
// the land's buffers and the global texture table set up as the program does,
// the sample tree written by the fixture builder and its data module loaded.
// The tear-down puts all of it back, so the next test starts from the same
// state. Stage tests derive from it and add their own steps around it.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "port/vx_math.h"
#include "src/kernel/mode.h"
#include "tests/support/model_scene.h"
#include "tests/support/resource_tree.h"

namespace sampletest {

class SampleTreeScene : public modeltest::ModelScene {
protected:
    void SetUp() override;
    void TearDown() override;
    // A camera of the test's own at `eye` looking along `look` (a 60-degree
    // field), with the land's viewer there too.
    static void PlaceTestCamera(const VxVector& eye, const VxVector& look);
    // The pixel of a world point seen from `eye` along `look` (up +y) with a
    // 60-degree horizontal field on the 640 x 480 screen.
    static void ProjectWorldPoint(const VxVector& eye, const VxVector& look, const VxVector& p, int* px, int* py);
    // One off-screen frame of every task's display passes, over a cleared frame
    // on the full screen, seen by the test camera at `eye` looking along `look`.
    std::vector<uint8_t> ShootFromTestCamera(const VxVector& eye, const VxVector& look);
    // The same over a frame cleared to `clearArgb`.
    std::vector<uint8_t> ShootFromTestCamera(const VxVector& eye, const VxVector& look, uint32_t clearArgb);
    // The pixel (0xAARRGGBB) of `frame` at the world point `p` seen from
    // `eye` along `look` (ProjectWorldPoint).
    uint32_t PixelOfWorldPoint(const std::vector<uint8_t>& frame, const VxVector& eye, const VxVector& look,
                               const VxVector& p) const;
    // Starts a stage's demo as the session does: the mode named `modeName` of
    // `stage`, player 0 as `character` in one-player play, and (when
    // `ownInputCharacter` is 0 or more) that character's own demo file. Loads,
    // initialises and starts the stage; false when it does not load.
    static bool StartStageDemo(const char* modeName, int32_t stage, int32_t character, int32_t ownInputCharacter = -1);
    // Plays a stage as the session plays "mode:<modeName>": the message
    // system up, no common object hooks, fresh character tables, player 0 as
    // character 0 in one-player play outside the demo; loads it (the loaded
    // mode must be `mode`), initialises and starts it, then runs `steps`
    // frames as the frame driver runs them (`stagetest::StageFrame`).
    static void PlayStage(const char* modeName, int32_t stage, const ModeDescriptor* mode, int steps);
    // Loads, initialises and starts `stage` as the session does, player 0 as
    // `character` (the hero by default; player 1 the hero in two-player play),
    // outside the demo, with the message system up and the sound calls'
    // record cleared before the init; false when the stage does not load or
    // its mode is not `mode`.
    static bool StartStageAsSession(int32_t stage, const ModeDescriptor* mode, bool twoPlayer = false,
                                    int8_t character = 0);
    // Ends a played stage: its session ended, its mode unloaded, the session
    // reset, every task freed and the deferred frees swept out.
    static void UnloadStage();

    std::unique_ptr<testtree::ResourceTree> tree_;
};

// Writes the 640 x 480 frames (BGRA, as `ShootFromTestCamera` gives them)
// one under the other as a PPM file, when the environment variable names one;
// for looking at a picture test's frames by eye.
void DumpPicturesWhenAsked(const char* variable, std::initializer_list<const std::vector<uint8_t>*> pictures);

}  // namespace sampletest
