// Cue sheets: the data of one sheet (a tree of @UTF tables) and every question the
// engine asks about it: cues by name, number or identifier, synths and their
// children, sound elements, voice limit groups and AISAC curves. The data is
// borrowed from the caller or copied into the sheet's heap; either way every
// table, nested table and data cell is checked to lie inside it when it is loaded.
//
// Every operation that takes an error word clears it on entry and sets it to -1
// (bad argument, not found, wrong state), -2 (missing object) or -3 (no memory)
// on failure, with the failure's message sent to the error reporter.
#pragma once
#include <cstdint>

#include "cri/audio/au_sheet_types.h"
#include "cri/audio/au_synth.h"
#include "cri/base/cri_heap.h"
#include "cri/base/cri_utf.h"

// A name of the AISAC name collections: at most 127 characters and a NUL.
constexpr uint32_t kCriAuNameCapacity = 128;
using CriAuAisacControlName = char[kCriAuNameCapacity];

// The logarithmic cut-off scale: f clamped to [24, 24000] Hz and mapped to 0..1
// (0 at 24 Hz, 1 at 24 kHz); values within 1/65536 of either end snap to it.
float criAuCutoff_ToNormalized(float hertz);

class CriAuCueSheetLoc final : public CriAuCueSheet {
public:
    // Load states.
    enum : int32_t { kStatusNone = 0, kStatusLoading = 1, kStatusComplete = 2, kStatusError = 3 };

    void Destroy(int32_t* err);

    // Reads the sheet through the engine's file system (a binder's file, or a
    // plain path): status 1 while the loader runs, 2 once the tables are built
    // (GetLoadStatus polls the loader), 3 on failure. Without the file system
    // the loader cannot be created ("E2007030204A", status 3).
    void LoadFile(void* binder, const char* path, int32_t* err);
    int32_t GetLoadStatus(int32_t* err);

    // Copies the sheet (its declared size, which must fit in sizeLimit) into the
    // sheet's own heap.
    void LoadFromMemoryCopyWithValue(uint32_t value, const void* data, uint32_t sizeLimit, int32_t* err);
    void LoadFromMemoryCopy(const void* data, uint32_t sizeLimit, int32_t* err);
    void UnloadOwned(int32_t* err);
    // Borrows the caller's bytes: they stay in place until Unload.
    void LoadFromMemoryWithValue(uint32_t value, const void* data, uint32_t size, int32_t* err);
    void LoadFromMemory(const void* data, uint32_t size, int32_t* err);
    void Unload(int32_t* err);

    void SetFsManagerAndPath(void* fsManager, const char* path, int32_t* err);
    void* GetFsManagerAndPath(const char** pathOut, int32_t* err);
    void SetBinderAndPath(void* binder, const char* path, int32_t* err);
    void* GetBinderAndPath(const char** pathOut, int32_t* err);

    uint32_t GetNumCues(int32_t* err);
    const char* GetCueNameByNumber(uint32_t number, int32_t* err);
    uint32_t GetCueIdByName(const char* name, int32_t* err);
    uint32_t GetCueIdByNumber(uint32_t number, int32_t* err);
    const char* GetCueNameById(uint32_t id, int32_t* err);
    const char* GetCueUserTextByName(const char* name, int32_t* err);
    const char* GetCueUserTextById(uint32_t id, int32_t* err);
    int32_t GetCueFlagByName(const char* name, int32_t* err);
    int32_t GetCueFlagById(uint32_t id, int32_t* err);
    // The whole cue row; 0 and the not-found message when there is none.
    int32_t GetCueByName(const char* name, CriAuCueRow* out, int32_t* err);
    int32_t GetCueByNumber(uint32_t number, CriAuCueRow* out, int32_t* err);
    int32_t GetCueById(uint32_t id, CriAuCueRow* out, int32_t* err);

    uint32_t GetNumAisacs(int32_t* err);
    const char* GetAisacControlName(uint32_t index, int32_t* err);
    const char* GetAisacName(uint32_t index, int32_t* err);
    void GetAisacRange(uint32_t index, float* maxOut, float* minOut, int32_t* err);
    // The control names of the AISACs of a cue's synth tree (from an empty array)
    // or of a named synth's tree (after `count` names), each once, never more than
    // `capacity` names in all; returns the new count.
    int32_t CollectAisacControlNamesOfCue(uint32_t number, CriAuAisacControlName* names, uint32_t capacity,
                                          int32_t* err);
    int32_t CollectAisacControlNamesOfSynth(const char* synthName, CriAuAisacControlName* names, uint32_t capacity,
                                            int32_t count, int32_t* err);

    int32_t GetMaxVoicesOfCue(const char* name, int32_t* err);
    const char* GetSynthNameOfCue(const char* name, int32_t* err);
    int32_t GetSynthIndexOfCue(const char* name, int32_t* err);
    int32_t GetSynthIndexByName(const char* name, int32_t* err);
    int32_t IsSynthWithChildren(int32_t index, int32_t* err);
    int32_t GetNumChildSynths(int32_t index, int32_t* err);
    int32_t GetChildSynthIndex(int32_t index, int32_t child, int32_t* err);
    float GetSynthVolume(int32_t index, int32_t* err);
    float GetSynthPitch(int32_t index, int32_t* err);
    uint32_t GetSoundElementInfoOfSynth(int32_t index, CriAuSoundElementInfo* infoOut, int32_t* err);
    // The voice limit of a group name: 0xFFFF for a null name, 0 for a name no group has.
    uint32_t GetVoiceLimitOfGroup(const char* name);
    // The synth row record of a synth index (words and bytes as the synth tree reads them).
    int32_t GetSynthRow(int32_t index, CriAuSynthRow* out, int32_t* err);

    void AddUse() { ++useCount_; }
    void ReleaseUse() { --useCount_; }
    void AddAisacUse() { ++aisacUseCount_; }
    void ReleaseAisacUse() { --aisacUseCount_; }
    int32_t UseCount() const { return useCount_; }
    int32_t AisacUseCount() const { return aisacUseCount_; }
    int32_t LoadStatus() const { return loadStatus_; }
    uint32_t UserValue() const { return userValue_; }
    const void* Data() const { return csbData_; }
    uint32_t DataSize() const { return csbSize_; }
    bool HasTables() const { return csbTable_ != nullptr; }

    // The synth tree's view. FindAisac takes "control:name" or a bare AISAC name
    // and returns its CriAuAisacPatternData; FindVoiceLimitGroup returns a
    // CriAuVoiceLimitGroupData.
    void* FindAisac(const char* name) override;
    int32_t FindSoundElement(const char* name, CriAuSoundElementInfo* out) override;
    int32_t FindSynth(const char* name, CriAuSynthRow* out) override;
    void* FindVoiceLimitGroup(const char* name) override;

    explicit CriAuCueSheetLoc(CriHeap heap) : heap_(heap) {}
    ~CriAuCueSheetLoc() = default;

private:
    bool BuildTables();
    void DestroyTables();
    bool BuildAisacs();
    bool BuildPattern(uint32_t row, CriAuAisacPatternData* pattern);
    bool CheckSynthNames();
    int32_t FindCueRow(const char* name);
    int32_t FindSynthRow(const char* name);
    bool ReadCue(uint32_t row, CriAuCueRow* out);
    void ReadSynthRow(uint32_t row, CriAuSynthRow* out);
    bool FillSoundElement(uint32_t row, CriAuSoundElementInfo* out);
    int32_t MaxVoices(int32_t synth, int32_t depth, int32_t* err);
    int32_t CollectFromSynth(int32_t synth, CriAuAisacControlName* names, uint32_t capacity, int32_t count,
                             int32_t depth, int32_t* err);
    void ReleaseCues();
    void* Allocate(uint64_t size, const char* tag, int32_t alignment, int32_t kind);
    // `count` records of `recordSize` bytes; null when the product is 0 or does not
    // fit an allocation (computed in 64 bits, so it never wraps).
    void* AllocateArray(uint32_t count, uint32_t recordSize, const char* tag, int32_t alignment, int32_t kind);
    void Free(void* data);

    CriHeap heap_;
    uint32_t userValue_ = 0;
    const uint8_t* csbData_ = nullptr;
    uint8_t* ownedData_ = nullptr;
    uint32_t csbSize_ = 0;
    CriUtfRtv* csbTable_ = nullptr;
    CriUtfRtv* cueTable_ = nullptr;
    CriUtfRtv* synthTable_ = nullptr;
    CriUtfRtv* soundElementTable_ = nullptr;
    CriUtfRtv* aisacTable_ = nullptr;
    uint32_t numAisacs_ = 0;
    CriAuAisacPatternData* aisacPatterns_ = nullptr;
    CriUtfRtv* voiceLimitTable_ = nullptr;
    CriAuVoiceLimitGroupData* voiceLimitGroups_ = nullptr;
    void* fsManager_ = nullptr;
    void* binder_ = nullptr;
    char path_[256] = {};
    class CriAuFileLoader* loader_ = nullptr;  // while a file load runs
    uint32_t loadSize_ = 0;                    // the file's size
    int32_t loadStatus_ = kStatusNone;
    int32_t useCount_ = 0;
    int32_t aisacUseCount_ = 0;
};

// An empty sheet on the heap, or null with the error word set.
CriAuCueSheetLoc* criAuCueSheet_Create(CriHeap heap, int32_t* err);

// Who is told to let go of a sheet's cues and AISACs when it is unloaded while in
// use (the player layer installs these; none by default).
using CriAuCueSheetReleaseHandler = void (*)(CriAuCueSheetLoc* sheet);
void criAuCueSheet_SetReleaseHandlers(CriAuCueSheetReleaseHandler cues, CriAuCueSheetReleaseHandler aisacs);
