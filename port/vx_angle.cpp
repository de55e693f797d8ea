#include "port/vx_angle.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_motion.h"
#include "port/vx_view.h"

namespace {

uint32_t gSavedAndMask = 0xFFFFFFFFu;
uint32_t gSavedOrMask = 0;
uint32_t gSavedDrawFlags = 0;
CameraDefaults gLastDefaults{};

int32_t RadiansToAngle(double r) { return crt::DoubleToInt(r * kAngleUnitsPerRadian); }

}  // namespace

uint16_t ApproachAngle(int32_t target, int32_t step, int32_t current) {
    const int32_t d = int16_t(uint16_t(uint32_t(target - current)));
    if (-step <= d && d <= step) return uint16_t(target);
    return uint16_t(d < 0 ? current - step : current + step);
}

int32_t SignedAngleDelta(int32_t a, int32_t b) { return int16_t(uint16_t(uint32_t(a - b))); }

uint16_t AngleDifference(int32_t a, int32_t b) {
    const int32_t d = SignedAngleDelta(a, b);
    return uint16_t(d < 0 ? -d : d);
}

int32_t AngleBetweenVectors(const VxVector* axis, const VxVector* a, const VxVector* b) {
    const float dot = a->x * b->x + a->y * b->y + a->z * b->z;
    if (dot <= -1.0f) return 0x8000;
    if (dot >= 1.0f) return 0;
    int32_t angle = RadiansToAngle(std::acos(double(dot)));
    if (axis != nullptr) {
        // b x a
        const VxVector c{b->y * a->z - b->z * a->y, b->z * a->x - b->x * a->z, b->x * a->y - b->y * a->x};
        if (axis->x * c.x + axis->y * c.y + axis->z * c.z < 0.0f) angle = 0x10000 - angle;
    }
    return angle;
}

void DirectionAngles(const VxVector* v, const VxVector* reference, VxAngle3* out) {
    auto heading = [](const VxVector* d) { return RadiansToAngle(std::atan2(double(d->x), double(-d->z))); };
    auto elevation = [](const VxVector* d) {
        const float h = d->x * d->x + d->z * d->z;
        return RadiansToAngle(std::atan2(double(-d->y), std::sqrt(double(h > 0.0f ? h : 0.0f))));
    };
    out->y = heading(v);
    out->z = elevation(v);
    if (reference != nullptr) {
        out->y -= heading(reference);
        out->z -= elevation(reference);
    }
}

float FloorModulo(float a, float b) {
    if (b == 0.0f) return 0.0f;
    return a - b * std::floor(a / b);
}

float ApproachValue(float current, float target, float step) {
    if (target > current + step) return current + step;
    if (target < current - step) return current - step;
    return target;
}

float RelativeDot(const VxVector* o, const VxVector* p, const VxVector* q) {
    return (q->x - o->x) * (p->x - o->x) + (q->y - o->y) * (p->y - o->y) + (q->z - o->z) * (p->z - o->z);
}

void VectorDifference(VxVector* out, const VxVector* a, const VxVector* b) {
    *out = VxVector{a->x - b->x, a->y - b->y, a->z - b->z};
}

float PointDistance(const VxVector* a, const VxVector* b) {
    const float dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
    const float s = dx * dx + dy * dy + dz * dz;
    return std::sqrt(s > 0.0f ? s : 0.0f);
}

void CubicBezierPoint(const VxVector* p0, const VxVector* p1, const VxVector* p2, const VxVector* p3, VxVector* out,
                      float t) {
    const float u = 1.0f - t;
    const float w0 = u * u * u, w1 = 3.0f * t * u * u, w2 = 3.0f * t * t * u, w3 = t * t * t;
    *out =
        VxVector{w0 * p0->x + w1 * p1->x + w2 * p2->x + w3 * p3->x, w0 * p0->y + w1 * p1->y + w2 * p2->y + w3 * p3->y,
                 w0 * p0->z + w1 * p1->z + w2 * p2->z + w3 * p3->z};
}

void TriangleNormal(const VxVector* a, const VxVector* b, const VxVector* c, VxVector* out) {
    const VxVector u{b->x - a->x, b->y - a->y, b->z - a->z};
    const VxVector v{c->x - a->x, c->y - a->y, c->z - a->z};
    *out = VxVector{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

float vxLinePlaneIntersection(VxVector* out, const VxLine* line, const VxPlane* plane) {
    const VxVector& d = line->dir;
    const VxVector& n = plane->normal;
    const float nd = n.x * d.x + n.y * d.y + n.z * d.z;
    const float lens = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) * std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    const float cosine = lens > 0.0f ? nd / lens : 0.0f;
    if (std::fabs(cosine) < 0.025f) {
        VxVector foot;
        const float distance = vxPointPlaneDistance(plane, &foot, &line->point);
        if (out) *out = foot;
        return distance;
    }
    if (out) {
        const VxVector& p = line->point;
        const VxVector& p0 = plane->point;
        const float t = -((n.x * p.x + n.y * p.y + n.z * p.z) - (n.x * p0.x + n.y * p0.y + n.z * p0.z)) / nd;
        *out = VxVector{p.x + t * d.x, p.y + t * d.y, p.z + t * d.z};
    }
    return 0.0f;
}

void vxNormalFromPoints(const VxVector* a, const VxVector* b, const VxVector* c, VxVector* out) {
    TriangleNormal(a, b, c, out);
}

int32_t ListObjectTree(VxObject** array, int32_t counter, int32_t capacity) {
    if (array == nullptr || counter < 0 || counter >= capacity) return counter;
    VxObject* node = array[counter];
    ++counter;
    if (node == nullptr) return counter;
    if (node->child != nullptr && counter < capacity) {
        array[counter] = node->child;
        counter = ListObjectTree(array, counter, capacity);
    }
    if (node->sibling != nullptr && counter < capacity) {
        array[counter] = node->sibling;
        counter = ListObjectTree(array, counter, capacity);
    }
    return counter;
}

int32_t PushUnitMatrix() {
    vxPushMatrix();
    vxIdentityMatrix(nullptr);
    return 1;
}

void SaveStripFlagMasks() {
    gSavedAndMask = VxStripFlagAndMask;
    gSavedOrMask = VxStripFlagOrMask;
}

void RestoreStripFlagMasks() {
    VxStripFlagAndMask = gSavedAndMask;
    VxStripFlagOrMask = gSavedOrMask;
}

void OrStripFlagMasks(uint32_t andBits, uint32_t orBits) {
    VxStripFlagAndMask |= andBits;
    VxStripFlagOrMask |= orBits;
}

void SaveMaterialFlags() { gSavedDrawFlags = VxDrawFlags; }
void ResetMaterialFlags() { VxDrawFlags = gSavedDrawFlags; }

uint32_t SetMaterialFlags(uint32_t bits) {
    VxDrawFlags |= bits;
    return bits;
}

void ClearMaterialFlags(uint32_t bits) { VxDrawFlags &= ~bits; }

void SetMaterialColorOffset(float alpha, float red, float green, float blue) {
    VxColorOverride[0] = alpha;
    VxColorOverride[1] = red;
    VxColorOverride[2] = green;
    VxColorOverride[3] = blue;
}

void vxBeginColorOverride(float value) {
    for (float& f : VxColorOverride) f = value;
    SaveStripFlagMasks();
}

void vxEndColorOverride() {
    for (float& f : VxColorOverride) f = 0.0f;
    RestoreStripFlagMasks();
}

void vxEvalCameraMotion(VxVector* eye, VxVector* look, int32_t* roll, int32_t* viewAngle,
                        const CameraDefaults* defaults, const VxMotion* motion, float frame) {
    vxLoadMotionSlot(motion, frame);
    const uint16_t type = motion ? motion->type : 0;
    auto skip = [](VxVector* scratch) { vxEvalVectorTrack(scratch); };
    VxVector scratch;
    if (!((type & 0x01) && vxEvalVectorTrack(eye))) *eye = defaults->eye;
    if (type & 0x02) skip(&scratch);
    if (type & 0x04) skip(&scratch);
    bool haveLook = false;
    if (type & 0x40) {
        VxVector target;
        if (vxEvalVectorTrack(&target)) {
            *look = VxVector{target.x - eye->x, target.y - eye->y, target.z - eye->z};
            haveLook = true;
        }
    } else if (type & 0x08) {
        haveLook = vxEvalVectorTrack(look) != 0;
    }
    if (!haveLook) *look = defaults->look;
    if (type & 0x10) skip(&scratch);
    if (type & 0x20) skip(&scratch);
    if (!((type & 0x80) && vxEvalScalarTrack(roll))) *roll = defaults->roll;
    if (!((type & 0x100) && vxEvalScalarTrack(viewAngle))) *viewAngle = defaults->viewAngle;
}

void vxSetViewFromCameraMotion(const CameraDefaults* defaults, const VxMotion* motion, float frame) {
    VxView view{};
    VxVector eye, look;
    vxEvalCameraMotion(&eye, &look, &view.roll, &view.fov, defaults, motion, frame);
    gLastDefaults = *defaults;
    view.px = eye.x, view.py = eye.y, view.pz = eye.z;
    view.vx = look.x, view.vy = look.y, view.vz = look.z;
    view.roll = -view.roll;
    vxSetView(&view);
}

const CameraDefaults* vxLastCameraDefaults() { return &gLastDefaults; }

// ---- Text ----

namespace {

struct Writer {
    char* out;
    size_t capacity;
    size_t length = 0;
    void Put(char c) {
        if (capacity != 0 && length + 1 < capacity) out[length] = c;
        ++length;
    }
    void Repeat(char c, int n) {
        for (int i = 0; i < n; ++i) Put(c);
    }
};

}  // namespace

int32_t FormatString(char* buffer, size_t capacity, const char* format, ...) {
    if (buffer == nullptr || format == nullptr) return 0;
    va_list ap;
    va_start(ap, format);
    Writer w{buffer, capacity};
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            w.Put(*p);
            continue;
        }
        bool left = false, plus = false, zero = false;
        for (++p; *p == '-' || *p == '+' || *p == '0'; ++p) {
            if (*p == '-') left = true;
            else if (*p == '+') plus = true;
            else zero = true;
        }
        int width = 0;
        for (; *p >= '0' && *p <= '9'; ++p) width = width < 10000 ? width * 10 + (*p - '0') : width;
        if (*p == '\0') break;
        // The field's text: sign, then digits or characters.
        char text[40];
        const char* body = text;
        int bodyLength = 0;
        char sign = 0;
        bool numeric = false;
        const char conv = *p;
        switch (conv) {
            case 'c':
                text[0] = char(va_arg(ap, int));
                bodyLength = 1;
                break;
            case 'd':
            case 'u':
            case 'x':
            case 'X': {
                numeric = true;
                uint32_t magnitude;
                if (conv == 'd') {
                    const int32_t v = va_arg(ap, int32_t);
                    if (v < 0) sign = '-';
                    else if (plus) sign = '+';
                    magnitude = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
                } else {
                    magnitude = va_arg(ap, uint32_t);
                    if (conv == 'u' && plus) sign = '+';
                }
                const unsigned base = (conv == 'x' || conv == 'X') ? 16 : 10;
                const char* digits = conv == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
                char rev[16];
                int n = 0;
                do {
                    rev[n++] = digits[magnitude % base];
                    magnitude /= base;
                } while (magnitude != 0);
                for (int i = 0; i < n; ++i) text[i] = rev[n - 1 - i];
                bodyLength = n;
                break;
            }
            case 's': {
                const char* s = va_arg(ap, const char*);
                body = s ? s : "";
                bodyLength = int(std::strlen(body));
                break;
            }
            default:
                (void)va_arg(ap, uint32_t);
                bodyLength = 0;
                break;
        }
        const int fieldLength = bodyLength + (sign ? 1 : 0);
        const int pad = width > fieldLength ? width - fieldLength : 0;
        if (left) {
            if (sign) w.Put(sign);
            for (int i = 0; i < bodyLength; ++i) w.Put(body[i]);
            w.Repeat(' ', pad);
        } else if (zero && numeric) {
            if (sign) w.Put(sign);
            w.Repeat('0', pad);
            for (int i = 0; i < bodyLength; ++i) w.Put(body[i]);
        } else {
            w.Repeat(' ', pad);
            if (sign) w.Put(sign);
            for (int i = 0; i < bodyLength; ++i) w.Put(body[i]);
        }
    }
    va_end(ap);
    if (capacity != 0) buffer[w.length < capacity ? w.length : capacity - 1] = '\0';
    return int32_t(w.length < capacity ? w.length : (capacity ? capacity - 1 : 0));
}
