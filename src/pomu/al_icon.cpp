#include "src/pomu/al_icon.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_screen2d.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"

const uint8_t kIconBallColours[kIconColourSets][6][3] = {
    {{255, 255, 76}, {255, 255, 0}, {0, 178, 255}, {255, 255, 0}, {0, 255, 178}, {255, 153, 51}},
    {{0, 127, 255}, {0, 127, 255}, {127, 255, 0}, {178, 127, 255}, {255, 153, 153}, {255, 255, 0}},
    {{255, 127, 127}, {255, 127, 127}, {0, 178, 204}, {255, 127, 255}, {0, 0, 255}, {255, 255, 0}},
    {{255, 204, 127}, {255, 204, 0}, {255, 204, 0}, {255, 204, 0}, {255, 204, 0}, {255, 204, 0}},
    {{0, 255, 127}, {153, 255, 153}, {177, 255, 255}, {153, 204, 51}, {0, 204, 255}, {178, 255, 0}},
    {{255, 153, 127}, {255, 127, 76}, {255, 153, 76}, {255, 178, 0}, {255, 153, 153}, {255, 76, 76}},
    {{127, 255, 0}, {0, 127, 255}, {25, 229, 255}, {127, 127, 255}, {25, 25, 255}, {204, 51, 255}},
    {{255, 204, 76}, {255, 127, 127}, {255, 76, 255}, {255, 76, 153}, {255, 127, 25}, {255, 25, 25}},
    {{127, 255, 255}, {76, 178, 255}, {255, 255, 153}, {255, 127, 102}, {0, 255, 255}, {255, 0, 255}},
    {{255, 255, 76}, {0, 127, 255}, {153, 127, 255}, {255, 255, 0}, {204, 255, 76}, {255, 178, 76}},
    {{255, 127, 255}, {0, 127, 255}, {204, 255, 127}, {255, 229, 0}, {255, 255, 0}, {255, 178, 0}},
    {{255, 255, 0}, {153, 255, 0}, {153, 255, 0}, {76, 76, 255}, {255, 255, 102}, {255, 102, 0}},
    {{255, 102, 255}, {255, 229, 0}, {0, 127, 255}, {0, 127, 255}, {255, 255, 51}, {153, 255, 0}},
    {{127, 127, 255}, {76, 0, 204}, {127, 0, 255}, {255, 127, 255}, {255, 255, 0}, {255, 178, 0}},
    {{0, 255, 255}, {204, 255, 0}, {255, 255, 0}, {255, 153, 204}, {0, 51, 255}, {0, 204, 178}},
    {{0, 204, 255}, {0, 127, 255}, {127, 255, 127}, {255, 0, 255}, {255, 153, 153}, {255, 204, 0}},
    {{0, 127, 255}, {0, 255, 255}, {0, 255, 255}, {0, 255, 255}, {255, 0, 0}, {255, 127, 255}},
    {{255, 204, 0}, {255, 178, 255}, {255, 127, 127}, {153, 255, 127}, {0, 127, 255}, {255, 255, 0}},
};

VxTexlist* AL_IconTexlist = nullptr;

namespace {

// The last degree of each halo frame 1 to 35.
constexpr uint8_t kHaloFrameEnds[35] = {14,  26,  36,  44,  50,  55,  60,  64,  67,  70,  73,  76,
                                        79,  82,  84,  86,  88,  91,  93,  95,  97,  100, 103, 106,
                                        109, 112, 115, 119, 124, 129, 135, 143, 153, 165, 180};

struct HaloTable {
    uint8_t frames[kIconHaloEntries];
    constexpr HaloTable() : frames() {
        int f = 0;
        for (int d = 0; d < kIconHaloEntries; ++d) {
            while (d > kHaloFrameEnds[f]) ++f;
            frames[d] = uint8_t(f + 1);
        }
    }
};
constexpr HaloTable kHaloTable{};

// The fixed ball colours of kinds 20 to 25.
constexpr uint32_t kIconFixedColours[6] = {0xFFFFFFFFu, 0xFFFFFF00u, 0xFFFFFFFFu,
                                           0xFF4CFF00u, 0xFF4CFF00u, 0xFFFF0000u};
constexpr int32_t kIconSpinStep = 1920;
// The icon textures of "AL_ICON".
constexpr int32_t kIconTexBall = 5;
constexpr int32_t kIconTexStar = 6;
constexpr int32_t kIconTexAnimated = 42;

float Clamp01Weight(float v) {
    v = std::fabs(v);
    if (v == 0.0f) v = 0.000001f;
    return v > 1.0f ? 1.0f : v;
}

// Handler steps: true when the handler finished.
struct IconHandlerShape {
    int16_t symbol;
    float rise, riseCap, grow, growCap, fall, shrink;
    bool ballDips;  // the ball shrinks while the timer runs, then grows back
};

void StartHandler(PomuIconBlock& icon, int16_t symbol) {
    if (icon.symbolPhase == 0) {
        icon.symbolOffset = {0.0f, 0.0f, 0.0f};
        icon.symbol = symbol;
        icon.symbolScaleX = icon.symbolScaleY = 0.0f;
        icon.symbolPhase = 1;
    }
    if (icon.ballPhase == 0) {
        icon.ballOffset = {0.0f, 0.0f, 0.0f};
        icon.ballSprite = 0;
        icon.ballPhase = 1;
    }
    if (icon.symbolPhase == 1 && icon.requestCounter <= 0) icon.symbolPhase = 2;
    if (icon.ballPhase == 1 && icon.requestCounter <= 0) icon.ballPhase = 2;
}

void SetScale(PomuIconBlock& icon, float s) { icon.symbolScaleX = icon.symbolScaleY = s; }

// The ball of handlers 4 and 5: true once it has grown back past 1.0.
bool BallDip(PomuIconBlock& icon) {
    float& s = icon.ballScale[0];
    if (icon.ballPhase == 1) {
        s -= 0.1f;
        if (s < 0.0f) s = 0.0f;
    } else {
        s += 0.05f;
        if (s > 1.0f) {
            s = 1.0f;
            icon.ballScale[1] = s;
            return true;
        }
    }
    icon.ballScale[1] = s;
    return false;
}

bool RunSymbol(PomuIconBlock& icon, const IconHandlerShape& h) {
    StartHandler(icon, h.symbol);
    float& rise = icon.symbolOffset.y;
    float scale = icon.symbolScaleX;
    bool finished = false;
    if (icon.symbolPhase == 1) {
        rise += h.rise;
        if (rise > h.riseCap) rise = h.riseCap;
        scale += h.grow;
        if (scale > h.growCap) scale = h.growCap;
    } else {
        if (rise - h.fall < 0.0f) {
            if (!h.ballDips) finished = true;
            rise = h.ballDips ? 0.0f : rise;
        } else {
            rise -= h.fall;
        }
        scale -= h.shrink;
        if (scale < 0.0f) scale = 0.0f;
    }
    SetScale(icon, scale);
    if (h.ballDips) finished = BallDip(icon);
    return finished;
}

bool RunHandler(PomuIconBlock& icon) {
    static const IconHandlerShape kSymbol1{1, 0.48f, 2.0f, 0.23f, 3.2f, 0.22f, 0.28f, false};
    static const IconHandlerShape kSymbol2{2, 0.48f, 4.0f, 0.21f, 2.5f, 0.2f, 0.3f, false};
    static const IconHandlerShape kSymbol3{3, 0.1f, 0.7f, 0.2f, 2.8f, 0.08f, 0.25f, true};
    static const IconHandlerShape kSymbol4{4, 0.1f, 1.3f, 0.23f, 3.0f, 0.09f, 0.25f, true};
    switch (icon.handler) {
        case 1: return RunSymbol(icon, kSymbol1);
        case 2: return false;  // holds what is shown
        case 3: return RunSymbol(icon, kSymbol2);
        case 4: return RunSymbol(icon, kSymbol3);
        case 5: {
            StartHandler(icon, 4);
            float& x = icon.symbolOffset.x;
            if (icon.symbolPhase == 1) {
                x -= 0.1f;
                if (x < -0.9f) x = -0.9f;
            } else {
                x += 0.08f;
                if (x > 0.0f) x = 0.0f;
            }
            return RunSymbol(icon, kSymbol4);
        }
        default:
            if (icon.symbolPhase == 0) {
                icon.symbol = kIconNoSymbol;
                icon.symbolOffset = {0.0f, 0.0f, 0.0f};
                icon.ballOffset = {0.0f, 0.0f, 0.0f};
                SetScale(icon, 0.0f);
                icon.symbolPhase = 1;
                icon.ballPhase = 1;
            }
            return icon.requestCode >= 0;
    }
}

// The shape tree keeps the head's up vector and top; without a shape the
// icon keeps the points it has.
void TakeHeadPoints(PomuWork* work) {
    if (work->shape.root == nullptr) return;
    work->icon.headUp = work->shape.headUp;
    work->icon.headPoint = work->shape.headTop;
}

float ClampError(float e, float below, float above, bool* placed) {
    *placed = false;
    if (e > below) {
        *placed = true;
        return below;
    }
    if (e < -above) {
        *placed = true;
        return -above;
    }
    return e;
}

}  // namespace

int32_t AL_IconHaloFrame(int32_t degrees) {
    int32_t d = degrees % kIconHaloEntries;
    if (d < 0) d += kIconHaloEntries;
    return kHaloTable.frames[d];
}

void AL_IconRunHandler(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return;
    PomuIconBlock& icon = work->icon;
    if (icon.handler < 0 || icon.handler >= kIconHandlerCount) icon.handler = 0;
    if (RunHandler(icon)) {
        const int32_t queued = icon.requestCode;
        const bool valid = queued >= 0 && queued < kIconHandlerCount;
        icon.handler = int16_t(valid ? queued : 0);
        icon.requestCounter = valid ? icon.requestDuration : 0;
        icon.requestCode = -1;
        icon.requestDuration = 0;
        icon.symbolPhase = icon.ballPhase = 0;
        icon.symbolFrames = icon.ballFrames = 0;
    }
    if (--icon.requestCounter < 0) icon.requestCounter = 0;
    ++icon.symbolFrames;
    ++icon.ballFrames;
}

void AL_IconInit(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return;
    PomuIconBlock& icon = work->icon;
    // The ball colour belongs to the shape: the build's morph has set it
    // already, and a fresh icon keeps it.
    const uint32_t colour = icon.colour;
    icon = PomuIconBlock{};
    icon.colour = colour;
    icon.spinAngle = crt::FloatToInt(crt::Rand01() * 360.0f * kDegreesToAngleF);
    icon.startAngle = crt::FloatToInt(crt::Rand01() * 360.0f * kDegreesToAngleF);
    icon.symbolScaleX = icon.symbolScaleY = 3.5f;
    icon.spare = 1.0f;
    icon.ballScale[0] = icon.ballScale[1] = icon.ballScale[2] = 1.0f;
    icon.symbol = kIconNoSymbol;
    icon.ballSprite = 0;
    icon.handler = 0;
    icon.requestCode = 0;  // handler 0 is taken on the first frame
    icon.requestCounter = icon.requestDuration = 0;
    icon.headUp = {0.0f, 1.0f, 0.0f};
    const VxVector& p = work->object.pos;
    icon.headPoint = icon.ballPoint = icon.symbolPoint = {p.x, p.y + 5.0f, p.z};
    AL_UpdateBodyPoints(task);
}

void AL_UpdateBodyPoints(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return;
    TakeHeadPoints(work);
    AL_IconRunHandler(task);
    PomuIconBlock& icon = work->icon;
    icon.ballPoint = icon.headPoint;
    icon.ballPoint.y += icon.ballOffset.y;
    icon.symbolPoint = icon.ballPoint;
    icon.symbolPoint.y += icon.symbolOffset.y;
    icon.ballVelocity = icon.symbolVelocity = {0.0f, 0.0f, 0.0f};
}

void AL_IconStep(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr) return;
    TakeHeadPoints(work);
    AL_IconRunHandler(task);
    PomuIconBlock& icon = work->icon;
    // The ball trails the head point.
    VxVector target = icon.headPoint;
    target.y += icon.ballOffset.y;
    float ex = target.x - icon.ballPoint.x;
    float ey = target.y - icon.ballPoint.y;
    const float ez = target.z - icon.ballPoint.z;
    if (ey > 0.8f) {  // more than 0.8 below the target
        icon.ballPoint.y = target.y - 0.8f;
        ey = 0.8f;
    } else if (ey < -1.0f) {  // more than 1.0 above
        icon.ballPoint.y = target.y + 1.0f;
        ey = -1.0f;
    }
    VxVector& bv = icon.ballVelocity;
    bv.x = (ex * 0.11f + bv.x) * 0.9f;
    bv.y = (ey * 0.1f + bv.y) * 0.95f;
    bv.z = (ez * 0.11f + bv.z) * 0.9f;
    icon.ballPoint.x += bv.x;
    icon.ballPoint.y += bv.y;
    icon.ballPoint.z += bv.z;
    // The symbol trails the ball.
    target = icon.ballPoint;
    target.y += icon.symbolOffset.y;
    float* point[3] = {&icon.symbolPoint.x, &icon.symbolPoint.y, &icon.symbolPoint.z};
    const float aim[3] = {target.x, target.y, target.z};
    float err[3];
    for (int k = 0; k < 3; ++k) {
        bool placed = false;
        err[k] = ClampError(aim[k] - *point[k], 0.7f, 0.7f, &placed);
        if (placed) *point[k] = aim[k] - err[k];
    }
    (void)ex;
    VxVector& sv = icon.symbolVelocity;
    sv.x = (err[0] * 0.5f + sv.x) * 0.45f;
    sv.y = (err[1] * 0.1f + sv.y) * 0.8f;
    sv.z = (err[2] * 0.5f + sv.z) * 0.45f;
    icon.symbolPoint.x += sv.x;
    icon.symbolPoint.y += sv.y;
    icon.symbolPoint.z += sv.z;
    // Frames and angles.
    if (++icon.ballFrameStep > 2) {
        icon.ballFrameStep = 0;
        if (++icon.ballFrame > 15) icon.ballFrame = 0;
    }
    icon.spinAngle += kIconSpinStep;
    icon.jitterAngle = crt::FloatToInt(crt::Rand01() * 360.0f * kDegreesToAngleF);
}

uint32_t AL_IconColour(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    const PomuData* data = PomuDataOf(task);
    if (work == nullptr || data == nullptr) return 0;
    const int32_t kind = data->kind;
    if (kind >= 20 && kind <= 25) return work->icon.colour = kIconFixedColours[kind - 20];
    int set = -1;
    if (kind == 2) set = 0;
    else if (kind >= 5 && kind <= 19) set = 3 + ((kind - 5) % 3) * 5 + (kind - 5) / 3;
    if (set < 0) return work->icon.colour;  // other kinds keep their colour
    const float a = Clamp01Weight(data->axisA);
    const float b = Clamp01Weight(data->axisB);
    const float p = data->evolution > 1.0f ? 1.0f : data->evolution;
    const int ea = data->axisA >= 0.0f ? 5 : 4;
    const int eb = data->axisB >= 0.0f ? 3 : 2;
    const auto mixOf = [&](int s, int k) {
        const uint8_t(*S)[3] = kIconBallColours[s];
        const float x = (a * float(S[ea][k]) + (1.0f - a) * float(S[1][k])) * a / (a + b) +
                        (b * float(S[eb][k]) + (1.0f - b) * float(S[1][k])) * b / (a + b);
        return p * x + (1.0f - p) * float(S[0][k]);
    };
    int32_t rgb[3];
    for (int k = 0; k < 3; ++k) {
        float c = mixOf(set, k);
        if (kind == 2) {
            float h = std::fabs(data->alignment);
            if (h > 1.0f) h = 1.0f;
            c = (1.0f - h) * c + h * mixOf(data->alignment >= 0.0f ? 1 : 2, k);
        }
        const int32_t v = crt::FloatToInt(c);
        rgb[k] = v < 0 ? 0 : v > 255 ? 255 : v;
    }
    return work->icon.colour = 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | uint32_t(rgb[2]);
}

namespace {

// The quad's blend: translucent (source alpha, inverse source alpha) or
// additive (source alpha, one).
void IconBlend(bool additive) {
    const uint32_t dst = additive ? 1u : 5u;
    if (vxRenderState != nullptr) vxRenderState->materialB = WithBlendCodes(vxRenderState->materialB, 4u, dst);
    vxSetBlendFactors(4, int(dst), 1);
}

// A matrix standing upright at `at` and facing the camera, on the current
// matrix.
void StandAt(const VxVector& at) {
    const VxVector up{0.0f, 1.0f, 0.0f};
    VxVector face{0.0f, 0.0f, 1.0f};
    const CameraState* camera =
        CameraCurrent >= 0 && CameraCurrent < kCameraCount ? CameraStates[CameraCurrent] : nullptr;
    if (camera != nullptr) face = {camera->eye.x - at.x, 0.0f, camera->eye.z - at.z};
    float len = std::sqrt(face.x * face.x + face.z * face.z);
    if (len < 0.0000001f) {
        face = {0.0f, 0.0f, 1.0f};
        len = 1.0f;
    }
    face = {face.x / len, 0.0f, face.z / len};
    const VxVector side{up.y * face.z - up.z * face.y, up.z * face.x - up.x * face.z, up.x * face.y - up.y * face.x};
    VxMatrix m{};
    const VxVector* axes[3] = {&side, &up, &face};
    for (int c = 0; c < 3; ++c) {
        m.m[0][c] = axes[c]->x;
        m.m[1][c] = axes[c]->y;
        m.m[2][c] = axes[c]->z;
    }
    m.m[0][3] = at.x;
    m.m[1][3] = at.y;
    m.m[2][3] = at.z;
    VxMatrix* top = vxCurrentMatrix();
    vxMultiplyMatrix(top, top, &m);
}

VxVector Plus(const VxVector& a, const VxVector& b, float y) { return {a.x + b.x, a.y + b.y + y, a.z + b.z}; }
VxVector Minus(const VxVector& a, const VxVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

void DrawIconQuad(VxTexlist* list, int32_t texture, uint32_t colour) {
    vxBeginPolygon3D(1);
    vxSetTexlist(list);
    vxSetTextureNum(texture);
    vxPrepareTexturedDrawBlended();
    const float h = kIconHalfSize;
    const VxTexturedVertex3D quad[4] = {{-h, h, 0.0f, 0.0f, 0.0f, colour},
                                        {-h, -h, 0.0f, 0.0f, 1.0f, colour},
                                        {h, h, 0.0f, 1.0f, 0.0f, colour},
                                        {h, -h, 0.0f, 1.0f, 1.0f, colour}};
    vxSetTexturedVertexFormat();
    vxDrawTexturedStrip3D(quad, 4);
}

float IconPulse(int32_t spin) { return (vxSin(spin + 0x4000) + 1.0f) * 0.08f + 0.92f; }

}  // namespace

void AL_IconDraw(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    const PomuData* data = PomuDataOf(task);
    if (work == nullptr || data == nullptr || (work->flags & kPomuFlagDrawIcon) == 0) return;
    PomuIconBlock& icon = work->icon;
    VxTexlist* list = AL_IconTexlist != nullptr ? AL_IconTexlist : GardenTexlist(3);  // "AL_ICON"
    const VxVector base{icon.headPoint.x + icon.headUp.x, icon.headPoint.y + icon.headUp.y,
                        icon.headPoint.z + icon.headUp.z};
    const bool held = (work->object.flags & 0x8000u) != 0;
    const float lift = held ? -0.7f : 0.3f;
    const uint32_t colour = icon.colour;
    const float pulse = IconPulse(icon.spinAngle);
    // The ball stands over the base, trailing it as its spring trails the
    // head point; the symbol stands over the ball as its spring trails that.
    const VxVector ballAt = Plus(base, Minus(icon.ballPoint, icon.headPoint), lift);
    const VxVector symbolAt = Plus(ballAt, Minus(icon.symbolPoint, icon.ballPoint), 0.0f);
    if (icon.symbol != kIconNoSymbol && vxPushMatrix() != 0) {
        StandAt(symbolAt);
        VxMatrix* m = vxCurrentMatrix();
        vxTranslateMatrix(m, icon.symbolOffset.x, 0.0f, 0.0f);
        vxScale(m, pulse * icon.symbolScaleX, (2.0f - pulse) * icon.symbolScaleY, 1.0f);
        IconBlend(false);
        DrawIconQuad(list, icon.symbol, colour);
        vxPopMatrix();
    }
    const uint8_t headgear = data->headgear;
    if (headgear != 12 && headgear != 13 && headgear != 14 && vxPushMatrix() != 0) {
        StandAt(ballAt);
        VxMatrix* m = vxCurrentMatrix();
        float sx = pulse * icon.ballScale[0], sy = (2.0f - pulse) * icon.ballScale[1];
        int32_t texture = -1;
        int32_t turn = 0;
        bool additive = false;
        const int32_t kind = data->kind;
        if (data->iconStyle == 0) {
            if (kind >= 23 && kind <= 25) {
                texture = icon.ballSprite;
            } else if (kind == 6 || kind == 9 || kind == 12 || kind == 15 || kind == 18 || kind == 21) {
                // The halo: its frame by the angle between the head's up and
                // the line of sight, turned on the screen along the stem.
                VxVector d{0.0f, 1.0f, 0.0f};
                const CameraState* camera =
                    CameraCurrent >= 0 && CameraCurrent < kCameraCount ? CameraStates[CameraCurrent] : nullptr;
                if (camera != nullptr) {
                    const VxVector v{base.x - camera->eye.x, base.y - camera->eye.y, base.z - camera->eye.z};
                    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
                    if (len >= 0.0000001f) d = {v.x / len, v.y / len, v.z / len};
                }
                float dot = -(icon.headUp.x * d.x + icon.headUp.y * d.y + icon.headUp.z * d.z);
                dot = dot > 1.0f ? 1.0f : dot < -1.0f ? -1.0f : dot;
                const int32_t angle = crt::FloatToInt(std::acos(dot) * kRadiansToAngleF);
                const int32_t degrees = crt::FloatToInt(float(angle) * kAngleToDegreesF + 0.5f);
                texture = AL_IconHaloFrame(degrees) + 6;
                sx *= 2.0f;
                sy *= 2.0f;
                vxPopMatrix();
                float a2[2] = {}, b2[2] = {};
                vxProjectPoint(a2, &icon.ballPoint);
                vxProjectPoint(b2, &base);
                vxPushMatrix();
                StandAt(ballAt);
                // Screen rows grow downward: an upright stem turns by 0.
                turn = crt::FloatToInt(std::atan2(b2[0] - a2[0], a2[1] - b2[1]) * kRadiansToAngleF);
                additive = kind == 21;
            } else if (kind == 20) {
                texture = kIconTexStar;
                turn = icon.jitterAngle;
                sx *= 1.5f;
                sy *= 1.5f;
                additive = true;
            } else if (kind == 7 || kind == 10 || kind == 13 || kind == 16 || kind == 19 || kind == 22) {
                sx *= 1.5f;
                sy *= 1.5f;
                texture = kind == 22 ? kIconTexAnimated + icon.ballFrame : kIconTexBall;
                additive = kind == 22;
            } else {
                texture = icon.ballSprite;
            }
        } else if (data->iconStyle == 1) {
            texture = kIconTexAnimated + icon.ballFrame;
            additive = true;
        }
        if (texture >= 0) {
            m = vxCurrentMatrix();
            if (turn != 0) vxRotateZ(m, turn);
            vxScale(m, sx, sy, 1.0f);
            IconBlend(additive);
            DrawIconQuad(list, texture, colour);
        }
        vxPopMatrix();
    }
    IconBlend(false);
}
