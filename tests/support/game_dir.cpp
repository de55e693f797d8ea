#include "support/game_dir.h"

#include <unistd.h>

#include <stdexcept>

#include "tools/fixture/sample_tree.h"

const std::string& EnterSampleGameDir() {
    static const std::string dir = [] {
        std::string d = MakeTempDir("game");
        std::string error;
        const std::string from = SampleTreeTemplateDir();
        if (!(from.empty() ? WriteSampleTree(d, SampleTreeOptions(), &error)
                           : CopySampleTree(from, d, SampleTreeOptions(), &error)))
            throw std::runtime_error(error);
        return d;
    }();
    if (chdir(dir.c_str()) != 0) throw std::runtime_error("chdir failed");
    return dir;
}
