// What the fuzz targets share: a scratch game directory to read files from,
// and an off-screen render device for the targets that draw.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Makes a temporary game directory (resource/gd_PC inside), enters it and
// installs the game's allocator. Once per process.
void EnterScratchGameDir();

// Writes bytes to resource/gd_PC/NAME of the scratch directory (a host path
// below the data folder, "/" separators).
void WriteDataFile(const std::string& name, const uint8_t* data, size_t size);
void RemoveDataFile(const std::string& name);

// Empties the texture table and its records (process-wide arrays).
void ResetTextureTables();

// Starts an off-screen 64 x 64 render device with the shader set and the
// drawing library as the game sets them up. Once per process; false when no
// device could be made.
bool StartDrawing();

}  // namespace fuzz
