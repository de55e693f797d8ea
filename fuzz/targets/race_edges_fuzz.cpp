// The race courses' edge lines taken from the data module: the input's first
// four bytes are exported as course kind 0's point count, the rest split in
// two halves as its left and right lines; the course ground is made from them
// (or refused) and every installed point is read, then the ground is cleared.
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "port/qtx_datadll.h"
#include "src/pomu/stg_race/race_course.h"
#include "src/pomu/stg_race/race_record.h"
#include "tools/fixture/pe_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterScratchGameDir();
    fixture::PeDataModuleBuilder module;
    const size_t head = size < 4 ? size : 4;
    const size_t half = (size - head) / 2;
    module.Export("korvaleRaceEdgeCount0", module.Add(std::vector<uint8_t>(data, data + head)));
    module.Export("korvaleRaceEdgeLeft0", module.Add(std::vector<uint8_t>(data + head, data + head + half)));
    module.Export("korvaleRaceEdgeRight0", module.Add(std::vector<uint8_t>(data + head + half, data + size)));
    const std::vector<uint8_t> image = module.Build();
    fuzz::WriteDataFile("DLL/Win32/Data_DLL.dll", image.data(), image.size());
    if (LoadDataModule() == 1) {
        ALR_SetCourseGround(0);
        float sum = 0.0f;
        for (int32_t k = 0; k < AL_RaceCourseEdges.count; ++k)
            sum +=
                AL_RaceCourseEdges.left[k].x + AL_RaceCourseEdges.right[k].z + float(AL_RaceCourseEdges.left[k].word);
        volatile float keep = sum;
        (void)keep;
        ALR_SetCourseGround(1);  // a kind the data lack
        ALR_SetCourseGround(-1);
    }
    ReleaseDataModule();
    return 0;
}
