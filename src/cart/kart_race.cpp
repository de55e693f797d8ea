// The race manager "startGoalExec": the race clock and lap times, the karts'
// progress over the path nodes and their laps, the ranking, the lead and
// last-place voices, the finish, the record of a won race and the stage's end;
// and the two-player retry prompt "cartResultExec" with its drawing.
#include <cmath>
#include <cstring>

#include "port/qtx_controller.h"
#include "port/vx_angle.h"
#include "port/vx_sprite.h"
#include "src/cart/kart.h"
#include "src/cart/kart_mode.h"
#include "src/cart/kart_race.h"
#include "src/frontend/result_screen.h"
#include "src/frontend/save_data.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/hud_state.h"
#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"
#include "src/kernel/screen_viewport.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land_ground.h"
#include "src/player/player_input.h"
#include "src/player/playerload.h"
#include "src/player/score.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"

KartRaceGlobals KartRace;
int8_t* KartMemoryBestTime = nullptr;

namespace {

constexpr const char* kStartGoalSource = "Cart/ModeMain/cartStartGoal";
constexpr int32_t kRecordAt = 60;
constexpr int32_t kPromptHoldAt = 200;
constexpr int32_t kRaceEndAt = 300;
constexpr int32_t kPromptAskAfter = 300;
constexpr int32_t kPromptIdleLimit = 3600;
constexpr int32_t kVoiceCount = 15;
constexpr uint32_t kVoiceAfterFrames = 700;
constexpr int32_t kVoiceGapLeast = 300;
constexpr uint32_t kPromptLeft = 0x40, kPromptRight = 0x80, kPromptConfirm = 0x0C;

// The clock of a frame count: minutes, seconds, centiseconds.
void RaceClockOf(int32_t frames, int8_t out[3]) {
    out[0] = static_cast<int8_t>(frames / 3600);
    out[1] = static_cast<int8_t>((frames / 60) % 60);
    out[2] = static_cast<int8_t>((frames % 60) * 100 / 60);
}

// a - b in centiseconds, split back into a clock triple.
void RaceClockDifference(const int8_t a[3], const int8_t b[3], int8_t out[3]) {
    const int32_t c = ((a[0] - b[0]) * 60 + a[1] - b[1]) * 100 + a[2] - b[2];
    out[0] = static_cast<int8_t>(c / 6000);
    out[1] = static_cast<int8_t>((c / 100) % 60);
    out[2] = static_cast<int8_t>(c % 100);
}

bool RaceIsRace() { return KartMode.courseType >= 2 && KartMode.courseType <= 5; }
bool RaceIsPlayerKart(const KartWork* k) { return k->spawn.player != 0; }

int32_t RaceKindWord(const KartWork* k, int32_t entry) {
    const int32_t kind = k->spawn.kind;
    return kind >= 0 && kind < kKartKinds ? KartExParams[kind][entry] : -1;
}

void RacePlayKindVoice(const KartWork* k, int32_t entry) {
    const int32_t voice = RaceKindWord(k, entry);
    if (voice >= 0) PlayVoice(2, voice);
}

// Lap times while racing after the start signal (player 0's, and player 1's
// in a two-player race).
void RaceRecordLapTimes() {
    KartWork* k0 = KartWorkOf(KartRace.playerKarts[0]);
    if (KartMode.story != 0) {
        if (k0 != nullptr && k0->laps >= 0 && k0->laps < kKartLaps)
            std::memcpy(KartRace.lapTimes[0][k0->laps], KartRace.clock, 3);
        return;
    }
    if (k0 != nullptr) {
        int8_t(*lap)[3] = KartRace.lapTimes[0];
        switch (k0->bestLaps) {
            case 0: std::memcpy(lap[0], KartRace.clock, 3); break;
            case 1: RaceClockDifference(KartRace.clock, lap[0], lap[1]); break;
            case 2: {
                int8_t sinceFirst[3];
                RaceClockDifference(KartRace.clock, lap[0], sinceFirst);
                RaceClockDifference(sinceFirst, lap[1], lap[2]);
                break;
            }
            default: break;
        }
    }
    KartWork* k1 = KartWorkOf(KartRace.playerKarts[1]);
    if (KartMode.playerCount > 1 && k1 != nullptr && k1->bestLaps >= 0 && k1->bestLaps < kKartLaps)
        std::memcpy(KartRace.lapTimes[1][k1->bestLaps], KartRace.clock, 3);
}

// Progress over the node lines: up to 3 ahead for a rival, 9 for a player;
// a player's kart going back over the lines behind loses progress (and in a
// race a lap when it goes back over the start).
void RaceAdvance(Task* kart, KartWork* k, int32_t length) {
    const int32_t p = k->progress;
    const bool player = RaceIsPlayerKart(k);
    const int32_t ahead = player ? 9 : 3;
    bool crossed = false;
    for (int32_t n = 1; n <= ahead && !crossed; ++n) {
        if (CrossedNodeLine((p + n) % length, kart) == 0) continue;
        int32_t next = p + n;
        if (next >= length) {
            next -= length;
            ++k->laps;
        }
        k->progress = next;
        crossed = true;
    }
    for (int32_t n = 1; n <= 2 && !crossed && player; ++n) {
        const int32_t behind = ((p - n) % length + length) % length;
        if (CrossedNodeLine(behind, kart) == 0) continue;
        int32_t next = p - n - 1;
        if (next < 0) {
            next += length;
            if (RaceIsRace()) --k->laps;
        }
        k->progress = next;
        crossed = true;
    }
    if (k->laps > k->bestLaps) k->bestLaps = k->laps;
}

void RaceRecordResult() {
    const int32_t type = KartMode.courseType;
    if (type >= 2 && type <= 4) {
        const int32_t index = type - 2;
        SaveGameData[save_offset::kKartRecords + static_cast<size_t>(index) * 13 + 12] = 1;
        const int32_t savedIndex = KartCourseType;
        KartCourseType = index;
        RecordKartTime(KartRace.clock[0], KartRace.clock[1], KartRace.clock[2]);
        KartCourseType = savedIndex;
        if (type == 4) UnlockAchievement(10, QTXControllerManager::GetInstance()->preferredSlot);
        SaveGameProgress();
    } else if (type == 5 && KartMode.variantFlag == 0 && KartMemoryBestTime != nullptr) {
        const int8_t* best = KartMemoryBestTime;
        const int32_t now = (KartRace.clock[0] * 60 + KartRace.clock[1]) * 100 + KartRace.clock[2];
        const int32_t stored = (best[0] * 60 + best[1]) * 100 + best[2];
        if (best[0] < 0 || now < stored) {
            std::memcpy(KartMemoryBestTime, KartRace.clock, 3);
            SaveGameProgress();
        }
    }
}

void RaceFinishedFrame() {
    ++KartRace.endCounter;
    StageClockStopped = 1;
    PauseLocked = 1;
    if (KartRace.endCounter == kRecordAt) {
        KartWork* k0 = KartWorkOf(KartRace.playerKarts[0]);
        if (k0 != nullptr && k0->rank == 1 && KartMode.playerCount == 1) RaceRecordResult();
    }
    if (KartRace.endCounter == kPromptHoldAt && KartRace.prompt != 0) KartRace.endCounter = kPromptHoldAt - 1;
    if (KartRace.endCounter == kRaceEndAt) {
        KartRace.hudOff = 1;
        if (MissionNumber != 1) PlayInterruptCode = 8;
    }
}

void RaceCreatePrompt();

// Voices and the finish, kart by kart in ranking order.
void RaceVoicesAndFinish(Task* kart, KartWork* k, int32_t oldRank) {
    if (RaceIsPlayerKart(k) && KartRace.finished == 0 && KartMode.preStart == 0) {
        const bool late = StageFrameCounter > kVoiceAfterFrames;
        if (k->rank == 1) {
            k->leadCounter = oldRank == 1 ? k->leadCounter + 1 : 0;
            if (k->leadCounter == kVoiceCount && late && k->voiceGap > kVoiceGapLeast) {
                RacePlayKindVoice(k, 3);
                k->voiceGap = 0;
            }
        }
        if (k->rank == kKartSlots) {
            k->lastPlaceCounter = oldRank == kKartSlots ? k->lastPlaceCounter + 1 : 0;
            if (k->lastPlaceCounter == kVoiceCount && late && k->voiceGap > kVoiceGapLeast) {
                RacePlayKindVoice(k, 4);
                k->voiceGap = 0;
            }
        }
    }
    ++k->voiceGap;
    // In the story the laps count the checkpoint gates the kart has passed:
    // the run ends by the catch or by the story's rules, never by a third gate.
    if (k->laps < kKartLaps || KartMode.courseType <= 1) return;
    if (KartMode.playerCount > 1) {
        if (!RaceIsPlayerKart(k)) return;
        if (KartRace.finished == 0) {
            KartRace.finished = 1;
            KartRace.prompt = 1;
            SequenceControllerFlag = 0;
            RaceCreatePrompt();
        }
    } else {
        KartRace.finished = 1;
    }
    (void)kart;
    RacePlayKindVoice(k, 2);
}

void RaceRank() {
    Task* karts[kKartSlots];
    KartWork* works[kKartSlots];
    float scores[kKartSlots];
    int32_t order[kKartSlots];
    int32_t oldRanks[kKartSlots];
    int32_t n = 0;
    for (Task* t : KartMode.karts) {
        KartWork* k = KartWorkOf(t);
        if (k == nullptr) continue;
        karts[n] = t;
        works[n] = k;
        scores[n] = KartRankScore(t);
        order[n] = n;
        oldRanks[n] = k->rank;
        ++n;
    }
    if (n == 0) return;
    RankKarts(scores, n, order);
    for (int32_t i = 0; i < n; ++i) works[order[i]]->rank = n - i;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t j = order[i];
        RaceVoicesAndFinish(karts[j], works[j], oldRanks[j]);
    }
}

// ---- The retry prompt

void RetryPromptDestructor(Task*) {
    KartRace.prompt = 0;
    SequenceControllerFlag = 1;
}

void RaceCreatePrompt() {
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, cartResultExec, "cartResultExec");
    if (t == nullptr) {
        // Without the prompt the stage ends as a one-player race does.
        KartRace.prompt = 0;
        SequenceControllerFlag = 1;
        return;
    }
    t->display = DrawRetryPrompt;
    t->destructor = RetryPromptDestructor;
}

// Sprite frames in texels of the 256 x 256 picture, centred by integer halves.
constexpr VxSpriteFrame ResultFrame(int16_t w, int16_t h, int16_t l, int16_t t, int16_t r, int16_t b) {
    return VxSpriteFrame{w, h, static_cast<int16_t>(w / 2), static_cast<int16_t>(h / 2), l, t, r, b, 0, 0};
}

}  // namespace

const VxSpriteFrame ResultSprites[8] = {
    ResultFrame(163, 28, 1, 2, 164, 30),    ResultFrame(209, 29, 1, 32, 210, 61),
    ResultFrame(255, 28, 0, 63, 255, 91),   ResultFrame(72, 23, 2, 99, 74, 122),
    ResultFrame(71, 23, 75, 99, 146, 122),  ResultFrame(52, 23, 148, 99, 200, 122),
    ResultFrame(52, 23, 202, 99, 254, 122), ResultFrame(23, 23, 168, 7, 191, 30),
};

Task* CreateRaceManager() {
    KartRace = KartRaceGlobals{};
    for (auto& player : KartRace.lapTimes)
        for (auto& lap : player) lap[0] = -1;  // 255: no time
    KartRace.timeLimit = 3600;
    SetStageTime(0, 0, 0);
    StageFrameCounter = 0;
    return CreateTaskWithWorks(kTaskWorkObject, 2, startGoalExec, "startGoalExec");
}

void startGoalExec(Task* task) {
    for (int32_t p = 0; p < 2; ++p) KartRace.playerKarts[p] = p < KartMode.playerCount ? KartMode.karts[p] : nullptr;

    if (KartRace.storyGoal != 0) {
        ++KartRace.endCounter;
        if (KartRace.endCounter == kRaceEndAt) {
            StartResultScreen(0);
            SayOnce("kart: the story's result screen starts\n");
        }
        KartRace.hudOff = 1;
        StageClockStopped = 1;
        PauseLocked = 1;
    } else if (KartRace.finished != 0) {
        RaceFinishedFrame();
    } else {
        if (!(DebugDisplay != 0 && TwoPlayerMode == 0)) --KartRace.timeLimit;
    }

    if (KartRace.finished == 0 && KartRace.storyGoal == 0 && KartMode.preStart == 0) {
        if (KartRace.frames < kKartRaceFrameCap) ++KartRace.frames;
        RaceClockOf(KartRace.frames, KartRace.clock);
        RaceRecordLapTimes();
    }

    const int32_t length = KartCoursePath.nodeCount;
    if (length > 0 && KartCoursePath.nodes != nullptr) {
        for (Task* t : KartMode.karts) {
            KartWork* k = KartWorkOf(t);
            if (k != nullptr) RaceAdvance(t, k, length);
        }
    }

    if (KartRace.finished != 0) {
        ++KartRace.finishedFrames;
        return;
    }
    KartRace.finishedFrames = 0;
    if (length > 0 && KartCoursePath.nodes != nullptr) RaceRank();
    (void)task;
}

float KartRankScore(Task* kart) {
    const KartWork* k = KartWorkOf(kart);
    if (k == nullptr || kart->objectWork == nullptr) return 0.0f;
    const int32_t length = KartCoursePath.nodeCount;
    float fraction = 0.0f;
    if (length > 0 && KartCoursePath.nodes != nullptr && k->progress >= 0 && k->progress < length) {
        const int32_t p = k->progress;
        const int32_t q = p + 1 >= length ? 0 : p + 1;
        const float* a = KartCoursePath.nodes[p].lane[1];
        const float* b = KartCoursePath.nodes[q].lane[1];
        const VxVector& at = kart->objectWork->pos;
        const float d1 = std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]));
        const float d2 = std::sqrt((b[0] - at.x) * (b[0] - at.x) + (b[1] - at.z) * (b[1] - at.z));
        // Two nodes at one point: no way to tell how far along, fraction 0.
        if (d1 > 0.0f) {
            fraction = 100.0f - 100.0f * d2 / d1;
            if (!(fraction > 0.0f)) fraction = 0.0f;
        }
    }
    const int32_t whole = ((k->laps + 10) * 1000 + k->progress) * 1000;
    return static_cast<float>(whole) + fraction;
}

void RankKarts(float* scores, int32_t count, int32_t* order) {
    if (scores == nullptr || order == nullptr || count < 2) return;
    struct Entry {
        float score;
        int32_t order;
    };
    auto* work = static_cast<Entry*>(CallocTagged(static_cast<uint32_t>(count), sizeof(Entry), kStartGoalSource, 742));
    if (work == nullptr) return;
    for (int32_t i = 0; i < count; ++i) work[i] = {scores[i], order[i]};
    for (int32_t gap = count / 2; gap > 0; gap /= 2) {
        for (int32_t i = gap; i < count; ++i) {
            const Entry e = work[i];
            int32_t j = i;
            while (j >= gap && work[j - gap].score > e.score) {
                work[j] = work[j - gap];
                j -= gap;
            }
            work[j] = e;
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        scores[i] = work[i].score;
        order[i] = work[i].order;
    }
    FreeTagged(work, kStartGoalSource, 761);
}

int32_t CrossedNodeLine(int32_t node, Task* kart) {
    KartWork* k = KartWorkOf(kart);
    if (k == nullptr || kart->objectWork == nullptr) return 0;
    if (node < 0 || node >= KartCoursePath.nodeCount || KartCoursePath.nodes == nullptr) return 0;
    const VxVector from{k->start.pos.x, 0.0f, k->start.pos.z};
    const VxVector to{kart->objectWork->pos.x, 0.0f, kart->objectWork->pos.z};
    const VxVector move{to.x - from.x, 0.0f, to.z - from.z};
    if (move.x == 0.0f && move.z == 0.0f) return 0;

    // The node's cross-line from lane 0 to lane 3, three lengths longer at each
    // end, stood up from -20 to 100.
    const KartPathNode& n = KartCoursePath.nodes[node];
    const float ax = n.lane[0][0], az = n.lane[0][1];
    const float ex = n.lane[3][0] - ax, ez = n.lane[3][1] - az;
    const VxVector quad[4] = {
        {ax - 3.0f * ex, -20.0f, az - 3.0f * ez},
        {ax + 4.0f * ex, -20.0f, az + 4.0f * ez},
        {ax + 4.0f * ex, 100.0f, az + 4.0f * ez},
        {ax - 3.0f * ex, 100.0f, az - 3.0f * ez},
    };
    VxPlane plane;
    plane.point = quad[0];
    vxNormalFromPoints(&quad[0], &quad[1], &quad[3], &plane.normal);
    // This frame's move must reach the plane: its two ends on either side.
    const auto side = [&](const VxVector& p) {
        return (p.x - plane.point.x) * plane.normal.x + (p.y - plane.point.y) * plane.normal.y +
               (p.z - plane.point.z) * plane.normal.z;
    };
    const float s0 = side(from), s1 = side(to);
    if ((s0 > 0.0f && s1 > 0.0f) || (s0 < 0.0f && s1 < 0.0f) || (s0 == 0.0f && s1 == 0.0f)) return 0;
    const VxLine line{from, move};
    VxVector hit;
    if (vxLinePlaneIntersection(&hit, &line, &plane) != 0.0f) return 0;
    return PointInQuad(nullptr, quad, &hit) != 0 ? 1 : 0;
}

void cartResultExec(Task* task) {
    ObjectWork* ow = task->objectWork;
    if (ow == nullptr) return;
    switch (ow->action) {
        case 0:
            if (++ow->spare >= kPromptAskAfter) {
                ow->action = 1;
                ow->nextAction = 1;
                ow->spare = 0;
                KartRace.hudOff = 1;
            }
            break;
        case 1: {
            const uint32_t pressed = ControlRecords[0].pressed | ControlRecords[1].pressed;
            if (pressed & kPromptLeft) {
                if (ow->nextAction != 0) PlaySoundEffect(0x8000, 0, 0, 0), ow->spare = 0;
                ow->nextAction = 0;
            }
            if (pressed & kPromptRight) {
                if (ow->nextAction != 1) PlaySoundEffect(0x8000, 0, 0, 0), ow->spare = 0;
                ow->nextAction = 1;
            }
            if (pressed & kPromptConfirm) {
                PlaySoundEffect(0x8001, 0, 0, 0);
                if (ow->nextAction == 0) {
                    PlayInterruptCode = 4;
                    ow->action = 2;
                    KartRace.hudOff = 1;
                } else {
                    FreeTask(task);
                }
                return;
            }
            if (pressed == 0 && ++ow->spare >= kPromptIdleLimit) FreeTask(task);
            break;
        }
        default: break;
    }
}

void DrawResultSprite(float x, float y, float depth, int32_t frame, float scale) {
    if (KartResultTexlist == nullptr || frame < 0 || frame >= 8) return;
    const VxSprite sprite{x, y, depth, scale, scale, 0, KartResultTexlist, ResultSprites};
    vxDrawSprite2D(frame, &sprite, depth, kVxSpriteTranslucent);
}

void DrawRetryPrompt(Task* task) {
    const ObjectWork* ow = task->objectWork;
    if (ow == nullptr || ow->action > 1) return;
    const bool split = KartMode.playerCount > 1;
    if (split) {
        SaveScreenViewport();
        ApplyScreenViewport(0);
    }
    if (ow->action == 0) {
        const KartWork* k0 = KartWorkOf(KartMode.karts[0]);
        const KartWork* k1 = KartWorkOf(KartMode.karts[1]);
        const bool firstAhead = k0 != nullptr && k1 != nullptr && k0->rank < k1->rank;
        DrawResultSprite(320.0f, firstAhead ? 160.0f : 320.0f, 0.0f, 1, 1.0f);
    } else {
        DrawResultSprite(320.0f, 200.0f, 0.0f, 2, 1.0f);
        const bool first = ow->nextAction == 0;
        DrawResultSprite(240.0f, 300.0f, 0.0f, first ? 3 : 4, 1.0f);
        DrawResultSprite(400.0f, 300.0f, 0.0f, first ? 6 : 5, 1.0f);
    }
    if (split) RestoreScreenViewport();
}
