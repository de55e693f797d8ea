#include "port/qtx_sound.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cri/adx/adxm.h"
#include "port/byte_order.h"
#include "port/qtx_file.h"
#include "port/qtx_path.h"
#include "port/sound_backend.h"

namespace {

QTXSoundPlayerTable* g_table = nullptr;

struct TableDestroyer {
    ~TableDestroyer() { QTXSoundPlayerTable::DestroyInstance(); }
} g_tableDestroyer;

constexpr int32_t kRingSize = 64 * 1024;
constexpr int32_t kRingExtra = 4096;

// Holds the stream library's lock: the output's mixing reads the same joints.
struct LibraryLock {
    LibraryLock() { ADXT_Lock(); }
    ~LibraryLock() { ADXT_Unlock(); }
};

bool ValidSlot(int32_t slot) { return slot >= 0 && slot < 3; }

}  // namespace

std::string QTX_StreamFilePath(const char* name) {
    if (!name || !*name) return {};
    std::string n = name;
    if (n.find('\\') != std::string::npos || n.find('/') != std::string::npos) return QTX_ResolvePath(n);
    // Track names without an extension are ADX streams.
    if (n.find('.') == std::string::npos) n += ".adx";
    return QTX_ResolvePath(std::string(QTX_ResourceRoot) + DataSubDir + "ADX/" + n);
}

QTXStreamPlayer::QTXStreamPlayer() : ring_(kRingSize + kRingExtra), work_(AdxtWorkSize(kAdxtMaxChannels)) {
    LibraryLock lock;
    sj_ = SJRBF_Create(ring_.data(), kRingSize, kRingExtra);
    stm_ = ADXSTM_Create(sj_, 0);
    adxt_ = ADXT_Create(kAdxtMaxChannels, work_.data(), static_cast<int32_t>(work_.size()));
}

QTXStreamPlayer::~QTXStreamPlayer() {
    LibraryLock lock;
    ADXT_Destroy(adxt_);
    ADXSTM_Destroy(stm_);
    SJ_Destroy(sj_);
}

bool AdxHeaderLoops(const uint8_t* bytes, size_t length) {
    if (bytes == nullptr || length < 20 || bytes[0] != 0x80 || bytes[1] != 0x00) return false;
    const uint32_t size = byte_order::ReadBe16(bytes + 2) + 4u;
    const uint32_t channels = bytes[7];
    const bool v4 = bytes[18] >= 4;
    const uint32_t minimum = !v4 ? 48u : (channels > 2 ? 52u + 4u * channels : 60u);
    const size_t at = !v4 ? 20u : 32u + (channels > 2 ? 4u * (channels - 2) : 0u);
    if (size < minimum || size < at + 24 || length < at + 24) return false;
    if (byte_order::ReadBe16(bytes + at + 2) != 1) return false;
    return byte_order::ReadBe32(bytes + at + 16) > byte_order::ReadBe32(bytes + at + 8);
}

bool QTXStreamPlayer::Open(const char* name) {
    LibraryLock lock;
    Close();
    std::string path = QTX_StreamFilePath(name);
    FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (!f) return false;
    // The header's first bytes: enough for any loop block of up to 8 channels.
    uint8_t head[kAdxtLoopHeaderBytes] = {};
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fclose(f);
    if (size < 0 || !OpenRange(path.c_str(), 0, size)) return false;
    name_ = name;
    // A loop whose blocks run past the file's end (a cut file) is no loop.
    AdxtLoop loop;
    if (ADXT_ReadLoop(head, static_cast<int32_t>(got), &loop) && loop.end_byte <= size) {
        loops_ = true;
        loop_ = loop;
    }
    return true;
}

bool QTXStreamPlayer::OpenRange(const char* hostPath, int32_t startSector, int64_t bytes) {
    LibraryLock lock;
    Close();
    if (!hostPath || !*hostPath || startSector < 0 || bytes < 0 || !stm_ || !adxt_ || !sj_) return false;
    name_ = hostPath;
    ADXSTM_SetFile(stm_, hostPath, 0, startSector, bytes);
    open_ = true;
    return true;
}

void QTXStreamPlayer::Play() {
    LibraryLock lock;
    if (!open_) return;
    ADXT_Stop(adxt_);
    ADXSTM_Stop(stm_);
    SJ_Reset(sj_);
    // The file stream and the stream player loop together, or neither does.
    const bool loop = loopWanted_ && loops_;
    ADXSTM_SetLoop(stm_, loop ? loop_.start_byte : 0, loop ? loop_.end_byte : 0);
    ADXT_SetLpFlg(adxt_, loop ? 1 : 0);
    ADXSTM_Start(stm_);
    ADXSTM_ExecServer();  // the first sectors, so that the header is there
    ADXT_StartSj(adxt_, sj_);
}

void QTXStreamPlayer::Stop() {
    LibraryLock lock;
    if (!open_) return;
    ADXT_Stop(adxt_);
    ADXSTM_Stop(stm_);
    SJ_Reset(sj_);
}

void QTXStreamPlayer::Close() {
    LibraryLock lock;
    if (!open_) return;
    Stop();
    ADXSTM_Reset(stm_);
    name_.clear();
    open_ = false;
    loops_ = false;
    loopWanted_ = false;
    loop_ = AdxtLoop{};
}

void QTXStreamPlayer::Restart() {
    Stop();
    Play();
}

void QTXStreamPlayer::Pause(bool on) { ADXT_Pause(adxt_, on ? 1 : 0); }
void QTXStreamPlayer::SetVolume(int32_t volume) { ADXT_SetOutVol(adxt_, volume); }

int32_t QTXStreamPlayer::Status() const {
    if (!open_) return -1;
    LibraryLock lock;
    int32_t stat = ADXT_GetStat(adxt_);
    // The file stream ending makes the supply end for the player.
    if (ADXSTM_GetStat(stm_) == kAdxStmStatEnd) ADXT_TermSupply(adxt_);
    if (ADXSTM_GetStat(stm_) == kAdxStmStatError && stat != kAdxtStatStop) return kAdxtStatError;
    return stat;
}

QTXSoundPlayerTable* QTXSoundPlayerTable::GetInstance() {
    if (g_table == nullptr) g_table = new QTXSoundPlayerTable;
    return g_table;
}

void QTXSoundPlayerTable::DestroyInstance() {
    if (g_table) ReleaseSoundPlayerTable(g_table);
    delete g_table;
    g_table = nullptr;
}

bool QTXSoundPlayerTable::Exists() { return g_table != nullptr; }

void QTXSoundPlayerTable::Step() {
    ++stepCount;
    for (QTXStreamPlayer* player : slots)
        if (player) player->Status();  // passes a finished file stream on to its player
    ExecServers();
}

void InitSoundPlayerTable(QTXSoundPlayerTable* table, void* window, void* instance) {
    if (table == nullptr || table->started) return;
    table->window = window;
    table->instance = instance;
    // The machine's device when a window shows the game or a driver is named;
    // headless runs otherwise keep time with the silent output.
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    const bool device = window != nullptr || (driver && *driver);
    StartSoundFramework(window, true, device ? SoundOutput::Device : SoundOutput::Silent);
    InitSoundBackend();
    table->started = 1;
}

void ReleaseSoundPlayerTable(QTXSoundPlayerTable* table) {
    if (table == nullptr || !table->started) return;
    for (QTXStreamPlayer*& slot : table->slots) {
        delete slot;
        slot = nullptr;
    }
    ExitSoundBackend();
    StopSoundFramework();
    table->started = 0;
}

QTXStreamPlayer* GetStreamPlayer(int32_t slot) {
    if (!ValidSlot(slot) || !QTXSoundPlayerTable::Exists()) return nullptr;
    return QTXSoundPlayerTable::GetInstance()->slots[slot];
}

bool CreateStreamPlayer(const char* name, int32_t slot) {
    if (!ValidSlot(slot)) return false;
    QTXSoundPlayerTable* table = QTXSoundPlayerTable::GetInstance();
    if (!table->started) return false;
    if (!table->slots[slot]) table->slots[slot] = new QTXStreamPlayer;
    return table->slots[slot]->Open(name);
}

void PlayStreamPlayer(int32_t slot) {
    if (QTXStreamPlayer* p = GetStreamPlayer(slot)) p->Play();
}

void StopStreamPlayer(int32_t slot) {
    if (QTXStreamPlayer* p = GetStreamPlayer(slot)) p->Stop();
}

void CloseStreamPlayer(int32_t slot) {
    if (QTXStreamPlayer* p = GetStreamPlayer(slot)) p->Close();
}

void ReleaseStreamPlayer(int32_t slot) {
    QTXStreamPlayer* p = GetStreamPlayer(slot);
    if (!p) return;
    p->Close();
    delete p;
    QTXSoundPlayerTable::GetInstance()->slots[slot] = nullptr;
}

int32_t StreamStateToAdxStatus(int32_t slot) {
    QTXStreamPlayer* p = GetStreamPlayer(slot);
    if (!p) return -1;
    int32_t stat = p->Status();
    if (stat == kAdxtStatStop || stat == -1) return 0;
    if (stat == kAdxtStatPlayEnd) return 5;
    return stat;
}

bool StreamPlayerPlaying(int32_t slot) {
    int32_t s = StreamStateToAdxStatus(slot);
    return s != -1 && s != 0 && s != 5;
}
