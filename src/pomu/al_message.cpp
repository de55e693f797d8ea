// Garden message files and the conversions between stored bytes and codes.
#include "src/pomu/al_message.h"

#include <cstdio>
#include <cstring>

#include "platform/win_input.h"
#include "port/byte_order.h"
#include "port/shell_state.h"
#include "port/vx_swap.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/text_surface.h"

int32_t AL_MsgPadFolderSetting = -1;

namespace {

const uint8_t* g_alMsgTable = nullptr;
size_t g_alMsgTableSize = 0;

// Display codes of the name codes 239 to 255.
constexpr uint16_t kAlMsgNameTail[17] = {0x814A, 0x814B, 0x8392, 0x8393, 0x8142, 0x8141, 0x81A7, 0x8145, 0x819A,
                                         0x818A, 0x8189, 0x81F4, 0x8163, 0x8175, 0x8176, 0x8394, 0};

uint32_t AlMsgOffsetAt(const uint8_t* file, size_t index, bool nativeOffsets) {
    const uint8_t* p = file + index * 4;
    if (!nativeOffsets) return byte_order::ReadBe32(p);
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

char AL_MsgLanguageLetter(int32_t language) {
    if (language < 0 || language > 5) return 'j';
    return kAL_MsgLanguageLetters[language];
}

bool AL_MsgUsesPadFolder() {
    if (AL_MsgPadFolderSetting >= 0) return AL_MsgPadFolderSetting != 0;
    return win::XInputGetCapabilities(0, win::XINPUT_FLAG_GAMEPAD, nullptr) == win::ERROR_SUCCESS;
}

bool AL_MsgFilePath(char* out, size_t capacity, const char* name, int32_t language) {
    if (out == nullptr || capacity == 0) return false;
    out[0] = 0;
    if (name == nullptr) return false;
    const char* folder = AL_MsgUsesPadFolder() ? "Message/" : "MessageK/";
    const int n = std::snprintf(out, capacity, "%s%s_%c.prs", folder, name, AL_MsgLanguageLetter(language));
    if (n < 0 || size_t(n) >= capacity) {
        out[0] = 0;
        return false;
    }
    return true;
}

void* AL_MsgLoadFile(const char* name, int32_t language, size_t* outSize) {
    if (outSize != nullptr) *outSize = 0;
    char path[128];
    if (!AL_MsgFilePath(path, sizeof path, name, language)) return nullptr;
    size_t size = 0;
    void* file = LoadPrsFileAlloc(path, &size);
    if (file != nullptr && outSize != nullptr) *outSize = size;
    return file;
}

void* AL_LoadMessageFile(const char* name) {
    size_t size = 0;
    void* file = AL_MsgLoadFile(name, TextLanguage, &size);
    AL_SetMessageTable(file, size);
    return file;
}

void AL_SetMessageTable(const void* file, size_t size) {
    g_alMsgTable = file != nullptr ? static_cast<const uint8_t*>(file) : nullptr;
    g_alMsgTableSize = file != nullptr ? size : 0;
}

void AL_ReleaseMessageFile(void* file) {
    if (file == nullptr) return;
    if (file == g_alMsgTable) AL_SetMessageTable(nullptr, 0);
    FreeFileAlloc(file);
}

const char* AL_GetMessage(int32_t n) { return AL_MsgTableEntry(g_alMsgTable, g_alMsgTableSize, n, false); }

const char* AL_MsgTableEntry(const void* file, size_t size, int32_t n, bool nativeOffsets) {
    if (file == nullptr || n < 0) return nullptr;
    const auto* bytes = static_cast<const uint8_t*>(file);
    const size_t words = size / 4;
    // Message n exists only when no end marker stands before its entry.
    for (size_t i = 0; i <= size_t(n); ++i) {
        if (i >= words) return nullptr;
        if (AlMsgOffsetAt(bytes, i, nativeOffsets) == kAL_MsgTableEnd) return nullptr;
    }
    const uint32_t offset = AlMsgOffsetAt(bytes, size_t(n), nativeOffsets);
    if (offset >= size) return nullptr;
    // The text must end inside the file.
    if (std::memchr(bytes + offset, 0, size - offset) == nullptr) return nullptr;
    return reinterpret_cast<const char*>(bytes + offset);
}

void AL_SwapMessageTable(void* file, size_t size) {
    if (file == nullptr) return;
    auto* bytes = static_cast<uint8_t*>(file);
    const size_t words = size / 4;
    // The table ends at its marker, at the end of the file, or at the first
    // text an offset points to, whichever comes first.
    size_t firstText = size;
    vxBeginSwapPass();
    for (size_t i = 0; i < words && i * 4 + 4 <= firstText; ++i) {
        uint8_t* word = bytes + i * 4;
        const uint32_t offset = byte_order::ReadBe32(word);
        vxSwapWordOnce(word);
        if (offset == kAL_MsgTableEnd) break;
        if (offset >= i * 4 + 4 && offset < firstText) firstText = offset;
    }
    vxEndSwapPass();
}

TextSurface* AL_CreateMessageText(int32_t* outWidth, const char* text, int32_t* outHeight) {
    if (outWidth != nullptr) *outWidth = 0;
    if (outHeight != nullptr) *outHeight = 0;
    if (text == nullptr) return nullptr;
    TextSurface* surface = CreateTextSurface(text, TextLanguage, -1, -1);
    if (surface == nullptr) return nullptr;
    uint16_t w = 0, h = 0;
    MeasureText(text, surface, TextLanguage, &w, &h);
    if (outWidth != nullptr) *outWidth = w;
    if (outHeight != nullptr) *outHeight = h;
    return surface;
}

int32_t AL_MsgDecode(uint16_t* outCodes, int32_t doubleByte, const char* bytes, int32_t capacity) {
    if (outCodes == nullptr || capacity <= 0) return 0;
    int32_t n = 0;
    if (bytes != nullptr) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes);
        bool twoByte = doubleByte != 0;
        while (n < capacity - 1) {
            const uint8_t b = *p++;
            if (b == 0) break;
            if (b == kAL_MsgDoubleByteOn) {
                twoByte = true;
            } else if (b == kAL_MsgDoubleByteOff) {
                twoByte = false;
            } else if (twoByte && (b & 0x80) != 0) {
                const uint8_t low = *p;
                if (low == 0) break;  // a lead byte before the end: the text ends
                ++p;
                outCodes[n++] = uint16_t(b << 8 | low);
            } else {
                outCodes[n++] = b;
            }
        }
    }
    outCodes[n] = 0;
    return n;
}

int32_t AL_MsgEncode(uint8_t* outBytes, const uint16_t* codes, int32_t doubleByte, int32_t capacity) {
    if (outBytes == nullptr || capacity <= 0) return 0;
    const bool start = doubleByte != 0;
    bool twoByte = start;
    int32_t n = 0;
    // Room is kept for a closing mode switch and the 0.
    const int32_t limit = capacity - 2;
    for (const uint16_t* c = codes; c != nullptr && *c != 0; ++c) {
        const uint16_t code = *c;
        if (code >= 256) {
            const int32_t need = (twoByte ? 0 : 1) + 2;
            if (n + need > limit) break;
            if (!twoByte) outBytes[n++] = kAL_MsgDoubleByteOn;
            twoByte = true;
            outBytes[n++] = uint8_t(code >> 8);
            outBytes[n++] = uint8_t(code);
        } else if ((code & 0x80) != 0) {
            const int32_t need = (twoByte ? 1 : 0) + 1;
            if (n + need > limit) break;
            if (twoByte) outBytes[n++] = kAL_MsgDoubleByteOff;
            twoByte = false;
            outBytes[n++] = uint8_t(code);
        } else {
            if (n + 1 > limit) break;
            outBytes[n++] = uint8_t(code);
        }
    }
    if (twoByte != start && n < capacity - 1) outBytes[n++] = start ? kAL_MsgDoubleByteOn : kAL_MsgDoubleByteOff;
    outBytes[n] = 0;
    return n;
}

uint16_t AL_NameCodeToDisplay(uint8_t code) {
    if (code == 0) return 0;
    if (code == 95) return 32;
    if (code <= 94) return uint16_t(code + 32);
    if (code == 119) return 191;
    if (code == 151) return 161;
    if (code < 160) return uint16_t(code + 96);
    if (code <= 222) {
        const uint8_t c = code == 194 ? 195 : code == 195 ? 194 : code;
        return uint16_t(0x82A0 + c);
    }
    if (code <= 238) return uint16_t(0x82A1 + code);
    return kAlMsgNameTail[code - 239];
}

int32_t AL_NameToCodes(const uint8_t* name, uint16_t* outCodes, int32_t maxLength) {
    if (outCodes == nullptr) return 0;
    int32_t n = 0;
    if (name != nullptr) {
        for (; n < maxLength; ++n) {
            const uint16_t display = AL_NameCodeToDisplay(name[n]);
            if (display == 0) break;
            outCodes[n] = display;
        }
    }
    outCodes[n] = 0;
    return n;
}
