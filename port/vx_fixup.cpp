#include "port/vx_fixup.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>
#include <vector>

#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_swap.h"

namespace {

constexpr uint32_t kObjectBytes = 52;
constexpr uint32_t kObjectQBytes = 56;
constexpr uint32_t kChunkModelBytes = 24;
constexpr uint32_t kMotionBytes = 12;

struct Image {
    uintptr_t base;
    uint32_t length;

    // The conversions store addresses as 32-bit words: an image that does not
    // lie wholly below 4 GiB is a fault of the program, never of the data (see
    // platform/layout.h), and stops it.
    static Image Of(void* base, uint32_t length) {
        const uintptr_t start = reinterpret_cast<uintptr_t>(base);
        if (uint64_t(start) + length > 0xFFFFFFFFull)
            ref32_detail::HighAddress("model or motion image converted in place", base);
        return Image{start, length};
    }

    // True when [p, p + bytes) lies inside the image.
    bool Holds(const void* p, uint64_t bytes) const {
        const uintptr_t a = reinterpret_cast<uintptr_t>(p);
        if (a < base) return false;
        const uint64_t from = uint64_t(a - base);
        return from <= length && bytes <= uint64_t(length) - from;
    }
    // Holds, for a record of 32-bit words: its address a multiple of 4 as well.
    bool HoldsRecord(const void* p, uint64_t bytes) const {
        return reinterpret_cast<uintptr_t>(p) % 4 == 0 && Holds(p, bytes);
    }
    bool IsOffset(uint32_t v) const { return v != 0 && v <= uint32_t(base); }
    // The address for an offset whose record of `bytes` lies inside the image;
    // 0 otherwise. Records are made of 32-bit words: an offset that is not a
    // multiple of 4 points at no record.
    uint32_t Relocate(uint32_t offset, uint64_t bytes) const {
        if (offset % 4 != 0 || uint64_t(offset) + bytes > length) return 0;
        return uint32_t(base) + offset;
    }
};

// What a converted record is. A record converted in one role is not converted
// again in another, nor may two records overlap unless they are the same record
// (the same start and role: shared data): an object whose pointer words were
// converted as key data, or as another object's floats, would keep raw values
// where the walks expect addresses.
// Key arrays are told apart by their layout and by who converts them: 8-byte
// keys whose second word is an offset and 8-byte keys with a value (converted
// with the motion), 16-byte and 8-byte keys converted by the key conversion.
enum class Role : uint8_t {
    kObject,
    kQuaternionW,
    kModel,
    kVertexList,
    kPolygonList,
    kMotion,
    kNodes,
    kOffsetKeys,
    kValueKeys,
    kWideKeys,
    kLateKeys,
    kTable,
};

// The records converted in the current swap pass: disjoint byte ranges by start.
class RoleMap {
public:
    // Called by every entry point: a new swap pass, or a call outside any pass,
    // starts with no records.
    void Begin() {
        const uint32_t serial = vxSwapPassSerial();
        if (serial != serial_ || vxSwapPassDepth() <= 0) spans_.clear();
        serial_ = serial;
    }
    // True when [at, at + bytes) is a record of this role and layout already
    // (a longer claim of it grows the record, when what it grows over is no
    // other record), or overlaps no record (it is recorded then); false
    // otherwise. The layout tells records of one role apart whose words lie
    // differently (node tables of a different track count).
    bool Claim(const void* at, uint64_t bytes, Role role, uint32_t layout = 0) {
        const uint64_t start = reinterpret_cast<uintptr_t>(at);
        const uint64_t end = start + (bytes ? bytes : 1);
        auto next = spans_.lower_bound(start);
        if (next != spans_.end() && next->first == start) {
            Span& same = next->second;
            if (same.role != role || same.layout != layout) return false;
            if (end <= same.end) return true;
            const auto after = std::next(next);
            if (after != spans_.end() && after->first < end) return false;
            same.end = end;
            return true;
        }
        if (next != spans_.end() && next->first < end) return false;
        if (next != spans_.begin() && std::prev(next)->second.end > start) return false;
        spans_.emplace_hint(next, start, Span{end, role, layout});
        return true;
    }
    // True when a record of this role starts at `at`.
    bool Has(const void* at, Role role) const {
        const auto it = spans_.find(reinterpret_cast<uintptr_t>(at));
        return it != spans_.end() && it->second.role == role;
    }

private:
    struct Span {
        uint64_t end;
        Role role;
        uint32_t layout;
    };
    std::map<uint64_t, Span> spans_;
    uint32_t serial_ = 0;
};

RoleMap gRoles;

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
void Store16(void* p, uint16_t v) { std::memcpy(p, &v, 2); }

// Converts the word when the guard has not seen it; true when converted now.
bool SwapNow(void* word) {
    if (vxWasSwapped(word)) return false;
    Store32(word, vxSwap32(Load32(word)));
    return true;
}

uint32_t* Words(VxObject* object) { return reinterpret_cast<uint32_t*>(object); }

// Offset of the end header of a vertex chunk list, its headers read big-endian
// or in host order; false when the list does not end within limitBytes.
bool VertexListEnd(const uint8_t* bytes, uint32_t limitBytes, bool bigEndian, uint64_t* end) {
    uint64_t at = 0;
    for (;;) {
        if (at + 4 > limitBytes) return false;
        const uint32_t word = Load32(bytes + at);
        const uint32_t header = bigEndian ? vxSwap32(word) : word;
        if ((header & 0xFFu) == 0xFFu) break;
        at += 4 + uint64_t(header >> 16) * 4;
    }
    *end = at;
    return true;
}

// The same for a polygon chunk list (16-bit words).
bool PolygonListEnd(const uint8_t* bytes, uint32_t limitBytes, bool bigEndian, uint64_t* end) {
    auto half = [&](uint64_t at) {
        const uint16_t v = Load16(bytes + at);
        return bigEndian ? vxSwap16(v) : v;
    };
    uint64_t at = 0;
    for (;;) {
        if (at + 2 > limitBytes) return false;
        const uint32_t header = half(at);
        if (header == 0x00FFu) break;  // only this word ends a list
        const uint32_t type = header & 0xFFu;
        if (type < 8) {
            at += 2;
        } else if (type < 16) {
            at += 4;
        } else {
            if (at + 4 > limitBytes) return false;
            at += 4 + uint64_t(half(at + 2)) * 2;
        }
    }
    *end = at;
    return true;
}

// Bytes of the list at `list` (through its end marker) for claiming it, read
// big-endian as it is before conversion; 0 when it does not end within limit.
uint64_t ClaimedListBytes(const void* list, uint32_t limit, bool vertex) {
    uint64_t end = 0;
    const auto* bytes = static_cast<const uint8_t*>(list);
    if (vertex) return VertexListEnd(bytes, limit, true, &end) ? end + 4 : 0;
    return PolygonListEnd(bytes, limit, true, &end) ? end + 2 : 0;
}

// Converts the list words of a chunk model the first time they are met: a
// non-zero list value becomes an address inside the image and its list is
// converted; a list that leaves the image, or lies over a record of another
// kind, is dropped (null).
void FixupChunkModel(VxChunkModel* model, const Image& image) {
    auto* words = reinterpret_cast<uint32_t*>(model);
    // The bounding sphere (centre and radius) is converted with the model.
    for (int i = 2; i < 6; ++i) vxSwapWordOnce(&words[i]);
    for (int i = 0; i < 2; ++i) {
        if (!SwapNow(&words[i])) continue;
        const uint32_t v = words[i];
        if (v == 0) continue;
        const uint32_t address = image.Relocate(v, 4);
        if (address == 0) {
            words[i] = 0;
            continue;
        }
        void* list = reinterpret_cast<void*>(uintptr_t(address));
        const uint32_t limit = image.length - v;
        const Role role = i == 0 ? Role::kVertexList : Role::kPolygonList;
        // A list converted earlier in this pass is claimed already.
        if (!gRoles.Has(list, role)) {
            const uint64_t bytes = ClaimedListBytes(list, limit, i == 0);
            if (bytes == 0 || !gRoles.Claim(list, bytes, role)) {
                words[i] = 0;
                continue;
            }
        }
        words[i] = address;
        const bool ok = i == 0 ? SwapVertexChunkList(list, limit) : SwapPolygonChunkList(list, limit);
        if (!ok) words[i] = 0;
    }
}

// A pointer word converted now: the address of an offset whose record of
// `bytes` lies inside the image; 0 for anything else (a value above base,
// which no file holds, or a record past the image).
uint32_t RelocateNow(uint32_t value, uint64_t bytes, const Image& image) {
    return image.IsOffset(value) ? image.Relocate(value, bytes) : 0;
}

// The address for a pointer word's offset when its record lies inside the
// image and over no record of another kind; 0 otherwise.
uint32_t RelocateRecord(uint32_t offset, uint32_t bytes, Role role, const Image& image) {
    const uint32_t address = image.Relocate(offset, bytes);
    if (address == 0 || !gRoles.Claim(reinterpret_cast<void*>(uintptr_t(address)), bytes, role)) return 0;
    return address;
}

// Converts the words of one node that the guard has not seen; pointer words
// converted now still hold offsets and are relocated. True when the flags word
// or a pointer word was converted now (what they point at is to be walked).
bool SwapObjectWords(VxObject* object, const Image& image) {
    uint32_t* w = Words(object);
    const bool first = SwapNow(&w[0]);
    bool pointersNow = false;
    for (int i = 2; i <= 10; ++i) vxSwapWordOnce(&w[i]);
    static constexpr struct {
        int index;
        uint32_t bytes;
        Role role;
    } kPointers[] = {
        {1, kChunkModelBytes, Role::kModel}, {11, kObjectBytes, Role::kObject}, {12, kObjectBytes, Role::kObject}};
    for (const auto& p : kPointers) {
        if (!SwapNow(&w[p.index]) || w[p.index] == 0) continue;
        pointersNow = true;
        w[p.index] = RelocateRecord(w[p.index], p.bytes, p.role, image);
        // A model met here first (a loop in the tree reaches a node before its
        // own turn) gets its lists converted as well.
        if (p.index == 1 && w[1] != 0) FixupChunkModel(reinterpret_cast<VxChunkModel*>(uintptr_t(w[1])), image);
    }
    if ((w[0] & kVxNodeQuaternion) != 0) {
        // The quaternion's w follows the record; a node whose w lies outside
        // the image, or over another record, rotates by its angles instead.
        if (image.Holds(object, kObjectQBytes) && gRoles.Claim(&w[13], 4, Role::kQuaternionW)) vxSwapWordOnce(&w[13]);
        else if (first) w[0] &= ~kVxNodeQuaternion;
    }
    return first || pointersNow;
}

// Walks the nodes reached from `object` whose flags word is not converted yet
// and converts them; iterative, so that a long chain cannot exhaust the stack.
void SwapObjectTree(VxObject* object, const Image& image) {
    std::vector<VxObject*> pending{object};
    while (!pending.empty()) {
        VxObject* node = pending.back();
        pending.pop_back();
        if (node == nullptr || !image.HoldsRecord(node, kObjectBytes)) continue;
        if (!SwapObjectWords(node, image)) continue;
        const uint32_t* w = Words(node);
        pending.push_back(reinterpret_cast<VxObject*>(uintptr_t(w[12])));
        pending.push_back(reinterpret_cast<VxObject*>(uintptr_t(w[11])));
    }
}

// Converts a tree whose pointer words hold offsets: each node's model, then its
// child subtree, then its sibling subtree, then the node's remaining words.
// Iterative (an explicit stack), so that a chain of any length is fine; a node
// is entered only through a pointer word relocated in this walk, so a node that
// is its own child or sibling is entered once.
void FixupTree(VxObject* root, const Image& image) {
    struct Step {
        VxObject* node;
        bool finish;  // children done: convert the node's own words
    };
    std::vector<Step> steps{{root, false}};
    while (!steps.empty()) {
        const Step step = steps.back();
        steps.pop_back();
        VxObject* object = step.node;
        if (step.finish) {
            SwapObjectTree(object, image);
            continue;
        }
        if (object == nullptr || !image.HoldsRecord(object, kObjectBytes)) continue;
        uint32_t* w = Words(object);
        // A pointer word converted now holds what the file holds: an offset, or
        // a value above base, which no file can hold and which becomes null. A
        // word converted earlier in this pass holds an address already.
        bool now[13] = {};
        for (int i : {1, 11, 12}) {
            now[i] = SwapNow(&w[i]);
            if (now[i] && !image.IsOffset(w[i])) w[i] = 0;
        }
        if (now[1] && w[1] != 0) {
            w[1] = RelocateRecord(w[1], kChunkModelBytes, Role::kModel, image);
            if (w[1] != 0) FixupChunkModel(reinterpret_cast<VxChunkModel*>(uintptr_t(w[1])), image);
        }
        steps.push_back({object, true});
        // Pushed sibling first so that the child subtree is done first.
        for (int i : {12, 11}) {
            if (!now[i] || w[i] == 0) continue;
            w[i] = RelocateRecord(w[i], kObjectBytes, Role::kObject, image);
            if (w[i] != 0) steps.push_back({reinterpret_cast<VxObject*>(uintptr_t(w[i])), false});
        }
    }
}

}  // namespace

void FixupChunkObjectTree(VxObject* object, void* base, uint32_t imageLength) {
    const Image image = Image::Of(base, imageLength);
    gRoles.Begin();
    if (object == nullptr || !image.HoldsRecord(object, kObjectBytes) ||
        !gRoles.Claim(object, kObjectBytes, Role::kObject))
        return;
    FixupTree(object, image);
}

void SwapObjectTreeEndian(VxObject* object, void* base, uint32_t imageLength) {
    const Image image = Image::Of(base, imageLength);
    gRoles.Begin();
    if (object == nullptr || !image.HoldsRecord(object, kObjectBytes) ||
        !gRoles.Claim(object, kObjectBytes, Role::kObject))
        return;
    SwapObjectTree(object, image);
}

// A list whose first word was met earlier in this pass was either converted then
// or refused. Converted, its headers now read in host order and end within the
// limit; refused, it is still big-endian and is refused again, so that no model
// takes a list that runs past the image.
bool SwapVertexChunkList(void* list, uint32_t limitBytes) {
    if (list == nullptr) return false;
    auto* bytes = static_cast<uint8_t*>(list);
    uint64_t at = 0;
    if (vxWasSwapped(list)) return VertexListEnd(bytes, limitBytes, false, &at);
    if (!VertexListEnd(bytes, limitBytes, true, &at)) return false;
    for (uint64_t i = 0; i <= at; i += 4) Store32(bytes + i, vxSwap32(Load32(bytes + i)));
    return true;
}

bool SwapPolygonChunkList(void* list, uint32_t limitBytes) {
    if (list == nullptr) return false;
    auto* bytes = static_cast<uint8_t*>(list);
    uint64_t at = 0;
    if (vxWasSwapped(bytes)) return PolygonListEnd(bytes, limitBytes, false, &at);
    if (!PolygonListEnd(bytes, limitBytes, true, &at)) return false;
    Store16(bytes, vxSwap16(Load16(bytes)));
    for (uint64_t i = 2; i <= at; i += 2) {
        if (!vxWasSwapped(bytes + i)) Store16(bytes + i, vxSwap16(Load16(bytes + i)));
    }
    return true;
}

namespace {

// Key layouts of one track: 16-byte keys with values, 8-byte keys with a value,
// 8-byte keys whose value is kept (a native pointer), or not converted.
enum class KeyKind { kKey16, kKey8, kFrameOnly, kKept };

// The pairings of tracks per node and type whose keys the key conversion
// converts, with each track's key layout.
struct KeyPairing {
    uint32_t n;
    uint16_t type;
    KeyKind tracks[4];
};
constexpr KeyPairing kKeyPairings[] = {
    {2, 0x0003, {KeyKind::kKey16, KeyKind::kKey16}},
    {2, 0x0030, {KeyKind::kFrameOnly, KeyKind::kFrameOnly}},
    {3, 0x0007, {KeyKind::kKey16, KeyKind::kKey16, KeyKind::kKey16}},
    {4, 0x01C1, {KeyKind::kKey16, KeyKind::kKey16, KeyKind::kKey8, KeyKind::kKept}},
};

// The track layouts of a pairing, or null when its keys are not converted.
const KeyKind* PairingTracks(uint32_t n, uint16_t type) {
    for (const KeyPairing& k : kKeyPairings)
        if (k.n == n && k.type == type) return k.tracks;
    return nullptr;
}

// A key frame or count still in file order reads above 0xFFFF natively.
uint32_t CountByValue(uint32_t v) { return v > 0xFFFFu ? vxSwap32(v) : v; }
void SwapIfBigEndian(void* word) { Store32(word, CountByValue(Load32(word))); }

// The role of a track's key array by its layout.
Role LateRole(KeyKind kind) {
    switch (kind) {
        case KeyKind::kKey16: return Role::kWideKeys;
        case KeyKind::kKey8: return Role::kLateKeys;
        case KeyKind::kFrameOnly: return Role::kOffsetKeys;
        case KeyKind::kKept: break;
    }
    return Role::kValueKeys;
}

// Claims a track's key array of `count` keys of `keyBytes`: true when it lies
// inside the image and over no record of another kind (shared arrays are
// fine). Otherwise the track is refused: its pointer word and count become 0.
bool ClaimKeys(uint8_t* pointerWord, uint8_t* countWord, uint32_t count, uint32_t keyBytes, Role role,
               const Image& image) {
    auto* keys = reinterpret_cast<uint8_t*>(uintptr_t(Load32(pointerWord)));
    const uint64_t bytes = uint64_t(count) * keyBytes;
    if (image.HoldsRecord(keys, bytes) && (count == 0 || gRoles.Claim(keys, bytes, role))) return true;
    Store32(pointerWord, 0);
    Store32(countWord, 0);
    return false;
}

}  // namespace

bool FixupMotionData(VxMotion* motion, void* base, uint32_t nodeCount, uint32_t imageLength) {
    const Image image = Image::Of(base, imageLength);
    gRoles.Begin();
    if (motion == nullptr || !image.HoldsRecord(motion, kMotionBytes) ||
        !gRoles.Claim(motion, kMotionBytes, Role::kMotion))
        return false;
    auto* header = reinterpret_cast<uint8_t*>(motion);
    const bool nodesNow = SwapNow(header);
    vxSwapWordOnce(header + 4);
    vxSwapHalfOnce(header + 8);
    vxSwapHalfOnce(header + 10);
    const uint16_t kinds = Load16(header + 8);
    uint16_t trackWord = Load16(header + 10);
    const uint32_t n = trackWord & 0xFu;
    // The tracks whose keys the key conversion converts later: their arrays are
    // claimed now, so that nothing converted here lies under them. That
    // conversion finds the node count in the track word: when it cannot be
    // kept there, it converts no node, and those tracks are refused now
    // instead of being left with counts in file order.
    const KeyKind* later = PairingTracks(n, kinds);
    const bool countKept = (trackWord >> 8) == 0 && nodeCount <= 4095;

    uint32_t nodes = Load32(header);
    if (nodesNow && !image.IsOffset(nodes)) Store32(header, 0);  // a value above base: no file holds one
    if (nodesNow && image.IsOffset(nodes)) {
        // Only the records that lie inside the image are converted; a record
        // without tracks holds no word, and its nodes are not walked.
        const uint64_t recordBytes = uint64_t(n) * 8;
        uint32_t count = 0;
        if (recordBytes != 0 && nodes <= image.length)
            count = uint32_t(std::min<uint64_t>(nodeCount, (uint64_t(image.length) - nodes) / recordBytes));
        nodes = image.Relocate(nodes, uint64_t(count) * recordBytes);
        if (nodes != 0 && count != 0 &&
            !gRoles.Claim(reinterpret_cast<void*>(uintptr_t(nodes)), uint64_t(count) * recordBytes, Role::kNodes, n))
            nodes = 0;
        Store32(header, nodes);
        auto* record = reinterpret_cast<uint8_t*>(uintptr_t(nodes));
        for (uint32_t node = 0; nodes != 0 && node < count; ++node, record += recordBytes) {
            for (uint32_t i = 0; i < n; ++i) {
                uint8_t* track = record + i * 4;
                if (SwapNow(track)) Store32(track, RelocateNow(Load32(track), 8, image));
            }
            // Kinds with 8-byte keys, their track index counted from the lower kind bits.
            static constexpr struct {
                uint16_t bit;
                uint16_t below;
                bool offsetSecond;
            } kKeyKinds[] = {{0x10, 0x0F, true}, {0x20, 0x1F, true}, {0x40, 0x181, false}};
            for (const auto& k : kKeyKinds) {
                if ((kinds & k.bit) == 0) continue;
                const uint32_t index = uint32_t(__builtin_popcount(kinds & k.below));
                if (index >= n) continue;
                uint8_t* pointerWord = record + index * 4;
                auto* keys = reinterpret_cast<uint8_t*>(uintptr_t(Load32(pointerWord)));
                if (keys == nullptr) continue;
                uint8_t* countWord = record + (n + index) * 4;
                vxSwapWordOnce(countWord);
                const uint32_t keyCount = Load32(countWord);
                // A key array that runs past the image, or over a record of
                // another kind, is refused: the track is left without keys.
                const Role role = k.offsetSecond ? Role::kOffsetKeys : Role::kValueKeys;
                if (!ClaimKeys(pointerWord, countWord, keyCount, 8, role, image)) continue;
                for (uint32_t key = 0; key < keyCount; ++key) {
                    uint8_t* first = keys + key * 8;
                    vxSwapWordOnce(first);
                    if (!k.offsetSecond) {
                        vxSwapWordOnce(first + 4);
                        continue;
                    }
                    if (SwapNow(first + 4)) Store32(first + 4, RelocateNow(Load32(first + 4), 1, image));
                }
            }
            for (uint32_t i = 0; later != nullptr && i < n; ++i) {
                if (later[i] != KeyKind::kKey16 && later[i] != KeyKind::kKey8) continue;
                uint8_t* pointerWord = record + i * 4;
                if (Load32(pointerWord) == 0) continue;
                // The count stays as stored (the key conversion converts it), read by its value.
                uint8_t* countWord = record + (n + i) * 4;
                if (!countKept) {
                    Store32(pointerWord, 0);
                    Store32(countWord, 0);
                    continue;
                }
                const uint32_t keyBytes = later[i] == KeyKind::kKey16 ? 16 : 8;
                ClaimKeys(pointerWord, countWord, CountByValue(Load32(countWord)), keyBytes, LateRole(later[i]), image);
            }
        }
    }
    if (countKept) {
        trackWord = uint16_t(trackWord | (nodeCount * 16));
        Store16(header + 10, trackWord);
    }
    return true;
}

bool ClaimConvertedTable(const void* at, uint32_t bytes) {
    gRoles.Begin();
    return gRoles.Claim(at, bytes, Role::kTable);
}

void SwapKey16(void* key) {
    auto* bytes = static_cast<uint8_t*>(key);
    if (!vxWasSwapped(bytes)) SwapIfBigEndian(bytes);
    for (int i = 1; i < 4; ++i) vxSwapWordOnce(bytes + 4 * i);
}

void SwapKey8(void* key) {
    auto* bytes = static_cast<uint8_t*>(key);
    if (!vxWasSwapped(bytes)) SwapIfBigEndian(bytes);
    vxSwapWordOnce(bytes + 4);
}

void SwapMotionEndian(VxMotion* motion, void* base, uint32_t imageLength) {
    const Image image = Image::Of(base, imageLength);
    gRoles.Begin();
    if (motion == nullptr || !image.HoldsRecord(motion, kMotionBytes) ||
        !gRoles.Claim(motion, kMotionBytes, Role::kMotion))
        return;
    const uint32_t nodeCount = (motion->trackInfo >> 4) & 0xFFFu;
    motion->trackInfo = uint16_t(motion->trackInfo & 0xFu);
    const uint32_t n = motion->trackInfo;
    const KeyKind* tracks = PairingTracks(n, motion->type);
    if (tracks == nullptr) return;
    auto* table = static_cast<uint8_t*>(motion->nodeData);
    if (table == nullptr) return;
    const uint64_t recordBytes = uint64_t(n) * 8;
    if (!image.HoldsRecord(table, uint64_t(nodeCount) * recordBytes) ||
        (nodeCount != 0 && !gRoles.Claim(table, uint64_t(nodeCount) * recordBytes, Role::kNodes, n))) {
        motion->nodeData = nullptr;
        return;
    }
    for (uint32_t node = 0; node < nodeCount; ++node) {
        uint8_t* record = table + node * recordBytes;
        for (uint32_t i = 0; i < n; ++i) {
            uint8_t* pointerWord = record + i * 4;
            uint8_t* countWord = record + (n + i) * 4;
            auto* keys = reinterpret_cast<uint8_t*>(uintptr_t(Load32(pointerWord)));
            if (keys == nullptr) continue;
            // Kinds 0x10, 0x20 and 0x40 were converted with the motion, counts
            // and keys: their arrays are only claimed, so that no array
            // converted here lies over them.
            const bool converted = tracks[i] == KeyKind::kFrameOnly || tracks[i] == KeyKind::kKept;
            if (!converted && !vxWasSwapped(countWord)) SwapIfBigEndian(countWord);
            const uint32_t count = Load32(countWord);
            const uint32_t keyBytes = tracks[i] == KeyKind::kKey16 ? 16 : 8;
            if (!ClaimKeys(pointerWord, countWord, count, keyBytes, LateRole(tracks[i]), image) || converted) continue;
            for (uint32_t key = 0; key < count; ++key) {
                uint8_t* at = keys + key * keyBytes;
                if (tracks[i] == KeyKind::kKey16) SwapKey16(at);
                else SwapKey8(at);
            }
        }
    }
}
