#include "src/kernel/probe_pictures.h"

#include <cstdio>
#include <cstdlib>

int ReadProbeList(const char* name, uint32_t* out, int most, bool zeroTaken) {
    const char* text = std::getenv(name);
    if (text == nullptr || text[0] == '\0') return 0;
    const char* p = text;
    int count = 0;
    while (count < most) {
        char* end = nullptr;
        const unsigned long v = std::strtoul(p, &end, 10);
        if (end == p || (v == 0 && !zeroTaken) || v >= 1000000ul || (*end != '\0' && *end != ',')) return 0;
        out[count++] = uint32_t(v);
        if (*end == '\0') return count;
        p = end + 1;
    }
    return 0;  // more than the probe takes
}

uint32_t ProbeSum(const uint8_t* bytes, size_t size) {
    uint32_t sum = 2166136261u;
    for (size_t i = 0; i < size; ++i) sum = (sum ^ bytes[i]) * 16777619u;
    return sum;
}

bool WriteProbePicture(const std::string& path, const uint8_t* rgb, size_t size, uint32_t w, uint32_t h) {
    const std::string part = path + ".part";
    std::FILE* f = std::fopen(part.c_str(), "wb");
    if (f == nullptr) return false;
    std::fprintf(f, "P6\n%u %u\n255\n", unsigned(w), unsigned(h));
    bool written = std::fwrite(rgb, 1, size, f) == size;
    written = std::fclose(f) == 0 && written;
    return written && std::rename(part.c_str(), path.c_str()) == 0;
}
