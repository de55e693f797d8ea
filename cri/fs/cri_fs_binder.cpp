#include "cri/fs/cri_fs_binder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cri/base/cri_error.h"
#include "cri/base/cri_utf.h"

namespace {
const char kCpkBanner[] = "\nCRI CPK Analyzer/PCx86 Ver.0.99.00 Build:Oct 30 2009 14:02:30\n";
const char kGroupBanner[] = "\nCriFsGroupLoader/PCx86 Ver.1.00.72 Build:Oct 30 2009 14:02:28\n";
const char* volatile g_cpkBanner = nullptr;
const char* volatile g_groupBanner = nullptr;

constexpr int32_t kCpkReadyTag = 18;
constexpr uint32_t kMaxHeaderBytes = 0x10000;
constexpr uint64_t kMaxTableBytes = 0x20000000;  // 512 MiB
constexpr uint32_t kMaxSortedTocRows = 65536;
constexpr uint32_t kMaxIdTableRows = 65535;
constexpr uint32_t kRowMask = 0x3FFFFFFF;

// A bound table: its bytes and the reader over them.
struct Table {
    std::vector<uint8_t> image;
    CriUtfRtv* rtv = nullptr;
    uint32_t rows() const { return rtv != nullptr ? criUtfRtv_GetNumRows(rtv) : 0; }
};

struct CpkCore {
    int32_t readyTag = 0;
    // The archive header values.
    uint64_t tocSize = 0;
    uint64_t itocSize = 0;
    int32_t sorted = 0;
    int32_t idMapping = 0;
    uint16_t revision = 0;
    uint64_t contentOffset = 0;
    uint32_t alignment = 1;
    uint64_t baseOffset = 0;
    Table toc, small, large, groups, attributes, members;
    // TOC columns by name (-1 when missing).
    int32_t dirName = -1, fileName = -1, fileSize = -1, extractSize = -1, fileOffset = -1, id = -1, userString = -1,
            crc = -1;
};

struct FileEntry {
    std::string path;
    uint32_t hash = 0;
    int32_t state = kCriFsBinderStateBound;
    int64_t size = -1;
};

}  // namespace

struct CriFsBinder {
    int32_t kind = 0;
    int32_t id = 0;
    int32_t state = 0;
    int32_t reason = 0;
    std::string directory;  // kind 2: the directory; kinds 3, 4: the file's path
    CpkCore* cpk = nullptr;
    std::vector<FileEntry> files;  // kind 5
    CriFsFileHn archive = nullptr;
    const CriFsIo* io = nullptr;
    CriFsBinder* parent = nullptr;
    CriFsBinder* firstChild = nullptr;
    CriFsBinder* nextSibling = nullptr;
    CriFsBinder* secondary = nullptr;
};

namespace {

struct Module {
    bool initialized = false;
    int32_t capacity = 0;
    int32_t nextId = 1;
    std::vector<std::pair<int32_t, CriFsBinder*>> table;  // sorted by id
    CriCs* lock = nullptr;
    alignas(8) uint8_t lockWork[kCriCsWorkSize];
};
Module g_binders;

bool ModuleReady() {
    if (g_binders.initialized) return true;
    criErr_NotifyMessage(kCriErrLevelWarning, "W2008121610:The binder module is not initialized.");
    return false;
}

struct Locked {
    Locked() { criCs_Enter(g_binders.lock); }
    ~Locked() { criCs_Leave(g_binders.lock); }
};

CriFsBinder* ById(int32_t id) {
    auto it = std::lower_bound(g_binders.table.begin(), g_binders.table.end(), id,
                               [](const std::pair<int32_t, CriFsBinder*>& e, int32_t v) { return e.first < v; });
    return it != g_binders.table.end() && it->first == id ? it->second : nullptr;
}

// ---- @UTF tables in plain memory ----

void* UtfAllocate(void*, int32_t size, const char*, int32_t, int32_t) {
    return size > 0 ? std::malloc(static_cast<size_t>(size)) : nullptr;
}
void UtfFree(void*, void* data) { std::free(data); }
const CriUtfRtvAllocator kUtfAllocator{UtfAllocate, UtfFree, nullptr};

void DestroyTable(Table* t) {
    if (t->rtv != nullptr) criUtfRtv_Destroy(t->rtv);
    t->rtv = nullptr;
    t->image.clear();
}

// An integer value of a named column of row 0 (0 when missing or not an integer).
uint64_t HeaderValue(const CriUtfRtv* header, const char* name) {
    const int32_t column = criUtfRtv_FindColumn(header, name);
    if (column < 0) return 0;
    CriUtfRtvValue v{};
    criUtfRtv_GetValue(header, 0, static_cast<uint32_t>(column), &v);
    return v.type <= kCriUtfSint64 ? v.u64 : 0;
}

// ---- character comparison ----

int32_t Fold(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '\\') c = '/';
    return static_cast<int8_t>(c);
}
int32_t Sign(int32_t v) { return (v > 0) - (v < 0); }
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Group names: equal length and equal after folding.
bool SameName(const char* a, size_t length, const char* b) {
    if (b == nullptr || std::strlen(b) != length) return false;
    for (size_t i = 0; i < length; ++i) {
        if (Fold(a[i]) != Fold(b[i])) return false;
    }
    return true;
}

// ---- path forms ----

// "*" and nine decimal digits: a TOC row.
bool ParseRowNumber(const char* path, uint32_t* row) {
    if (path[0] != '*') return false;
    uint32_t value = 0;
    for (int i = 1; i <= 9; ++i) {
        if (path[i] < '0' || path[i] > '9') return false;
        value = value * 10 + static_cast<uint32_t>(path[i] - '0');
    }
    if (path[10] != '\0') return false;
    *row = value;
    return true;
}

// "ID=" and a number (decimal, 0x hexadecimal, leading-0 octal). *valid is
// cleared for a number beyond 32 bits (it finds nothing).
bool ParseId(const char* path, uint32_t* id, bool* valid) {
    const char* p = std::strstr(path, "ID=");
    if (p == nullptr) return false;
    p += 3;
    uint32_t base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    } else if (p[0] == '0' && p[1] != '\0') {
        base = 8;
        ++p;
    }
    if (*p == '\0') return false;
    uint64_t value = 0;
    bool fits = true;
    for (; *p != '\0'; ++p) {
        uint32_t digit;
        if (*p >= '0' && *p <= '9') digit = static_cast<uint32_t>(*p - '0');
        else if (*p >= 'a' && *p <= 'f') digit = static_cast<uint32_t>(*p - 'a' + 10);
        else if (*p >= 'A' && *p <= 'F') digit = static_cast<uint32_t>(*p - 'A' + 10);
        else return false;
        if (digit >= base) return false;
        value = value * base + digit;
        if (value > 0xFFFFFFFFu) {
            fits = false;
            value = 0xFFFFFFFFu;  // keep reading the digits without overflow
        }
    }
    *id = static_cast<uint32_t>(value);
    *valid = fits;
    return true;
}

// Copies a path with "/" turned into "\" (not in the second byte of a
// double-byte character); false when it does not fit.
bool CopyPath(char* out, size_t capacity, const char* path) {
    size_t n = 0;
    for (const char* p = path; *p != '\0'; ++p) {
        if (n + 1 >= capacity) return false;
        const unsigned char c = static_cast<unsigned char>(*p);
        out[n++] = c == '/' ? '\\' : *p;
        if (c >= 0x80 && p[1] != '\0') {
            if (n + 1 >= capacity) return false;
            out[n++] = *++p;
        }
    }
    out[n] = '\0';
    return true;
}

bool JoinPath(char* out, size_t capacity, const std::string& directory, const char* path) {
    std::string joined = directory;
    while (IsSeparator(*path)) ++path;
    if (!joined.empty() && !IsSeparator(joined.back())) joined += '\\';
    joined += path;
    return CopyPath(out, capacity, joined.c_str());
}

// ---- TOC rows ----

void ClearInfo(CriFsBinderFileInfo* info) {
    std::memset(static_cast<void*>(info), 0, sizeof *info);
    info->readSize = -1;
    info->extractSize = -1;
}

bool ReadTocRow(const CriFsBinder* b, uint32_t row, CriFsBinderFileInfo* info) {
    const CpkCore* c = b->cpk;
    if (c->toc.rtv == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E2007032000:TocInfo::rtv is null.");
        return false;
    }
    if (row >= c->toc.rows()) {
        criErr_NotifyMessage(kCriErrLevelError,
                             "E2007032002:Specified num is more than the number of files(TocInfo::files).");
        return false;
    }
    const CriUtfRtv* t = c->toc.rtv;
    auto u32 = [&](int32_t column) { return column >= 0 ? criUtfRtv_GetUint32(t, row, column) : 0u; };
    const uint32_t fileSize = u32(c->fileSize);
    uint32_t extract = u32(c->extractSize);
    if (extract == 0) extract = fileSize;
    const uint64_t offset = c->fileOffset >= 0 ? criUtfRtv_GetUint64(t, row, c->fileOffset) : 0;
    info->fileHandle = b->archive;
    info->offset = static_cast<int64_t>(offset + (c->revision < 8 ? 2048 : c->contentOffset));
    info->readSize = fileSize;
    info->extractSize = extract;
    info->path = b->directory.c_str();
    info->binderId = b->id;
    info->crc = fileSize != 0 && criFs_CrcSwitch() ? u32(c->crc) : 0;
    info->userString = c->userString >= 0 ? criUtfRtv_GetString(t, row, c->userString) : nullptr;
    return true;
}

const char* TocString(const CpkCore* c, uint32_t row, int32_t column) {
    return column >= 0 ? criUtfRtv_GetString(c->toc.rtv, row, column) : nullptr;
}

// The TOC row of a path, or -1: halving when the archive is sorted.
int32_t FindTocRow(const CpkCore* c, const char* path) {
    const int32_t rows = static_cast<int32_t>(c->toc.rows());
    if (rows == 0) return -1;
    auto order = [&](int32_t row) {
        return criFsBinder_ComparePath(path, TocString(c, row, c->dirName), TocString(c, row, c->fileName));
    };
    if (c->sorted == 0) {
        for (int32_t row = 0; row < rows; ++row) {
            if (order(row) == 0) return row;
        }
        return -1;
    }
    int32_t low = 0, high = rows - 1;
    for (;;) {
        const int32_t probe = (low + high) / 2;
        const int32_t o = order(probe);
        if (o == 0) return probe;
        if (low >= high) return -1;
        if (o < 0) high = std::max(probe - 1, 0);
        else low = probe + 1;
    }
}

// The first row whose column-0 id is not below `id` in an id-sorted table.
uint32_t LowerBound(const CriUtfRtv* t, uint32_t rows, uint32_t id) {
    uint32_t low = 0, high = rows;
    while (low < high) {
        const uint32_t probe = low + (high - low) / 2;
        if (criUtfRtv_GetUint32(t, probe, 0) < id) low = probe + 1;
        else high = probe;
    }
    return low;
}

uint64_t Aligned(uint64_t size, uint32_t alignment) { return (size + alignment - 1) & ~uint64_t{alignment - 1}; }

uint64_t SizesBelow(const CriUtfRtv* t, uint32_t rows, uint32_t alignment) {
    uint64_t sum = 0;
    for (uint32_t r = 0; r < rows; ++r) sum += Aligned(criUtfRtv_GetUint32(t, r, 1), alignment);
    return sum;
}

bool FindCpkById(const CriFsBinder* b, uint32_t id, CriFsBinderFileInfo* info) {
    const CpkCore* c = b->cpk;
    if (c->idMapping != 0) {
        const uint32_t rows = c->small.rows();
        if (rows == 0) return false;
        const uint32_t row = LowerBound(c->small.rtv, rows, id);
        if (row >= rows || criUtfRtv_GetUint32(c->small.rtv, row, 0) != id) return false;
        return ReadTocRow(b, criUtfRtv_GetUint32(c->small.rtv, row, 1), info);
    }
    const Table* tables[2] = {&c->small, &c->large};
    for (int i = 0; i < 2; ++i) {
        const Table& holder = *tables[i];
        const Table& other = *tables[1 - i];
        const uint32_t rows = holder.rows();
        if (rows == 0) continue;
        const uint32_t row = LowerBound(holder.rtv, rows, id);
        if (row >= rows || criUtfRtv_GetUint32(holder.rtv, row, 0) != id) continue;
        const uint32_t otherBelow = other.rows() > 0 ? LowerBound(other.rtv, other.rows(), id) : 0;
        const uint64_t offset = c->baseOffset + SizesBelow(holder.rtv, row, c->alignment) +
                                (otherBelow > 0 ? SizesBelow(other.rtv, otherBelow, c->alignment) : 0);
        const uint32_t size = criUtfRtv_GetUint32(holder.rtv, row, 1);
        info->fileHandle = b->archive;
        info->offset = static_cast<int64_t>(offset);
        info->readSize = size;
        info->extractSize = criUtfRtv_GetUint32(holder.rtv, row, 2);
        info->path = b->directory.c_str();
        info->binderId = b->id;
        info->crc = size != 0 && criFs_CrcSwitch() ? criUtfRtv_GetUint32(holder.rtv, row, 3) : 0;
        info->userString = nullptr;
        return true;
    }
    return false;
}

// Asks the device for a file's size: -1 when it cannot be opened.
int64_t DeviceFileSize(const char* path) {
    const CriFsIo* io = criFs_GetDefaultIo();
    int32_t device = 0;
    if (CriFsIoSelector selector = criFs_GetIoSelector()) selector(path, &device, &io);
    if (io == nullptr) return -1;
    int32_t exists = 0;
    if (io->exists != nullptr && (io->exists(path, &exists) != 0 || exists == 0)) return -1;
    CriFsFileHn file = nullptr;
    if (io->open(path, kCriFsOpenExisting, kCriFsAccessRead, &file) != 0 || file == nullptr) return -1;
    int64_t size = -1;
    if (io->getFileSize(file, &size) != 0) size = -1;
    io->close(file);
    return size;
}

// The secondary archive's part of a found file.
void AddSecondary(CriFsBinder* b, const CriFsBinderFileInfo* info, CriFsBinderFileInfo* out, bool byId) {
    CriFsBinder* s = b->secondary;
    if (s == nullptr || s->state != kCriFsBinderStateBound) return;
    if (info->crc == 0 && info->readSize != 0 && criFs_CrcSwitch()) {
        criErr_NotifyMessage(kCriErrLevelWarning,
                             byId ? "W2009061111:The PrimaryCPK has not the CRC. Switch the SecondaryCPK."
                                  : "W2009061110:The PrimaryCPK has not the CRC. Switch the SecondaryCPK.");
        b->state = kCriFsBinderStateFailed;
        b->reason = 1;
        return;
    }
    out->secondaryPath = s->directory.c_str();
    out->secondaryHandle = s->archive;
}

// One binder's own lookup.
bool FindHere(CriFsBinder* b, const char* path, bool byId, uint32_t id, CriFsBinderFileInfo* info) {
    if (b->state != kCriFsBinderStateBound) return false;
    switch (b->kind) {
        case kCriFsBinderKindDirectory:
            if (byId || !JoinPath(info->joined, sizeof info->joined, b->directory, path)) return false;
            info->path = info->joined;
            info->binderId = b->id;
            return true;
        case kCriFsBinderKindFile: {
            if (byId || criFsBinder_ComparePath(path, nullptr, b->directory.c_str()) != 0) return false;
            const int64_t size = DeviceFileSize(b->directory.c_str());
            if (size < 0) return false;
            info->path = b->directory.c_str();
            info->readSize = info->extractSize = size;
            info->binderId = b->id;
            return true;
        }
        case kCriFsBinderKindFileList: {
            if (byId) return false;
            const uint32_t hash = criFsBinder_PathHash(path);
            for (const FileEntry& e : b->files) {
                if (e.state != kCriFsBinderStateBound || e.hash != hash) continue;
                if (criFsBinder_ComparePath(path, nullptr, e.path.c_str()) != 0) continue;
                info->path = e.path.c_str();
                info->readSize = info->extractSize = e.size;
                info->binderId = b->id;
                return true;
            }
            return false;
        }
        case kCriFsBinderKindCpk: {
            const CpkCore* c = b->cpk;
            if (c == nullptr || c->readyTag != kCpkReadyTag) return false;
            bool found = false;
            uint32_t row = 0, parsedId = id;
            bool valid = true;
            if (byId) {
                found = FindCpkById(b, id, info);
            } else if (ParseRowNumber(path, &row)) {
                found = row < c->toc.rows() && ReadTocRow(b, row, info);
            } else if (ParseId(path, &parsedId, &valid)) {
                found = valid && FindCpkById(b, parsedId, info);
            } else {
                const int32_t r = FindTocRow(c, path);
                found = r >= 0 && ReadTocRow(b, static_cast<uint32_t>(r), info);
            }
            if (found) AddSecondary(b, info, info, byId);
            return found;
        }
        default: return false;
    }
}

// The binder, then its children depth first.
bool FindInTree(CriFsBinder* b, const char* path, bool byId, uint32_t id, CriFsBinderFileInfo* info, int depth) {
    if (b == nullptr || depth > 64) return false;
    if (FindHere(b, path, byId, id, info)) return true;
    for (CriFsBinder* child = b->firstChild; child != nullptr; child = child->nextSibling) {
        if (FindInTree(child, path, byId, id, info, depth + 1)) return true;
    }
    return false;
}

// ---- binding ----

void DestroyCore(CpkCore* c) {
    if (c == nullptr) return;
    for (Table* t : {&c->toc, &c->small, &c->large, &c->groups, &c->attributes, &c->members}) DestroyTable(t);
    delete c;
}

// A new binder registered under the parent (or alone).
CriFsBinder* NewBinder(CriFsBinder* parent, int32_t kind) {
    Locked lock;
    if (static_cast<int32_t>(g_binders.table.size()) >= g_binders.capacity) {
        criErr_NotifyMessage(kCriErrLevelError, "E2008072391:Can not allocate binder handle.");
        return nullptr;
    }
    CriFsBinder* b = new CriFsBinder();
    b->kind = kind;
    b->id = g_binders.nextId++;
    b->state = kCriFsBinderStateBinding;
    g_binders.table.emplace_back(b->id, b);
    if (parent != nullptr) {
        b->parent = parent;
        CriFsBinder** link = &parent->firstChild;
        while (*link != nullptr) link = &(*link)->nextSibling;
        *link = b;
    }
    return b;
}

void Unlink(CriFsBinder* b) {
    if (b->parent != nullptr) {
        for (CriFsBinder** link = &b->parent->firstChild; *link != nullptr; link = &(*link)->nextSibling) {
            if (*link == b) {
                *link = b->nextSibling;
                break;
            }
        }
    }
    for (auto& entry : g_binders.table) {
        if (entry.second->secondary == b) entry.second->secondary = nullptr;
    }
    auto it = std::find_if(g_binders.table.begin(), g_binders.table.end(),
                           [b](const std::pair<int32_t, CriFsBinder*>& e) { return e.second == b; });
    if (it != g_binders.table.end()) g_binders.table.erase(it);
}

void DestroyTree(CriFsBinder* b) {
    while (b->firstChild != nullptr) DestroyTree(b->firstChild);
    Unlink(b);
    if (b->archive != nullptr && b->io != nullptr) b->io->close(b->archive);
    DestroyCore(b->cpk);
    delete b;
}

// Reads and opens one table of the archive; a size of 0 leaves it absent.
bool LoadTable(CriFsBinder* b, int64_t fileSize, uint64_t offset, uint64_t size, Table* t) {
    if (size == 0) return true;
    if (offset > static_cast<uint64_t>(fileSize) || size > static_cast<uint64_t>(fileSize) - offset ||
        size > kMaxTableBytes || size < 8)
        return false;
    t->image.resize(size);
    if (b->io->read(b->archive, static_cast<int64_t>(offset), static_cast<int64_t>(size), t->image.data(),
                    static_cast<int64_t>(size)) != 0)
        return false;
    int64_t done = -1;
    if (b->io->getReadSize(b->archive, &done) != 0 || done != static_cast<int64_t>(size)) return false;
    t->rtv = criUtfRtv_Create(&kUtfAllocator, 0, t->image.data(), static_cast<uint32_t>(size));
    return t->rtv != nullptr;
}

bool BindArchive(CriFsBinder* b) {
    int32_t device = 0;
    b->io = criFs_GetDefaultIo();
    if (CriFsIoSelector selector = criFs_GetIoSelector()) selector(b->directory.c_str(), &device, &b->io);
    if (b->io == nullptr || device < 0) return false;
    if (b->io->open(b->directory.c_str(), kCriFsOpenExisting, kCriFsAccessRead, &b->archive) != 0) {
        b->archive = nullptr;
        return false;
    }
    int64_t fileSize = 0;
    if (b->io->getFileSize(b->archive, &fileSize) != 0 || fileSize < 8) return false;
    uint8_t head[8];
    int64_t done = 0;
    if (b->io->read(b->archive, 0, 8, head, 8) != 0 || b->io->getReadSize(b->archive, &done) != 0 || done != 8 ||
        std::memcmp(head, "@UTF", 4) != 0)
        return false;
    const uint64_t headerSize =
        8 + (uint64_t{head[4]} << 24 | uint64_t{head[5]} << 16 | uint64_t{head[6]} << 8 | uint64_t{head[7]});
    Table header;
    b->cpk = new CpkCore();
    CpkCore* c = b->cpk;
    bool ok = headerSize <= kMaxHeaderBytes && LoadTable(b, fileSize, 0, headerSize, &header) && header.rows() == 1;
    if (ok) {
        const CriUtfRtv* h = header.rtv;
        c->tocSize = HeaderValue(h, "TocSize");
        c->itocSize = HeaderValue(h, "ItocSize");
        c->sorted = HeaderValue(h, "Sorted") != 0;
        c->idMapping = HeaderValue(h, "IdMapping") != 0;
        c->revision = static_cast<uint16_t>(HeaderValue(h, "Revision"));
        c->contentOffset = HeaderValue(h, "ContentOffset");
        c->baseOffset = HeaderValue(h, "BaseOffset");
        const uint64_t alignment = HeaderValue(h, "Align");
        ok = alignment >= 1 && alignment <= 65536 && (alignment & (alignment - 1)) == 0;
        c->alignment = static_cast<uint32_t>(alignment);
        ok = ok && LoadTable(b, fileSize, HeaderValue(h, "TocOffset"), c->tocSize, &c->toc) &&
             LoadTable(b, fileSize, HeaderValue(h, "ItocOffset"), c->itocSize, &c->small) &&
             LoadTable(b, fileSize, HeaderValue(h, "ItocHOffset"), HeaderValue(h, "ItocHSize"), &c->large) &&
             LoadTable(b, fileSize, HeaderValue(h, "GtocOffset"), HeaderValue(h, "GtocSize"), &c->groups) &&
             LoadTable(b, fileSize, HeaderValue(h, "AtocOffset"), HeaderValue(h, "AtocSize"), &c->attributes) &&
             LoadTable(b, fileSize, HeaderValue(h, "MtocOffset"), HeaderValue(h, "MtocSize"), &c->members);
    }
    DestroyTable(&header);
    if (!ok) return false;
    // The halving searches hold their row numbers in 16 bits.
    if (c->sorted != 0 && c->toc.rows() > kMaxSortedTocRows) return false;
    if (c->idMapping == 0 && (c->small.rows() > kMaxIdTableRows || c->large.rows() > kMaxIdTableRows)) return false;
    if (c->idMapping != 0 && c->toc.rtv == nullptr) return false;
    if (c->toc.rtv != nullptr) {
        const CriUtfRtv* t = c->toc.rtv;
        c->dirName = criUtfRtv_FindColumn(t, "DirName");
        c->fileName = criUtfRtv_FindColumn(t, "FileName");
        c->fileSize = criUtfRtv_FindColumn(t, "FileSize");
        c->extractSize = criUtfRtv_FindColumn(t, "ExtractSize");
        c->fileOffset = criUtfRtv_FindColumn(t, "FileOffset");
        c->id = criUtfRtv_FindColumn(t, "ID");
        c->userString = criUtfRtv_FindColumn(t, "UserString");
        c->crc = criUtfRtv_FindColumn(t, "CRC");
        if (c->fileName < 0 || c->fileSize < 0) return false;
    }
    c->readyTag = kCpkReadyTag;
    return true;
}

int32_t Finish(CriFsBinder* b, bool ok, CriFsBinderHn* out) {
    Locked lock;
    if (!ok) {
        DestroyTree(b);
        return kCriErrNg;
    }
    b->state = kCriFsBinderStateBound;
    *out = b;
    return 0;
}

bool Start(CriFsBinderHn* out, const char* path) {
    if (!ModuleReady()) return false;
    if (out == nullptr || path == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E2008072390", kCriErrInvalidParameter);
        return false;
    }
    *out = nullptr;
    return true;
}

// ---- the group tables ----

int32_t LinkAt(const Table& t, uint32_t row, uint32_t column) {
    return static_cast<int32_t>(criUtfRtv_GetUint32(t.rtv, row, column));
}

// The group row of a path of names from the root group, or -1. Every link is
// checked against its table and every walk stops after the table's rows.
int32_t ResolveGroup(const CpkCore* c, const char* path) {
    const uint32_t groups = c->groups.rows(), members = c->members.rows();
    if (groups == 0) return -1;
    int32_t current = 0;
    while (path != nullptr && *path != '\0') {
        while (*path == '/') ++path;
        if (*path == '\0') break;
        const char* end = path;
        while (*end != '\0' && *end != '/') ++end;
        const size_t length = static_cast<size_t>(end - path);
        int32_t found = -1;
        int32_t member = LinkAt(c->groups, static_cast<uint32_t>(current), 2);
        for (uint32_t steps = 0; found < 0 && member >= 0 && static_cast<uint32_t>(member) < members && steps < members;
             ++steps) {
            int32_t group = LinkAt(c->members, static_cast<uint32_t>(member), 2);
            for (uint32_t g = 0; group >= 0 && static_cast<uint32_t>(group) < groups && g < groups; ++g) {
                const int32_t gname = criUtfRtv_FindColumn(c->groups.rtv, "Gname");
                if (SameName(path, length,
                             gname >= 0 ? criUtfRtv_GetString(c->groups.rtv, static_cast<uint32_t>(group), gname)
                                        : nullptr)) {
                    found = group;
                    break;
                }
                group = LinkAt(c->groups, static_cast<uint32_t>(group), 1);
            }
            member = LinkAt(c->members, static_cast<uint32_t>(member), 1);
        }
        if (found < 0) return -1;
        current = found;
        path = end;
    }
    return current;
}

}  // namespace

int32_t criFsBinder_InitializeModule(int32_t maxBinders) {
    criBase_RecordBanner(&g_cpkBanner, kCpkBanner);
    if (g_binders.initialized || maxBinders <= 0) return kCriErrNg;
    g_binders.lock = criCs_Create(g_binders.lockWork, sizeof g_binders.lockWork);
    if (g_binders.lock == nullptr) return kCriErrNg;
    g_binders.capacity = maxBinders;
    g_binders.nextId = 1;
    g_binders.table.clear();
    g_binders.initialized = true;
    return 0;
}

void criFsBinder_FinalizeModule() {
    if (!g_binders.initialized) return;
    {
        Locked lock;
        while (!g_binders.table.empty()) {
            CriFsBinder* b = g_binders.table.front().second;
            while (b->parent != nullptr) b = b->parent;
            DestroyTree(b);
        }
    }
    criCs_Destroy(g_binders.lock);
    g_binders.lock = nullptr;
    g_binders.initialized = false;
}

int32_t criFsBinder_Create(CriFsBinderHn* binder) {
    if (!Start(binder, "")) return kCriErrNg;
    CriFsBinder* b = NewBinder(nullptr, kCriFsBinderKindRoot);
    return b != nullptr ? Finish(b, true, binder) : kCriErrNg;
}

int32_t criFsBinder_BindCpk(CriFsBinderHn parent, const char* path, CriFsBinderHn* binder) {
    if (!Start(binder, path)) return kCriErrNg;
    CriFsBinder* b = NewBinder(parent, kCriFsBinderKindCpk);
    if (b == nullptr) return kCriErrNg;
    b->directory = path;
    return Finish(b, BindArchive(b), binder);
}

int32_t criFsBinder_BindDirectory(CriFsBinderHn parent, const char* directory, CriFsBinderHn* binder) {
    if (!Start(binder, directory)) return kCriErrNg;
    CriFsBinder* b = NewBinder(parent, kCriFsBinderKindDirectory);
    if (b == nullptr) return kCriErrNg;
    b->directory = directory;
    return Finish(b, true, binder);
}

int32_t criFsBinder_BindFile(CriFsBinderHn parent, const char* path, CriFsBinderHn* binder) {
    if (!Start(binder, path)) return kCriErrNg;
    CriFsBinder* b = NewBinder(parent, kCriFsBinderKindFile);
    if (b == nullptr) return kCriErrNg;
    b->directory = path;
    return Finish(b, DeviceFileSize(path) >= 0, binder);
}

int32_t criFsBinder_BindFiles(CriFsBinderHn parent, const char* list, CriFsBinderHn* binder) {
    if (!Start(binder, list)) return kCriErrNg;
    CriFsBinder* b = NewBinder(parent, kCriFsBinderKindFileList);
    if (b == nullptr) return kCriErrNg;
    bool ok = true;
    for (const char* p = list; ok && *p != '\0';) {
        const char* end = std::strchr(p, '\n');
        if (end == nullptr) end = p + std::strlen(p);
        if (end > p) {
            FileEntry e;
            e.path.assign(p, end);
            e.hash = criFsBinder_PathHash(e.path.c_str());
            e.size = DeviceFileSize(e.path.c_str());
            ok = e.size >= 0;
            b->files.push_back(std::move(e));
        }
        p = *end == '\n' ? end + 1 : end;
    }
    return Finish(b, ok, binder);
}

int32_t criFsBinder_SetSecondary(CriFsBinderHn primary, CriFsBinderHn secondary) {
    if (!ModuleReady()) return kCriErrNg;
    if (primary == nullptr || primary->kind != kCriFsBinderKindCpk ||
        (secondary != nullptr && secondary->kind != kCriFsBinderKindCpk))
        return kCriErrInvalidParameter;
    Locked lock;
    primary->secondary = secondary;
    return 0;
}

int32_t criFsBinder_Destroy(CriFsBinderHn binder) {
    if (!ModuleReady()) return kCriErrNg;
    if (binder == nullptr) return kCriErrInvalidParameter;
    Locked lock;
    DestroyTree(binder);
    return 0;
}

int32_t criFsBinder_GetState(CriFsBinderHn binder, int32_t* state, int32_t* reason) {
    if (!ModuleReady()) return kCriErrNg;
    if (binder == nullptr || state == nullptr) return kCriErrInvalidParameter;
    Locked lock;
    *state = binder->state;
    if (reason != nullptr) *reason = binder->reason;
    return 0;
}

int32_t criFsBinder_GetId(CriFsBinderHn binder) { return binder != nullptr ? binder->id : -1; }

int32_t criFsBinder_GetNumFiles(CriFsBinderHn cpkBinder) {
    if (cpkBinder == nullptr || cpkBinder->cpk == nullptr) return -1;
    return static_cast<int32_t>(cpkBinder->cpk->toc.rows());
}

int32_t criFsBinder_ComparePath(const char* path, const char* dirName, const char* fileName) {
    if (path == nullptr) path = "";
    if (IsSeparator(*path)) ++path;
    if (dirName != nullptr && *dirName == '/') ++dirName;
    if (dirName != nullptr && *dirName != '\0') {
        for (;; ++path, ++dirName) {
            const int32_t a = Fold(*path), b = Fold(*dirName);
            if (a == b) {
                // Both end together: the path names the directory itself, no row.
                if (a == 0) return -1;
                continue;
            }
            if (*dirName == '\0' && IsSeparator(*path)) {
                ++path;
                break;
            }
            return Sign(a - b);
        }
    }
    if (fileName == nullptr) fileName = "";
    for (;; ++path, ++fileName) {
        const int32_t a = Fold(*path), b = Fold(*fileName);
        if (a != b) return Sign(a - b);
        if (a == 0) return 0;
    }
}

uint32_t criFsBinder_PathHash(const char* path) {
    uint32_t sum = 0;
    if (path == nullptr) return 0;
    for (uint32_t i = 0; path[i] != '\0'; ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        const int32_t value = c == '/' ? '\\' : static_cast<int8_t>(c);
        sum += (i + 1) * static_cast<uint32_t>(value);
        if (c >= 0x80 && path[i + 1] != '\0') {
            ++i;
            sum += (i + 1) * static_cast<uint32_t>(static_cast<int8_t>(path[i]));
        }
    }
    return sum;
}

int32_t criFsBinder_Find(CriFsBinderHn binder, const char* path, CriFsBinderFileInfo* info, int32_t* found) {
    if (!ModuleReady()) return kCriErrNg;
    if (path == nullptr || info == nullptr || found == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E2008073160", kCriErrInvalidParameter);
        return kCriErrInvalidParameter;
    }
    ClearInfo(info);
    Locked lock;
    *found = FindInTree(binder, path, false, 0, info, 0) ? 1 : 0;
    if (*found == 0) ClearInfo(info);
    return 0;
}

int32_t criFsBinder_FindById(CriFsBinderHn binder, int32_t id, CriFsBinderFileInfo* info, int32_t* found) {
    if (!ModuleReady()) return kCriErrNg;
    if (info == nullptr || found == nullptr || id < 0) {
        criErr_NotifyCode(kCriErrLevelError, "E2008073160", kCriErrInvalidParameter);
        return kCriErrInvalidParameter;
    }
    ClearInfo(info);
    Locked lock;
    *found = FindInTree(binder, nullptr, true, static_cast<uint32_t>(id), info, 0) ? 1 : 0;
    if (*found == 0) ClearInfo(info);
    return 0;
}

int32_t criFsBinder_GetFileSize(CriFsBinderHn binder, const char* path, int64_t* size) {
    if (!ModuleReady()) return kCriErrNg;
    if (path == nullptr || size == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E2008073181", kCriErrInvalidParameter);
        return kCriErrInvalidParameter;
    }
    *size = -1;
    CriFsBinderFileInfo info;
    int32_t found = 0;
    if (binder != nullptr && criFsBinder_Find(binder, path, &info, &found) == 0 && found != 0 &&
        info.extractSize >= 0) {
        *size = info.extractSize;
        return 0;
    }
    const char* device = found != 0 ? info.path : path;
    *size = DeviceFileSize(device);
    return *size >= 0 ? 0 : kCriErrNg;
}

int32_t criFsBinder_GetCpkFileInfo(int32_t binderId, const char* path, CriFsBinderFileInfo* info) {
    if (!ModuleReady()) return kCriErrNg;
    if (path == nullptr || info == nullptr) return kCriErrInvalidParameter;
    ClearInfo(info);
    Locked lock;
    CriFsBinder* b = ById(binderId);
    if (b == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E2009022410", kCriErrInvalidParameter);
        return kCriErrInvalidParameter;
    }
    if (b->kind != kCriFsBinderKindCpk || b->cpk == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E2008072392:This isn't Cpk Binder.");
        criErr_NotifyMessage(kCriErrLevelError, "E2009022411:Cannot get the cpkc.");
        return kCriErrNg;
    }
    if (!FindHere(b, path, false, 0, info)) {
        criErr_NotifyMessage(kCriErrLevelError, "E2009022412:Cannot get the contents file info details.");
        return kCriErrNg;
    }
    return 0;
}

int32_t criFsBinder_SetFailed(int32_t binderId, int32_t reason) {
    if (!ModuleReady()) return kCriErrNg;
    Locked lock;
    CriFsBinder* b = ById(binderId);
    if (b == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E2009032601", kCriErrInvalidParameter);
        return kCriErrInvalidParameter;
    }
    b->state = kCriFsBinderStateFailed;
    b->reason = reason;
    return 0;
}

int32_t criFsBinder_HasSecondary(const CriFsBinderFileInfo* info, int32_t* has) {
    if (!ModuleReady()) return kCriErrNg;
    if (has == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E2009063001", kCriErrInvalidParameter);
        return kCriErrInvalidParameter;
    }
    *has = 0;
    if (info == nullptr) return kCriErrInvalidParameter;
    Locked lock;
    CriFsBinder* b = ById(info->binderId);
    if (b == nullptr) {
        criErr_NotifyCode(kCriErrLevelWarning, "E2009032701", kCriErrInvalidParameter);
        return kCriErrInvalidParameter;
    }
    *has = b->secondary != nullptr && b->secondary->state == kCriFsBinderStateBound ? 1 : 0;
    return 0;
}

int32_t criFsGroupLoader_Enumerate(CriFsBinderHn cpkBinder, const char* groupPath, const char* attributeName,
                                   int32_t mode, const char* path, int32_t id, CriFsGroupFileInfo* records,
                                   int32_t capacity, int32_t* count) {
    criBase_RecordBanner(&g_groupBanner, kGroupBanner);
    if (count != nullptr) *count = 0;
    if (!ModuleReady()) return kCriErrNg;
    if (cpkBinder == nullptr || count == nullptr || (records == nullptr && capacity > 0) || capacity < 0)
        return kCriErrInvalidParameter;
    Locked lock;
    const CpkCore* c = cpkBinder->cpk;
    if (c == nullptr || c->readyTag != kCpkReadyTag || c->toc.rtv == nullptr) return kCriErrNg;
    const int32_t group = ResolveGroup(c, groupPath);
    if (group < 0) return kCriErrNg;
    // The attribute: its row and alignment (0 means 1).
    int32_t attribute = -1;
    uint32_t alignment = 1;
    if (attributeName != nullptr) {
        const int32_t aname = c->attributes.rtv != nullptr ? criUtfRtv_FindColumn(c->attributes.rtv, "Aname") : -1;
        const int32_t align = c->attributes.rtv != nullptr ? criUtfRtv_FindColumn(c->attributes.rtv, "Align") : -1;
        for (uint32_t r = 0; aname >= 0 && r < c->attributes.rows(); ++r) {
            if (!SameName(attributeName, std::strlen(attributeName),
                          criUtfRtv_GetString(c->attributes.rtv, r, static_cast<uint32_t>(aname))))
                continue;
            attribute = static_cast<int32_t>(r);
            const uint32_t a = align >= 0 ? criUtfRtv_GetUint16(c->attributes.rtv, r, static_cast<uint32_t>(align)) : 0;
            alignment = a == 0 ? 1 : a;
            break;
        }
        if (attribute < 0) return kCriErrNg;
    }
    const uint32_t members = c->members.rows();
    uint64_t position = 0;
    int64_t previousArchive = 0;
    bool previousPlain = false;
    int32_t filled = 0;
    int32_t member = LinkAt(c->groups, static_cast<uint32_t>(group), 2);
    for (uint32_t steps = 0; member >= 0 && static_cast<uint32_t>(member) < members && steps < members; ++steps) {
        const uint32_t m = static_cast<uint32_t>(member);
        member = LinkAt(c->members, m, 1);
        if (LinkAt(c->members, m, 2) >= 0) continue;  // a subgroup
        const int32_t memberAttribute = LinkAt(c->members, m, 3);
        if (attribute >= 0 && memberAttribute >= 0 && memberAttribute != attribute) continue;
        const uint32_t rowWord = criUtfRtv_GetUint32(c->members.rtv, m, 0);
        const uint32_t row = rowWord & kRowMask;
        if (row >= c->toc.rows()) continue;
        CriFsBinderFileInfo info;
        ClearInfo(&info);
        if (!ReadTocRow(cpkBinder, row, &info)) continue;
        const char* dir = TocString(c, row, c->dirName);
        const char* name = TocString(c, row, c->fileName);
        const uint32_t fileId = c->id >= 0 ? criUtfRtv_GetUint32(c->toc.rtv, row, c->id) : 0;
        if (path != nullptr && criFsBinder_ComparePath(path, dir, name) != 0) continue;
        if (id >= 0 && fileId != static_cast<uint32_t>(id)) continue;
        if (filled >= capacity) break;
        int64_t place;
        if (mode == kCriFsGroupBufferMode) {
            position = Aligned(position, alignment);
            place = static_cast<int64_t>(position);
            position += static_cast<uint64_t>(info.extractSize);
        } else {
            place = info.offset;
        }
        const bool plain = info.readSize == info.extractSize;
        if (filled > 0 && plain && previousPlain && place - records[filled - 1].place == info.offset - previousArchive)
            records[filled - 1].tocRow |= 0x80000000u;
        records[filled] = {dir,
                           name,
                           static_cast<uint32_t>(info.extractSize),
                           place,
                           rowWord & 0x7FFFFFFFu,
                           static_cast<uint16_t>(fileId)};
        previousArchive = info.offset;
        previousPlain = plain;
        ++filled;
    }
    *count = filled;
    return 0;
}
