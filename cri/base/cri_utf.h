// Reader of @UTF tables: self-describing big-endian tables of typed columns, rows,
// a string pool and a data pool. The image is not copied; it must stay in memory
// while the table object lives. Every offset, extent and string of the image is
// checked against the table size when the table is loaded, and so is the row
// count: a row takes at least one byte, even one of constant columns only.
#pragma once
#include <cstdint>

#include "cri/base/cri_heap.h"

enum CriUtfType : uint8_t {
    kCriUtfUint8 = 0,
    kCriUtfSint8 = 1,
    kCriUtfUint16 = 2,
    kCriUtfSint16 = 3,
    kCriUtfUint32 = 4,
    kCriUtfSint32 = 5,
    kCriUtfUint64 = 6,
    kCriUtfSint64 = 7,
    kCriUtfFloat32 = 8,
    kCriUtfFloat64 = 9,
    kCriUtfString = 10,
    kCriUtfVLData = 11,
    kCriUtfNoType = 255,
};

enum : uint8_t {
    kCriUtfFlagName = 0x10,
    kCriUtfFlagConstant = 0x20,
    kCriUtfFlagPerRow = 0x40,
};

struct CriUtfRtvValue {
    uint8_t type;  // kCriUtfNoType for none
    union {
        uint64_t u64;
        int64_t s64;
        float f32;
        double f64;
        const char* string;
        struct {
            const uint8_t* data;
            uint32_t size;
        } vl;
    };
};

struct CriUtfRtvColumn {
    uint8_t type;
    const char* name;
    uint8_t hasConstant;
    uint8_t perRow;
    uint16_t position;
    CriUtfRtvValue constant;
};

struct CriUtfRtvAllocator {
    void* (*allocate)(void* user, int32_t size, const char* name, int32_t alignment, int32_t kind);
    void (*free)(void* user, void* data);
    void* user;
};

struct CriUtfRtvIndex {
    int32_t column;  // -1 when the slot is empty
    uint32_t* rows;
};

constexpr int32_t kCriUtfNumIndexes = 4;

struct CriUtfRtv {
    CriUtfRtvAllocator* allocatorPointer;
    CriUtfRtvAllocator allocator;
    int32_t kind;
    const uint8_t* table;
    uint32_t tableSize;
    const uint8_t* stringPool;
    const uint8_t* dataPool;
    const uint8_t* rows;
    const char* tableName;
    uint16_t numColumns;
    uint16_t rowWidth;
    uint32_t numRows;
    CriUtfRtvColumn* columns;
    CriUtfRtvIndex indexes[kCriUtfNumIndexes];
    void* objectAllocation;
    void* columnAllocation;
    // Checked extents of the pools (bytes from the pool's start to the table end).
    uint32_t stringPoolSize;
    uint32_t dataPoolSize;
};

CriUtfRtv* criUtfRtv_Create(const CriUtfRtvAllocator* allocator, int32_t kind, const void* image, uint32_t imageSize);
CriUtfRtv* criUtfRtv_CreateOnHeap(CriHeap heap, int32_t kind, const void* image, uint32_t imageSize);
CriUtfRtv* criUtfRtv_CreateOnHeapFix(CriHeap heap, const void* image, uint32_t imageSize);
void criUtfRtv_Destroy(CriUtfRtv* utf);

uint32_t criUtfRtv_GetTableSize(const CriUtfRtv* utf);
uint32_t criUtfRtv_GetNumColumns(const CriUtfRtv* utf);
uint32_t criUtfRtv_GetNumRows(const CriUtfRtv* utf);
int32_t criUtfRtv_FindColumn(const CriUtfRtv* utf, const char* name);
uint8_t criUtfRtv_GetUint8(const CriUtfRtv* utf, uint32_t row, uint32_t column);
uint16_t criUtfRtv_GetUint16(const CriUtfRtv* utf, uint32_t row, uint32_t column);
uint32_t criUtfRtv_GetUint32(const CriUtfRtv* utf, uint32_t row, uint32_t column);
uint64_t criUtfRtv_GetUint64(const CriUtfRtv* utf, uint32_t row, uint32_t column);
float criUtfRtv_GetFloat32(const CriUtfRtv* utf, uint32_t row, uint32_t column);
const char* criUtfRtv_GetString(const CriUtfRtv* utf, uint32_t row, uint32_t column);
int32_t criUtfRtv_GetValue(const CriUtfRtv* utf, uint32_t row, uint32_t column, CriUtfRtvValue* value);
int32_t criUtfRtv_FindRowByString(const CriUtfRtv* utf, uint32_t column, const char* string);
int32_t criUtfRtv_FindRowByUint32(const CriUtfRtv* utf, uint32_t column, uint32_t value);
int32_t criUtfRtv_CreateIndex(CriUtfRtv* utf, uint32_t slot, uint32_t column);
void criUtfRtv_DestroyIndex(CriUtfRtv* utf, uint32_t slot);

// Bytes of a value of the type (0 for codes 12 to 15).
uint32_t criUtfRtv_TypeSize(uint8_t type);
