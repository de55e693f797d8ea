// The race camera file: the bytes read as the course kind 0's file into the
// camera data area, the editor's lists built from it, every list node and
// every path slot walked as the cell follower walks them, the list sorted and
// stored back, then the lists freed.
// Framing: the file's bytes as they stand.
#include "fuzz/support/fuzz_support.h"
#include "src/kernel/memory.h"
#include "src/pomu/stg_race/race_camera.h"
#include "src/pomu/stg_race/race_camera_edit.h"

namespace {

volatile float gSink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterScratchGameDir();
    fuzz::WriteDataFile("PomuRaceCamBegSwm.bin", data, size);
    ALR_LoadCameraData(0);
    float sum = 0.0f;
    for (const RaceCameraPathNode* n = RaceCameraEdit.firstPath; n != nullptr; n = n->next) sum += n->cell.trigger;
    for (const RaceCameraPositionNode* n = RaceCameraEdit.firstPosition; n != nullptr; n = n->next)
        sum += n->cell.camera[0] + n->cell.offset[2];
    for (int32_t slot = 0; slot < kRaceCameraPathSlots && RaceCameraData.path[slot].used != 0; ++slot)
        sum += RaceCameraData.path[slot].trigger + float(RaceCameraData.path[slot].steps & 0xFFFF);
    ALR_SortAndStoreCells();
    ALR_FreeCameraCells();
    gSink = sum;
    SweepDeferredFree(1);
    return 0;
}
