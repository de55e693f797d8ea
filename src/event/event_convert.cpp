#include "src/event/event_convert.h"

#include <cstring>
#include <vector>

#include "platform/layout.h"
#include "port/vx_fixup.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_swap.h"

// Console images are converted in place: their pointer words stay 32 bits and
// hold addresses below 4 GiB (the images are loaded there).

namespace {

constexpr uint32_t kNodeBytes = 52;
constexpr uint32_t kMeshNodeBytes = 56;
constexpr uint32_t kChunkModelBytes = 24;
constexpr uint32_t kMeshModelBytes = 36;
constexpr uint32_t kSceneRecordBytes = 32;
constexpr uint32_t kEntityBytes = 44;
constexpr uint32_t kSequenceBytes = 16;
constexpr uint32_t kHeaderBytes = 44;
constexpr int32_t kConvertSceneLimit = 64;  // start frames of at most 64 scenes
constexpr int32_t kPlaneLimit = 32;         // 32 opacities per plane table
constexpr uint32_t kUpgradeTrees = 93;      // three groups of 31
constexpr uint32_t kAfterImageTrees = 64;   // ended by a null entry
constexpr uint32_t kAttachments = 18;
constexpr uint32_t kAttachmentBytes = 20;

uint32_t Load32(const void* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void Store32(void* p, uint32_t v) { std::memcpy(p, &v, 4); }
uint16_t Load16(const void* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
int32_t LoadS32(const void* p) { return static_cast<int32_t>(Load32(p)); }
uint8_t* Native(uint32_t v) { return reinterpret_cast<uint8_t*>(uintptr_t(v)); }
// A native address as a 32-bit pointer word (the image lies below 4 GiB).
uint32_t Word(const void* p) { return Ref32<const void>(p).word(); }

// A count word converted once and checked: negative counts refuse the image.
int32_t SwapCount(ConsoleImage& image, uint8_t* word) {
    vxSwapWordOnce(word);
    const int32_t count = LoadS32(word);
    if (count < 0) {
        image.refused = true;
        return 0;
    }
    return count;
}

// Converts a chunk model's words and its two chunk lists.
void SwapChunkModel(ConsoleImage& image, uint8_t* model) {
    for (int i = 2; i < 6; ++i) vxSwapWordOnce(model + 4 * i);
    const uintptr_t end = reinterpret_cast<uintptr_t>(image.data) + image.length;
    uint8_t* vertices = SwapConsolePointer(image, model, 4);
    if (vertices != nullptr && !SwapVertexChunkList(vertices, uint32_t(end - reinterpret_cast<uintptr_t>(vertices)))) {
        image.refused = true;
        Store32(model, 0);
    }
    uint8_t* polygons = SwapConsolePointer(image, model + 4, 2, 2);
    if (polygons != nullptr && !SwapPolygonChunkList(polygons, uint32_t(end - reinterpret_cast<uintptr_t>(polygons)))) {
        image.refused = true;
        Store32(model + 4, 0);
    }
}

// The data block of a mesh vertex set: 16-bit words for kinds 5 to 12, else
// 32-bit words; the guard is asked for its first word only.
void SwapVertexSetData(uint8_t* data, uint32_t bytes, bool halves) {
    if (vxWasSwapped(data)) return;
    if (halves) {
        for (uint32_t i = 0; i + 2 <= bytes; i += 2) {
            const uint16_t v = __builtin_bswap16(Load16(data + i));
            std::memcpy(data + i, &v, 2);
        }
    } else {
        for (uint32_t i = 0; i + 4 <= bytes; i += 4) Store32(data + i, __builtin_bswap32(Load32(data + i)));
    }
}

void SwapMeshModel(ConsoleImage& image, uint8_t* model) {
    // Counts first: they give the extents of the mesh arrays.
    vxSwapHalfOnce(model + 0x10);
    vxSwapHalfOnce(model + 0x12);
    for (int i = 5; i < 9; ++i) vxSwapWordOnce(model + 4 * i);
    const uint32_t counts[2] = {Load16(model + 0x10), Load16(model + 0x12)};
    // Vertex sets: 16-byte records up to the kind 0xFF, inside the image.
    uint8_t* set = SwapConsolePointer(image, model, 16);
    for (; set != nullptr; set += 16) {
        if (!image.Holds(set, 16)) {
            image.refused = true;
            break;
        }
        if (set[0] == 0xFF) break;
        vxSwapHalfOnce(set + 2);
        vxSwapWordOnce(set + 4);
        vxSwapWordOnce(set + 12);
        const uint32_t bytes = uint32_t(set[1]) * Load16(set + 2);
        const bool halves = set[0] >= 5 && set[0] <= 12;
        uint8_t* data = SwapConsolePointer(image, set + 8, bytes, halves ? 2 : 4);
        if (data != nullptr && bytes != 0) SwapVertexSetData(data, bytes, halves);
    }
    uint8_t* material = SwapConsolePointer(image, model + 4, 16);
    if (material != nullptr) {
        for (int i = 0; i < 4; ++i) vxSwapHalfOnce(material + 2 * i);
        SwapConsolePointer(image, material + 8, 4);
        SwapConsolePointer(image, material + 12, 4);
    }
    for (int k = 0; k < 2; ++k) {
        uint8_t* meshes = SwapConsolePointer(image, model + 8 + 4 * k, uint64_t(counts[k]) * 16);
        for (uint32_t m = 0; meshes != nullptr && m < counts[k]; ++m) {
            uint8_t* mesh = meshes + 16 * m;
            vxSwapWordOnce(mesh + 4);
            vxSwapWordOnce(mesh + 12);
            const uint32_t params = Load32(mesh + 4);
            uint8_t* param = SwapConsolePointer(image, mesh, uint64_t(params) * 8);
            SwapConsolePointer(image, mesh + 8, Load32(mesh + 12), 1);
            for (uint32_t p = 0; param != nullptr && p < params; ++p) {
                vxSwapHalfOnce(param + 8 * p + 2);
                vxSwapWordOnce(param + 8 * p + 4);
            }
        }
    }
}

// Both tree kinds: the node's own words, then its model, child and sibling.
void SwapTree(ConsoleImage& image, uint8_t* root, bool mesh) {
    const uint32_t nodeBytes = mesh ? kMeshNodeBytes : kNodeBytes;
    std::vector<uint8_t*> pending{root};
    while (!pending.empty()) {
        uint8_t* node = pending.back();
        pending.pop_back();
        if (node == nullptr) continue;
        if (!image.Holds(node, nodeBytes)) {
            image.refused = true;
            continue;
        }
        if (vxWasSwapped(node)) continue;  // walked earlier in this pass
        Store32(node, __builtin_bswap32(Load32(node)));
        for (int i = 2; i <= 10; ++i) vxSwapWordOnce(node + 4 * i);
        if (mesh) {
            vxSwapWordOnce(node + 0x34);
        } else if ((Load32(node) & kVxNodeQuaternion) != 0) {
            // The quaternion's w follows the node.
            if (image.Holds(node, kNodeBytes + 4)) vxSwapWordOnce(node + kNodeBytes);
            else Store32(node, Load32(node) & ~uint32_t(kVxNodeQuaternion));
        }
        uint8_t* model = SwapConsolePointer(image, node + 4, mesh ? kMeshModelBytes : kChunkModelBytes);
        if (model != nullptr) {
            if (mesh) SwapMeshModel(image, model);
            else SwapChunkModel(image, model);
        }
        pending.push_back(SwapConsolePointer(image, node + 0x30, nodeBytes));
        pending.push_back(SwapConsolePointer(image, node + 0x2C, nodeBytes));
    }
}

// A pointer to an object tree, converted with its tree.
void SwapTreePointer(ConsoleImage& image, uint8_t* field) {
    SwapConsoleObjectTree(image, SwapConsolePointer(image, field, kNodeBytes));
}

}  // namespace

bool ConsoleImage::Holds(const void* p, uint64_t bytes) const {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    const uintptr_t start = reinterpret_cast<uintptr_t>(data);
    if (data == nullptr || a < start) return false;
    const uint64_t from = uint64_t(a - start);
    return from <= length && bytes <= uint64_t(length) - from;
}

uint8_t* ConsoleImage::At(uint32_t v, uint64_t bytes, uint32_t align) {
    if (v == 0) return nullptr;
    const uint32_t offset = v - console;  // wraps below the image: far outside
    if (align > 1 && offset % align != 0) {
        refused = true;
        return nullptr;
    }
    if (uint64_t(offset) + bytes > length || offset >= length) {
        refused = true;
        return nullptr;
    }
    return data + offset;
}

uint8_t* SwapConsolePointer(ConsoleImage& image, void* field, uint64_t bytes, uint32_t align) {
    if (!vxWasSwapped(field)) {
        const uint32_t v = __builtin_bswap32(Load32(field));
        uint8_t* p = image.At(v, bytes, align);
        Store32(field, Word(p));
        return p;
    }
    uint8_t* p = Native(Load32(field));
    if (p == nullptr) return nullptr;
    if (!image.Holds(p, bytes == 0 ? 1 : bytes)) {
        image.refused = true;
        return nullptr;
    }
    return p;
}

void SwapWordPair(void* words) {
    vxSwapWordOnce(words);
    vxSwapWordOnce(static_cast<uint8_t*>(words) + 4);
}

void SwapConsoleObjectTree(ConsoleImage& image, uint8_t* node) { SwapTree(image, node, false); }
void SwapConsoleMeshTree(ConsoleImage& image, uint8_t* node) { SwapTree(image, node, true); }

void SwapEventEntity(ConsoleImage& image, uint8_t* entity) {
    vxSwapWordOnce(entity + 0x04);
    vxSwapWordOnce(entity + 0x08);
    for (int at = 0x18; at <= 0x28; at += 4) vxSwapWordOnce(entity + at);
    uint8_t* tree = SwapConsolePointer(image, entity, kNodeBytes);
    uint8_t* meshTree = SwapConsolePointer(image, entity + 0x0C, kMeshNodeBytes);
    uint8_t* shade = SwapConsolePointer(image, entity + 0x10, kNodeBytes);
    SwapConsolePointer(image, entity + 0x14, 4);
    SwapConsoleObjectTree(image, tree);
    SwapConsoleMeshTree(image, meshTree);
    SwapConsoleObjectTree(image, shade);
}

void SwapStepSequence(ConsoleImage& image, uint8_t* sequence) {
    const int32_t pairs = SwapCount(image, sequence + 8);
    vxSwapWordOnce(sequence + 12);
    SwapTreePointer(image, sequence);
    uint8_t* table = SwapConsolePointer(image, sequence + 4, uint64_t(pairs) * 8);
    for (int32_t i = 0; table != nullptr && i < pairs; ++i) SwapWordPair(table + 8 * i);
}

void SwapSceneRecord(ConsoleImage& image, uint8_t* record) {
    const int32_t entities = SwapCount(image, record + 0x04);
    const int32_t cameras = SwapCount(image, record + 0x0C);
    const int32_t locators = SwapCount(image, record + 0x14);
    vxSwapWordOnce(record + 0x1C);
    uint8_t* entity = SwapConsolePointer(image, record, uint64_t(entities) * kEntityBytes);
    for (int32_t i = 0; entity != nullptr && i < entities; ++i) SwapEventEntity(image, entity + kEntityBytes * i);
    uint8_t* cameraList = SwapConsolePointer(image, record + 0x08, uint64_t(cameras) * 4);
    if (cameraList != nullptr) vxSwapWordsOnce(cameraList, size_t(cameras));
    uint8_t* locatorList = SwapConsolePointer(image, record + 0x10, uint64_t(locators) * 4);
    if (locatorList != nullptr) vxSwapWordsOnce(locatorList, size_t(locators));
    uint8_t* sequence = SwapConsolePointer(image, record + 0x18, kSequenceBytes);
    if (sequence != nullptr) SwapStepSequence(image, sequence);
}

uint32_t SwapEventTexlist(ConsoleImage& image, uint8_t* list) {
    const int32_t count = SwapCount(image, list + 4);
    uint8_t* entries = SwapConsolePointer(image, list, uint64_t(count) * 12);
    if (entries == nullptr) return 0;
    const uint8_t* end = image.data + image.length;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* entry = entries + 12 * i;
        vxSwapWordOnce(entry + 4);
        vxSwapWordOnce(entry + 8);
        const uint8_t* name = SwapConsolePointer(image, entry, 1, 1);
        // A name must end inside the image.
        if (name != nullptr && std::memchr(name, 0, size_t(end - name)) == nullptr) {
            image.refused = true;
            Store32(entry, 0);
        }
    }
    return uint32_t(count);
}

bool SwapEventScene(ConsoleImage& image, uint8_t* header) {
    if (!image.Holds(header, kHeaderBytes)) {
        image.refused = true;
        return false;
    }
    // 1. The header words 0x00 to 0x18.
    vxSwapWordOnce(header + 0x08);
    const int32_t last = LoadS32(header + 0x08);
    if (last < 0 || last >= kConvertSceneLimit) {
        image.refused = true;
        return false;
    }
    uint8_t* scenes = SwapConsolePointer(image, header, uint64_t(last + 1) * kSceneRecordBytes);
    uint8_t* texlist = SwapConsolePointer(image, header + 0x04, 8);
    uint8_t* sizes = SwapConsolePointer(image, header + 0x0C, 4);
    uint8_t* planes = SwapConsolePointer(image, header + 0x10, 0x88);
    uint8_t* afterImages = SwapConsolePointer(image, header + 0x14, 4);
    uint8_t* upgrades = SwapConsolePointer(image, header + 0x18, kUpgradeTrees * 4);
    // 2. The upgrade object table: 93 trees.
    for (uint32_t i = 0; upgrades != nullptr && i < kUpgradeTrees; ++i) SwapTreePointer(image, upgrades + 4 * i);
    // 3. The deformable tree, through its pointer.
    uint8_t* deformable = SwapConsolePointer(image, header + 0x1C, 4);
    if (deformable != nullptr) SwapTreePointer(image, deformable);
    // 4. Attachments, animated textures, the shade switch.
    uint8_t* attachments = SwapConsolePointer(image, header + 0x20, kAttachments * kAttachmentBytes);
    uint8_t* animated = SwapConsolePointer(image, header + 0x24, 12);
    vxSwapWordOnce(header + 0x28);
    // 5. The scene records.
    for (int32_t i = 0; scenes != nullptr && i <= last; ++i) SwapSceneRecord(image, scenes + kSceneRecordBytes * i);
    // 6. The texture list and one size pair {s16 width, s16 height} per entry.
    const uint32_t textures = texlist != nullptr ? SwapEventTexlist(image, texlist) : 0;
    if (sizes != nullptr && !image.Holds(sizes, uint64_t(textures) * 4)) {
        image.refused = true;
        sizes = nullptr;
    }
    for (uint32_t i = 0; sizes != nullptr && i < textures; ++i) {
        vxSwapHalfOnce(sizes + 4 * i);
        vxSwapHalfOnce(sizes + 4 * i + 2);
    }
    // 7. Reflection planes: count, 32 opacities, then every word of the count
    // records of four corners.
    if (planes != nullptr) {
        const int32_t count = SwapCount(image, planes);
        vxSwapWordsOnce(planes + 4, kPlaneLimit);
        if (count > kPlaneLimit) image.refused = true;
        const int32_t used = count > kPlaneLimit ? 0 : count;
        uint8_t* corners = SwapConsolePointer(image, planes + 0x84, uint64_t(used) * 48);
        if (corners != nullptr) vxSwapWordsOnce(corners, size_t(used) * 12);
    }
    // The after-image table: up to 64 tree pointers ended by a null entry.
    for (uint32_t i = 0; afterImages != nullptr && i < kAfterImageTrees; ++i) {
        uint8_t* entry = afterImages + 4 * i;
        if (!image.Holds(entry, 4)) {
            image.refused = true;
            break;
        }
        if (SwapConsolePointer(image, entry, kNodeBytes) == nullptr) break;
    }
    // 8. Attachments: five tree or node pointers per record.
    for (uint32_t i = 0; attachments != nullptr && i < kAttachments * 5; ++i)
        SwapTreePointer(image, attachments + 4 * i);
    // 9. Animated textures.
    if (animated != nullptr) {
        uint8_t* record = SwapConsolePointer(image, animated, 12);
        // Model records {tree, count, pointers to count animation records},
        // ended by a count of 0 or a null tree.
        for (; record != nullptr; record += 12) {
            if (!image.Holds(record, 12)) {
                image.refused = true;
                break;
            }
            const int32_t count = SwapCount(image, record + 4);
            if (count == 0 || SwapConsolePointer(image, record, kNodeBytes) == nullptr) break;
            uint8_t* list = SwapConsolePointer(image, record + 8, uint64_t(count) * 4);
            for (int32_t i = 0; list != nullptr && i < count; ++i) {
                // {u32, ptr, s32 count, ptr to count 8-byte entries}
                uint8_t* anim = SwapConsolePointer(image, list + 4 * i, 16);
                if (anim == nullptr) continue;
                vxSwapWordOnce(anim);
                SwapConsolePointer(image, anim + 4, 4);
                const int32_t entries = SwapCount(image, anim + 8);
                uint8_t* entry = SwapConsolePointer(image, anim + 12, uint64_t(entries) * 8);
                for (int32_t e = 0; entry != nullptr && e < entries; ++e) {
                    uint8_t* at = entry + 8 * e;
                    uint8_t* pair = SwapConsolePointer(image, at, 4, 2);
                    if (pair != nullptr) {
                        vxSwapHalfOnce(pair);
                        vxSwapHalfOnce(pair + 2);
                    }
                    vxSwapHalfOnce(at + 4);
                    vxSwapHalfOnce(at + 6);
                }
            }
        }
        // Every pair {first texture, number of textures}.
        const int32_t pairs = SwapCount(image, animated + 8);
        uint8_t* pairTable = SwapConsolePointer(image, animated + 4, uint64_t(pairs) * 8);
        for (int32_t i = 0; pairTable != nullptr && i < pairs; ++i) SwapWordPair(pairTable + 8 * i);
    }
    return !image.refused;
}

int32_t SwapCaptionEntry(ConsoleImage& image, uint8_t* entry, int32_t event) {
    vxSwapWordOnce(entry);
    const int32_t number = LoadS32(entry);
    if (number < 0) return -1;
    const int32_t rows = SwapCount(image, entry + 8);
    uint8_t* row = SwapConsolePointer(image, entry + 4, uint64_t(rows) * 8);
    const uint8_t* end = image.data + image.length;
    for (int32_t i = 0; row != nullptr && i < rows; ++i) {
        uint8_t* at = row + 8 * i;
        vxSwapWordOnce(at);
        const uint8_t* text = SwapConsolePointer(image, at + 4, 1, 1);
        if (text != nullptr && std::memchr(text, 0, size_t(end - text)) == nullptr) {
            image.refused = true;
            Store32(at + 4, 0);
        }
    }
    return number == event ? 1 : 0;
}

uint8_t* FindCaptionEntry(ConsoleImage& image, int32_t event) {
    for (uint8_t* entry = image.data; !image.refused; entry += 12) {
        if (!image.Holds(entry, 12)) {
            image.refused = true;
            break;
        }
        const int32_t found = SwapCaptionEntry(image, entry, event);
        if (found < 0) break;
        if (found == 1) return image.refused ? nullptr : entry;
    }
    return nullptr;
}

namespace {

// Field widths of one cue: 4 a 32-bit word, 2 a 16-bit word; the rest of the
// cue (bytes, names, unread words) is kept.
struct CueField {
    uint8_t at;
    uint8_t width;
};
struct CueTable {
    uint32_t offset;
    uint32_t count;
    uint32_t size;
    std::vector<CueField> fields;
};

std::vector<CueField> Words(uint8_t from, uint8_t to) {
    std::vector<CueField> fields;
    for (uint8_t at = from; at < to; at += 4) fields.push_back({at, 4});
    return fields;
}

const std::vector<CueTable>& TimelineTables() {
    static const std::vector<CueTable> tables = [] {
        std::vector<CueTable> t;
        t.push_back({0x00000, 256, 8, Words(0, 8)});        // caption timing
        t.push_back({0x00800, 512, 72, {{0, 4}, {6, 2}}});  // sound
        t.push_back({0x09800,
                     64,
                     64,  // screen
                     {{0, 4}, {8, 4}, {12, 2}, {14, 2}, {16, 4}, {20, 2}, {22, 2}, {24, 4}, {28, 4}}});
        t.push_back({0x0A800, 2048, 56, {{0, 4}, {8, 4}, {12, 4}, {16, 4}, {20, 4}}});  // particle
        t.push_back({0x26800, 4 * 256, 68, Words(0, 48)});                              // light
        t.push_back({0x37800, 64, 64, {{0, 4}, {4, 4}, {16, 4}}});                      // after-image
        std::vector<CueField> effect = Words(0, 24);                                    // model effect
        for (uint8_t at : {24, 26, 28, 30}) effect.push_back({at, 2});
        for (const CueField& f : Words(32, 64)) effect.push_back(f);
        t.push_back({0x38800, 64, 64, effect});
        t.push_back({0x39800, 64, 64, {{0, 4}, {4, 4}, {8, 4}, {14, 2}}});  // movie
        return t;
    }();
    return tables;
}

}  // namespace

void SwapEventTimeline(uint8_t* timeline) {
    for (const CueTable& table : TimelineTables()) {
        for (uint32_t i = 0; i < table.count; ++i) {
            uint8_t* cue = timeline + table.offset + i * table.size;
            for (const CueField& f : table.fields) {
                if (f.width == 4) {
                    Store32(cue + f.at, __builtin_bswap32(Load32(cue + f.at)));
                } else {
                    const uint16_t v = __builtin_bswap16(Load16(cue + f.at));
                    std::memcpy(cue + f.at, &v, 2);
                }
            }
        }
    }
}

bool ConvertEventMotionFile(EventMotionFile& file) {
    file.pairs = 0;
    // The pair table first, up to its end pair; it is claimed for the pass, so
    // that no motion record lies over it.
    uint32_t pairs = 0;
    for (uint32_t k = 1; pairs == 0; ++k) {
        uint8_t* pair = file.data + 8 * k;
        if (uint64_t(8) * k + 8 > file.length) {  // no end pair inside the file
            file.refused = true;
            return false;
        }
        vxSwapWordOnce(pair);
        vxSwapWordOnce(pair + 4);
        if (Load32(pair) == 0) pairs = k;
    }
    if (!ClaimConvertedTable(file.data, 8 * (pairs + 1))) {
        file.refused = true;
        return false;
    }
    for (uint32_t k = 1; k < pairs; ++k) {
        uint8_t* pair = file.data + 8 * k;
        // An offset converted earlier in this pass already holds the address.
        uint32_t at = Load32(pair);
        const uint32_t start = Word(file.data);
        if (at >= start && at - start < file.length) at -= start;
        if (at % 4 != 0 || uint64_t(at) + 12 > file.length) {
            file.refused = true;
            return false;
        }
        auto* motion = reinterpret_cast<VxMotion*>(file.data + at);
        Store32(pair, Word(motion));
        // A motion over the pair table or over a record of another motion
        // refuses the file.
        if (!FixupMotionData(motion, file.data, Load32(pair + 4), file.length)) {
            file.refused = true;
            return false;
        }
    }
    file.pairs = pairs;
    return true;
}

namespace {

// Replaces one motion-number field by its motion; the guard marks the field
// done, so a list shared by two scenes is resolved once.
void ResolveField(EventMotionFile& file, uint8_t* field) {
    if (vxWasSwapped(field)) return;
    const uint32_t k = Load32(field);
    if (k == 0) return;
    if (k >= file.pairs) {
        file.refused = true;
        Store32(field, 0);
        return;
    }
    auto* motion = reinterpret_cast<VxMotion*>(uintptr_t(Load32(file.data + 8 * k)));
    SwapMotionEndian(motion, file.data, file.length);
    Store32(field, Word(motion));
}

}  // namespace

bool ResolveEventMotionNumbers(EventMotionFile& file, uint8_t* sceneList, int32_t lastScene) {
    vxBeginSwapPass();
    for (int32_t s = 0; sceneList != nullptr && s <= lastScene; ++s) {
        uint8_t* record = sceneList + kSceneRecordBytes * s;
        uint8_t* entities = Native(Load32(record));
        for (int32_t i = 0; entities != nullptr && i < LoadS32(record + 4); ++i) {
            ResolveField(file, entities + kEntityBytes * i + 4);
            ResolveField(file, entities + kEntityBytes * i + 8);
        }
        for (int list = 0; list < 2; ++list) {
            uint8_t* numbers = Native(Load32(record + 8 + 8 * list));
            for (int32_t i = 0; numbers != nullptr && i < LoadS32(record + 12 + 8 * list); ++i)
                ResolveField(file, numbers + 4 * i);
        }
        uint8_t* sequence = Native(Load32(record + 0x18));
        uint8_t* pairs = sequence != nullptr ? Native(Load32(sequence + 4)) : nullptr;
        for (uint32_t i = 0; pairs != nullptr && i < Load32(sequence + 8); ++i) {
            ResolveField(file, pairs + 8 * i);
            ResolveField(file, pairs + 8 * i + 4);
        }
    }
    vxEndSwapPass();
    return !file.refused;
}

bool CopyPlainCueName(const char* field, size_t fieldSize, char* out, size_t outSize) {
    if (outSize == 0) return false;
    out[0] = 0;
    const size_t length = strnlen(field, fieldSize);
    if (length == 0 || length >= outSize) return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = field[i];
        if (c == '/' || c == '\\' || c == ':') return false;
        if (c == '.' && i + 1 < length && field[i + 1] == '.') return false;
    }
    std::memcpy(out, field, length);
    out[length] = 0;
    return true;
}
