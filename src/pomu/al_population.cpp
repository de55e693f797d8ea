#include "src/pomu/al_population.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/task.h"
#include "src/player/player.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_handheld.h"
#include "src/pomu/al_sleep.h"
#include "src/pomu/al_util.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/sound/sound.h"

PomuData* AL_CarriedPomuData = nullptr;
uint8_t AL_CarriedFacedPlayer = 0;
int32_t AL_PopulationSleepers = 0;
AL_CreatureList AL_CreatureLists[6] = {};

namespace {

constexpr uint8_t kPopAtHome = 0xFF;

// The garden's effect tables (ours): rows whose cues are the bank's cues in
// order. The area tables have the rows the banks give; the mode's three
// tables (effect groups 1, 4 and 6) eight rows each.
template <int N>
struct PopRows {
    SeEntry rows[N];
    constexpr PopRows() : rows{} {
        for (int i = 0; i < N; ++i) rows[i] = SeEntry{0, 64, 0, 0, int16_t(i), 0};
    }
};
constexpr PopRows<4> kPopRows4{};
constexpr PopRows<9> kPopRows9{};
constexpr PopRows<13> kPopRows13{};
constexpr PopRows<2> kPopRows2{};
constexpr PopRows<5> kPopRows5{};
constexpr PopRows<8> kPopRows8{};
const SeTable kPopNeutralTable{4, kPopRows4.rows};
const SeTable kPopHeroTable{9, kPopRows9.rows};
const SeTable kPopDarkTable{9, kPopRows9.rows};
const SeTable kPopRaceTable{13, kPopRows13.rows};
const SeTable kPopEntranceTable{4, kPopRows4.rows};
const SeTable kPopKinderTable{2, kPopRows2.rows};
const SeTable kPopKarateTable{5, kPopRows5.rows};
const SeTable kPopGardenTables[3] = {{8, kPopRows8.rows}, {8, kPopRows8.rows}, {8, kPopRows8.rows}};

int32_t PopDrawAngle() { return crt::FloatToInt(crt::Rand01() * 360.0f * kDegreesToAngle4PlacesF); }

bool PopUsed(const PomuData& d) { return d.kind != 0; }

}  // namespace

// ---- Counts and lists ----

int32_t AL_CountGardenCreatures(int32_t garden) {
    int32_t n = 0;
    for (const PomuSlot& s : AL_GetCurrentGarden()->slots)
        if (PopUsed(s.data) && s.data.garden == garden) ++n;
    return n;
}

int32_t AL_CountAllCreatures() {
    const GardenRecord* g = AL_GetCurrentGarden();
    int32_t n = 0;
    for (const PomuSlot& s : g->slots)
        if (PopUsed(s.data)) ++n;
    const uint32_t pending = g->pendingCount < kPendingItemCount ? g->pendingCount : kPendingItemCount;
    for (uint32_t i = 0; i < pending; ++i)
        if (g->pending[i].category == 1) ++n;
    if ((g->flags & kGardenFlagHeroOpen) == 0) n += 7;
    if ((g->flags & kGardenFlagDarkOpen) == 0) n += 7;
    return n;
}

PomuData* AL_TakeFreeSlot() {
    for (PomuSlot& s : AL_GetCurrentGarden()->slots) {
        if (s.data.kind != 0) continue;
        std::memset(&s, 0, sizeof s);
        return &s.data;
    }
    return nullptr;
}

void AL_BuildCreatureLists(int32_t mode) {
    std::memset(AL_CreatureLists, 0, sizeof AL_CreatureLists);
    for (int32_t buffer = 0; buffer < 2; ++buffer) {
        for (PomuSlot& s : AL_GardenBuffer(buffer)->slots) {
            PomuData& d = s.data;
            const int32_t kind = d.kind;
            const bool home = d.birthMark == kPopAtHome;
            bool pass = false;
            switch (mode) {
                case 0: pass = kind >= 2 && kind <= 25 && home; break;
                case 1: pass = kind >= 2 && (kind < 7 || (kind - 7) % 3 != 0) && home; break;
                case 2: pass = kind >= 2 && (kind < 6 || (kind - 6) % 3 != 0) && home; break;
                case 3: pass = kind >= 1 && kind <= 25; break;
                default: break;
            }
            if (!pass || d.garden < 1 || d.garden > 3) continue;
            AL_CreatureList& list = AL_CreatureLists[buffer * 3 + d.garden - 1];
            if (list.count < kGardenCreatureCapacity) list.slots[list.count++] = &d;
        }
    }
}

// ---- Population ----

int32_t AL_CreateGardenPopulation() {
    const int32_t g = AL_CurrentArea;
    if (g < kAreaNeutralGarden || g > kAreaDarkGarden) return 0;
    GardenRecord* garden = AL_GetCurrentGarden();
    const PomuData* carried = AL_CarriedPomuData;

    bool overflow = false;
    int32_t moving = -1;
    int32_t destination = 0;
    if (carried != nullptr && carried->garden != g && AL_CountGardenCreatures(g) >= kGardenCreatureCapacity) {
        static constexpr int32_t kOthers[3][2] = {{2, 3}, {1, 3}, {1, 2}};
        const int32_t first = kOthers[g - 1][0], second = kOthers[g - 1][1];
        overflow = true;
        moving = crt::FloatToInt(crt::Rand01() * 7.9999f);
        const bool firstRoom = AL_CountGardenCreatures(first) < kGardenCreatureCapacity;
        const bool secondRoom = AL_CountGardenCreatures(second) < kGardenCreatureCapacity;
        if (firstRoom && secondRoom) destination = crt::Rand01() < 0.5f ? second : first;
        else if (firstRoom) destination = first;
        else if (secondRoom) destination = second;
        else destination = carried->garden;
    }

    int32_t counted = 0;
    int32_t made = 0;
    for (PomuSlot& s : garden->slots) {
        PomuData& d = s.data;
        // The creature out through the going-out machine comes back in front
        // of the machine, not here.
        if (d.garden != g || &d == carried || &d == AL_HandheldManagerGetSlots()) continue;
        const int32_t m = counted++;
        float p[3] = {};
        AL_GardenDropPoint(g, crt::FloatToInt(crt::Rand01() * 15.9f), p);
        if (overflow && m == moving) {
            d.garden = uint8_t(destination);
            continue;
        }
        if (d.kind == 0) continue;
        if (d.kind != kPomuKindEgg && d.birthMark != kPopAtHome) continue;
        const VxVector at{p[0], p[1], p[2]};
        const int32_t angle = PopDrawAngle();
        Task* task = CreatePomu(&d, 0, nullptr, &at, angle);
        if (d.kind == kPomuKindEgg) {
            ++made;  // the egg's own creation
            continue;
        }
        if (task == nullptr) continue;
        ++made;
        if (d.emotion.drives[1] > 0) {
            AL_SetBehavior(task, AL_BehaviorSleep, -1);  // a creature with sleep depth left starts asleep
            ++AL_PopulationSleepers;
        }
    }
    return made;
}

// ---- The carried creature ----

void AL_RememberCarriedCreature(Task* creature) {
    PomuWork* work = creature != nullptr ? PomuWorkOf(creature) : nullptr;
    if (work == nullptr || work->data == nullptr) {
        AL_CarriedPomuData = nullptr;
        AL_CarriedFacedPlayer = 0;
        return;
    }
    AL_CarriedPomuData = work->data;
    AL_CarriedFacedPlayer = 0;
    const ObjectWork* player = PlayerObjectWorks[0];
    if (player == nullptr || creature->objectWork == nullptr) return;
    const ObjectWork* o = creature->objectWork;
    const float dx = player->pos.x - o->pos.x, dz = player->pos.z - o->pos.z;
    const int32_t toPlayer = crt::FloatToInt(std::atan2(dx, dz) * kRadiansToAngleF);
    const int16_t diff = int16_t(uint16_t(o->ang.y - toPlayer));
    AL_CarriedFacedPlayer = (diff < 0 ? -int32_t(diff) : int32_t(diff)) < 0x4000 ? 1 : 0;
}

Task* AL_CreateCarriedCreature() {
    ObjectWork* player = PlayerObjectWorks[0];
    const int32_t a = 0x4000 - (player != nullptr ? player->ang.y : 0);
    if (player != nullptr) ReleasePlayerCarriedObject(0, player);
    PomuData* data = AL_CarriedPomuData;
    if (data == nullptr || player == nullptr) return nullptr;
    const float r = float(a & 0xFFFF) * kAngleToRadiansF;
    const VxVector at{player->pos.x + 3.0f * std::sin(r), player->pos.y, player->pos.z + 3.0f * std::cos(r)};
    const int32_t angle = AL_CarriedFacedPlayer != 0 ? a : a + 0x8000;
    Task* task = CreatePomu(data, 0, nullptr, &at, angle);
    AL_CarriedPomuData = nullptr;
    if (task == nullptr) return nullptr;
    if ((AL_CurrentArea == kAreaKindergarten || AL_CurrentArea == kAreaLobby) && data->kind != kPomuKindEgg) {
        if (PomuWork* work = PomuWorkOf(task)) {
            work->flags |= 0x2000;
            work->flags &= ~0x20000u;
        }
    }
    task->objectWork->flags |= kAlCarried;
    return task;
}

// ---- Sounds ----

const char* AL_AreaSoundBankName(int32_t area) {
    switch (area) {
        case kAreaHeroGarden: return "bank12_h_garden.mpb";
        case kAreaDarkGarden: return "bank12_d_garden.mpb";
        case kAreaRace:
        case kAreaLobby: return "bank12_race.mpb";
        case kAreaRaceEntrance:
        case kAreaRaceEntranceDirect: return "bank12_r_ent.mpb";
        case kAreaKindergarten: return "bank12_kinder.mpb";
        case kAreaKarate:
        case kAreaKarateDirect: return "bank12_karate.mpb";
        default: return "bank12_n_garden.mpb";
    }
}

const SeTable* AL_AreaSoundTable(int32_t area) {
    switch (area) {
        case kAreaHeroGarden: return &kPopHeroTable;
        case kAreaDarkGarden: return &kPopDarkTable;
        case kAreaRace:
        case kAreaLobby: return &kPopRaceTable;
        case kAreaRaceEntrance:
        case kAreaRaceEntranceDirect: return &kPopEntranceTable;
        case kAreaKindergarten: return &kPopKinderTable;
        case kAreaKarate:
        case kAreaKarateDirect: return &kPopKarateTable;
        default: return &kPopNeutralTable;
    }
}

const char* AL_CharacterSoundBankName(int32_t character) {
    switch (character) {
        case 2:
        case 3: return "pomu_chara_te.mlt";
        case 4:
        case 5: return "pomu_chara_kr.mlt";
        default: return "pomu_chara_ss.mlt";
    }
}

void AL_LoadGardenSoundBanks() {
    StopAllSoundEffects();
    SoundReady = 0;
    for (const SeTable*& table : SoundEffectTables) table = nullptr;
    LoadMltSoundBank("pomu_sound_std.mlt");
    InstallCommonSoundEffects();
    LoadMltSoundBank(AL_CharacterSoundBankName(PlayerCharacter[0]));
    SoundEffectTables[1] = &kPopGardenTables[0];
    SoundEffectTables[4] = &kPopGardenTables[1];
    SoundEffectTables[6] = &kPopGardenTables[2];
    SetLastVoicePlayed(-1);
    SoundReady = 1;
}

void AL_LoadAreaSoundBank() {
    LoadSoundBank(AL_AreaSoundBankName(AL_CurrentArea));
    SoundEffectTables[5] = AL_AreaSoundTable(AL_CurrentArea);
}
