// @UTF tables over arbitrary bytes on an engine heap, as the cue sheets and
// block tables open them: every typed read of every column in the first rows
// and the last, the string and number lookups, and a sorted index on each of
// the first columns with the binary search through it.
#include <algorithm>
#include <vector>

#include "cri/base/cri_error.h"
#include "cri/base/cri_heap.h"
#include "cri/base/cri_utf.h"

namespace {

constexpr int32_t kHeapSize = 0xA00000;  // the sound back end's engine heap
constexpr uint32_t kRowsRead = 64;
constexpr uint32_t kColumnsRead = 128;

struct Engine {
    std::vector<uint8_t> arena = std::vector<uint8_t>(kHeapSize);
    CriHeap heap = nullptr;
    Engine() {
        criErr_SetCallback([](const char*, uintptr_t, uintptr_t, uintptr_t) {});
        criHeap_Initialize();
        heap = criHeap_Create(arena.data(), kHeapSize);
    }
};

void ReadCell(const CriUtfRtv* t, uint32_t row, uint32_t column) {
    volatile uint64_t sink = 0;
    sink = sink + criUtfRtv_GetUint8(t, row, column);
    sink = sink + criUtfRtv_GetUint16(t, row, column);
    sink = sink + criUtfRtv_GetUint32(t, row, column);
    sink = sink + criUtfRtv_GetUint64(t, row, column);
    sink = sink + static_cast<uint64_t>(criUtfRtv_GetFloat32(t, row, column) != 0.0f);
    if (const char* s = criUtfRtv_GetString(t, row, column)) sink = sink + static_cast<uint8_t>(s[0]);
    CriUtfRtvValue v{};
    criUtfRtv_GetValue(t, row, column, &v);
    if (v.type == kCriUtfVLData && v.vl.size > 0) sink = sink + v.vl.data[v.vl.size - 1];
    if (v.type == kCriUtfString && v.string != nullptr) sink = sink + static_cast<uint8_t>(v.string[0]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Engine engine;
    if (engine.heap == nullptr || size > 0xFFFFFFFFu) return 0;
    // A buffer of exactly the input's bytes: a read past them is seen.
    std::vector<uint8_t> image(data, data + size);
    CriUtfRtv* t = criUtfRtv_CreateOnHeap(engine.heap, kCriHeapFix, image.data(), static_cast<uint32_t>(size));
    if (t == nullptr) return 0;
    criUtfRtv_GetTableSize(t);
    const uint32_t rows = criUtfRtv_GetNumRows(t);
    const uint32_t columns = std::min(criUtfRtv_GetNumColumns(t), kColumnsRead);
    for (uint32_t c = 0; c < columns; ++c) {
        for (uint32_t r = 0; r < std::min(rows, kRowsRead); ++r) ReadCell(t, r, c);
        if (rows > 0) ReadCell(t, rows - 1, c);
        ReadCell(t, rows, c);  // past the rows: the constant
        if (t->columns[c].name != nullptr) criUtfRtv_FindColumn(t, t->columns[c].name);
        const char* first = rows > 0 ? criUtfRtv_GetString(t, 0, c) : nullptr;
        criUtfRtv_FindRowByString(t, c, first != nullptr ? first : "CUE");
        criUtfRtv_FindRowByUint32(t, c, rows > 0 ? criUtfRtv_GetUint32(t, 0, c) : 0);
    }
    for (uint32_t c = 0; c < std::min(columns, 4u); ++c) {
        if (criUtfRtv_CreateIndex(t, c, c) == 0) continue;
        const char* last = rows > 0 ? criUtfRtv_GetString(t, rows - 1, c) : nullptr;
        criUtfRtv_FindRowByString(t, c, last != nullptr ? last : "SYNTH");
        criUtfRtv_DestroyIndex(t, c);
    }
    criUtfRtv_Destroy(t);
    return 0;
}
