// Garden message files: loading a topic's file for the current language and
// input device, looking up message n, and converting between the stored byte
// form and the 16-bit codes the garden font draws.
//
// A message file, once expanded, starts with a table of 32-bit offsets from the
// file start (big-endian as stored), one per message, ended by 0xFFFFFFFF; each
// message is a zero-terminated byte string. Every read is bounded by the
// expanded size: an offset outside the file, or a string that runs to the end
// of the file without its 0, gives no message.
#pragma once
#include <cstddef>
#include <cstdint>

struct TextSurface;

// The language letters, indexed by the text language (0 Japanese, 1 English,
// 2 French, 3 Spanish, 4 German, 5 Italian).
inline constexpr const char* kAL_MsgLanguageLetters = "jefsgi";
// Mode switches of the stored form: 14 turns double-byte (Shift-JIS) mode on, 15 off.
constexpr uint8_t kAL_MsgDoubleByteOn = 14;
constexpr uint8_t kAL_MsgDoubleByteOff = 15;
// The end marker of the offset table.
constexpr uint32_t kAL_MsgTableEnd = 0xFFFFFFFFu;

// The letter of "jefsgi" for a language ('j' outside 0-5).
char AL_MsgLanguageLetter(int32_t language);
// True when the pad folder "Message/" is used (a gamepad on port 0), false for
// the keyboard folder "MessageK/".
bool AL_MsgUsesPadFolder();
// Writes "Message/<name>_<letter>.prs" or "MessageK/<name>_<letter>.prs" into
// out (capacity bytes, always terminated); false when it does not fit.
bool AL_MsgFilePath(char* out, size_t capacity, const char* name, int32_t language);

// Loads the message file of a topic for a language (expanded), or null.
// outSize (may be null) gets the expanded byte count. Free with FreeFileAlloc.
void* AL_MsgLoadFile(const char* name, int32_t language, size_t* outSize = nullptr);
// Loads the topic's file for the current text language and input device and
// makes it the current table (null when missing: no current table then).
// The caller owns the block; free it with AL_ReleaseMessageFile.
void* AL_LoadMessageFile(const char* name);
// Makes a loaded file (big-endian offsets) the current table, or clears it (null).
void AL_SetMessageTable(const void* file, size_t size);
// Frees a block from AL_LoadMessageFile / AL_MsgLoadFile; clears the current
// table when it was this one.
void AL_ReleaseMessageFile(void* file);
// Message n of the current table, or null when no table is loaded, n is
// negative or past the end marker, or its offset or text leaves the file.
const char* AL_GetMessage(int32_t n);
// Message n of a given file of size bytes, its offsets big-endian
// (nativeOffsets false) or already swapped to native order (true).
const char* AL_MsgTableEntry(const void* file, size_t size, int32_t n, bool nativeOffsets);
// Swaps the offset table of a loaded file to native order in place, up to the
// end marker, the end of the file or the first text an offset points to,
// whichever comes first (a table without its marker never reaches its texts).
void AL_SwapMessageTable(void* file, size_t size);

// Makes a message-window text object of the common text system for the current
// language and measures it (outWidth / outHeight may be null). Null when no
// object can be made. Free it with FreeTextSurface.
TextSurface* AL_CreateMessageText(int32_t* outWidth, const char* text, int32_t* outHeight);

// The decode buffer the font uses: 769 codes and the terminating 0.
constexpr int32_t kAL_MsgDecodeCapacity = 770;
// Decodes a zero-terminated message into 16-bit codes ending with 0. doubleByte
// is the starting mode (non-zero: double-byte). At most capacity - 1 codes are
// written before the 0 (capacity >= 1). A lead byte just before the 0 ends the
// text. Returns the number of codes written, not counting the 0.
int32_t AL_MsgDecode(uint16_t* outCodes, int32_t doubleByte, const char* bytes,
                     int32_t capacity = kAL_MsgDecodeCapacity);
// Encodes 0-terminated codes into bytes with mode switches, the mode brought
// back to the starting one before the terminating 0. Writes at most capacity
// bytes (the 0 included; a code that does not fit ends the text). Returns the
// byte count written, not counting the 0.
int32_t AL_MsgEncode(uint8_t* outBytes, const uint16_t* codes, int32_t doubleByte, int32_t capacity);
// Maps garden name codes (1-254, 0 ends; at most maxLength of them) to display
// codes ending with 0 (outCodes holds maxLength + 1). Returns the count written.
int32_t AL_NameToCodes(const uint8_t* name, uint16_t* outCodes, int32_t maxLength = 8);
// One name code's display code (0 for 0 and 255).
uint16_t AL_NameCodeToDisplay(uint8_t code);

// Which folder the message files come from: -1 (the default) asks the input
// layer whether a gamepad is on port 0; 0 the keyboard folder, 1 the pad folder.
extern int32_t AL_MsgPadFolderSetting;
