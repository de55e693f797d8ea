// DDS images through the image reader of the platform layer.
#include "platform/d3dx9/d3dx9.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    d3dx9::Image image;
    d3dx9::ReadDds(data, size, &image);
    return 0;
}
