// Shape tests of the collision pass between spheres, cylinders, tilted
// cylinders, capsules, boxes and swept spheres, and the common operations they
// share (hit recording, damage, push permission, pushes, resting). All in
// single precision, with products and comparisons in a fixed order: many cases
// sit on exact thresholds.
#include "src/land/c_colli_shape.h"

#include <cmath>

#include "src/land/land_hooks.h"
#include "src/kernel/task.h"

namespace collision {

namespace {

// Per class: the push bit a pushing shape's mask must hold, the refuse bits a
// pushed shape must not hold, and the damage bit an attacker must hold.
constexpr uint8_t kPushBit[kCollisionClasses] = {0x01, 0x00, 0x02, 0x02, 0x04, 0x04, 0x08, 0x08, 0xFF, 0x01};
constexpr uint8_t kRefuseBits[kCollisionClasses] = {0x10, 0xFF, 0x20, 0x20, 0x40, 0x40, 0x80, 0x80, 0x00, 0x10};
constexpr uint8_t kDamageBit[kCollisionClasses] = {0x20, 0x00, 0x40, 0x40, 0x80, 0x80, 0x00, 0x00, 0x00, 0x20};

uint16_t ClassOf(const ShapeSide& s) {
    return s.record->collisionClass < kCollisionClasses ? s.record->collisionClass : 0;
}

VxVector Scale(const VxVector& v, float k) { return {v.x * k, v.y * k, v.z * k}; }

// Unit vector, or (0, 0, 0.1) for a zero vector.
VxVector DirectionOf(const VxVector& v) {
    const float length = std::sqrt(LengthSquared(v));
    if (length == 0.0f) return {0.0f, 0.0f, 0.1f};
    return {v.x / length, v.y / length, v.z / length};
}

void RecordOne(ShapeSide& x, const ShapeSide& y) {
    if ((x.shape->flags & kShapeTakesNoHit) != 0 || (y.shape->flags & kShapeGivesNoHit) != 0) return;
    CollisionRecord* r = x.record;
    r->flags = uint16_t(r->flags | kCollisionTouched);
    for (CollisionHit& hit : r->hits) {
        if (hit.partnerShape != 0xFF) continue;
        hit.ownShape = uint8_t(x.index);
        hit.partnerShape = uint8_t(y.index);
        hit.flags = 0;
        hit.partner = y.task;
        ++r->hitCount;
        break;
    }
    r->lastOwnShape = int16_t(x.index);
    r->lastPartnerShape = int16_t(y.index);
    r->lastPartner = y.record;
}

void DamageOne(ShapeSide& x, const ShapeSide& y) {
    const uint8_t attack = y.shape->strength & 0x3;
    const uint8_t defence = (x.shape->strength >> 2) & 0x3;
    if ((x.shape->flags & kShapeVulnerable) == 0 || attack <= defence) return;
    if ((y.shape->strength & kDamageBit[ClassOf(x)]) == 0) return;
    x.record->flags = uint16_t(x.record->flags | kCollisionDamaged);
    x.shape->strength = uint8_t(x.shape->strength | 0x10);
    if (x.object != nullptr) x.object->flags = uint16_t(x.object->flags | 0x0004);
}

// Turns v by three angles in the order the shape flags choose (see
// CollisionShapeCenter), without translation.
VxVector TurnByAngles(const VxVector& v, const VxAngle3& a, bool otherOrder) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    RotateByAngles(&m, a, otherOrder);
    VxVector out;
    vxTransformVector(&v, &out, &m);
    return out;
}

void AddToPosition(ShapeSide& x, const VxVector& move) {
    if (x.object == nullptr) return;
    x.object->pos = {x.object->pos.x + move.x, x.object->pos.y + move.y, x.object->pos.z + move.z};
}

// Sphere against cylinder, and cylinder against cylinder: S takes the upper
// role's tests with its half height hS; lo and hi split the partner's height,
// lift the gap kept between resting shapes.
struct StackRule {
    float lo, hi, lift;
};

void SphereCylinderLike(ShapeSide& s, ShapeSide& c, float hS, const StackRule& rule) {
    const float dx = s.centre.x - c.centre.x;
    const float dz = s.centre.z - c.centre.z;
    const float d2 = dx * dx + dz * dz;
    const float reach = s.shape->a + c.shape->a;
    if (!(d2 < reach * reach)) return;
    const float cTop = c.centre.y + c.shape->b;
    const float cBottom = c.centre.y - c.shape->b;
    const float sTop = s.centre.y + hS;
    const float sBottom = s.centre.y - hS;
    if (cTop > sBottom && sBottom > rule.lo * cBottom + rule.hi * cTop) {
        RecordHit(s, c);
        s.record->flags = uint16_t(s.record->flags | kCollisionRests);
        c.record->flags = uint16_t(c.record->flags | kCollisionCarries);
        DamageTest(s, c);
        if (MayPush(s, c)) {
            if (Class0RestsOnClass45(s)) s.object->flags = uint16_t(s.object->flags | 0x0020);
            c.object->flags = uint16_t(c.object->flags | 0x0010);
            s.object->pos.y += (cTop - rule.lift) - sBottom;
        }
        ConfirmResting(s, c);
    } else if (sTop > cBottom && cBottom > rule.lo * sBottom + rule.hi * sTop) {
        RecordHit(s, c);
        s.record->flags = uint16_t(s.record->flags | kCollisionCarries);
        c.record->flags = uint16_t(c.record->flags | kCollisionRests);
        DamageTest(s, c);
        if (MayPush(c, s)) {
            if (Class0RestsOnClass45(s)) s.object->flags = uint16_t(s.object->flags | 0x0010);
            c.object->flags = uint16_t(c.object->flags | 0x0020);
            c.object->pos.y += (sTop + rule.lift) - cBottom;
        }
    } else if (cTop > sBottom && cBottom < sTop) {
        RecordHit(s, c);
        DamageTest(s, c);
        s.record->flags = uint16_t(s.record->flags | kCollisionSide);
        c.record->flags = uint16_t(c.record->flags | kCollisionSide);
        const VxVector n = HorizontalDirection(dx, dz);
        s.record->contactNormal.x = n.x;
        s.record->contactNormal.z = n.z;
        if (MayPush(s, c)) AddToPosition(s, Scale(n, 0.45f * (reach - std::sqrt(d2))));
        if (MayPush(c, s)) AddToPosition(c, Scale(n, -1.0f));
    }
}

void SphereSphere(ShapeSide& a, ShapeSide& b) {
    const VxVector d = Sub(a.centre, b.centre);
    const float d2 = LengthSquared(d);
    const float reach = a.shape->a + b.shape->a;
    if (!(d2 < reach * reach)) return;
    RecordHit(a, b);
    DamageTest(a, b);
    const VxVector n = HorizontalDirection(d.x, d.z);
    const float k = (reach - std::sqrt(d2)) * 0.49f;
    a.record->contactNormal.x = n.x;
    a.record->contactNormal.z = n.z;
    if (MayPush(a, b)) PushIntoPlayer(a, Scale(n, k));
    if (MayPush(b, a)) PushIntoPlayer(b, Scale(n, -k));
}

// Sphere against a tilted cylinder (capsule false) or a capsule (true).
void SphereAlongAxis(ShapeSide& s, ShapeSide& t, bool capsule) {
    const VxVector u = TiltedAxis(t);
    const float half = t.shape->b;
    const VxVector e0 = Sub(t.centre, Scale(u, half));
    const VxVector e1 = {t.centre.x + u.x * half, t.centre.y + u.y * half, t.centre.z + u.z * half};
    const float along = Dot(Sub(s.centre, e0), u);
    const VxVector nearest = {e0.x + u.x * along, e0.y + u.y * along, e0.z + u.z * along};
    const float dl = vxDistance(&s.centre, &nearest);
    const float aS = s.shape->a;
    const float reach = aS + t.shape->a;
    if (!(dl < reach)) return;
    if (Dot(Sub(e0, nearest), Sub(e1, nearest)) < 0.0f) {
        RecordHit(s, t);
        DamageTest(s, t);
        t.record->flags = uint16_t(t.record->flags | kCollisionSide);
        const VxVector v = DirectionOf(Sub(s.centre, nearest));
        const float m = reach - dl - 0.1f;
        if (MayPush(s, t)) AddToPosition(s, Scale(v, m));
        if (MayPush(t, s)) AddToPosition(t, Scale(v, -m));
        return;
    }
    // The ends: a tilted cylinder measures from the axis point, a capsule
    // from the sphere's centre.
    const struct {
        const VxVector* end;
        uint16_t flag;
    } kEnds[2] = {{&e1, kCollisionCarries}, {&e0, kCollisionRests}};
    for (const auto& end : kEnds) {
        const VxVector from = capsule ? Sub(s.centre, *end.end) : Sub(*end.end, nearest);
        const float limit = capsule ? reach : aS;
        if (!(LengthSquared(from) < limit * limit)) continue;
        RecordHit(s, t);
        DamageTest(s, t);
        if (MayPush(s, t)) {
            t.record->flags = uint16_t(t.record->flags | end.flag);
            const VxVector direction = capsule ? DirectionOf(from) : DirectionOf(Sub(nearest, *end.end));
            AddToPosition(s, Scale(direction, limit - std::sqrt(LengthSquared(from)) - 0.1f));
        }
        return;
    }
}

// Sphere (hS = its radius) or cylinder (hS = its half height) against a box
// turned about y.
void SphereBoxLike(ShapeSide& s, ShapeSide& x, float hS) {
    const int32_t yaw = x.shape->angleY + (x.object != nullptr ? x.object->ang.y : 0);
    VxMatrix toBox, toWorld;
    vxIdentityMatrix(&toBox);
    vxIdentityMatrix(&toWorld);
    vxRotateY(&toBox, -yaw);
    vxRotateY(&toWorld, yaw);
    const VxVector offset = Sub(s.centre, x.centre);
    VxVector l;
    vxTransformVector(&offset, &l, &toBox);
    const float ex = x.shape->a + s.shape->a;
    const float ez = x.shape->c + s.shape->a;
    if (!(-ex < l.x && l.x < ex && -ez < l.z && l.z < ez)) return;
    const float xTop = x.centre.y + x.shape->b;
    const float xBottom = x.centre.y - x.shape->b;
    const float sTop = s.centre.y + hS;
    const float sBottom = s.centre.y - hS;
    if (xTop > sBottom && xTop < 0.6f * sBottom + 0.4f * sTop) {
        RecordHit(s, x);
        s.record->flags = uint16_t(s.record->flags | kCollisionRests);
        x.record->flags = uint16_t(x.record->flags | kCollisionCarries);
        DamageTest(s, x);
        if (MayPush(s, x)) {
            if (Class0RestsOnClass45(s)) s.object->flags = uint16_t(s.object->flags | 0x0020);
            x.object->flags = uint16_t(x.object->flags | 0x0010);
            s.object->pos.y += (xTop - 0.01f) - sBottom;
        }
        ConfirmResting(s, x);
    } else if (sTop > xBottom && sTop < xBottom + 2.0f) {
        RecordHit(s, x);
        s.record->flags = uint16_t(s.record->flags | kCollisionCarries);
        x.record->flags = uint16_t(x.record->flags | kCollisionRests);
        DamageTest(s, x);
        if (MayPush(s, x)) {
            if (Class0RestsOnClass45(s)) s.object->flags = uint16_t(s.object->flags | 0x0010);
            x.object->flags = uint16_t(x.object->flags | 0x0020);
            s.object->pos.y += (xBottom + 0.01f) - sTop;
        }
    } else if (sTop > xBottom && xTop > sBottom) {
        RecordHit(s, x);
        s.record->flags = uint16_t(s.record->flags | kCollisionSide);
        x.record->flags = uint16_t(x.record->flags | kCollisionSide);
        DamageTest(s, x);
        // Nearest face; ties go to the faces of the shorter extent, by sign.
        const float toX = ex - std::fabs(l.x);
        const float toZ = ez - std::fabs(l.z);
        const bool xFace = ex > ez ? toX < toZ : !(toZ < toX);
        VxVector normal;
        if (xFace) {
            l.x = l.x >= 0.0f ? ex - 0.001f : 0.001f - ex;
            normal = {l.x >= 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f};
        } else {
            l.z = l.z >= 0.0f ? ez - 0.001f : 0.001f - ez;
            normal = {0.0f, 0.0f, l.z >= 0.0f ? -1.0f : 1.0f};
        }
        if (MayPush(s, x)) {
            VxVector back;
            vxTransformVector(&l, &back, &toWorld);
            s.object->pos.x += (x.centre.x + back.x) - s.centre.x;
            s.object->pos.z += (x.centre.z + back.z) - s.centre.z;
            vxTransformVector(&normal, &s.record->contactNormal, &toWorld);
        }
    }
}

void SweptSphere(ShapeSide& w, ShapeSide& b) {
    if (w.object == nullptr) return;
    VxVector start;
    if ((w.shape->flags & kShapeSweptStarted) != 0) {
        start = w.shape->centre;
    } else {
        start = {w.object->pos.x + 0.001f, w.object->pos.y, w.object->pos.z};
        w.shape->flags |= kShapeSweptStarted;
        w.shape->centre = start;
    }
    const VxVector end = w.object->pos;
    const VxVector segment = Sub(end, start);
    const float length2 = LengthSquared(segment);
    const float t = length2 > 0.0f ? Dot(Sub(b.centre, start), segment) / length2 : 0.0f;
    const VxVector nearest = {start.x + segment.x * t, start.y + segment.y * t, start.z + segment.z * t};
    const float dl = vxDistance(&b.centre, &nearest);
    const float reach = w.shape->a + b.shape->a;
    if (!(reach > dl)) return;
    const bool inside = t > 0.0f && t < 1.0f;
    if (!inside && !(vxDistance(&b.centre, &end) < reach) && !(vxDistance(&b.centre, &start) < reach)) return;
    RecordHit(w, b);
    DamageTest(w, b);
}

}  // namespace

// Axis of a tilted cylinder or capsule.
VxVector TiltedAxis(const ShapeSide& t) {
    const bool other = (t.shape->flags & kShapeOtherOrder) != 0;
    VxVector axis = {0.0f, 1.0f, 0.0f};
    if ((t.shape->flags & (kShapeAbsolute | kShapeUnrotated)) == 0 && t.object != nullptr)
        axis = TurnByAngles(axis, t.object->ang, other);
    const VxAngle3 own = {t.shape->angleX, t.shape->angleY, t.shape->angleZ};
    return TurnByAngles(axis, own, other);
}

void RotateByAngles(VxMatrix* m, const VxAngle3& a, bool otherOrder) {
    if (!otherOrder) {
        if (a.z != 0) vxRotateZ(m, a.z);
        if (a.x != 0) vxRotateX(m, a.x);
        if (a.y != 0) vxRotateY(m, a.y);
    } else {
        if (a.y != 0) vxRotateY(m, a.y);
        if (a.z != 0) vxRotateZ(m, a.z);
        if (a.x != 0) vxRotateX(m, a.x);
    }
}

VxVector HorizontalDirection(float dx, float dz) {
    const float length = std::sqrt(dx * dx + dz * dz);
    if (length == 0.0f) return {0.0f, 0.0f, 0.1f};
    return {dx / length, 0.0f, dz / length};
}

void MakeSide(CollisionRecord* record, int32_t index, ShapeSide* side) {
    side->record = record;
    side->task = record->owner;
    side->object = record->owner != nullptr ? record->owner->objectWork : nullptr;
    side->shape = &record->shapes[index];
    side->index = index;
    CollisionShapeCenter(side->object, side->shape, &side->centre);
}

void RecordHit(ShapeSide& x, ShapeSide& y) {
    RecordOne(x, y);
    RecordOne(y, x);
}

void DamageTest(ShapeSide& x, ShapeSide& y) {
    DamageOne(x, y);
    DamageOne(y, x);
}

bool MayPush(ShapeSide& x, const ShapeSide& y) {
    x.record->flags = uint16_t(x.record->flags | kCollisionTouched);
    if ((y.shape->classMask & kPushBit[ClassOf(x)]) == 0) return false;
    if ((x.shape->flags & kShapeNoPushWhenDamaged) != 0 && (y.shape->flags & kShapeNoPushWhenDamaged) != 0 &&
        (y.shape->strength & 0x10) != 0)
        return false;
    if ((x.shape->classMask & kRefuseBits[ClassOf(y)]) != 0) return false;
    x.record->flags = uint16_t(x.record->flags | kCollisionPushed);
    return x.object != nullptr;
}

void PushIntoPlayer(ShapeSide& x, const VxVector& move) {
    if (x.task != nullptr && x.task->parent == nullptr && LandCalls.playerOfTask != nullptr) {
        const int32_t player = LandCalls.playerOfTask(x.task);
        if (player >= 0) {
            *LandCalls.playerPush(player) = move;
            return;
        }
    }
    AddToPosition(x, move);
}

void ConfirmResting(ShapeSide& upper, ShapeSide& lower) {
    auto newest = [](ShapeSide& self, const ShapeSide& partner) -> CollisionHit* {
        const int n = self.record->hitCount - 1;
        if (n < 0 || n >= kCollisionHits) return nullptr;
        CollisionHit& hit = self.record->hits[n];
        const bool same = hit.partner == partner.task && hit.ownShape == uint8_t(self.index) &&
                          hit.partnerShape == uint8_t(partner.index);
        return same ? &hit : nullptr;
    };
    if (CollisionHit* hit = newest(upper, lower)) hit->flags = uint16_t(hit->flags | 0x1);
    if (CollisionHit* hit = newest(lower, upper)) hit->flags = uint16_t(hit->flags | 0x2);
}

bool Class0RestsOnClass45(const ShapeSide& x) {
    return x.record->collisionClass == 0 && CollisionNextClass45HitTask(x.task) != nullptr;
}

void TestShapePair(ShapeSide& a, ShapeSide& b) {
    static constexpr StackRule kSphereRule = {0.2f, 0.8f, 0.0f};
    static constexpr StackRule kCylinderRule = {0.3f, 0.7f, 0.001f};
    const uint8_t fa = a.shape->form;
    const uint8_t fb = b.shape->form;
    switch (fa) {
        case kShapeSphere:
            if (fb == kShapeSphere) SphereSphere(a, b);
            else if (fb == kShapeCylinder) SphereCylinderLike(a, b, a.shape->a, kSphereRule);
            else if (fb == kShapeTiltedCylinder) SphereAlongAxis(a, b, false);
            else if (fb == kShapeBox) SphereBoxLike(a, b, a.shape->a);
            else if (fb == kShapeCapsule) SphereAlongAxis(a, b, true);
            break;
        case kShapeCylinder:
            if (fb == kShapeSphere) SphereCylinderLike(b, a, b.shape->a, kSphereRule);
            else if (fb == kShapeCylinder) SphereCylinderLike(a, b, a.shape->b, kCylinderRule);
            else if (fb == kShapeBox) SphereBoxLike(a, b, a.shape->b);
            break;
        case kShapeTiltedCylinder:
            if (fb == kShapeSphere) SphereAlongAxis(b, a, false);
            break;
        case kShapeBox:
            if (fb == kShapeSphere) SphereBoxLike(b, a, b.shape->a);
            break;
        case kShapePlayerBody:
            // The body's own tests first; against spheres and capsules it is a
            // sphere.
            if (TestPlayerBody(a, b)) break;
            if (fb == kShapeSphere) SphereSphere(a, b);
            else if (fb == kShapeCylinder && (b.shape->classMask & 0x01) == 0)
                SphereCylinderLike(a, b, a.shape->a, kSphereRule);
            else if (fb == kShapeCapsule) SphereAlongAxis(a, b, true);
            break;
        case kShapeSweptSphere:
            if (fb == kShapeSphere || fb == kShapePlayerBody) SweptSphere(a, b);
            break;
        default: break;
    }
}

}  // namespace collision
