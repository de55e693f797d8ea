// "mv320.sfd" played from memory, without a clock (every picture as soon as it is
// decoded) and without sound, each picture converted to 32-bit colour:
//   BM_PlayerLayer   through a player handle, the sound framework unthreaded (its
//                    server lists run by ExecServers, the decode server again while
//                    it has work)
//   BM_SfdHandle     the SFD handle alone, fed and stepped by hand, on the same stream
// Counter: pictures_per_s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "cri/adx/adxm.h"
#include "cri/adx/adxt.h"
#include "cri/sofdec/mwply.h"
#include "cri/sofdec/sfd.h"
#include "cri/sofdec/sfd_ops.h"
#include "cri/sofdec/sfd_supply.h"
#include "cri/sofdec/sfd_xfer.h"
#include "cri/sofdec/sfmpv.h"
#include "cri/sofdec/sfx.h"
#include "tools/fixture/movie_writer.h"

namespace {

constexpr int kW = 320, kH = 240;

const std::vector<uint8_t>& Movie() {
    static const std::vector<uint8_t> file = fixture::MakeMv320(2).file;
    return file;
}

void BM_PlayerLayer(benchmark::State& state) {
    if (Movie().empty()) {
        state.SkipWithError("no ffmpeg");
        return;
    }
    StartSoundFramework(nullptr, false, SoundOutput::None);
    MwsfdInitPrm ip{};
    ip.vhz = 60.0f;
    mwPlyInitSfdFx(&ip);
    MwsfdCrePrm p{};
    p.ftype = 3;
    p.max_bps = 2000000;
    p.max_width = kW;
    p.max_height = kH;
    p.nfrm_pool_wk = 3;
    p.nread_buf = 1;
    p.compo_mode = 17;
    std::vector<uint8_t> work(static_cast<size_t>(mwPlyCalcWorkCprmSfd(&p)));
    p.work = work.data();
    p.wksize = static_cast<int32_t>(work.size());
    MWPLY h = mwPlyCreateSofdec(&p);
    if (h == nullptr) {
        state.SkipWithError("no handle");
        mwPlyFinishSfdFx();
        StopSoundFramework();
        return;
    }
    std::vector<uint32_t> out(kW * kH);
    mwPlyFxSetOutBufPitchHeight(h, 4 * kW, kH);
    int64_t shown = 0;
    for (auto _ : state) {
        mwPlyStartMem(h, Movie().data(), static_cast<int32_t>(Movie().size()));
        mwPlySetSyncMode(h, 0);
        for (int guard = 0; guard < 100000; ++guard) {
            const int32_t stat = mwPlyGetStat(h);
            if (stat == 3 || stat == 4) break;
            ExecServers();
            for (int i = 0; i < 16 && MWSFSVR_IdleThrdProc(nullptr) == 1; ++i) {}
            for (;;) {
                MwsfdFrmObj f{};
                mwPlyGetCurFrm(h, &f);
                if (f.picture == nullptr) break;
                mwPlyFxCnvFrm(h, &f, reinterpret_cast<uint8_t*>(out.data()));
                mwPlyRelCurFrm(h);
                ++shown;
            }
        }
        mwPlyStop(h);
    }
    state.counters["pictures_per_s"] = benchmark::Counter(static_cast<double>(shown), benchmark::Counter::kIsRate);
    mwPlyDestroy(h);
    mwPlyFinishSfdFx();
    StopSoundFramework();
}
BENCHMARK(BM_PlayerLayer)->Unit(benchmark::kMillisecond)->Iterations(2);

void Convert(SfxHn* fx, const MpvPicture& pic, std::vector<uint32_t>& out) {
    SfxFrmDesc d{};
    d.format = 3;
    d.y = {pic.y, pic.pitch_y, kH};
    d.cb = {pic.cb, pic.pitch_c, kH / 2};
    d.cr = {pic.cr, pic.pitch_c, kH / 2};
    d.width = kW;
    d.height = kH;
    d.progressive = 1;
    d.chroma_position = 1;
    d.stream_compo = 17;
    SFX_SetCompoMode(fx, 17);
    SFX_SetOutPitchHeight(fx, 4 * kW, kH);
    SfxOutBuf o;
    SFX_SetupCnvFrm(fx, &d, reinterpret_cast<uint8_t*>(out.data()), &o, 0, 0, kW, kH);
    SFX_ExecCnvFrm(fx, &d, &o);
}

void BM_SfdHandle(benchmark::State& state) {
    const std::vector<uint8_t>& file = Movie();
    if (file.empty()) {
        state.SkipWithError("no ffmpeg");
        return;
    }
    const SfdTransferTable* list[3] = {SFMPV_Table(), sfd_ProgramStreamTable(), nullptr};
    SfdInitParam param{list, 60000};
    SFD_Init(&param);
    SFX_Init();
    std::vector<uint8_t> fx_work(SFX_WorkSize(kW));
    SfxHn* fx = sfx_InitHn(fx_work.data(), static_cast<int32_t>(fx_work.size()), kW);
    std::vector<uint8_t> staging(8 * 492 + 512), work(kSfdMinWorkSize);
    const int32_t sizes[7] = {65536, 262144 + 2048, 0, SFMPV_PoolSize(kW, kH, 5), 0, 0, 0};
    std::vector<uint8_t> memory(256 + 65536 + 262144 + 2048 + static_cast<size_t>(sizes[3]));
    static uint8_t queue[9216];
    std::vector<uint32_t> out(kW * kH);
    int64_t shown = 0;
    for (auto _ : state) {
        SFD_SetFrmInfStaging(staging.data(), static_cast<int32_t>(staging.size()), 5);
        const SfdTransferTable* rows[kSfdRows] = {
            sfd_InputTable(), sfd_ProgramStreamTable(), SFMPV_Table(), nullptr, nullptr, nullptr, sfd_VideoOutTable()};
        SfdCreateRecord r{};
        r.tables = rows;
        r.buffer = memory.data();
        std::copy(std::begin(sizes), std::end(sizes), r.sizes);
        r.frame_count = 5;
        r.work = work.data();
        r.work_size = kSfdMinWorkSize;
        SFD h = SFD_Create(&r);
        if (h == nullptr) {
            state.SkipWithError("no handle");
            break;
        }
        SFD_SetVideoTsQueueMem(h, queue, sizeof(queue));
        SFD_SetCond(h, 15, 0);
        SFD_SetCond(h, 6, 0);
        SFD_Start(h);
        size_t pos = 0;
        for (int guard = 0; guard < 100000 && h->state != 6 && h->state >= 0; ++guard) {
            if (pos < file.size()) {
                SjChunk c[2];
                sfd_InputGetWrite(h, c);
                size_t n = 0;
                for (const SjChunk& k : c) {
                    const size_t take = std::min(file.size() - pos - n, static_cast<size_t>(std::max(k.length, 0)));
                    if (take > 0) std::memcpy(k.data, file.data() + pos + n, take);
                    n += take;
                }
                sfd_InputAddWrite(h, static_cast<int32_t>(n));
                pos += n;
                if (pos == file.size()) SFD_TermSupply(h);
            }
            h->progress = 1;
            for (int i = 0; i < 16 && h->progress.load() == 1; ++i) SFD_ExecOne(h);
            for (;;) {
                SfdFrameRecord* f = nullptr;
                SFD_GetFrm(h, &f);
                if (f == nullptr) break;
                Convert(fx, f->planes, out);
                ++shown;
                SFD_RelFrm(h, f);
            }
        }
        SFD_Destroy(h);
    }
    state.counters["pictures_per_s"] = benchmark::Counter(static_cast<double>(shown), benchmark::Counter::kIsRate);
    SFX_Destroy(fx);
    SFX_Finish();
    SFD_Finish();
}
BENCHMARK(BM_SfdHandle)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
