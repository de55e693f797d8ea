// PRS decompression into a bounded buffer.
#include <vector>

#include "port/prs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out(64 * 1024);
    PrsDecompress(data, size, out.data(), out.size());
    return 0;
}
