// AISAC: a game value (a control value, 0.0 to 1.0) drives playback parameters
// through curves stored in cue sheets. A pattern holds one graph per driven
// parameter; an AISAC attaches a pattern to an 8-slot group (a player's or a
// synth's); a player keeps one control per control name with the value the game
// set, an optional random spread and a changed mark. At every start and update
// each group applies its AISACs to the parameter block.
#pragma once
#include <cstdint>

#include "cri/audio/au_parameter.h"
#include "cri/audio/au_sheet_types.h"
#include "cri/audio/au_synth.h"
#include "cri/base/cri_heap.h"
#include "cri/base/cri_list.h"

// Graph types: the parameter a graph drives.
enum : uint32_t {
    kCriAuGraphVolume = 0,
    kCriAuGraphPitch = 1,
    kCriAuGraphPreDelay = 2,
    kCriAuGraphBandPassLow = 3,
    kCriAuGraphBandPassHigh = 4,
    kCriAuGraphSendLevel0 = 5,  // 5-12
    kCriAuGraphBusSend0 = 13,   // 13-20
    kCriAuGraphPanAngle = 21,
    kCriAuGraphPanSpread = 22,
    kCriAuGraphStartOffset = 23,
    kCriAuGraphPriority = 24,
};

// More words of the parameter block the AISACs and voices use.
enum : uint32_t {
    kCriAuPbVolumeScale = 9,
    kCriAuPbPitchScale = 11,
    kCriAuPbPreDelayScale = 13,
    kCriAuPbVoiceLimit = 41,  // the voice limit group the synth found (a CriAuVoiceLimitGroup)
    kCriAuPbPlayerPriority = 42,
    kCriAuPbStartOffsetSet = 43,
    kCriAuPbBusSends = 190,  // 190-197, scales 198-205
    kCriAuPbBusSendScales = 198,
    kCriAuPbPan3dVolume = 217,
    kCriAuPbPan3dAngle = 219,
    kCriAuPbPan3dSpread = 221,
    kCriAuPbStartOffset = 223,
    kCriAuPbSwapChannels = 224,
    kCriAuPbCueSheet = 226,
    kCriAuPbSyncId = 228,
    kCriAuPbFlags = 230,
};
// Bytes of word 216.
constexpr uint32_t kCriAuPbForceLoopByte = 864;
constexpr uint32_t kCriAuPbIsStartByte = 866;
constexpr uint32_t kCriAuPbPauseByte = 867;

// A curve at x: the first y at or below the first x, the last y at or above the
// last x, linear between the points around x otherwise; 0 without points.
float criAuAisacGraph_Evaluate(const CriAuAisacGraphData* graph, float x);
// The first graph of the type at x; without one 1.0 for volume, else 0.0.
float criAuAisacPattern_GetGraphValue(const CriAuAisacPatternData* pattern, float x, uint32_t graphType);
// Applies every graph at `value` to the block (changed: the control's mark).
void criAuAisacPattern_Apply(const CriAuAisacPatternData* pattern, CriAuParameterBlock* block, float value,
                             int32_t changed);

// A value query over a synth tree's groups (forwarded as operation 8 with the
// record's address): each group that knows the control name evaluates the
// control's value on its AISACs of that name and folds its answer into `value`
// (volume multiplies, the other types add); `found` becomes 1.
struct CriAuAisacValueQuery {
    const char* name;
    uint32_t graphType;
    const CriAuAisacControl* control;
    float value;
    int32_t found;
};

// A player's control: the value the game set for one control name.
class CriAuAisacControl : public CriListItem {
public:
    static CriAuAisacControl* Create(CriHeap heap);  // null (reported "E2008052000A") without room
    void Destroy();
    void SetNumGroupAisacs(int32_t n) { numGroupAisacs_ = n; }
    int32_t GetNumGroupAisacs() const { return numGroupAisacs_; }
    void SetSynthDriven(int32_t on) { synthDriven_ = on; }
    int32_t GetSynthDriven() const { return synthDriven_; }
    void SetChanged(int32_t on) { changed_ = on; }
    int32_t GetChanged() const { return changed_; }
    void SetValue(float v) { value_ = v; }
    float GetValue() const { return value_; }
    void SetRandom(float base, float scale) {
        randomBase_ = base;
        randomScale_ = scale;
    }
    float GetRandomBase() const { return randomBase_; }
    float GetRandomScale() const { return randomScale_; }
    void SetName(const char* name) { name_ = name; }
    const char* GetName() const { return name_; }
    // effective = value, or a draw in [max(0, value - w), min(1, value + w)] with
    // w = scale x range + base when w > 0.
    void Randomize(float range);
    // Draws anew when forced or changed; the effective value.
    float GetEffectiveValue(float range, int32_t force);

private:
    CriHeap heap_ = nullptr;
    int32_t numGroupAisacs_ = 0;
    int32_t synthDriven_ = 0;
    float randomBase_ = 0.0f;
    float randomScale_ = 1.0f;
    float value_ = 0.0f;
    float effectiveValue_ = 0.0f;
    const char* name_ = nullptr;
    int32_t changed_ = 1;
};

// An AISAC: a pattern attached to a group, with the sheet it lives in.
struct CriAuAisac {
    const CriAuAisacPatternData* pattern;
    void* cueSheet;
};

class CriAuAisacGroupLoc final : public CriAuAisacGroup {
public:
    // A group of `slots` empty slots, or null (reported "E06092600").
    static CriAuAisacGroupLoc* Create(CriHeap heap, int32_t allocationClass, uint32_t slots);
    void Destroy() override;
    // The synth tree's attach: `aisac` is the sheet's pattern.
    int32_t Attach(uint32_t index, void* aisac) override {
        return AttachPattern(static_cast<const CriAuAisacPatternData*>(aisac), index, nullptr);
    }
    void Apply(CriAuParameterBlock* block) override;
    // 3: whether an AISAC has the control name (the argument, a text); 4: the
    // group's copy of that name (as a word); 8: a value query (the argument, a
    // CriAuAisacValueQuery); others 0.
    intptr_t Forward(int32_t operation, uintptr_t argument, float value) override;

    int32_t AttachPattern(const CriAuAisacPatternData* pattern, uint32_t index, void* sheet);  // 1 or 0
    void Detach(uint32_t index);
    const char* GetControlName(uint32_t index) const;
    bool HasControl(const char* name) const;
    // The control's value on every AISAC of that control name: type 0 multiplies
    // from 1.0, the others (start offset too) add from 0.0.
    float GetValue(const char* name, uint32_t graphType, const CriAuAisacControl* control, int32_t* found) const;
    int32_t CountControl(const char* name) const;
    const char* GetControlNameOf(const char* name) const;
    const CriAuAisac* Slot(uint32_t index) const { return index < numSlots_ ? slots_[index] : nullptr; }
    uint32_t NumSlots() const { return numSlots_; }

private:
    CriAuAisacGroupLoc(CriHeap heap) : heap_(heap) {}
    CriHeap heap_;
    CriAuAisac** slots_ = nullptr;
    uint32_t numSlots_ = 0;
};

// Makes every AISAC group the synth tree creates one of the above.
void criAuAisac_InstallGroups();
