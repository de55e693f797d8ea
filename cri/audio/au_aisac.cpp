#include "cri/audio/au_aisac.h"

#include <cmath>
#include <cstring>
#include <new>

#include "cri/base/cri_error.h"
#include "platform/crt.h"

namespace {

bool SameControlName(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

// Allocation class 2 (the engine's second routine) where the tables ask for it.
void* Alloc(CriHeap heap, int32_t size, const char* tag, int32_t allocationClass) {
    return criHeapIf_Alloc(heap, size, tag, 4, allocationClass);
}

}  // namespace

// ---- graphs and patterns ----

float criAuAisacGraph_Evaluate(const CriAuAisacGraphData* graph, float x) {
    const uint32_t n = graph->numPoints;
    const CriAuAisacPoint* points = graph->points;
    if (n == 0 || points == nullptr) return 0.0f;
    if (x <= points[0].x) return points[0].y;
    if (x >= points[n - 1].x) return points[n - 1].y;
    for (uint32_t i = 1; i < n; ++i) {
        if (x <= points[i].x) {
            const CriAuAisacPoint& a = points[i - 1];
            const CriAuAisacPoint& b = points[i];
            if (b.x == a.x) return b.y;
            return a.y + (x - a.x) / (b.x - a.x) * (b.y - a.y);
        }
    }
    return points[n - 1].y;
}

float criAuAisacPattern_GetGraphValue(const CriAuAisacPatternData* pattern, float x, uint32_t graphType) {
    for (uint32_t i = 0; pattern->graphs != nullptr && i < pattern->numGraphs; ++i) {
        if (pattern->graphs[i].graphType == graphType) return criAuAisacGraph_Evaluate(&pattern->graphs[i], x);
    }
    return graphType == kCriAuGraphVolume ? 1.0f : 0.0f;
}

void criAuAisacPattern_Apply(const CriAuAisacPatternData* pattern, CriAuParameterBlock* block, float value,
                             int32_t changed) {
    CriAuWord* w = block->w;
    float sends[8] = {};
    bool anySend = false;
    for (uint32_t i = 0; pattern->graphs != nullptr && i < pattern->numGraphs; ++i) {
        const uint32_t type = pattern->graphs[i].graphType;
        const float g = criAuAisacGraph_Evaluate(&pattern->graphs[i], value);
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

int32_t CriAuAisacGroupLoc::AttachPattern(const CriAuAisacPatternData* pattern, uint32_t index, void* sheet) {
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
                       reinterpret_cast<uintptr_t>(pattern->aisacName));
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
    return slots_[index] != nullptr ? slots_[index]->pattern->controlName : nullptr;
}

void CriAuAisacGroupLoc::Apply(CriAuParameterBlock* block) {
    auto* player = static_cast<CriAuPlayerLoc*>(block->w[kCriAuPbPlayer].p);
    const int32_t isStart = block->Bytes()[kCriAuPbIsStartByte];
    for (uint32_t i = 0; i < numSlots_; ++i) {
        const CriAuAisac* a = slots_[i];
        if (a == nullptr) continue;
        CriAuAisacControl* control = player != nullptr ? player->FindAisacControl(a->pattern->controlName) : nullptr;
        float value = 0.0f;
        int32_t changed = 0;
        if (control != nullptr) {
            value = control->GetEffectiveValue(a->pattern->randomRange, isStart);
            changed = control->GetChanged();
        }
        criAuAisacPattern_Apply(a->pattern, block, value, changed);
    }
}

bool CriAuAisacGroupLoc::HasControl(const char* name) const { return CountControl(name) > 0; }

int32_t CriAuAisacGroupLoc::CountControl(const char* name) const {
    int32_t n = 0;
    for (uint32_t i = 0; i < numSlots_; ++i) {
        if (slots_[i] != nullptr && SameControlName(slots_[i]->pattern->controlName, name)) ++n;
    }
    return n;
}

const char* CriAuAisacGroupLoc::GetControlNameOf(const char* name) const {
    for (uint32_t i = 0; i < numSlots_; ++i) {
        if (slots_[i] != nullptr && SameControlName(slots_[i]->pattern->controlName, name))
            return slots_[i]->pattern->controlName;
    }
    return nullptr;
}

float CriAuAisacGroupLoc::GetValue(const char* name, uint32_t graphType, const CriAuAisacControl* control,
                                   int32_t* found) const {
    const float x = control != nullptr ? control->GetValue() : 0.0f;
    float v = graphType == kCriAuGraphVolume ? 1.0f : 0.0f;
    int32_t any = 0;
    for (uint32_t i = 0; i < numSlots_; ++i) {
        if (slots_[i] == nullptr || !SameControlName(slots_[i]->pattern->controlName, name)) continue;
        const float g = criAuAisacPattern_GetGraphValue(slots_[i]->pattern, x, graphType);
        v = graphType == kCriAuGraphVolume ? v * g : v + g;
        any = 1;
    }
    if (found != nullptr) *found = any;
    return v;
}

intptr_t CriAuAisacGroupLoc::Forward(int32_t operation, uintptr_t argument, float) {
    const char* name = reinterpret_cast<const char*>(argument);
    if (operation == 3) return HasControl(name) ? 1 : 0;
    if (operation == 4) return reinterpret_cast<intptr_t>(GetControlNameOf(name));
    if (operation == 8 && argument != 0) {
        auto* q = reinterpret_cast<CriAuAisacValueQuery*>(argument);
        int32_t found = 0;
        const float v = GetValue(q->name, q->graphType, q->control, &found);
        if (found != 0) {
            q->value = q->graphType == kCriAuGraphVolume ? q->value * v : q->value + v;
            q->found = 1;
        }
    }
    return 0;
}

namespace {
CriAuAisacGroup* GroupFactory(CriHeap heap, uint32_t kind, uint32_t maximum) {
    return CriAuAisacGroupLoc::Create(heap, static_cast<int32_t>(kind), maximum);
}
}  // namespace

void criAuAisac_InstallGroups() { criAuAisacGroup_SetFactory(&GroupFactory); }
