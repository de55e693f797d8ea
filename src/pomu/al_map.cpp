// The gardens' coarse map: each garden's grid of cell codes comes from the
// stage data (40 rows of 32 little-endian words). When a garden area starts
// the grid is read once, its codes checked, and one list of cells per code is
// built; the cell queries then read the checked copy.
#include "src/pomu/al_map.h"

#include <string>

#include "platform/crt.h"
#include "port/byte_order.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/pomu/pomu_mode.h"

AL_MapPointList AL_MapPointLists[kMapCodes] = {};

namespace {

constexpr int kMapCells = kMapColumns * kMapRows;
static_assert(kGardenGridBytes == size_t(kMapCells) * 4, "a grid is 40 x 32 words");

// The checked codes of the garden read last (0 where it has none), and which
// garden that was (0: none read yet).
int32_t MapGridCodes[kMapCells] = {};
int32_t MapGridGarden = 0;

bool MapIsGarden(int32_t area) { return area >= kAreaNeutralGarden && area <= kAreaDarkGarden; }

// Reads the garden's grid into MapGridCodes. A garden without its grid (or
// with one that does not lie whole inside the data module) reads as all 0 and
// says so once. A code outside 0 to 15 counts as 0.
void MapLoadGrid(int32_t garden) {
    MapGridGarden = garden;
    for (int32_t& code : MapGridCodes) code = 0;
    const char* name = GardenGridDataName(garden);
    const void* symbol = FindStageData(name);
    if (symbol == nullptr || !InsideDataModule(symbol, kGardenGridBytes)) {
        SayOnce(std::string("garden: no map grid ") + (name != nullptr ? name : "?") + ": its cell lists stay empty\n");
        return;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(symbol);
    for (int i = 0; i < kMapCells; ++i) {
        const uint32_t code = byte_order::ReadLe32(bytes + 4 * i);
        MapGridCodes[i] = code < uint32_t(kMapCodes) ? int32_t(code) : 0;
    }
}

}  // namespace

void AL_BuildMapPointLists() {
    for (AL_MapPointList& list : AL_MapPointLists) list = AL_MapPointList{};
    if (!MapIsGarden(AL_CurrentArea)) return;
    MapLoadGrid(AL_CurrentArea);
    for (int32_t r = 0; r < kMapRows; ++r) {
        for (int32_t c = 0; c < kMapColumns; ++c) {
            const int32_t code = MapGridCodes[r * kMapColumns + c];
            if (code < 1) continue;
            AL_MapPointList& list = AL_MapPointLists[code];
            if (list.count >= kMapListCells) continue;  // a list keeps its first 512 cells
            list.cells[list.count] = AL_MapCell{c, r};
            ++list.count;
        }
    }
}

int32_t AL_RandomMapPoint(int32_t list, VxVector* out) {
    if (list < 0 || list >= kMapCodes || out == nullptr) return 0;
    const AL_MapPointList& l = AL_MapPointLists[list];
    // An empty list picks entry 0 (its cleared cell), as the callers expect.
    int32_t i = crt::FloatToInt(crt::Rand01() * (float(l.count) - 0.00001f));
    if (i < 0) i = 0;
    if (i >= kMapListCells) i = kMapListCells - 1;
    const AL_MapCell& cell = l.cells[i];
    const float r1 = crt::Rand01();
    const float r2 = crt::Rand01();
    out->x = (r1 + float(cell.column) - 16.0f) * 10.0f;
    out->z = (r2 + float(cell.row) - 20.0f) * 10.0f;
    return 1;
}

int32_t AL_GetMapCell(const VxVector* point) {
    if (point == nullptr) return 0;
    const float x = point->x;
    const float z = point->z;
    if (x < -150.0f || x > 150.0f || z < -200.0f || z > 150.0f) return 0;
    if (!MapIsGarden(AL_CurrentArea)) return 0;
    if (MapGridGarden != AL_CurrentArea) MapLoadGrid(AL_CurrentArea);
    const int32_t column = crt::FloatToInt(x * 0.1f + 100.0f) - 84;
    const int32_t row = crt::FloatToInt(z * 0.1f + 100.0f) - 80;
    if (column < 0 || column >= kMapColumns || row < 0 || row >= kMapRows) return 0;
    return MapGridCodes[row * kMapColumns + column];
}
