#include "cri/audio/au_parameter.h"

#include <cstring>
#include <initializer_list>

#include "cri/base/cri_error.h"
#include "platform/crt.h"

void criAuParameterBlock_Clear(CriAuParameterBlock* block) { std::memset(block, 0, sizeof *block); }

void criAuParameterBlock_SetDefaults(CriAuParameterBlock* block) {
    criAuParameterBlock_Clear(block);
    for (uint32_t i : {9u, 11u, 13u, 30u, 32u, 218u, 220u, 222u}) block->w[i].f = 1.0f;
    for (uint32_t k = 0; k < 8; ++k) {
        block->w[kCriAuPbOutputLevelScales + k].f = 1.0f;
        block->w[kCriAuPbSendScales + k].f = 1.0f;
    }
    for (uint32_t k = 0; k < 64; ++k) block->w[124 + k].f = 1.0f;
    block->w[kCriAuPbBandPassHigh].f = 1.0f;  // (0, 1): the voice's band-pass is off
    block->Bytes()[kCriAuPbProbabilityByte] = 100;
}

void criAuParameterBlock_MergeLevels(CriAuParameterBlock* block, const CriAuWord* a, const CriAuWord* b) {
    for (uint32_t k = 0; k < 8; ++k) {
        CriAuWord& scale = block->w[kCriAuPbOutputLevelScales + k];
        block->w[kCriAuPbOutputLevels + k].f += a[k].f * scale.f;
        scale.f *= b[k].f;
    }
}

void criAuSynthRow_Clear(CriAuSynthRow* row) { std::memset(row, 0, sizeof *row); }

namespace {
int32_t DefaultRandom() { return crt::rand(); }
CriAuRandomFunction g_random = &DefaultRandom;
int32_t g_randomMax = crt::RandMax;
}  // namespace

void criAuRandom_SetFunction(CriAuRandomFunction function, int32_t maximum) {
    g_random = function != nullptr ? function : &DefaultRandom;
    g_randomMax = function != nullptr ? maximum : crt::RandMax;
}
int32_t criAuRandom_Get() { return g_random(); }
int32_t criAuRandom_GetMax() { return g_randomMax; }

int32_t criAuNameList_Count(const char* text) {
    if (text == nullptr || *text == '\0') return 0;
    int32_t n = 0;
    const char* p = text;
    for (; *p != '\0'; ++p) n += *p == '\n' ? 1 : 0;
    return p[-1] == '\n' ? n : n + 1;
}

bool criAuNameList_Get(const char* text, int32_t index, char* out, uint32_t capacity) {
    if (capacity > 0) out[0] = '\0';
    if (text == nullptr || index < 0) return false;
    const char* p = text;
    for (int32_t i = 0; i < index; ++i) {
        p = std::strchr(p, '\n');
        if (p == nullptr) return false;
        ++p;
    }
    if (*p == '\0') return false;
    const char* end = std::strchr(p, '\n');
    const size_t length = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
    criCrw_Strncpy(out, capacity, p, length);
    return true;
}

void criAuName_Split(const char* name, char* first, uint32_t firstCapacity, char* rest, uint32_t restCapacity) {
    const char* colon = name != nullptr ? std::strchr(name, ':') : nullptr;
    if (colon == nullptr) {
        criCrw_Strcpy(first, firstCapacity, name != nullptr ? name : "");
        criCrw_Strcpy(rest, restCapacity, "");
        return;
    }
    criCrw_Strncpy(first, firstCapacity, name, static_cast<size_t>(colon - name));
    while (*colon == ':') ++colon;
    criCrw_Strcpy(rest, restCapacity, colon);
}
