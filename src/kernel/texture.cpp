// Texture-list tables and the language text files.
#include "src/kernel/texture.h"

#include <cstring>
#include <string>
#include <vector>

#include "port/shell_state.h"
#include "port/pad.h"
#include "port/qtx_file.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/memory.h"

uint8_t* LanguageText1 = nullptr;
uint8_t* LanguageText2 = nullptr;
uint8_t LanguageText1Loaded = 0;
uint8_t LanguageText2Loaded = 0;

namespace {

// The archive scratch list: 512 entries whose names point at 28-byte buffers.
char gScratchNames[kTexlistScratchEntries][kTexlistScratchNameBytes];
VxTexName gScratchEntries[kTexlistScratchEntries];
// Marks a scratch entry that the current load has not filled. It lies outside
// the texture table, so it never names a texture.
VxTexTableEntry gUnfilled{};

std::vector<VxTexlist*> gModeTexlists{nullptr};

// Loads an archive into the scratch list: the pack form "<pakName>" first, else
// the PRS file `prsFile` expanded into dest (capacity bytes) as an in-memory
// archive. *filled gets the number of leading scratch entries this load filled.
// 1 when the pack was found or the file was read, -1 when neither exists or the
// file does not expand.
int32_t LoadArchiveToScratch(const char* pakName, const std::string& prsFile, void* dest, size_t capacity,
                             uint32_t* filled) {
    for (uint32_t i = 0; i < kTexlistScratchEntries; ++i) {
        gScratchNames[i][0] = 0;
        gScratchEntries[i].name = gScratchNames[i];
        gScratchEntries[i].attributes = 0;
        gScratchEntries[i].entry = &gUnfilled;
    }
    VxTexlist scratch{gScratchEntries, 0};
    *filled = 0;
    int32_t result = 1;
    if (!vxLoadTexturePak(pakName, &scratch, kTexlistScratchEntries)) {
        int32_t size = 0;
        if (QTX_GetFileSize(prsFile.c_str(), &size) != 0 || size <= 0) return -1;
        // The compressed image gets its own buffer: dest may be the scratch area.
        std::vector<uint8_t> image(static_cast<size_t>(size));
        const int32_t expanded = LoadPrsFileTo(prsFile.c_str(), dest, capacity, image.data(), image.size());
        if (expanded < 0) return -1;
        vxLoadTexArchive(dest, static_cast<size_t>(expanded), &scratch, kTexlistScratchEntries);
    }
    uint32_t n = 0;
    const uint32_t count = scratch.count < kTexlistScratchEntries ? scratch.count : kTexlistScratchEntries;
    while (n < count && gScratchEntries[n].entry != &gUnfilled) ++n;
    *filled = n;
    return result;
}

// Copies attributes and textures of the first `filled` scratch entries into
// the list, never past the list's own count.
void CopyScratchInto(VxTexlist* list, uint32_t filled) {
    if (!list || !list->textures) return;
    const uint32_t n = list->count < filled ? list->count : filled;
    for (uint32_t i = 0; i < n; ++i) {
        list->textures[i].attributes = gScratchEntries[i].attributes;
        list->textures[i].entry = gScratchEntries[i].entry;
    }
}

char FoldAz(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNameAz(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (FoldAz(*a) != FoldAz(*b)) return false;
        if (*a == 0) return true;
    }
}

// The entry's name as text; null for raw entries and unnamed ones.
const char* EntryName(const VxTexName& e) {
    if (e.attributes & kVxTexAttrRaw) return nullptr;
    return static_cast<const char*>(e.name);
}

void LoadOneText(const char* name, uint8_t* buffer, size_t capacity) {
    // Expanded aside first, so a damaged file leaves the text as it was.
    std::vector<uint8_t> expanded(capacity);
    const int32_t n = LoadPrsFileTo(name, expanded.data(), capacity);
    if (n > 0) std::memcpy(buffer, expanded.data(), static_cast<size_t>(n));
}

}  // namespace

int32_t LoadTexlistFile(const char* name, VxTexlist* list) {
    if (!name) return -1;
    uint32_t filled = 0;
    const int32_t result =
        LoadArchiveToScratch(name, std::string(name) + ".PRS", FileScratchArea, FileScratchSize, &filled);
    if (result == 1) CopyScratchInto(list, filled);
    return result;
}

int32_t LoadTexlistFileFrom(VxTexlist* list, const char* fileName, void* buffer, size_t capacity) {
    if (!fileName || !buffer) return -1;
    std::string base(fileName);
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos) base.resize(dot);
    uint32_t filled = 0;
    const int32_t result = LoadArchiveToScratch(base.c_str(), fileName, buffer, capacity, &filled);
    if (result == 1) CopyScratchInto(list, filled);
    return result;
}

VxTexlist* CreateTexlistFromFile(const char* name) {
    uint32_t filled = 0;
    if (!name || LoadArchiveToScratch(name, std::string(name) + ".PRS", FileScratchArea, FileScratchSize, &filled) != 1)
        filled = 0;
    const uint32_t bytes = static_cast<uint32_t>(sizeof(VxTexlist) + filled * sizeof(VxTexName));
    auto* block = static_cast<uint8_t*>(AllocTagged(bytes, TextureSourceName, 260));
    if (!block) return nullptr;
    std::memset(block, 0, bytes);
    auto* list = reinterpret_cast<VxTexlist*>(block);
    list->textures = filled ? reinterpret_cast<VxTexName*>(block + sizeof(VxTexlist)) : nullptr;
    list->count = filled;
    for (uint32_t i = 0; i < filled; ++i) {
        list->textures[i].name = nullptr;
        list->textures[i].attributes = gScratchEntries[i].attributes;
        list->textures[i].entry = gScratchEntries[i].entry;
    }
    return list;
}

void FreeTexlistBlock(VxTexlist* list) { FreeTagged(list, TextureSourceName, 0); }

VxTexlist* CreateTexlistOrNull(const char* name) {
    VxTexlist* list = CreateTexlistFromFile(name);
    if (list != nullptr && list->count == 0) {
        FreeTexlistBlock(list);
        list = nullptr;
    }
    return list;
}

void AssignTexturesByName(VxTexlist* destination, const VxTexlist* source) {
    if (!destination || !source || !destination->textures || !source->textures) return;
    for (uint32_t d = 0; d < destination->count; ++d) {
        VxTexName& dst = destination->textures[d];
        const char* want = EntryName(dst);
        if (!want) continue;
        for (uint32_t s = 0; s < source->count; ++s) {
            const char* have = EntryName(source->textures[s]);
            if (have && SameNameAz(want, have)) {
                dst.attributes = source->textures[s].attributes;
                dst.entry = source->textures[s].entry;
                break;
            }
        }
    }
}

void LoadTexlistTable(const TexlistPair* pairs, TexlistTable modelLists) {
    if (!pairs) return;
    for (const TexlistPair* p = pairs; p->list; ++p) {
        if (p->name) LoadTexlistFile(p->name, p->list);
        if (!modelLists) continue;
        for (const TexlistTableEntry* group = modelLists; *group; ++group)
            for (const TexlistGroupEntry* l = *group; *l; ++l) AssignTexturesByName(*l, p->list);
    }
}

void ReleaseTexlistTable(TexlistTable modelLists, const TexlistPair* pairs) {
    if (modelLists) {
        for (const TexlistTableEntry* group = modelLists; *group; ++group) {
            for (const TexlistGroupEntry* l = *group; *l; ++l) {
                VxTexlist* list = *l;
                if (!list->textures) continue;
                for (uint32_t i = 0; i < list->count; ++i) {
                    list->textures[i].attributes = 0;
                    list->textures[i].entry = nullptr;
                }
            }
        }
    }
    if (!pairs) return;
    for (const TexlistPair* p = pairs; p->list; ++p)
        if (p->name) vxReleaseTexlist(p->list);
}

void LoadModeTexlists(const TexlistPair* pairs) {
    if (!pairs) return;
    for (const TexlistPair* p = pairs; p->list; ++p) {
        if (p->name) LoadTexlistFile(p->name, p->list);
        else vxLoadTexlist(p->list);
        gModeTexlists.back() = p->list;
        gModeTexlists.push_back(nullptr);
    }
}

void ReleaseModeTexlists() {
    for (VxTexlist* list : gModeTexlists)
        if (list) vxReleaseTexlist(list);
    gModeTexlists.assign(1, nullptr);
}

VxTexlist* const* ModeTexlists() { return gModeTexlists.data(); }

// ---------------------------------------------------------------- language texts

const char* LanguageText1Name(int language, int gamePad) {
    static const char* const kPad[6] = {"Message/text_j.prs", "Message/text_e.prs", "Message/text_f.prs",
                                        "Message/text_s.prs", "Message/text_g.prs", "Message/text_i.prs"};
    static const char* const kKeyboard[6] = {"MessageK/text_j.prs", "MessageK/text_e.prs", "MessageK/text_f.prs",
                                             "MessageK/text_s.prs", "MessageK/text_g.prs", "MessageK/text_i.prs"};
    if (language < 0 || language > 5) language = 0;
    return gamePad ? kPad[language] : kKeyboard[language];
}

const char* LanguageText2Name(int language) {
    static const char* const kNames[6] = {"mcwarn_j.prs", "mcwarn_e.prs", "mcwarn_f.prs",
                                          "mcwarn_s.prs", "mcwarn_g.prs", "mcwarn_i.prs"};
    if (language < 0 || language > 5) language = 0;
    return kNames[language];
}

void InitLanguageTexts() {
    if (!LanguageText1) LanguageText1 = static_cast<uint8_t*>(AllocTagged(kLanguageText1Size, TextSourceName, 23));
    if (!LanguageText2) LanguageText2 = static_cast<uint8_t*>(AllocTagged(kLanguageText2Size, TextSourceName, 25));
    if (LanguageText1) std::memset(LanguageText1, 0, kLanguageText1Size);
    if (LanguageText2) std::memset(LanguageText2, 0, kLanguageText2Size);
    LanguageText1Loaded = 0;
    LanguageText2Loaded = 0;
}

void LoadLanguageTexts() {
    if (!LanguageText1Loaded && LanguageText1) {
        LoadOneText(LanguageText1Name(TextLanguage, PlayerUsesPad(0)), LanguageText1, kLanguageText1Size);
        LanguageText1Loaded = 1;
    }
    if (!LanguageText2Loaded && LanguageText2) {
        LoadOneText(LanguageText2Name(TextLanguage), LanguageText2, kLanguageText2Size);
        LanguageText2Loaded = 1;
    }
}

void FreeLanguageTexts() {
    if (LanguageText1) FreeTagged(LanguageText1, TextSourceName, 96);
    if (LanguageText2) FreeTagged(LanguageText2, TextSourceName, 100);
    LanguageText1 = nullptr;
    LanguageText2 = nullptr;
    LanguageText1Loaded = 0;
    LanguageText2Loaded = 0;
}
