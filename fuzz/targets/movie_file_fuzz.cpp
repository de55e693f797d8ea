// Movie files over arbitrary bytes, opened and played from memory as the game's
// movie player does: the header information read from the first 20 KiB (a file
// that is not a movie is refused there), a player handle made with the game's
// default parameters, then the movie played through the program-stream
// demultiplexer, the video decoder and the movie sound, with the sound
// framework unthreaded on a virtual 60 Hz clock; each due picture is converted
// to 32-bit colour into a buffer of its size and released.
#include <algorithm>
#include <vector>

#include "cri/adx/adxm.h"
#include "cri/adx/adxt.h"
#include "cri/adx/cri_error.h"
#include "cri/audio/stream_decoders.h"
#include "cri/sofdec/mwply.h"
#include "cri/sofdec/sfd.h"
#include "cri/sofdec/sfh.h"

namespace {

constexpr int32_t kHeaderBytes = 20480;  // what the player reads before opening
constexpr int32_t kMaxTicks = 240;
constexpr int32_t kPlayEnd = 3, kError = 4;  // the player's extended statuses

uint64_t g_ticks = 0;
uint64_t Counter() { return g_ticks * 1000; }

bool Start() {
    CRIERR_SetCbErr([](void*, const char*) {}, nullptr);
    sfd_SetTimerSource(Counter, 60000);
    StartSoundFramework(nullptr, false, SoundOutput::None);
    criAudio_InstallStreamDecoders();
    MwsfdInitPrm init{};
    init.vhz = 60.0f;
    init.word1 = 1;
    init.word2 = 1;
    mwPlyInitSfdFx(&init);
    return true;
}

// The Sofdec header's own reader over the same bytes.
void ReadSofdecHeader(const uint8_t* bytes, int32_t length) {
    SFH record{};
    SFH* h = SFH_Create(&record, bytes, length);
    if (h == nullptr) return;
    int32_t recognised = 0;
    sfh_Analyze(h, &recognised);
    int32_t value = 0, width = 0, height = 0, total[2] = {};
    SFH_GetNumAudio(h, &value);
    SFH_GetNumVideo(h, &value);
    SFH_GetTotalSize(h, total);
    for (int32_t id : {0xC0, 0xE0, 0xBD}) {
        if (SFH_FindStream(h, id) == nullptr) continue;
        SFH_GetAudioChannels(h, id, &value);
        SFH_GetAudioRate(h, id, &value);
        SFH_GetPictureSize(h, id, &width, &height);
        SFH_GetFrameRate(h, id, &value);
    }
    SFH_Destroy(h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Start();
    if (!ready || size == 0 || size > 0x7FFFFFFF) return 0;
    // A buffer of exactly the file's bytes: a read past them is seen.
    std::vector<uint8_t> image(data, data + size);
    const int32_t length = static_cast<int32_t>(size);
    ReadSofdecHeader(image.data(), std::min(length, kHeaderBytes));
    MwsfdHdrInf info{};
    if (mwPlyGetHdrInf(image.data(), std::min(length, kHeaderBytes), &info) == 0 || info.ftype == 0) return 0;

    MwsfdCrePrm params{};
    params.ftype = kMwsfdFtypeSfd;
    params.max_bps = 24000000;
    params.max_width = 1024;
    params.max_height = 768;
    params.nfrm_pool_wk = 3;
    params.nread_buf = 1;
    const int32_t workSize = mwPlyCalcWorkCprmSfd(&params);
    if (workSize <= 0) return 0;
    static std::vector<uint8_t> work;
    work.assign(static_cast<size_t>(workSize), 0);
    params.work = work.data();
    params.wksize = workSize;
    MWPLY player = mwPlyCreateSofdec(&params);
    if (player == nullptr) return 0;
    mwPlyStartMem(player, image.data(), length);
    std::vector<float> out(800 * 2);
    std::vector<uint32_t> picture;
    for (int32_t tick = 0; tick < kMaxTicks; ++tick) {
        ++g_ticks;
        ExecServers();
        for (int32_t i = 0; i < 16 && MWSFSVR_IdleThrdProc(nullptr) == 1; ++i) {}
        ADXT_RenderOutput(out.data(), 800, 2);
        const int32_t stat = mwPlyGetStatEx(player);
        if (stat == kPlayEnd || stat == kError) break;
        MwsfdFrmObj frame{};
        mwPlyGetCurFrm(player, &frame);
        if (frame.picture == nullptr) continue;
        if (frame.width > 0 && frame.height > 0 && frame.width <= 1024 && frame.height <= 768) {
            picture.assign(static_cast<size_t>(frame.width) * frame.height, 0);
            mwPlyFxSetOutBufPitchHeight(player, 4 * frame.width, frame.height);
            mwPlyFxCnvFrm(player, &frame, reinterpret_cast<uint8_t*>(picture.data()));
        }
        mwPlyRelCurFrm(player);
    }
    mwPlyStop(player);
    mwPlyDestroy(player);
    return 0;
}
