// The land templates stage objects take their solids from: a node of the
// stage's data whose model is a land collision model.
#pragma once
#include <cstdint>

class StageDataFinds;
struct VxObject;

// The item's template: the program's own node when one stands in for it, or
// the data's node when its model is a land collision model lying in the data
// module; null otherwise (said once: the object is then not solid).
const VxObject* FindSolidTemplate(StageDataFinds& finds, int32_t item);
