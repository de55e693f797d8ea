// Stage camera files: the stage's camera archive (as read, before expansion
// when it is not compressed the loader falls back to the loose files, which get
// the same bytes). The loaded areas then drive camera passes with a player
// standing at the centre of each of the first records in turn.
#include "fuzz/support/fuzz_support.h"
#include "port/qtx_file.h"
#include "src/camera/camera.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/kernel/task.h"
#include "tools/fixture/prs_compress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterScratchGameDir();
    CurrentStage = 13;
    DemoMode = 0;
    TwoPlayerMode = 0;
    PlayerCharacter[0] = 2;
    PlayerCharacter[1] = 5;
    PlayerObjectWorks[1] = nullptr;
    // The archive, compressed as the game stores it, and the loose stage files.
    const std::vector<uint8_t> packed = PrsCompress(std::vector<uint8_t>(data, data + size));
    fuzz::WriteDataFile("stg13cam.prs", packed.data(), packed.size());
    fuzz::WriteDataFile("camset0013.bin", data, size);
    fuzz::WriteDataFile("camlin0013.bin", data, size);
    LoadStageCameraFiles();
    static ObjectWork object;
    static PlayerWork work;
    object = {};
    work = {};
    object.flags = 1;
    work.physics.eyeHeight = 10.0f;
    PlayerObjectWorks[0] = &object;
    PlayerWorks[0] = &work;
    StartCamera(1);
    int32_t count = 0;
    const CameraAreaEntry* areas = CameraAreaSegment(0, &count);
    for (int32_t i = 0; i < 8 && i < count; ++i) {
        object.pos = areas[i].centre;
        ExecTaskLevel(0);
    }
    FreeAllTasks();
    PlayerObjectWorks[0] = nullptr;
    PlayerWorks[0] = nullptr;
    fuzz::RemoveDataFile("stg13cam.prs");
    LoadStageCameraFiles();
    SweepDeferredFree(1);
    return 0;
}
