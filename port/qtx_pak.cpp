#include "port/qtx_pak.h"

#include <cstring>
#include <new>

#include "platform/low_memory.h"
#include "port/qtx_dir.h"
#include "port/qtx_file.h"
#include "port/qtx_memstream.h"

namespace {

const char kPakClassName[] = "pak";

// Lower-cased, "\" separators, runs collapsed.
std::string NormalizeLower(const std::string& text) { return QTX_ToLower(QTX_NormalizePathString(text)); }

// A member's bytes, below 4 GiB: loaders use member images in place, and their
// records hold 32-bit references. Released with LowFree.
uint8_t* AllocateBytes(uint32_t size) {
    if (size == 0) return nullptr;
    return static_cast<uint8_t*>(LowAlloc(size));
}

}  // namespace

// ---------------------------------------------------------------- QTXPakFile

QTXPakFile::~QTXPakFile() { Clear(); }

void QTXPakFile::Clear() {
    nameIndex_.clear();
    nameIndexValid_ = false;
    keyMap_.clear();
    for (QTXPakEntry& entry : header_.entries) {
        LowFree(entry.data);
        entry.data = nullptr;
    }
    header_.memberCount = header_.totalSize = header_.totalDataSize = 0;
    header_.reserved1 = header_.reserved2 = 0;
    header_.entries.clear();
    blocks_.clear();
}

bool QTXPakFile::FindMember(const char* query, QTXPakEntry* out) const {
    if (!query) return false;
    const std::string key = NormalizeLower(query);
    const auto byKey = keyMap_.find(key);
    if (byKey != keyMap_.end()) {
        if (out) *out = byKey->second;
        return true;
    }
    // Name fallback: the same form without one leading separator.
    std::string name = key;
    if (name.empty()) return false;
    if (name[0] == '\\' || name[0] == '/') name.erase(0, 1);
    if (!nameIndexValid_) {
        nameIndex_.clear();
        for (const auto& [entryKey, entry] : keyMap_) nameIndex_.emplace(entry.name, &entry);  // first wins
        nameIndexValid_ = true;
    }
    const auto byName = nameIndex_.find(name);
    if (byName == nameIndex_.end()) return false;
    if (out) *out = *byName->second;
    return true;
}

void QTXPakFile::GetMemberList(std::vector<QTXPakEntry>& list) const {
    list.insert(list.end(), header_.entries.begin(), header_.entries.end());
}

bool QTXPakFile::AddMember(const std::string& name, const std::string& sourcePath) {
    if (name.empty() || sourcePath.empty()) return false;
    QTXMemoryFile file;
    if (!file.LoadFile(sourcePath)) return false;
    const uint32_t size = file.GetSize();
    uint8_t* bytes = AllocateBytes(size);
    if (size != 0 && !bytes) return false;
    if (size != 0) std::memcpy(bytes, file.GetData(), size);

    QTXPakEntry entry;
    entry.key = NormalizeLower(sourcePath);
    entry.name = NormalizeLower(name);
    entry.size = size;
    entry.dataSize = size;
    entry.data = bytes;
    blocks_.push_back({size, bytes});
    header_.entries.push_back(entry);
    header_.totalSize += size;
    header_.totalDataSize += size;
    header_.memberCount += 1;
    keyMap_[entry.key] = entry;  // a later member with the same key wins the lookup
    nameIndexValid_ = false;
    return true;
}

bool QTXPakFile::LoadFrom(QTXArchiveReader& reader) {
    Clear();
    QTXPakHeader header;
    if (reader.Failed() || !reader.ReadPakHeader(header)) return false;
    // Every member's bytes must be there before anything is kept, and no member
    // may claim more bytes than it holds: loaders read a member by its size.
    uint64_t dataBytes = 0;
    for (const QTXPakEntry& entry : header.entries) {
        if (entry.size > entry.dataSize) return false;
        dataBytes += entry.dataSize;
    }
    if (dataBytes > reader.Remaining()) return false;

    for (QTXPakEntry& entry : header.entries) {
        entry.data = AllocateBytes(entry.dataSize);
        if ((entry.dataSize != 0 && !entry.data) || !reader.ReadBytes(entry.data, entry.dataSize)) {
            for (QTXPakEntry& e : header.entries) {
                LowFree(e.data);
                e.data = nullptr;
            }
            return false;
        }
    }
    header_ = std::move(header);
    for (const QTXPakEntry& entry : header_.entries) {
        blocks_.push_back({entry.dataSize, entry.data});
        keyMap_[entry.key] = entry;
    }
    nameIndexValid_ = false;
    return true;
}

bool QTXPakFile::LoadImage(const uint8_t* image, uint32_t size) {
    std::string className;
    QTXArchiveMemoryReader reader(image, size, className);
    return LoadFrom(reader);
}

bool QTXPakFile::LoadFile(const std::string& path) {
    std::string className;
    QTXArchiveFileReader reader(path.c_str(), className);
    return LoadFrom(reader);
}

// ---------------------------------------------------------------- QTXPakManager

QTXPakManager::~QTXPakManager() {
    delete current_;
    current_ = nullptr;
    filters_.clear();
}

void QTXPakManager::RunFilters(const uint8_t* data, uint32_t size, const uint8_t** outData, uint32_t* outSize,
                               QTXPakFilter** owner) const {
    // The buffer of the filter whose output is passed on is released once the
    // next filter has made its own; a filter that produces nothing passes the
    // current buffer on and its owner keeps it.
    QTXPakFilter* holder = nullptr;
    for (QTXPakFilter* filter : filters_) {
        uint8_t* produced = nullptr;
        uint32_t producedSize = 0;
        if (filter->Process(&produced, &producedSize, data, size)) {
            if (holder) holder->ReleaseOutput();
            data = produced;
            size = producedSize;
            holder = filter;
        }
    }
    *outData = data;
    *outSize = size;
    *owner = holder;
}

QTXPakFile* QTXPakManager::OpenFromMemory(const uint8_t* image, int32_t size) {
    if (!image || size <= 0) return nullptr;
    Close(current_);
    QTXPakFile* file = new QTXPakFile();
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    QTXPakFilter* owner = nullptr;
    RunFilters(image, static_cast<uint32_t>(size), &data, &dataSize, &owner);
    file->LoadImage(data, dataSize);
    if (owner) owner->ReleaseOutput();
    current_ = file;
    return file;
}

QTXPakFile* QTXPakManager::OpenFromFile(const char* path) {
    if (!path || !*path) return nullptr;
    Close(current_);
    QTXPakFile* file = new QTXPakFile();
    if (filters_.empty()) {
        file->LoadFile(path);
    } else {
        QTXMemoryFile whole;
        if (whole.LoadFile(path)) {
            const uint8_t* data = nullptr;
            uint32_t dataSize = 0;
            QTXPakFilter* owner = nullptr;
            RunFilters(whole.GetData(), whole.GetSize(), &data, &dataSize, &owner);
            file->LoadImage(data, dataSize);
            if (owner) owner->ReleaseOutput();
        }
    }
    current_ = file;
    return file;
}

void QTXPakManager::Close(QTXPakFile* file) {
    if (!file) return;
    if (file == current_) current_ = nullptr;
    delete file;
}

void QTXPakManager::AddFile(const char* path) {
    if (!path || !*path) return;
    if (!current_) current_ = new QTXPakFile();
    current_->AddMember(QTX_GetFileName(path), path);
}

void QTXPakManager::AddFiles(const char* const* paths, int count) {
    if (!paths || count < 0) return;
    for (int i = 0; i < count; ++i) AddFile(paths[i]);
}

void QTXPakManager::AddDirectoryScan(const std::string& directory, const QTXDirScan& scan, const std::string& base,
                                     uint32_t flags) {
    const bool includeHidden = (flags & QTX_PAK_INCLUDE_HIDDEN) != 0;
    for (const QTXFileRecord& record : scan.files) {
        const std::string full = QTX_NormalizePathString(directory + "/" + record.name);
        const int attributes = QTX_GetFileAttributes(full);
        if (!includeHidden && (attributes & QTX_ATTR_HIDDEN)) continue;
        std::string memberName;
        const size_t at = directory.find(base);
        if (at != std::string::npos) memberName = directory.substr(at + base.size()) + "/" + record.name;
        current_->AddMember(memberName, full);  // an empty member name adds nothing
    }
    if (!(flags & QTX_PAK_RECURSE)) return;
    for (const QTXSubdirRecord* subdir : scan.subdirectories) {
        if (!subdir || !subdir->scan) continue;
        const std::string path = QTX_NormalizePathString(subdir->path);
        if (!includeHidden && (QTX_GetFileAttributes(path) & QTX_ATTR_HIDDEN)) continue;
        AddDirectoryScan(path, *subdir->scan, base, flags);
    }
}

void QTXPakManager::AddDirectory(const char* directory, uint32_t flags) {
    if (!directory || !*directory) return;
    std::string root = QTX_NormalizePathString(directory);
    if (!root.empty() && root.back() == '\\') root.pop_back();
    QTXDirScan scan;
    QTX_ScanDirectory(root, &scan);
    if (scan.files.empty() && scan.subdirectories.empty()) return;
    const std::string base = QTX_NormalizePathString(QTX_GetParentDirectory(root) + "/");
    if (!current_) current_ = new QTXPakFile();
    AddDirectoryScan(root, scan, base, flags);
}

bool QTXPakManager::Save(const char* path) {
    if (!path || !*path || !current_) return false;
    const QTXPakHeader& header = current_->GetHeader();
    const std::vector<QTXPakFile::DataBlock>& blocks = current_->GetDataBlocks();
    if (filters_.empty()) {
        QTXArchiveFileWriter writer(path, kPakClassName);
        writer.WritePakHeader(header);
        for (const QTXPakFile::DataBlock& block : blocks) writer.WriteBytes(block.bytes, block.size);
        const bool closed = writer.Close();
        return closed && !writer.Failed();
    }
    QTXArchiveSizeCounter counter;
    counter.WritePakHeader(header);
    for (const QTXPakFile::DataBlock& block : blocks) counter.WriteBytes(block.bytes, block.size);
    if (counter.Failed()) return false;
    const uint32_t size = counter.GetByteCount();
    uint8_t* buffer = new (std::nothrow) uint8_t[size];
    if (!buffer) return false;
    QTXArchiveMemoryWriter writer(buffer, size, kPakClassName);
    writer.WritePakHeader(header);
    for (const QTXPakFile::DataBlock& block : blocks) writer.WriteBytes(block.bytes, block.size);
    bool written = false;
    if (!writer.Failed()) {
        const uint8_t* data = nullptr;
        uint32_t dataSize = 0;
        QTXPakFilter* owner = nullptr;
        RunFilters(buffer, size, &data, &dataSize, &owner);
        QTXFile file;
        if (file.Open(path, QTX_MODE_WRITE)) {
            size_t count = 0;
            written = file.Write(data, dataSize, &count) && count == dataSize;
            written = file.Close() && written;
        }
        if (owner) owner->ReleaseOutput();
    }
    delete[] buffer;
    return written;
}

bool QTXPakManager::IsSafeMemberName(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return false;
    const std::string normal = QTX_NormalizePathString(name);
    if (normal.empty() || normal[0] == '\\') return false;
    if (normal.size() >= 2 && normal[1] == ':') return false;  // drive-qualified
    size_t start = 0;
    while (start <= normal.size()) {
        size_t end = normal.find('\\', start);
        if (end == std::string::npos) end = normal.size();
        if (normal.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

bool QTXPakManager::Extract(const char* directory) {
    if (!directory || !*directory || !current_) return false;
    bool all = true;
    for (const QTXPakEntry& entry : current_->GetHeader().entries) {
        if (!IsSafeMemberName(entry.name)) {
            all = false;
            continue;
        }
        const std::string out = QTX_NormalizePathString(std::string(directory) + "/" + entry.name);
        QTX_MakeDirectoriesForPath(out);
        QTXFile file;
        if (!file.Open(out.c_str(), QTX_MODE_WRITE)) {
            all = false;
            continue;
        }
        size_t count = 0;
        const bool wrote =
            entry.dataSize == 0 || (file.Write(entry.data, entry.dataSize, &count) && count == entry.dataSize);
        if (!file.Close() || !wrote) all = false;
    }
    return all;
}

void QTXPakManager::AddFilter(QTXPakFilter* filter) {
    if (filter) filters_.push_back(filter);
}

void QTXPakManager::RemoveLastFilter() {
    if (!filters_.empty()) filters_.pop_back();
}
