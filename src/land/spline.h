// Key interpolation splines: a cyclic sequence of key records, each a plain
// structure described by a format string, evaluated at a fractional position
// with a cubic curve (kind 0 interpolating, kind 1 uniform B-spline). The
// weights come from two tables of 101 rows (t = 0.00 .. 1.00) built at start.
#pragma once
#include <cstdint>

constexpr int kSplineRows = 101;
constexpr int kSplineTableRows = 102;  // room kept in each table
extern float SplineWeights[2][kSplineTableRows][4];

// Fills both weight tables.
void InitSplineTables();

// Writes each field's offset and, after the last, the record size into
// offsets (room for the field count + 1); returns the field count, or -1 for a
// character that names no field type (nothing useful is written then).
// Fields: A I L a i s32, l u32, F f f32, S s16, s u16, C s8, c u8.
int32_t LayoutFromFormat(const char* format, int32_t* offsets);

struct SplineDescriptor {
    const void* keys;
    int32_t keyCount;
    const char* format;
    uint32_t reserved;
    void* output;
    int32_t kind;  // 0 or 1
};

// Writes the record interpolated at x into the output record. Neighbours are
// taken cyclically (modulo the key count, so one key works), a position outside
// [0, count) wraps into the cycle, and a count of 0 (or a bad format or kind)
// writes nothing.
void EvaluateSpline(const SplineDescriptor* spline, float x);
