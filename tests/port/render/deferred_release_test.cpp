// The render device's deferred release: an object queued with a count is
// released on the sweep that brings the count to 0 (one sweep a frame, after
// the present), never before, and exactly once.
#include <gtest/gtest.h>

#include <vector>

#include "port/render/deferred_release.h"
#include "port/render/frame_end.h"
#include "port/render/vertex_stream.h"
#include "port/vx_state.h"
#include "tests/support/render_fixture.h"

namespace {

std::vector<int> gReleased;
void NoteRelease(void* object) { gReleased.push_back(*static_cast<int*>(object)); }

TEST(DeferredRelease, AnObjectQueuedForTenFramesGoesOnTheTenthSweepOnly) {
    vxFlushDeferredReleases();
    gReleased.clear();
    int ten = 10, one = 1, none = 0;
    vxQueueDeferredRelease(&ten, NoteRelease);
    vxQueueDeferredRelease(&one, NoteRelease, 1);
    vxQueueDeferredRelease(&none, NoteRelease, 0);  // below 1: the next sweep
    vxQueueDeferredRelease(nullptr, NoteRelease);   // nothing queued
    vxQueueDeferredRelease(&ten, nullptr);
    EXPECT_EQ(vxDeferredReleaseCount(), 3);
    vxSweepDeferredReleases();
    EXPECT_EQ(gReleased, (std::vector<int>{1, 0}));
    for (int sweep = 2; sweep < 10; ++sweep) vxSweepDeferredReleases();
    EXPECT_EQ(gReleased.size(), 2u);
    vxSweepDeferredReleases();
    EXPECT_EQ(gReleased, (std::vector<int>{1, 0, 10}));
    vxSweepDeferredReleases();
    EXPECT_EQ(gReleased.size(), 3u);
    EXPECT_EQ(vxDeferredReleaseCount(), 0);
}

TEST(DeferredRelease, AFlushReleasesEverythingAtOnce) {
    vxFlushDeferredReleases();
    gReleased.clear();
    int a = 5, b = 6;
    vxQueueDeferredRelease(&a, NoteRelease);
    vxQueueDeferredRelease(&b, NoteRelease, 3);
    vxFlushDeferredReleases();
    EXPECT_EQ(gReleased, (std::vector<int>{5, 6}));
    EXPECT_EQ(vxDeferredReleaseCount(), 0);
}

class DeferredReleasePresent : public rendertest::RenderDeviceTest {};

// The present sweeps once: ten presents release an object queued for ten.
TEST_F(DeferredReleasePresent, EachPresentCountsOneFrame) {
    ASSERT_TRUE(vxAllocVertexStream());
    vxFlushDeferredReleases();
    gReleased.clear();
    int v = 7;
    vxQueueDeferredRelease(&v, NoteRelease);
    for (int i = 0; i < 9; ++i) vxPresentFrame();
    EXPECT_TRUE(gReleased.empty());
    vxPresentFrame();
    EXPECT_EQ(gReleased, (std::vector<int>{7}));
    vxFreeVertexStream();
}

// Stopping the port's drawing (the device's shut-down) releases what is still
// queued, whatever its count, before the device goes.
TEST_F(DeferredReleasePresent, StoppingTheDrawingReleasesWhatIsStillQueued) {
    vxFlushDeferredReleases();
    gReleased.clear();
    int a = 3, b = 4;
    vxQueueDeferredRelease(&a, NoteRelease);
    vxQueueDeferredRelease(&b, NoteRelease, 500);
    vxStopPortDrawing();
    EXPECT_EQ(gReleased, (std::vector<int>{3, 4}));
    EXPECT_EQ(vxDeferredReleaseCount(), 0);
}

}  // namespace
