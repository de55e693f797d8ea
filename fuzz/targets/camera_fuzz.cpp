// Stage camera files: the stage's camera archive (as read, before expansion
// when it is not compressed the loader falls back to the loose files, which get
// the same bytes).
#include "fuzz/support/fuzz_support.h"
#include "port/qtx_file.h"
#include "src/file_ctl.h"
#include "src/game_flow.h"
#include "src/memory.h"
#include "src/player.h"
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
    fuzz::RemoveDataFile("stg13cam.prs");
    LoadStageCameraFiles();
    SweepDeferredFree(1);
    return 0;
}
