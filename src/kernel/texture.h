// Texture-list tables and the language text files.
//
// A texture archive provides the textures of one list. Stages and modes name
// their lists in tables of {archive name, list} pairs; the lists of their models
// and objects take the loaded textures by texture name. The two per-language
// text files of the menus and warnings load once and stay until shut-down.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_texlist.h"

// One pair of a table; a table ends with a pair whose list is null. A null
// name means the list is loaded by texture names alone (vxLoadTexlist).
struct TexlistPair {
    const char* name;
    VxTexlist* list;
};
#if defined(__i386__)
static_assert(sizeof(TexlistPair) == 8, "TexlistPair is two words");
#endif

// Model-list table: a null-terminated array of null-terminated arrays of lists.
// The data module exports such tables, so both levels are arrays of 32-bit
// references; tables built by stage code take the same form.
using TexlistGroupEntry = Ref32<VxTexlist>;
using TexlistTableEntry = Ref32<const TexlistGroupEntry>;
using TexlistTable = const TexlistTableEntry*;

// Source names the tagged blocks of this module are allocated under.
inline constexpr const char* TextureSourceName = "..\\..\\src\\texture";
inline constexpr const char* TextSourceName = "..\\..\\src\\Text";

// Capacity of the archive scratch list: an archive provides at most 512 textures.
constexpr uint32_t kTexlistScratchEntries = 512;
constexpr size_t kTexlistScratchNameBytes = 28;

// Loads the archive into the list: the attributes and textures of the entries
// this load filled, up to the list's own count, are copied in order (names stay
// as the list has them); entries past what the archive filled are left as they
// were. 1 when the pack form was found, else the fallback's result (1, or -1
// when no archive exists; the list is then untouched).
int32_t LoadTexlistFile(const char* name, VxTexlist* list);
// As LoadTexlistFile, but the pack form is looked for under the file name
// without its extension, and the fallback expands the named file itself into
// the caller's buffer (capacity bytes) and loads the archive from there.
int32_t LoadTexlistFileFrom(VxTexlist* list, const char* fileName, void* buffer, size_t capacity);
// A new list of exactly the loaded count (one tagged block: header, then
// entries; names null). An empty list (count 0) when the archive is missing;
// null when the allocation fails. Freed with FreeTexlistBlock.
VxTexlist* CreateTexlistFromFile(const char* name);
void FreeTexlistBlock(VxTexlist* list);
// As CreateTexlistFromFile, but null (the block freed) when the archive is
// missing or empty. Reading the archive already loads its textures into the
// entries: loading the list again would look them up by name, and they have none.
VxTexlist* CreateTexlistOrNull(const char* name);

void LoadTexlistTable(const TexlistPair* pairs, TexlistTable modelLists);
void ReleaseTexlistTable(TexlistTable modelLists, const TexlistPair* pairs);
// For each destination entry, the first source entry of the same name (A-Z
// compared without case) gives its attributes and texture.
void AssignTexturesByName(VxTexlist* destination, const VxTexlist* source);

void LoadModeTexlists(const TexlistPair* pairs);
void ReleaseModeTexlists();
// The lists recorded for the current mode (null-terminated).
VxTexlist* const* ModeTexlists();

// ---- Language texts

constexpr size_t kLanguageText1Size = 24576;
constexpr size_t kLanguageText2Size = 4096;
extern uint8_t* LanguageText1;  // menus and messages
extern uint8_t* LanguageText2;  // card warnings
extern uint8_t LanguageText1Loaded;
extern uint8_t LanguageText2Loaded;

// The file names for a text language (0-5; any other value reads as 0) and
// input device (non-zero: game pad).
const char* LanguageText1Name(int language, int gamePad);
const char* LanguageText2Name(int language);

// System start: allocates and zero-fills both buffers; neither is loaded.
void InitLanguageTexts();
// Loads each text not yet marked loaded; a text is marked loaded whether or not
// its file was found. A missing or unreadable file leaves the buffer as it was.
void LoadLanguageTexts();
// Shut-down: frees both buffers.
void FreeLanguageTexts();
