// The vertex indices a land collision model's mesh sets name, walked with
// every record read inside the data module: for stage code that looks at the
// points of a land model (its box, how many vertices it uses) before trusting
// them.
#pragma once
#include <cstdint>

struct LandCollisionModel;

// Calls `visit(index, context)` for every vertex index of every primitive of
// the model's mesh sets, in order (triangles, quads and strips of up to
// kLandStripMaxVertices). False when the model, its mesh sets or an index list
// leaves the data module, when a set has no index list, or when `visit`
// returns false; the visits made so far stand.
bool VisitCollisionMeshIndices(const LandCollisionModel* model, bool (*visit)(uint16_t index, void* context),
                               void* context);

// The same with any callable taking the index and giving whether to go on.
template <typename Visit>
bool ForEachCollisionMeshIndex(const LandCollisionModel* model, Visit&& visit) {
    return VisitCollisionMeshIndices(
        model, [](uint16_t index, void* context) { return (*static_cast<Visit*>(context))(index); }, &visit);
}
