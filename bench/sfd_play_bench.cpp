// Movie playback through a whole handle: "mv320.sfd" and a 1024 x 768 movie of
// noise at 20 Mbit/s (60 pictures), each played from memory (input, program-stream
// transfer, MPEG video transfer, outputs, no sound, no clock) with every picture
// converted to 32-bit colour in composition mode 17. Both are made by ffmpeg when
// the benchmark starts; without it they are skipped with a message.
//   pictures_per_s          the handle's rate, conversion included
//   decode_pictures_per_s   the decoder alone on the same elementary stream, same run
//   convert_pictures_per_s  the conversion alone of the same pictures, same run
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "cri/adx/sj.h"
#include "cri/sofdec/mpv/mpv.h"
#include "cri/sofdec/sfd.h"
#include "cri/sofdec/sfd_ops.h"
#include "cri/sofdec/sfd_supply.h"
#include "cri/sofdec/sfd_xfer.h"
#include "cri/sofdec/sfmpv.h"
#include "cri/sofdec/sfx.h"
#include "tools/fixture/movie_writer.h"

namespace {

constexpr int kNoisyPictures = 60;

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void Convert(SfxHn* fx, const MpvPicture& p, std::vector<uint32_t>& out, int width, int height) {
    SfxFrmDesc d{};
    d.format = 3;
    d.y = {p.y, p.pitch_y, height};
    d.cb = {p.cb, p.pitch_c, height / 2};
    d.cr = {p.cr, p.pitch_c, height / 2};
    d.progressive = 1;
    d.chroma_position = 1;
    d.stream_compo = 17;
    SFX_SetCompoMode(fx, 17);
    SFX_SetOutPitchHeight(fx, 4 * width, height);
    SfxOutBuf o;
    SFX_SetupCnvFrm(fx, &d, reinterpret_cast<uint8_t*>(out.data()), &o, 0, 0, width, height);
    SFX_ExecCnvFrm(fx, &d, &o);
}

void Play(benchmark::State& state, const fixture::MuxedMovie& m, const std::vector<uint8_t>& video, int width,
          int height) {
    if (m.file.empty()) {
        state.SkipWithError("the movie was not made: ffmpeg is missing or failed");
        return;
    }
    const SfdTransferTable* list[3] = {SFMPV_Table(), sfd_ProgramStreamTable(), nullptr};
    SfdInitParam param{list, 60000};
    SFD_Init(&param);
    SFX_Init();
    std::vector<uint8_t> fx_work(SFX_WorkSize(width));
    SfxHn* fx = sfx_InitHn(fx_work.data(), static_cast<int32_t>(fx_work.size()), width);
    std::vector<uint8_t> staging(8 * 492 + 512), work(8336);
    // The video ring holds the largest picture of the noisy movie with room to spare.
    const int32_t video_ring = width > 320 ? 2 * 1024 * 1024 : 262144;
    const int32_t sizes[7] = {65536, video_ring + 2048, 65536, SFMPV_PoolSize(width, height, 10), 0, 0, 0};
    std::vector<uint8_t> memory(256 + 65536 * 2 + static_cast<size_t>(video_ring) + 2048 +
                                static_cast<size_t>(sizes[3]));
    alignas(8) static uint8_t queue[16 * 1024];
    std::vector<uint32_t> out(width * height);
    std::vector<MpvPicture> pictures;
    int64_t shown = 0;
    double decode_seconds = 0, convert_seconds = 0;
    int64_t decoded = 0, converted = 0;
    for (auto _ : state) {
        SFD_SetFrmInfStaging(staging.data(), static_cast<int32_t>(staging.size()), 8);
        const SfdTransferTable* rows[kSfdRows] = {
            sfd_InputTable(), sfd_ProgramStreamTable(), SFMPV_Table(), nullptr, nullptr, nullptr, sfd_VideoOutTable()};
        SfdCreateRecord r{};
        r.tables = rows;
        r.buffer = memory.data();
        std::copy(std::begin(sizes), std::end(sizes), r.sizes);
        r.work = work.data();
        r.work_size = 8336;
        SFD h = SFD_Create(&r);
        if (h == nullptr) {
            state.SkipWithError("no handle");
            break;
        }
        SFD_SetVideoTsQueueMem(h, queue, sizeof(queue));
        SFD_SetCond(h, 15, 0);  // no clock: every frame at once
        SFD_SetCond(h, 6, 0);
        SFD_Start(h);
        size_t pos = 0;
        for (int guard = 0; guard < 100000 && h->state != 6 && h->state >= 0; ++guard) {
            if (pos < m.file.size()) {
                SjChunk c[2];
                sfd_InputGetWrite(h, c);
                size_t n = 0;
                for (const SjChunk& k : c) {
                    const size_t take = std::min(m.file.size() - pos - n, static_cast<size_t>(std::max(k.length, 0)));
                    if (take > 0) std::memcpy(k.data, m.file.data() + pos + n, take);
                    n += take;
                }
                sfd_InputAddWrite(h, static_cast<int32_t>(n));
                pos += n;
                if (pos == m.file.size()) SFD_TermSupply(h);
            }
            h->progress = 1;
            SFD_ExecOne(h);
            for (;;) {
                SfdFrameRecord* f = nullptr;
                SFD_GetFrm(h, &f);
                if (f == nullptr) break;
                Convert(fx, f->planes, out, width, height);
                ++shown;
                SFD_RelFrm(h, f);
            }
        }
        SFD_Destroy(h);
        state.PauseTiming();
        // The decoder alone, then the conversion alone, on the same pictures.
        std::vector<uint8_t> stream = video;
        stream.resize(stream.size() + 8, 0);
        SJ sj = SJMEM_Create(stream.data(), static_cast<int32_t>(video.size()));
        MPV mpv = MPV_Create();
        std::vector<std::vector<uint8_t>> blocks(3);
        MpvPicture planes[3]{};
        int older = -1, newer = -1;
        const auto start = std::chrono::steady_clock::now();
        while (mpv != nullptr && MPV_DecodePicAtr(mpv, sj) == 0) {
            MpvPicAtr a;
            MPV_GetPicAtr(mpv, &a);
            int target = 0;
            while (target == older || target == newer) ++target;
            if (blocks[target].empty()) {
                MpvPicture probe{};
                blocks[target].resize(static_cast<size_t>(MPV_LayoutPlanes(width, height, nullptr, &probe)) + 128);
            }
            uint8_t* block = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(blocks[target].data()) + 127) &
                                                        ~uintptr_t{127});
            MPV_LayoutPlanes(width, height, block, &planes[target]);
            MpvDecodeRequest q{};
            if (a.picture_type == 3) {
                if (older >= 0) q.forward = planes[older];
                if (newer >= 0) q.backward = planes[newer];
            } else if (newer >= 0) {
                q.forward = planes[newer];
            }
            q.output = planes[target];
            q.block = block;
            if (MPV_DecodePicture(mpv, sj, &q) != 0) break;
            ++decoded;
            if (a.picture_type != 3) {
                older = newer;
                newer = target;
            }
        }
        decode_seconds += Seconds(start);
        if (mpv != nullptr) MPV_Destroy(mpv);
        SJ_Destroy(sj);
        if (newer >= 0) {
            const auto c0 = std::chrono::steady_clock::now();
            for (int i = 0; i < 90; ++i) Convert(fx, planes[newer], out, width, height);
            convert_seconds += Seconds(c0);
            converted += 90;
        }
        state.ResumeTiming();
    }
    state.counters["pictures_per_s"] = benchmark::Counter(static_cast<double>(shown), benchmark::Counter::kIsRate);
    if (decode_seconds > 0) state.counters["decode_pictures_per_s"] = static_cast<double>(decoded) / decode_seconds;
    if (convert_seconds > 0)
        state.counters["convert_pictures_per_s"] = static_cast<double>(converted) / convert_seconds;
    SFX_Destroy(fx);
    SFX_Finish();
    SFD_Finish();
}

void BM_PlayMv320(benchmark::State& state) {
    std::vector<uint8_t> video;
    const fixture::MuxedMovie m = fixture::MakeMv320(2, 0, &video);
    Play(state, m, video, 320, 240);
}
BENCHMARK(BM_PlayMv320)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PlayNoisy1024(benchmark::State& state) {
    std::vector<uint8_t> video;
    const fixture::MuxedMovie m = fixture::MakeNoisy1024(kNoisyPictures, &video);
    Play(state, m, video, 1024, 768);
}
BENCHMARK(BM_PlayNoisy1024)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
