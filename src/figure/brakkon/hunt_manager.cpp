#include "src/figure/brakkon/hunt_manager.h"

#include <cmath>
#include <cstring>
#include <string>

#include "port/qtx_datadll.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/hud_hooks.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/object/stage_messages.h"
#include "src/object/objects.h"
#include "src/player/player.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/player/stage_clear.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/kernel/text_surface.h"
#include "src/kernel/texture.h"
#include "src/kernel/say_once.h"

Task* HuntManagerTask = nullptr;
const HuntHintRow* HuntHintRows = nullptr;
int32_t HuntHintRowCount = 0;
HuntPieceSeenHookFn HuntPieceSeenHook = nullptr;

namespace {

const char kHuntSource[] = "..\\..\\src\\figure\\brakkon\\hunt_manager";

// The hint rows `StartTreasureHunt` took from the stage data (null when the
// rows in use are a stage's own table, or none).
const HuntHintRow* g_stageDataRows = nullptr;

// The loaded hint texts: a message table of src/object/stage_messages (one
// tagged block: the text references, the terminator, the texts).
MessageTable g_hintTable = nullptr;
int32_t g_hintCount = 0;

bool Filled(const HuntCandidate& c) { return c.kind >= 0; }

// The current target: the first slot that holds a piece not yet found.
int32_t TargetSlot(const SearchGemstonesWork* w) {
    for (int32_t s = 0; s < kHuntSlotCount; ++s)
        if (Filled(w->slots[s])) return s;
    return -1;
}

bool AnyFound(const SearchGemstonesWork* w) {
    for (const HuntCandidate& c : w->slots)
        if (c.kind == kHuntFound) return true;
    return false;
}

int32_t FoundBy(const SearchGemstonesWork* w, int32_t player) {
    int32_t n = 0;
    for (const HuntCandidate& c : w->slots)
        if (c.kind == kHuntFound && c.subKind == player) ++n;
    return n;
}

int32_t CharacterKind(int32_t player) {
    const PlayerWork* p = player >= 0 && player < 2 ? PlayerWorks[player] : nullptr;
    return p != nullptr ? p->kind : -1;
}

// The voice of an event for the digger (kind 4) and the bat (kind 5); -1 for
// other kinds.
int32_t KindVoice(int32_t kind, int32_t digger, int32_t bat) {
    if (kind == 4) return digger;
    if (kind == 5) return bat;
    return -1;
}

void HuntVoice(int32_t voice) {
    if (voice >= 0) PlayVoice(2, voice);
}

bool PlayerPosition(int32_t player, VxVector* out) {
    const ObjectWork* o = PlayerObjectWorks[player];
    if (o == nullptr) return false;
    *out = o->pos;
    return true;
}

bool Paused() { return PauseOwner != 0; }

void Beep(float d) {
    if (SequenceState != 16 || Paused() || StageEnded != 0 || !(d <= 500.0f)) return;
    const uint32_t mask = d > 300.0f ? 0x3Fu : d > 100.0f ? 0x1Fu : 0x0Fu;
    if ((StageLogicFrames & mask) == 0) PlaySoundEffect(kHuntBeepEffect, 0, 0, 0);
}

uint8_t RadarLevel(float d) {
    if (d > 500.0f) return 0;
    if (d > 300.0f) return 1;
    if (d > 100.0f) return 2;
    return 3;
}

void EmptySlots(SearchGemstonesWork* w, bool keepFound) {
    for (HuntCandidate& c : w->slots) {
        if (keepFound && c.kind == kHuntFound) continue;
        c.kind = kHuntEmpty;
        c.subKind = 0;
    }
    for (HuntCandidate& c : w->pairs) c.kind = kHuntEmpty;
}

void FullReset(SearchGemstonesWork* w, bool keepFound) {
    for (int16_t& n : w->listCounts) n = 0;
    w->remaining = 0;
    w->hintLevel = 0;
    w->nearVoices = 0;
    EmptySlots(w, keepFound);
    w->timer = 0;
}

bool AllocateLists(SearchGemstonesWork* w) {
    for (int l = 0; l < 4; ++l) {
        if (w->lists[l] != nullptr) continue;
        w->lists[l] = static_cast<HuntCandidate*>(
            CallocTagged(uint32_t(kHuntListCapacity[l]), sizeof(HuntCandidate), kHuntSource, 200 + l));
        if (w->lists[l] == nullptr) return false;
    }
    return true;
}

// Each list: the last pair of different entries with equal kind and sub-kind
// becomes the pair records. An entry whose kind and sub-kind are both -1
// reduces its list to that entry.
void PairScan(SearchGemstonesWork* w) {
    for (int l = 0; l < 4; ++l) {
        HuntCandidate* list = w->lists[l];
        if (list == nullptr) continue;
        const int n = w->listCounts[l];
        for (int i = 0; i < n; ++i) {
            if (list[i].kind == -1 && list[i].subKind == -1) {
                list[0] = list[i];
                w->listCounts[l] = 1;
                break;
            }
            for (int j = 0; j < n; ++j) {
                if (i == j || list[i].kind != list[j].kind || list[i].subKind != list[j].subKind) continue;
                w->pairs[0] = list[i];
                w->pairs[1] = list[j];
            }
        }
    }
}

void ChoosePieces(SearchGemstonesWork* w) {
    if (TwoPlayerMode != 0 && HuntVariantByte == 1) PickHuntPieceSingle(w);
    else if (TwoPlayerMode != 0 && HuntVariantByte == 2) PickHuntPiecesSpread(w);
    else PickHuntPiecesOnePlayer(w);
}

// Radar and voices of one-player play: only the target counts.
void RadarOnePlayer(SearchGemstonesWork* w) {
    const int32_t t = TargetSlot(w);
    VxVector p0;
    if (t < 0 || !PlayerPosition(0, &p0)) return;
    const float d = VecDistance(w->slots[t].position, p0);
    if (SequenceState != 16 || Paused() || StageEnded != 0 || !(d <= 500.0f)) return;
    Beep(d);
    if (d <= 100.0f && (w->nearVoices & 1u) == 0) {
        w->nearVoices |= 1u;
        HuntVoice(KindVoice(CharacterKind(0), 1286, 1287));
    }
}

// Two-player play: true when the hunt is over.
bool RadarTwoPlayers(SearchGemstonesWork* w) {
    const int32_t f0 = FoundBy(w, 0), f1 = FoundBy(w, 1);
    if (f0 >= 2 || f1 >= 2 || (HuntVariantByte == 1 && f0 + f1 >= 1)) return true;
    if (w->remaining <= 0 && AnyFound(w)) return true;  // fewer pieces than the rule asks
    const int32_t t = TargetSlot(w);
    if (t < 0) return false;
    float d[2] = {1e30f, 1e30f};
    for (int p = 0; p < 2; ++p) {
        VxVector pos;
        if (PlayerPosition(p, &pos)) d[p] = VecDistance(w->slots[t].position, pos);
        if (d[p] < 100.0f && (w->nearVoices & (1u << p)) == 0) {
            w->nearVoices |= uint8_t(1u << p);
            HuntVoice(KindVoice(CharacterKind(p), 1286, 1287));
        }
        w->radarLevels[p] = RadarLevel(d[p]);
    }
    float b0 = d[0], b1 = d[1];
    if (CharacterKind(0) == 15 && d[0] > 300.0f) b0 = d[1];
    if (CharacterKind(1) == 15 && d[1] > 300.0f) b1 = d[0];
    Beep(b0 < b1 ? b0 : b1);
    return false;
}

int32_t Winner(const SearchGemstonesWork* w) {
    if (TwoPlayerMode == 0) return 0;
    if (HuntVariantByte == 1) return w->slots[0].kind == kHuntFound && w->slots[0].subKind == 1 ? 1 : 0;
    return FoundBy(w, 1) >= 2 ? 1 : 0;
}

void FileCandidate(SearchGemstonesWork* w, int list, int32_t kind, int32_t subKind, const VxVector* position) {
    if (w->lists[list] == nullptr || w->listCounts[list] >= kHuntListCapacity[list]) return;
    HuntCandidate& c = w->lists[list][w->listCounts[list]++];
    c.kind = int8_t(kind);
    c.subKind = int8_t(subKind);
    c.spare = 0;
    c.position = *position;
}

// Kind 9 (sub-mode 4): a slot filled directly. Only slots 0 to 2 are written; a
// negative sub-kind changes nothing.
void RegisterSlotPiece(SearchGemstonesWork* w, int32_t subKind, const VxVector* position) {
    if (subKind < 0) return;
    const HuntCandidate piece{9, int8_t(subKind), 0, *position};
    if (subKind >= kHuntSlotCount) {
        w->pairs[0] = piece;
        return;
    }
    HuntCandidate& slot = w->slots[subKind];
    if (slot.kind == kHuntEmpty) {
        slot = piece;
        ++w->remaining;
    } else if (slot.kind != kHuntFound) {
        w->pairs[0] = piece;
    }
}

bool Stage7Refused() {
    if ((CurrentStage != 5 && CurrentStage != 26) || TwoPlayerMode != 0) return false;
    const PlayerWork* p0 = PlayerWorks[0];
    return p0 == nullptr || (p0->upgrades & (kPlayerUpgradeDiggerClaws | kPlayerUpgradeBatNails)) == 0;
}

void HuntManagerDestructor(Task* task) {
    auto* w = reinterpret_cast<SearchGemstonesWork*>(task->userWork);
    if (w != nullptr) {
        for (HuntCandidate*& list : w->lists) {
            if (list != nullptr) FreeTagged(list, kHuntSource, 300);
            list = nullptr;
        }
        if (w->texlist != nullptr) {
            vxReleaseTexlist(w->texlist);
            FreeTexlistBlock(w->texlist);
            w->texlist = nullptr;
        }
        task->userWork = nullptr;
        FreeTagged(w, kHuntSource, 301);
    }
    if (HuntManager == w) {
        HuntManager = nullptr;
        HuntManagerTask = nullptr;
    }
    // A stage that supplies its own hint table and texts keeps them until its
    // own release; rows taken from the stage data (and their texts) go here.
    const bool stageOwnRows = HuntHintRows != nullptr && HuntHintRows != g_stageDataRows;
    g_stageDataRows = nullptr;
    if (!stageOwnRows) {
        HuntHintRows = nullptr;
        HuntHintRowCount = 0;
        FreeHintMessages();
    }
}

bool InsideModule(const void* p, size_t bytes) { return DataModuleSpan(p).Holds(bytes); }

}  // namespace

const HuntHintRow* FindStageHuntHintRows(int32_t stage, int32_t* count) {
    *count = 0;
    const char* name = StageTableName(StageTable::HuntHintRows, stage);
    const auto* rows = static_cast<const HuntHintRow*>(FindStageData(name));
    if (rows == nullptr) return nullptr;
    for (int32_t n = 0;; ++n) {
        if (!InsideModule(rows + n, sizeof(HuntHintRow))) {
            SayOnce(std::string("stage data ") + name + " has no end row\n");
            return nullptr;
        }
        if (rows[n].kind == -1) {
            *count = n;
            return n > 0 ? rows : nullptr;
        }
    }
}

const char* FindStageHuntHintFile(int32_t stage) {
    const char* name = StageTableName(StageTable::HuntHintFile, stage);
    const auto* text = static_cast<const char*>(FindStageData(name));
    if (text == nullptr) return nullptr;
    for (size_t i = 0; i < 64; ++i) {
        if (!InsideModule(text + i, 1)) break;
        if (text[i] == '\0') return i > 0 ? text : nullptr;
    }
    SayOnce(std::string("stage data ") + name + " is not a file name\n");
    return nullptr;
}

void StartTreasureHunt() {
    if (CurrentStage > 60 || CurrentStage == 33 || CurrentStage == 37 || CurrentStage == 38) return;
    if (PlaySubModeByte == 1 || PlaySubModeByte == 2 || HuntManager != nullptr) return;
    Task* task = CreateTask(1, SearchGemstonesGameManager, "SearchGemstonesGameManager");
    if (task == nullptr) return;
    auto* w = static_cast<SearchGemstonesWork*>(CallocTagged(1, sizeof(SearchGemstonesWork), kHuntSource, 100));
    if (w == nullptr) {
        FreeTask(task);
        return;
    }
    EmptySlots(w, false);  // nothing to draw before the first step
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    task->destructor = HuntManagerDestructor;
    task->display5 = DrawHuntRadar;
    HuntManager = w;
    HuntManagerTask = task;
    const char* texlist = "KGAMETEX";
    if (CurrentStage == 8) texlist = "KGAMETEXSH";
    else if ((CurrentStage == 25 || CurrentStage == 26) && TwoPlayerMode == 0) texlist = "KGAMETEXDZ";
    w->texlist = CreateTexlistFromFile(texlist);
    // Rows of the stage data replace the table in use; without them a table
    // the stage compiled in (and set before or after this) stays.
    int32_t rowCount = 0;
    if (const HuntHintRow* rows = FindStageHuntHintRows(CurrentStage, &rowCount)) {
        HuntHintRows = rows;
        HuntHintRowCount = rowCount;
        g_stageDataRows = rows;
    }
    if (const char* file = FindStageHuntHintFile(CurrentStage)) LoadHintMessages(file);
    if (HuntHintRows == nullptr || g_hintTable == nullptr)
        SayOnce("treasure hunt: stage " + std::to_string(CurrentStage) + " runs without hints\n");
}

void SearchGemstonesGameManager(Task* task) {
    auto* w = reinterpret_cast<SearchGemstonesWork*>(task->userWork);
    if (w == nullptr) return;
    if (w->restartRequest != 0 && w->state != 0 && w->state != 1) w->state = 6;
    else if (w->resetRequest != 0 && w->state != 0 && w->state != 1 && PlaySubModeByte != 4) w->state = 7;
    w->restartRequest = 0;
    w->resetRequest = 0;
    switch (w->state) {
        case 0:
            if (!AllocateLists(w)) break;  // tried again next step
            for (int l = 0; l < 4; ++l) std::memset(w->lists[l], 0, sizeof(HuntCandidate) * kHuntListCapacity[l]);
            FullReset(w, false);
            w->state = 1;
            break;
        case 1:
            if (SetObjectFirstPassDone == 1) w->state = 2;
            break;
        case 2:
        case 3:
            if (PlaySubModeByte != 4) {
                PairScan(w);
                ChoosePieces(w);
            }
            w->state = 4;
            break;
        case 4:
            if (TwoPlayerMode == 0) {
                // No piece was ever chosen: nothing to hunt, nothing to clear.
                if (w->remaining <= 0 && AnyFound(w)) {
                    w->state = 5;
                    break;
                }
                RadarOnePlayer(w);
            } else if (RadarTwoPlayers(w)) {
                w->state = 5;
            }
            break;
        case 5:
            StageClear(Winner(w));
            w->state = 6;
            break;
        case 6:
        case 7:
            if ((SequenceState == 7 || SequenceState == 16) && StageEnded == 0) {
                FullReset(w, w->state == 7);
                w->state = 1;
            }
            break;
        default: break;
    }
    if (w->timer < 0x7FFFFFFFu) ++w->timer;
}

void SearchGemstonesRegisterPoint(int32_t kind, int32_t subKind, const VxVector* position) {
    SearchGemstonesWork* w = HuntManager;
    if (w == nullptr || position == nullptr || w->state < 1 || w->state > 3) return;
    if (TwoPlayerMode != 0 && HuntVariantByte != 1) {
        const char* hint = FindHintMessage(kind, subKind);
        if (hint != nullptr && MessagePageHasD(hint) == 0) return;
    }
    switch (kind) {
        case 1:
        case 3: FileCandidate(w, kHuntListA, kind, subKind, position); break;
        case 0:
        case 2:
        case 5: FileCandidate(w, kHuntListB, kind, subKind, position); break;
        case 4: FileCandidate(w, kHuntListC, kind, subKind, position); break;
        case 6:
            if (TwoPlayerMode != 0) FileCandidate(w, kHuntListC, kind, subKind, position);
            break;
        case 8:
            if (TwoPlayerMode != 0) break;
            [[fallthrough]];
        case 7:
            if (!Stage7Refused()) FileCandidate(w, kHuntListC, kind, subKind, position);
            break;
        case 9:
            if (PlaySubModeByte == 4) RegisterSlotPiece(w, subKind, position);
            break;
        case 10: FileCandidate(w, kHuntListD, kind, subKind, position); break;
        default: break;
    }
}

int32_t HuntPieceBonus(int32_t hintLevel, uint32_t timer) {
    static const int32_t kBonus[4][4] = {
        {2000, 1000, 1000, 200}, {1500, 800, 800, 100}, {600, 600, 500, 0}, {400, 400, 300, 0}};
    if (hintLevel < 0 || hintLevel > 3) return 0;
    const int column = timer <= 3600 ? 0 : timer <= 10800 ? 1 : timer <= 18000 ? 2 : 3;
    return kBonus[hintLevel][column];
}

void SearchGemstonesCollectPiece(int32_t kind, int32_t subKind, int32_t player, const VxVector* position) {
    SearchGemstonesWork* w = HuntManager;
    if (w == nullptr || kind < 0) return;
    int32_t s = 0;
    while (s < kHuntSlotCount && (w->slots[s].kind != kind || w->slots[s].subKind != subKind)) ++s;
    if (s == kHuntSlotCount) return;
    if (player != 0 && player != 1) {
        if (HuntPieceSeenHook != nullptr) HuntPieceSeenHook(position != nullptr ? position : &w->slots[s].position);
        return;
    }
    --w->remaining;
    w->slots[s].kind = kHuntFound;
    w->slots[s].subKind = int8_t(player);
    const CommonObjectHook hook = CommonObjectHooks[kHookHuntPieceFound];
    if (hook != nullptr && hook != EmptyFunctionAs<CommonObjectHook>()) {
        int32_t code = 0;
        if (((CurrentStage == 25 || CurrentStage == 26) && TwoPlayerMode == 0) || CurrentStage == 8)
            code = s == 0 ? 2 : s == 2 ? 1 : 0;
        reinterpret_cast<HuntPieceFoundHookFn>(hook)(player, code);
    }
    ShowGottenPieceIcon(s, player);
    PlaySoundEffect(kHuntFindEffect, 0, 0, 0);
    const int32_t mine = FoundBy(w, player), others = FoundBy(w, 1 - player);
    const int32_t k = CharacterKind(player);
    if (TwoPlayerMode == 0) {
        if (mine == 1) HuntVoice(KindVoice(k, 1266, 1267));
        if (mine == 2) HuntVoice(KindVoice(k, 1268, 1269));
    } else if (HuntVariantByte != 1 && mine == 1) {
        if (others == 0) HuntVoice(KindVoice(k, 1262, 1263));
        if (others == 1) HuntVoice(KindVoice(k, 1264, 1265));
    }
    AddScore(500);
    const int32_t bonus = HuntPieceBonus(w->hintLevel, w->timer);
    if (bonus > 0 && HudCalls.showTechniqueScore != nullptr) HudCalls.showTechniqueScore(bonus);
    w->timer = 0;
    if (s == 0 || (s == 1 && w->slots[0].kind == kHuntFound) || (s == 2 && w->remaining <= 0)) w->hintLevel = 0;
    w->nearVoices = 0;
    if (PlaySubModeByte != 3) {
        VxVector start{};
        int32_t yaw = 0;
        GetStageStartPosition(player, &start, &yaw);
        const VxAngle3 angles{0, yaw, 0};
        SetRestartPoint(&start, &angles, player, 0);
    }
}

int32_t SearchGemstonesFindPiece(int32_t kind, int32_t subKind, const VxVector* position) {
    SearchGemstonesWork* w = HuntManager;
    if (w == nullptr) return 4;
    if (kind < 0) return 0;
    for (int32_t s = 0; s < kHuntSlotCount; ++s) {
        HuntCandidate& c = w->slots[s];
        if (c.kind != kind || c.subKind != subKind) continue;
        if (position != nullptr) c.position = *position;
        return s + 1;
    }
    return 0;
}

void FreeHintMessages() {
    if (g_hintTable != nullptr) FreeTagged(const_cast<Ref32<const char>*>(g_hintTable), kHuntSource, 400);
    g_hintTable = nullptr;
    g_hintCount = 0;
}

void LoadHintMessages(const char* name) {
    if (name == nullptr) return;
    std::string path = PlayerInputWay[0] != 0 ? "Message/" : "MessageK/";
    path += name;
    path += MessageLanguageLetter();
    path += ".prs";
    int32_t count = 0;
    MessageTable table = LoadMessageTable(path.c_str(), &count);
    if (table == nullptr) return;
    FreeHintMessages();
    g_hintTable = table;
    g_hintCount = count;
}

const char* HuntHintText(int32_t index) {
    if (g_hintTable == nullptr || index < 0 || index >= g_hintCount) return nullptr;
    return g_hintTable[index];
}

namespace {
const HuntHintRow* FindRow(int32_t kind, int32_t subKind) {
    if (HuntHintRows == nullptr) return nullptr;
    for (int32_t i = 0; i < HuntHintRowCount && HuntHintRows[i].kind != -1; ++i)
        if (HuntHintRows[i].kind == kind && HuntHintRows[i].subKind == subKind) return &HuntHintRows[i];
    return nullptr;
}
}  // namespace

const char* FindHintMessage(int32_t kind, int32_t subKind) {
    if (HuntManager == nullptr || g_hintTable == nullptr) return nullptr;
    const HuntHintRow* row = FindRow(kind, subKind);
    return row != nullptr ? HuntHintText(row->message[0]) : nullptr;
}

const char* GetNextHintMessage() {
    SearchGemstonesWork* w = HuntManager;
    if (w == nullptr || HuntHintRows == nullptr || g_hintTable == nullptr) return nullptr;
    const int32_t t = TargetSlot(w);
    if (t < 0) return nullptr;
    const HuntHintRow* row = FindRow(w->slots[t].kind, w->slots[t].subKind);
    if (row == nullptr) return nullptr;
    if (w->hintLevel < 3) ++w->hintLevel;
    return HuntHintText(row->message[w->hintLevel - 1]);
}
