// The kart course's tables in the data module: the part sequences and the
// path-node table under our names and the `CartCourseModels` rows, each
// sequence chosen into the course buffer and built into a course; the image
// itself also stands as a memory course's part sequence.
#include "fuzz/support/fuzz_support.h"
#include "port/qtx_datadll.h"
#include "src/cart/kart.h"
#include "src/cart/kart_course.h"
#include "src/kernel/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterScratchGameDir();
    fuzz::WriteDataFile("DLL/Win32/Data_DLL.dll", data, size);
    if (LoadDataModule() == 1) {
        KartMemoryCourseSequence = {data, static_cast<uint32_t>(size)};
        for (int32_t type = 0; type <= 5; ++type) {
            KartMode.courseType = type;
            const int32_t parts = ChooseKartCourseSequence(type);
            if (parts > 0) BuildCourse(KartCourseSequence, parts);
            for (int32_t node = 0; node < KartCoursePath.nodeCount; ++node) KartCoursePartOfNode(node);
            ReleaseKartCourse();
        }
        KartMemoryCourseSequence = {nullptr, 0};
    }
    ReleaseDataModule();
    SweepDeferredFree(1);
    return 0;
}
