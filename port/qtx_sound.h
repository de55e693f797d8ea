// The port's sound-player table: the stream players of slots 0 (music) and 1 and
// the movie's, and the player manager that steps them once a frame. A stream
// player reads a file from the data folder's ADX folder through a file stream into
// a ring joint, and plays it on a stream player of the stream library.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cri/adx/adxstm.h"
#include "cri/adx/adxt.h"
#include "cri/adx/sj.h"

class QTXStreamPlayer {
public:
    QTXStreamPlayer();
    ~QTXStreamPlayer();
    QTXStreamPlayer(const QTXStreamPlayer&) = delete;
    QTXStreamPlayer& operator=(const QTXStreamPlayer&) = delete;

    // Names the file (a name in the ADX folder, or a game path holding a separator).
    // False when it does not exist; the player then stays closed.
    bool Open(const char* name);
    // A byte range of a file (a host path), from a sector of 2,048 bytes on.
    bool OpenRange(const char* hostPath, int32_t startSector, int64_t bytes);
    void Play();  // from the start
    // Whether the next Play loops the file over its header's loop block (when it has
    // one, Loops()): the file stream then reads the loop's blocks again and again and
    // the stream player goes on at the loop start without the track ending. Off after
    // Open; kept by Stop and Restart.
    void SetLoop(bool on) { loopWanted_ = on; }
    void Stop();
    void Close();    // stops and forgets the file
    void Restart();  // Stop, then Play
    void Pause(bool on);
    void SetVolume(int32_t volume);  // 0.1 dB
    // The stream player's status (0 stopped, 1-2 preparing, 3 playing, 4 decoded,
    // 5 ended, 6 error), -1 when no file is open.
    int32_t Status() const;
    bool IsOpen() const { return open_; }
    // Whether the named file's header carries a loop that the file holds: a loop
    // block (ADXT_ReadLoop) whose last block ends inside the file.
    bool Loops() const { return loops_; }
    const std::string& Name() const { return name_; }
    ADXT Handle() const { return adxt_; }

private:
    std::vector<uint8_t> ring_;
    std::vector<uint8_t> work_;
    SJ sj_ = nullptr;
    ADXSTM stm_ = nullptr;
    ADXT adxt_ = nullptr;
    std::string name_;
    bool open_ = false;
    bool loops_ = false;
    bool loopWanted_ = false;
    AdxtLoop loop_{};
};

// Whether the first `length` bytes of an ADX stream hold a header with a loop
// block: a header of at least 48 bytes (version 4: 60, or 52 + 4 x channels with
// more than two channels), the block at byte 20 (version 4: 32, and 4 more for
// each channel above two) with its flag 1 and a loop end past its start.
bool AdxHeaderLoops(const uint8_t* bytes, size_t length);

// Host path of a stream file name as the players look for it.
std::string QTX_StreamFilePath(const char* name);

class QTXSoundPlayerTable {
public:
    // Made on first use; destroyed at program exit.
    static QTXSoundPlayerTable* GetInstance();
    static void DestroyInstance();
    static bool Exists();

    // The player manager's per-frame step: the stream library's servers.
    void Step();

    uint8_t started = 0;
    QTXStreamPlayer* slots[3] = {nullptr, nullptr, nullptr};  // stream players 0, 1 and the movie's
    uint32_t stepCount = 0;
    void* window = nullptr;
    void* instance = nullptr;
};

constexpr int32_t kStreamSlotMusic = 0;
constexpr int32_t kStreamSlotSecond = 1;
constexpr int32_t kStreamSlotMovie = 2;

// Starts the table once: the sound framework (stream library, audio output) and
// the player manager with the window and instance handles.
void InitSoundPlayerTable(QTXSoundPlayerTable* table, void* window, void* instance);
// When started: releases the players and stops the framework.
void ReleaseSoundPlayerTable(QTXSoundPlayerTable* table);

// The slot calls of the game: each does nothing for a bad slot or an empty one.
bool CreateStreamPlayer(const char* name, int32_t slot);
void PlayStreamPlayer(int32_t slot);
void StopStreamPlayer(int32_t slot);
void CloseStreamPlayer(int32_t slot);
void ReleaseStreamPlayer(int32_t slot);
QTXStreamPlayer* GetStreamPlayer(int32_t slot);
// Whether the slot's player plays (any status but stopped, ended or none).
bool StreamPlayerPlaying(int32_t slot);
// 0 stopped, 5 ended, any other value playing; -1 without a player.
int32_t StreamStateToAdxStatus(int32_t slot);
