#include "platform/win_module.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/low_memory.h"

namespace win {

namespace {

// Image constants of the 32-bit library format.
constexpr uint16_t kDosMagic = 0x5A4D;         // "MZ"
constexpr uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr uint16_t kMachineI386 = 0x014C;
constexpr uint16_t kOptionalMagicPe32 = 0x010B;
constexpr uint16_t kFileExecutableImage = 0x0002;
constexpr uint16_t kFileDll = 0x2000;
constexpr uint32_t kDosHeaderSize = 0x40;
constexpr uint32_t kFileHeaderSize = 20;
constexpr uint32_t kOptionalFixedSize = 96;  // before the data directories
constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint32_t kExportDirectorySize = 40;
constexpr uint32_t kDirectoryExport = 0;
constexpr uint32_t kDirectoryBaseReloc = 5;
constexpr uint32_t kMaxDirectories = 16;
constexpr uint16_t kRelocAbsolute = 0;
constexpr uint16_t kRelocHighLow = 3;
// Upper bound of an image in memory; the address space of the 32-bit process
// could not take much more, and no data module comes near it.
constexpr uint32_t kMaxImageSize = 512u * 1024u * 1024u;
constexpr uint32_t kMaxSections = 96;
constexpr size_t kPageSize = 4096;

thread_local std::string gLoadError;

std::mutex gProgramMutex;
std::map<std::string, void*>& ProgramExports() {
    static std::map<std::string, void*> table;
    return table;
}

uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void Write32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// [offset, offset + length) lies within [0, limit).
bool Within(uint64_t offset, uint64_t length, uint64_t limit) { return offset <= limit && length <= limit - offset; }

bool Fail(const char* why) {
    gLoadError = why;
    return false;
}

}  // namespace

struct ModuleImage {
    uint8_t* image = nullptr;  // SizeOfImage bytes, writable
    uint32_t size = 0;
    std::map<std::string, uint32_t> exports;  // name -> RVA (0: forwarded, unresolved)
    ~ModuleImage() { LowFreePages(image, size); }
};

namespace {

struct Headers {
    uint32_t peOffset = 0;
    uint16_t sectionCount = 0;
    uint32_t sectionTable = 0;
    uint32_t imageBase = 0;
    uint32_t sizeOfImage = 0;
    uint32_t sizeOfHeaders = 0;
    uint32_t directoryCount = 0;
    uint32_t dirRva[kMaxDirectories] = {};
    uint32_t dirSize[kMaxDirectories] = {};
};

bool ParseHeaders(const uint8_t* file, size_t fileSize, Headers& h) {
    if (fileSize < kDosHeaderSize) return Fail("file shorter than the DOS header");
    if (Read16(file) != kDosMagic) return Fail("no DOS signature");
    h.peOffset = Read32(file + 0x3C);
    if (!Within(h.peOffset, 4 + kFileHeaderSize, fileSize)) return Fail("PE header outside the file");
    const uint8_t* pe = file + h.peOffset;
    if (Read32(pe) != kPeSignature) return Fail("no PE signature");
    const uint8_t* fh = pe + 4;
    if (Read16(fh) != kMachineI386) return Fail("not a 32-bit x86 image");
    h.sectionCount = Read16(fh + 2);
    uint16_t optionalSize = Read16(fh + 16);
    uint16_t characteristics = Read16(fh + 18);
    if (!(characteristics & kFileExecutableImage) || !(characteristics & kFileDll)) return Fail("not a library image");
    if (h.sectionCount == 0 || h.sectionCount > kMaxSections) return Fail("bad section count");
    uint32_t optionalOffset = h.peOffset + 4 + kFileHeaderSize;
    if (optionalSize < kOptionalFixedSize || !Within(optionalOffset, optionalSize, fileSize))
        return Fail("optional header outside the file");
    const uint8_t* oh = file + optionalOffset;
    if (Read16(oh) != kOptionalMagicPe32) return Fail("not a PE32 optional header");
    h.imageBase = Read32(oh + 28);
    uint32_t sectionAlignment = Read32(oh + 32);
    uint32_t fileAlignment = Read32(oh + 36);
    h.sizeOfImage = Read32(oh + 56);
    h.sizeOfHeaders = Read32(oh + 60);
    h.directoryCount = Read32(oh + 92);
    if (sectionAlignment == 0 || fileAlignment == 0) return Fail("zero alignment");
    if (h.sizeOfImage == 0 || h.sizeOfImage > kMaxImageSize) return Fail("bad image size");
    if (h.directoryCount > kMaxDirectories) return Fail("too many data directories");
    if (uint64_t(kOptionalFixedSize) + 8ull * h.directoryCount > optionalSize)
        return Fail("data directories outside the optional header");
    for (uint32_t i = 0; i < h.directoryCount; ++i) {
        h.dirRva[i] = Read32(oh + kOptionalFixedSize + 8 * i);
        h.dirSize[i] = Read32(oh + kOptionalFixedSize + 8 * i + 4);
    }
    h.sectionTable = optionalOffset + optionalSize;
    if (!Within(h.sectionTable, uint64_t(h.sectionCount) * kSectionHeaderSize, fileSize))
        return Fail("section table outside the file");
    uint64_t headersEnd = uint64_t(h.sectionTable) + uint64_t(h.sectionCount) * kSectionHeaderSize;
    if (h.sizeOfHeaders < headersEnd || h.sizeOfHeaders > fileSize || h.sizeOfHeaders > h.sizeOfImage)
        return Fail("bad header size");
    return true;
}

bool MapSections(const uint8_t* file, size_t fileSize, const Headers& h, uint8_t* image) {
    std::memcpy(image, file, h.sizeOfHeaders);
    uint64_t previousEnd = h.sizeOfHeaders;
    for (uint32_t i = 0; i < h.sectionCount; ++i) {
        const uint8_t* s = file + h.sectionTable + i * kSectionHeaderSize;
        uint32_t virtualSize = Read32(s + 8);
        uint32_t virtualAddress = Read32(s + 12);
        uint32_t rawSize = Read32(s + 16);
        uint32_t rawPointer = Read32(s + 20);
        uint32_t extent = virtualSize != 0 ? virtualSize : rawSize;
        if (virtualAddress < previousEnd) return Fail("sections overlap or precede the headers");
        if (!Within(virtualAddress, extent, h.sizeOfImage)) return Fail("section outside the image");
        uint32_t copy = rawSize < extent ? rawSize : extent;
        if (copy != 0) {
            if (!Within(rawPointer, copy, fileSize)) return Fail("section data outside the file");
            std::memcpy(image + virtualAddress, file + rawPointer, copy);
        }
        previousEnd = uint64_t(virtualAddress) + extent;
    }
    return true;
}

bool ApplyRelocations(const Headers& h, uint8_t* image, uint32_t delta) {
    if (h.directoryCount <= kDirectoryBaseReloc || h.dirSize[kDirectoryBaseReloc] == 0) {
        if (delta != 0) return Fail("image cannot be moved: no relocations");
        return true;
    }
    uint32_t rva = h.dirRva[kDirectoryBaseReloc];
    uint32_t size = h.dirSize[kDirectoryBaseReloc];
    if (!Within(rva, size, h.sizeOfImage)) return Fail("relocations outside the image");
    uint32_t at = 0;
    while (at < size) {
        if (size - at < 8) return Fail("truncated relocation block");
        uint32_t page = Read32(image + rva + at);
        uint32_t blockSize = Read32(image + rva + at + 4);
        if (blockSize < 8 || blockSize > size - at || (blockSize & 1)) return Fail("bad relocation block size");
        uint32_t entries = (blockSize - 8) / 2;
        for (uint32_t e = 0; e < entries; ++e) {
            uint16_t entry = Read16(image + rva + at + 8 + 2 * e);
            uint16_t type = entry >> 12;
            uint32_t offset = entry & 0x0FFF;
            if (type == kRelocAbsolute) continue;
            if (type != kRelocHighLow) return Fail("unsupported relocation type");
            uint64_t target = uint64_t(page) + offset;
            if (!Within(target, 4, h.sizeOfImage)) return Fail("relocation outside the image");
            uint8_t* word = image + target;
            Write32(word, Read32(word) + delta);
        }
        at += blockSize;
    }
    return true;
}

// A NUL-terminated name inside the image.
bool ImageString(const uint8_t* image, uint32_t imageSize, uint32_t rva, std::string& out) {
    if (rva >= imageSize) return false;
    const void* end = std::memchr(image + rva, 0, imageSize - rva);
    if (!end) return false;
    out.assign(reinterpret_cast<const char*>(image + rva), static_cast<const char*>(end));
    return true;
}

bool ReadExports(const Headers& h, ModuleImage& m) {
    if (h.directoryCount <= kDirectoryExport || h.dirSize[kDirectoryExport] == 0) return true;
    uint32_t dirRva = h.dirRva[kDirectoryExport];
    uint32_t dirSize = h.dirSize[kDirectoryExport];
    if (!Within(dirRva, dirSize, m.size) || dirSize < kExportDirectorySize)
        return Fail("export directory outside the image");
    const uint8_t* d = m.image + dirRva;
    uint32_t functionCount = Read32(d + 20);
    uint32_t nameCount = Read32(d + 24);
    uint32_t functionsRva = Read32(d + 28);
    uint32_t namesRva = Read32(d + 32);
    uint32_t ordinalsRva = Read32(d + 36);
    if (!Within(functionsRva, uint64_t(functionCount) * 4, m.size))
        return Fail("export address table outside the image");
    if (!Within(namesRva, uint64_t(nameCount) * 4, m.size)) return Fail("export name table outside the image");
    if (!Within(ordinalsRva, uint64_t(nameCount) * 2, m.size)) return Fail("export ordinal table outside the image");
    for (uint32_t i = 0; i < nameCount; ++i) {
        std::string name;
        if (!ImageString(m.image, m.size, Read32(m.image + namesRva + 4 * i), name))
            return Fail("export name outside the image");
        uint16_t ordinal = Read16(m.image + ordinalsRva + 2 * i);
        if (ordinal >= functionCount) return Fail("export ordinal out of range");
        uint32_t rva = Read32(m.image + functionsRva + 4 * ordinal);
        if (rva >= m.size) return Fail("export address outside the image");
        // An address inside the export directory names another library's
        // symbol; such forwards are not followed.
        bool forwarded = rva >= dirRva && rva - dirRva < dirSize;
        m.exports.emplace(name, forwarded ? 0u : rva);
    }
    return true;
}

}  // namespace

HMODULE LoadLibraryFromMemory(const void* data, size_t size) {
    gLoadError.clear();
    if (!data) {
        Fail("no image");
        return nullptr;
    }
    const uint8_t* file = static_cast<const uint8_t*>(data);
    Headers h;
    if (!ParseHeaders(file, size, h)) return nullptr;
    auto* module = new (std::nothrow) ModuleImage;
    if (!module) {
        Fail("out of memory");
        return nullptr;
    }
    module->size = h.sizeOfImage;
    // Page-aligned like a mapped image, so tables keep the alignment their
    // addresses have in the image.
    size_t blockSize = (size_t(h.sizeOfImage) + kPageSize - 1) & ~(kPageSize - 1);
    // Below 4 GiB: the image's pointer words are 32-bit addresses.
    module->image = static_cast<uint8_t*>(LowAllocPages(blockSize));
    if (!module->image) {
        Fail("out of memory");
        delete module;
        return nullptr;
    }
    uint32_t delta = uint32_t(reinterpret_cast<uintptr_t>(module->image)) - h.imageBase;
    if (!MapSections(file, size, h, module->image) || !ApplyRelocations(h, module->image, delta) ||
        !ReadExports(h, *module)) {
        delete module;
        return nullptr;
    }
    return module;
}

HMODULE LoadLibraryA(const char* path) {
    gLoadError.clear();
    if (!path || !*path) {
        Fail("empty path");
        return nullptr;
    }
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        Fail("cannot open the file");
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    long length = ok ? std::ftell(f) : -1;
    ok = ok && length >= 0 && uint64_t(length) <= kMaxImageSize && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(size_t(length));
        ok = length == 0 || std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    std::fclose(f);
    if (!ok) {
        Fail("cannot read the file");
        return nullptr;
    }
    return LoadLibraryFromMemory(bytes.data(), bytes.size());
}

void* GetProcAddress(HMODULE module, const char* name) {
    if (!module || !name) return nullptr;
    {
        std::lock_guard<std::mutex> lock(gProgramMutex);
        auto& table = ProgramExports();
        auto it = table.find(name);
        if (it != table.end()) return it->second;
    }
    auto it = module->exports.find(name);
    if (it == module->exports.end() || it->second == 0) return nullptr;
    return module->image + it->second;
}

bool FreeLibrary(HMODULE module) {
    if (!module) return false;
    delete module;
    return true;
}

const uint8_t* ModuleImageBase(HMODULE module) { return module ? module->image : nullptr; }
size_t ModuleImageSize(HMODULE module) { return module ? module->size : 0; }
const char* ModuleLoadError() { return gLoadError.c_str(); }

void RegisterProgramExport(const char* name, void* address) {
    if (!name) return;
    std::lock_guard<std::mutex> lock(gProgramMutex);
    if (address) ProgramExports()[name] = address;
    else ProgramExports().erase(name);
}

void ClearProgramExports() {
    std::lock_guard<std::mutex> lock(gProgramMutex);
    ProgramExports().clear();
}

}  // namespace win
