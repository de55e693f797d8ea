#include "cri/base/cri_utf.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "cri/base/cri_error.h"
#include "port/byte_order.h"

namespace {
const char kUtfBanner[] = "\nCRI UTF Retriever/PCx86 Ver.0.96.00 Build:Oct 30 2009 14:00:32\n";
const char* volatile g_utfBanner = nullptr;

constexpr uint32_t kTableHeaderSize = 24;

// A string of the pool at offset, or null when the offset is 0 or the string does
// not end inside the pool. *ok is cleared for a bad offset.
const char* PoolString(const CriUtfRtv* utf, uint32_t offset, bool* ok) {
    if (offset == 0) return nullptr;
    if (offset >= utf->stringPoolSize ||
        std::memchr(utf->stringPool + offset, 0, utf->stringPoolSize - offset) == nullptr) {
        if (ok != nullptr) *ok = false;
        return nullptr;
    }
    return reinterpret_cast<const char*>(utf->stringPool + offset);
}

// Decodes a value of the type at p (the caller has checked the type's size fits).
bool Decode(const CriUtfRtv* utf, uint8_t type, const uint8_t* p, CriUtfRtvValue* v) {
    v->type = type;
    v->u64 = 0;
    bool ok = true;
    switch (type) {
        case kCriUtfUint8: v->u64 = p[0]; break;
        case kCriUtfSint8: v->s64 = static_cast<int8_t>(p[0]); break;
        case kCriUtfUint16: v->u64 = byte_order::ReadBe16(p); break;
        case kCriUtfSint16: v->s64 = static_cast<int16_t>(byte_order::ReadBe16(p)); break;
        case kCriUtfUint32: v->u64 = byte_order::ReadBe32(p); break;
        case kCriUtfSint32: v->s64 = static_cast<int32_t>(byte_order::ReadBe32(p)); break;
        case kCriUtfUint64:
        case kCriUtfSint64: v->u64 = byte_order::ReadBe64(p); break;
        case kCriUtfFloat32: v->f32 = byte_order::ReadBeFloat(p); break;
        case kCriUtfFloat64: v->f64 = byte_order::ReadBeDouble(p); break;
        case kCriUtfString: v->string = PoolString(utf, byte_order::ReadBe32(p), &ok); break;
        case kCriUtfVLData: {
            const uint32_t offset = byte_order::ReadBe32(p);
            const uint32_t size = byte_order::ReadBe32(p + 4);
            if (uint64_t{offset} + size > utf->dataPoolSize) {
                ok = false;
                break;
            }
            v->vl.data = utf->dataPool + offset;
            v->vl.size = size;
            break;
        }
        default: v->type = kCriUtfNoType; break;
    }
    return ok;
}

const uint8_t* Cell(const CriUtfRtv* utf, uint32_t row, uint32_t column) {
    const CriUtfRtvColumn& c = utf->columns[column];
    if (!c.perRow || row >= utf->numRows) return nullptr;
    return utf->rows + static_cast<size_t>(row) * utf->rowWidth + c.position;
}

// Whether width bytes can be read at p inside the table.
bool Inside(const CriUtfRtv* utf, const uint8_t* p, uint32_t width) {
    return p >= utf->table && uint64_t(p - utf->table) + width <= utf->tableSize;
}

bool Refuse(const char* message) {
    criErr_NotifyMessage(kCriErrLevelError, message);
    return false;
}

bool Load(CriUtfRtv* utf, const uint8_t* image, uint32_t imageSize) {
    criBase_RecordBanner(&g_utfBanner, kUtfBanner);
    if (imageSize < 8 || std::memcmp(image, "@UTF", 4) != 0) {
        return Refuse("E06100301:Invalid IFF header (mismatched four_cc).");
    }
    const uint32_t tableSize = byte_order::ReadBe32(image + 4);
    if (uint64_t{tableSize} + 8 > imageSize || tableSize < kTableHeaderSize) return Refuse("E06100311:Size error.");
    const uint8_t* t = image + 8;
    utf->table = t;
    utf->tableSize = tableSize;
    const uint32_t rowsOffset = byte_order::ReadBe16(t + 2);
    const uint32_t stringOffset = byte_order::ReadBe32(t + 4);
    const uint32_t dataOffset = byte_order::ReadBe32(t + 8);
    const uint32_t nameOffset = byte_order::ReadBe32(t + 12);
    utf->numColumns = byte_order::ReadBe16(t + 16);
    utf->rowWidth = byte_order::ReadBe16(t + 18);
    utf->numRows = byte_order::ReadBe32(t + 20);
    if (rowsOffset > tableSize || stringOffset > tableSize || dataOffset > tableSize) {
        return Refuse("E06100311:Size error.");
    }
    utf->rows = t + rowsOffset;
    utf->stringPool = t + stringOffset;
    utf->dataPool = t + dataOffset;
    // The string pool runs to the data pool when that follows it, else to the table end.
    utf->stringPoolSize = (dataOffset > stringOffset ? dataOffset : tableSize) - stringOffset;
    utf->dataPoolSize = (stringOffset > dataOffset ? stringOffset : tableSize) - dataOffset;
    // Rows lie between the rows offset and the table end. A row of width 0 still
    // counts as one byte there: every row costs its reader per-row work and its
    // users a record each, so a table of constant columns cannot claim more rows
    // than it has bytes.
    const uint64_t rowCost = std::max<uint64_t>(utf->rowWidth, 1);
    if (rowCost * utf->numRows > tableSize - rowsOffset) return Refuse("E06100311:Size error.");
    bool ok = true;
    utf->tableName = utf->stringPoolSize > 0 ? PoolString(utf, nameOffset, &ok) : nullptr;
    if (nameOffset == 0 && utf->stringPoolSize > 0) {
        ok = std::memchr(utf->stringPool, 0, utf->stringPoolSize) != nullptr;
        utf->tableName = reinterpret_cast<const char*>(utf->stringPool);
    }
    if (!ok) return Refuse("E06100311:Size error.");

    uint32_t cursor = kTableHeaderSize;
    uint32_t position = 0;
    for (uint32_t i = 0; i < utf->numColumns; ++i) {
        CriUtfRtvColumn& c = utf->columns[i];
        if (cursor + 1 > tableSize) return Refuse("E06100311:Size error.");
        const uint8_t flags = t[cursor++];
        c.type = flags & 15;
        c.hasConstant = (flags & kCriUtfFlagConstant) != 0;
        c.perRow = (flags & kCriUtfFlagPerRow) != 0;
        c.name = nullptr;
        if (flags & kCriUtfFlagName) {
            if (cursor + 4 > tableSize) return Refuse("E06100311:Size error.");
            c.name = PoolString(utf, byte_order::ReadBe32(t + cursor), &ok);
            cursor += 4;
        }
        c.constant.type = kCriUtfNoType;
        c.constant.u64 = 0;
        const uint32_t size = criUtfRtv_TypeSize(c.type);
        if (c.hasConstant) {
            if (cursor + size > tableSize) return Refuse("E06100311:Size error.");
            ok = Decode(utf, c.type, t + cursor, &c.constant) && ok;
            cursor += size;
        }
        if (position > 0xFFFF) return Refuse("E06100311:Size error.");
        c.position = static_cast<uint16_t>(position);
        if (c.perRow) position += size;
        if (!ok) return Refuse("E06100311:Size error.");
    }
    // Every per-row value lies inside its row, and every string and data reference of
    // every row inside its pool.
    if (utf->numRows > 0 && position > utf->rowWidth) return Refuse("E06100311:Size error.");
    for (uint32_t i = 0; i < utf->numColumns; ++i) {
        const CriUtfRtvColumn& c = utf->columns[i];
        if (!c.perRow || (c.type != kCriUtfString && c.type != kCriUtfVLData)) continue;
        for (uint32_t r = 0; r < utf->numRows; ++r) {
            CriUtfRtvValue v;
            if (!Decode(utf, c.type, Cell(utf, r, i), &v)) return Refuse("E06100311:Size error.");
        }
    }
    for (CriUtfRtvIndex& index : utf->indexes) index = {-1, nullptr};
    return true;
}

void* HeapAllocate(void* user, int32_t size, const char* name, int32_t alignment, int32_t kind) {
    if (kind < 0 || kind > 3) {
        criErr_NotifyCode(kCriErrLevelError, "E08092651B", kCriErrFailedToAllocateMemory);
        kind = 0;
    }
    return criHeapIf_Alloc(static_cast<CriHeap>(user), size, name, alignment, kind);
}
void HeapFree(void* user, void* data) { criHeapIf_Free(static_cast<CriHeap>(user), data); }

// Numeric order for the index: the value's high word signed, then the low word.
int CompareNumbers(const CriUtfRtvValue& a, const CriUtfRtvValue& b) {
    if (a.type == kCriUtfFloat32) return a.f32 < b.f32 ? -1 : (a.f32 > b.f32 ? 1 : 0);
    if (a.type == kCriUtfFloat64) return a.f64 < b.f64 ? -1 : (a.f64 > b.f64 ? 1 : 0);
    const int32_t ah = static_cast<int32_t>(a.u64 >> 32), bh = static_cast<int32_t>(b.u64 >> 32);
    if (ah != bh) return ah < bh ? -1 : 1;
    const uint32_t al = static_cast<uint32_t>(a.u64), bl = static_cast<uint32_t>(b.u64);
    return al < bl ? -1 : (al > bl ? 1 : 0);
}

// strcmp order with a missing string before every present one.
int CompareStrings(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return (a != nullptr) - (b != nullptr);
    return std::strcmp(a, b);
}
}  // namespace

uint32_t criUtfRtv_TypeSize(uint8_t type) {
    static const uint8_t kSizes[16] = {1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 4, 8, 0, 0, 0, 0};
    return kSizes[type & 15];
}

CriUtfRtv* criUtfRtv_Create(const CriUtfRtvAllocator* allocator, int32_t kind, const void* image, uint32_t imageSize) {
    if (allocator == nullptr || allocator->allocate == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E06100303", kCriErrInvalidParameter);
        return nullptr;
    }
    if (image == nullptr) imageSize = 0;
    void* object = allocator->allocate(allocator->user, sizeof(CriUtfRtv), "@UTF1", 16, kind);
    if (object == nullptr) return nullptr;
    CriUtfRtv* utf = new (object) CriUtfRtv();
    std::memset(static_cast<void*>(utf), 0, sizeof *utf);
    utf->allocator = *allocator;
    utf->allocatorPointer = &utf->allocator;
    utf->kind = kind;
    utf->objectAllocation = object;
    for (CriUtfRtvIndex& index : utf->indexes) index = {-1, nullptr};
    const uint8_t* bytes = static_cast<const uint8_t*>(image);
    const uint32_t columns = imageSize >= 26 ? byte_order::ReadBe16(bytes + 24) : 0;
    if (columns > 0) {
        void* array = allocator->allocate(allocator->user, static_cast<int32_t>(columns * sizeof(CriUtfRtvColumn)),
                                          "@UTF2", 16, kind);
        if (array == nullptr) {
            criUtfRtv_Destroy(utf);
            return nullptr;
        }
        std::memset(array, 0, columns * sizeof(CriUtfRtvColumn));
        utf->columns = static_cast<CriUtfRtvColumn*>(array);
        utf->columnAllocation = array;
    }
    if (!Load(utf, bytes, imageSize)) {
        criUtfRtv_Destroy(utf);
        return nullptr;
    }
    return utf;
}

CriUtfRtv* criUtfRtv_CreateOnHeap(CriHeap heap, int32_t kind, const void* image, uint32_t imageSize) {
    if (kind < 0 || kind > 3) {
        criErr_NotifyCode(kCriErrLevelError, "E08092650B", kCriErrFailedToAllocateMemory);
        kind = 0;
    }
    CriUtfRtvAllocator allocator{HeapAllocate, HeapFree, heap};
    return criUtfRtv_Create(&allocator, kind, image, imageSize);
}

CriUtfRtv* criUtfRtv_CreateOnHeapFix(CriHeap heap, const void* image, uint32_t imageSize) {
    return criUtfRtv_CreateOnHeap(heap, kCriHeapFix, image, imageSize);
}

void criUtfRtv_Destroy(CriUtfRtv* utf) {
    if (utf == nullptr) return;
    const CriUtfRtvAllocator allocator = utf->allocator;
    if (allocator.free == nullptr) return;
    if (utf->columnAllocation != nullptr) allocator.free(allocator.user, utf->columnAllocation);
    for (CriUtfRtvIndex& index : utf->indexes) {
        if (index.rows != nullptr) allocator.free(allocator.user, index.rows);
    }
    allocator.free(allocator.user, utf->objectAllocation);
}

uint32_t criUtfRtv_GetTableSize(const CriUtfRtv* utf) { return utf->tableSize + 8; }
uint32_t criUtfRtv_GetNumColumns(const CriUtfRtv* utf) { return utf->numColumns; }
uint32_t criUtfRtv_GetNumRows(const CriUtfRtv* utf) { return utf->numRows; }

int32_t criUtfRtv_FindColumn(const CriUtfRtv* utf, const char* name) {
    if (name == nullptr) return -1;
    for (uint32_t i = 0; i < utf->numColumns; ++i) {
        if (utf->columns[i].name != nullptr && std::strcmp(utf->columns[i].name, name) == 0)
            return static_cast<int32_t>(i);
    }
    return -1;
}

namespace {
// An integer of types 0 to 5 at its own width, zero-extended; 0 for other types.
uint32_t ReadNarrow(const CriUtfRtv* utf, uint32_t row, uint32_t column) {
    if (column >= utf->numColumns) return 0;
    const CriUtfRtvColumn& c = utf->columns[column];
    if (c.type > kCriUtfSint32) return 0;
    const uint8_t* p = Cell(utf, row, column);
    if (p != nullptr) {
        switch (c.type) {
            case kCriUtfUint8:
            case kCriUtfSint8: return p[0];
            case kCriUtfUint16:
            case kCriUtfSint16: return byte_order::ReadBe16(p);
            default: return byte_order::ReadBe32(p);
        }
    }
    if (!c.hasConstant) return 0;
    const uint32_t bits = criUtfRtv_TypeSize(c.type) * 8;
    return static_cast<uint32_t>(c.constant.u64 & ((uint64_t{1} << bits) - 1));
}

// The cell of a column read at a width its type may not have: null when the bytes
// would run past the table.
const uint8_t* WideCell(const CriUtfRtv* utf, uint32_t row, uint32_t column, uint32_t width) {
    const uint8_t* p = Cell(utf, row, column);
    return p != nullptr && Inside(utf, p, width) ? p : nullptr;
}
}  // namespace

uint8_t criUtfRtv_GetUint8(const CriUtfRtv* utf, uint32_t row, uint32_t column) {
    return static_cast<uint8_t>(ReadNarrow(utf, row, column));
}
uint16_t criUtfRtv_GetUint16(const CriUtfRtv* utf, uint32_t row, uint32_t column) {
    return static_cast<uint16_t>(ReadNarrow(utf, row, column));
}
uint32_t criUtfRtv_GetUint32(const CriUtfRtv* utf, uint32_t row, uint32_t column) {
    return ReadNarrow(utf, row, column);
}

uint64_t criUtfRtv_GetUint64(const CriUtfRtv* utf, uint32_t row, uint32_t column) {
    if (column >= utf->numColumns) return 0;
    const CriUtfRtvColumn& c = utf->columns[column];
    if (Cell(utf, row, column) != nullptr) {
        const uint8_t* p = WideCell(utf, row, column, 8);
        return p != nullptr ? byte_order::ReadBe64(p) : 0;
    }
    return c.hasConstant ? c.constant.u64 : 0;
}

float criUtfRtv_GetFloat32(const CriUtfRtv* utf, uint32_t row, uint32_t column) {
    if (column >= utf->numColumns) return 0;
    const CriUtfRtvColumn& c = utf->columns[column];
    if (Cell(utf, row, column) != nullptr) {
        const uint8_t* p = WideCell(utf, row, column, 4);
        return p != nullptr ? byte_order::ReadBeFloat(p) : 0.0f;
    }
    return c.hasConstant ? c.constant.f32 : 0.0f;
}

const char* criUtfRtv_GetString(const CriUtfRtv* utf, uint32_t row, uint32_t column) {
    if (column >= utf->numColumns) return nullptr;
    const CriUtfRtvColumn& c = utf->columns[column];
    if (Cell(utf, row, column) != nullptr) {
        const uint8_t* p = WideCell(utf, row, column, 4);
        return p != nullptr ? PoolString(utf, byte_order::ReadBe32(p), nullptr) : nullptr;
    }
    return c.hasConstant && c.type == kCriUtfString ? c.constant.string : nullptr;
}

int32_t criUtfRtv_GetValue(const CriUtfRtv* utf, uint32_t row, uint32_t column, CriUtfRtvValue* value) {
    if (column >= utf->numColumns || value == nullptr) return 0;
    const uint8_t* p = Cell(utf, row, column);
    if (p != nullptr) Decode(utf, utf->columns[column].type, p, value);
    else *value = utf->columns[column].constant;
    return 1;
}

int32_t criUtfRtv_FindRowByString(const CriUtfRtv* utf, uint32_t column, const char* string) {
    if (column >= utf->numColumns || string == nullptr) return -1;
    const CriUtfRtvColumn& c = utf->columns[column];
    if (!c.perRow || c.type != kCriUtfString) return -1;
    for (const CriUtfRtvIndex& index : utf->indexes) {
        if (index.column != static_cast<int32_t>(column) || index.rows == nullptr) continue;
        uint32_t low = 0, high = utf->numRows;
        while (low < high) {
            const uint32_t probe = (low + high - 1) / 2;
            const uint32_t row = index.rows[probe];
            const int order = CompareStrings(criUtfRtv_GetString(utf, row, column), string);
            if (order == 0) return static_cast<int32_t>(row);
            if (order > 0) high = probe;
            else low = probe + 1;
        }
        return -1;
    }
    for (uint32_t row = 0; row < utf->numRows; ++row) {
        const char* s = criUtfRtv_GetString(utf, row, column);
        if (s != nullptr && std::strcmp(s, string) == 0) return static_cast<int32_t>(row);
    }
    return static_cast<int32_t>(utf->numRows);
}

int32_t criUtfRtv_FindRowByUint32(const CriUtfRtv* utf, uint32_t column, uint32_t value) {
    if (column >= utf->numColumns) return -1;
    const CriUtfRtvColumn& c = utf->columns[column];
    if (!c.perRow || c.type != kCriUtfUint32) return -1;
    for (uint32_t row = 0; row < utf->numRows; ++row) {
        if (byte_order::ReadBe32(Cell(utf, row, column)) == value) return static_cast<int32_t>(row);
    }
    return static_cast<int32_t>(utf->numRows);
}

int32_t criUtfRtv_CreateIndex(CriUtfRtv* utf, uint32_t slot, uint32_t column) {
    if (utf->allocatorPointer == nullptr || utf->allocator.allocate == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E08070301:No Heap");
        return 0;
    }
    if (slot >= kCriUtfNumIndexes) {
        criErr_NotifyMessage(kCriErrLevelError, "E08012801:Invalid table no");
        return 0;
    }
    CriUtfRtvIndex& index = utf->indexes[slot];
    if (index.column != -1) {
        criErr_NotifyMessage(kCriErrLevelError, "E08012802:Not Empty Index Table");
        return 0;
    }
    if (index.rows != nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E08012803:Internal Error");
        return 0;
    }
    if (column >= utf->numColumns) return 0;
    const uint64_t bytes = uint64_t{utf->numRows} * 4;
    void* array = bytes <= INT32_MAX ? utf->allocator.allocate(utf->allocator.user, static_cast<int32_t>(bytes),
                                                               "UtfRtvIdxTbl", 4, utf->kind)
                                     : nullptr;
    if (array == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E06100300", kCriErrFailedToAllocateMemory);
        return 0;
    }
    uint32_t* rows = static_cast<uint32_t*>(array);
    for (uint32_t i = 0; i < utf->numRows; ++i) rows[i] = i;
    const uint8_t type = utf->columns[column].type;
    std::sort(rows, rows + utf->numRows, [utf, column, type](uint32_t a, uint32_t b) {
        if (type == kCriUtfString) {
            return CompareStrings(criUtfRtv_GetString(utf, a, column), criUtfRtv_GetString(utf, b, column)) < 0;
        }
        if (type > kCriUtfFloat64) return false;
        CriUtfRtvValue va{}, vb{};
        criUtfRtv_GetValue(utf, a, column, &va);
        criUtfRtv_GetValue(utf, b, column, &vb);
        return CompareNumbers(va, vb) > 0;  // largest first
    });
    index.column = static_cast<int32_t>(column);
    index.rows = rows;
    return 1;
}

void criUtfRtv_DestroyIndex(CriUtfRtv* utf, uint32_t slot) {
    if (slot >= kCriUtfNumIndexes) {
        criErr_NotifyMessage(kCriErrLevelError, "E08012804:Invalid table no");
        return;
    }
    CriUtfRtvIndex& index = utf->indexes[slot];
    if (index.rows == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E08012805:Internal Error");
        return;
    }
    utf->allocator.free(utf->allocator.user, index.rows);
    index = {-1, nullptr};
}
