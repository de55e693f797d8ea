#include "cri/audio/au_aisac.h"

#include <cmath>
#include <cstring>
#include <new>

#include "cri/base/cri_error.h"
#include "cri/base/cri_utf.h"
#include "platform/crt.h"

namespace {

bool SameName(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

// Allocation class 2 (the engine's second routine) where the tables ask for it.
void* Alloc(CriHeap heap, int32_t size, const char* tag, int32_t allocationClass) {
    return criHeapIf_Alloc(heap, size, tag, 4, allocationClass);
}

}  // namespace

// ---- graphs ----

float CriAuAisacGraph::Evaluate(float x) const {
    if (numPoints == 0 || points == nullptr) return 0.0f;
    if (x <= points[0].x) return points[0].y;
    if (x >= points[numPoints - 1].x) return points[numPoints - 1].y;
    for (uint32_t i = 1; i < numPoints; ++i) {
        if (x <= points[i].x) {
            const CriAuAisacPoint& a = points[i - 1];
            const CriAuAisacPoint& b = points[i];
            if (b.x == a.x) return b.y;
            return a.y + (x - a.x) / (b.x - a.x) * (b.y - a.y);
        }
    }
    return points[numPoints - 1].y;
}

// ---- patterns ----

CriAuAisacPatternStandard* CriAuAisacPatternStandard::Create(CriHeap heap, const char* controlName,
                                                             const char* aisacName, uint8_t randomRange,
                                                             const void* graphTable, uint32_t graphTableSize) {
    void* p = Alloc(heap, sizeof(CriAuAisacPatternStandard), "AuAisacPtnStd", 2);
    if (p == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E2006082509", kCriErrFailedToAllocateMemory);
        return nullptr;
    }
    auto* pattern = new (p) CriAuAisacPatternStandard();
    pattern->heap_ = heap;
    pattern->controlName_ = controlName;
    pattern->aisacName_ = aisacName;
    pattern->randomRange_ = static_cast<float>(randomRange) / 255.0f;
    if (!pattern->Build(graphTable, graphTableSize)) {
        pattern->Destroy();
        return nullptr;
    }
    return pattern;
}

void CriAuAisacPatternStandard::Destroy() {
    Finalize();
    CriHeap heap = heap_;
    this->~CriAuAisacPatternStandard();
    criHeapIf_Free(heap, this);
}

void CriAuAisacPatternStandard::Finalize() {
    if (graphs_ != nullptr) {
        for (uint32_t i = 0; i < numGraphs_; ++i) {
            if (graphs_[i].points != nullptr) criHeapIf_Free(heap_, graphs_[i].points);
        }
        criHeapIf_Free(heap_, graphs_);
    }
    graphs_ = nullptr;
    numGraphs_ = 0;
}

bool CriAuAisacPatternStandard::Build(const void* graphTable, uint32_t graphTableSize) {
    if (graphTable == nullptr || graphTableSize == 0) return true;  // a pattern without graphs
    CriUtfRtv* table = criUtfRtv_CreateOnHeap(heap_, 1, graphTable, graphTableSize);
    if (table == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E2006082510", kCriErrFailedToAllocateMemory);
        return false;
    }
    const uint32_t rows = criUtfRtv_GetNumRows(table);
    if (rows == 0) {
        criUtfRtv_Destroy(table);
        return true;
    }
    graphs_ = static_cast<CriAuAisacGraph*>(
        Alloc(heap_, static_cast<int32_t>(sizeof(CriAuAisacGraph) * rows), "CriAuAisacGraphArray", 2));
    if (graphs_ == nullptr) {
        criUtfRtv_Destroy(table);
        criErr_NotifyCode(kCriErrLevelError, "E2006082511", kCriErrFailedToAllocateMemory);
        return false;
    }
    for (uint32_t i = 0; i < rows; ++i) new (&graphs_[i]) CriAuAisacGraph();
    numGraphs_ = rows;
    const auto* begin = static_cast<const uint8_t*>(graphTable);
    for (uint32_t i = 0; i < rows; ++i) {
        if (!BuildGraph(&graphs_[i], table, i, begin, begin + graphTableSize)) {
            criErr_NotifyCode(kCriErrLevelError, "E2006082513", -1);
            criUtfRtv_Destroy(table);
            Finalize();
            return false;
        }
    }
    criUtfRtv_Destroy(table);
    return true;
}

// Columns: 0 graph type, 1 x maximum, 2 x minimum, 3 y maximum, 4 y minimum, 5 the
// points (a nested table of {x, y} in 1/10,000 of the ranges).
bool CriAuAisacPatternStandard::BuildGraph(CriAuAisacGraph* graph, const CriUtfRtv* table, uint32_t row,
                                           const uint8_t* begin, const uint8_t* end) {
    graph->graphType = criUtfRtv_GetUint8(table, row, 0);
    const float xMax = criUtfRtv_GetFloat32(table, row, 1);
    const float xMin = criUtfRtv_GetFloat32(table, row, 2);
    const float yMax = criUtfRtv_GetFloat32(table, row, 3);
    const float yMin = criUtfRtv_GetFloat32(table, row, 4);
    CriUtfRtvValue cell{};
    if (criUtfRtv_GetValue(table, row, 5, &cell) == 0 || cell.type != kCriUtfVLData) return false;
    // The point table must lie inside the graph table it came from.
    if (cell.vl.data == nullptr || cell.vl.size == 0 || cell.vl.data < begin || cell.vl.data > end ||
        cell.vl.size > static_cast<uint32_t>(end - cell.vl.data)) {
        criErr_NotifyCode(kCriErrLevelError, "E2006082515", -1);
        return false;
    }
    CriUtfRtv* pts = criUtfRtv_CreateOnHeap(heap_, 1, cell.vl.data, cell.vl.size);
    if (pts == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E2006082515", kCriErrFailedToAllocateMemory);
        return false;
    }
    const uint32_t n = criUtfRtv_GetNumRows(pts);
    if (n > 0) {
        graph->points = static_cast<CriAuAisacPoint*>(
            Alloc(heap_, static_cast<int32_t>(sizeof(CriAuAisacPoint) * n), "CriAuAisacPointArray", 2));
        if (graph->points == nullptr) {
            criUtfRtv_Destroy(pts);
            criErr_NotifyCode(kCriErrLevelError, "E2006082516", kCriErrFailedToAllocateMemory);
            return false;
        }
        for (uint32_t i = 0; i < n; ++i) {
            const float x = criUtfRtv_GetUint16(pts, i, 0);
            const float y = criUtfRtv_GetUint16(pts, i, 1);
            graph->points[i].x = xMin + (xMax - xMin) * x / 10000.0f;
            graph->points[i].y = yMin + (yMax - yMin) * y / 10000.0f;
        }
    }
    graph->numPoints = n;
    criUtfRtv_Destroy(pts);
    return true;
}

float CriAuAisacPatternStandard::GetGraphValue(float x, uint32_t graphType) const {
    for (uint32_t i = 0; i < numGraphs_; ++i) {
        if (graphs_[i].graphType == graphType) return graphs_[i].Evaluate(x);
    }
    return graphType == kCriAuGraphVolume ? 1.0f : 0.0f;
}

void CriAuAisacPatternStandard::Apply(CriAuParameterBlock* block, float value, int32_t changed) const {
    CriAuWord* w = block->w;
    float sends[8] = {};
    bool anySend = false;
    for (uint32_t i = 0; i < numGraphs_; ++i) {
        const uint32_t type = graphs_[i].graphType;
        const float g = graphs_[i].Evaluate(value);
        if (type == kCriAuGraphVolume) {
            w[kCriAuPbVolumeScale].f *= g;
        } else if (type == kCriAuGraphPitch) {
            w[kCriAuPbPitch].f += g * w[kCriAuPbPitchScale].f;
        } else if (type == kCriAuGraphPreDelay) {
            w[kCriAuPbPreDelay].f += g * w[kCriAuPbPreDelayScale].f;
        } else if (type == kCriAuGraphBandPassLow) {
            w[kCriAuPbBandPassLow].f += g * w[kCriAuPbBandPassLow + 1].f;
        } else if (type == kCriAuGraphBandPassHigh) {
            const float high = w[kCriAuPbBandPassHigh].f;
            w[kCriAuPbBandPassHigh].f = 1.0f - ((1.0f - g) * w[kCriAuPbBandPassHigh + 1].f + (1.0f - high));
        } else if (type >= kCriAuGraphSendLevel0 && type < kCriAuGraphSendLevel0 + 8) {
            sends[type - kCriAuGraphSendLevel0] = g;
            anySend = true;
        } else if (type >= kCriAuGraphBusSend0 && type < kCriAuGraphBusSend0 + 8) {
            const uint32_t k = type - kCriAuGraphBusSend0;
            w[kCriAuPbBusSends + k].f += g * w[kCriAuPbBusSendScales + k].f;
        } else if (type == kCriAuGraphPanAngle) {
            w[kCriAuPbPan3dAngle].f += g * w[kCriAuPbPan3dAngle + 1].f;
        } else if (type == kCriAuGraphPanSpread) {
            w[kCriAuPbPan3dSpread].f += g * w[kCriAuPbPan3dSpread + 1].f;
        } else if (type == kCriAuGraphStartOffset) {
            if (block->Bytes()[kCriAuPbIsStartByte] == 1 || changed != 0) {
                if (w[kCriAuPbStartOffsetSet].i == 0) {
                    w[kCriAuPbStartOffsetSet].i = 1;
                    w[kCriAuPbFlags].u |= 1u << 2;
                }
                w[kCriAuPbStartOffset].f += g;
            }
        } else if (type == kCriAuGraphPriority) {
            w[kCriAuPbPriority].i += crt::FloatToInt(g >= 0.0f ? g + 0.5f : g - 0.5f);
        }
    }
    if (anySend) {
        for (uint32_t k = 0; k < 8; ++k) w[kCriAuPbOutputLevels + k].f += sends[k] * w[kCriAuPbOutputLevelScales + k].f;
    }
}

// ---- controls ----

CriAuAisacControl* CriAuAisacControl::Create(CriHeap heap) {
    void* p = criHeapIf_AllocFix(heap, sizeof(CriAuAisacControl), "AuAisacControl", 4);
    if (p == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E2008052000A", kCriErrFailedToAllocateMemory);
        return nullptr;
    }
    auto* c = new (p) CriAuAisacControl();
    c->heap_ = heap;
    return c;
}

void CriAuAisacControl::Destroy() {
    CriHeap heap = heap_;
    this->~CriAuAisacControl();
    criHeapIf_Free(heap, this);
}

void CriAuAisacControl::Randomize(float range) {
    effectiveValue_ = value_;
    const float width = randomScale_ * range + randomBase_;
    if (width > 0.0f) {
        const float lo = value_ - width > 0.0f ? value_ - width : 0.0f;
        const float hi = value_ + width < 1.0f ? value_ + width : 1.0f;
        const int32_t max = criAuRandom_GetMax() > 0 ? criAuRandom_GetMax() : 32767;
        effectiveValue_ = lo + (hi - lo) * static_cast<float>(criAuRandom_Get()) / static_cast<float>(max);
    }
}

float CriAuAisacControl::GetEffectiveValue(float range, int32_t force) {
    if (force != 0 || changed_ != 0) Randomize(range);
    return effectiveValue_;
}

// ---- groups ----

CriAuAisacGroupLoc* CriAuAisacGroupLoc::Create(CriHeap heap, int32_t allocationClass, uint32_t slots) {
    void* p = criHeapIf_AllocFix(heap, sizeof(CriAuAisacGroupLoc), "AuAisacGroup", 4);
    if (p == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E06092600", kCriErrFailedToAllocateMemory);
        return nullptr;
    }
    auto* g = new (p) CriAuAisacGroupLoc(heap);
    if (slots > 0) {
        g->slots_ = static_cast<CriAuAisac**>(
            Alloc(heap, static_cast<int32_t>(sizeof(CriAuAisac*) * slots), "AuAisac**", allocationClass));
        if (g->slots_ == nullptr) {
            criErr_NotifyCode(kCriErrLevelError, "E06092601", kCriErrFailedToAllocateMemory);
            g->Destroy();
            criErr_NotifyCode(kCriErrLevelError, "E06092600", kCriErrFailedToAllocateMemory);
            return nullptr;
        }
        for (uint32_t i = 0; i < slots; ++i) g->slots_[i] = nullptr;
        g->numSlots_ = slots;
    }
    return g;
}

void CriAuAisacGroupLoc::Destroy() {
    for (uint32_t i = 0; i < numSlots_; ++i) Detach(i);
    if (slots_ != nullptr) criHeapIf_Free(heap_, slots_);
    CriHeap heap = heap_;
    this->~CriAuAisacGroupLoc();
    criHeapIf_Free(heap, this);
}

int32_t CriAuAisacGroupLoc::AttachPattern(const CriAuAisacPatternStandard* pattern, uint32_t index, void* sheet) {
    if (index >= numSlots_) {
        criErr_Notify2(kCriErrLevelError, "E06092601:Specified index(%d) exceeds the maximum number of AISACs(%d)",
                       index, numSlots_);
        return 0;
    }
    if (slots_[index] != nullptr) {
        criErr_Notify1(kCriErrLevelError, "E06092602:An AISAC already exist in specified index(%d)", index);
        return 0;
    }
    if (pattern == nullptr) return 0;
    void* p = criHeapIf_AllocFix(heap_, sizeof(CriAuAisac), "AuAisac", 4);
    if (p == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E06092200", kCriErrFailedToAllocateMemory);
        criErr_Notify1(kCriErrLevelError, "E06092603:Failed to create an AISAC '%s'",
                       reinterpret_cast<uintptr_t>(pattern->AisacName()));
        return 0;
    }
    slots_[index] = new (p) CriAuAisac{pattern, sheet};
    return 1;
}

void CriAuAisacGroupLoc::Detach(uint32_t index) {
    if (index >= numSlots_) {
        criErr_Notify2(kCriErrLevelError, "E06092604:Specified index(%d) exceeds the maximum number of AISACs(%d)",
                       index, numSlots_);
        return;
    }
    if (slots_[index] == nullptr) return;
    criHeapIf_Free(heap_, slots_[index]);
    slots_[index] = nullptr;
}

const char* CriAuAisacGroupLoc::GetControlName(uint32_t index) const {
    if (index >= numSlots_) {
        criErr_Notify2(kCriErrLevelError, "E06092604:Specified index(%d) exceeds the maximum number of AISACs(%d)",
                       index, numSlots_);
        return nullptr;
    }
    return slots_[index] != nullptr ? slots_[index]->pattern->ControlName() : nullptr;
}

void CriAuAisacGroupLoc::Apply(CriAuParameterBlock* block) {
    auto* player = static_cast<CriAuPlayerLoc*>(block->w[kCriAuPbPlayer].p);
    const int32_t isStart = block->Bytes()[kCriAuPbIsStartByte];
    for (uint32_t i = 0; i < numSlots_; ++i) {
        const CriAuAisac* a = slots_[i];
        if (a == nullptr) continue;
        CriAuAisacControl* control = player != nullptr ? player->FindAisacControl(a->pattern->ControlName()) : nullptr;
        float value = 0.0f;
        int32_t changed = 0;
        if (control != nullptr) {
            value = control->GetEffectiveValue(a->pattern->RandomRange(), isStart);
            changed = control->GetChanged();
        }
        a->pattern->Apply(block, value, changed);
    }
}

bool CriAuAisacGroupLoc::HasControl(const char* name) const { return CountControl(name) > 0; }

int32_t CriAuAisacGroupLoc::CountControl(const char* name) const {
    int32_t n = 0;
    for (uint32_t i = 0; i < numSlots_; ++i) {
        if (slots_[i] != nullptr && SameName(slots_[i]->pattern->ControlName(), name)) ++n;
    }
    return n;
}

const char* CriAuAisacGroupLoc::GetControlNameOf(const char* name) const {
    for (uint32_t i = 0; i < numSlots_; ++i) {
        if (slots_[i] != nullptr && SameName(slots_[i]->pattern->ControlName(), name))
            return slots_[i]->pattern->ControlName();
    }
    return nullptr;
}

float CriAuAisacGroupLoc::GetValue(const char* name, uint32_t graphType, const CriAuAisacControl* control,
                                   int32_t* found) const {
    const float x = control != nullptr ? control->GetValue() : 0.0f;
    float v = graphType == kCriAuGraphVolume ? 1.0f : 0.0f;
    int32_t any = 0;
    for (uint32_t i = 0; i < numSlots_; ++i) {
        if (slots_[i] == nullptr || !SameName(slots_[i]->pattern->ControlName(), name)) continue;
        const float g = slots_[i]->pattern->GetGraphValue(x, graphType);
        v = graphType == kCriAuGraphVolume ? v * g : v + g;
        any = 1;
    }
    if (found != nullptr) *found = any;
    return v;
}

int32_t CriAuAisacGroupLoc::Forward(int32_t operation, uint32_t argument, float) {
    const char* name = reinterpret_cast<const char*>(static_cast<uintptr_t>(argument));
    if (operation == 3) return HasControl(name) ? 1 : 0;
    if (operation == 4) return static_cast<int32_t>(reinterpret_cast<uintptr_t>(GetControlNameOf(name)));
    return 0;
}

namespace {
CriAuAisacGroup* GroupFactory(CriHeap heap, uint32_t kind, uint32_t maximum) {
    return CriAuAisacGroupLoc::Create(heap, static_cast<int32_t>(kind), maximum);
}
}  // namespace

void criAuAisac_InstallGroups() { criAuAisacGroup_SetFactory(&GroupFactory); }
