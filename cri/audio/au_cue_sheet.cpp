#include "cri/audio/au_cue_sheet.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "cri/audio/au_parameter.h"
#include "cri/audio/sr_voice_source.h"
#include "cri/base/cri_error.h"
#include "platform/crt.h"
#include "port/byte_order.h"

namespace {

CriAuCueSheetReleaseHandler g_releaseCues = nullptr;
CriAuCueSheetReleaseHandler g_releaseAisacs = nullptr;

// Synth trees deeper than this are taken as a loop of child names.
constexpr int32_t kMaxSynthDepth = 64;

void Clear(int32_t* err) {
    if (err != nullptr) *err = 0;
}
void Fail(int32_t* err, int32_t code) {
    if (err != nullptr) *err = code;
}
void Report(const char* message) { criErr_NotifyMessage(kCriErrLevelError, message); }
void ReportText(const char* message, const char* text) {
    criErr_Notify1(kCriErrLevelError, message, reinterpret_cast<uintptr_t>(text != nullptr ? text : ""));
}
void ReportNumber(const char* message, int32_t number) {
    criErr_Notify1(kCriErrLevelError, message, static_cast<uintptr_t>(number));
}

bool ValidRow(const CriUtfRtv* table, int32_t row) {
    return table != nullptr && row >= 0 && static_cast<uint32_t>(row) < criUtfRtv_GetNumRows(table);
}

// An integer cell of any numeric type (signed types sign-extended); `fallback`
// when the table has no such column.
int64_t IntCell(const CriUtfRtv* table, uint32_t row, uint32_t column, int64_t fallback = 0) {
    if (column >= criUtfRtv_GetNumColumns(table)) return fallback;
    CriUtfRtvValue v;
    if (criUtfRtv_GetValue(table, row, column, &v) == 0) return fallback;
    switch (v.type) {
        case kCriUtfUint8:
        case kCriUtfUint16:
        case kCriUtfUint32:
        case kCriUtfUint64: return static_cast<int64_t>(v.u64);
        case kCriUtfSint8:
        case kCriUtfSint16:
        case kCriUtfSint32:
        case kCriUtfSint64: return v.s64;
        case kCriUtfFloat32: return crt::FloatToInt(v.f32);
        case kCriUtfFloat64: return crt::DoubleToInt(v.f64);
        default: return 0;
    }
}

const char* StringCell(const CriUtfRtv* table, uint32_t row, uint32_t column) {
    if (column >= criUtfRtv_GetNumColumns(table)) return nullptr;
    return criUtfRtv_GetString(table, row, column);
}

// The data cell of a row: false unless the column holds data.
bool DataCell(const CriUtfRtv* table, uint32_t row, uint32_t column, const uint8_t** data, uint32_t* size) {
    if (column >= criUtfRtv_GetNumColumns(table)) return false;
    CriUtfRtvValue v;
    if (criUtfRtv_GetValue(table, row, column, &v) == 0 || v.type != kCriUtfVLData) return false;
    *data = v.vl.data;
    *size = v.vl.size;
    return true;
}

bool IsStringColumn(const CriUtfRtv* table, uint32_t column) {
    return column < criUtfRtv_GetNumColumns(table) && table->columns[column].type == kCriUtfString;
}

// Whether every line of a newline-separated text (or its part before the first
// ':' when `controlPart`) fits a 128-byte name with its NUL.
bool LinesFit(const char* text, bool controlPart) {
    if (text == nullptr) return true;
    for (const char* p = text; *p != '\0';) {
        const char* end = std::strchr(p, '\n');
        size_t length = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
        if (controlPart) {
            const void* colon = std::memchr(p, ':', length);
            if (colon != nullptr) length = static_cast<size_t>(static_cast<const char*>(colon) - p);
        }
        if (length >= kCriAuNameCapacity) return false;
        if (end == nullptr) break;
        p = end + 1;
    }
    return true;
}

int32_t CountNewlines(const char* text) {
    int32_t n = 0;
    for (const char* p = text; p != nullptr && *p != '\0'; ++p) n += *p == '\n';
    return n;
}

// Opens a nested table of a data cell; null when it is not one.
CriUtfRtv* OpenNested(CriHeap heap, int32_t kind, const uint8_t* data, uint32_t size) {
    if (data == nullptr || size == 0) return nullptr;
    return criUtfRtv_CreateOnHeap(heap, kind, data, size);
}

}  // namespace

float criAuCutoff_ToNormalized(float hertz) {
    float f = hertz;
    if (!(f >= 24.0f)) f = 24.0f;  // also takes NaN to the floor
    if (f > 24000.0f) f = 24000.0f;
    const float log24 = std::log(24.0f);
    const float n = (std::log(f) / log24 - 1.0f) / (std::log(24000.0f) / log24 - 1.0f);
    if (n <= 1.0f / 65536.0f) return 0.0f;
    if (n >= 65535.0f / 65536.0f) return 1.0f;
    return n;
}

void criAuCueSheet_SetReleaseHandlers(CriAuCueSheetReleaseHandler cues, CriAuCueSheetReleaseHandler aisacs) {
    g_releaseCues = cues;
    g_releaseAisacs = aisacs;
}

CriAuCueSheetLoc* criAuCueSheet_Create(CriHeap heap, int32_t* err) {
    Clear(err);
    if (heap == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E2006060100", kCriErrInvalidParameter);
        Fail(err, kCriErrInvalidParameter);
        return nullptr;
    }
    void* memory = criHeapIf_Alloc(heap, sizeof(CriAuCueSheetLoc), "CueSheet", 8, kCriHeapFix);
    if (memory == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E2006060100", kCriErrFailedToAllocateMemory);
        Fail(err, kCriErrFailedToAllocateMemory);
        return nullptr;
    }
    return new (memory) CriAuCueSheetLoc(heap);
}

void* CriAuCueSheetLoc::Allocate(uint64_t size, const char* tag, int32_t alignment, int32_t kind) {
    if (size == 0 || size > static_cast<uint64_t>(INT32_MAX)) return nullptr;
    return criHeapIf_Alloc(heap_, static_cast<int32_t>(size), tag, alignment, kind);
}

void* CriAuCueSheetLoc::AllocateArray(uint32_t count, uint32_t recordSize, const char* tag, int32_t alignment,
                                      int32_t kind) {
    return Allocate(uint64_t{count} * recordSize, tag, alignment, kind);
}

void CriAuCueSheetLoc::Free(void* data) {
    if (data != nullptr) criHeapIf_Free(heap_, data);
}

void CriAuCueSheetLoc::Destroy(int32_t* err) {
    Clear(err);
    int32_t ignored = 0;
    if (loader_ != nullptr) {
        loader_->Destroy();
        loader_ = nullptr;
    }
    if (ownedData_ != nullptr) UnloadOwned(&ignored);
    else Unload(&ignored);
    CriHeap heap = heap_;
    this->~CriAuCueSheetLoc();
    criHeapIf_Free(heap, this);
}

// ---- loading ----

void CriAuCueSheetLoc::LoadFile(void* binder, const char* path, int32_t* err) {
    Clear(err);
    if (loadStatus_ == kStatusLoading) {
        Report("E2007030206A:Already started loading csb file.");
        Fail(err, kCriErrNg);
        return;
    }
    CriAuFileLoader* loader = criAuFileLoaderForCriFs2_Create(heap_, 2);
    if (loader == nullptr) {
        Report("E2007030204A:Failed to create CriAuFileLoader");
        Fail(err, kCriErrNg);
        loadStatus_ = kStatusError;
        return;
    }
    int32_t ignored = 0;
    if (ownedData_ != nullptr) UnloadOwned(&ignored);
    if (csbData_ != nullptr) {
        Report("E2007030207A:CSB File is already set.");
        Fail(err, kCriErrNg);
        loader->Destroy();
        return;
    }
    int64_t size = -1;
    if (path == nullptr || loader->GetFileSize(binder, path, &size) != 0 || size <= 0 || size > 0x7FFFFFF8) {
        Fail(err, kCriErrNg);
        loadStatus_ = kStatusError;
        loader->Destroy();
        return;
    }
    const uint64_t rounded = (static_cast<uint64_t>(size) + 7) & ~uint64_t{7};
    uint8_t* buffer = static_cast<uint8_t*>(Allocate(rounded, "CueSheetBinary", 8, kCriHeapFix));
    if (buffer == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E2007030208A", kCriErrFailedToAllocateMemory);
        Fail(err, kCriErrFailedToAllocateMemory);
        loadStatus_ = kStatusError;
        loader->Destroy();
        return;
    }
    ownedData_ = buffer;
    loadSize_ = static_cast<uint32_t>(size);
    loader_ = loader;
    if (loader->Load(binder, path, buffer, static_cast<int64_t>(rounded)) != 0) {
        Report("E2007030209A:Failed in CriAuFileLoader::Load()");
        Fail(err, kCriErrNg);
        loader_ = nullptr;
        loader->Destroy();
        UnloadOwned(&ignored);
        loadStatus_ = kStatusError;
        return;
    }
    loadStatus_ = kStatusLoading;
}

int32_t CriAuCueSheetLoc::GetLoadStatus(int32_t* err) {
    Clear(err);
    if (loadStatus_ == kStatusLoading && loader_ != nullptr) {
        int32_t ignored = 0;
        switch (loader_->GetStatus()) {
            case 0:
                criErr_NotifyCode(kCriErrLevelError, "E2007030210A", kCriErrNg);
                Fail(err, kCriErrNg);
                loadStatus_ = kStatusError;
                break;
            case 1: break;
            case 2:
                loader_->Destroy();
                loader_ = nullptr;
                csbData_ = ownedData_;
                csbSize_ = loadSize_;
                if (BuildTables()) {
                    loadStatus_ = kStatusComplete;
                } else {
                    Report("E2007030211A:Failed to create tables.");
                    Fail(err, kCriErrNg);
                    UnloadOwned(&ignored);
                    loadStatus_ = kStatusError;
                }
                break;
            case 3: loadStatus_ = kStatusError; break;
            default:
                Report("E2007030212A:CriAuFileLoader::GetStatus() returns unknown status.");
                loadStatus_ = kStatusError;
                break;
        }
    }
    if (loadStatus_ == kStatusError && loader_ != nullptr) {
        loader_->Destroy();
        loader_ = nullptr;
    }
    return loadStatus_;
}

void CriAuCueSheetLoc::LoadFromMemoryCopyWithValue(uint32_t value, const void* data, uint32_t sizeLimit, int32_t* err) {
    userValue_ = value;
    LoadFromMemoryCopy(data, sizeLimit, err);
}

void CriAuCueSheetLoc::LoadFromMemoryCopy(const void* data, uint32_t sizeLimit, int32_t* err) {
    Clear(err);
    if (loadStatus_ == kStatusLoading) {
        Report("E2007030205A:Already started loading csb file.");
        Fail(err, kCriErrNg);
        return;
    }
    int32_t ignored = 0;
    if (ownedData_ != nullptr) UnloadOwned(&ignored);
    if (csbData_ != nullptr) {
        Report("E2006122500A:CSB File is already set.");
        Fail(err, kCriErrNg);
        return;
    }
    // The sheet's size is its top table's declared size and header; it must lie
    // inside the caller's limit, and the table must read inside it.
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint32_t size = 0;
    if (bytes != nullptr && sizeLimit >= 8) {
        const uint64_t declared = uint64_t{byte_order::ReadBe32(bytes + 4)} + 8;
        if (declared <= sizeLimit) size = static_cast<uint32_t>(declared);
    }
    CriUtfRtv* probe = size != 0 ? criUtfRtv_CreateOnHeap(heap_, kCriHeapTemp, bytes, size) : nullptr;
    if (probe == nullptr) {
        Report("E2007020500A:Failed to create UtfRtv.");
        Report("E2007020501A:Failed to get CSB size.");
        Fail(err, kCriErrNg);
        return;
    }
    size = criUtfRtv_GetTableSize(probe);
    criUtfRtv_Destroy(probe);
    uint8_t* copy = static_cast<uint8_t*>(Allocate(size, "CueSheetBinary", 8, kCriHeapFix));
    if (copy == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E2006060200A", kCriErrFailedToAllocateMemory);
        Fail(err, kCriErrFailedToAllocateMemory);
        return;
    }
    std::memcpy(copy, bytes, size);
    ownedData_ = copy;
    csbData_ = copy;
    csbSize_ = size;
    if (!BuildTables()) {
        Report("E2006122501A:Failed to create tables.");
        Fail(err, kCriErrNg);
        UnloadOwned(&ignored);
        return;
    }
    loadStatus_ = kStatusComplete;
}

void CriAuCueSheetLoc::LoadFromMemoryWithValue(uint32_t value, const void* data, uint32_t size, int32_t* err) {
    userValue_ = value;
    LoadFromMemory(data, size, err);
}

void CriAuCueSheetLoc::LoadFromMemory(const void* data, uint32_t size, int32_t* err) {
    Clear(err);
    if (ownedData_ != nullptr) {
        Report("E2006122503A:CSB File is already loaded.");
        Fail(err, kCriErrNg);
        return;
    }
    if (csbData_ != nullptr) {
        Report("E2006122504A:CSB File is already set.");
        Fail(err, kCriErrNg);
        return;
    }
    csbData_ = static_cast<const uint8_t*>(data);
    csbSize_ = data != nullptr ? size : 0;
    if (!BuildTables()) {
        Report("E2006122505A:Failed to create tables.");
        Fail(err, kCriErrNg);
        int32_t ignored = 0;
        Unload(&ignored);
    }
}

void CriAuCueSheetLoc::ReleaseCues() {
    if (g_releaseCues != nullptr) g_releaseCues(this);
}

void CriAuCueSheetLoc::UnloadOwned(int32_t* err) {
    Clear(err);
    if (ownedData_ == nullptr) {
        Report("E2006122502A:CSB File is not loaded.");
        Fail(err, kCriErrNg);
        return;
    }
    if (useCount_ > 0) {
        criErr_NotifyMessage(kCriErrLevelWarning, "W08051201A:This cue sheet binary is still used.");
        ReleaseCues();
    }
    DestroyTables();
    Free(ownedData_);
    ownedData_ = nullptr;
    csbData_ = nullptr;
    csbSize_ = 0;
    loadStatus_ = kStatusNone;
}

void CriAuCueSheetLoc::Unload(int32_t* err) {
    Clear(err);
    if (ownedData_ != nullptr) {
        Report("E2006122506A:CSB File is loaded.");
        Fail(err, kCriErrNg);
        return;
    }
    if (useCount_ > 0) {
        criErr_NotifyMessage(kCriErrLevelWarning, "W08051202A:This cue sheet binary is still used.");
        ReleaseCues();
    }
    DestroyTables();
    csbData_ = nullptr;
    csbSize_ = 0;
    loadStatus_ = kStatusNone;
}

// ---- tables ----

bool CriAuCueSheetLoc::BuildTables() {
    if (csbTable_ != nullptr) {
        Report("E2006122507A:CSB tables is already created.");
        return false;
    }
    csbTable_ = criUtfRtv_CreateOnHeap(heap_, kCriHeapFix, csbData_, csbSize_);
    if (csbTable_ == nullptr || !IsStringColumn(csbTable_, 0)) {
        Report("E2006060201A:Failed to create CriAuTblCsb.");
        DestroyTables();
        return false;
    }
    // A sub-table by its row name, with a name index on column 0 when asked; at
    // least `minColumns` columns, the listed ones strings.
    auto open = [this](const char* name, bool indexed, uint32_t minColumns, const char* failure) -> CriUtfRtv* {
        const int32_t row = criUtfRtv_FindRowByString(csbTable_, 0, name);
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        CriUtfRtv* table = nullptr;
        if (ValidRow(csbTable_, row) && DataCell(csbTable_, static_cast<uint32_t>(row), 2, &data, &size)) {
            table = OpenNested(heap_, kCriHeapFix, data, size);
        }
        bool ok = table != nullptr && criUtfRtv_GetNumColumns(table) >= minColumns;
        if (ok && indexed) ok = IsStringColumn(table, 0) && criUtfRtv_CreateIndex(table, 0, 0) != 0;
        if (!ok) {
            criUtfRtv_Destroy(table);
            Report(failure);
            return nullptr;
        }
        return table;
    };
    cueTable_ = open("CUE", true, 3, "E2006060202A:Failed to create CriAuTblCue.");
    if (cueTable_ != nullptr) {
        synthTable_ = open("SYNTH", true, 4, "E2006060203A:Failed to create CriAuTblSyn.");
    }
    if (synthTable_ != nullptr && !CheckSynthNames()) {
        Report("E2006060203A:Failed to create CriAuTblSyn.");
        criUtfRtv_Destroy(synthTable_);
        synthTable_ = nullptr;
    }
    if (synthTable_ != nullptr) {
        soundElementTable_ = open("SOUND_ELEMENT", true, 6, "E2006060204A:Failed to create CriAuTblSdl.");
    }
    if (soundElementTable_ != nullptr) {
        voiceLimitTable_ =
            open("VOICE_LIMIT_GROUP", false, 2, "E2006070301A:Failed to create CriAuTblVoiceLimitGroup.");
    }
    if (voiceLimitTable_ != nullptr) {
        const uint32_t rows = criUtfRtv_GetNumRows(voiceLimitTable_);
        if (rows > 0) {
            voiceLimitGroups_ = static_cast<CriAuVoiceLimitGroupData*>(
                AllocateArray(rows, sizeof(CriAuVoiceLimitGroupData), "AuTblVoiceLimitGroup", 4, kCriHeapFix));
            if (voiceLimitGroups_ == nullptr) {
                criErr_NotifyCode(kCriErrLevelError, "E2006082508", kCriErrFailedToAllocateMemory);
                DestroyTables();
                return false;
            }
            for (uint32_t r = 0; r < rows; ++r) {
                voiceLimitGroups_[r].name = StringCell(voiceLimitTable_, r, 0);
                voiceLimitGroups_[r].limit = static_cast<uint32_t>(IntCell(voiceLimitTable_, r, 1));
            }
        }
    }
    if (voiceLimitTable_ == nullptr || !BuildAisacs()) {
        DestroyTables();
        return false;
    }
    return true;
}

// Names the synth tree copies into 128-byte names: child names (column 3 of
// synths with children) and the control names of the AISAC lists (column 4).
bool CriAuCueSheetLoc::CheckSynthNames() {
    const uint32_t rows = criUtfRtv_GetNumRows(synthTable_);
    for (uint32_t r = 0; r < rows; ++r) {
        if (!LinesFit(StringCell(synthTable_, r, 3), false)) return false;
        if (!LinesFit(StringCell(synthTable_, r, 4), true)) return false;
    }
    return true;
}

bool CriAuCueSheetLoc::BuildAisacs() {
    const int32_t row = criUtfRtv_FindRowByString(csbTable_, 0, "ISAAC");
    if (!ValidRow(csbTable_, row)) return true;  // a sheet without AISACs
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (DataCell(csbTable_, static_cast<uint32_t>(row), 2, &data, &size)) {
        aisacTable_ = OpenNested(heap_, kCriHeapFix, data, size);
    }
    bool ok = aisacTable_ != nullptr && criUtfRtv_GetNumColumns(aisacTable_) >= 4;
    for (uint32_t r = 0; ok && r < criUtfRtv_GetNumRows(aisacTable_); ++r) {
        const char* control = StringCell(aisacTable_, r, 0);
        ok = control == nullptr || std::strlen(control) < kCriAuNameCapacity;
    }
    if (!ok) {
        Report("E2006060205A:Failed to create CriAuTblAisac.");
        return false;
    }
    numAisacs_ = criUtfRtv_GetNumRows(aisacTable_);
    if (numAisacs_ == 0) return true;
    aisacPatterns_ = static_cast<CriAuAisacPatternData*>(
        AllocateArray(numAisacs_, sizeof(CriAuAisacPatternData), "CueSheetAisac", 4, kCriHeapTemp));
    if (aisacPatterns_ == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E2006060206A", kCriErrFailedToAllocateMemory);
        return false;
    }
    std::memset(aisacPatterns_, 0, numAisacs_ * sizeof(CriAuAisacPatternData));
    for (uint32_t r = 0; r < numAisacs_; ++r) {
        if (IntCell(aisacTable_, r, 2) != 0) {
            Report("E2006122508A:Unsupported AISAC type is specified.");
            return false;
        }
        if (!BuildPattern(r, &aisacPatterns_[r])) {
            Report("E2006060206A:Failed to create CriAuAisacPatternStandard.");
            return false;
        }
    }
    return true;
}

bool CriAuCueSheetLoc::BuildPattern(uint32_t row, CriAuAisacPatternData* pattern) {
    pattern->controlName = StringCell(aisacTable_, row, 0);
    pattern->aisacName = StringCell(aisacTable_, row, 1);
    pattern->randomRange = static_cast<float>(IntCell(aisacTable_, row, 4) & 0xFF) / 255.0f;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    CriUtfRtv* graphs = nullptr;
    if (DataCell(aisacTable_, row, 3, &data, &size)) graphs = OpenNested(heap_, kCriHeapTemp, data, size);
    if (graphs == nullptr || criUtfRtv_GetNumColumns(graphs) < 6) {
        criUtfRtv_Destroy(graphs);
        criErr_NotifyCode(kCriErrLevelError, "E2006082510", kCriErrNg);
        return false;
    }
    const uint32_t numGraphs = criUtfRtv_GetNumRows(graphs);
    bool ok = true;
    if (numGraphs > 0) {
        pattern->graphs = static_cast<CriAuAisacGraphData*>(
            AllocateArray(numGraphs, sizeof(CriAuAisacGraphData), "CriAuAisacGraphArray", 4, kCriHeapTemp));
        if (pattern->graphs == nullptr) {
            criErr_NotifyCode(kCriErrLevelError, "E2006082511", kCriErrFailedToAllocateMemory);
            ok = false;
        } else {
            std::memset(pattern->graphs, 0, numGraphs * sizeof(CriAuAisacGraphData));
            pattern->numGraphs = numGraphs;
        }
    }
    for (uint32_t g = 0; ok && g < numGraphs; ++g) {
        CriAuAisacGraphData& graph = pattern->graphs[g];
        graph.graphType = static_cast<uint32_t>(IntCell(graphs, g, 0) & 0xFF);
        const float xMax = criUtfRtv_GetFloat32(graphs, g, 1);
        const float xMin = criUtfRtv_GetFloat32(graphs, g, 2);
        const float yMax = criUtfRtv_GetFloat32(graphs, g, 3);
        const float yMin = criUtfRtv_GetFloat32(graphs, g, 4);
        CriUtfRtv* points = nullptr;
        if (DataCell(graphs, g, 5, &data, &size)) points = OpenNested(heap_, kCriHeapTemp, data, size);
        if (points == nullptr || criUtfRtv_GetNumColumns(points) < 2) {
            criUtfRtv_Destroy(points);
            criErr_NotifyCode(kCriErrLevelError, "E2006082515", kCriErrNg);
            ok = false;
            break;
        }
        const uint32_t numPoints = criUtfRtv_GetNumRows(points);
        if (numPoints > 0) {
            graph.points = static_cast<CriAuAisacPoint*>(
                AllocateArray(numPoints, sizeof(CriAuAisacPoint), "CriAuAisacPointArray", 4, kCriHeapTemp));
            if (graph.points == nullptr) {
                criErr_NotifyCode(kCriErrLevelError, "E2006082516", kCriErrFailedToAllocateMemory);
                ok = false;
            } else {
                graph.numPoints = numPoints;
                for (uint32_t p = 0; p < numPoints; ++p) {
                    const float x = static_cast<float>(IntCell(points, p, 0) & 0xFFFF);
                    const float y = static_cast<float>(IntCell(points, p, 1) & 0xFFFF);
                    graph.points[p].x = xMin + (xMax - xMin) * x / 10000.0f;
                    graph.points[p].y = yMin + (yMax - yMin) * y / 10000.0f;
                }
            }
        }
        criUtfRtv_Destroy(points);
    }
    criUtfRtv_Destroy(graphs);
    return ok;
}

void CriAuCueSheetLoc::DestroyTables() {
    if (aisacUseCount_ > 0) {
        criErr_NotifyMessage(kCriErrLevelWarning, "W2009032401A:The AISAC included in this cuesheet is still used.");
        if (g_releaseAisacs != nullptr) g_releaseAisacs(this);
    }
    if (aisacPatterns_ != nullptr) {
        for (uint32_t i = 0; i < numAisacs_; ++i) {
            CriAuAisacPatternData& pattern = aisacPatterns_[i];
            for (uint32_t g = 0; g < pattern.numGraphs; ++g) Free(pattern.graphs[g].points);
            Free(pattern.graphs);
        }
        Free(aisacPatterns_);
        aisacPatterns_ = nullptr;
    }
    numAisacs_ = 0;
    Free(voiceLimitGroups_);
    voiceLimitGroups_ = nullptr;
    CriUtfRtv** tables[] = {&aisacTable_, &voiceLimitTable_, &soundElementTable_, &synthTable_, &cueTable_, &csbTable_};
    for (CriUtfRtv** table : tables) {
        criUtfRtv_Destroy(*table);
        *table = nullptr;
    }
}

// ---- path and binder ----

void CriAuCueSheetLoc::SetFsManagerAndPath(void* fsManager, const char* path, int32_t* err) {
    Clear(err);
    if (path != nullptr && std::strlen(path) >= sizeof path_) {
        Report("E2007020600A:Specified path is too long.");
        Fail(err, kCriErrNg);
        return;
    }
    criCrw_Strcpy(path_, sizeof path_, path != nullptr ? path : "");
    fsManager_ = fsManager;
    binder_ = nullptr;
}

void* CriAuCueSheetLoc::GetFsManagerAndPath(const char** pathOut, int32_t* err) {
    Clear(err);
    if (pathOut != nullptr) *pathOut = path_;
    return fsManager_;
}

void CriAuCueSheetLoc::SetBinderAndPath(void* binder, const char* path, int32_t* err) {
    Clear(err);
    if (path != nullptr && std::strlen(path) >= sizeof path_) {
        Report("E2007020600A:Specified path is too long.");
        Fail(err, kCriErrNg);
        return;
    }
    criCrw_Strcpy(path_, sizeof path_, path != nullptr ? path : "");
    binder_ = binder;
}

void* CriAuCueSheetLoc::GetBinderAndPath(const char** pathOut, int32_t* err) {
    Clear(err);
    if (pathOut != nullptr) *pathOut = path_;
    return binder_;
}

// ---- cues ----

int32_t CriAuCueSheetLoc::FindCueRow(const char* name) {
    if (cueTable_ == nullptr || name == nullptr) return -1;
    const int32_t row = criUtfRtv_FindRowByString(cueTable_, 0, name);
    return ValidRow(cueTable_, row) ? row : -1;
}

bool CriAuCueSheetLoc::ReadCue(uint32_t row, CriAuCueRow* out) {
    if (cueTable_ == nullptr || row >= criUtfRtv_GetNumRows(cueTable_)) return false;
    out->name = StringCell(cueTable_, row, 0);
    const uint32_t columns = criUtfRtv_GetNumColumns(cueTable_);
    const uint8_t idType = cueTable_->columns[1].type;
    out->id = idType <= kCriUtfSint32 ? criUtfRtv_GetUint32(cueTable_, row, 1) : 0;
    out->synthName = StringCell(cueTable_, row, 2);
    out->userText = columns >= 4 ? StringCell(cueTable_, row, 3) : nullptr;
    out->flags = columns >= 5 ? static_cast<uint8_t>(IntCell(cueTable_, row, 4)) : 0;
    return true;
}

uint32_t CriAuCueSheetLoc::GetNumCues(int32_t* err) {
    Clear(err);
    return cueTable_ != nullptr ? criUtfRtv_GetNumRows(cueTable_) : 0;
}

int32_t CriAuCueSheetLoc::GetCueByName(const char* name, CriAuCueRow* out, int32_t* err) {
    Clear(err);
    const int32_t row = FindCueRow(name);
    if (row < 0 || !ReadCue(static_cast<uint32_t>(row), out)) {
        ReportText("E2006060500A:Can not find specified cue. (Name:%s)", name);
        Fail(err, kCriErrNg);
        return 0;
    }
    return 1;
}

int32_t CriAuCueSheetLoc::GetCueByNumber(uint32_t number, CriAuCueRow* out, int32_t* err) {
    Clear(err);
    if (cueTable_ == nullptr) {
        ReportNumber("E2006060502A:Can not find specified cue. (NO.:%d)", static_cast<int32_t>(number));
        Fail(err, kCriErrNg);
        return 0;
    }
    if (!ReadCue(number, out)) {
        ReportNumber("E2006060503A:Can not find specified cue. (NO.:%d)", static_cast<int32_t>(number));
        Fail(err, kCriErrNg);
        return 0;
    }
    return 1;
}

int32_t CriAuCueSheetLoc::GetCueById(uint32_t id, CriAuCueRow* out, int32_t* err) {
    Clear(err);
    const int32_t row = cueTable_ != nullptr ? criUtfRtv_FindRowByUint32(cueTable_, 1, id) : -1;
    if (!ValidRow(cueTable_, row) || !ReadCue(static_cast<uint32_t>(row), out)) {
        ReportNumber("E2006060504A:Can not find specified cue. (ID:%d)", static_cast<int32_t>(id));
        Fail(err, kCriErrNg);
        return 0;
    }
    return 1;
}

const char* CriAuCueSheetLoc::GetCueNameByNumber(uint32_t number, int32_t* err) {
    CriAuCueRow cue;
    return GetCueByNumber(number, &cue, err) ? cue.name : nullptr;
}
uint32_t CriAuCueSheetLoc::GetCueIdByName(const char* name, int32_t* err) {
    CriAuCueRow cue;
    return GetCueByName(name, &cue, err) ? cue.id : 0;
}
uint32_t CriAuCueSheetLoc::GetCueIdByNumber(uint32_t number, int32_t* err) {
    CriAuCueRow cue;
    return GetCueByNumber(number, &cue, err) ? cue.id : 0;
}
const char* CriAuCueSheetLoc::GetCueNameById(uint32_t id, int32_t* err) {
    CriAuCueRow cue;
    return GetCueById(id, &cue, err) ? cue.name : nullptr;
}
const char* CriAuCueSheetLoc::GetCueUserTextByName(const char* name, int32_t* err) {
    CriAuCueRow cue;
    return GetCueByName(name, &cue, err) ? cue.userText : nullptr;
}
const char* CriAuCueSheetLoc::GetCueUserTextById(uint32_t id, int32_t* err) {
    CriAuCueRow cue;
    return GetCueById(id, &cue, err) ? cue.userText : nullptr;
}
int32_t CriAuCueSheetLoc::GetCueFlagByName(const char* name, int32_t* err) {
    CriAuCueRow cue;
    return GetCueByName(name, &cue, err) ? cue.flags & 1 : 0;
}
int32_t CriAuCueSheetLoc::GetCueFlagById(uint32_t id, int32_t* err) {
    CriAuCueRow cue;
    return GetCueById(id, &cue, err) ? cue.flags & 1 : 0;
}

// ---- AISACs ----

uint32_t CriAuCueSheetLoc::GetNumAisacs(int32_t* err) {
    Clear(err);
    return numAisacs_;
}

const char* CriAuCueSheetLoc::GetAisacControlName(uint32_t index, int32_t* err) {
    Clear(err);
    if (index >= numAisacs_ || aisacPatterns_ == nullptr) {
        ReportNumber("E2006060506A:Can not find specified AISAC. (NO.:%d)", static_cast<int32_t>(index));
        Fail(err, kCriErrNg);
        return nullptr;
    }
    return aisacPatterns_[index].controlName;
}

const char* CriAuCueSheetLoc::GetAisacName(uint32_t index, int32_t* err) {
    Clear(err);
    if (index >= numAisacs_ || aisacPatterns_ == nullptr) {
        ReportNumber("E2006060506A:Can not find specified AISAC. (NO.:%d)", static_cast<int32_t>(index));
        Fail(err, kCriErrNg);
        return nullptr;
    }
    return aisacPatterns_[index].aisacName;
}

void CriAuCueSheetLoc::GetAisacRange(uint32_t index, float* maxOut, float* minOut, int32_t* err) {
    Clear(err);
    if (index >= numAisacs_ || aisacPatterns_ == nullptr) {
        ReportNumber("E2006060506A:Can not find specified AISAC. (NO.:%d)", static_cast<int32_t>(index));
        Fail(err, kCriErrNg);
        return;
    }
    const CriAuAisacPatternData& pattern = aisacPatterns_[index];
    bool any = false;
    float high = 0.0f, low = 0.0f;
    for (uint32_t g = 0; g < pattern.numGraphs; ++g) {
        const CriAuAisacGraphData& graph = pattern.graphs[g];
        if (graph.numPoints == 0) continue;
        const float last = graph.points[graph.numPoints - 1].x;
        const float first = graph.points[0].x;
        if (!any || last > high) high = last;
        if (!any || first < low) low = first;
        any = true;
    }
    if (maxOut != nullptr) *maxOut = high;
    if (minOut != nullptr) *minOut = low;
}

void* CriAuCueSheetLoc::FindAisac(const char* name) {
    if (name == nullptr || aisacPatterns_ == nullptr) return nullptr;
    // "control:aisac" names the AISAC after the colons; a bare name is the AISAC's.
    const char* aisacName = name;
    if (const char* colon = std::strchr(name, ':')) {
        while (*colon == ':') ++colon;
        aisacName = colon;
    }
    for (uint32_t i = 0; i < numAisacs_; ++i) {
        const char* candidate = aisacPatterns_[i].aisacName;
        if (candidate != nullptr && std::strcmp(candidate, aisacName) == 0) return &aisacPatterns_[i];
    }
    return nullptr;
}

int32_t CriAuCueSheetLoc::CollectAisacControlNamesOfCue(uint32_t number, CriAuAisacControlName* names,
                                                        uint32_t capacity, int32_t* err) {
    if (names == nullptr) capacity = 0;
    CriAuCueRow cue;
    if (!GetCueByNumber(number, &cue, err)) return 0;
    const int32_t synth = GetSynthIndexByName(cue.synthName, err);
    if (synth < 0) return 0;
    return CollectFromSynth(synth, names, capacity, 0, 0, err);
}

int32_t CriAuCueSheetLoc::CollectAisacControlNamesOfSynth(const char* synthName, CriAuAisacControlName* names,
                                                          uint32_t capacity, int32_t count, int32_t* err) {
    Clear(err);
    if (names == nullptr) capacity = 0;
    if (count < 0 || static_cast<uint32_t>(count) > capacity) {
        criErr_NotifyCode(kCriErrLevelError, "E2006060510A", kCriErrInvalidParameter);
        Fail(err, kCriErrNg);
        return count < 0 ? 0 : count;
    }
    const int32_t synth = GetSynthIndexByName(synthName, err);
    if (synth < 0) return count;
    return CollectFromSynth(synth, names, capacity, count, 0, err);
}

int32_t CriAuCueSheetLoc::CollectFromSynth(int32_t synth, CriAuAisacControlName* names, uint32_t capacity,
                                           int32_t count, int32_t depth, int32_t* err) {
    if (depth > kMaxSynthDepth) {
        ReportNumber("E2007121400A:Can not find specified Synth. (index:%d)", synth);
        Fail(err, kCriErrNg);
        return count;
    }
    const uint32_t row = static_cast<uint32_t>(synth);
    const char* list = StringCell(synthTable_, row, 4);
    const int32_t lines = criAuNameList_Count(list);
    for (int32_t i = 0; i < lines; ++i) {
        char line[kCriAuNameCapacity * 2];
        char control[kCriAuNameCapacity];
        char rest[kCriAuNameCapacity];
        criAuNameList_Get(list, i, line, sizeof line);
        criAuName_Split(line, control, sizeof control, rest, sizeof rest);
        bool present = false;
        for (int32_t k = 0; k < count && !present; ++k) present = std::strcmp(names[k], control) == 0;
        if (present) continue;
        if (static_cast<uint32_t>(count) >= capacity) {
            ReportNumber("E2006060511A:Too many AISAC control names. (capacity:%d)", static_cast<int32_t>(capacity));
            Fail(err, kCriErrNg);
            return count;
        }
        criCrw_Strcpy(names[count], kCriAuNameCapacity, control);
        ++count;
    }
    if (IntCell(synthTable_, row, 1) == 1) {
        const int32_t children = CountNewlines(StringCell(synthTable_, row, 3));
        for (int32_t c = 0; c < children; ++c) {
            const int32_t child = GetChildSynthIndex(synth, c, err);
            if (child < 0) return count;
            count = CollectFromSynth(child, names, capacity, count, depth + 1, err);
            if (err != nullptr && *err != 0) return count;
        }
    }
    return count;
}

// ---- synths ----

int32_t CriAuCueSheetLoc::FindSynthRow(const char* name) {
    if (synthTable_ == nullptr || name == nullptr) return -1;
    const int32_t row = criUtfRtv_FindRowByString(synthTable_, 0, name);
    return ValidRow(synthTable_, row) ? row : -1;
}

int32_t CriAuCueSheetLoc::GetSynthIndexByName(const char* name, int32_t* err) {
    Clear(err);
    const int32_t row = FindSynthRow(name);
    if (row < 0) {
        ReportText("E2006060509A:Can not find specified Synth. (Name:%s)", name);
        Fail(err, kCriErrNg);
    }
    return row;
}

int32_t CriAuCueSheetLoc::GetSynthIndexOfCue(const char* name, int32_t* err) {
    CriAuCueRow cue;
    if (!GetCueByName(name, &cue, err)) return -1;
    return GetSynthIndexByName(cue.synthName, err);
}

const char* CriAuCueSheetLoc::GetSynthNameOfCue(const char* name, int32_t* err) {
    CriAuCueRow cue;
    return GetCueByName(name, &cue, err) ? cue.synthName : nullptr;
}

namespace {
bool BadSynthIndex(const CriUtfRtv* table, int32_t index, int32_t* err) {
    if (ValidRow(table, index)) return false;
    ReportNumber("E2007121400A:Can not find specified Synth. (index:%d)", index);
    Fail(err, kCriErrNg);
    return true;
}
}  // namespace

int32_t CriAuCueSheetLoc::IsSynthWithChildren(int32_t index, int32_t* err) {
    Clear(err);
    if (BadSynthIndex(synthTable_, index, err)) return 0;
    const int64_t type = IntCell(synthTable_, static_cast<uint32_t>(index), 1);
    if (type == 0 || type == 1) return static_cast<int32_t>(type);
    Report("E06082800:Invalid synth type is specified.");
    Fail(err, kCriErrNg);
    return 0;
}

int32_t CriAuCueSheetLoc::GetNumChildSynths(int32_t index, int32_t* err) {
    Clear(err);
    if (BadSynthIndex(synthTable_, index, err)) return 0;
    return CountNewlines(StringCell(synthTable_, static_cast<uint32_t>(index), 3));
}

int32_t CriAuCueSheetLoc::GetChildSynthIndex(int32_t index, int32_t child, int32_t* err) {
    Clear(err);
    if (BadSynthIndex(synthTable_, index, err)) return -1;
    const char* names = StringCell(synthTable_, static_cast<uint32_t>(index), 3);
    char name[kCriAuNameCapacity];
    if (child < 0 || child >= CountNewlines(names) || !criAuNameList_Get(names, child, name, sizeof name)) {
        criErr_Notify2(kCriErrLevelError, "E2007120300A:Specified synth:index(%d) has not child synth of index %d.",
                       static_cast<uintptr_t>(index), static_cast<uintptr_t>(child));
        Fail(err, kCriErrNg);
        return -1;
    }
    return GetSynthIndexByName(name, err);
}

float CriAuCueSheetLoc::GetSynthVolume(int32_t index, int32_t* err) {
    Clear(err);
    if (BadSynthIndex(synthTable_, index, err)) return 0.0f;
    return static_cast<float>(static_cast<int16_t>(IntCell(synthTable_, static_cast<uint32_t>(index), 5))) / 1000.0f;
}

float CriAuCueSheetLoc::GetSynthPitch(int32_t index, int32_t* err) {
    Clear(err);
    if (BadSynthIndex(synthTable_, index, err)) return 0.0f;
    return static_cast<float>(static_cast<int16_t>(IntCell(synthTable_, static_cast<uint32_t>(index), 6)));
}

bool CriAuCueSheetLoc::FillSoundElement(uint32_t row, CriAuSoundElementInfo* out) {
    const CriUtfRtv* t = soundElementTable_;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!DataCell(t, row, 1, &data, &size)) {
        data = nullptr;
        size = 0;
    }
    out->data = size != 0 ? data : nullptr;
    out->size = size;
    out->format = static_cast<uint32_t>(IntCell(t, row, 2) & 0xFF);
    out->channels = static_cast<uint32_t>(IntCell(t, row, 3) & 0xFF);
    out->streamed = IntCell(t, row, 4) == 1 ? 1u : 0u;
    out->rate = static_cast<uint32_t>(IntCell(t, row, 5));
    out->samples = static_cast<uint32_t>(IntCell(t, row, 6, 0));
    return true;
}

uint32_t CriAuCueSheetLoc::GetSoundElementInfoOfSynth(int32_t index, CriAuSoundElementInfo* infoOut, int32_t* err) {
    Clear(err);
    CriAuSoundElementInfo info{};
    uint32_t samples = 0;
    if (BadSynthIndex(synthTable_, index, err)) {
        // nothing found: zeros
    } else if (IntCell(synthTable_, static_cast<uint32_t>(index), 1) == 0) {
        const char* name = StringCell(synthTable_, static_cast<uint32_t>(index), 3);
        const int32_t row = soundElementTable_ != nullptr && name != nullptr
                                ? criUtfRtv_FindRowByString(soundElementTable_, 0, name)
                                : -1;
        if (ValidRow(soundElementTable_, row)) {
            FillSoundElement(static_cast<uint32_t>(row), &info);
            samples = info.samples;
        } else {
            ReportText("E07121000:Can't find Sound Element '%s'", name);
            Fail(err, kCriErrNg);
        }
    }
    if (infoOut != nullptr) *infoOut = info;
    return samples;
}

int32_t CriAuCueSheetLoc::MaxVoices(int32_t synth, int32_t depth, int32_t* err) {
    if (depth > kMaxSynthDepth) {
        ReportNumber("E2007121400A:Can not find specified Synth. (index:%d)", synth);
        Fail(err, kCriErrNg);
        return 0;
    }
    const uint32_t row = static_cast<uint32_t>(synth);
    const int64_t type = IntCell(synthTable_, row, 1);
    if (type == 0) return 1;
    if (type != 1) {
        Report("E06082800:Invalid synth type is specified.");
        Fail(err, kCriErrNg);
        return 0;
    }
    const int64_t mode = IntCell(synthTable_, row, 2);
    const int32_t children = CountNewlines(StringCell(synthTable_, row, 3));
    int32_t sum = 0, most = 0;
    for (int32_t c = 0; c < children; ++c) {
        const int32_t child = GetChildSynthIndex(synth, c, err);
        if (child < 0) return 0;
        const int32_t voices = MaxVoices(child, depth + 1, err);
        if (err != nullptr && *err != 0) return 0;
        sum += voices;
        if (voices > most) most = voices;
    }
    if (mode == 0) return sum;
    if (mode == 1 || mode == 2) return most;
    return 0;
}

int32_t CriAuCueSheetLoc::GetMaxVoicesOfCue(const char* name, int32_t* err) {
    const int32_t synth = GetSynthIndexOfCue(name, err);
    if (synth < 0) return 0;
    return MaxVoices(synth, 0, err);
}

uint32_t CriAuCueSheetLoc::GetVoiceLimitOfGroup(const char* name) {
    if (name == nullptr) return 0xFFFF;
    if (voiceLimitTable_ == nullptr) {
        ReportText("E2006073101A:No Voice Limit Group. (name:%s)", name);
        return 0;
    }
    const auto* group = static_cast<const CriAuVoiceLimitGroupData*>(FindVoiceLimitGroup(name));
    return group != nullptr ? group->limit : 0;
}

void* CriAuCueSheetLoc::FindVoiceLimitGroup(const char* name) {
    if (name == nullptr) return nullptr;
    if (voiceLimitTable_ == nullptr) {
        ReportText("E2006073101A:No Voice Limit Group. (name:%s)", name);
        return nullptr;
    }
    const uint32_t rows = criUtfRtv_GetNumRows(voiceLimitTable_);
    for (uint32_t r = 0; r < rows; ++r) {
        const char* candidate = voiceLimitGroups_[r].name;
        if (candidate != nullptr && std::strcmp(candidate, name) == 0) return &voiceLimitGroups_[r];
    }
    return nullptr;
}

// The synth row record: see the column table of the synth rows. Columns past the
// table's end take the short layout's values.
void CriAuCueSheetLoc::ReadSynthRow(uint32_t row, CriAuSynthRow* out) {
    const CriUtfRtv* t = synthTable_;
    const uint32_t columns = criUtfRtv_GetNumColumns(t);
    const bool extended = columns > 52;
    auto u16 = [&](uint32_t c, int64_t fallback) { return static_cast<float>(IntCell(t, row, c, fallback) & 0xFFFF); };
    auto s16 = [&](uint32_t c) { return static_cast<float>(static_cast<int16_t>(IntCell(t, row, c))); };
    auto ext = [&](uint32_t c) { return extended && c < columns; };

    criAuSynthRow_Clear(out);
    CriAuWord* w = out->w;
    w[0].u = row;
    w[1].u = static_cast<uint32_t>(IntCell(t, row, 1) & 0xFF);
    w[2].u = static_cast<uint32_t>(IntCell(t, row, 2) & 0xFF);
    w[3].s = StringCell(t, row, 3);
    w[4].s = StringCell(t, row, 4);
    w[5].f = s16(5) / 1000.0f;
    w[6].f = s16(6);
    w[7].f = static_cast<float>(IntCell(t, row, 7));
    for (uint32_t i = 0; i < 5; ++i) w[8 + i].f = u16(9 + i, 0);
    w[13].f = u16(14, 0) / 1000.0f;

    // Second filter group (0, 0, 0, 0, 1.0, 0, 0, 2) unless given.
    w[14].u = ext(74) ? static_cast<uint32_t>(IntCell(t, row, 74) & 0xFF) : 0;
    w[15].f = ext(75) ? u16(75, 0) / 1000.0f : 0.0f;
    w[16].f = ext(76) ? u16(76, 0) / 1000.0f : 0.0f;
    w[17].f = 0.0f;
    w[18].f = 1.0f;
    w[19].f = ext(77) ? u16(77, 0) / 1000.0f : 0.0f;
    w[20].f = ext(78) ? u16(78, 0) / 1000.0f : 0.0f;
    w[21].u = 2;

    // Band-pass group (5, low, scale, high, scale, 0, 1.0, last word).
    const int64_t c16 = IntCell(t, row, 16) & 0xFFFF;
    const int64_t c17 = IntCell(t, row, 17) & 0xFFFF;
    float low = 0.0f, lowScale = 1.0f, high = 1.0f, highScale = 1.0f;
    if (extended) {
        if (c16 == 0 && c17 == 0) {
            if (ext(80)) low = u16(80, 0) / 1000.0f;
            if (ext(81)) lowScale = u16(81, 0) / 1000.0f;
            if (ext(82)) high = u16(82, 0) / 1000.0f;
            if (ext(83)) highScale = u16(83, 0) / 1000.0f;
        } else {
            low = criAuCutoff_ToNormalized(static_cast<float>(c16) / 1000.0f);
            high = criAuCutoff_ToNormalized(static_cast<float>(c17) / 1000.0f);
        }
    } else if (c16 != c17) {
        low = criAuCutoff_ToNormalized(static_cast<float>(c16));
        high = criAuCutoff_ToNormalized(static_cast<float>(c17));
    }
    w[22].u = 5;
    w[23].f = low;
    w[24].f = lowScale;
    w[25].f = high;
    w[26].f = highScale;
    w[27].f = 0.0f;
    w[28].f = 1.0f;
    w[29].u = ext(19) ? static_cast<uint32_t>(IntCell(t, row, 19) & 0xFF) : 2;

    w[30].u = static_cast<uint32_t>(IntCell(t, row, 48) & 0xFF);
    w[31].s = StringCell(t, row, 47);
    w[32].i = static_cast<int32_t>(IntCell(t, row, 49) & 0xFF);
    w[33].u = static_cast<uint32_t>(IntCell(t, row, 50) & 0xFFFF);
    w[34].i = static_cast<int8_t>(IntCell(t, row, 51));
    w[35].u = GetVoiceLimitOfGroup(w[31].s);
    for (uint32_t k = 0; k < 8; ++k) {
        w[36 + k].f = u16(22 + k, 0) / 255.0f;
        w[44 + k].f = ext(58 + k) ? u16(58 + k, 0) / 255.0f : 1.0f;
        w[54 + k].f = u16(31 + k, 0) / 255.0f;
        w[62 + k].f = ext(66 + k) ? u16(66 + k, 0) / 255.0f : 1.0f;
        w[71 + k].i = static_cast<int32_t>(IntCell(t, row, 39 + k));
    }
    w[52].s = StringCell(t, row, 20);
    w[53].s = StringCell(t, row, 21);
    w[70].s = StringCell(t, row, 30);
    // 3-D pan: level and scale, angle (degrees) and scale, spread and scale.
    w[79].f = ext(52) ? s16(52) / 1000.0f : 0.0f;
    w[80].f = ext(53) ? s16(53) / 1000.0f : 0.0f;
    w[81].f = ext(54) ? s16(54) : 0.0f;
    w[82].f = ext(55) ? s16(55) / 1000.0f : 0.0f;
    w[83].f = ext(56) ? s16(56) / 1000.0f : 0.0f;
    w[84].f = ext(57) ? s16(57) / 1000.0f : 0.0f;
    out->probability = columns > 84 ? static_cast<uint8_t>(IntCell(t, row, 84)) : 100;
    out->selectionLimit = columns > 85 ? static_cast<uint8_t>(IntCell(t, row, 85)) : 0;
    out->shuffleRepeat = columns > 86 ? static_cast<uint8_t>(IntCell(t, row, 86)) : 1;
}

int32_t CriAuCueSheetLoc::GetSynthRow(int32_t index, CriAuSynthRow* out, int32_t* err) {
    Clear(err);
    if (BadSynthIndex(synthTable_, index, err)) return 0;
    ReadSynthRow(static_cast<uint32_t>(index), out);
    return 1;
}

int32_t CriAuCueSheetLoc::FindSynth(const char* name, CriAuSynthRow* out) {
    if (synthTable_ == nullptr) {
        ReportText("E2006060509A:Can not find specified Synth. (Name:%s)", name);
        return 0;
    }
    const int32_t row = FindSynthRow(name);
    if (row < 0) return 0;
    ReadSynthRow(static_cast<uint32_t>(row), out);
    return 1;
}

int32_t CriAuCueSheetLoc::FindSoundElement(const char* name, CriAuSoundElementInfo* out) {
    const int32_t row =
        soundElementTable_ != nullptr && name != nullptr ? criUtfRtv_FindRowByString(soundElementTable_, 0, name) : -1;
    if (!ValidRow(soundElementTable_, row)) {
        ReportText("E2006060507A:Can not find specified Sound Element. (Name:%s)", name);
        return 0;
    }
    return FillSoundElement(static_cast<uint32_t>(row), out) ? 1 : 0;
}
