// The garden font's layout of outside bytes: a message decoded and laid out
// with the sample fonts into the glyph cache, drawn whole, scaled and clipped,
// then freed; the cache and its users carry over from input to input.
// Framing (tools/fixture/sample_garden_text.h): u8 double-byte mode, u16 LE
// maximum width, then the message bytes (a 0 is added).
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "src/kernel/memory.h"
#include "src/pomu/al_font.h"
#include "tools/fixture/sample_garden_text.h"

namespace {

void PlaceFonts() {
    const std::vector<uint8_t> kanji = fixture::GardenKanjiFontFile();
    const std::vector<uint8_t> ascii = fixture::GardenAsciiFontFile();
    const std::vector<uint8_t> other = fixture::GardenAsciiEFontFile();
    fuzz::WriteDataFile(fixture::kGardenKanjiFontFile, kanji.data(), kanji.size());
    fuzz::WriteDataFile(fixture::kGardenAsciiFontFile, ascii.data(), ascii.size());
    fuzz::WriteDataFile(fixture::kGardenAsciiEFontFile, other.data(), other.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    fuzz::EnterScratchGameDir();
    static const bool drawing = fuzz::StartDrawing();
    static bool started = false;
    if (!started) {
        PlaceFonts();
        AL_MsgFontStart();
        started = true;
    }
    std::vector<char> text(data + 3, data + size);
    text.push_back(0);
    const int32_t maxWidth = int32_t(data[1] | data[2] << 8);
    AL_MsgText laid{};
    AL_MsgFontLayoutText(text.data(), data[0] & 1, &laid, maxWidth);
    AL_MsgText second{};
    AL_MsgFontLayoutText(text.data(), (data[0] >> 1) & 1, &second, maxWidth / 2);
    if (drawing) {
        AL_MsgFontDrawText(&laid, 10.0f, 20.0f, -1.0f);
        AL_MsgFontDrawTextEx(&second, 0.0f, 0.0f, 0.5f, 0.75f);
        AL_MsgFontDrawTextPart(data[0] >> 2, &laid, 4.0f, 8.0f, -1.0f, 40.0f, float(data[0] & 31), 1.0f, 0.8f);
    }
    AL_MsgFontFreeText(&second);
    AL_MsgFontFreeText(&laid);
    SweepDeferredFree(1);
    return 0;
}
