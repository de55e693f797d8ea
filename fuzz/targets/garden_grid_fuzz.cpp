// The gardens' map grids taken from the data module: the input's bytes are
// exported as the neutral garden's grid (and its second half as the hero
// garden's), the cell lists are built for both, every list gives a random
// point and cells are queried across and beyond the grid.
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "src/pomu/al_map.h"
#include "src/pomu/pomu_mode.h"
#include "tools/fixture/pe_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterScratchGameDir();
    fixture::PeDataModuleBuilder module;
    module.Export("korvaleGardenGrid1", module.Add(std::vector<uint8_t>(data, data + size)));
    module.Export("korvaleGardenGrid2", module.Add(std::vector<uint8_t>(data + size / 2, data + size)));
    const std::vector<uint8_t> image = module.Build();
    fuzz::WriteDataFile("DLL/Win32/Data_DLL.dll", image.data(), image.size());
    if (LoadDataModule() == 1) {
        crt::srand(uint32_t(size));
        for (int32_t area : {int32_t(kAreaNeutralGarden), int32_t(kAreaHeroGarden)}) {
            AL_CurrentArea = area;
            AL_BuildMapPointLists();
            for (int32_t list = -1; list <= kMapCodes; ++list) {
                VxVector p{};
                AL_RandomMapPoint(list, &p);
                AL_GetMapCell(&p);
            }
            for (float z = -210.0f; z <= 210.0f; z += 5.0f)
                for (float x = -170.0f; x <= 170.0f; x += 5.0f) {
                    const VxVector p{x, 0.0f, z};
                    AL_GetMapCell(&p);
                }
        }
        AL_CurrentArea = kAreaNone;
        AL_BuildMapPointLists();
    }
    ReleaseDataModule();
    return 0;
}
