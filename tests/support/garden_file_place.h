// A sealed garden record of a game folder's data folder (the sample tree's
// "garden_areas.bin") copied as the folder's garden save file
// "resource/gd_PC/SAVEDATA/QELVINX__ALF": 65,536 bytes with the record at
// 12,352 (the header and the icon block, which no reader looks at, left zero).
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace gardenfile {

constexpr size_t kFileSize = 65536;
constexpr size_t kRecordOffset = 12352;
constexpr size_t kRecordSize = 51820;

// The file of a record; the record's bytes as they are (sealed by the caller).
inline std::vector<uint8_t> FileOfRecord(const std::vector<uint8_t>& record) {
    std::vector<uint8_t> file(kFileSize, 0);
    for (size_t i = 0; i < kRecordSize && i < record.size(); ++i) file[kRecordOffset + i] = record[i];
    return file;
}

inline void WriteGardenFileIn(const std::string& game, const std::vector<uint8_t>& file) {
    const std::filesystem::path folder = std::filesystem::path(game) / "resource" / "gd_PC" / "SAVEDATA";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "QELVINX__ALF", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

// False when the record cannot be read or is not 51,820 bytes.
inline bool PlaceTreeRecordIn(const std::string& game, const char* name) {
    std::ifstream in(std::filesystem::path(game) / "resource" / "gd_PC" / name, std::ios::binary);
    const std::vector<uint8_t> record((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (record.size() != kRecordSize) return false;
    WriteGardenFileIn(game, FileOfRecord(record));
    return true;
}

}  // namespace gardenfile
