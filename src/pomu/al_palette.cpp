#include "src/pomu/al_palette.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/byte_order.h"
#include "port/qtx_file.h"
#include "port/render/frame_end.h"
#include "port/vx_misc2d.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_work.h"

const char* const kStoredPaletteFiles[kStoredPaletteCount] = {
    "AL_NC00.GVP", "AL_NC01.GVP", "AL_HCZ.GVP", "AL_HCN.GVP", "AL_HCS.GVP", "AL_HCF.GVP", "AL_HCR.GVP", "AL_HCP.GVP",
    "AL_DC.GVP",   "AL_HNZ.GVP",  "AL_HNN.GVP", "AL_HNS.GVP", "AL_HNF.GVP", "AL_HNR.GVP", "AL_HNP.GVP", "AL_HSZ.GVP",
    "AL_HSN.GVP",  "AL_HSS.GVP",  "AL_HSF.GVP", "AL_HSR.GVP", "AL_HSP.GVP", "AL_HFZ.GVP", "AL_HFN.GVP", "AL_HFS.GVP",
    "AL_HFF.GVP",  "AL_HFR.GVP",  "AL_HFP.GVP", "AL_HRZ.GVP", "AL_HRN.GVP", "AL_HRS.GVP", "AL_HRF.GVP", "AL_HRR.GVP",
    "AL_HRP.GVP",  "AL_HPZ.GVP",  "AL_HPN.GVP", "AL_HPS.GVP", "AL_HPF.GVP", "AL_HPR.GVP", "AL_HPP.GVP",
};

uint8_t AL_StoredPalettes[kStoredPaletteCount][kPaletteColours][4] = {};
int32_t AL_PaletteUploads = 0;

namespace {

constexpr const char* kPaletteSource = "..\\..\\src\\Pomu\\al_palette";
// Byte 96 of the creature's buffer: 1 once its banks were uploaded.
constexpr size_t kPaletteUploadedByte = 96;

uint8_t Widen5(uint32_t v) { return uint8_t((v * 8) | (v / 4)); }
uint8_t Widen6(uint32_t v) { return uint8_t((v * 4) | (v / 16)); }

float AxisWeight(float axis) {
    float v = std::fabs(axis);
    if (v == 0.0f) v = 0.000001f;
    return v > 1.0f ? 1.0f : v;
}

}  // namespace

bool AL_ConvertPaletteFile(const uint8_t* file, size_t bytes, uint8_t out[kPaletteColours][4]) {
    std::memset(out, 0, kPaletteColours * 4);
    if (file == nullptr) return false;
    // The graphics layer's chunk reader checks the tag and the chunk's own size
    // and swaps the header words; the entries land in a buffer of our own.
    std::vector<uint8_t> chunk(file, file + bytes);
    std::vector<uint8_t> entries(kPaletteReadBuffer);
    VxPaletteRecord record{entries.data(), 0, {0, 0, 0}};
    if (vxLoadPaletteChunk(&record, chunk.data(), chunk.size(), entries.size()) != 1) return false;
    uint32_t size = 0;
    std::memcpy(&size, chunk.data() + 4, 4);
    const size_t entryBytes = size - 8;
    const uint8_t* e = entries.data();
    switch (record.format) {
        case 0:
        case 1:
        case 2:
            if (entryBytes < size_t(kPaletteColours) * 2) return false;
            for (int i = 0; i < kPaletteColours; ++i) {
                const uint32_t w = byte_order::ReadBe16(e + 2 * i);  // the colour words run big-endian
                uint8_t* c = out[i];
                if (record.format == 0) {
                    c[0] = Widen5(w & 31);
                    c[1] = Widen5((w >> 5) & 31);
                    c[2] = Widen5((w >> 10) & 31);
                    c[3] = (w & 0x8000u) != 0 ? 0 : 255;
                } else if (record.format == 1) {
                    c[0] = Widen5(w & 31);
                    c[1] = Widen6((w >> 5) & 63);
                    c[2] = Widen5((w >> 11) & 31);
                    c[3] = 255;
                } else {
                    c[0] = uint8_t((w & 15) * 17);
                    c[1] = uint8_t(((w >> 4) & 15) * 17);
                    c[2] = uint8_t(((w >> 8) & 15) * 17);
                    c[3] = uint8_t(((w >> 12) & 15) * 17);
                }
            }
            return true;
        case 6:
            if (entryBytes < size_t(kPaletteColours) * 4) return false;
            for (int i = 0; i < kPaletteColours; ++i)
                for (int k = 0; k < 4; ++k) out[i][k] = e[4 * i + 3 - k];
            return true;
        default: return false;  // formats 3, 4, 5 and others: the palette stays zero
    }
}

void AL_LoadPalettes() {
    std::vector<uint8_t> buffer(kPaletteReadBuffer);
    for (int i = 0; i < kStoredPaletteCount; ++i) {
        const char* name = kStoredPaletteFiles[i];
        int32_t read = 0;
        // Read with the buffer's capacity: a larger file is not read at all.
        const bool ok = QTX_ReadFile(name, buffer.data(), buffer.size(), &read) == 0 && read > 0;
        char line[96];
        std::snprintf(line, sizeof line, "Loading %s\n", name);
        win::OutputDebugString(line);
        if (!ok || !AL_ConvertPaletteFile(buffer.data(), size_t(read), AL_StoredPalettes[i])) {
            std::memset(AL_StoredPalettes[i], 0, sizeof AL_StoredPalettes[i]);
            std::snprintf(line, sizeof line, "garden: palette %s unreadable, it stays zero\n", name);
            win::OutputDebugString(line);
        }
    }
}

int32_t AL_PaletteSetOf(int32_t kind) {
    switch (kind) {
        case 2: return 0;
        case 6: return 1;
        case 9: return 2;
        case 12: return 3;
        case 15: return 4;
        case 18: return 5;
        default: return -1;
    }
}

bool AL_MixPalette(const PomuData* data, uint8_t out[kPaletteColours][4]) {
    if (data == nullptr) return false;
    const int32_t set = AL_PaletteSetOf(data->kind);
    if (set < 0) return false;
    const float a = AxisWeight(data->axisA);
    const float b = AxisWeight(data->axisB);
    const float p = data->evolution > 1.0f ? 1.0f : data->evolution;
    const float h = data->alignment;
    const float wa = a / (a + b);
    const float wb = b / (a + b);
    const auto P = [](int n, int i, int k) { return float(AL_StoredPalettes[n][i][k]); };
    for (int i = 0; i < kPaletteColours; ++i)
        for (int k = 0; k < 4; ++k) {
            float colour;
            if (set == 0) {
                const int pa = data->axisA >= 0.0f ? 7 : 6;
                const int pb = data->axisB >= 0.0f ? 5 : 4;
                const float x =
                    (b * P(pb, i, k) + (1.0f - b) * P(3, i, k)) * wb + (a * P(pa, i, k) + (1.0f - a) * P(3, i, k)) * wa;
                const float young = p * P(1, i, k) + (1.0f - p) * P(0, i, k);
                if (h >= 0.0f) {
                    const float hh = h > 1.0f ? 1.0f : h;
                    colour = hh * (p * x + (1.0f - p) * P(2, i, k)) + (1.0f - hh) * young;
                } else {
                    const float hd = -h > 1.0f ? 1.0f : -h;
                    colour = (1.0f - hd) * young + hd * P(8, i, k);
                }
            } else {
                const int e = 9 + 6 * (set - 1);
                const int pa = data->axisA >= 0.0f ? e + 5 : e + 4;
                const int pb = data->axisB >= 0.0f ? e + 3 : e + 2;
                const float x = (b * P(pb, i, k) + (1.0f - b) * P(e + 1, i, k)) * wb +
                                (a * P(pa, i, k) + (1.0f - a) * P(e + 1, i, k)) * wa;
                colour = p * x + (1.0f - p) * P(e, i, k);
            }
            const int32_t v = crt::FloatToInt(colour);
            out[i][k] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    return true;
}

void AL_ApplyPalette(const PomuData* data, Task* task, int32_t n) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->shape.paletteBuffer == nullptr) return;
    uint8_t mixed[kPaletteColours][4];
    if (!AL_MixPalette(data, mixed)) return;
    uint16_t words[kPaletteColours];
    for (int i = 0; i < kPaletteColours; ++i) {
        const uint32_t blue = mixed[i][0], green = mixed[i][1], red = mixed[i][2];
        words[i] = uint16_t((red * 31 / 255) << 11 | (green * 63 / 255) << 5 | (blue * 31 / 255));
    }
    uint8_t* buffer = work->shape.paletteBuffer;
    // Upload only when the mix changed (or was never uploaded).
    if (buffer[kPaletteUploadedByte] == 1 && std::memcmp(buffer, words, sizeof words) == 0) return;
    std::memcpy(buffer, words, sizeof words);
    if (vxPaletteTextures == nullptr || n < 0) return;
    const VxPalette saved = CurrentPalette;
    for (int k = 0; k < 3; ++k) {
        CurrentPalette = {reinterpret_cast<const uint16_t*>(buffer) + kPaletteBankColours * k, kPaletteBankColours};
        vxLoadPaletteTexture(3 * n + k);
    }
    CurrentPalette = saved;
    buffer[kPaletteUploadedByte] = 1;
    ++AL_PaletteUploads;
}

int32_t AL_AllocPaletteBuffer(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return 0;
    void* block = CallocTagged(1, kCreaturePaletteBytes, kPaletteSource, 96);
    work->shape.paletteBuffer = static_cast<uint8_t*>(block);
    return block != nullptr ? 1 : 0;
}

void AL_SetBodyTextureBanks(Task* task, int32_t n) {
    const PomuData* data = PomuDataOf(task);
    if (data == nullptr || n < 0 || vxRenderState == nullptr) return;
    const int32_t set = AL_PaletteSetOf(data->kind);
    VxTexlist* list = vxRenderState->texlist;
    if (set < 0 || list == nullptr || list->textures == nullptr) return;
    for (int k = 0; k < 3; ++k) {
        const uint32_t entry = uint32_t(3 * set + k);
        if (entry >= list->count) return;
        VxTexTableEntry* e = const_cast<VxTexTableEntry*>(vxBindableEntry(list->textures[entry]));
        if (e != nullptr) e->palette = 3 * n + k;
    }
}
