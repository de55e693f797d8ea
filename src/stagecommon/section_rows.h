// The object lists of the last stage's sections: each opens with the same 56
// rows (the common objects, "RING" to "IRONBALL2"; row 15 a second ring row,
// row 18's dynamite kept to 2,100, row 28 a plain dummy, row 37's break stand
// at 1,200), which a section may change row by row or shorten by one row, and
// goes on with the section's own rows. The sections also share one
// sound-effect table.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "src/object/set.h"

struct SeTable;

// One row as the stage tables write it: work flags, flags and range squared
// (0: the default range). Trailing blanks belong to the name; the load
// function is found by the name without them.
struct SectionRowSpec {
    const char* name;
    uint8_t workFlags;
    uint16_t flags;
    float rangeSquared;
};

// A section's change to one opening row: row `row` reads `spec`.
struct SectionRowChange {
    int row;
    SectionRowSpec spec;
};

constexpr int kSectionOpeningRows = 56;
constexpr int kSectionNoRowLeftOut = -1;
extern const SectionRowSpec kSectionOpeningRowSpecs[kSectionOpeningRows];

// The sections' sound-effect table: ids 0x00-0x12 are cues 0-18 of cue-sheet
// slot 5, ids 0x13-0x17 cues 0-4 of slot 6 in channel group B.
extern const SeTable kSectionSeTable;

// The load function of a row by its name without trailing blanks; null asks
// FindObjectLoadFunction.
using SectionLoadOf = TaskCallback (*)(const std::string& name);

// Fills `out` with the opening rows, `changes` applied and row `leftOut` left
// out (kSectionNoRowLeftOut: none), then `own`, every row at level 2. Rows
// past the end of `out` are not written.
void BuildSectionObjectRows(std::span<ObjectListRow> out, std::span<const SectionRowChange> changes, int leftOut,
                            std::span<const SectionRowSpec> own, SectionLoadOf loadOf = nullptr);
