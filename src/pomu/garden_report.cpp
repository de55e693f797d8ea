#include "src/pomu/garden_report.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "src/kernel/task.h"
#include "src/pomu/al_card.h"
#include "src/pomu/al_counter.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_decide.h"
#include "src/pomu/al_egg.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_tree.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/stg_race/race_master.h"
#include "src/pomu/stg_race/race_results.h"

namespace {

// Appends a formatted text at `*at`; false (nothing more appended) when it
// does not fit.
template <typename... Args>
bool GardenReportAppend(char* out, size_t room, size_t* at, const char* format, Args... args) {
    if (*at >= room) return false;
    const int n = std::snprintf(out + *at, room - *at, format, args...);
    if (n < 0 || size_t(n) >= room - *at) {
        out[*at] = '\0';
        return false;
    }
    *at += size_t(n);
    return true;
}

// The shop's part of the report (see GardenExitReport::shop). The stored
// stock length and pending count are printed as they stand; the entries
// listed are bounded by the record's 32 and 5.
void GardenReportShop(char* out, size_t room) {
    const GardenRecord* g = AL_GetCurrentGarden();
    size_t at = 0;
    out[0] = '\0';
    if (!GardenReportAppend(out, room, &at, "%u/%u:", unsigned(*AL_RingTotal()), unsigned(g->shopValueA))) return;
    constexpr uint32_t kStockEntries = sizeof g->shopData / 2;
    const uint32_t stock = g->shopValueA < kStockEntries ? g->shopValueA : kStockEntries;
    for (uint32_t i = 0; i < stock; ++i)
        if (!GardenReportAppend(out, room, &at, "%s%u.%u", i == 0 ? "" : ",", unsigned(g->shopData[2 * i]),
                                unsigned(g->shopData[2 * i + 1])))
            return;
    if (stock == 0 && !GardenReportAppend(out, room, &at, "-")) return;
    if (!GardenReportAppend(out, room, &at, "/%u/%u:", unsigned(g->shopValueB), unsigned(g->pendingCount))) return;
    const uint32_t pending = g->pendingCount < uint32_t(kPendingItemCount) ? g->pendingCount : kPendingItemCount;
    for (uint32_t i = 0; i < pending; ++i)
        if (!GardenReportAppend(out, room, &at, "%s%u.%u", i == 0 ? "" : ",", unsigned(g->pending[i].category),
                                unsigned(g->pending[i].kind)))
            return;
    if (pending == 0 && !GardenReportAppend(out, room, &at, "-")) return;
    if (!GardenReportAppend(out, room, &at, "/")) return;
    int listed = 0;
    for (int slot = 0; slot < kPomuSlotCount && listed < 4; ++slot) {
        const PomuData& d = g->slots[slot].data;
        if (d.kind < kPomuKindChild) continue;
        char illness[13] = {};
        for (int i = 0; i < 6; ++i) std::snprintf(illness + 2 * i, 3, "%02X", unsigned(uint8_t(d.condition[i])));
        if (!GardenReportAppend(out, room, &at, "%s%d:%s", listed == 0 ? "" : ",", int(d.serial), illness)) return;
        ++listed;
    }
    if (listed == 0) GardenReportAppend(out, room, &at, "-");
}

}  // namespace

bool AL_GardenExitReport(GardenExitReport* report) {
    if (AL_GardenRan == 0 || report == nullptr) return false;
    static_assert(kGardenSaveSize == kGardenChecksumBytes, "the checksum covers the whole garden buffer");
    report->checksum = AL_CalcGardenChecksum(GardenSaveData);
    std::snprintf(report->load, sizeof report->load, "%s", AL_GardenLoadResult);
    report->creatures = AL_NeutralGardenWatch.creatures;
    report->watched = AL_NeutralGardenWatch.frames;
    report->steady = AL_NeutralGardenWatch.steady;
    std::strcpy(report->bodies, "-");
    size_t at = 0;
    for (int32_t i = 0; i < AL_GardenBodyCount && i < kGardenBodyNotes; ++i) {
        const GardenBodyNote& b = AL_GardenBodies[i];
        const int n = std::snprintf(report->bodies + at, sizeof report->bodies - at, "%s%d:%d:%d", i == 0 ? "" : ",",
                                    int(b.nodes), int(b.eye), int(b.handler));
        if (n < 0 || size_t(n) >= sizeof report->bodies - at) break;
        at += size_t(n);
    }
    std::strcpy(report->life, "-");
    at = 0;
    for (int32_t i = 0; i < AL_GardenBodyCount && i < kGardenBodyNotes; ++i) {
        const int n = std::snprintf(report->life + at, sizeof report->life - at, "%s%d", i == 0 ? "" : ",",
                                    int(AL_GardenBodies[i].hunger));
        if (n < 0 || size_t(n) >= sizeof report->life - at) break;
        at += size_t(n);
    }
    if (AL_GardenBodyCount == 0) at = 1;
    std::snprintf(report->life + at, sizeof report->life - at, ":%d/%d,%d,%d,%d", int(AL_GardenFruitCount),
                  int(AL_GardenLifeCounts.hatched), int(AL_GardenLifeCounts.evolved), int(AL_GardenLifeCounts.reborn),
                  int(AL_GardenLifeCounts.died));
    int32_t stages[kTreeStages] = {};
    AL_CountTreesByStage(stages);
    at = 0;
    for (int32_t i = 0; i < kTreeStages; ++i) {
        const int n =
            std::snprintf(report->trees + at, sizeof report->trees - at, "%s%d", i == 0 ? "" : ",", int(stages[i]));
        if (n < 0 || size_t(n) >= sizeof report->trees - at) break;
        at += size_t(n);
    }
    at = 0;
    report->areas[0] = '\0';
    const int32_t listed = std::min(AL_GardenAreaCount, kGardenAreaNotes);
    for (int32_t i = 0; i < listed; ++i) {
        const int n = std::snprintf(report->areas + at, sizeof report->areas - at, "%s%d", i == 0 ? "" : ",",
                                    int(AL_GardenAreasEntered[i]));
        if (n < 0 || size_t(n) >= sizeof report->areas - at) break;
        at += size_t(n);
    }
    uint32_t flags = 0;
    std::memcpy(&flags, GardenSaveData + kGardenFlagWordOffset, sizeof flags);
    std::snprintf(report->areas + at, sizeof report->areas - at, "%s%s:%X", listed == 0 ? "-" : "",
                  AL_GardenAreaCount > listed ? ",..." : "", unsigned(flags));
    std::snprintf(report->race, sizeof report->race, "%s", AL_GardenRaceNote[0] != '\0' ? AL_GardenRaceNote : "-");
    std::snprintf(report->raceSelection, sizeof report->raceSelection, "%s",
                  AL_GardenRaceSelectionNote[0] != '\0' ? AL_GardenRaceSelectionNote : "-");
    std::snprintf(report->karate, sizeof report->karate, "%s",
                  AL_GardenKarateNote[0] != '\0' ? AL_GardenKarateNote : "-");
    {
        constexpr size_t kClassBlock = 2544, kSlots = 2660, kSlotSize = 2048;
        int k = std::snprintf(report->kinder, sizeof report->kinder, "%u/", unsigned(GardenSaveData[kClassBlock + 20]));
        size_t put = k > 0 ? size_t(k) : 0;
        int listedPomu = 0;
        for (size_t slot = 0; slot < 24 && listedPomu < 4; ++slot) {
            const PomuData* d = reinterpret_cast<const PomuData*>(GardenSaveData + kSlots + slot * kSlotSize);
            if (d->kind < kPomuKindChild) continue;
            char name[17] = {};
            for (int i = 0; i < 8; ++i) std::snprintf(name + 2 * i, 3, "%02X", unsigned(d->name[i]));
            k = std::snprintf(report->kinder + put, sizeof report->kinder - put, "%s%d:%s:%08X:%u",
                              listedPomu == 0 ? "" : ",", int(d->serial), name, unsigned(d->lessons),
                              unsigned(d->birthMark));
            if (k < 0 || size_t(k) >= sizeof report->kinder - put) break;
            put += size_t(k);
            ++listedPomu;
        }
        if (listedPomu == 0 && put < sizeof report->kinder)
            std::snprintf(report->kinder + put, sizeof report->kinder - put, "-");
    }
    GardenReportShop(report->shop, sizeof report->shop);
    int n = std::snprintf(report->decisions, sizeof report->decisions, "%u/", unsigned(AL_GardenDecisions.made));
    at = n > 0 ? size_t(n) : 0;
    bool any = false;
    for (int32_t row = 0; row <= kIntentionRows && at < sizeof report->decisions; ++row) {
        if (AL_GardenDecisions.won[row] == 0) continue;
        n = std::snprintf(report->decisions + at, sizeof report->decisions - at, "%s%d:%u", any ? "," : "", int(row),
                          unsigned(AL_GardenDecisions.won[row]));
        if (n < 0 || size_t(n) >= sizeof report->decisions - at) break;
        at += size_t(n);
        any = true;
    }
    if (!any && at < sizeof report->decisions)
        std::snprintf(report->decisions + at, sizeof report->decisions - at, "-");
    return true;
}

static_assert(sizeof(GardenDecisionCounts::won) / sizeof(uint32_t) == kIntentionRows + 1, "rows 0-26");
GardenDecisionCounts AL_GardenDecisions = {};

void AL_NoteDecision(int32_t row) {
    if (AL_GardenDecisions.made < UINT32_MAX) ++AL_GardenDecisions.made;
    if (row >= 0 && row <= kIntentionRows && AL_GardenDecisions.won[row] < UINT32_MAX) ++AL_GardenDecisions.won[row];
}

void AL_ResetDecisionCounts() { AL_GardenDecisions = GardenDecisionCounts{}; }

char AL_GardenRaceNote[48] = {};
char AL_GardenRaceSelectionNote[48] = {};
char AL_GardenKarateNote[48] = {};

void AL_NoteRaceResults() {
    const PomuData* own = PomuDataOf(RacerTable[0].task);
    std::snprintf(AL_GardenRaceSelectionNote, sizeof AL_GardenRaceSelectionNote, "%d,%d,%d,%d", int(RaceMode),
                  int(RaceGroup), int(RaceCourseIndex), own != nullptr ? int(own->serial) : -1);
    char* out = AL_GardenRaceNote;
    const size_t room = sizeof AL_GardenRaceNote;
    size_t at = 0;
    for (int32_t i = 0; i < kRaceSlots; ++i) {
        const int n = std::snprintf(out + at, room - at, "%s%d", i == 0 ? "" : ",", int(ALR_SlotOf(RaceResults[i])));
        if (n < 0 || size_t(n) >= room - at) return;
        at += size_t(n);
    }
    const RaceTime best = ALR_PomuBestTime(PomuDataOf(RacerTable[0].task), RaceGroup);
    std::snprintf(out + at, room - at, "@%d:%02d:%02d/%d:%02d:%02d", int(RacePlayerTime.minutes),
                  int(RacePlayerTime.seconds), int(RacePlayerTime.frames), int(best.minutes), int(best.seconds),
                  int(best.frames));
}

int32_t AL_GardenAreasEntered[kGardenAreaNotes] = {};
int32_t AL_GardenAreaCount = 0;

void AL_NoteAreaEntered(int32_t area) {
    if (AL_GardenAreaCount < kGardenAreaNotes) AL_GardenAreasEntered[AL_GardenAreaCount] = area;
    if (AL_GardenAreaCount < INT32_MAX) ++AL_GardenAreaCount;
}

GardenBodyNote AL_GardenBodies[kGardenBodyNotes] = {};
int32_t AL_GardenBodyCount = 0;
int32_t AL_GardenFruitCount = 0;

namespace {

constexpr int kHungerDrive = (312 - 308) / 2;  // drive 312 of the emotion block's drive words

int32_t CountShapeNodes(const VxObject* node) {
    int32_t n = 0;
    for (; node != nullptr && n < 1000; node = node->sibling.get()) n += 1 + CountShapeNodes(node->child.get());
    return n;
}

}  // namespace

void AL_NoteGardenBodies() {
    AL_GardenBodyCount = 0;
    AL_GardenFruitCount = ALW_Count(kAlwFruit);
    for (int level = 0; level < kTaskLevelLate; ++level) {
        Task* head = TaskLevelHeads[level];
        if (head == nullptr) continue;
        Task* t = head;
        do {
            PomuWork* work = t->exec == POMU ? PomuWorkOf(t) : nullptr;
            if (work != nullptr && AL_GardenBodyCount < kGardenBodyNotes) {
                GardenBodyNote& b = AL_GardenBodies[AL_GardenBodyCount++];
                b.index = int32_t(work->object.character);
                b.nodes = work->shape.root != nullptr ? CountShapeNodes(&work->shape.root->object) : 0;
                b.eye = work->face.eye;
                b.handler = work->icon.handler;
                b.hunger = work->data != nullptr ? work->data->emotion.drives[kHungerDrive] : 0;
            }
            t = t->next;
        } while (t != nullptr && t != head);
    }
    std::sort(AL_GardenBodies, AL_GardenBodies + AL_GardenBodyCount,
              [](const GardenBodyNote& a, const GardenBodyNote& b) { return a.index < b.index; });
}
