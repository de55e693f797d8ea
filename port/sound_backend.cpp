#include "port/sound_backend.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "cri/audio/au_object.h"
#include "cri/audio/au_sound_bank.h"
#include "cri/audio/sr_renderer.h"
#include "cri/base/cri_heap.h"
#include "platform/win_debug.h"
#include "port/cri_smp_sound_output.h"

namespace {

constexpr int32_t kHeapSize = 0xA00000;

struct FreeArena {
    void operator()(uint8_t* arena) const { std::free(arena); }
};

struct Backend {
    // The library's heap, taken zero-filled from the system rather than filled
    // here: the pages the heap never reaches stay out of the resident memory.
    std::unique_ptr<uint8_t[], FreeArena> arena;
    CriHeap heap = nullptr;
    CriSoundRendererBasic* renderer = nullptr;
    CriSmpSoundOutput output;
    CriAuObjLoc* object = nullptr;
    CriAuCueSheetLoc* sheets[kSoundBackendSheets] = {};
    std::vector<uint8_t> sheetData[kSoundBackendSheets];
    bool attached[kSoundBackendSheets] = {};  // sheet is on the object's list
    CriAuCuePlayerLoc* players[kSoundBackendPlayers] = {};
};

// Not a static object: a process that ends without ExitSoundBackend leaves the
// renderer's threads running on memory that stays valid to the end.
Backend* g_backend = nullptr;
int32_t g_blocksLeftAtExit = 0;
VoiceRequest g_requests[kSoundBackendPlayers] = {};
bool g_mono = false;
std::chrono::milliseconds g_waitBound{2000};

void OutputStep(void* output) { static_cast<CriSmpSoundOutput*>(output)->Execute(); }

// Runs the library and one output step per round while a player is busy; a
// stalled output cannot hold the caller longer than the bound.
void WaitWhileBusy(Backend& b) {
    int32_t err = 0;
    const auto until = std::chrono::steady_clock::now() + g_waitBound;
    while (b.object->IsBusy(&err) != 0) {
        if (std::chrono::steady_clock::now() >= until) {
            win::OutputDebugString("sound: players still busy after the wait's bound; going on\n");
            return;
        }
        criAuObj_ExecuteAll(&err);
        b.output.Execute();
    }
}

int32_t AllocatedBlocks(CriHeap heap) {
    int32_t n = 0;
    for (const CriHeapBlock* block = heap->first; block != nullptr; block = block->next)
        if (block->state != 0) ++n;
    return n;
}

}  // namespace

bool InitSoundBackend() {
    if (g_backend != nullptr) return g_backend->object != nullptr;
    g_backend = new Backend();
    Backend& b = *g_backend;
    for (VoiceRequest& r : g_requests) r = VoiceRequest{};
    b.arena.reset(static_cast<uint8_t*>(std::calloc(1, kHeapSize)));
    criHeap_Initialize();
    b.heap = b.arena != nullptr ? criHeap_Create(b.arena.get(), kHeapSize) : nullptr;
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
    b.object = criAuObj_Create(b.heap, b.renderer, "Tutorial", &err);
    if (b.object == nullptr) {
        win::OutputDebugString("sound: the audio library could not be made; sound effects stay silent\n");
        return false;
    }
    for (CriAuCueSheetLoc*& sheet : b.sheets) sheet = criAuCueSheet_Create(b.heap, &err);
    for (CriAuCuePlayerLoc*& player : b.players) player = criAuPlayer_Create(b.object, &err);
    return true;
}

bool LoadCueSheet(int32_t slot, const void* data, uint32_t size) {
    if (g_backend == nullptr || g_backend->object == nullptr) return false;
    if (slot < 0 || slot >= kSoundBackendSheets || data == nullptr) return false;
    Backend& b = *g_backend;
    CriAuCueSheetLoc* sheet = b.sheets[slot];
    if (sheet == nullptr) return false;
    int32_t err = 0;
    b.object->StopAll(1, &err);
    WaitWhileBusy(b);
    // Only a sheet that was attached is taken off the list: the first load of a
    // slot has nothing to detach.
    if (b.attached[slot]) b.object->DetachCueSheet(sheet, &err);
    b.attached[slot] = false;
    sheet->Unload(&err);
    const auto* bytes = static_cast<const uint8_t*>(data);
    b.sheetData[slot].assign(bytes, bytes + size);
    err = 0;
    sheet->LoadFromMemory(b.sheetData[slot].data(), size, &err);
    if (err != 0) {
        sheet->Unload(&err);
        b.sheetData[slot].clear();
        return false;
    }
    b.object->AttachCueSheet(sheet, &err);
    b.attached[slot] = err == 0;
    return err == 0;
}

int32_t LoadSoundBankData(const void* data, uint32_t size) {
    CriAuBankSheet list[kCriAuBankMaxSheets];
    const int32_t count = criAuBank_Parse(data, size, list, kCriAuBankMaxSheets);
    if (count < 0) return -1;
    const auto* bytes = static_cast<const uint8_t*>(data);
    int32_t loaded = 0;
    for (int32_t i = 0; i < count; ++i)
        if (LoadCueSheet(static_cast<int32_t>(list[i].slot), bytes + list[i].offset, list[i].size)) ++loaded;
    return loaded;
}

namespace {

// One flagged request to its player, in the order of the flags.
void CarryOut(Backend& b, CriAuCuePlayerLoc* player, VoiceRequest& r) {
    int32_t err = 0;
    if (r.flags & kVoiceRequestCue) {
        CriAuCueSheetLoc* sheet = r.slot >= 0 && r.slot < kSoundBackendSheets ? b.sheets[r.slot] : nullptr;
        // A slot out of range or never loaded has no cue: the player keeps none.
        if (sheet != nullptr) player->SetCueById(r.cue, sheet, &err);
        if ((sheet == nullptr || err != 0) && player->Cue() != nullptr) player->ReleaseCue(&err);
    }
    if (r.flags & kVoiceRequestVolume) player->SetVolume(r.volume, &err);
    if (r.flags & kVoiceRequestPan) {
        const float angle = g_mono ? 0.0f : r.angle;
        player->SetPan3dAngle(angle, 0.0f, &err);
        player->SetPan3dSpread(g_mono ? 0.0f : std::fabs(angle) / 90.0f, 0.0f, &err);
    }
    if (r.flags & kVoiceRequestPitch) player->SetPitch(r.pitch, &err);
    if (r.flags & kVoiceRequestStop) player->Stop(&err);
    if ((r.flags & kVoiceRequestStart) && player->Cue() != nullptr) {
        player->Stop(&err);
        player->Start(&err);
    }
    if ((r.flags & kVoiceRequestResume) && player->IsPaused(&err) != 0) player->Pause(0, &err);
    r.flags = 0;
}

}  // namespace

void UpdateSoundBackend() {
    if (g_backend == nullptr || g_backend->object == nullptr) return;
    Backend& b = *g_backend;
    int32_t err = 0;
    criAuObj_ExecuteAll(&err);
    b.output.Execute();
    for (int32_t i = 0; i < kSoundBackendPlayers; ++i)
        if (g_requests[i].flags != 0 && b.players[i] != nullptr) CarryOut(b, b.players[i], g_requests[i]);
    // Players without a cue have nothing to update (their Update only warns).
    for (CriAuCuePlayerLoc* player : b.players)
        if (player != nullptr && player->Cue() != nullptr) player->Update(&err);
}

VoiceRequest* SoundBackendRequest(int32_t index) {
    return index >= 0 && index < kSoundBackendPlayers ? &g_requests[index] : nullptr;
}

void SetSoundBackendMono(bool mono) { g_mono = mono; }

void SetSoundBackendWaitBound(uint32_t milliseconds) { g_waitBound = std::chrono::milliseconds(milliseconds); }

void ExitSoundBackend() {
    if (g_backend == nullptr) return;
    Backend& b = *g_backend;
    int32_t err = 0;
    if (b.object != nullptr) {
        b.object->StopAll(1, &err);
        WaitWhileBusy(b);
        for (CriAuCuePlayerLoc*& player : b.players) {
            if (player != nullptr) player->Destroy(&err);
            player = nullptr;
        }
        b.object->DetachAllCueSheets(&err);
        for (bool& a : b.attached) a = false;
        for (CriAuCueSheetLoc*& sheet : b.sheets) {
            if (sheet != nullptr) {
                sheet->Unload(&err);
                sheet->Destroy(&err);
            }
            sheet = nullptr;
        }
        b.object->Destroy(&err);
        b.object = nullptr;
    }
    b.output.Stop();
    if (b.renderer != nullptr) {
        static_cast<CriSoundRendererBasicLoc*>(b.renderer)->SetOutputStep(nullptr, nullptr);
        b.renderer->Destroy(nullptr);
    }
    b.renderer = nullptr;
    criAu_Finalize(&err);
    g_blocksLeftAtExit = 0;
    if (b.heap != nullptr) {
        g_blocksLeftAtExit = AllocatedBlocks(b.heap);
        if (g_blocksLeftAtExit != 0) {
            char line[96];
            std::snprintf(line, sizeof line, "sound: %d blocks still allocated in the engine heap at exit\n",
                          static_cast<int>(g_blocksLeftAtExit));
            win::OutputDebugString(line);
            criHeap_DumpBlocks(b.heap);
        }
    }
    delete g_backend;
    g_backend = nullptr;
    criHeap_Finalize();
}

int32_t SoundBackendBlocksLeftAtExit() { return g_blocksLeftAtExit; }

CriSoundRendererBasic* SoundBackendRenderer() { return g_backend != nullptr ? g_backend->renderer : nullptr; }

CriSmpSoundOutput* SoundBackendOutput() { return g_backend != nullptr ? &g_backend->output : nullptr; }

CriAuObjLoc* SoundBackendObject() { return g_backend != nullptr ? g_backend->object : nullptr; }

CriAuCueSheetLoc* SoundBackendSheet(int32_t slot) {
    if (g_backend == nullptr || slot < 0 || slot >= kSoundBackendSheets) return nullptr;
    return g_backend->sheets[slot];
}

CriAuCuePlayerLoc* SoundBackendPlayer(int32_t index) {
    if (g_backend == nullptr || index < 0 || index >= kSoundBackendPlayers) return nullptr;
    return g_backend->players[index];
}
