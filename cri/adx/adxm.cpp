#include "cri/adx/adxm.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "cri/adx/adxstm.h"
#include "cri/adx/adxt.h"
#include "cri/adx/lsc.h"
#include "cri/adx/svm.h"
#include "cri/adx/sj.h"
#include "platform/audio_output.h"

namespace {

bool g_adxmStarted = false;
AdxmFrameworkInfo g_info{0, 2, 1, -15};
std::thread g_vsyncThread;
std::atomic<bool> g_stop{false};

int32_t g_streamServerId = -1;

// The stream library's server: loop streams, file streams, players.
int32_t StreamServer(void*) {
    ADXT_Lock();
    LSC_ExecServer();
    ADXSTM_ExecServer();
    ADXT_ExecServer();
    ADXT_Unlock();
    return 0;
}

std::atomic<AdxmExtraSource> g_extra{nullptr};
std::atomic<void*> g_extraUser{nullptr};
std::atomic<uint64_t> g_rendered{0};  // frames the output has been fed

void Render(void*, float* out, int32_t frames, int32_t channels) { ADXM_RenderOutput(out, frames, channels); }

void VsyncLoop() {
    while (!g_stop.load()) {
        ADXM_WaitVsync();
        SVM_ExecSvrFunc(kSvmKindVsync);
        SVM_ExecSvrFunc(kSvmKindIdle);
    }
}

}  // namespace

int32_t StartSoundFramework(void*, bool threaded, SoundOutput output) {
    if (g_adxmStarted) return 1;
    SJ_Init();
    SJRBF_Init();
    SJMEM_Init();
    SJUNI_Init();
    ADXT_Init();
    SVM_Init();
    g_streamServerId = SVM_SetCbSvr(kSvmKindVsync, StreamServer, nullptr, "ADXT");
    g_rendered = 0;  // counted from the output's first frame
    if (output != SoundOutput::None)
        audio::OpenOutput(kAdxtOutputRate, kAdxmOutputChannels, 512, output == SoundOutput::Device, Render, nullptr);
    g_info.type = threaded ? 1 : 0;
    if (threaded) {
        g_stop = false;
        g_vsyncThread = std::thread(VsyncLoop);
    }
    g_adxmStarted = true;
    return 1;
}

void StopSoundFramework() {
    if (!g_adxmStarted) return;
    if (g_vsyncThread.joinable()) {
        g_stop = true;
        g_vsyncThread.join();
    }
    audio::CloseOutput();
    SVM_DelCbSvr(kSvmKindVsync, g_streamServerId);
    SVM_Finish();
    ADXT_Finish();
    SJUNI_Finish();
    SJMEM_Finish();
    SJRBF_Finish();
    SJ_Finish();
    g_adxmStarted = false;
}

bool SoundFrameworkStarted() { return g_adxmStarted; }

AdxmFrameworkInfo ADXM_GetFrameworkInfo() { return g_info; }

void ADXM_WaitVsync() {
    using namespace std::chrono;
    auto now = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // The next boundary of 1/60 s (16.67 ms): at least 1 ms, at most 17.
    long long period_index = now * 60 / 1000 + 1;
    long long next = (period_index * 1000 + 59) / 60;
    long long wait = std::clamp<long long>(next - now, 1, 17);
    std::this_thread::sleep_for(milliseconds(wait));
}

void ExecServers() {
    if (!g_adxmStarted) return;
    if (g_info.type == 1) {
        SVM_ExecSvrFunc(kSvmKindMain);  // the threads run the others
        return;
    }
    for (int32_t kind = 0; kind < kSvmKinds; ++kind) SVM_ExecSvrFunc(kind);
}

uint64_t ADXM_SetExtraSource(AdxmExtraSource source, void* user) {
    // The output's thread is held out while the source changes.
    audio::LockOutput();
    g_extra = nullptr;
    g_extraUser = user;
    g_extra = source;
    const uint64_t rendered = g_rendered.load();
    audio::UnlockOutput();
    return rendered;
}

void ADXM_RenderOutput(float* out, int32_t frames, int32_t channels) {
    ADXT_RenderOutput(out, frames, channels);
    if (AdxmExtraSource source = g_extra.load()) source(g_extraUser.load(), out, frames, channels);
    if (frames > 0) g_rendered += static_cast<uint64_t>(frames);
}
