// The port's model file (indexed meshes) parsed from memory.
#include "port/qtx_resource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QTX_FreeModel(QTX_ParseModel(data, size));
    return 0;
}
