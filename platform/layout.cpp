#include "platform/layout.h"

#include <cstdio>
#include <cstdlib>

namespace ref32_detail {

void HighAddress(const char* what, const void* address) {
    std::fprintf(stderr,
                 "fatal: %s: address %p does not fit in a 32-bit data reference; what a record loaded from "
                 "data points to must be allocated below 4 GiB (LowAlloc)\n",
                 what, address);
    std::fflush(stderr);
    std::abort();
}

}  // namespace ref32_detail
