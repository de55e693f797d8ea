// Creature colour palettes: the stored palettes loaded once by the garden mode
// and the per-creature mix (by shape axes, alignment and evolution progress)
// uploaded as three 16-colour banks to the creature's palette slots.
#pragma once
#include <cstddef>
#include <cstdint>

struct Task;
struct PomuData;

constexpr int32_t kStoredPaletteCount = 39;
constexpr int32_t kPaletteColours = 48;
constexpr int32_t kPaletteBankColours = 16;
constexpr size_t kPaletteReadBuffer = 10244;
constexpr size_t kCreaturePaletteBytes = 100;
// The stored palettes' files in their fixed order.
extern const char* const kStoredPaletteFiles[kStoredPaletteCount];
// The stored palettes: 48 colours of blue, green, red, alpha.
extern uint8_t AL_StoredPalettes[kStoredPaletteCount][kPaletteColours][4];
// How many times the palette mix changed and was uploaded (every creature).
extern int32_t AL_PaletteUploads;

// Reads the 39 palette files. A file that cannot be read, is larger than the
// read buffer, has a wrong tag, an unknown format or is too short for 48
// colours leaves its palette zero (said once in the debug output).
void AL_LoadPalettes();
// Converts one palette file image (a "GVPL" chunk) into 48 colours (blue,
// green, red, alpha); false, with `out` zeroed, when it cannot.
bool AL_ConvertPaletteFile(const uint8_t* file, size_t bytes, uint8_t out[kPaletteColours][4]);
// The mixed colours (blue, green, red, alpha) of the creature's record for its
// kind; false for kinds without a palette set.
bool AL_MixPalette(const PomuData* data, uint8_t out[kPaletteColours][4]);
// Mixes the creature's 48 colours into its palette buffer (RGB565) and uploads
// banks 0, 1, 2 to palette slots 3n, 3n + 1, 3n + 2 when the mix changed.
void AL_ApplyPalette(const PomuData* data, Task* task, int32_t n);
// Allocates the creature's 100-byte palette buffer (0 when it cannot).
int32_t AL_AllocPaletteBuffer(Task* task);
// Points texture-list entries 3c to 3c + 2 of the current texture list at the
// creature's slots 3n to 3n + 2 (kind 2: c = 0; kinds 6, 9, 12, 15, 18: 1-5).
void AL_SetBodyTextureBanks(Task* task, int32_t n);
// The palette set of a kind: 0 for kind 2, 1 to 5 for kinds 6, 9, 12, 15, 18,
// -1 for the others.
int32_t AL_PaletteSetOf(int32_t kind);
