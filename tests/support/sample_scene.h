// An off-screen scene over the sample resource tree: the model scene's device
// and shaders, the game allocator, no mode or task left from an earlier test,
// the land's buffers and the global texture table set up as the program does,
// the sample tree written by the fixture builder and its data module loaded.
// The tear-down puts all of it back, so the next test starts from the same
// state. Stage tests derive from it and add their own steps around it.
#pragma once
#include <memory>

#include "tests/support/model_scene.h"
#include "tests/support/resource_tree.h"

namespace sampletest {

class SampleTreeScene : public modeltest::ModelScene {
protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<testtree::ResourceTree> tree_;
};

}  // namespace sampletest
