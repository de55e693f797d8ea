// The movie video decoder over arbitrary bytes: headers, then each picture into
// buffers laid out for the stream's current size, as a player would. The first
// byte picks the block pipeline, the concealment mode, reduced-size decoding and
// whether slice rows go to the worker threads (on a machine of several
// processors).
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cri/adx/sj.h"
#include "cri/sofdec/mpv/mpv.h"

namespace {

struct Buffers {
    int width = 0, height = 0;
    std::vector<uint8_t> memory[3];
    MpvPicture planes[3]{};
    // 0: as before; 1: laid out afresh (the references are gone); -1: refused, as a
    // player refuses such sizes.
    int Fit(int w, int h) {
        if (w == width && h == height) return 0;
        if (w <= 0 || h <= 0 || w > 1024 || h > 1024) return -1;
        width = w;
        height = h;
        MpvPicture probe{};
        const int32_t size = MPV_LayoutPlanes(w, h, nullptr, &probe);
        for (int i = 0; i < 3; ++i) {
            memory[i].assign(static_cast<size_t>(size) + 128, 0);
            uint8_t* start =
                reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(memory[i].data()) + 127) & ~uintptr_t{127});
            MPV_LayoutPlanes(w, h, start, &planes[i]);
        }
        return 1;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint8_t> work;
    static const bool ready = [] {
        SJ_Init();
        SJMEM_Init();
        work.resize(MPV_WorkSize(4));
        return MPV_Init(4, work.data()) == 0;
    }();
    if (!ready || size < 1) return 0;
    std::vector<uint8_t> stream(data + 1, data + size);
    stream.resize(stream.size() + 8, 0);  // the decoder's read-ahead slack
    SJ sj = SJMEM_Create(stream.data(), static_cast<int32_t>(size - 1));
    MPV mpv = MPV_Create();
    MPV_SetCond(mpv, 11, 1 + (data[0] & 1));
    MPV_SetCond(mpv, 12, (data[0] >> 1) & 3);
    MPV_SetCond(mpv, 10, (data[0] >> 3) & 1);
    MPV_SetCond(mpv, 13, (data[0] & 0x10) != 0 ? 14 : 0);
    Buffers buffers;
    int older = -1, newer = -1;
    for (int picture = 0; picture < 64; ++picture) {
        if (MPV_DecodePicAtr(mpv, sj) != 0) break;
        MpvPicAtr atr;
        MPV_GetPicAtr(mpv, &atr);
        const int fit = buffers.Fit(atr.width, atr.height);
        if (fit < 0) break;
        if (fit > 0) older = newer = -1;
        int target = 0;
        while (target == older || target == newer) ++target;
        MpvDecodeRequest request{};
        if (atr.picture_type == 3) {
            if (older >= 0) request.forward = buffers.planes[older];
            if (newer >= 0) request.backward = buffers.planes[newer];
        } else if (newer >= 0) {
            request.forward = buffers.planes[newer];
        }
        request.output = buffers.planes[target];
        if (MPV_DecodePicture(mpv, sj, &request) != 0) break;
        if (atr.picture_type != 3) {
            older = newer;
            newer = target;
        }
    }
    MPV_Destroy(mpv);
    SJ_Destroy(sj);
    return 0;
}
