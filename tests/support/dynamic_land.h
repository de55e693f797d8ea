// Land built in memory for tests that need a little solid ground without a
// land table: quads gathered into collision models (below 4 GiB, as the
// models' 32-bit references want), each added to the dynamic collision list
// with an owner task of its own, and the land kernel around them.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/low_memory.h"
#include "src/kernel/kernel_hooks.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "support/low_object.h"

namespace dynland {

// A quad from corner p along the edges u and v; it faces v x u (the floor quad
// p = (x0, y, z0), u = +x, v = +z faces up).
struct Quad {
    VxVector p, u, v;
};

inline VxVector Add(const VxVector& a, const VxVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// One collision model of quads and the node that places it at the origin.
class Model {
public:
    explicit Model(const std::vector<Quad>& quads) {
        for (const Quad& q : quads) {
            const uint16_t base = uint16_t(vertices_.size());
            vertices_.push_back(q.p);
            vertices_.push_back(Add(q.p, q.v));
            vertices_.push_back(Add(q.p, q.u));
            vertices_.push_back(Add(Add(q.p, q.u), q.v));
            for (uint16_t i = 0; i < 4; ++i) indices_.push_back(uint16_t(base + i));
        }
        VxVector lo = vertices_[0], hi = vertices_[0];
        for (const VxVector& p : vertices_) {
            lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
            hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
        }
        set_->kindMaterial = 1u << 14;
        set_->primitiveCount = uint16_t(quads.size());
        set_->indices = indices_.data();
        model_->vertices = vertices_.data();
        model_->meshSets = set_.get();
        model_->meshSetCount = 1;
        model_->centre = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
        const VxVector half = {(hi.x - lo.x) / 2, (hi.y - lo.y) / 2, (hi.z - lo.z) / 2};
        model_->radius = std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z) + 1.0f;
        node_->model = model_.get();
        node_->scl[0] = node_->scl[1] = node_->scl[2] = 1.0f;
    }
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;
    VxObject* node() const { return node_.get(); }

private:
    lowtest::LowVector<VxVector> vertices_;
    lowtest::LowVector<uint16_t> indices_;
    lowtest::LowObject<LandMeshSet> set_;
    lowtest::LowObject<LandCollisionModel> model_;
    lowtest::LowObject<VxObject> node_;
};

// The land kernel afresh (no table, collision on, every dynamic entry within
// reach of the camera at the origin) and the models added as dynamic entries.
class Scene {
public:
    Scene() {
        // Tasks with an ObjectWork give their collision back through the hook.
        if (GameHooks.freeCollision == nullptr) GameHooks.freeCollision = CollisionFree;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        LandInitBuffers();
        InitLandPolygonCache();
        ResetGravity();
        LandViewCameras[0] = {};
        LandViewCameras[1] = {};
        CurrentViewportIndex = 0;
        LandPointLightMode = 0;
        StartLandManager(nullptr);
        LandCollisionEnabled = 1;
        LandViewerReach = 1000000.0f;
    }
    ~Scene() {
        StopLandManager();
        LandFreeBuffers();
        InitLandPolygonCache();
        FreeAllTasks();
        SweepDeferredFree(1);
        LandViewerReach = LandDefaultReach;
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Adds quads as one solid (or `attributes`) entry; false when refused.
    bool Add(const std::vector<Quad>& quads, uint32_t attributes = kLandSolid) {
        models_.push_back(std::make_unique<Model>(quads));
        Task* owner = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "Ground");
        if (owner == nullptr) return false;
        return AddDynamicCollision(attributes, owner, models_.back()->node()) != kLandDynamicMax;
    }
    // The cache built over the entries (as the land manager does each step).
    void Update() { UpdateLandPolygonCache(); }

private:
    std::vector<std::unique_ptr<Model>> models_;
};

// A floor at height y over x0..x1, z0..z1, facing up.
inline Quad Floor(float x0, float x1, float z0, float z1, float y) {
    return {{x0, y, z0}, {x1 - x0, 0, 0}, {0, 0, z1 - z0}};
}
// An upright wall in the plane z = z0 over x0..x1, y0..y1, facing +z.
inline Quad WallFacingPlusZ(float x0, float x1, float y0, float y1, float z0) {
    return {{x1, y0, z0}, {x0 - x1, 0, 0}, {0, y1 - y0, 0}};
}
// An upright wall in the plane x = x0 over y0..y1, z0..z1, facing -x.
inline Quad WallFacingMinusX(float x0, float y0, float y1, float z0, float z1) {
    return {{x0, y0, z0}, {0, y1 - y0, 0}, {0, 0, z1 - z0}};
}

}  // namespace dynland
