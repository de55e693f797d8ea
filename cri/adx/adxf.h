// Archive partitions of the stream library: an archive file's member table ("AFS\0",
// member count, then offset and size pairs, little-endian; members start on
// 2,048-byte sectors), loaded under a partition id, then asked for a member's file
// name and sector range.
#pragma once
#include <cstdint>

constexpr int32_t kAdxfPartitions = 8;
constexpr int32_t kAdxfNameSize = 256;

enum : int32_t { kAdxfStatLoading = 2, kAdxfStatLoaded = 3, kAdxfStatError = 4 };
enum : int32_t { kAdxfErrOk = 0, kAdxfErrParam = -1, kAdxfErrNotLoaded = -2, kAdxfErrMember = -3 };

// Reads the member table of the archive at `host_path` into partition `id`;
// entries past the file's end, or off the sector grid, become empty members.
// kAdxfErrOk, or an error with the partition's status 4.
int32_t ADXF_LoadPartition(int32_t id, const char* host_path);
int32_t ADXF_GetPtStat(int32_t id);  // 0 never loaded, 3 loaded, 4 failed
int32_t ADXF_GetNumFiles(int32_t id);
void ADXF_ResetPartition(int32_t id);
// The archive's file name, the member's first sector, its sector count and its
// size in bytes; kAdxfErrMember for a member beyond the table or an empty one.
int32_t ADXF_GetFnameRange(int32_t id, int32_t member, char* fname, int32_t* start_sector, int32_t* sectors,
                           int32_t* size);
