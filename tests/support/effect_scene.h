// Shared set-up of the effect tests.
//   EffectTaskTest   the allocator with no failure planned and an empty task
//                    list round each test; the game blocks held at its start
//                    are kept so its end can check that all came back.
//   EffectDrawScene  the off-screen model scene with a fresh texture table and
//                    pool and an empty task list; `LoadEffectPack` writes a
//                    pack of one-colour textures into a resource tree, loads it
//                    and gives it to the common effects and the trail sparks,
//                    and the scene's end takes all of that back.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_sparks.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "support/resource_tree.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/resource_writer.h"
#include "tools/fixture/texture_writer.h"

namespace effecttest {

// One 4 x 4 texture of a single colour in a written pack.
struct SolidTexture {
    std::string name;
    uint32_t colour;
};

// Writes "prs/<pack>.pak" into `tree`: texture i named textures[i].name (its
// image "<name>.dds"), global index firstIndex + i.
inline void WriteSolidPack(const testtree::ResourceTree& tree, const std::string& pack,
                           const std::vector<SolidTexture>& textures, int32_t firstIndex) {
    std::vector<fixture::PackTexture> infos;
    std::vector<fixture::PackImage> images;
    for (size_t i = 0; i < textures.size(); ++i) {
        fixture::PackTexture t;
        t.name = textures[i].name;
        t.globalIndex = firstIndex + static_cast<int32_t>(i);
        t.words = {0, 0, 0, 4, 4, 64, 0};
        infos.push_back(t);
        images.push_back({t.name + ".dds", fixture::SolidDds(4, 4, textures[i].colour)});
    }
    tree.WriteData("prs/" + pack + ".pak", fixture::TexturePack(pack, infos, images));
}

// The particle core's task, made and run once at level 1 as a frame runs it.
inline void StartParticleCore() {
    CreateParticleCoreTask();
    ASSERT_NE(ParticleCoreTaskPtr, nullptr);
    ExecTaskLevel(1);
}

class EffectTaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        SetAllocationFailureAfter(-1);
        FreeAllTasks();
        SweepDeferredFree(1);
        held_ = GameBlocksHeld();
    }
    // Lifts any allocation limit and frees every task with what it held.
    static void FreeEveryTask() {
        SetAllocationFailureAfter(-1);
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    // Every game block the test took has come back.
    void ExpectBlocksReturned() const { EXPECT_EQ(GameBlocksHeld(), held_); }

    size_t held_ = 0;
};

class EffectDrawScene : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        vxInitTextureTable(textureTable_);
        vxInitTextureInfoPool(texturePool_);
        vxLoadedTextureCount = 0;
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        if (packLoaded_) {
            ClearCommonEffectTextures();
            ClearTrailSparkTexture();
            vxReleaseTexlist(&list_);
            packLoaded_ = false;
        }
        vxReleaseAllTextures();
        tree_.reset();
        ModelScene::TearDown();
    }
    // Writes `textures` as the pack `pack` into a new resource tree, loads it
    // into `list_` (one entry a texture, in order) and assigns the list to the
    // common effects and the trail sparks. The tree takes over the file
    // layer's base only here, after the scene has read its shader set from its
    // own game directory.
    void LoadEffectPack(const std::string& pack, const std::vector<SolidTexture>& textures, int32_t firstIndex) {
        tree_ = std::make_unique<testtree::ResourceTree>();
        WriteSolidPack(*tree_, pack, textures, firstIndex);
        textures_ = textures;
        // The list, its entries and the names lie below 4 GiB: they refer to
        // each other through 32-bit references.
        nameBytes_.clear();
        for (const SolidTexture& t : textures_) {
            nameBytes_.insert(nameBytes_.end(), t.name.begin(), t.name.end());
            nameBytes_.push_back('\0');
        }
        names_.clear();
        size_t at = 0;
        for (const SolidTexture& t : textures_) {
            names_.push_back(VxTexName{nameBytes_.data() + at, 0, {}});
            at += t.name.size() + 1;
        }
        list_ = {names_.data(), static_cast<uint32_t>(names_.size())};
        packLoaded_ = true;
        ASSERT_EQ(LoadTexlistFile(pack.c_str(), &list_), 1);
        AssignCommonEffectTextures(&list_);
        AssignTrailSparkTexture(&list_);
    }

    std::unique_ptr<testtree::ResourceTree> tree_;
    lowtest::LowObject<VxTexlist> listRecord_;
    VxTexlist& list_ = *listRecord_;

private:
    static inline VxTexTableEntry textureTable_[kVxTextureTableSize];
    static inline VxTexInfo texturePool_[kVxTextureTableSize];
    std::vector<SolidTexture> textures_;
    lowtest::LowVector<char> nameBytes_;
    lowtest::LowVector<VxTexName> names_;
    bool packLoaded_ = false;
};

}  // namespace effecttest
