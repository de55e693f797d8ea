// The player body (form 7) against other bodies, cylinders the players stand
// on, boxes, walls and slope boxes. Unlike the ordinary shape tests these use
// the player's previous position (the history entry before the newest), so a
// body that moved far in one step is still stopped at the face it crossed, and
// they rewrite the newest history entry after moving the player.
#include <cmath>
#include <utility>

#include "src/land/c_colli_shape.h"
#include "src/land/land.h"
#include "src/land/land_hooks.h"
#include "src/kernel/task.h"

namespace collision {

namespace {

int32_t PlayerOf(const ShapeSide& s) {
    if (s.task == nullptr || LandCalls.playerOfTask == nullptr) return -1;
    return LandCalls.playerOfTask(s.task);
}

// The previous position: the history entry before the newest for a player;
// any other owner uses its current position.
VxVector PreviousPosition(const ShapeSide& s) {
    const int32_t player = PlayerOf(s);
    VxVector out = s.object->pos;
    if (player >= 0 && LandCalls.previousPlayerPosition != nullptr) LandCalls.previousPlayerPosition(player, &out);
    return out;
}

void RewriteHistory(const ShapeSide& s) {
    const int32_t player = PlayerOf(s);
    if (player >= 0 && LandCalls.rewritePlayerPosition != nullptr)
        LandCalls.rewritePlayerPosition(player, &s.object->pos);
}

// The body centre: the owner's position raised by the half height along up.
VxVector BodyCentre(const ShapeSide& p) {
    const float b = p.shape->b;
    return {p.object->pos.x - Gravity.direction.x * b, p.object->pos.y - Gravity.direction.y * b,
            p.object->pos.z - Gravity.direction.z * b};
}

void SetFlags(ObjectWork* o, uint16_t bits) {
    if (o != nullptr) o->flags = uint16_t(o->flags | bits);
}

// Turns by yaw about y (the wall and box frames).
VxVector TurnY(const VxVector& v, int32_t yaw) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, yaw);
    VxVector out;
    vxTransformVector(&v, &out, &m);
    return out;
}

int32_t ShapeYaw(const ShapeSide& s) {
    const bool own = (s.shape->flags & (kShapeAbsolute | kShapeUnrotated)) != 0 || s.object == nullptr;
    return s.shape->angleY + (own ? 0 : s.object->ang.y);
}

void BodyBody(ShapeSide& a, ShapeSide& b) {
    const VxVector d = Sub(a.centre, b.centre);
    const float reach = a.shape->a + b.shape->a;
    const float distance2 = LengthSquared(d);
    if (!(distance2 < reach * reach)) return;
    RecordHit(a, b);
    DamageTest(a, b);
    const VxVector n = HorizontalDirection(d.x, d.z);
    const int32_t pa = PlayerOf(a), pb = PlayerOf(b);
    float w = 0.5f;
    if (pa >= 0 && pb >= 0) {
        const VxVector speedA = LandCalls.playerLocalSpeed(pa), speedB = LandCalls.playerLocalSpeed(pb);
        const float sa = vxVectorLength(&speedA);
        const float sb = vxVectorLength(&speedB);
        if (sa != 0.0f || sb != 0.0f) w = std::fmin(1.0f, sa / (sa + sb));
    }
    const float overlap = reach - std::sqrt(distance2);
    a.record->contactNormal.x = n.x;
    a.record->contactNormal.z = n.z;
    if (MayPush(a, b) && pa >= 0) *LandCalls.playerPush(pa) = {w * overlap * n.x, 0.0f, w * overlap * n.z};
    if (MayPush(b, a) && pb >= 0) {
        const float k = -(1.0f - w) * overlap;
        *LandCalls.playerPush(pb) = {k * n.x, 0.0f, k * n.z};
    }
}

void BodyCylinder(ShapeSide& p, ShapeSide& c) {
    const VxVector centre = BodyCentre(p);
    const float pTop = centre.y + p.shape->b, pBottom = centre.y - p.shape->b;
    const float cTop = c.centre.y + c.shape->b, cBottom = c.centre.y - c.shape->b;
    const float dx = centre.x - c.centre.x, dz = centre.z - c.centre.z;
    const float d2 = dx * dx + dz * dz;
    const float foot = p.shape->c + c.shape->a;
    if (pBottom < cTop && cTop < 0.6f * pBottom + 0.4f * pTop && d2 < foot * foot) {
        RecordHit(p, c);
        p.record->flags = uint16_t(p.record->flags | kCollisionRests);
        c.record->flags = uint16_t(c.record->flags | kCollisionCarries);
        DamageTest(p, c);
        if (MayPush(p, c)) {
            if (Class0RestsOnClass45(p)) SetFlags(p.object, 0x0020);
            SetFlags(c.object, 0x0010);
            p.object->ang.x = 0;
            p.object->ang.z = 0;
            p.object->pos.y += cTop - 0.01f - pBottom;
        }
        ConfirmResting(p, c);
        return;
    }
    const float reach = p.shape->a + c.shape->a;
    if (!(d2 < reach * reach)) return;
    if (pTop > cBottom && pTop < cBottom + 2.0f) {
        RecordHit(p, c);
        p.record->flags = uint16_t(p.record->flags | kCollisionCarries);
        c.record->flags = uint16_t(c.record->flags | kCollisionRests);
        DamageTest(p, c);
        if (MayPush(p, c)) {
            if (Class0RestsOnClass45(p)) SetFlags(p.object, 0x0010);
            SetFlags(c.object, 0x0020);
            p.object->pos.y += cBottom + 0.01f - pTop;
        }
    } else if (cTop > pBottom && pTop > cBottom && cTop > 0.6f * pBottom + 0.4f * pTop) {
        RecordHit(p, c);
        p.record->flags = uint16_t(p.record->flags | kCollisionSide);
        c.record->flags = uint16_t(c.record->flags | kCollisionSide);
        DamageTest(p, c);
        const float D = std::sqrt(d2) - p.shape->a - c.shape->a;
        if (D >= 0.0f) return;
        const VxVector n = HorizontalDirection(dx, dz);
        p.record->contactNormal.x = n.x;
        p.record->contactNormal.z = n.z;
        if (MayPush(p, c)) {
            p.object->pos.x += 0.5f * (-D - 0.1f) * n.x;
            p.object->pos.z += 0.5f * (-D - 0.1f) * n.z;
        }
    }
}

bool InsideRect(const VxVector& l, float ex, float ez) { return -ex < l.x && l.x < ex && -ez < l.z && l.z < ez; }

// The frame of a box test: a box turned about y by its yaw, or the gravity
// box, whose y is the up axis of the gravity axis code (with its sign) and
// whose x and z are the other two world axes in order.
struct BoxFrame {
    bool gravity;
    int32_t yaw;
    int32_t code;

    float UpSign() const { return (code & 1) != 0 ? 1.0f : -1.0f; }
    VxVector ToLocal(const VxVector& v) const {
        if (!gravity) return TurnY(v, -yaw);
        switch (code >> 1) {
            case 0: return {v.y, v.x * UpSign(), v.z};
            case 2: return {v.x, v.z * UpSign(), v.y};
            default: return {v.x, v.y * UpSign(), v.z};
        }
    }
    VxVector ToWorld(const VxVector& l) const {
        if (!gravity) return TurnY(l, yaw);
        switch (code >> 1) {
            case 0: return {l.y * UpSign(), l.x, l.z};
            case 2: return {l.x, l.z, l.y * UpSign()};
            default: return {l.x, l.y * UpSign(), l.z};
        }
    }
};

void MoveBy(ObjectWork* o, const VxVector& d) { o->pos = {o->pos.x + d.x, o->pos.y + d.y, o->pos.z + d.z}; }

// The body against a box in its frame: landing on the top (from the side
// it stood or fell from), a head bump under the bottom, and the sides, where
// a body that crossed a face since its previous position is stopped at it.
void BodyBoxInFrame(ShapeSide& p, ShapeSide& x, const VxVector& boxCentre, const BoxFrame& f) {
    const float bP = p.shape->b;
    const VxVector centre = BodyCentre(p);
    const VxVector previous = PreviousPosition(p);
    // The previous body centre: raised along y by a turned box, along the
    // gravity's up by the gravity box.
    const VxVector raised = f.gravity ? f.ToWorld({0.0f, bP, 0.0f}) : VxVector{0.0f, bP, 0.0f};
    const VxVector l = f.ToLocal(Sub(centre, boxCentre));
    const VxVector lp =
        f.ToLocal(Sub({previous.x + raised.x, previous.y + raised.y, previous.z + raised.z}, boxCentre));
    const float pTop = l.y + bP, pBottom = l.y - bP;
    const float xTop = x.shape->b, xBottom = -x.shape->b;
    const float aP = p.shape->a, cP = p.shape->c;
    if (pBottom < xTop &&
        (xTop < 0.6f * pBottom + 0.4f * pTop || (lp.y > bP + x.shape->b - 0.1f && l.y - lp.y < 0.0f))) {
        if (!InsideRect(l, x.shape->a + cP, x.shape->c + cP)) return;
        RecordHit(p, x);
        p.record->flags = uint16_t(p.record->flags | kCollisionRests);
        x.record->flags = uint16_t(x.record->flags | kCollisionCarries);
        DamageTest(p, x);
        if (MayPush(p, x)) {
            if (Class0RestsOnClass45(p)) SetFlags(p.object, 0x0020);
            SetFlags(x.object, 0x0010);
            MoveBy(p.object, f.ToWorld({0.0f, xTop - (f.gravity ? 0.001f : 0.01f) - pBottom, 0.0f}));
            RewriteHistory(p);
            if (!f.gravity) {
                p.object->ang.x = 0;
                p.object->ang.z = 0;
            }
        }
        ConfirmResting(p, x);
        return;
    }
    if (pTop > xBottom && pTop < xBottom + 2.0f) {
        const float k = f.gravity ? 1.0f : 0.99f;
        if (!InsideRect(l, k * (aP + x.shape->a), k * (aP + x.shape->c))) return;
        RecordHit(p, x);
        p.record->flags = uint16_t(p.record->flags | kCollisionCarries);
        x.record->flags = uint16_t(x.record->flags | kCollisionRests);
        DamageTest(p, x);
        if (MayPush(p, x)) {
            if (Class0RestsOnClass45(p)) SetFlags(p.object, 0x0010);
            SetFlags(x.object, 0x0020);
            if (f.gravity) {
                MoveBy(p.object, f.ToWorld({0.0f, xBottom - pTop, 0.0f}));
                RewriteHistory(p);
            } else {
                const int32_t player = PlayerOf(p);
                if (player >= 0) LandCalls.playerPush(player)->y = xBottom + 0.01f - pTop;
            }
        }
        ConfirmResting(x, p);
        return;
    }
    if (!(xBottom < pTop && xTop > pBottom)) return;
    const float ex = aP + x.shape->a, ez = aP + x.shape->c;
    const bool keepCrossing = (x.shape->flags & 0x10000) != 0;
    VxVector result = l, normal{};
    bool found = false;
    if (InsideRect(lp, ex, ez)) {
        if (!InsideRect(l, ex, ez)) return;
        // The nearest face of the previous point.
        const VxVector& from = keepCrossing ? lp : l;
        result = from;
        const float faces[4] = {lp.x + ex, ex - lp.x, lp.z + ez, ez - lp.z};
        int nearest = 0;
        for (int i = 1; i < 4; ++i)
            if (faces[i] < faces[nearest]) nearest = i;
        switch (nearest) {
            case 0:
                result.x = 0.001f - ex;
                normal = {-1.0f, 0.0f, 0.0f};
                break;
            case 1:
                result.x = ex - 0.001f;
                normal = {1.0f, 0.0f, 0.0f};
                break;
            case 2:
                result.z = 0.001f - ez;
                normal = {0.0f, 0.0f, -1.0f};
                break;
            default:
                result.z = ez - 0.001f;
                normal = {0.0f, 0.0f, 1.0f};
                break;
        }
        found = true;
        RecordHit(p, x);
        DamageTest(p, x);
    } else {
        const float dx = l.x - lp.x, dz = l.z - lp.z;
        const float faceX = dx >= 0.0f ? -ex : ex;
        if ((lp.x <= faceX && faceX <= l.x) || (l.x <= faceX && faceX <= lp.x)) {
            const float t = dx != 0.0f ? (faceX - lp.x) / dx : 0.0f;
            const VxVector crossing = {faceX, lp.y + (l.y - lp.y) * t, lp.z + dz * t};
            if (-ez <= crossing.z && crossing.z <= ez) {
                result = keepCrossing ? crossing : l;
                result.x = dx >= 0.0f ? faceX + 0.001f : faceX - 0.001f;
                normal = {dx >= 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f};
                found = true;
                RecordHit(p, x);
                DamageTest(p, x);
            }
        }
        const float faceZ = dz >= 0.0f ? -ez : ez;
        if ((lp.z <= faceZ && faceZ <= l.z) || (l.z <= faceZ && faceZ <= lp.z)) {
            const float t = dz != 0.0f ? (faceZ - lp.z) / dz : 0.0f;
            const VxVector crossing = {lp.x + dx * t, lp.y + (l.y - lp.y) * t, faceZ};
            if (-ex <= crossing.x && crossing.x <= ex) {
                result = keepCrossing ? crossing : l;
                result.z = dz >= 0.0f ? faceZ + 0.001f : faceZ - 0.001f;
                normal = {0.0f, 0.0f, dz >= 0.0f ? -1.0f : 1.0f};
                found = true;
                RecordHit(p, x);
                DamageTest(p, x);
            }
        }
    }
    if (!found) return;
    p.record->flags = uint16_t(p.record->flags | kCollisionSide);
    x.record->flags = uint16_t(x.record->flags | kCollisionSide);
    if (MayPush(p, x)) {
        const VxVector back = f.ToWorld({result.x, result.y - bP, result.z});
        p.object->pos = {back.x + boxCentre.x, back.y + boxCentre.y, back.z + boxCentre.z};
        p.record->contactNormal = f.ToWorld(normal);
        RewriteHistory(p);
    }
}

void BodyBox(ShapeSide& p, ShapeSide& x) { BodyBoxInFrame(p, x, x.centre, {false, ShapeYaw(x), 0}); }

// The gravity box is never turned; its centre is the owner's position plus
// the centre field (the centre itself with flag 0x20).
void BodyGravityBox(ShapeSide& p, ShapeSide& x) {
    VxVector centre = x.shape->centre;
    if ((x.shape->flags & kShapeAbsolute) == 0 && x.object != nullptr)
        centre = {centre.x + x.object->pos.x, centre.y + x.object->pos.y, centre.z + x.object->pos.z};
    BodyBoxInFrame(p, x, centre, {true, 0, Gravity.axisCode});
}

// The body against a tilted cylinder: pushed out sideways along the axis,
// or, past an end, out along the axis (landing on the upper end).
void BodyTiltedCylinder(ShapeSide& p, ShapeSide& t) {
    const VxVector u = TiltedAxis(t);
    const float L = t.shape->b + p.shape->b;
    const VxVector e0 = {t.centre.x - u.x * L, t.centre.y - u.y * L, t.centre.z - u.z * L};
    const VxVector e1 = {t.centre.x + u.x * L, t.centre.y + u.y * L, t.centre.z + u.z * L};
    const VxVector c = p.centre;
    const VxVector toBody = Sub(c, e0);
    const float along = toBody.x * u.x + toBody.y * u.y + toBody.z * u.z;
    const VxVector nearest = {e0.x + u.x * along, e0.y + u.y * along, e0.z + u.z * along};
    const float dl = std::sqrt(LengthSquared(Sub(c, nearest)));
    const float reach = t.shape->a + p.shape->a;
    if (!(reach > dl) || !(along > 0.0f && along < 2.0f * L)) return;
    RecordHit(p, t);
    DamageTest(p, t);
    t.record->flags = uint16_t(t.record->flags | kCollisionSide);
    const VxVector fromCentre = Sub(nearest, t.centre);
    const float offset = std::sqrt(LengthSquared(fromCentre));
    auto unitOr = [](VxVector v) {
        const float l = std::sqrt(LengthSquared(v));
        return l > 0.0f ? VxVector{v.x / l, v.y / l, v.z / l} : VxVector{0.0f, 0.0f, 0.1f};
    };
    if (offset * offset < (L - 3.0f) * (L - 3.0f)) {
        VxVector v = Sub(c, nearest);
        if (v.z >= 0.0f && v.z <= 0.1f) v.z += Sub(e1, nearest).z >= 0.0f ? 1.0f : -1.0f;
        const float m = reach - dl - 0.1f;
        v = unitOr(v);
        if (MayPush(p, t)) MoveBy(p.object, {m * v.x, m * v.y, m * v.z});
        if (MayPush(t, p) && t.object != nullptr) MoveBy(t.object, {-m * v.x, -m * v.y, -m * v.z});
        return;
    }
    if (!(dl < p.shape->c + t.shape->a)) return;
    const VxVector out = unitOr(fromCentre);
    if (out.y > 0.65f) {
        if (Class0RestsOnClass45(p)) SetFlags(p.object, 0x0020);
        SetFlags(t.object, 0x0010);
        p.record->flags = uint16_t(p.record->flags | kCollisionRests);
        t.record->flags = uint16_t(t.record->flags | kCollisionCarries);
        ConfirmResting(p, t);
    }
    if (MayPush(p, t)) {
        const float k = L - offset;
        MoveBy(p.object, {k * out.x, k * out.y, k * out.z});
        p.object->flags = uint16_t(p.object->flags & ~0x0008);
    }
}

// The body's move from its previous position, in samples at most 2.5 apart:
// previous + k step for k = 1 .. n - 1, then the current position.
template <class Visit>
void SampleMove(const ShapeSide& p, Visit visit) {
    const VxVector previous = PreviousPosition(p);
    const VxVector current = p.object->pos;
    const VxVector move = Sub(current, previous);
    float length = std::sqrt(LengthSquared(move));
    VxVector step{};
    if (length == 0.0f) {
        length = 0.01f;
    } else {
        step = {move.x * 2.5f / length, move.y * 2.5f / length, move.z * 2.5f / length};
    }
    const int32_t n = int32_t(std::ceil(length / 2.5f));
    for (int32_t k = 1; k < n; ++k) {
        const VxVector at = {previous.x + step.x * float(k), previous.y + step.y * float(k),
                             previous.z + step.z * float(k)};
        if (visit(at)) return;
    }
    visit(current);
}

void BodyWall(ShapeSide& p, ShapeSide& w) {
    const int32_t yaw = ShapeYaw(w);
    const float aP = p.shape->a, bP = p.shape->b;
    SampleMove(p, [&](const VxVector& at) {
        const VxVector l = TurnY(Sub({at.x, at.y + bP, at.z}, w.centre), -yaw);
        const bool hit = -w.shape->b < l.y + bP && w.shape->b > l.y - bP && -w.shape->a < l.x + aP &&
                         l.x - aP < w.shape->a && -30.0f < l.z && l.z < aP;
        if (!hit) return false;
        const VxVector back = TurnY({l.x, l.y, aP + 0.1f}, yaw);
        p.object->pos.x = back.x + w.centre.x;
        p.object->pos.z = back.z + w.centre.z;
        RewriteHistory(p);
        return true;
    });
}

void BodySlope(ShapeSide& p, ShapeSide& q) {
    const int32_t yaw = ShapeYaw(q);
    float aQ = q.shape->a, bQ = q.shape->b;
    const float cQ = q.shape->c;
    int32_t tilt = q.shape->angleZ & 0xFFFF;
    if (tilt >= 0x2000 && tilt < 0x6000) {
        tilt -= 0x4000;
        std::swap(aQ, bQ);
    } else if (tilt >= 0x6000 && tilt < 0xA000) {
        tilt -= 0x8000;
    } else if (tilt >= 0xA000 && tilt < 0xE000) {
        tilt -= 0xC000;
        std::swap(aQ, bQ);
    }
    const int32_t i = int16_t(uint16_t(tilt));
    const float aP = p.shape->a, bP = p.shape->b, cP = p.shape->c;
    const float radians = float(i) * 3.14159265f / 32768.0f;
    const float s = std::sin(radians), c = std::cos(radians), t = std::tan(radians);
    const float ulx = -(aQ + cP) * c - bQ * s, uly = -(aQ + cP) * s + bQ * c;
    const float urx = (aQ + cP) * c - bQ * s;
    SampleMove(p, [&](const VxVector& at) {
        const VxVector l = TurnY(Sub({at.x, at.y + bP, at.z}, q.centre), -yaw);
        if (!(std::fabs(l.z) < cQ + aP)) return false;
        const float top = t * (l.x - ulx) + uly;
        const float bottom = t * (l.x + ulx) - uly;
        const float bodyTop = l.y + bP, bodyBottom = l.y - bP;
        if (std::fabs(l.z) < cQ + cP && ulx < l.x && l.x < urx && top - 3.0f < bodyBottom && bodyBottom <= top) {
            RecordHit(p, q);
            SetFlags(q.object, 0x0010);
            p.record->flags = uint16_t(p.record->flags | kCollisionRests);
            q.record->flags = uint16_t(q.record->flags | kCollisionCarries);
            DamageTest(p, q);
            if (MayPush(p, q)) {
                p.object->flags = uint16_t(p.object->flags & ~0x0008);
                p.object->ang.x = 0;
                p.object->ang.z = 0;
                p.object->pos.y += top - bodyBottom - 0.001f;
                if (p.record->collisionClass == 0 && CollisionNextClass45HitTask(p.task) != nullptr)
                    SetFlags(p.object, 0x0020);
            }
            ConfirmResting(p, q);
        } else if (-urx < l.x && l.x < -ulx && bottom <= bodyTop && bodyTop <= bottom + 3.0f) {
            RecordHit(p, q);
            SetFlags(q.object, 0x0020);
            p.record->flags = uint16_t(p.record->flags | kCollisionCarries);
            q.record->flags = uint16_t(q.record->flags | kCollisionRests);
            DamageTest(p, q);
            if (MayPush(p, q)) {
                if ((p.object->flags & 0x0001) == 0) p.object->pos.y += bottom - bodyTop;
                p.object->flags = uint16_t(p.object->flags & ~0x0008);
                if (p.record->collisionClass == 0 && CollisionNextClass45HitTask(p.task) != nullptr)
                    SetFlags(p.object, 0x0010);
            }
        } else {
            const float xr = l.x * c + l.y * s, yr = -l.x * s + l.y * c;
            if (!(-(aQ + aP) < xr && xr < aQ + aP && -(bQ + aP) + 2.0f < yr && yr < bQ + aP - 4.0f)) return false;
            RecordHit(p, q);
            p.record->flags = uint16_t(p.record->flags | kCollisionSide);
            q.record->flags = uint16_t(q.record->flags | kCollisionSide);
            DamageTest(p, q);
            if (MayPush(p, q)) {
                const float g = xr * (cQ + aP) + l.z * (aQ + aP);
                const float h = l.z * (aQ + aP) - xr * (cQ + aP);
                VxVector d;
                if (h > 0.0f && g > 0.0f) d = {0.0f, 0.0f, 0.999f * (cQ + aP) - l.z};
                else if (h > 0.0f) d = {-0.999f * (aQ + aP) - xr, 0.0f, 0.0f};
                else if (g >= 0.0f) d = {0.999f * (aQ + aP) - xr, 0.0f, 0.0f};
                else d = {0.0f, 0.0f, -0.999f * (cQ + aP) - l.z};
                const VxVector untilted = {d.x * c - d.y * s, d.x * s + d.y * c, d.z};
                const VxVector world = TurnY(untilted, yaw);
                p.object->pos.x += 0.3f * world.x;
                p.object->pos.z += 0.3f * world.z;
                if ((p.object->flags & 0x0001) == 0) p.object->pos.y += 0.3f * world.y;
                VxVector normal = world;
                if (vxNormalize(&normal) > 0.0f) p.record->contactNormal = normal;
            }
        }
        RewriteHistory(p);
        return true;
    });
}

}  // namespace

bool TestPlayerBody(ShapeSide& body, ShapeSide& other) {
    if (body.object == nullptr) return false;
    switch (other.shape->form) {
        case kShapePlayerBody: BodyBody(body, other); return true;
        case kShapeCylinder:
            if ((other.shape->classMask & 0x01) == 0) return false;
            BodyCylinder(body, other);
            return true;
        case kShapeBox: BodyBox(body, other); return true;
        case kShapeGravityBox: BodyGravityBox(body, other); return true;
        case kShapeTiltedCylinder: BodyTiltedCylinder(body, other); return true;
        case kShapeWall: BodyWall(body, other); return true;
        case kShapeSlopeBox: BodySlope(body, other); return true;
        default: return false;
    }
}

}  // namespace collision
