// The line camera (SPACE): the eye carried along the stage's camera lines. A
// camera line file is a table of nodes; each node has a position on the line
// the player moves along, a tube radius round it, the eye for a player at that
// node, up to six links to neighbouring nodes and the next node of its chain.
// Link and next indices come from the file: an index outside the table or
// naming an empty record counts as none, and every walk over the nodes is
// bounded by the table's node count, so a cyclic chain ends.
#include <cmath>
#include <cstring>

#include "src/camera/camera.h"
#include "src/camera/camera_internal.h"
#include "src/kernel/file_ctl.h"
#include "src/land/spline.h"

using namespace camera_detail;

static_assert(sizeof(CameraLineNode) == CameraLineRecordSize, "a line node is one file record");

CameraLineNode* CameraLineTable(int32_t camera) {
    if (camera == 0) return reinterpret_cast<CameraLineNode*>(CameraBuffers.player1Lines);
    if (camera == 1) return reinterpret_cast<CameraLineNode*>(CameraBuffers.player2Lines);
    return nullptr;
}

const CameraLineNode* CameraLineNodeAt(int32_t camera, int32_t index) {
    CameraLineNode* table = CameraLineTable(camera);
    if (table == nullptr || index < 0 || index >= kCameraLineNodeCount) return nullptr;
    return table[index].used != 0 ? &table[index] : nullptr;
}

namespace {

int32_t FindNearest(int32_t camera, const VxVector* point, bool byEye) {
    const CameraLineNode* table = CameraLineTable(camera);
    if (table == nullptr || point == nullptr) return -1;
    int32_t best = -1;
    float bestDistance = 10000.0f;
    for (int32_t i = 0; i < kCameraLineNodeCount; ++i) {
        if (table[i].used == 0) continue;
        const VxVector d = Sub(byEye ? table[i].eye : table[i].position, *point);
        const float sq = Dot(d, d);
        const float distance = sq < 0.025f ? 0.0f : std::sqrt(sq);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

// The node's next, or -1 when it names no loaded node.
int32_t NextOf(int32_t camera, int32_t index) {
    const CameraLineNode* n = CameraLineNodeAt(camera, index);
    if (n == nullptr) return -1;
    return CameraLineNodeAt(camera, n->next) != nullptr ? n->next : -1;
}

}  // namespace

const CameraLineNode* CameraFindNearestLineNode(int32_t camera, const VxVector* point, int32_t* outIndex) {
    const int32_t i = FindNearest(camera, point, false);
    if (outIndex != nullptr) *outIndex = i;
    return CameraLineNodeAt(camera, i);
}

const CameraLineNode* CameraFindNearestLineEye(int32_t camera, const VxVector* point, int32_t* outIndex) {
    const int32_t i = FindNearest(camera, point, true);
    if (outIndex != nullptr) *outIndex = i;
    return CameraLineNodeAt(camera, i);
}

float CameraLineSegmentDistance(const CameraLineNode* a, const CameraLineNode* b, const VxVector* point,
                                VxVector* outNearest) {
    if (a == nullptr || b == nullptr || point == nullptr) return -1.0f;
    const VxVector dir = Sub(a->position, b->position);
    const float length = Length(dir);
    if (!(length > 0.0f)) return -1.0f;
    VxLine line{b->position, dir};
    VxVector nearest;
    const float distance = vxPointLineDistance(&line, &nearest, point);
    const VxVector middle = Lerp(b->position, a->position, 0.5f);
    if (Length(Sub(nearest, middle)) > length * 0.5f) return -1.0f;
    float radius = 50.0f;
    if (a->radius >= 50.0f && b->radius >= 50.0f) {
        float t;
        if (dir.x != 0.0f) t = (nearest.x - b->position.x) / dir.x;
        else if (dir.y != 0.0f) t = (nearest.y - b->position.y) / dir.y;
        else t = (nearest.z - b->position.z) / dir.z;
        radius = b->radius + t * (a->radius - b->radius);
    }
    if (!(distance < radius)) return -1.0f;
    if (outNearest != nullptr) *outNearest = nearest;
    return distance;
}

int32_t CameraCollectLineChain(int32_t camera, int32_t* list, int32_t capacity, int32_t node, int32_t* outIndex) {
    if (list == nullptr || NextOf(camera, node) < 0) return -1;
    // Walk back to the chain's first node; a node seen twice ends the walk.
    bool seen[kCameraLineNodeCount] = {};
    int32_t first = node;
    seen[first] = true;
    for (int32_t steps = 0; steps < kCameraLineNodeCount; ++steps) {
        const CameraLineNode* n = CameraLineNodeAt(camera, first);
        int32_t previous = -1;
        for (int32_t k = 0; k < 6 && previous < 0; ++k) {
            const int32_t link = n->links[k];
            if (CameraLineNodeAt(camera, link) != nullptr && NextOf(camera, link) == first) previous = link;
        }
        if (previous < 0 || seen[previous]) break;
        seen[previous] = true;
        first = previous;
    }
    // List it forward, first and last twice, ending with -1.
    std::memset(seen, 0, sizeof seen);
    int32_t count = 0;
    int32_t index = -1;
    auto put = [&](int32_t value) {
        if (count < capacity) list[count] = value;
        ++count;
    };
    put(first);
    int32_t current = first, last = first;
    while (current >= 0 && !seen[current]) {
        seen[current] = true;
        if (current == node) index = count;
        put(current);
        last = current;
        current = NextOf(camera, current);
    }
    put(last);
    const int32_t entries = count;
    put(-1);
    if (entries < 5 || count > capacity) return -1;
    if (outIndex != nullptr) *outIndex = index;
    return entries;
}

namespace {

// SPACE's work, kept behind the follow record the fallback uses.
struct SpaceWork {
    int32_t state;  // 0 start, 1 search, 2 tracking
    int32_t node;   // current node, -1 none
    int32_t link;   // current link, -1 none
    VxVector nearest;
};
constexpr size_t kSpaceWorkOffset = 128;
static_assert(kSpaceWorkOffset + sizeof(SpaceWork) <= sizeof(CameraLayer::work), "SPACE work fits the layer");

SpaceWork* SpaceWorkOf(CameraLayer* layer) { return reinterpret_cast<SpaceWork*>(layer->work + kSpaceWorkOffset); }

// The eye straight between the segment's two eyes, by the nearest point's
// place between the two positions.
VxVector StraightEye(const CameraLineNode& n, const CameraLineNode& l, const VxVector& x) {
    const float span = Length(Sub(l.position, n.position));
    const float t = span > 0.0f ? Length(Sub(x, n.position)) / span : 0.0f;
    return Add(n.eye, Scale(Sub(l.eye, n.eye), t));
}

struct SplineEye {
    float x, y, z;
};

VxVector EyeSpline(int32_t camera, const int32_t* list, int32_t entries, float s) {
    static SplineEye keys[kCameraLineNodeCount + 3];
    for (int32_t i = 0; i < entries; ++i) {
        const CameraLineNode* n = CameraLineNodeAt(camera, list[i]);
        keys[i] = n != nullptr ? SplineEye{n->eye.x, n->eye.y, n->eye.z} : SplineEye{0.0f, 0.0f, 0.0f};
    }
    SplineEye out{0.0f, 0.0f, 0.0f};
    const SplineDescriptor d{keys, entries, "fff", 0, &out, 1};
    EvaluateSpline(&d, s);
    return {out.x, out.y, out.z};
}

// Search: the nearest node and the link whose tube holds the player. True when
// a segment was chosen.
bool SearchSegment(int32_t n, const CameraBlock& block, SpaceWork* sw, const VxVector& player) {
    int32_t index = -1;
    const CameraLineNode* node = CameraFindNearestLineNode(n, &player, &index);
    sw->node = -1;
    sw->link = -1;
    if (node == nullptr) return false;
    sw->node = index;
    float best = 30000.0f;
    int32_t tried = 0, lastTried = -1;
    for (int32_t k = 0; k < 6; ++k) {
        const CameraLineNode* l = CameraLineNodeAt(n, node->links[k]);
        if (l == nullptr) continue;
        ++tried;
        lastTried = node->links[k];
        VxVector x;
        const float d = CameraLineSegmentDistance(l, node, &player, &x);
        if (d >= 0.0f && d < best) {
            best = d;
            sw->link = node->links[k];
            sw->nearest = x;
        }
    }
    if (sw->link >= 0) {
        if (CameraFindNearestLineEye(n, &block.state.eye) != nullptr) return true;
    } else if (tried > 1 && Length(Sub(player, node->position)) <= 50.0f) {
        sw->link = lastTried;
        sw->nearest = node->position;
        return true;
    }
    sw->node = -1;
    sw->link = -1;
    return false;
}

void Track(CameraBlock* block, CameraLayer* layer, SpaceWork* sw, const VxVector& player) {
    const int32_t n = BlockIndex(block);
    const CameraLineNode* node = CameraLineNodeAt(n, sw->node);
    const CameraLineNode* link = CameraLineNodeAt(n, sw->link);
    const VxVector& x = sw->nearest;
    VxVector eye, target = PlayerHead(n);
    const bool nodeFirst = node->next == sw->link;
    const bool linkFirst = link->next == sw->node;
    if (!nodeFirst && !linkFirst) {
        eye = StraightEye(*node, *link, x);
    } else {
        const int32_t earlierIndex = nodeFirst ? sw->node : sw->link;
        const CameraLineNode& earlier = nodeFirst ? *node : *link;
        const CameraLineNode& later = nodeFirst ? *link : *node;
        static int32_t list[kCameraLineNodeCount + 3];
        int32_t place = 0;
        const int32_t entries = CameraCollectLineChain(n, list, kCameraLineNodeCount + 3, earlierIndex, &place);
        if (entries < 0) {
            eye = StraightEye(*node, *link, x);
        } else {
            const float span = Length(Sub(later.position, earlier.position));
            const float s = float(place) + (span > 0.0f ? Length(Sub(x, earlier.position)) / span : 0.0f);
            eye = EyeSpline(n, list, entries, s);
            if (s < float(entries - 3)) target = EyeSpline(n, list, entries, s + 1.0f);
        }
        if (node->offsetFlag != 0) {
            VxVector offset = Sub(player, x);
            offset.y *= 0.5f;
            if (nodeFirst) {
                offset.x *= 0.8f;
                offset.z *= 0.8f;
            }
            eye = Add(eye, offset);
            target = Add(target, offset);
        }
    }
    eye = Lerp(block->state.eye, eye, 0.3f);
    target = Lerp(block->state.target, target, 0.3f);
    CameraAreaEntry* a = layer->area;
    a->eye = eye;
    a->point = target;
    a->roll = 0;
    CameraModeFix(block, layer);
    CameraWorkRecord.lookAround = a->word58 == 0 ? 1 : 0;
}

void Fallback(CameraBlock* block, CameraLayer* layer) {
    const int32_t n = BlockIndex(block);
    if (layer->area->word58 == 0) {
        CameraModeBrakkon(block, layer);
        return;
    }
    CameraWork& w = CameraWorkRecord;
    w.resolveKind = 0;
    w.eye = block->state.eye;
    w.target = PlayerHead(n);
    w.lookAround = 0;
}

// The eye at least 30 from the player horizontally.
void KeepHorizontalDistance(const VxVector& player) {
    VxVector& eye = CameraWorkRecord.eye;
    float dx = eye.x - player.x, dz = eye.z - player.z;
    float length = std::sqrt(dx * dx + dz * dz);
    if (length >= 30.0f) return;
    if (length == 0.0f) {
        dx = 0.01f;
        dz = 0.0f;
        length = 0.01f;
    }
    eye.x = player.x + dx / length * 30.0f;
    eye.z = player.z + dz / length * 30.0f;
}

}  // namespace

void CameraModeSpace(CameraBlock* block, CameraLayer* layer) {
    const int32_t n = BlockIndex(block);
    if (layer->area == nullptr) {
        CameraSetMode(n, block->top, kCameraModeBrakkon);
        return;
    }
    const ObjectWork* o = PlayerObject(n);
    if (o == nullptr) return;
    const VxVector player = o->pos;
    SpaceWork* sw = SpaceWorkOf(layer);
    CameraWorkRecord.resolveKind = 0;
    if (layer->timer == 0) {
        CameraSetAdjust(block->top, n, kCameraAdjustRelative3);
        sw->state = 0;
        sw->node = -1;
        sw->link = -1;
        layer->area->eye = player;
    }
    if (sw->state == 0) sw->state = 1;
    if (sw->state == 2) {
        VxVector x;
        const float d =
            CameraLineSegmentDistance(CameraLineNodeAt(n, sw->link), CameraLineNodeAt(n, sw->node), &player, &x);
        if (d > 0.0f) sw->nearest = x;
        else sw->state = 1;
    }
    bool tracking = false;
    if (sw->state == 1) tracking = SearchSegment(n, *block, sw, player);
    else tracking = sw->state == 2;
    if (tracking) {
        sw->state = 2;
        Track(block, layer, sw, player);
    } else {
        Fallback(block, layer);
        KeepHorizontalDistance(player);
    }
    CameraWorkRecord.collision = layer->area->word5C == 0 ? 1 : 0;
}
