// Checking a stage's object list row by row, as the stage-module tests do with
// the rows a stage names for its own objects.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "src/kernel/task.h"
#include "src/object/set.h"

namespace stagetest {

// One row a stage's list must hold at index `row`.
struct ExpectedListRow {
    int row;
    const char* name;
    uint8_t workFlags;
    uint16_t flags;
    float range;
    TaskCallback load;
};

// Each expected row against the list's row at its index: its name, work
// flags, row flags, squared range and load.
template <size_t N>
void ExpectListRows(const ObjectList* list, const ExpectedListRow (&rows)[N]) {
    for (const ExpectedListRow& r : rows) {
        SCOPED_TRACE(r.name);
        const ObjectListRow& got = list->rows[r.row];
        EXPECT_STREQ(got.name, r.name);
        EXPECT_EQ(got.workFlags, r.workFlags);
        EXPECT_EQ(got.flags, r.flags);
        EXPECT_EQ(got.rangeSquared, r.range);
        EXPECT_EQ(got.load, r.load);
    }
}

}  // namespace stagetest
