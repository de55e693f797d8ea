// Demo input files of the current stage, one and two players.
#include "fuzz/support/fuzz_support.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterScratchGameDir();
    CurrentStage = 5;
    fuzz::WriteDataFile("demo05.bin", data, size);
    fuzz::WriteDataFile("demo05_2p.bin", data, size);
    for (uint8_t two : {0, 1}) {
        DemoMode = 1;
        TwoPlayerMode = two;
        LoadDemoInput();
    }
    SweepDeferredFree(1);
    return 0;
}
