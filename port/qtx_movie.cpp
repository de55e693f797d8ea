#include "port/qtx_movie.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cri/adx/adxm.h"
#include "cri/sofdec/mpv/mpv.h"
#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/qtx_file.h"
#include "port/render/render_device.h"

using Ostrel::RenderCore::GetRenderDevice;
using Ostrel::RenderCore::LockRecord;
using Ostrel::RenderCore::RenderDevice;
using Ostrel::RenderCore::RenderTexture;
using Ostrel::RenderCore::TextureByteSize;

namespace {

QTXMovieHolder* g_holder = nullptr;

struct HolderDestroyer {
    ~HolderDestroyer() { DestroyMovieManager(); }
} g_holderDestroyer;

// Shared by every manager.
int32_t g_soundUsers = 0;
int32_t g_movieUsers = 0;
int32_t g_serverPass = 0;
bool g_ownsFramework = false;  // the framework was started by a manager

constexpr int32_t kHeaderBytes = 20480;
constexpr int32_t kLibraryPlayEnd = 3;
constexpr int32_t kLibraryError = 4;

void DeletePlayer(QTXMoviePlayer* player) {
    player->Close();
    delete player;
}

}  // namespace

// KORVALE_PROCESSORS=N: the processor count the movie decoder plans its slice-row
// workers for (1: every picture on the decoding thread alone); unset, the
// machine's. KORVALE_MOVIE_EIGHTH=1: every movie decodes at one eighth of its
// width and height.
void InitMovieLibrary(float vsyncRate) {
    if (const char* text = std::getenv("KORVALE_PROCESSORS")) {
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && n >= 1 && n <= 64) MPV_SetProcessorCount(static_cast<int32_t>(n));
    }
    MwsfdInitPrm prm{};
    prm.vhz = vsyncRate;
    prm.word1 = 1;
    prm.word2 = 1;
    prm.dec_in_main = 0;
    mwPlyInitSfdFx(&prm);
    if (const char* text = std::getenv("KORVALE_MOVIE_EIGHTH"); text != nullptr && std::strcmp(text, "1") == 0)
        MPV_SetCond(nullptr, 10, 1);
}

// ---------------------------------------------------------------- player

QTXMoviePlayerImpl::~QTXMoviePlayerImpl() { CloseHandle(); }

void QTXMoviePlayerImpl::Reset() {
    texture = nullptr;
    handle = nullptr;
    createParams = MwsfdCrePrm{};
    volume = 1.0f;
    durationMs = -1.0f;
    fileName.clear();
    attenuation = 0;
    state = kMovieClosed;
    memoryImage = nullptr;
    framesConverted = 0;
}

void QTXMoviePlayerImpl::Close() { CloseHandle(); }

void QTXMoviePlayerImpl::FreeWork() {
    std::free(createParams.work);
    createParams.work = nullptr;
    createParams.wksize = 0;
}

void QTXMoviePlayerImpl::CloseHandle() {
    fileName.clear();
    memoryImage = nullptr;
    memoryImageSize = 0;
    delete texture;
    texture = nullptr;
    if (handle != nullptr) mwPlyDestroy(handle);
    handle = nullptr;
    FreeWork();
    createParams = MwsfdCrePrm{};
    state = kMovieClosed;
    framesConverted = 0;
}

// The movie's length from its header; -1 unless the header gives a positive frame
// count and rate (a file that is not a movie reads 0 / 0, one without a header a
// negative count).
void QTXMoviePlayerImpl::ReadHeader(const uint8_t* bytes, int32_t length) {
    MwsfdHdrInf info{};
    recognised = mwPlyGetHdrInf(bytes, length, &info) != 0 && info.ftype != 0;
    durationMs = -1.0f;
    if (info.total_frames > 0 && info.frame_rate > 0)
        durationMs = static_cast<float>(static_cast<double>(info.total_frames) * 1000000.0 / info.frame_rate);
}

bool QTXMoviePlayerImpl::CreateHandle(const QTXMovieParams* params) {
    static const int32_t kTypes[4] = {kMwsfdFtypeSfd, kMwsfdFtypeMpv, kMwsfdFtypeSfdNoSound, kMwsfdFtypeTs};
    FreeWork();
    createParams = MwsfdCrePrm{};
    if (params != nullptr) {
        createParams.ftype = params->mode >= 0 && params->mode <= 3 ? kTypes[params->mode] : 0;
        createParams.max_bps = params->maxBitRate;
        createParams.max_width = params->maxWidth;
        createParams.max_height = params->maxHeight;
        createParams.nfrm_pool_wk = params->frameBufferCount;
    } else {
        createParams.ftype = kMwsfdFtypeSfd;
        createParams.max_bps = 24000000;
        createParams.max_width = 1024;
        createParams.max_height = 768;
        createParams.nfrm_pool_wk = 3;
    }
    createParams.nread_buf = 1;
    const int32_t size = mwPlyCalcWorkCprmSfd(&createParams);
    if (size > 0) {
        createParams.work = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size), 1));
        createParams.wksize = createParams.work != nullptr ? size : 0;
    }
    handle = mwPlyCreateSofdec(&createParams);
    if (handle != nullptr) mwPlySetSeamlessRestart(handle, seamlessRestart ? 1 : 0);
    return handle != nullptr;
}

bool QTXMoviePlayerImpl::OpenFile(const char* path, const QTXMovieParams* params) {
    CloseHandle();
    if (path == nullptr) return false;
    fileName = path;
    std::vector<uint8_t> bytes(kHeaderBytes);
    size_t got = 0;
    {
        QTXFile file;
        if (!file.Open(path, QTX_MODE_READ)) return false;
        file.Read(bytes.data(), bytes.size(), &got);
        file.Close();
    }
    ReadHeader(bytes.data(), static_cast<int32_t>(got));
    // Not a movie: refused, the player closed.
    if (!recognised) {
        CloseHandle();
        return false;
    }
    if (!CreateHandle(params)) {
        CloseHandle();
        return false;
    }
    fileName = path;
    attenuation = 0;
    volume = 1.0f;
    state = kMovieOpened;
    return true;
}

bool QTXMoviePlayerImpl::OpenMemory(const void* image, int32_t size, const QTXMovieParams* params) {
    CloseHandle();
    memoryImage = image;
    if (image == nullptr || size <= 0) {
        memoryImage = nullptr;
        memoryImageSize = 0;
        return false;
    }
    memoryImageSize = size;
    ReadHeader(static_cast<const uint8_t*>(image), std::min(size, kHeaderBytes));
    if (!recognised || !CreateHandle(params)) {
        CloseHandle();
        return false;
    }
    memoryImage = image;
    memoryImageSize = size;
    attenuation = 0;
    volume = 1.0f;
    state = kMovieOpened;
    return true;
}

bool QTXMoviePlayerImpl::Play(int32_t flags) {
    if (handle == nullptr || GetState() == kMovieClosed) return false;
    loopFlags = flags;
    if (memoryImage != nullptr) mwPlyStartMem(handle, memoryImage, memoryImageSize);
    else mwPlyStartFname(handle, fileName.c_str());
    state = kMoviePlaying;
    return true;
}

bool QTXMoviePlayerImpl::PlaySeamless(const char* const* paths, int32_t count) {
    if (handle == nullptr || GetState() == kMovieClosed || memoryImage != nullptr || paths == nullptr || count <= 0)
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (paths[i] == nullptr) return false;
    loopFlags = 0;
    // A start clears the controller's queue: the entries follow it.
    mwPlyStop(handle);
    for (int32_t i = 0; i < count; ++i) mwPlyEntryFname(handle, paths[i]);
    mwPlyStartSeamless(handle);
    mwPlyReleaseSeamless(handle);
    state = kMoviePlaying;
    return true;
}

bool QTXMoviePlayerImpl::PlayLoop() {
    if (handle == nullptr || GetState() == kMovieClosed || memoryImage != nullptr) return false;
    loopFlags = 0;
    mwPlyStartFnameLp(handle, fileName.c_str());
    state = kMoviePlaying;
    return true;
}

void QTXMoviePlayerImpl::SetSeamlessRestart(bool on) {
    seamlessRestart = on;
    if (handle != nullptr) mwPlySetSeamlessRestart(handle, on ? 1 : 0);
}

bool QTXMoviePlayerImpl::Pause() {
    if (GetState() != kMoviePlaying) return false;
    mwPlyPause(handle, 1);
    state = kMoviePaused;
    return true;
}

bool QTXMoviePlayerImpl::Resume() {
    if (GetState() != kMoviePaused) return false;
    mwPlyPause(handle, 0);
    state = kMoviePlaying;
    return true;
}

bool QTXMoviePlayerImpl::Stop() {
    if (handle == nullptr) return false;
    mwPlyStop(handle);
    state = kMovieStopped;
    return true;
}

float QTXMoviePlayerImpl::GetTimeMs() {
    int32_t count = 0, unit = 1;
    if (handle != nullptr) mwPlyGetTime(handle, &count, &unit);
    const float t = unit > 0 ? static_cast<float>(count) * 1000.0f / static_cast<float>(unit) : 0.0f;
    const float d = GetDuration();
    if (d != -1.0f && d <= t) return d;
    return t;
}

float QTXMoviePlayerImpl::GetDuration() { return state == kMovieClosed ? -1.0f : durationMs; }

float QTXMoviePlayerImpl::GetVolume() { return volume; }

void QTXMoviePlayerImpl::SetVolume(float v) {
    if (v >= 1.0f) {
        volume = 1.0f;
        attenuation = 0;
    } else if (v <= 0.0f) {
        volume = 0.0f;
        attenuation = -960;
    } else {
        volume = v;
        // Tenths of a decibel of power: 0.5 gives -30.
        const float db10 = 10.0f * std::log10(v) * 10.0f;
        attenuation = crt::FloatToInt(db10);
    }
    attenuation = std::clamp(attenuation, -960, 0);
    if (handle != nullptr) mwPlySetOutVol(handle, attenuation);
}

int32_t QTXMoviePlayerImpl::GetState() {
    if (handle == nullptr) return kMovieClosed;
    if (state == kMoviePlaying) {
        const int32_t stat = mwPlyGetStatEx(handle);
        if (stat == kLibraryPlayEnd) return GetLoop() == kMovieLoop ? kMoviePlaying : kMovieEnded;
        if (stat == kLibraryError) return kMovieError;
    }
    return state;
}

int32_t QTXMoviePlayerImpl::GetLoop() { return loopFlags; }

RenderTexture* QTXMoviePlayerImpl::GetTexture() { return framesConverted > 1 ? texture : nullptr; }

void QTXMoviePlayerImpl::SetAudioChannel(int32_t channel) {
    if (handle != nullptr) mwPlySetAudioCh(handle, channel);
}

void QTXMoviePlayerImpl::Update() {
    if (handle == nullptr) return;
    const int32_t stat = mwPlyGetStatEx(handle);
    if (stat == kLibraryPlayEnd) {
        if ((GetLoop() & kMovieLoop) != 0) {
            Play(GetLoop());
        } else {
            if (state != kMovieEnded) {
                // Where the clock stood when the movie ended: a picture whose
                // time it had passed before a frame could show it is not shown.
                int32_t count = 0, unit = 1;
                mwPlyGetTime(handle, &count, &unit);
                char line[96];
                std::snprintf(line, sizeof line, "movie: ended at movie clock %d/%d\n", count, unit);
                win::OutputDebugString(line);
            }
            state = kMovieEnded;
        }
    } else if (stat == kLibraryError) {
        state = kMovieError;
    }
    frame = MwsfdFrmObj{};
    mwPlyGetCurFrm(handle, &frame);
    if (frame.picture == nullptr) return;
    if (texture == nullptr) {
        // An empty A8R8G8B8 texture (format entry 2, managed pool 1) of the first
        // picture's size; kept for the player's life.
        texture = new RenderTexture;
        RenderDevice* dev = GetRenderDevice();
        if (dev != nullptr && !texture->IsCreated() && frame.width > 0 && frame.height > 0) {
            int32_t w = frame.width, h = frame.height, d = 1, f = 2, n = 1, flags = 1;
            if (dev->CreateTexture(texture, 1, &w, &h, &d, &f, &n, 1, &flags)) {
                texture->SetType(1);
                texture->SetWidth(w);
                texture->SetHeight(h);
                texture->SetDepth(d);
                texture->SetFormat(f);
                texture->SetLevelCount(n);
                texture->memoryClass = 1;
                texture->stateFlags = flags;
                texture->byteSize =
                    TextureByteSize(texture->format, texture->width, texture->height, 1, texture->levels, false);
            }
        }
        if (!texture->IsCreated()) {
            delete texture;
            texture = nullptr;
        }
    }
    if (texture != nullptr) {
        LockRecord lock;
        if (texture->Lock(0, &lock, 1) && lock.bits != nullptr) {
            // The texture keeps the first picture's size: a picture never outgrows
            // it (the core refuses a second sequence header of another size), but
            // the height given bounds the rows written all the same.
            mwPlyFxSetOutBufPitchHeight(handle, lock.pitch, std::min(frame.height, texture->height));
            mwPlyFxCnvFrm(handle, &frame, static_cast<uint8_t*>(lock.bits));
            texture->Unlock();
            ++framesConverted;
            // The picture's own time against the movie's clock (its sound's, while
            // the movie keeps to its sound), both as count / unit seconds.
            int32_t count = 0, unit = 1;
            mwPlyGetTime(handle, &count, &unit);
            char line[128];
            std::snprintf(line, sizeof line, "movie: picture %d of time %d/%d shown at movie clock %d/%d\n",
                          framesConverted, frame.time[0], frame.time[1], count, unit);
            win::OutputDebugString(line);
        } else if (texture->locked) {
            texture->Unlock();
        }
    }
    mwPlyRelCurFrm(handle);
}

// ---------------------------------------------------------------- manager

QTXMovieManagerImpl::QTXMovieManagerImpl() : lastServerPass(g_serverPass) {}

bool QTXMovieManagerImpl::Initialize(void*, void* window) {
    if (initialized) return true;
    initialized = true;
    ++g_soundUsers;
    if (!SoundFrameworkStarted()) {
        // The machine's device when a window shows the game or a driver is named;
        // headless runs keep time with the silent output.
        const char* driver = std::getenv("SDL_AUDIODRIVER");
        const bool device = window != nullptr || (driver != nullptr && *driver != '\0');
        StartSoundFramework(window, true, device ? SoundOutput::Device : SoundOutput::Silent);
        g_ownsFramework = true;
    }
    if (g_movieUsers++ <= 0) InitMovieLibrary(vsyncRate);
    return true;
}

void QTXMovieManagerImpl::Finalize() {
    for (auto& entry : players) {
        entry.first->Stop();
        DeletePlayer(entry.first);
    }
    players.clear();
    if (!initialized) return;
    initialized = false;
    if (--g_movieUsers == 0) mwPlyFinishSfdFx();
    if (--g_soundUsers == 0 && g_ownsFramework) {
        StopSoundFramework();
        g_ownsFramework = false;
    }
}

void QTXMovieManagerImpl::Update() {
    if (!SoundFrameworkStarted()) return;
    if (lastServerPass == g_serverPass) {
        ExecServers();
        ++g_serverPass;
    }
    lastServerPass = g_serverPass;
    for (auto it = players.begin(); it != players.end();) {
        QTXMoviePlayer* player = it->first;
        bool remove = it->second != 0;
        if (!remove) {
            player->Update();
            remove = player->GetState() == kMovieEnded && (player->GetLoop() & kMovieAutoRelease) != 0;
        }
        if (remove) {
            DeletePlayer(player);
            it = players.erase(it);
        } else {
            ++it;
        }
    }
}

QTXMoviePlayer* QTXMovieManagerImpl::CreateMovie() {
    if (!SoundFrameworkStarted()) return nullptr;
    QTXMoviePlayer* player = new QTXMoviePlayerImpl;
    player->Reset();
    players[player] = 0;
    return player;
}

bool QTXMovieManagerImpl::ReleaseMovie(QTXMoviePlayer* player) {
    if (player == nullptr) return false;
    auto it = players.find(player);
    if (it == players.end()) return false;
    it->second = 1;
    return true;
}

// ---------------------------------------------------------------- holder

QTXMovieHolder* GetMovieManager() {
    if (g_holder == nullptr) g_holder = new QTXMovieHolder{0, new QTXMovieManagerImpl, nullptr};
    return g_holder;
}

bool MovieManagerExists() { return g_holder != nullptr; }

void DestroyMovieManager() {
    if (g_holder == nullptr) return;
    if (g_holder->current != nullptr) {
        g_holder->current->Stop();
        if (g_holder->manager != nullptr) g_holder->manager->ReleaseMovie(g_holder->current);
        g_holder->current = nullptr;
    }
    if (g_holder->manager != nullptr) {
        g_holder->manager->Finalize();
        delete g_holder->manager;
    }
    delete g_holder;
    g_holder = nullptr;
}
