// INI text parsed and looked up.
#include "port/qtx_ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QTXIniFile ini;
    ini.Parse(reinterpret_cast<const char*>(data), size);
    int value = 0;
    for (const auto& [key, text] : ini.Entries()) QTXIniFile::IsNumber(text);
    ini.GetInt(7, "Width", "Display", &value);
    return 0;
}
