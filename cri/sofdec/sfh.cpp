#include "cri/sofdec/sfh.h"

#include <algorithm>
#include <cstring>

#include "cri/sofdec/sfd_bytes.h"
#include "platform/win_sync.h"

namespace {

constexpr char kSig1[] = "SofdecStream            ";
constexpr char kSig2[] = "SofdecStream2           ";
constexpr int32_t kAudio2 = 448, kVideo2 = 960;
constexpr int32_t kAudioSlots = 32, kVideoSlots = 16;

win::CriticalSection g_sfhLock;
int32_t g_lock_count = 0;

void Lock() {
    if (g_lock_count > 0) win::EnterCriticalSection(&g_sfhLock);
}
void Unlock() {
    if (g_lock_count > 0) win::LeaveCriticalSection(&g_sfhLock);
}

bool Signature(const uint8_t* block, const char* sig) { return std::memcmp(block + 32, sig, 24) == 0; }

// Layout of an analysed handle: 1, 2, or 0 when no field can be read.
int32_t Layout(const SFH* h) {
    if (h == nullptr || h->state != 2) return 0;
    if (h->format < 200) return 1;
    if (h->format < 300) return 2;
    return 0;
}

int32_t Version(int32_t major, int32_t minor) { return major * 100 + minor; }

int32_t Creator1(const uint8_t* b, int32_t* version) {
    int32_t major, minor;
    if (!sfh_TextVersion(b + 96, 32, &major, &minor)) return 0;
    const int32_t bytes = Version(b[56], b[57]);
    *version = std::max(bytes, Version(major, minor));
    return 1;
}

int32_t Get(const SFH* h, int32_t* out, int32_t off1, int32_t n1, int32_t off2, int32_t n2) {
    const int32_t layout = Layout(h);
    if (layout == 1 && off1 >= 0) {
        *out = sfd_ReadLe(h->header + off1, n1);
        return 1;
    }
    if (layout == 2 && off2 >= 0) {
        *out = sfd_ReadBe(h->header + off2, n2);
        return 1;
    }
    return 0;
}

// Stream entries: a layout-1 entry (64 bytes, fields from byte 24) or a layout-2
// audio (16 bytes) or video (64 bytes) entry.
int32_t Le16(const uint8_t* e, int32_t off) { return sfd_ReadLe(e + off, 2); }
int32_t Field16(const SFH* h, const uint8_t* e, int32_t off) {
    return Layout(h) == 1 ? sfd_ReadLe(e + off, 2) : sfd_ReadBe(e + off, 2);
}

int32_t AudioKindOf(int32_t code) {
    switch (code) {
        case 0x21: return 1;
        case 0x24: return 3;
        case 0x25: return 4;
        case 0x26: return 5;
        case 0x27: return 6;
        case 0x22: return 7;
        case 0x23: return 8;
        default: return 0;
    }
}

int32_t VideoKindOf(int32_t code) {
    switch (code) {
        case 0x41: return 1;
        case 0x42: return 3;
        case 0x43: return 4;
        case 0x47: return 5;
        case 0x48: return 6;
        case 0x49: return 7;
        case 0x4A: return 8;
        default: return 0;
    }
}

const uint8_t* FindAudio(const SFH* h, int32_t id) {
    return sfh_StreamClass(id) == 192 ? SFH_FindStream(h, id) : nullptr;
}
const uint8_t* FindVideo(const SFH* h, int32_t id) {
    return sfh_StreamClass(id) == 224 ? SFH_FindStream(h, id) : nullptr;
}

}  // namespace

void SFH_InitLock() {
    if (g_lock_count++ == 0) win::InitializeCriticalSection(&g_sfhLock);
}

void SFH_FinishLock() {
    if (g_lock_count > 0 && --g_lock_count == 0) win::DeleteCriticalSection(&g_sfhLock);
}

SFH* SFH_Create(SFH* record, const uint8_t* bytes, int32_t length) {
    if (record == nullptr) return nullptr;
    Lock();
    *record = {};
    SFH* result = nullptr;
    if (bytes != nullptr && length >= kSfhBlockSize) {
        record->state = 1;
        record->header = bytes;
        record->length = length;
        result = record;
    }
    Unlock();
    return result;
}

void SFH_Destroy(SFH* handle) {
    if (handle == nullptr) return;
    Lock();
    *handle = {};
    Unlock();
}

int32_t sfh_Analyze(SFH* h, int32_t* recognised) {
    if (recognised != nullptr) *recognised = 0;
    if (h == nullptr || h->header == nullptr) return 0;
    if (h->length < kSfhBlockSize) {
        h->state = -1;
        return 0;
    }
    const uint8_t* b = h->header;
    int32_t creator = 0;
    if (Signature(b, kSig1)) {
        if (!Creator1(b, &creator)) {
            if (h->state != 2) h->state = -1;
            return 0;
        }
        h->creator = creator;
        h->format = 100;
        h->sub = 0;
    } else if (Signature(b, kSig2)) {
        int32_t major = 0, minor = 0;
        sfh_TextVersion(b + 64, 64, &major, &minor);
        h->creator = Version(major, minor);
        h->format = Version(b[56], b[57]);
        h->sub = Version(b[58], b[59]);
    } else {
        if (h->state != 2) h->state = -1;
        return 0;
    }
    h->state = 2;
    if (recognised != nullptr) *recognised = 1;
    return 1;
}

int32_t sfh_IsHeaderBlock(const uint8_t* block, int32_t length) {
    SFH h;
    if (SFH_Create(&h, block, length) == nullptr) return 0;
    int32_t recognised = 0;
    sfh_Analyze(&h, &recognised);
    SFH_Destroy(&h);
    return recognised;
}

int32_t sfh_TextVersion(const uint8_t* text, int32_t size, int32_t* major, int32_t* minor) {
    *major = 0;
    *minor = 0;
    const int32_t end = static_cast<int32_t>(std::find(text, text + size, uint8_t{0}) - text);
    for (int32_t i = 0; i + 4 <= end; ++i) {
        if (std::memcmp(text + i, "Ver.", 4) != 0) continue;
        int32_t p = i + 4;
        int32_t a = 0, b = 0;
        while (p < end && text[p] >= '0' && text[p] <= '9') a = a * 10 + (text[p++] - '0');
        ++p;  // the separator
        while (p < end && text[p] >= '0' && text[p] <= '9') b = b * 10 + (text[p++] - '0');
        *major = a;
        *minor = b;
        return 1;
    }
    return 0;
}

int32_t SFH_GetCreatorVersion(const SFH* h, int32_t* out) {
    if (Layout(h) == 0) return 0;
    *out = h->creator;
    return 1;
}
int32_t SFH_GetFormatVersion(const SFH* h, int32_t* out) {
    if (Layout(h) == 0) return 0;
    *out = h->format;
    return 1;
}
int32_t SFH_GetSubVersion(const SFH* h, int32_t* out) {
    if (Layout(h) == 0) return 0;
    *out = h->sub;
    return 1;
}
int32_t SFH_GetWordA(const SFH* h, int32_t* out) { return Get(h, out, 128, 4, 18, 2); }
int32_t SFH_GetByteB(const SFH* h, int32_t* out) {
    if (Layout(h) == 2) {
        *out = 0;
        return 1;
    }
    return Get(h, out, 132, 1, -1, 0);
}
int32_t SFH_GetWordC(const SFH* h, int32_t* out) {
    if (Layout(h) == 2) {
        *out = 2;
        return 1;
    }
    return Get(h, out, 136, 2, -1, 0);
}
int32_t SFH_GetWordD(const SFH* h, int32_t* out) { return Get(h, out, 140, 4, 18, 2); }
int32_t SFH_GetByteE(const SFH* h, int32_t* out) { return Get(h, out, 176, 1, 192, 1); }
int32_t SFH_GetNumAudio(const SFH* h, int32_t* out) { return Get(h, out, 177, 1, 193, 1); }
int32_t SFH_GetNumVideo(const SFH* h, int32_t* out) { return Get(h, out, 178, 1, 194, 1); }
int32_t SFH_GetByteF(const SFH* h, int32_t* out) { return Get(h, out, 179, 1, 195, 1); }
int32_t SFH_GetWordR(const SFH* h, int32_t* out) {
    if (Layout(h) == 1 && h->creator < 110) return 0;
    return Get(h, out, 180, 4, 196, 4);
}
int32_t SFH_GetWordG(const SFH* h, int32_t* out) { return Get(h, out, 184, 4, 200, 4); }
int32_t SFH_GetWordH(const SFH* h, int32_t* out) { return Get(h, out, 188, 4, 204, 4); }
int32_t SFH_GetWordI(const SFH* h, int32_t* out) { return Get(h, out, 192, 4, 208, 4); }
int32_t SFH_GetWordJ(const SFH* h, int32_t* out) {
    if (Layout(h) == 1 && h->creator < 225) return 0;
    return Get(h, out, 196, 4, 212, 4);
}
int32_t SFH_GetTotalSize(const SFH* h, int32_t out[2]) {
    if (Layout(h) != 2 || h->format < 203) return 0;
    const int64_t v = sfd_ReadBe64(h->header + 224, 8);
    out[0] = static_cast<int32_t>(static_cast<uint32_t>(v));
    out[1] = static_cast<int32_t>(static_cast<uint64_t>(v) >> 32);
    return 1;
}

int32_t sfh_StreamClass(int32_t id) {
    if (id == 0xBD || id == 0xBF) return 189;
    if (id >= 0xC0 && id <= 0xDF) return 192;
    if (id >= 0xE0 && id <= 0xEF) return 224;
    return 0;
}

const uint8_t* SFH_FindStream(const SFH* h, int32_t id) {
    const int32_t layout = Layout(h);
    const uint8_t* b = layout != 0 ? h->header : nullptr;
    if (layout == 1) {
        if (h->creator != 107 && h->creator < 110) return nullptr;
        for (int32_t i = 0; i < 26; ++i) {
            const uint8_t* e = b + 384 + i * 64;
            if (e[24] == id) return e;
        }
        return nullptr;
    }
    if (layout != 2 || id < 0xA0 || id > 0xFF) return nullptr;
    if (id < 0xC0) {
        const uint8_t* found = nullptr;
        if (b[1984] == id) found = b + 1984;
        if (b[2016] == id) found = b + 2016;
        return found;
    }
    const bool audio = id < 0xE0;
    const int32_t base = audio ? kAudio2 : kVideo2;
    const int32_t size = audio ? 16 : 64;
    if (h->format >= 202) {
        // Video slots 16 and up would lie past the block.
        if ((id & 0x1F) >= (audio ? kAudioSlots : kVideoSlots)) return nullptr;
        const uint8_t* e = b + base + (id & 0x1F) * size;
        return e[0] == id ? e : nullptr;
    }
    // Scans follow the file's count but stay inside the entry table.
    int32_t count = audio ? kAudioSlots : kVideoSlots;
    int32_t stored;
    if ((audio ? SFH_GetNumAudio(h, &stored) : SFH_GetNumVideo(h, &stored)) != 0) {
        count = std::min(stored, audio ? kAudioSlots : kVideoSlots);
    }
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* e = b + base + i * size;
        if (e[0] == id) return e;
    }
    return nullptr;
}

int32_t SFH_IsStream(const SFH* h, int32_t id) { return SFH_FindStream(h, id) != nullptr ? 1 : 0; }

int32_t SFH_GetAudioKind(const SFH* h, int32_t id, int32_t* out) {
    const uint8_t* e = FindAudio(h, id);
    if (e == nullptr) return 0;
    if (Layout(h) == 1) {
        static constexpr int32_t kMap[] = {1, 2, 6, 7, 8};
        *out = e[25] < 5 ? kMap[e[25]] : 0;
    } else if (h->format == 200) {
        *out = AudioKindOf(0x20 | e[1] >> 4);
    } else {
        *out = AudioKindOf(e[1]);
    }
    return 1;
}

int32_t SFH_GetAudioSubKind(const SFH* h, int32_t id, int32_t* out) {
    const uint8_t* e = FindAudio(h, id);
    if (e == nullptr) return 0;
    if (Layout(h) == 1) {
        if (e[25] != 1) return 0;  // only audio kind 2 has a sub-kind
        *out = e[26];
        return 1;
    }
    if (h->format == 200) {
        *out = e[1] & 0x0F;
        return 1;
    }
    if (e[1] < 0x24 || e[1] > 0x26) return 0;
    *out = e[1] - 0x23;
    return 1;
}

int32_t SFH_GetAudioChannels(const SFH* h, int32_t id, int32_t* out) {
    const uint8_t* e = FindAudio(h, id);
    if (e == nullptr) return 0;
    *out = Layout(h) == 1 ? e[27] : e[2] >> 4;
    return 1;
}

int32_t SFH_GetAudioRate(const SFH* h, int32_t id, int32_t* out) {
    const uint8_t* e = FindAudio(h, id);
    if (e == nullptr) return 0;
    *out = Layout(h) == 1 ? sfd_ReadLe(e + 28, 4) : (sfd_ReadBe(e + 2, 3) & 0xFFFFF);
    return 1;
}

int32_t SFH_GetVideoKind(const SFH* h, int32_t id, int32_t* out) {
    const uint8_t* e = FindVideo(h, id);
    if (e == nullptr) return 0;
    if (Layout(h) == 1) {
        static constexpr int32_t kMap[] = {1, 3, 3, 4, 5, 6, 7};
        *out = e[25] < 7 ? kMap[e[25]] : 0;
    } else if (h->format == 200) {
        *out = VideoKindOf(0x40 | e[1] >> 4);
    } else {
        *out = VideoKindOf(e[1]);
    }
    return 1;
}

int32_t SFH_GetValueK(const SFH* h, int32_t id, int32_t* out) {
    const uint8_t* e = FindVideo(h, id);
    if (e == nullptr) return 0;
    if (Layout(h) == 1) {
        const int32_t v = Le16(e, 26);
        *out = v == 0xFFFF ? 0 : v;
    } else {
        const int32_t v = sfd_ReadBe(e + 12, 4);
        *out = v == -1 ? 0 : v;
    }
    return 1;
}

int32_t SFH_GetValueL(const SFH* h, int32_t id, int32_t* out) {
    const uint8_t* e = FindVideo(h, id);
    if (e == nullptr || Layout(h) != 2) return 0;
    const int32_t v = sfd_ReadBe(e + 16, 4);
    *out = v == -1 ? 0 : v;
    return 1;
}

int32_t SFH_GetPictureSize(const SFH* h, int32_t id, int32_t* width, int32_t* height) {
    const uint8_t* e = FindVideo(h, id);
    if (e == nullptr) return 0;
    if (Layout(h) == 1) {
        const int32_t v = sfd_ReadBe(e + 28, 3);  // big-endian in both layouts
        *width = v >> 12;
        *height = v & 0xFFF;
    } else {
        *width = sfd_ReadBe(e + 2, 2);
        *height = sfd_ReadBe(e + 4, 2);
    }
    return 1;
}

int32_t SFH_GetFrameRate(const SFH* h, int32_t id, int32_t* out) {
    const uint8_t* e = FindVideo(h, id);
    if (e == nullptr) return 0;
    if (Layout(h) == 1) {
        static constexpr int32_t kRates[] = {23976, 24000, 25000, 29970, 30000, 50000, 59940, 60000};
        *out = e[31] >= 1 && e[31] <= 8 ? kRates[e[31] - 1] : 0;
    } else {
        *out = sfd_ReadBe(e + 10, 2);
    }
    return 1;
}

int32_t SFH_GetExtFlag(const SFH* h, int32_t id, int32_t* out) {
    const int32_t cls = sfh_StreamClass(id);
    const uint8_t* e = SFH_FindStream(h, id);
    if (e == nullptr) return 0;
    if (Layout(h) == 1) {
        if ((cls != 192 && cls != 224) || h->creator < 110) return 0;
        *out = e[32] == 1 ? 1 : 0;
    } else {
        if (cls != 224) return 0;
        *out = e[32] != 0 ? 1 : 0;
    }
    return 1;
}

int32_t SFH_GetExtValue(const SFH* h, int32_t id, int32_t which, int32_t* out) {
    const uint8_t* e = SFH_FindStream(h, id);
    if (e == nullptr) return 0;
    switch (which) {
        case 0: *out = e[33]; break;
        case 1: *out = e[34]; break;
        case 2: *out = e[36]; break;
        case 3: *out = e[37] >= 64 ? -1 : e[37]; break;
        case 4: *out = e[38] >= 64 ? -1 : e[38]; break;
        case 5: *out = e[35] & 1; break;
        case 6: *out = e[35] >> 4 & 1; break;
        default: return 0;
    }
    return 1;
}

int32_t SFH_GetPictureKind(const SFH* h, int32_t id, int32_t* out) {
    const uint8_t* e = FindVideo(h, id);
    if (e == nullptr) return 0;
    if (Layout(h) == 1 && h->creator < 210) return 0;
    *out = e[39];
    return 1;
}

int32_t SFH_GetDisplaySize(const SFH* h, int32_t id, int32_t which, int32_t* out) {
    const uint8_t* e = FindVideo(h, id);
    if (e == nullptr || (which != 1 && which != 2)) return 0;
    const int32_t raw = Field16(h, e, which == 1 ? 40 : 42);
    const int32_t value = (raw >> 1 & 0x3F80) | (raw & 0x7F);
    if (value == 0) return 0;
    *out = value;
    return 1;
}

// ---- the handle's copy of the header ----

namespace {

int32_t FirstIn(const SFH* h, int32_t low, int32_t high) {
    for (int32_t id = low; id <= high; ++id) {
        if (SFH_IsStream(h, id)) return id;
    }
    return 0;
}

}  // namespace

int32_t sfh_FillHdrInf(SfdHdrInf* inf) {
    SFH h;
    if (SFH_Create(&h, inf->raw, inf->header_length) == nullptr) return 0;
    int32_t recognised = 0;
    sfh_Analyze(&h, &recognised);
    if (!recognised) {
        SFH_Destroy(&h);
        return 0;
    }
    // Each field that cannot be read takes its stated default.
    auto Read = [&h](int32_t (*reader)(const SFH*, int32_t*), int32_t fallback) {
        int32_t v = 0;
        return reader(&h, &v) != 0 ? v : fallback;
    };
    auto ReadOf = [&h](int32_t (*reader)(const SFH*, int32_t, int32_t*), int32_t id, int32_t fallback) {
        int32_t v = 0;
        return reader(&h, id, &v) != 0 ? v : fallback;
    };
    int32_t creator = 0;
    const int32_t has_creator = SFH_GetCreatorVersion(&h, &creator);
    inf->creator_major = has_creator ? creator / 100 : 0;
    inf->creator_minor = has_creator ? creator % 100 : 0;
    inf->word_r = Read(SFH_GetWordR, 0);
    if (creator < 110) inf->word_r = -inf->word_r;
    inf->word_a = Read(SFH_GetWordA, -1);
    inf->byte_b = Read(SFH_GetByteB, -1);
    inf->word_c = Read(SFH_GetWordC, 2);
    inf->word_d = Read(SFH_GetWordD, -1);
    inf->byte_e = Read(SFH_GetByteE, -1);
    inf->num_audio = Read(SFH_GetNumAudio, -1);
    inf->num_video = Read(SFH_GetNumVideo, -1);
    inf->byte_f = Read(SFH_GetByteF, -1);
    inf->word_g = Read(SFH_GetWordG, -1);
    inf->word_h = Read(SFH_GetWordH, -1);
    inf->word_i = Read(SFH_GetWordI, -1);
    inf->id_bd = SFH_IsStream(&h, 0xBD) ? 0xBD : 0;
    inf->id_bf = SFH_IsStream(&h, 0xBF) ? 0xBF : 0;
    inf->id_audio = FirstIn(&h, 0xC0, 0xDF);
    inf->id_video = FirstIn(&h, 0xE0, 0xEF);
    if (inf->id_audio != 0) {
        const int32_t a = inf->id_audio;
        inf->audio_kind = ReadOf(SFH_GetAudioKind, a, -1);
        inf->audio_subkind = ReadOf(SFH_GetAudioSubKind, a, -1);
        inf->audio_channels = ReadOf(SFH_GetAudioChannels, a, -1);
        inf->audio_rate = ReadOf(SFH_GetAudioRate, a, -1);
    }
    const int32_t vid = inf->id_video;
    inf->video_kind = ReadOf(SFH_GetVideoKind, vid, -1);
    inf->video_k = ReadOf(SFH_GetValueK, vid, -1);
    int32_t w = -1, ht = -1;
    if (!SFH_GetPictureSize(&h, vid, &w, &ht)) w = ht = -1;
    inf->width = w;
    inf->height = ht;
    inf->frame_rate = ReadOf(SFH_GetFrameRate, vid, -1);
    inf->ext_flag = ReadOf(SFH_GetExtFlag, vid, 0);
    if (inf->ext_flag != 0) {
        int32_t* dst[] = {&inf->ext1, &inf->ext2, &inf->flag_x, &inf->flag_y, &inf->ext3, &inf->ext4, &inf->ext5};
        const int32_t which[] = {0, 1, 5, 6, 2, 3, 4};
        for (int32_t i = 0; i < 7; ++i) {
            int32_t v = 0;
            *dst[i] = SFH_GetExtValue(&h, vid, which[i], &v) != 0 ? v : -1;
        }
    }
    SFH_Destroy(&h);
    inf->valid = 1;
    return 1;
}

void sfh_ResetHdrInf(SfdHdrInf* inf) {
    inf->valid = 0;
    inf->creator_major = inf->creator_minor = 0;
    inf->word_r = 0;
    inf->header_length = 0;
}

void sfh_ResetHdrInfShort(SfdHdrInf* inf) {
    inf->valid = 0;
    inf->word_r = 0;
    inf->header_length = 0;
}

int32_t sfh_CreatorVersion(const SfdHdrInf* inf) {
    return inf->valid ? inf->creator_major * 100 + inf->creator_minor : 0;
}

int32_t sfh_VideoExt1(const SfdHdrInf* inf) { return inf->valid && inf->ext_flag ? inf->ext1 : -1; }

// ---- tagged user data ----

namespace {
int32_t g_sud_count = 0;
const char* g_sud_version = nullptr;
constexpr char kSudBanner[] = "\nCRI SUD/PCx86 Ver.0.05 Build:Apr 12 2010 13:09:33\n";
constexpr char kSudTag[] = "<SUDPS_>";
constexpr int32_t kSudTagLength = 35;
}  // namespace

void SUD_Init() {
    if (g_sud_count++ == 0) g_sud_version = kSudBanner;
}

void SUD_Finish() {
    if (g_sud_count > 0) --g_sud_count;
}

const uint8_t* SUD_SearchTag(const uint8_t* data, int32_t length, int32_t* tag_length) {
    const uint8_t* found = nullptr;
    int32_t found_length = 0;
    for (int32_t i = 0; data != nullptr && i + 8 <= length; ++i) {
        if (data[i] == '<' && std::memcmp(data + i, kSudTag, 8) == 0) {
            found = data + i;
            found_length = std::min(kSudTagLength, length - i);
        }
    }
    if (tag_length != nullptr) *tag_length = found_length;
    return found;
}

int32_t SUD_TestD(const uint8_t* tag, int32_t tag_length) {
    return tag != nullptr && tag_length > 18 && tag[18] == 'D' ? 1 : 0;
}

int32_t SUD_TestC(const uint8_t* tag, int32_t tag_length) {
    return tag != nullptr && tag_length > 19 && tag[19] == 'C' ? 1 : 0;
}
