#include "src/stagecommon/section_rows.h"

#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"

const SectionRowSpec kSectionOpeningRowSpecs[kSectionOpeningRows] = {
    {"RING   ", 0x02, 0x0010, 0},
    {"RING_LINEAR", 0x02, 0x0020, 0},
    {"RING_CIRCLE", 0x02, 0x0020, 0},
    {"SPRA   ", 0x02, 0, 0},
    {"SPRB   ", 0x02, 0, 0},
    {"3SPRING", 0x02, 0, 0},
    {"BIGJUMP   ", 0x06, 0, 0},
    {"KASOKU ", 0x02, 0, 0},
    {"SAVEPOINT", 0x0e, 0, 0},
    {"SWITCH   ", 0x02, 0, 0},
    {"ITEMBOX   ", 0x02, 0x0030, 0},
    {"ITEMBOXAIR   ", 0x02, 0x0030, 0},
    {"ITEMBOXBALLOON", 0x02, 0x0030, 0},
    {"LEVUPDAI", 0x02, 0, 0},
    {"GOALRING", 0x02, 0, 0},
    {"RING   ", 0x02, 0x0010, 0},
    {"UDREEL", 0x02, 0, 0},
    {"ORI", 0x02, 0, 0},
    {"DYNAMITE", 0x02, 0x0001, 2100.0f * 2100.0f},
    {"CONTWOOD", 0x02, 0, 0},
    {"CONTIRON", 0x02, 0, 0},
    {"ROCKET   ", 0x06, 0, 0},
    {"ROCKETMISSSILE", 0x06, 0, 0},
    {"SCHBOX", 0x02, 0, 0},
    {"HINTBOX", 0x02, 0, 0},
    {"MSGER", 0x03, 0, 0},
    {"SSS", 0x03, 0, 0},
    {"SOLIDBOX", 0x02, 0, 0},
    {"DMYOBJ", 0x02, 0, 0},
    {"SOAP SW", 0x02, 0, 0},
    {"SKULL", 0x02, 0, 0},
    {"PSKULL", 0x03, 0, 0},
    {"POMUPIPE", 0x02, 0, 0},
    {"MINIMAL", 0x02, 0, 0},
    {"WSMMLS", 0x02, 0, 0},
    {"CONTPOMU", 0x02, 0, 0},
    {"STOPLSD", 0x02, 0, 0},
    {"BRAKDAI", 0x06, 0x0001, 1200.0f * 1200.0f},
    {"VAZEDID", 0x06, 0, 0},
    {"KDWARPHOLE", 0x02, 0x0004, 0},
    {"KDDOOR", 0x06, 0, 0},
    {"KDITEMBOX", 0x02, 0x0030, 0},
    {"KDDRNGL", 0x02, 0x0020, 0},
    {"KDDRNGC", 0x02, 0x0020, 0},
    {"KDSPRING", 0x02, 0, 0},
    {"KDSPRINGB", 0x02, 0, 0},
    {"SPHERE", 0x02, 0, 0},
    {"CCYL", 0x02, 0, 0},
    {"CCUBE", 0x02, 0, 0},
    {"CWALL", 0x02, 0, 0},
    {"CCIRCLE", 0x02, 0, 0},
    {"MODMOD ", 0x02, 0, 0},
    {"EFFOBJ0", 0x02, 0, 0},
    {"EFLENSF0", 0x02, 0x0002, 0},
    {"BUNCHIN", 0x06, 0, 0},
    {"IRONBALL2", 0x02, 0, 0},
};

namespace {

constexpr SeEntry SectionSlot5(int16_t cue) { return {5, 0, 0, 0, cue, 0}; }
constexpr SeEntry SectionSlot6(int16_t cue) { return {6, 0, 2, 0, cue, 0}; }
const SeEntry kSectionSeRows[24] = {
    SectionSlot5(0),  SectionSlot5(1),  SectionSlot5(2),  SectionSlot5(3),  SectionSlot5(4),  SectionSlot5(5),
    SectionSlot5(6),  SectionSlot5(7),  SectionSlot5(8),  SectionSlot5(9),  SectionSlot5(10), SectionSlot5(11),
    SectionSlot5(12), SectionSlot5(13), SectionSlot5(14), SectionSlot5(15), SectionSlot5(16), SectionSlot5(17),
    SectionSlot5(18), SectionSlot6(0),  SectionSlot6(1),  SectionSlot6(2),  SectionSlot6(3),  SectionSlot6(4),
};

}  // namespace

const SeTable kSectionSeTable = {24, kSectionSeRows};

namespace {

void PutSectionRow(ObjectListRow& row, const SectionRowSpec& spec, SectionLoadOf loadOf) {
    std::string name(spec.name);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    TaskCallback load = loadOf != nullptr ? loadOf(name) : nullptr;
    if (load == nullptr) load = FindObjectLoadFunction(name.c_str());
    row = {spec.workFlags, 2, spec.flags, spec.rangeSquared, load, spec.name};
}

}  // namespace

void BuildSectionObjectRows(std::span<ObjectListRow> out, std::span<const SectionRowChange> changes, int leftOut,
                            std::span<const SectionRowSpec> own, SectionLoadOf loadOf) {
    size_t at = 0;
    for (int i = 0; i < kSectionOpeningRows && at < out.size(); ++i) {
        if (i == leftOut) continue;
        const SectionRowSpec* spec = &kSectionOpeningRowSpecs[i];
        for (const SectionRowChange& c : changes)
            if (c.row == i) spec = &c.spec;
        PutSectionRow(out[at++], *spec, loadOf);
    }
    for (size_t i = 0; i < own.size() && at < out.size(); ++i) PutSectionRow(out[at++], own[i], loadOf);
}
