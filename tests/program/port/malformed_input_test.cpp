// Readers given malformed input whose counts or sizes would lead them past
// their buffers: pak members, visibility-map and DDS sizes, display lists,
// chunk-model materials, model and motion fix-ups and tree walks. Each input is
// a reproducer written by the fixture builder.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/d3dx9/d3dx9.h"
#include "port/qtx_pak.h"
#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "port/vx_dlist.h"
#include "port/vx_fixup.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_swap.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "support/resource_tree.h"
#include "tools/fixture/fuzz_corpus.h"

namespace {

// A word-aligned copy of an image with one zero word after its end, below 4 GiB
// as every loaded image (the fix-ups write 32-bit addresses).
struct Image {
    explicit Image(const std::vector<uint8_t>& bytes) : words((bytes.size() + 3) / 4 + 1, 0) {
        std::memcpy(words.data(), bytes.data(), bytes.size());
        size = uint32_t(bytes.size());
    }
    uint8_t* data() { return reinterpret_cast<uint8_t*>(words.data()); }
    template <class T>
    T* at(uint32_t offset) {
        return reinterpret_cast<T*>(data() + offset);
    }
    lowtest::LowVector<uint32_t> words;
    uint32_t size;
};

// Converts an object tree image in one swap pass; returns its root.
VxObject* FixTree(Image& image) {
    vxBeginSwapPass();
    FixupChunkObjectTree(image.at<VxObject>(0), image.data(), image.size);
    vxEndSwapPass();
    return image.at<VxObject>(0);
}

}  // namespace

// ---------------------------------------------------------------- pak members

TEST(MalformedInput, PakMemberLargerThanItsDataIsRefused) {
    const std::vector<uint8_t> pak = fixture::ReproPakMemberLargerThanItsData();
    QTXPakManager manager;
    QTXPakFile* file = manager.OpenFromMemory(pak.data(), int32_t(pak.size()));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetMemberCount(), 0u);
    QTXPakEntry entry;
    EXPECT_FALSE(file->FindMember("nowloading\\load.dds", &entry));
}

// ---------------------------------------------------------------- visibility map

TEST(MalformedInput, VisibilityMapWhoseSizeWrapsIsRefused) {
    InstallAllocatorTable();
    testtree::ResourceTree tree;
    tree.WriteData("vis/wrap.bmp", fixture::ReproVisibilityMapSizeWraps());
    const VxVector cell = {10, 1, 10}, origin = {0, 0, 0};
    const LandVisibilityColour table[] = {{0xFFFFFF, 0x2}};
    EXPECT_EQ(LandLoadVisibilityMap("vis\\wrap.bmp", table, 1, &cell, &origin), 0);
    EXPECT_FALSE(LandVisibilityMapLoaded());
    // With no map every group is visible, even far along the declared rows.
    EXPECT_EQ(LandVisibilityAt(0x5u, 5.0f, -40000.0f), 0xFFFFFFFFu);
    LandFreeVisibilityMap();
}

// ---------------------------------------------------------------- DDS levels

TEST(MalformedInput, DdsVolumeWhoseLevelSizeWrapsIsRefused) {
    const std::vector<uint8_t> dds = fixture::ReproDdsVolumeSizeWraps();
    ASSERT_EQ(dds.size(), 128u);
    d3dx9::Image image;
    EXPECT_FALSE(d3dx9::ReadDds(dds.data(), dds.size(), &image));
    // The same header with its 4 GiB level: still refused (nothing near that size).
    std::vector<uint8_t> longer = dds;
    longer.resize(128 + 4096, 0);
    EXPECT_FALSE(d3dx9::ReadDds(longer.data(), longer.size(), &image));
}

// ---------------------------------------------------------------- display lists

class MalformedDisplayList : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        DisplayListCacheEnabled = 1;
        for (int i = 0; i < kVxAttributeCount; ++i) vxAttributeTypes[i] = 0;
    }
    void TearDown() override {
        vxClearDisplayListCache();
        vxResetVertexStream();
        ModelScene::TearDown();
    }
    float positions[3] = {0.25f, 0.5f, 0.75f};
};

TEST_F(MalformedDisplayList, StreamIsReservedForTheBytesWrittenNotTheDeclaredSize) {
    const fixture::DisplayListInput input = fixture::ReproDisplayListWritesMoreThanDeclared();
    ASSERT_EQ(input.setup, fixture::DisplayListInput::kTwoFloatPosition);
    vxAttributeTypes[kVxAttrPosition - 9] = 2;                                // 8-bit indices
    vxAttributeFormats[kVxAttrPosition - 9] = {0, kVxAttrPosition, 0, 4, 0};  // two floats
    VertexFormatDirty = 1;
    vxUpdateVertexDecl();
    ASSERT_NE(CurrentVertexDeclaration, nullptr);
    ASSERT_EQ(CurrentVertexDeclaration->vertexSize[0], 8);
    vxVertexArrays[kVxAttrPosition - 9] = {reinterpret_cast<const uint8_t*>(positions), 12, sizeof positions};

    // The stream has room for the vertices at their declared size only.
    vxStream.cursor = vxStream.capacity - int32_t(input.room);
    vxDrawDisplayList(input.list.data(), uint32_t(input.list.size()));
    EXPECT_LE(vxStream.cursor, vxStream.capacity);
    EXPECT_LT(vxStream.cursor, int32_t(4096 * 12 + 1)) << "the list starts the stream over";
    const auto* entry = vxDisplayListCacheEntry(input.list.data());
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->size(), 1u);
    EXPECT_EQ(entry->front()->vertexCount, 4096);
}

// ---------------------------------------------------------------- materials

TEST(MalformedInput, MaterialChunkReadsOnlyTheWordsItsSizeCovers) {
    Image image(fixture::ReproMaterialWithoutColourWords().image);
    VxObject* root = FixTree(image);
    ASSERT_NE(root->chunkModel(), nullptr);
    ASSERT_NE(root->chunkModel()->plist, nullptr);
    // A known material first; the chunk without colour words leaves it.
    vxSetChannelMaterialColor(4, 0x80402010u);
    float before[4];
    std::memcpy(before, vxport::VertexRegister(66), sizeof before);
    vxInterpretPolygonChunks(root->chunkModel()->plist);
    const float* after = vxport::VertexRegister(66);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(after[i], before[i]) << i;
}

// ---------------------------------------------------------------- fix-ups

TEST(MalformedInput, MotionKeyArrayPastTheImageIsRefused) {
    const fixture::FixupInput input = fixture::ReproMotionKeysPastTheImage();
    Image image(input.image);
    vxBeginSwapPass();
    FixupMotionData(image.at<VxMotion>(0), image.data(), input.nodeCount, image.size);
    vxEndSwapPass();
    const auto* record = static_cast<const uint32_t*>(image.at<VxMotion>(0)->nodeData);
    ASSERT_NE(record, nullptr);
    // Node 0: tracks {vector, shape}, then their counts; the shape track is refused.
    EXPECT_NE(record[0], 0u);
    EXPECT_EQ(record[1], 0u);
    EXPECT_EQ(record[3], 0u);
    // Node 1's shape keys are converted: two keys, frames 0 and 10.
    const auto* keys = reinterpret_cast<const uint32_t*>(uintptr_t(record[5]));
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(record[7], 2u);
    EXPECT_EQ(keys[2], 10u);
}

TEST(MalformedInput, ModelRecordsTheFixupsRefuse) {
    struct Case {
        const char* what;
        fixture::FixupInput input;
        // Checks on the converted tree.
        bool (*refused)(VxObject* root);
    };
    const Case cases[] = {
        {"polygon list ends only at 0x00FF", fixture::ReproPolygonListFalseEnd(),
         [](VxObject* root) { return root->chunkModel() != nullptr && root->chunkModel()->plist == nullptr; }},
        {"child offset not a multiple of 4", fixture::ReproUnalignedChildOffset(),
         [](VxObject* root) { return root->child == nullptr; }},
        {"child lying over the node's model", fixture::ReproChildOverModel(),
         [](VxObject* root) { return root->chunkModel() != nullptr && root->child == nullptr; }},
        {"child starting inside its parent", fixture::ReproChildOverlappingItsParent(),
         [](VxObject* root) { return root->child == nullptr; }},
        {"quaternion w past the image", fixture::ReproQuaternionWPastTheImage(),
         [](VxObject* root) { return (root->flags & kVxNodeQuaternion) == 0; }},
        {"quaternion w lying over the child", fixture::ReproQuaternionWOverItsChild(),
         [](VxObject* root) {
             return (root->flags & kVxNodeQuaternion) == 0 && root->child != nullptr && root->child->flags == 0x8;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image image(c.input.image);
        EXPECT_TRUE(c.refused(FixTree(image)));
    }
}

TEST(MalformedInput, ModelReachedThroughALoopFirstStillHasItsListsConverted) {
    Image image(fixture::ReproLoopBeforeASiblingsModel().image);
    VxObject* root = FixTree(image);
    VxObject* sibling = image.at<VxObject>(104);
    ASSERT_EQ(root->child, image.at<VxObject>(52));
    ASSERT_EQ(root->child->sibling, sibling);
    ASSERT_EQ(sibling->chunkModel(), image.at<VxChunkModel>(156));
    EXPECT_EQ(sibling->chunkModel()->vlist, image.at<int32_t>(180));
    EXPECT_EQ(*image.at<uint32_t>(180), 0xFFu);
}

// ---------------------------------------------------------------- tree walks

namespace {

int gModelCalls = 0;
int CountModel(void*) {
    ++gModelCalls;
    return 0;
}

// Walks the converted tree with both walks; returns the callbacks of the chunk walk.
int WalkBoth(VxObject* root) {
    vxResetMatrixStack();
    gModelCalls = 0;
    vxWalkObjectTree(root, CountModel);
    const int chunkCalls = gModelCalls;
    gModelCalls = 0;
    vxWalkMeshObjectTree(root, CountModel);
    EXPECT_EQ(gModelCalls, chunkCalls);
    return chunkCalls;
}

}  // namespace

TEST(MalformedInput, LongChainsAreConvertedAndWalkedWithoutExhaustingTheStack) {
    constexpr uint32_t kNodes = 100000;
    for (bool child : {true, false}) {
        SCOPED_TRACE(child ? "child chain" : "sibling chain");
        Image image((child ? fixture::ReproChildChain(kNodes) : fixture::ReproSiblingChain(kNodes)).image);
        ASSERT_EQ(image.size, kNodes * 52);
        VxObject* root = FixTree(image);
        // Every link is converted: the last node is reached along the chain.
        VxObject* node = root;
        uint32_t links = 0;
        while ((child ? node->child : node->sibling) != nullptr) {
            node = child ? node->child : node->sibling;
            ++links;
        }
        EXPECT_EQ(links, kNodes - 1);
        EXPECT_EQ(node, image.at<VxObject>((kNodes - 1) * 52));
        // The walks stop somewhere along the chain, and reach past the matrix stack.
        const int calls = WalkBoth(root);
        EXPECT_GT(calls, kVxMatrixStackSlots);
        EXPECT_LT(calls, int(kNodes));
    }
}

TEST(MalformedInput, NodeThatIsItsOwnChildAndSiblingIsWalkedBoundedly) {
    Image image(fixture::ReproSelfChildAndSibling().image);
    VxObject* root = FixTree(image);
    VxObject* loop = image.at<VxObject>(52);
    ASSERT_EQ(root->child, loop);
    ASSERT_EQ(loop->child, loop);
    ASSERT_EQ(loop->sibling, loop);
    const int calls = WalkBoth(root);
    EXPECT_GT(calls, 1);
    EXPECT_LE(calls, int(kVxTreeMaxNodes));
    // The motion walk (which calls back for nodes with a model) stops the same way.
    static int model = 0;  // static storage: a node's model reference is 32-bit
    root->model = loop->model = &model;
    gModelCalls = 0;
    vxSetMotionModelCallback(CountModel);
    vxResetMatrixStack();
    vxDrawMotionTree(root);
    EXPECT_GT(gModelCalls, 1);
    EXPECT_LE(gModelCalls, int(kVxTreeMaxNodes));
}
