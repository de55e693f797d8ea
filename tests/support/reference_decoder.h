// The reference decoder for bare MPEG audio Layer II frames: Debian's ffmpeg, run
// on a temporary file of frames the test wrote. Under KORVALE_REQUIRE_FFMPEG=1 (set
// by the test command) a missing ffmpeg fails the test; by hand the test is skipped.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace reference {

inline bool Available() { return std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

// Skips or fails the calling test when ffmpeg is missing; true when it can run.
#define REQUIRE_REFERENCE_DECODER()                                                                 \
    do {                                                                                            \
        if (!reference::Available()) {                                                              \
            const char* required = std::getenv("KORVALE_REQUIRE_FFMPEG");                           \
            if (required != nullptr && std::string(required) == "1") FAIL() << "ffmpeg is missing"; \
            GTEST_SKIP() << "ffmpeg is not installed: the reference comparison is skipped";         \
        }                                                                                           \
    } while (0)

// Writes the frames to a temporary file and returns its name.
inline std::string WriteTemp(const std::vector<uint8_t>& frames) {
    char name[] = "/tmp/korvale-layer2-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return {};
    const ssize_t written = write(fd, frames.data(), frames.size());
    close(fd);
    return written == static_cast<ssize_t>(frames.size()) ? name : std::string();
}

// Decodes bare frames with the reference's float decoder: mono float samples.
inline std::vector<float> Decode(const std::vector<uint8_t>& frames) {
    const std::string file = WriteTemp(frames);
    std::vector<float> samples;
    if (file.empty()) return samples;
    const std::string command =
        "ffmpeg -v error -nostdin -c:a mp2float -f mp3 -i '" + file + "' -f f32le - 2>/dev/null";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        float block[1024];
        size_t n;
        while ((n = std::fread(block, sizeof(float), 1024, pipe)) > 0) samples.insert(samples.end(), block, block + n);
        pclose(pipe);
    }
    unlink(file.c_str());
    return samples;
}

// The reference's messages when it checks the frames' CRC words.
inline std::string CrcCheckMessages(const std::vector<uint8_t>& frames) {
    const std::string file = WriteTemp(frames);
    std::string text;
    const std::string command =
        "ffmpeg -v error -nostdin -err_detect crccheck -c:a mp2float -f mp3 -i '" + file + "' -f null - 2>&1";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, pipe) != nullptr) text += line;
        pclose(pipe);
    }
    unlink(file.c_str());
    return text;
}

}  // namespace reference
