#include "port/render/deferred_release.h"

#include <vector>

namespace {

struct DeferredRelease {
    void* object;
    VxReleaseFunc release;
    int32_t frames;
};

std::vector<DeferredRelease>& Queue() {
    static std::vector<DeferredRelease> queue;
    return queue;
}

}  // namespace

void vxQueueDeferredRelease(void* object, VxReleaseFunc release, int32_t frames) {
    if (object == nullptr || release == nullptr) return;
    Queue().push_back({object, release, frames < 1 ? 1 : frames});
}

void vxSweepDeferredReleases() {
    std::vector<DeferredRelease>& queue = Queue();
    // Released ones are taken out before their functions run: a release may
    // queue another object.
    std::vector<DeferredRelease> due;
    for (size_t i = 0; i < queue.size();) {
        if (--queue[i].frames <= 0) {
            due.push_back(queue[i]);
            queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    for (const DeferredRelease& d : due) d.release(d.object);
}

void vxFlushDeferredReleases() {
    std::vector<DeferredRelease> due;
    due.swap(Queue());
    for (const DeferredRelease& d : due) d.release(d.object);
}

int32_t vxDeferredReleaseCount() { return static_cast<int32_t>(Queue().size()); }
