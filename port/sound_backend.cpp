#include "port/sound_backend.h"

#include <vector>

#include "cri/audio/sr_renderer.h"
#include "cri/base/cri_heap.h"
#include "platform/win_debug.h"
#include "port/cri_smp_sound_output.h"

namespace {

constexpr int32_t kHeapSize = 0xA00000;

struct Backend {
    std::vector<uint8_t> arena;
    CriHeap heap = nullptr;
    CriSoundRendererBasic* renderer = nullptr;
    CriSmpSoundOutput output;
};

// Not a static object: a process that ends without ExitSoundBackend leaves the
// renderer's threads running on memory that stays valid to the end.
Backend* g_backend = nullptr;

void OutputStep(void* output) { static_cast<CriSmpSoundOutput*>(output)->Execute(); }

}  // namespace

bool InitSoundBackend() {
    if (g_backend != nullptr) return g_backend->renderer != nullptr;
    g_backend = new Backend();
    Backend& b = *g_backend;
    b.arena.resize(kHeapSize);
    criHeap_Initialize();
    b.heap = criHeap_Create(b.arena.data(), kHeapSize);
    int32_t err = 0;
    if (b.heap != nullptr) b.renderer = criSoundRendererBasic_CreateDefault(b.heap, &err);
    if (b.renderer == nullptr) {
        b.heap = nullptr;
        win::OutputDebugString("sound: the renderer could not be made; sound effects stay silent\n");
        return false;
    }
    if (!b.output.Start(criSoundRendererBasic_ExecuteCallback, b.renderer, CriSmpSoundOutput::kChannels)) {
        win::OutputDebugString("sound: the renderer's output could not be attached\n");
    }
    static_cast<CriSoundRendererBasicLoc*>(b.renderer)->SetOutputStep(OutputStep, &b.output);
    return true;
}

void ExitSoundBackend() {
    if (g_backend == nullptr) return;
    Backend& b = *g_backend;
    b.output.Stop();
    if (b.renderer != nullptr) {
        static_cast<CriSoundRendererBasicLoc*>(b.renderer)->SetOutputStep(nullptr, nullptr);
        b.renderer->Destroy(nullptr);
    }
    b.renderer = nullptr;
    delete g_backend;
    g_backend = nullptr;
    criHeap_Finalize();
}

CriSoundRendererBasic* SoundBackendRenderer() { return g_backend != nullptr ? g_backend->renderer : nullptr; }

CriSmpSoundOutput* SoundBackendOutput() { return g_backend != nullptr ? &g_backend->output : nullptr; }
