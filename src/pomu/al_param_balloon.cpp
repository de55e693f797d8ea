#include "src/pomu/al_param_balloon.h"

#include <cstring>

#include "port/vx_view.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/pomu/al_menu_draw.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/sound/sound.h"

Task* AL_ParamBalloonTask = nullptr;

namespace {

constexpr const char* kBalloonSource = "..\\..\\src\\Pomu\\al_parameter_fukidasi";
constexpr float kBalloonDepth = -1.5f;

AL_SpriteFrame BalloonFrame(int32_t picture) {
    const AL_BalloonPicture& p = kBalloonPictures[picture];
    return {0,       float(p.width),    float(p.height), float(p.left), float(p.top), float(p.right), float(p.bottom),
            nullptr, kMenuTextureFrames};
}

float BalloonScreenX(Task* creature) {
    float xy[2] = {0.0f, 0.0f};
    if (creature != nullptr && creature->objectWork != nullptr) vxProjectPoint(xy, &creature->objectWork->pos);
    return xy[0];
}

int32_t BalloonStatSegments(const PomuData* d, int32_t i) { return AL_BalloonSegments(d->statProgress[i]); }

void BalloonStartFading(Task* task, ParamBalloon* b) {
    b->state = kBalloonFadingOut;
    b->counter = 0;
    if (AL_ParamBalloonTask == task) AL_ParamBalloonTask = nullptr;
}

void BalloonStepRows(ParamBalloon* b) {
    const PomuData* d = b->data;
    for (ParamBalloonRow& row : b->rows) {
        const int32_t i = int32_t(&row - b->rows);
        const int32_t points = d->statPoints[i];
        if (row.rise != 0) {
            if (++row.rise >= 1024) row.rise = 0;
            if (row.rise % 8 == 0 && row.shownPoints < points) ++row.shownPoints;
        }
        if (row.shownPoints > points) --row.shownPoints;
    }
}

void BalloonStepGrowth(ParamBalloon* b) {
    const PomuData* d = b->data;
    if (b->growthActive == 0) {
        for (int32_t i = 0; i < kBalloonRows; ++i) {
            if (b->rows[i].shownLevel != d->statLevel[i] || b->rows[i].shownSegments != BalloonStatSegments(d, i)) {
                b->growthActive = 1;
                b->growthCountdown = 60;
                break;
            }
        }
        return;
    }
    if (--b->growthCountdown > 0) return;
    bool changed = false;
    for (int32_t i = 0; i < kBalloonRows; ++i) {
        ParamBalloonRow& row = b->rows[i];
        const int32_t segments = BalloonStatSegments(d, i);
        if (row.shownLevel < d->statLevel[i] || row.shownSegments < segments) {
            changed = true;
            if (++row.shownSegments == 11) {
                ++row.shownLevel;
                row.shownSegments = 0;
                row.rise = 1;
                row.side = b->side;
                row.pointsDifference = int16_t(int32_t(d->statPoints[i]) - int32_t(row.shownPoints));
                if (b->jingleLock == 0) {
                    PlayJingleThenBgm(kBalloonJingle);
                    b->jingleLock = kBalloonJingleLock;
                }
            }
        } else if (row.shownSegments > segments) {
            changed = true;
            --row.shownSegments;
        }
    }
    if (changed) {
        PlaySoundEffect(kBalloonTickEffect, 0, 0, 0);
        b->growthCountdown = 20;
    } else {
        b->growthActive = 0;
    }
}

void BalloonDrawRow(const ParamBalloon* b, int32_t i, float left, float r) {
    const ParamBalloonRow& row = b->rows[i];
    const PomuData* d = b->data;
    const AL_SpriteFrame* digits = AL_MenuDigitFrames();
    const AL_SpriteFrame label = BalloonFrame(kBalloonPictureLabel0 + i);
    AL_SetSpriteColor(b->alpha, 1.0f, 1.0f, 1.0f);
    AL_DrawSprite(&label, left, r, kBalloonDepth, 1.0f, 1.0f, 2, 2);
    const AL_SpriteFrame level = BalloonFrame(kBalloonPictureLevel);
    AL_SetSpriteColor(b->alpha, 0.0f, 1.0f, 1.0f);
    AL_DrawSprite(&level, left, r + 20.0f, kBalloonDepth, 1.0f, 1.0f, 2, 2);
    AL_DrawSprite(&digits[row.shownLevel / 10 % 10], left + 24.0f, r + 20.0f, kBalloonDepth, 1.0f, 1.0f, 2, 2);
    AL_DrawSprite(&digits[row.shownLevel % 10], left + 36.0f, r + 20.0f, kBalloonDepth, 1.0f, 1.0f, 2, 2);
    AL_DrawNumber4(row.shownPoints, left + 86.0f, r + 5.0f, b->alpha);
    AL_DrawLevelGauge(row.shownPoints, left + 49.0f, r + 20.0f, 92.0f, 8.0f, b->alpha);
    const int32_t target = row.shownLevel < d->statLevel[i] ? 10 : BalloonStatSegments(d, i);
    AL_DrawCompareBar(row.shownSegments, target, left + 49.0f, r + 26.0f, 92.0f, 8.0f, b->alpha);
    const int32_t f = row.rise;
    const float bx = row.side == 0 ? left + 231.0f : left - 66.0f;
    if (f >= 1 && f <= 60) {
        const AL_SpriteFrame badge = BalloonFrame(kBalloonPictureBadge);
        AL_SetSpriteColor(f <= 30 ? 1.0f : float(61 - f) / 30.0f, 0.0f, 1.0f, 1.0f);
        AL_DrawSprite(&badge, bx, r + 5.0f - float((f - 1) / 2), kBalloonDepth, 1.0f, 1.0f, 2, 2);
    } else if (f >= 61 && f <= 120) {
        // Two digits: a larger difference (several level-ups before the points
        // caught up) shows 99.
        const int32_t diff = row.pointsDifference < 0 ? 0 : row.pointsDifference > 99 ? 99 : row.pointsDifference;
        const float y = r + 5.0f - float((f - 61) / 2);
        AL_SetSpriteColor(f <= 90 ? 1.0f : float(121 - f) / 30.0f, 0.0f, 1.0f, 1.0f);
        AL_DrawSprite(&digits[10], bx - 12.0f, y, kBalloonDepth, 1.0f, 1.0f, 2, 2);
        AL_DrawSprite(&digits[diff / 10], bx, y, kBalloonDepth, 1.0f, 1.0f, 2, 2);
        AL_DrawSprite(&digits[diff % 10], bx + 12.0f, y, kBalloonDepth, 1.0f, 1.0f, 2, 2);
    }
}

}  // namespace

int32_t AL_BalloonSegments(int32_t progress) { return (progress + 5) / 10; }

ParamBalloon* AL_ParamBalloonOf(Task* task) {
    return task != nullptr ? reinterpret_cast<ParamBalloon*>(task->userWork) : nullptr;
}

void AL_OpenParamBalloon(Task* creature) {
    if (ParamBalloon* old = AL_ParamBalloonOf(AL_ParamBalloonTask)) BalloonStartFading(AL_ParamBalloonTask, old);
    AL_ParamBalloonTask = nullptr;
    PomuData* data = PomuDataOf(creature);
    Task* task = CreateTask(3, ParamFukidasiExecutor, "ParamFukidasiExecutor");
    if (task == nullptr) return;
    task->objectWork = AllocObjectWork();
    auto* b = static_cast<ParamBalloon*>(CallocTagged(1, sizeof(ParamBalloon), kBalloonSource, 427));
    if (task->objectWork == nullptr || b == nullptr) {
        if (b != nullptr) FreeTagged(b, kBalloonSource, 427);
        FreeTask(task);
        return;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(b);
    task->display = AL_ParamBalloonDisplay;
    task->destructor = AL_ParamBalloonDestructor;
    b->creature = creature;
    b->data = data;
    b->counter = 10;
    if (BalloonScreenX(creature) > 320.0f) {
        b->side = 0;
        b->x = b->targetX = kBalloonLeftX;
    } else {
        b->side = 1;
        b->x = b->targetX = kBalloonRightX;
    }
    b->y = b->targetY = kBalloonY;
    b->sideTimer = 0;
    if (data != nullptr) {
        for (int32_t i = 0; i < kBalloonRows; ++i) {
            b->rows[i].shownLevel = data->statLevel[i];
            b->rows[i].shownPoints = data->statPoints[i];
            b->rows[i].shownSegments = int8_t(BalloonStatSegments(data, i));
        }
    }
    AL_ParamBalloonTask = task;
}

void AL_OpenParamBalloonInGarden(Task* creature) {
    if (AL_CurrentArea < kAreaNeutralGarden || AL_CurrentArea > kAreaDarkGarden) return;
    AL_OpenParamBalloon(creature);
    if (ParamBalloon* b = AL_ParamBalloonOf(AL_ParamBalloonTask)) {
        b->targetX = b->x = kBalloonLeftX;
        b->side = 0;
    }
}

void AL_HoldParamBalloon(Task* creature) {
    ParamBalloon* b = AL_ParamBalloonOf(AL_ParamBalloonTask);
    if (b == nullptr || b->creature != creature) return;
    b->state = kBalloonTimedClose;
    b->counter = 0;
}

void AL_CloseParamBalloon(Task* creature) {
    ParamBalloon* b = AL_ParamBalloonOf(AL_ParamBalloonTask);
    if (b == nullptr || (creature != nullptr && b->creature != creature)) return;
    BalloonStartFading(AL_ParamBalloonTask, b);
}

void ParamFukidasiExecutor(Task* task) {
    ParamBalloon* b = AL_ParamBalloonOf(task);
    if (b == nullptr) return;
    b->spareAngles[0] += 608;
    b->spareAngles[1] += 384;
    switch (b->state) {
        case kBalloonStart:
            b->state = kBalloonOpening;
            b->counter = 0;
            [[fallthrough]];
        case kBalloonOpening:
            if (++b->openStep >= 5) {
                b->state = kBalloonFadingIn;
                b->counter = 0;
            }
            break;
        case kBalloonFadingIn:
            b->alpha += 0.1f;
            if (b->alpha > 1.0f) {
                b->alpha = 1.0f;
                b->state = kBalloonShown;
                b->counter = 0;
            }
            break;
        case kBalloonTimedClose:
            if (b->counter++ > 180) BalloonStartFading(task, b);
            break;
        case kBalloonFadingOut:
            b->alpha -= 0.1f;
            if (b->alpha < 0.0f) {
                b->alpha = 0.0f;
                b->state = kBalloonClosing;
                b->counter = 0;
            }
            break;
        case kBalloonClosing:
            if (--b->openStep <= 0) {
                b->openStep = 0;
                b->state = kBalloonEnd;
                b->counter = 0;
            }
            break;
        case kBalloonEnd: task->exec = FreeTask; return;
        default: break;
    }
    if (b->state != kBalloonShown && b->state != kBalloonTimedClose) return;
    if (++b->sideTimer > 100) {
        const float s = BalloonScreenX(b->creature);
        if (s > 450.0f && s < 640.0f && b->side == 1) {
            b->side = 0;
            b->targetX = kBalloonLeftX;
            b->sideTimer = 0;
        } else if (s > 0.0f && s < 190.0f && b->side == 0) {
            b->side = 1;
            b->targetX = kBalloonRightX;
            b->sideTimer = 0;
        } else if (s < 0.0f || s > 640.0f) {
            BalloonStartFading(task, b);
            return;
        }
    }
    b->x += (b->targetX - b->x) * 0.04f;
    if (b->jingleLock > 0) --b->jingleLock;
    if (b->data == nullptr) return;
    BalloonStepRows(b);
    BalloonStepGrowth(b);
}

void AL_ParamBalloonDisplay(Task* task) {
    const ParamBalloon* b = AL_ParamBalloonOf(task);
    if (b == nullptr || b->state == kBalloonStart) return;
    AL_SpriteBlendMode = 0;
    const int32_t n = b->openStep;
    const float t = b->y - float(40 * (n / 2) + 20 * (n % 2));
    AL_SetSpriteColor(0.4f, 1.0f, 1.0f, 1.0f);
    const AL_SpriteFrame top = BalloonFrame(kBalloonPictureTop), edge = BalloonFrame(kBalloonPictureTopEdge);
    const AL_SpriteFrame middle = BalloonFrame(kBalloonPictureMiddle), bottom = BalloonFrame(kBalloonPictureBottom);
    AL_DrawSprite(&top, b->x, t - 8.0f, kBalloonDepth, 1.0f, 1.0f, 0, 2);
    AL_DrawSprite(&edge, b->x, t, kBalloonDepth, 1.0f, 1.0f, 0, 2);
    for (int32_t k = 0; k < n; ++k) AL_DrawSprite(&middle, b->x, t + 40.0f * float(k), kBalloonDepth, 1.0f, 1.0f, 0, 2);
    AL_DrawSprite(&bottom, b->x, b->y + float(40 * (n / 2) + 20 * (n % 2)), kBalloonDepth, 1.0f, 1.0f, 0, 2);
    if (b->data != nullptr && b->alpha > 0.01f) {
        const float left = b->x - 72.0f;
        for (int32_t i = 0; i < kBalloonRows; ++i) BalloonDrawRow(b, i, left, b->y - 96.0f + 40.0f * float(i));
        uint8_t name[8];
        std::memcpy(name, b->data->name, 7);
        name[7] = 0;
        const uint32_t alpha = uint32_t(b->alpha * 255.0f) & 0xFFu;
        AL_DrawText(-1, name, left, b->y - 124.0f, 21.0f, 21.0f, alpha << 24 | 0x0000FFFFu, 0);
    }
    AL_SetSpriteColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void AL_ParamBalloonDestructor(Task* task) {
    if (AL_ParamBalloonTask == task) AL_ParamBalloonTask = nullptr;
}
