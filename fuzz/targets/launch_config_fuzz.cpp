// The launch configuration: the same bytes as the user settings file and as the
// keyboard file, read as at start-up.
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "port/launch_config.h"
#include "port/qtx_path.h"
#include "tools/fixture/config_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterScratchGameDir();
    const std::string text(reinterpret_cast<const char*>(data), size);
    fixture::WriteConfigFile(".", "UserConfig.cfg", text);
    fixture::WriteConfigFile(".", "Keyboard.cfg", text);
    QTX_FlushPathCache();
    LaunchConfig config;
    config.ReadUserConfig();
    return 0;
}
