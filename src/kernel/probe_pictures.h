// What the frame probes of scripted runs share: the list of frames or steps
// an environment variable names, the sum a probe prints, and the picture a
// probe writes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Reads up to `most` comma-separated decimal numbers below 1000000 ("20,40,140")
// from the environment variable `name` into `out`, 0 taken only with
// `zeroTaken`; the count read. Unset, empty, malformed or longer lists give 0.
int ReadProbeList(const char* name, uint32_t* out, int most, bool zeroTaken);

// The FNV-1a sum of the bytes.
uint32_t ProbeSum(const uint8_t* bytes, size_t size);

// Writes the red, green, blue bytes (top row first) as a binary portable
// pixmap of w x h at `path`, beside its place and then renamed: a reader never
// sees half a picture. False when it could not be written whole.
bool WriteProbePicture(const std::string& path, const uint8_t* rgb, size_t size, uint32_t w, uint32_t h);
