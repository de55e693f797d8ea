// Ground services: see land_ground.h.
#include "src/land/land_ground.h"

#include <cmath>
#include <cstdlib>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"

namespace {

constexpr float kNoCeiling = 1000000.0f;

float LargestScale(const VxObject* f) {
    float s = NodeScale(f).x;
    if (NodeScale(f).y > s) s = NodeScale(f).y;
    if (NodeScale(f).z > s) s = NodeScale(f).z;
    return s;
}

float HorizontalDistance(float x, float z, const VxVector& c) {
    const float dx = x - c.x, dz = z - c.z;
    return std::sqrt(dx * dx + dz * dz);
}

float OwnerYChange(Task* owner) {
    const LandCarryRecord* carry = LandCarryOf(owner);
    return carry ? carry->positionChange.y : 0.0f;
}

int32_t Angle16Diff(int32_t a) { return int16_t(uint16_t(a & 0xFFFF)); }

}  // namespace

float GetFloorBelow(float x, float y, float z, VxAngle3* out) {
    LandCollectNear(x, y, z, 10.0f);
    float best = kNoFloor;
    int32_t ax = 0, az = 0;
    for (int i = 0; i < LandNearCount; ++i) {
        const LandNearEntry& e = LandNearList[i];
        if (e.object == nullptr || (e.attributes & kLandWater)) continue;
        if (e.owner != nullptr) {
            const VxObject* f = e.object;
            const LandCollisionModel* model = LandModelOf(e.object);
            if (model == nullptr || HorizontalDistance(x, z, NodePos(f)) > model->radius * LargestScale(f)) continue;
        }
        LandFloorQuery q = {};
        q.point = {x, y, z};
        if (!FindFloorAndCeilingInEntry(e.object, &q)) continue;
        const float dy = OwnerYChange(e.owner);
        q.floor.value += dy;
        q.ceiling.value += dy;
        if (q.floor.found && q.floor.value <= y && q.floor.value > best) {
            best = q.floor.value;
            ax = q.floor.angleX;
            az = q.floor.angleZ;
        }
    }
    if (out != nullptr) {
        out->x = ax;
        out->z = az;
    }
    return best;
}

void ProbeFloorAndCeilingAt(const VxVector* point, GroundProbe* probe) {
    probe->previousAboveAttributes = probe->aboveAttributes;
    probe->previousFloorAttributes = probe->floorAttributes;
    probe->aboveHeight = kNoCeiling;
    probe->floorHeight = kNoFloor;
    probe->aboveAttributes = 0;
    probe->floorAttributes = 0;
    const VxVector p = {point->x, point->y + 1.0f, point->z};
    const bool stage34 = CurrentStage == 34;
    for (int i = 0; i < LandNearCount; ++i) {
        const LandNearEntry& e = LandNearList[i];
        if (e.object == nullptr) continue;
        const bool water = (e.attributes & kLandWater) != 0;
        if (water) {
            LandFloorQuery w = {};
            w.point = p;
            ProbeObjectFloorAndCeiling(&w, e.object);
            if (w.ceiling.found && w.ceiling.value > p.y && (!stage34 || w.ceiling.value < probe->aboveHeight)) {
                probe->aboveHeight = w.ceiling.value;
                probe->aboveAttributes = e.attributes;
            }
        } else if (e.owner != nullptr) {
            if (e.owner->objectWork == nullptr || (e.owner->objectWork->flags & 0x100) == 0) continue;
            const LandCollisionModel* model = LandModelOf(e.object);
            if (model == nullptr) continue;
            const DynamicCollisionEntry d = {e.attributes, e.object, e.owner};
            const VxVector c = DynamicEntryCentre(d);
            if (HorizontalDistance(point->x, point->z, c) > model->radius * LargestScale(e.object) + 30.0f) continue;
        }
        LandFloorQuery q = {};
        q.point = p;
        FindFloorAndCeilingInEntry(e.object, &q);
        const float dy = OwnerYChange(e.owner);
        q.floor.value += dy;
        q.ceiling.value += dy;
        const bool aboveIsWater = (probe->aboveAttributes & kLandWater) != 0;
        if (q.ceiling.found && q.ceiling.value > p.y && q.ceiling.value < probe->aboveHeight &&
            (!aboveIsWater || stage34)) {
            probe->aboveHeight = q.ceiling.value;
            probe->aboveAttributes = e.attributes;
        }
        if (q.floor.found && q.floor.value <= p.y && q.floor.value > probe->floorHeight) {
            probe->floorHeight = q.floor.value;
            probe->floorAttributes = e.attributes;
            probe->floorAngleX = q.floor.angleX;
            probe->floorAngleZ = q.floor.angleZ;
        }
    }
}

static int SurroundingSurfaces(LandSurroundQuery* query, bool all) {
    const VxVector p = query->point;
    for (int i = 0; i < 6; ++i) {
        query->hits[i].found = 0;
        query->hits[i].value = (i % 2 == 0) ? -1000000.0f : 1000000.0f;
    }
    LandCollectNear(p.x, p.y, p.z, 1.0f);
    int answered = 0;
    int waterFloor = 0;
    for (int i = 0; i < LandNearCount; ++i) {
        const LandNearEntry& e = LandNearList[i];
        if (e.object == nullptr) continue;
        const bool water = (e.attributes & kLandWater) != 0;
        if (water && !all) continue;
        if (e.owner != nullptr) {
            const VxObject* f = e.object;
            const LandCollisionModel* model = LandModelOf(e.object);
            const float dx = p.x - NodePos(f).x, dy = p.y - NodePos(f).y, dz = p.z - NodePos(f).z;
            if (model == nullptr || std::sqrt(dx * dx + dy * dy + dz * dz) > model->radius * LargestScale(f)) continue;
        }
        LandSurroundQuery scratch = {};
        scratch.point = p;
        if (!FindLandSurfacesAround(e.object, &scratch)) continue;
        answered = 1;
        const float at[6] = {p.x, p.x, p.y, p.y, p.z, p.z};
        for (int d = 0; d < 6; ++d) {
            const LandSurfaceHit& h = scratch.hits[d];
            if (!h.found) continue;
            if (std::fabs(h.value - at[d]) < std::fabs(query->hits[d].value - at[d])) {
                query->hits[d] = h;
                query->hits[d].attributes = e.attributes;
                if (d == kLandMinusY && water) waterFloor = 1;
            }
        }
    }
    return all ? waterFloor : answered;
}

int FindSurroundingSurfaces(LandSurroundQuery* query) { return SurroundingSurfaces(query, false); }
int FindSurroundingSurfacesAll(LandSurroundQuery* query) { return SurroundingSurfaces(query, true); }

int ProbeLandCollision(VxVector* position, VxVector* velocity, VxAngle3* angles, float radius) {
    if (!(radius > 0.0f)) return 0;
    LandSphereQuery q = {};
    q.radius = radius;
    q.centre = *position;
    q.velocity = *velocity;
    CollectNearbyLandPolygons(&q);
    // Copy the near list: the tests below do not rebuild it, but keep the walk
    // independent of later queries.
    bool haveBest = false;
    LandSphereQuery best = {};
    VxAngle3 bestChange = {0, 0, 0};
    float bestDistSq = 0.0f;
    int bits = 0;
    for (int i = 0; i < LandNearCount; ++i) {
        const LandNearEntry& e = LandNearList[i];
        if ((e.attributes & 0x2) || e.object == nullptr) continue;
        if (!CollideSphereWithLandPolygons(e.object, &q, 0)) continue;
        if (angles != nullptr && q.orientedNormal.y < 0.0f) {
            float sz = q.orientedNormal.z, sx = q.orientedNormal.x;
            sz = sz > 1.0f ? 1.0f : (sz < -1.0f ? -1.0f : sz);
            sx = sx > 1.0f ? 1.0f : (sx < -1.0f ? -1.0f : sx);
            const int32_t a1 = crt::FloatToInt(std::asin(sz) * kRadiansToAngleF);
            const int32_t a2 = crt::FloatToInt(-std::asin(sx) * kRadiansToAngleF);
            if (std::abs(Angle16Diff(0x8000 - a1 - angles->x)) < std::abs(Angle16Diff(0x8000 - a2 - angles->z))) {
                q.angleX = (0x8000 - a1) & 0xFFFF;
                q.angleZ = a2 & 0xFFFF;
            } else {
                q.angleX = a1 & 0xFFFF;
                q.angleZ = (0x8000 - a2) & 0xFFFF;
            }
        }
        VxAngle3 change = {0, 0, 0};
        if (const LandCarryRecord* carry = LandCarryOf(e.owner)) {
            change = carry->angleChange;
            q.resolvedCentre.x += carry->positionChange.x;
            q.resolvedCentre.y += carry->positionChange.y;
            q.resolvedCentre.z += carry->positionChange.z;
        }
        const float dx = q.resolvedCentre.x - position->x, dy = q.resolvedCentre.y - position->y,
                    dz = q.resolvedCentre.z - position->z;
        const float distSq = dx * dx + dy * dy + dz * dz;
        if (!haveBest || distSq < bestDistSq) {
            haveBest = true;
            best = q;
            bestChange = change;
            bestDistSq = distSq;
        }
        const VxVector& n = q.orientedNormal;
        const VxVector& g = Gravity.direction;
        bits |= (n.x * g.x + n.y * g.y + n.z * g.z <= -0.5f) ? 1 : 2;
    }
    if (!haveBest) return 0;
    *position = best.resolvedCentre;
    *velocity = best.tangentialVelocity;
    if (angles != nullptr) {
        angles->x = best.angleX + bestChange.x;
        angles->y += bestChange.y;
        angles->z = best.angleZ + bestChange.z;
    }
    return bits;
}

int ProbeLandSphere(LandSphereProbe* probe) {
    probe->corrected = probe->end;
    probe->normal = {0.0f, 1.0f, 0.0f};
    if (!(probe->radius > 0.0f)) return 0;
    LandSphereQuery q = {};
    q.radius = probe->radius;
    q.centre = probe->start;
    q.velocity = {probe->end.x - probe->start.x, probe->end.y - probe->start.y, probe->end.z - probe->start.z};
    CollectNearbyLandPolygons(&q);
    // Of the entries met, the one whose surface the sphere's end lies deepest
    // behind holds the answer: a wall driven into wins over the floor below.
    bool found = false;
    float deepest = 0.0f;
    for (int i = 0; i < LandNearCount; ++i) {
        const LandNearEntry& e = LandNearList[i];
        if (e.object == nullptr || (e.attributes & kLandWater) || (e.attributes & probe->ignoredAttributes)) continue;
        if (!CollideSphereWithLandPolygons(e.object, &q, 0)) continue;
        const float endDistance = LandContacts[q.chosen].endDistance;
        if (found && !(endDistance < deepest)) continue;
        found = true;
        deepest = endDistance;
        VxVector at = {q.resolvedCentre.x + q.tangentialVelocity.x, q.resolvedCentre.y + q.tangentialVelocity.y,
                       q.resolvedCentre.z + q.tangentialVelocity.z};
        if (const LandCarryRecord* carry = LandCarryOf(e.owner)) {
            at.x += carry->positionChange.x;
            at.y += carry->positionChange.y;
            at.z += carry->positionChange.z;
        }
        probe->corrected = at;
        probe->normal = q.orientedNormal;
    }
    return found ? 1 : 0;
}

void NormalToAngles(const VxVector* normal, int32_t* angleX, int32_t* angleZ) {
    const float length = std::sqrt(normal->x * normal->x + normal->y * normal->y + normal->z * normal->z);
    if (!(length > 0.0f)) {
        *angleX = 0;
        *angleZ = 0;
        return;
    }
    const VxVector unit = {normal->x / length, normal->y / length, normal->z / length};
    LandSlopeAngles(unit, angleX, angleZ);
}

int PointInQuad(const LandQuadBounds* bounds, const VxVector quad[4], const VxVector* point) {
    LandQuadBounds own;
    if (bounds == nullptr) {
        own.centre = {(quad[0].x + quad[1].x + quad[2].x + quad[3].x) * 0.25f,
                      (quad[0].y + quad[1].y + quad[2].y + quad[3].y) * 0.25f,
                      (quad[0].z + quad[1].z + quad[2].z + quad[3].z) * 0.25f};
        own.radius = 0.0f;
        for (int i = 0; i < 4; ++i) {
            const float dx = quad[i].x - own.centre.x, dy = quad[i].y - own.centre.y, dz = quad[i].z - own.centre.z;
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (d > own.radius) own.radius = d;
        }
        bounds = &own;
    }
    const float bx = point->x - bounds->centre.x, by = point->y - bounds->centre.y, bz = point->z - bounds->centre.z;
    if (bx * bx + by * by + bz * bz > bounds->radius * bounds->radius) return 0;
    // The normal from the two diagonals covers a quad that is not quite flat.
    const VxVector d1 = {quad[2].x - quad[0].x, quad[2].y - quad[0].y, quad[2].z - quad[0].z};
    const VxVector d2 = {quad[3].x - quad[1].x, quad[3].y - quad[1].y, quad[3].z - quad[1].z};
    const float nx = std::fabs(d1.y * d2.z - d1.z * d2.y), ny = std::fabs(d1.z * d2.x - d1.x * d2.z),
                nz = std::fabs(d1.x * d2.y - d1.y * d2.x);
    if (!(nx > 0.0f || ny > 0.0f || nz > 0.0f)) return 0;
    // The two axes kept: drop the one the normal points most along.
    const int dropped = (nx >= ny && nx >= nz) ? 0 : (ny >= nz ? 1 : 2);
    auto u = [&](const VxVector& v) { return dropped == 0 ? v.y : v.x; };
    auto w = [&](const VxVector& v) { return dropped == 2 ? v.y : v.z; };
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        const VxVector& a = quad[i];
        const VxVector& b = quad[(i + 1) % 4];
        const float cross = (u(b) - u(a)) * (w(*point) - w(a)) - (w(b) - w(a)) * (u(*point) - u(a));
        const int s = cross > 0.0f ? 1 : (cross < 0.0f ? -1 : 0);
        if (s == 0) continue;
        if (sign == 0) sign = s;
        if (s != sign) return 0;
    }
    return 1;
}

void TransformByObjectAngles(const ObjectWork* work, VxVector* vector) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateZ(&m, work->ang.z);
    vxRotateX(&m, work->ang.x);
    vxRotateY(&m, work->ang.y);
    VxVector out;
    vxTransformVector(vector, &out, &m);
    *vector = out;
}

namespace {

enum class StepKind { kRoll, kSlide, kDrop };
struct StepConstants {
    float gravity, drag, offset, radius;
};

void ObjectStep(Task* task, StepKind kind) {
    static const StepConstants kSteps[3] = {
        {-0.02f, 0.996f, 2.48f, 2.5f}, {-0.1f, 0.98f, 4.9f, 5.0f}, {-0.1f, 0.98f, 14.9f, 15.0f}};
    const StepConstants& k = kSteps[int(kind)];
    ObjectWork* o = task ? task->objectWork : nullptr;
    if (o == nullptr || task->velocityWork == nullptr) return;
    auto* mv = reinterpret_cast<ObjectStepMotion*>(task->velocityWork);
    VxVector& vel = mv->velocity;
    VxVector& acc = mv->acceleration;
    const bool held = (o->flags & kObjectHeld) != 0;
    if (held) {
        o->flags &= uint16_t(~kObjectOnGround);
    } else {
        const bool onGround = (o->flags & kObjectOnGround) != 0;
        if (onGround) {
            acc.y = 0.0f;
            vel.y = 0.0f;
        } else {
            acc.y = k.gravity;
        }
        if (!onGround) {
            vel.x *= k.drag;
            vel.z *= k.drag;
        } else {
            vel.x *= 0.1f;
            vel.z *= 0.1f;
            if (std::fabs(vel.x) <= 1.0f) vel.x = 0.0f;
            if (std::fabs(vel.z) <= 1.0f) vel.z = 0.0f;
        }
        vel.y += acc.y;
        if (vel.y < -6.0f) vel.y = -6.0f;
        if (vel.y > 6.0f) vel.y = 6.0f;
        const bool zeroAcc = acc.x == 0.0f && acc.y == 0.0f && acc.z == 0.0f;
        const bool skip = (kind == StepKind::kSlide && onGround && zeroAcc) || (kind == StepKind::kDrop && onGround);
        if (!skip) {
            VxVector m = {vel.x + acc.x, vel.y + acc.y, vel.z + acc.z};
            VxVector up = {0.0f, k.offset, 0.0f};
            TransformByObjectAngles(o, &up);
            VxVector probe = {o->pos.x + up.x, o->pos.y + up.y, o->pos.z + up.z};
            const int bits = ProbeLandCollision(&probe, &m, &o->ang, k.radius);
            const bool stay = (o->flags & kObjectStayOnGround) != 0;
            VxVector down = {0.0f, k.radius, 0.0f};
            if (((bits & 1) && stay) || (bits != 0 && !stay)) {
                TransformByObjectAngles(o, &down);
                o->pos = {probe.x + m.x - down.x, probe.y + m.y - down.y, probe.z + m.z - down.z};
                o->flags |= kObjectOnGround;
            } else {
                if (bits != 0) {
                    TransformByObjectAngles(o, &down);
                    o->pos = {probe.x + m.x - down.x, probe.y + m.y - down.y, probe.z + m.z - down.z};
                    vel.x *= 0.1f;
                    vel.z *= 0.1f;
                } else {
                    o->pos = {o->pos.x + vel.x, o->pos.y + vel.y, o->pos.z + vel.z};
                }
                o->flags &= uint16_t(~kObjectOnGround);
                o->ang.x = 0;
                o->ang.z = 0;
            }
        }
    }
    if (!held) CollisionRegister(task);
    if (kind == StepKind::kRoll && held) return;
    o->flags &= uint16_t(~0x38u);
    acc = {0.0f, 0.0f, 0.0f};
}

}  // namespace

void RollObjectStep(Task* task) { ObjectStep(task, StepKind::kRoll); }
void SlideObjectStep(Task* task) { ObjectStep(task, StepKind::kSlide); }
void DropObjectStep(Task* task) { ObjectStep(task, StepKind::kDrop); }
