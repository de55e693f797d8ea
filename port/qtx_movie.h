// The movie manager and its players: the game's way into the movie library. The
// manager starts the sound framework (when nobody has) and the movie library,
// owns every player and runs the library's servers once a frame; a player plays
// one movie from a file or a memory image on one player handle and copies each
// due picture into a texture of the render device.
//
// Threads: every operation runs on the main thread. The library's V-sync and
// decode servers run on the sound framework's threads and take its locks.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "cri/sofdec/mwply.h"

namespace Ostrel::RenderCore {
class RenderTexture;
}

// Open parameters (all defaults without a record).
struct QTXMovieParams {
    int32_t mode;  // 0 file type 1, 1 -> 2, 2 -> 3, 3 -> 5; others 0
    int32_t maxBitRate;
    int32_t maxWidth;
    int32_t maxHeight;
    int32_t frameBufferCount;
};

// Player states.
enum : int32_t {
    kMovieError = -1,
    kMovieClosed = 0,
    kMovieOpened = 1,
    kMovieStopped = 2,
    kMoviePlaying = 3,
    kMovieEnded = 4,
    kMoviePaused = 5,
};

// Play flags.
enum : int32_t {
    kMovieLoop = 1,         // restart at the end
    kMovieAutoRelease = 2,  // the manager releases the player once it has ended
};

class QTXMoviePlayer {
public:
    virtual ~QTXMoviePlayer() = default;
    virtual void Reset() = 0;
    virtual void Close() = 0;
    virtual void Update() = 0;
    virtual bool OpenFile(const char* path, const QTXMovieParams* params) = 0;
    virtual bool OpenMemory(const void* image, int32_t size, const QTXMovieParams* params) = 0;
    virtual void CloseHandle() = 0;
    virtual bool Play(int32_t loopFlags) = 0;
    virtual bool Pause() = 0;
    virtual bool Resume() = 0;
    virtual bool Stop() = 0;
    virtual float GetTimeMs() = 0;
    virtual float GetDuration() = 0;
    virtual float GetVolume() = 0;
    virtual void SetVolume(float v) = 0;
    virtual int32_t GetState() = 0;
    virtual int32_t GetLoop() = 0;
    virtual Ostrel::RenderCore::RenderTexture* GetTexture() = 0;
    virtual void SetAudioChannel(int32_t channel) = 0;
    // Ours: the movie files one after another with no gap (each as large as the
    // opened one allows), ending after the last; the opened file is not played
    // unless named. False without an opened file, for a memory image or an
    // empty list.
    virtual bool PlaySeamless(const char* const* paths, int32_t count) = 0;
    // Ours: the opened file again and again with no gap until stopped.
    virtual bool PlayLoop() = 0;
    // Ours: the library's seamless-restart switch for this player's handles (off
    // until set): a loop then restarts at its end time.
    virtual void SetSeamlessRestart(bool on) = 0;
};

class QTXMovieManager {
public:
    virtual ~QTXMovieManager() = default;
    virtual bool Initialize(void* instance, void* window) = 0;
    virtual void Finalize() = 0;
    virtual void Update() = 0;
    virtual QTXMoviePlayer* CreateMovie() = 0;
    virtual bool ReleaseMovie(QTXMoviePlayer* player) = 0;
};

class QTXMoviePlayerImpl final : public QTXMoviePlayer {
public:
    QTXMoviePlayerImpl() = default;
    ~QTXMoviePlayerImpl() override;
    QTXMoviePlayerImpl(const QTXMoviePlayerImpl&) = delete;
    QTXMoviePlayerImpl& operator=(const QTXMoviePlayerImpl&) = delete;

    void Reset() override;
    void Close() override;
    void Update() override;
    bool OpenFile(const char* path, const QTXMovieParams* params) override;
    bool OpenMemory(const void* image, int32_t size, const QTXMovieParams* params) override;
    void CloseHandle() override;
    bool Play(int32_t loopFlags) override;
    bool Pause() override;
    bool Resume() override;
    bool Stop() override;
    float GetTimeMs() override;
    float GetDuration() override;
    float GetVolume() override;
    void SetVolume(float v) override;
    int32_t GetState() override;
    int32_t GetLoop() override;
    Ostrel::RenderCore::RenderTexture* GetTexture() override;
    void SetAudioChannel(int32_t channel) override;
    bool PlaySeamless(const char* const* paths, int32_t count) override;
    bool PlayLoop() override;
    void SetSeamlessRestart(bool on) override;

    // The attenuation last passed to the library, tenths of a decibel.
    int32_t Attenuation() const { return attenuation; }
    // The player handle (null while closed).
    MWPLY Handle() const { return handle; }

private:
    void ReadHeader(const uint8_t* bytes, int32_t length);
    bool CreateHandle(const QTXMovieParams* params);
    void FreeWork();

    int32_t state = kMovieClosed;
    float volume = 1.0f;
    int32_t attenuation = 0;
    float durationMs = -1.0f;
    int32_t loopFlags = 0;
    Ostrel::RenderCore::RenderTexture* texture = nullptr;
    MwsfdCrePrm createParams{};
    MWPLY handle = nullptr;
    MwsfdFrmObj frame{};
    std::string fileName;
    const void* memoryImage = nullptr;
    int32_t memoryImageSize = 0;
    int32_t framesConverted = 0;
    bool recognised = false;  // the header named a file type
    bool seamlessRestart = false;
};

class QTXMovieManagerImpl final : public QTXMovieManager {
public:
    QTXMovieManagerImpl();
    ~QTXMovieManagerImpl() override = default;

    bool Initialize(void* instance, void* window) override;
    void Finalize() override;
    void Update() override;
    QTXMoviePlayer* CreateMovie() override;
    bool ReleaseMovie(QTXMoviePlayer* player) override;

    // Whether the player is still in this manager's map (released or not).
    bool Owns(const QTXMoviePlayer* player) const { return players.count(const_cast<QTXMoviePlayer*>(player)) != 0; }

private:
    int32_t lastServerPass = 0;
    std::map<QTXMoviePlayer*, int32_t> players;  // player -> released
    float vsyncRate = 60.0f;
    bool initialized = false;  // Initialize counted (Finalize undoes it once)
};

// The process-wide record: a spare word, the manager, the game's current player.
struct QTXMovieHolder {
    uint32_t spare;
    QTXMovieManager* manager;
    QTXMoviePlayer* current;
};
#if defined(__i386__)
static_assert(sizeof(QTXMovieHolder) == 12, "the movie holder is 12 bytes");
#endif

// Made on first use together with its manager.
QTXMovieHolder* GetMovieManager();
bool MovieManagerExists();
// The shell's shutdown step: stops and releases the current player, finalises and
// deletes the manager, and frees the record.
void DestroyMovieManager();

// Starts the movie library at that V-sync rate (decoding on the idle server).
void InitMovieLibrary(float vsyncRate);
