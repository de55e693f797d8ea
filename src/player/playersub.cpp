// Character model and motion lists and the player motion controller: see
// playersub.h.
#include "src/player/playersub.h"

#include <cstring>
#include <initializer_list>
#include <vector>

#include "port/byte_order.h"
#include "port/vx_fixup.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_swap.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/memory.h"

static const char kPlayerSubSource[] = "..\\..\\src\\playersub";

CharacterModelEntry CharacterModelTable[kCharacterModelCount];
CharacterMotionEntry CharacterMotionTable[kCharacterMotionCount];

void ResetCharacterTables() {
    for (int i = 0; i < kCharacterModelCount; ++i) CharacterModelTable[i] = {i, nullptr};
    for (int i = 0; i < kCharacterMotionCount; ++i) CharacterMotionTable[i] = {int16_t(i), 0, nullptr};
}

// ---------------------------------------------------------------------------
// Lists
//
// A list is rows of 8 bytes from the start of the expanded file, ended by a
// row whose number is -1, with the data the rows point at behind them. The
// rows are bounded by the expanded size: a list without its end row is
// refused. Each row's offset plus the size of the record it names must lie
// inside the data, or the row enters and converts nothing. Row offsets become
// pointers once, when the rows are converted.

namespace {

constexpr uint32_t kRowBytes = 8;
constexpr uint32_t kObjectBytes = 52;
constexpr uint32_t kMotionHeaderBytes = 12;

// Rows before the end row, or -1 when the data holds no end row.
int32_t CountRows(const uint8_t* data, uint32_t size, bool wideNumber) {
    for (uint32_t at = 0; at + kRowBytes <= size; at += kRowBytes) {
        const bool end = wideNumber ? byte_order::ReadBe32(reinterpret_cast<const uint8_t*>(data + at)) == 0xFFFFFFFFu
                                    : byte_order::ReadBe16(reinterpret_cast<const uint8_t*>(data + at)) == 0xFFFFu;
        if (end) return int32_t(at / kRowBytes);
    }
    return -1;
}

// The row's data address for a file offset, or 0 (offset 0, or the record
// would not lie inside the data).
uint32_t RowAddress(const uint8_t* data, uint32_t size, uint32_t offset, uint32_t recordBytes) {
    if (offset == 0 || uint64_t(offset) + recordBytes > size) return 0;
    return Ref32<const uint8_t>(data + offset).word();  // the list lies low: a 32-bit reference
}

struct ModelRow {
    int32_t number;
    uint32_t object;
};
struct MotionRow {
    int16_t number;
    int16_t nodeCount;
    uint32_t motion;
};
static_assert(sizeof(ModelRow) == kRowBytes && sizeof(MotionRow) == kRowBytes, "list rows are 8 bytes");

// After the conversion, a track whose keys do not lie inside the list is
// taken as holding none (pointer and count 0). Kinds the conversion leaves
// alone keep their counts in file order, which read natively as numbers far
// beyond their keys; the motion drawer would otherwise read past the list.
void DropTracksOutsideList(VxMotion* motion, const uint8_t* data, uint32_t size, uint32_t nodes) {
    const uintptr_t begin = reinterpret_cast<uintptr_t>(data), end = begin + size;
    const uint32_t n = motion->trackInfo & 0xFu;
    const uintptr_t table = reinterpret_cast<uintptr_t>(motion->nodeData.get());
    if (table == 0 || n == 0) return;
    if (table < begin || table > end) {
        motion->nodeData = nullptr;
        return;
    }
    // Position, angle and scale keys take 16 bytes, the other kinds 8.
    const uint64_t keyBytes = (motion->type & ~0x0007u) == 0 ? 16 : 8;
    const uint64_t recordBytes = uint64_t(n) * 8;
    const uint64_t fit = (end - table) / recordBytes;
    if (fit < nodes) nodes = uint32_t(fit);
    auto* record = reinterpret_cast<uint8_t*>(table);
    for (uint32_t node = 0; node < nodes; ++node, record += recordBytes) {
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t keys = 0, count = 0;
            std::memcpy(&keys, record + i * 4, 4);
            std::memcpy(&count, record + (n + i) * 4, 4);
            if (keys == 0) continue;
            if (keys >= begin && keys <= end && uint64_t(count) * keyBytes <= uint64_t(end - keys)) continue;
            std::memset(record + i * 4, 0, 4);
            std::memset(record + (n + i) * 4, 0, 4);
        }
    }
}

}  // namespace

void* EnterCharacterModelList(void* block, uint32_t size) {
    if (block == nullptr) return nullptr;
    auto* data = static_cast<uint8_t*>(block);
    const int32_t rowCount = CountRows(data, size, true);
    if (rowCount < 0) {
        FreeTagged(block, kPlayerSubSource, 100);
        return nullptr;
    }
    auto* rows = reinterpret_cast<ModelRow*>(data);
    for (int32_t i = 0; i < rowCount; ++i) {
        rows[i].number = int32_t(byte_order::ReadBe32(reinterpret_cast<const uint8_t*>(&rows[i].number)));
        rows[i].object = RowAddress(data, size, byte_order::ReadBe32(reinterpret_cast<const uint8_t*>(&rows[i].object)),
                                    kObjectBytes);
    }
    vxBeginSwapPass();
    for (int32_t i = 0; i < rowCount; ++i) {
        auto* object = reinterpret_cast<VxObject*>(uintptr_t(rows[i].object));
        const int32_t number = rows[i].number;
        if (number >= 0 && number < kCharacterModelCount && CharacterModelTable[number].object == nullptr)
            CharacterModelTable[number].object = object;
        if (object != nullptr) FixupChunkObjectTree(object, data, size);
    }
    vxEndSwapPass();
    return block;
}

void* EnterCharacterMotionList(void* block, uint32_t size) {
    if (block == nullptr) return nullptr;
    auto* data = static_cast<uint8_t*>(block);
    const int32_t rowCount = CountRows(data, size, false);
    if (rowCount < 0) {
        FreeTagged(block, kPlayerSubSource, 130);
        return nullptr;
    }
    auto* rows = reinterpret_cast<MotionRow*>(data);
    for (int32_t i = 0; i <= rowCount; ++i) {
        rows[i].number = int16_t(byte_order::ReadBe16(reinterpret_cast<const uint8_t*>(&rows[i].number)));
        rows[i].nodeCount = int16_t(byte_order::ReadBe16(reinterpret_cast<const uint8_t*>(&rows[i].nodeCount)));
        const uint32_t offset = byte_order::ReadBe32(reinterpret_cast<const uint8_t*>(&rows[i].motion));
        rows[i].motion = i < rowCount ? RowAddress(data, size, offset, kMotionHeaderBytes) : offset;
    }
    // Key data shared by two motions is converted once; a motion named by two
    // rows is converted by the first.
    std::vector<uint32_t> converted;
    vxBeginSwapPass();
    for (int32_t i = 0; i < rowCount; ++i) {
        auto* motion = reinterpret_cast<VxMotion*>(uintptr_t(rows[i].motion));
        const int32_t number = rows[i].number;
        if (number >= 0 && number < kCharacterMotionCount && CharacterMotionTable[number].motion == nullptr) {
            CharacterMotionTable[number].nodeCount = rows[i].nodeCount;
            CharacterMotionTable[number].motion = motion;
        }
        if (motion == nullptr) continue;
        bool seen = false;
        for (uint32_t address : converted) seen = seen || address == rows[i].motion;
        if (seen || motion->frameCount < 0xFFFFu) continue;
        converted.push_back(rows[i].motion);
        const uint32_t nodes = rows[i].nodeCount > 0 ? uint32_t(rows[i].nodeCount) : 0;
        FixupMotionData(motion, data, nodes, size);
        SwapMotionEndian(motion, data, size);
        DropTracksOutsideList(motion, data, size, nodes);
    }
    vxEndSwapPass();
    return block;
}

void* LoadCharacterModelList(const char* name) {
    size_t size = 0;
    void* block = LoadPrsFileAlloc(name, &size);
    return EnterCharacterModelList(block, uint32_t(size));
}

void* LoadCharacterMotionList(const char* name) {
    size_t size = 0;
    void* block = LoadPrsFileAlloc(name, &size);
    return EnterCharacterMotionList(block, uint32_t(size));
}

void ReleaseCharacterModelList(void* list) {
    if (list == nullptr) return;
    // The end row was found inside the data when the list was entered.
    const auto* rows = static_cast<const ModelRow*>(list);
    for (uint32_t i = 0; rows[i].number != -1; ++i) {
        const int32_t number = rows[i].number;
        if (number < 0 || number >= kCharacterModelCount) continue;
        if (CharacterModelTable[number].object == reinterpret_cast<VxObject*>(uintptr_t(rows[i].object)))
            CharacterModelTable[number].object = nullptr;
    }
    FreeTagged(list, kPlayerSubSource, 190);
}

void ReleaseCharacterMotionList(void* list) {
    if (list == nullptr) return;
    const auto* rows = static_cast<const MotionRow*>(list);
    for (uint32_t i = 0; rows[i].number != -1; ++i) {
        const int32_t number = rows[i].number;
        if (number < 0 || number >= kCharacterMotionCount) continue;
        if (CharacterMotionTable[number].motion == reinterpret_cast<VxMotion*>(uintptr_t(rows[i].motion))) {
            CharacterMotionTable[number].motion = nullptr;
            CharacterMotionTable[number].nodeCount = 0;
        }
    }
    FreeTagged(list, kPlayerSubSource, 205);
}

// ---------------------------------------------------------------------------
// Motion controller

namespace {

// The blend motion's node entries: n key pointers, then n key counts.
constexpr uint32_t kBlendEntryWords = 6;  // room for the three-track layout

const PlayerMotionRow& RowOf(const PlayerMotionControl* c, int32_t row) { return c->rows[row]; }

const CharacterMotionEntry* MotionEntryOf(const PlayerMotionRow& row) {
    if (row.motionSlot < 0 || row.motionSlot >= kCharacterMotionCount) return nullptr;
    return &CharacterMotionTable[row.motionSlot];
}

const VxMotion* MotionOf(const PlayerMotionRow& row) {
    const CharacterMotionEntry* entry = MotionEntryOf(row);
    return entry != nullptr ? entry->motion : nullptr;
}

float FramesOf(const PlayerMotionRow& row) {
    const VxMotion* motion = MotionOf(row);
    return motion != nullptr ? float(motion->frameCount) : 0.0f;
}

const VxObject* TreeOf(const PlayerMotionRow& row) {
    if (row.modelSlot < 0 || row.modelSlot >= kCharacterModelCount) return nullptr;
    return CharacterModelTable[row.modelSlot].object;
}

// Wraps into [0, n) by whole n; a motion without frames stays at 0.
float WrapFrame(float frame, float n) {
    if (n <= 0.0f) return 0.0f;
    while (frame >= n) frame -= n;
    while (frame < 0.0f) frame += n;
    return frame;
}

void AdvanceToNext(PlayerMotionControl* c) {
    const int16_t next = RowOf(c, c->current).nextRow;
    c->requested = next;
    c->current = next;
    c->state = RowOf(c, next).mode;
    c->next = RowOf(c, next).nextRow;
    c->flags = uint16_t(c->flags | kMotionEnded);
    ResetPlayerMotionFrame(c);
}

bool TooManyNodes(const PlayerMotionRow& row) {
    const CharacterMotionEntry* entry = MotionEntryOf(row);
    return entry != nullptr && entry->nodeCount > kMotionBlendNodes;
}

// Whether a change into `to` from `from` can blend: not a take-over row, the
// same model tree, a blend record and a motion within the entry array.
bool CanBlend(const PlayerMotionControl* c, const PlayerMotionRow& from, const PlayerMotionRow& to) {
    if (to.blendSpeed == 1.0f || c->blend == nullptr || TooManyNodes(to)) return false;
    return from.modelSlot == to.modelSlot || TreeOf(from) == TreeOf(to);
}

void EndBlend(PlayerMotionControl* c) {
    if (c->frame < 1.0f) return;
    c->state = RowOf(c, c->current).mode;
    FreePlayerMotionBlend(c);
    ResetPlayerMotionFrame(c);
}

// States 5 and 9: at the end, blend into the next row (or restart through the
// blend path when that row cannot be blended into).
void PlayOnceThenBlend(PlayerMotionControl* c, bool signalEnd) {
    const PlayerMotionRow& row = RowOf(c, c->current);
    c->frame += row.frameSpeed;
    if (!(c->frame >= FramesOf(row) - 1.0f)) return;
    if (signalEnd) c->flags = uint16_t(c->flags | kMotionEnded);
    const int16_t nextRow = row.nextRow;
    c->next = nextRow;
    c->counter = 0;
    if (CanBlend(c, row, RowOf(c, nextRow))) {
        c->requested = nextRow;
        BuildPlayerMotionBlend(c);
        c->frame = 0.0f;
        c->current = nextRow;
    } else {
        c->frame = 1.0f;
    }
    const PlayerMotionRow& chosen = RowOf(c, c->current);
    c->next = chosen.nextRow;
    c->state = 2;
    c->frame += chosen.blendSpeed;
    EndBlend(c);
}

void CreateBlendMotion(PlayerMotionControl* c) {
    auto* motion = static_cast<VxMotion*>(CallocTagged(1, sizeof(VxMotion), kPlayerSubSource, 320));
    void* entries = CallocTagged(kMotionBlendNodes * kBlendEntryWords, 4, kPlayerSubSource, 321);
    if (motion == nullptr || entries == nullptr) {
        // Without a blend record every change takes over at once.
        FreeTagged(motion, kPlayerSubSource, 324);
        FreeTagged(entries, kPlayerSubSource, 325);
        c->blend = nullptr;
        return;
    }
    motion->nodeData = entries;
    motion->frameCount = 2;
    motion->type = kVxMotionPosition | kVxMotionAngles;
    motion->trackInfo = 2;
    c->blend = motion;
}

void ReleaseBlendMotion(PlayerMotionControl* c) {
    if (c->blend == nullptr) return;
    FreePlayerMotionBlend(c);
    FreeTagged(c->blend->nodeData, kPlayerSubSource, 340);
    FreeTagged(c->blend, kPlayerSubSource, 341);
    c->blend = nullptr;
}

}  // namespace

PlayerMotionControl* ResetPlayerMotionFrame(PlayerMotionControl* c) {
    switch (c->state) {
        case 3:
        case 10:
        case 11:
        case 13:
            c->frame = c->blendStartFrame;
            c->blendStartFrame = 0.0f;
            break;
        case 7:
        case 8: c->frame = FramesOf(RowOf(c, c->current)) - 1.0f; break;
        default: c->frame = 0.0f; break;
    }
    c->counter = 0;
    return c;
}

void FinishPlayerMotionBlend(PlayerMotionControl* c) {
    if (c->state != 2) return;
    c->state = RowOf(c, c->current).mode;
    FreePlayerMotionBlend(c);
    ResetPlayerMotionFrame(c);
}

// Frees every key array the blend holds. The walk covers the whole entry array
// (never more), so arrays built for an earlier row are not left behind when
// the requested row changed during the blend.
void FreePlayerMotionBlend(PlayerMotionControl* c) {
    if (c->blend == nullptr || c->blend->nodeData == nullptr) return;
    const uint32_t n = (c->blend->trackInfo & 0xFu) == 3 ? 3 : 2;
    // Node data as the motion drawer reads it: n 32-bit key-array references, then n counts.
    auto* words = static_cast<uint32_t*>(c->blend->nodeData);
    for (int node = 0; node < kMotionBlendNodes; ++node) {
        uint32_t* entry = words + node * n * 2;
        for (uint32_t i = 0; i < n; ++i) {
            if (entry[i] != 0) FreeTagged(Ref32<void>::FromWord(entry[i]), kPlayerSubSource, 380);
            entry[i] = 0;
            entry[n + i] = 0;
        }
    }
}

void PlayerMotionControlExec(PlayerMotionControl* c) {
    if (c == nullptr) return;
    if (c->state > 13) {
        // Release: the blend motion and its key arrays go.
        c->flags = 0;
        ReleaseBlendMotion(c);
        return;
    }
    if (c->rows == nullptr) return;
    const bool skipBlend = (c->flags & kMotionSkipBlend) != 0;
    c->flags = 0;
    c->previousFrame = c->frame;
    c->previous = c->current;

    if (c->current != c->requested && c->state != 0 && c->state != 2 && c->state != 15) {
        c->counter = 0;
        c->state = 1;
        const PlayerMotionRow& wanted = RowOf(c, c->requested);
        const PlayerMotionRow& playing = RowOf(c, c->current);
        if (wanted.mode == 11 && playing.mode == 11) {
            const float oldFrames = FramesOf(playing);
            const float newFrames = FramesOf(wanted);
            if (oldFrames > 0.0f) {
                float start = (oldFrames - c->frame) * newFrames / oldFrames + 0.1f * newFrames;
                if (!(start < newFrames)) start -= newFrames;
                c->blendStartFrame = start;
            }
        }
    } else {
        ++c->counter;
    }

    const PlayerMotionRow& row = RowOf(c, c->current);
    const float n = FramesOf(row);
    switch (c->state) {
        case 0:
            c->current = c->requested;
            c->state = 1;
            c->frame = 0.0f;
            c->blendStartFrame = 0.0f;
            if (c->blend == nullptr) CreateBlendMotion(c);
            return;
        case 1: {
            const PlayerMotionRow& from = RowOf(c, c->current);
            const PlayerMotionRow& to = RowOf(c, c->requested);
            if (skipBlend || !CanBlend(c, from, to)) {
                c->frame = 1.0f;
            } else {
                BuildPlayerMotionBlend(c);
                c->frame = 0.0f;
            }
            c->current = c->requested;
            c->state = 2;
        }
            [[fallthrough]];
        case 2:
            c->frame += RowOf(c, c->current).blendSpeed;
            EndBlend(c);
            return;
        case 3:
            c->frame += row.frameSpeed;
            if (n - 1.0f > 0.0f)
                while (c->frame >= n - 1.0f) c->frame -= n - 1.0f;
            if (n > 0.0f)
                while (c->frame < 0.0f) c->frame += n;
            return;
        case 4:
            c->frame += row.frameSpeed;
            if (c->frame >= n - 1.0f) AdvanceToNext(c);
            else if (c->frame + row.frameSpeed >= n - 1.0f) c->flags = uint16_t(c->flags | kMotionEndsNextStep);
            return;
        case 5: PlayOnceThenBlend(c, false); return;
        case 6:
            c->frame += row.frameSpeed;
            if (c->frame >= n - 1.0f) {
                c->frame = n - 1.0f;
                c->flags = uint16_t(c->flags | kMotionEnded);
            }
            return;
        case 7:
            c->frame -= row.frameSpeed;
            if (c->frame < 0.0f) AdvanceToNext(c);
            return;
        case 8:
            c->frame -= row.frameSpeed;
            if (c->frame < 0.0f) {
                c->frame = 0.0f;
                c->flags = uint16_t(c->flags | kMotionEnded);
            }
            return;
        case 9: PlayOnceThenBlend(c, true); return;
        case 10:
            c->frame = WrapFrame(c->frame + row.frameSpeed * (c->speedA != nullptr ? *c->speedA : 0.0f), n);
            return;
        case 11:
            c->frame = WrapFrame(c->frame + row.frameSpeed * (c->speedB != nullptr ? *c->speedB : 0.0f), n);
            return;
        case 12:
            c->frame += c->speedB != nullptr ? *c->speedB : 0.0f;
            if (c->frame >= n - 1.0f) AdvanceToNext(c);
            return;
        case 13: c->frame = WrapFrame(c->frame, n); return;
        default: return;
    }
}

// ---------------------------------------------------------------------------
// Blend building

namespace {

struct TrackKeys {
    const uint8_t* keys;
    uint32_t count;
};

// The keys of one track of a motion's node, or none.
TrackKeys TrackOf(const VxMotion* motion, int32_t node, uint16_t trackBit) {
    if (motion == nullptr || motion->nodeData == nullptr || (motion->type & trackBit) == 0) return {nullptr, 0};
    const uint32_t n = motion->trackInfo & 0xFu;
    uint32_t index = 0;
    for (uint16_t bit : {kVxMotionPosition, kVxMotionAngles, kVxMotionScale}) {
        if (bit == trackBit) break;
        if ((motion->type & bit) != 0) ++index;
    }
    if (index >= n) return {nullptr, 0};
    // The node's data: n 32-bit key-array references, then n counts.
    const auto* words = static_cast<const uint32_t*>(motion->nodeData) + uint32_t(node) * n * 2;
    const uint8_t* keys = Ref32<const uint8_t>::FromWord(words[index]);
    const uint32_t count = words[n + index];
    return keys != nullptr && count != 0 ? TrackKeys{keys, count} : TrackKeys{nullptr, 0};
}

// Reads a 16-byte-key track at frame t: linear between the keys around t; past
// the last key toward the first, whose frame then counts as its frame plus
// the motion's frame count; at or before the first key, the first key.
template <class Lerp>
void ReadTrack(const TrackKeys& track, float t, uint32_t frameCount, Lerp lerp) {
    auto key = [&](uint32_t i) { return track.keys + i * 16; };
    auto frameOf = [&](uint32_t i) { return float(byte_order::ReadLe32(key(i))); };
    if (!(t > frameOf(0))) {
        lerp(key(0), key(0), 0.0f);
        return;
    }
    for (uint32_t i = 1; i < track.count; ++i) {
        if (frameOf(i) < t) continue;
        const float span = frameOf(i) - frameOf(i - 1);
        lerp(key(i - 1), key(i), span > 0.0f ? (t - frameOf(i - 1)) / span : 0.0f);
        return;
    }
    const uint32_t last = track.count - 1;
    const float span = frameOf(0) + float(frameCount) - frameOf(last);
    lerp(key(last), key(0), span > 0.0f ? (t - frameOf(last)) / span : 0.0f);
}

VxVector ReadVector(const TrackKeys& track, float t, uint32_t frameCount, const float* rest) {
    if (track.keys == nullptr) return {rest[0], rest[1], rest[2]};
    VxVector out{};
    ReadTrack(track, t, frameCount, [&](const uint8_t* a, const uint8_t* b, float f) {
        float va[3], vb[3];
        std::memcpy(va, a + 4, 12);
        std::memcpy(vb, b + 4, 12);
        out = {va[0] + (vb[0] - va[0]) * f, va[1] + (vb[1] - va[1]) * f, va[2] + (vb[2] - va[2]) * f};
    });
    return out;
}

VxAngle3 ReadAngles(const TrackKeys& track, float t, uint32_t frameCount, const int32_t* rest) {
    if (track.keys == nullptr) return {rest[0], rest[1], rest[2]};
    VxAngle3 out{};
    ReadTrack(track, t, frameCount, [&](const uint8_t* a, const uint8_t* b, float f) {
        int32_t va[3], vb[3];
        std::memcpy(va, a + 4, 12);
        std::memcpy(vb, b + 4, 12);
        int32_t* o = &out.x;
        for (int i = 0; i < 3; ++i) {
            const int16_t difference = int16_t(uint16_t(vb[i] - va[i]));
            o[i] = va[i] + int32_t(float(difference) * f);
        }
    });
    return out;
}

// A two-key array {frame 0: from, frame 1: to}, or null when it cannot be made.
void* TwoKeys(const void* from, const void* to) {
    auto* keys = static_cast<uint8_t*>(CallocTagged(2, 16, kPlayerSubSource, 520));
    if (keys == nullptr) return nullptr;
    const uint32_t one = 1;
    std::memcpy(keys + 4, from, 12);
    std::memcpy(keys + 16, &one, 4);
    std::memcpy(keys + 20, to, 12);
    return keys;
}

void CollectNodes(const VxObject* node, std::vector<const VxObject*>& out, size_t limit) {
    for (; node != nullptr && out.size() < limit; node = node->sibling) {
        out.push_back(node);
        CollectNodes(node->child, out, limit);
    }
}

// Blend start angle moved by a whole turn when that brings it within half a
// turn of the other, so the blend turns the short way.
int32_t ShortWay(int32_t from, int32_t to) {
    if (to - from > 0x8000) return to - 0x10000;
    if (from - to > 0x8000) return to + 0x10000;
    return to;
}

}  // namespace

int32_t BuildPlayerMotionBlend(PlayerMotionControl* c) {
    if (c->blend == nullptr || c->blend->nodeData == nullptr) return 2;
    const PlayerMotionRow& fromRow = RowOf(c, c->current);
    const PlayerMotionRow& toRow = RowOf(c, c->requested);
    const VxMotion* from = MotionOf(fromRow);
    const VxMotion* to = MotionOf(toRow);
    const CharacterMotionEntry* toEntry = MotionEntryOf(toRow);
    int32_t nodeCount = toEntry != nullptr ? toEntry->nodeCount : 0;
    if (nodeCount > kMotionBlendNodes) nodeCount = kMotionBlendNodes;
    const bool scales =
        (from != nullptr && (from->type & kVxMotionScale) != 0) || (to != nullptr && (to->type & kVxMotionScale) != 0);
    const uint32_t n = scales ? 3 : 2;
    FreePlayerMotionBlend(c);
    c->blend->type = uint16_t(kVxMotionPosition | kVxMotionAngles | (scales ? kVxMotionScale : 0));
    c->blend->trackInfo = uint16_t(n);

    static thread_local std::vector<const VxObject*> nodes;
    nodes.clear();
    CollectNodes(TreeOf(toRow), nodes, size_t(nodeCount > 0 ? nodeCount : 0));
    const uint32_t fromFrames = from != nullptr ? from->frameCount : 0;
    const uint32_t toFrames = to != nullptr ? to->frameCount : 0;
    auto* words = static_cast<uint32_t*>(c->blend->nodeData);
    for (size_t i = 0; i < nodes.size(); ++i) {
        const VxObject* node = nodes[i];
        uint32_t* entry = words + i * n * 2;
        const int32_t index = int32_t(i);
        const TrackKeys fromPos = TrackOf(from, index, kVxMotionPosition);
        const TrackKeys toPos = TrackOf(to, index, kVxMotionPosition);
        if (fromPos.keys != nullptr || toPos.keys != nullptr) {
            const VxVector a = ReadVector(fromPos, c->frame, fromFrames, node->pos);
            const VxVector b = ReadVector(toPos, c->blendStartFrame, toFrames, node->pos);
            entry[0] = Ref32<void>(TwoKeys(&a, &b)).word();
            entry[n] = entry[0] != 0 ? 2 : 0;
        }
        const TrackKeys fromAng = TrackOf(from, index, kVxMotionAngles);
        const TrackKeys toAng = TrackOf(to, index, kVxMotionAngles);
        if (fromAng.keys != nullptr || toAng.keys != nullptr) {
            VxAngle3 a = ReadAngles(fromAng, c->frame, fromFrames, node->ang);
            VxAngle3 b = ReadAngles(toAng, c->blendStartFrame, toFrames, node->ang);
            int32_t* pa = &a.x;
            int32_t* pb = &b.x;
            for (int k = 0; k < 3; ++k) {
                pa[k] = int16_t(uint16_t(pa[k]));
                pb[k] = ShortWay(pa[k], int16_t(uint16_t(pb[k])));
            }
            entry[1] = Ref32<void>(TwoKeys(&a, &b)).word();
            entry[n + 1] = entry[1] != 0 ? 2 : 0;
        }
        if (!scales) continue;
        const TrackKeys fromScale = TrackOf(from, index, kVxMotionScale);
        const TrackKeys toScale = TrackOf(to, index, kVxMotionScale);
        if (fromScale.keys != nullptr || toScale.keys != nullptr) {
            const VxVector a = ReadVector(fromScale, c->frame, fromFrames, node->scl);
            const VxVector b = ReadVector(toScale, c->blendStartFrame, toFrames, node->scl);
            entry[2] = Ref32<void>(TwoKeys(&a, &b)).word();
            entry[n + 2] = entry[2] != 0 ? 2 : 0;
        }
    }
    return int32_t(n);
}
