// Cue sheets built by the fixture builder, loaded borrowed and copied: lookups,
// synth rows in both layouts, AISAC curves, voice limit groups, the cut-off scale,
// and hostile sheets refused without a read past their end.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "cri/audio/au_cue_sheet.h"
#include "cri/audio/au_sheet_types.h"
#include "cri/audio/au_synth.h"
#include "cri/base/cri_heap.h"
#include "support/cri_report_capture.h"
#include "tools/fixture/byte_writer.h"
#include "tools/fixture/csb_writer.h"

namespace {

using fixture::CsbAisac;
using fixture::CsbComplex;
using fixture::CsbPrimitive;
using fixture::CsbSheet;

using fixture::PutBe32;

// The bytes placed so that they end where an unreadable page begins: any read
// past them faults.
class Guarded {
public:
    explicit Guarded(const std::vector<uint8_t>& bytes) {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t span = (bytes.size() + page - 1) / page * page;
        total_ = span + page;
        void* base = mmap(nullptr, total_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(base, MAP_FAILED);
        base_ = static_cast<uint8_t*>(base);
        mprotect(base_ + span, page, PROT_NONE);
        data_ = base_ + span - bytes.size();
        std::memcpy(data_, bytes.data(), bytes.size());
        size_ = static_cast<uint32_t>(bytes.size());
    }
    ~Guarded() { munmap(base_, total_); }
    const uint8_t* data() const { return data_; }
    uint32_t size() const { return size_; }

private:
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
    size_t total_ = 0;
    uint32_t size_ = 0;
};

// Cut-off scale computed here in double precision.
double Cutoff(double f) {
    f = std::fmin(std::fmax(f, 24.0), 24000.0);
    return (std::log(f) / std::log(24.0) - 1.0) / (std::log(24000.0) / std::log(24.0) - 1.0);
}

struct CueSheetTest : ::testing::Test {
    void SetUp() override {
        criHeap_Initialize();
        heap = criHeap_Create(arena.data(), static_cast<int32_t>(arena.size()));
        usageBefore = heap->currentUsage;
    }
    void TearDown() override {
        for (CriAuCueSheetLoc* s : sheets) s->Destroy(&err);
        EXPECT_EQ(heap->currentUsage, usageBefore) << "the sheets left blocks on the heap";
        criHeap_Finalize();
    }
    CriAuCueSheetLoc* NewSheet() {
        CriAuCueSheetLoc* s = criAuCueSheet_Create(heap, &err);
        EXPECT_NE(s, nullptr);
        EXPECT_EQ(err, 0);
        sheets.push_back(s);
        return s;
    }
    // Three cues, a two-child tree, two elements, one group and two AISACs.
    static CsbSheet Standard() {
        CsbSheet s;
        s.cues = {{"alpha", 10, "syn_a", std::string("hello"), 1},
                  {"beta", 20, "syn_tree", std::nullopt, 0},
                  {"gamma", 30, "syn_b", std::string("g"), 2}};
        s.synths.push_back(CsbPrimitive("syn_a", "wave_a").SetText(4, "ctrlX:aisac1\n").SetText(47, "grpA"));
        s.synths.push_back(CsbPrimitive("syn_b", "wave_b").SetText(4, "ctrlY:aisac2\nctrlX:aisac1\n"));
        s.synths.push_back(CsbComplex("syn_tree", 0, {"syn_a", "syn_b"}).Set(5, 500).Set(6, 0xFFFF & -1200));
        s.synths.push_back(CsbComplex("syn_pick", 1, {"syn_a", "syn_tree"}));
        s.elements.push_back({"wave_a", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 5, 2, 0, 44100, 1234});
        s.elements.push_back({"wave_b", {0x80, 0, 0, 0x20}, 0, 1, 0, 48000, std::nullopt});
        s.groups = {{"grpA", 3}, {"grpB", 7}};
        CsbAisac x{"ctrlX", "aisac1", 0, {}, std::nullopt};
        x.graphs.push_back({0, 2.0f, 0.0f, 1.0f, 0.0f, {{0, 0}, {5000, 10000}}});
        CsbAisac y{"ctrlY", "aisac2", 0, {}, uint8_t{51}};
        y.graphs.push_back({1, 4.0f, 2.0f, 100.0f, -100.0f, {{2500, 0}, {7500, 10000}}});
        y.graphs.push_back({21, 1.0f, 0.0f, 90.0f, 0.0f, {{1000, 5000}, {10000, 5000}}});
        s.aisacs = {x, y};
        return s;
    }

    alignas(8) std::vector<uint8_t> arena = std::vector<uint8_t>(2 * 1024 * 1024);
    CriHeap heap = nullptr;
    uint32_t usageBefore = 0;
    int32_t err = 0;
    std::vector<CriAuCueSheetLoc*> sheets;
    CriReportCapture reports;
};

TEST_F(CueSheetTest, BorrowedAndCopiedSheetsAnswerLookupsAlike) {
    const std::vector<uint8_t> csb = fixture::BuildCsb(Standard());
    struct Expected {
        const char* name;
        uint32_t id;
        const char* text;
        int32_t flag;
    } cues[] = {{"alpha", 10, "hello", 1}, {"beta", 20, nullptr, 0}, {"gamma", 30, "g", 0}};
    for (bool copied : {false, true}) {
        SCOPED_TRACE(copied ? "copied" : "borrowed");
        std::vector<uint8_t> caller = csb;
        CriAuCueSheetLoc* s = NewSheet();
        if (copied) s->LoadFromMemoryCopy(caller.data(), static_cast<uint32_t>(caller.size()), &err);
        else s->LoadFromMemory(caller.data(), static_cast<uint32_t>(caller.size()), &err);
        ASSERT_EQ(err, 0);
        EXPECT_EQ(s->LoadStatus(), copied ? 2 : 0);
        EXPECT_EQ(s->Data() == caller.data(), !copied);
        if (copied) std::fill(caller.begin(), caller.end(), 0);  // the copy stands alone
        ASSERT_EQ(s->GetNumCues(&err), 3u);
        for (uint32_t n = 0; n < 3; ++n) {
            const Expected& e = cues[n];
            EXPECT_STREQ(s->GetCueNameByNumber(n, &err), e.name);
            EXPECT_EQ(s->GetCueIdByNumber(n, &err), e.id);
            EXPECT_EQ(s->GetCueIdByName(e.name, &err), e.id);
            EXPECT_STREQ(s->GetCueNameById(e.id, &err), e.name);
            EXPECT_EQ(err, 0);
            const char* text = s->GetCueUserTextByName(e.name, &err);
            if (e.text == nullptr) EXPECT_EQ(text, nullptr);
            else EXPECT_STREQ(text, e.text);
            EXPECT_EQ(s->GetCueFlagById(e.id, &err), e.flag);
        }
        EXPECT_STREQ(s->GetSynthNameOfCue("gamma", &err), "syn_b");
        EXPECT_EQ(s->GetSynthIndexOfCue("beta", &err), 2);
        EXPECT_EQ(s->GetNumAisacs(&err), 2u);
    }
}

TEST_F(CueSheetTest, MissingCuesAndNumbersFailWithTheirMessages) {
    const std::vector<uint8_t> csb = fixture::BuildCsb(Standard());
    CriAuCueSheetLoc* s = NewSheet();
    EXPECT_EQ(s->GetCueIdByNumber(0, &err), 0u);  // nothing loaded
    EXPECT_EQ(err, -1);
    EXPECT_TRUE(reports.Has("E2006060502A:Can not find specified cue. (NO.:%d)"));
    s->LoadFromMemory(csb.data(), static_cast<uint32_t>(csb.size()), &err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(s->GetCueIdByNumber(3, &err), 0u);  // the count
    EXPECT_EQ(err, -1);
    EXPECT_TRUE(reports.Has("E2006060503A:Can not find specified cue. (NO.:%d)"));
    EXPECT_EQ(s->GetCueIdByName("delta", &err), 0u);
    EXPECT_EQ(err, -1);
    EXPECT_TRUE(reports.Has("E2006060500A:Can not find specified cue. (Name:%s)"));
    EXPECT_EQ(s->GetCueNameById(11, &err), nullptr);
    EXPECT_EQ(err, -1);
    EXPECT_TRUE(reports.Has("E2006060504A:Can not find specified cue. (ID:%d)"));
    EXPECT_EQ(s->GetSynthIndexByName("nope", &err), -1);
    EXPECT_EQ(err, -1);
    EXPECT_EQ(s->GetCueIdByName("alpha", &err), 10u);
    EXPECT_EQ(err, 0);  // cleared on entry
}

TEST_F(CueSheetTest, RequiredAndOptionalTables) {
    struct Case {
        const char* what;
        bool groups, aisacs, copied;
        bool loads;
        const char* message;
    } cases[] = {
        {"no AISAC table", true, false, false, true, nullptr},
        {"no group table, borrowed", false, true, false, false, "E2006122505A:Failed to create tables."},
        {"no group table, copied", false, true, true, false, "E2006122501A:Failed to create tables."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CsbSheet sheet = Standard();
        sheet.withVoiceLimitGroups = c.groups;
        sheet.withAisacs = c.aisacs;
        for (auto& synth : sheet.synths) synth.SetText(4, "");
        const std::vector<uint8_t> csb = fixture::BuildCsb(sheet);
        reports.reports.clear();
        CriAuCueSheetLoc* s = NewSheet();
        if (c.copied) s->LoadFromMemoryCopy(csb.data(), static_cast<uint32_t>(csb.size()), &err);
        else s->LoadFromMemory(csb.data(), static_cast<uint32_t>(csb.size()), &err);
        EXPECT_EQ(err, c.loads ? 0 : -1);
        EXPECT_EQ(s->HasTables(), c.loads);
        if (c.loads) {
            EXPECT_EQ(s->GetNumAisacs(&err), 0u);
            EXPECT_EQ(s->FindAisac("ctrlX:aisac1"), nullptr);
            EXPECT_EQ(s->GetCueIdByName("beta", &err), 20u);
        } else {
            EXPECT_TRUE(reports.Has("E2006070301A:Failed to create CriAuTblVoiceLimitGroup."));
            EXPECT_TRUE(reports.Has(c.message));
            EXPECT_EQ(s->Data(), nullptr);
            EXPECT_EQ(s->GetNumCues(&err), 0u);
        }
    }
}

TEST_F(CueSheetTest, CueTablesOfThreeAndFourColumns) {
    for (uint32_t columns : {3u, 4u}) {
        SCOPED_TRACE(columns);
        CsbSheet sheet = Standard();
        sheet.cueColumns = columns;
        const std::vector<uint8_t> csb = fixture::BuildCsb(sheet);
        CriAuCueSheetLoc* s = NewSheet();
        s->LoadFromMemory(csb.data(), static_cast<uint32_t>(csb.size()), &err);
        ASSERT_EQ(err, 0);
        CriAuCueRow cue{};
        ASSERT_EQ(s->GetCueByName("alpha", &cue, &err), 1);
        EXPECT_EQ(cue.id, 10u);
        EXPECT_STREQ(cue.synthName, "syn_a");
        if (columns == 3) EXPECT_EQ(cue.userText, nullptr);
        else EXPECT_STREQ(cue.userText, "hello");
        EXPECT_EQ(cue.flags, 0);  // no flags column
        EXPECT_EQ(s->GetCueUserTextById(30, &err), columns == 3 ? nullptr : s->GetCueUserTextByName("gamma", &err));
    }
}

TEST_F(CueSheetTest, BorrowedDataSetTwiceAndMixedLoadsAreRefused) {
    const std::vector<uint8_t> csb = fixture::BuildCsb(Standard());
    const uint32_t size = static_cast<uint32_t>(csb.size());
    CriAuCueSheetLoc* s = NewSheet();
    s->LoadFromMemory(csb.data(), size, &err);
    ASSERT_EQ(err, 0);
    s->LoadFromMemory(csb.data(), size, &err);
    EXPECT_EQ(err, -1);
    EXPECT_TRUE(reports.Has("E2006122504A:CSB File is already set."));
    s->LoadFromMemoryCopy(csb.data(), size, &err);
    EXPECT_EQ(err, -1);
    EXPECT_TRUE(reports.Has("E2006122500A:CSB File is already set."));
    EXPECT_EQ(s->GetCueIdByName("gamma", &err), 30u);  // the first load stands
    s->UnloadOwned(&err);
    EXPECT_EQ(err, -1);
    EXPECT_TRUE(reports.Has("E2006122502A:CSB File is not loaded."));
    s->Unload(&err);
    EXPECT_EQ(err, 0);
    s->LoadFromMemoryCopyWithValue(77, csb.data(), size, &err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(s->UserValue(), 77u);
    s->LoadFromMemory(csb.data(), size, &err);
    EXPECT_EQ(err, -1);
    EXPECT_TRUE(reports.Has("E2006122503A:CSB File is already loaded."));
    s->Unload(&err);
    EXPECT_EQ(err, -1);
    EXPECT_TRUE(reports.Has("E2006122506A:CSB File is loaded."));
    // A copy over a copy replaces it.
    s->LoadFromMemoryCopy(csb.data(), size, &err);
    EXPECT_EQ(err, 0);
    s->UnloadOwned(&err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(s->LoadStatus(), 0);
    EXPECT_EQ(s->GetNumCues(&err), 0u);
}

TEST_F(CueSheetTest, UnloadingASheetInUseWarnsAndReleasesItsCues) {
    static CriAuCueSheetLoc* released = nullptr;
    criAuCueSheet_SetReleaseHandlers([](CriAuCueSheetLoc* s) { released = s; }, nullptr);
    const std::vector<uint8_t> csb = fixture::BuildCsb(Standard());
    CriAuCueSheetLoc* s = NewSheet();
    s->LoadFromMemory(csb.data(), static_cast<uint32_t>(csb.size()), &err);
    s->AddUse();
    s->Unload(&err);
    criAuCueSheet_SetReleaseHandlers(nullptr, nullptr);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(released, s);
    EXPECT_TRUE(reports.Has("W08051202A:This cue sheet binary is still used."));
    s->ReleaseUse();
}

// Synth rows in the full, an 84-column and the short layout, against the values
// the column table gives.
TEST_F(CueSheetTest, SynthRowsOfBothLayouts) {
    struct Case {
        uint32_t columns;
        uint8_t probability;
        float sendScale0, busScale7, panAngle, low, high;
        uint32_t bandPassLast;
    };
    const float extLow = static_cast<float>(Cutoff(30.0)), extHigh = static_cast<float>(Cutoff(60.0));
    const float shortLow = static_cast<float>(Cutoff(200.0)), shortHigh = static_cast<float>(Cutoff(5000.0));
    const Case cases[] = {
        {87, 55, 2.0f, 0.2f, 30.0f, extLow, extHigh, 7},
        {85, 55, 2.0f, 0.2f, 30.0f, extLow, extHigh, 7},
        {84, 100, 2.0f, 0.2f, 30.0f, extLow, extHigh, 7},
        {52, 100, 1.0f, 1.0f, 0.0f, shortLow, shortHigh, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        CsbSheet sheet = Standard();
        const bool extended = c.columns > 52;
        fixture::CsbSynth& synth = sheet.synths[0];
        synth.Set(5, 0xFFFF & -250).Set(6, 300).Set(7, 40);
        synth.Set(9, 11).Set(13, 55).Set(14, 600);
        synth.Set(16, extended ? 30000 : 200).Set(17, extended ? 60000 : 5000).Set(19, 7);
        synth.Set(22, 51).Set(31, 102).Set(39, 0xFFFFFFFFu).Set(48, 1).Set(49, 9).Set(50, 250).Set(51, 0xFE);
        synth.Set(54, 30).Set(58, 510).Set(73, 51).Set(84, 55);
        synth.SetText(20, "tA").SetText(30, "tC");
        sheet.synthColumns = c.columns;
        const std::vector<uint8_t> csb = fixture::BuildCsb(sheet);
        CriAuCueSheetLoc* s = NewSheet();
        s->LoadFromMemory(csb.data(), static_cast<uint32_t>(csb.size()), &err);
        ASSERT_EQ(err, 0);
        CriAuSynthRow row;
        ASSERT_EQ(s->FindSynth("syn_a", &row), 1);
        EXPECT_EQ(row.w[1].u, 0u);
        EXPECT_STREQ(row.w[3].s, "wave_a");
        EXPECT_FLOAT_EQ(row.w[5].f, -0.25f);
        EXPECT_FLOAT_EQ(row.w[6].f, 300.0f);
        EXPECT_FLOAT_EQ(row.w[7].f, 40.0f);
        EXPECT_FLOAT_EQ(row.w[8].f, 11.0f);
        EXPECT_FLOAT_EQ(row.w[12].f, 55.0f);
        EXPECT_FLOAT_EQ(row.w[13].f, 0.6f);
        EXPECT_EQ(row.w[22].u, 5u);
        EXPECT_NEAR(row.w[23].f, c.low, 1e-5);
        EXPECT_NEAR(row.w[25].f, c.high, 1e-5);
        EXPECT_FLOAT_EQ(row.w[24].f, 1.0f);
        EXPECT_FLOAT_EQ(row.w[28].f, 1.0f);
        EXPECT_EQ(row.w[29].u, c.bandPassLast);
        EXPECT_FLOAT_EQ(row.w[18].f, 1.0f);  // the second filter group's fifth word
        EXPECT_EQ(row.w[21].u, 2u);
        EXPECT_EQ(row.w[30].u, 1u);
        EXPECT_STREQ(row.w[31].s, "grpA");
        EXPECT_EQ(row.w[32].i, 9);
        EXPECT_EQ(row.w[33].u, 250u);
        EXPECT_EQ(row.w[34].i, -2);
        EXPECT_EQ(row.w[35].u, 3u);  // grpA's limit
        EXPECT_FLOAT_EQ(row.w[36].f, 0.2f);
        EXPECT_FLOAT_EQ(row.w[44].f, c.sendScale0);
        EXPECT_FLOAT_EQ(row.w[54].f, 0.4f);
        EXPECT_FLOAT_EQ(row.w[69].f, c.busScale7);
        EXPECT_STREQ(row.w[52].s, "tA");
        EXPECT_STREQ(row.w[70].s, "tC");
        EXPECT_EQ(row.w[71].i, -1);
        EXPECT_FLOAT_EQ(row.w[81].f, c.panAngle);
        EXPECT_EQ(row.probability, c.probability);
        // The other synth, without a group: no limit.
        ASSERT_EQ(s->FindSynth("syn_b", &row), 1);
        EXPECT_EQ(row.w[35].u, 0xFFFFu);
    }
}

TEST_F(CueSheetTest, ShortLayoutWithEqualCutoffsPassesEverything) {
    CsbSheet sheet = Standard();
    sheet.synths[0].Set(16, 700).Set(17, 700);
    sheet.synthColumns = 52;
    const std::vector<uint8_t> csb = fixture::BuildCsb(sheet);
    CriAuCueSheetLoc* s = NewSheet();
    s->LoadFromMemory(csb.data(), static_cast<uint32_t>(csb.size()), &err);
    ASSERT_EQ(err, 0);
    CriAuSynthRow row;
    ASSERT_EQ(s->FindSynth("syn_a", &row), 1);
    EXPECT_EQ(row.w[23].f, 0.0f);
    EXPECT_EQ(row.w[25].f, 1.0f);
}

TEST(CutoffScale, MapsLogarithmicallyAndSnapsTheEnds) {
    // Half a step of 1/65536 inside either end: the formula's n lies strictly
    // between 0 and the snapping bound there.
    const double nearLow = 24.0 * std::pow(1000.0, 0.5 / 65536.0);
    const double nearHigh = 24000.0 * std::pow(1000.0, -0.5 / 65536.0);
    ASSERT_GT(Cutoff(nearLow), 0.0);
    ASSERT_LT(Cutoff(nearHigh), 1.0);
    struct Case {
        double hertz;
        double expected;
    } cases[] = {
        {24.0, 0.0},
        {0.0, 0.0},
        {-5.0, 0.0},
        {nearLow, 0.0},
        {nearHigh, 1.0},
        {24000.0, 1.0},
        {96000.0, 1.0},
        {240.0, 1.0 / 3},
        {1000.0, Cutoff(1000)},
        {2400.0, 2.0 / 3},
        {12345.0, Cutoff(12345)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hertz);
        EXPECT_NEAR(criAuCutoff_ToNormalized(static_cast<float>(c.hertz)), c.expected, 2e-6);
    }
}

TEST_F(CueSheetTest, SynthTreeQueries) {
    const std::vector<uint8_t> csb = fixture::BuildCsb(Standard());
    CriAuCueSheetLoc* s = NewSheet();
    s->LoadFromMemory(csb.data(), static_cast<uint32_t>(csb.size()), &err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(s->GetMaxVoicesOfCue("alpha", &err), 1);
    EXPECT_EQ(s->GetMaxVoicesOfCue("beta", &err), 2);  // both children together
    const int32_t tree = s->GetSynthIndexByName("syn_tree", &err);
    const int32_t pick = s->GetSynthIndexByName("syn_pick", &err);
    ASSERT_EQ(tree, 2);
    ASSERT_EQ(pick, 3);
    EXPECT_EQ(s->IsSynthWithChildren(tree, &err), 1);
    EXPECT_EQ(s->IsSynthWithChildren(0, &err), 0);
    EXPECT_EQ(s->GetNumChildSynths(tree, &err), 2);
    EXPECT_EQ(s->GetChildSynthIndex(tree, 1, &err), 1);
    EXPECT_EQ(s->GetChildSynthIndex(pick, 1, &err), tree);
    EXPECT_EQ(s->GetChildSynthIndex(tree, 2, &err), -1);
    EXPECT_EQ(err, -1);
    EXPECT_TRUE(reports.Has("E2007120300A:Specified synth:index(%d) has not child synth of index %d."));
    EXPECT_FLOAT_EQ(s->GetSynthVolume(tree, &err), 0.5f);
    EXPECT_FLOAT_EQ(s->GetSynthPitch(tree, &err), -1200.0f);
    EXPECT_EQ(s->GetSynthVolume(4, &err), 0.0f);
    EXPECT_EQ(err, -1);
    EXPECT_TRUE(reports.Has("E2007121400A:Can not find specified Synth. (index:%d)"));

    CriAuSoundElementInfo info{};
    EXPECT_EQ(s->GetSoundElementInfoOfSynth(0, &info, &err), 1234u);
    EXPECT_EQ(info.channels, 2u);
    EXPECT_EQ(info.rate, 44100u);
    EXPECT_EQ(s->GetSoundElementInfoOfSynth(tree, &info, &err), 0u);
    EXPECT_EQ(info.rate, 0u);
}

TEST_F(CueSheetTest, MaxVoicesOfALoopOfChildNamesEnds) {
    CsbSheet sheet = Standard();
    sheet.synths.push_back(CsbComplex("loop", 0, {"loop"}));
    sheet.cues.push_back({"looped", 40, "loop"});
    const std::vector<uint8_t> csb = fixture::BuildCsb(sheet);
    CriAuCueSheetLoc* s = NewSheet();
    s->LoadFromMemory(csb.data(), static_cast<uint32_t>(csb.size()), &err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(s->GetMaxVoicesOfCue("looped", &err), 0);
    EXPECT_EQ(err, -1);
}

TEST_F(CueSheetTest, SoundElementsPointIntoTheSheet) {
    const std::vector<uint8_t> csb = fixture::BuildCsb(Standard());
    CriAuCueSheetLoc* s = NewSheet();
    s->LoadFromMemoryCopy(csb.data(), static_cast<uint32_t>(csb.size()), &err);
    ASSERT_EQ(err, 0);
    CriAuSoundElementInfo e{};
    ASSERT_EQ(s->FindSoundElement("wave_a", &e), 1);
    const auto* base = static_cast<const uint8_t*>(s->Data());
    const auto* data = static_cast<const uint8_t*>(e.data);
    ASSERT_EQ(e.size, 12u);
    EXPECT_GE(data, base);
    EXPECT_LE(data + e.size, base + s->DataSize());
    EXPECT_EQ(std::vector<uint8_t>(data, data + e.size), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(e.format, 5u);
    EXPECT_EQ(e.channels, 2u);
    EXPECT_EQ(e.rate, 44100u);
    EXPECT_EQ(e.streamed, 0u);
    EXPECT_EQ(e.samples, 1234u);
    ASSERT_EQ(s->FindSoundElement("wave_b", &e), 1);
    EXPECT_EQ(e.format, 0u);
    EXPECT_EQ(e.samples, 0u);  // a 6-column table would give 0 too; this one stores 0
    EXPECT_EQ(s->FindSoundElement("wave_c", &e), 0);
    EXPECT_TRUE(reports.Has("E2006060507A:Can not find specified Sound Element. (Name:%s)"));
}

TEST_F(CueSheetTest, VoiceLimitGroups) {
    const std::vector<uint8_t> csb = fixture::BuildCsb(Standard());
    CriAuCueSheetLoc* s = NewSheet();
    EXPECT_EQ(s->FindVoiceLimitGroup("grpA"), nullptr);  // no table yet
    EXPECT_TRUE(reports.Has("E2006073101A:No Voice Limit Group. (name:%s)"));
    s->LoadFromMemory(csb.data(), static_cast<uint32_t>(csb.size()), &err);
    ASSERT_EQ(err, 0);
    const auto* b = static_cast<const CriAuVoiceLimitGroupData*>(s->FindVoiceLimitGroup("grpB"));
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->name, "grpB");
    EXPECT_EQ(b->limit, 7u);
    EXPECT_EQ(s->FindVoiceLimitGroup("grpC"), nullptr);
    EXPECT_EQ(s->GetVoiceLimitOfGroup(nullptr), 0xFFFFu);
    EXPECT_EQ(s->GetVoiceLimitOfGroup("grpC"), 0u);
}

TEST_F(CueSheetTest, AisacPatternsFromTheCurveTables) {
    const std::vector<uint8_t> csb = fixture::BuildCsb(Standard());
    CriAuCueSheetLoc* s = NewSheet();
    s->LoadFromMemory(csb.data(), static_cast<uint32_t>(csb.size()), &err);
    ASSERT_EQ(err, 0);
    ASSERT_EQ(s->GetNumAisacs(&err), 2u);
    EXPECT_STREQ(s->GetAisacControlName(1, &err), "ctrlY");
    EXPECT_STREQ(s->GetAisacName(0, &err), "aisac1");
    const auto* x = static_cast<const CriAuAisacPatternData*>(s->FindAisac("ctrlX:aisac1"));
    ASSERT_NE(x, nullptr);
    EXPECT_FLOAT_EQ(x->randomRange, 0.0f);  // a 4-column table
    ASSERT_EQ(x->numGraphs, 1u);
    ASSERT_EQ(x->graphs[0].numPoints, 2u);
    // x = 0 + (2 - 0) * X / 10000, y = 0 + (1 - 0) * Y / 10000.
    EXPECT_FLOAT_EQ(x->graphs[0].points[1].x, 1.0f);
    EXPECT_FLOAT_EQ(x->graphs[0].points[1].y, 1.0f);
    const auto* y = static_cast<const CriAuAisacPatternData*>(s->FindAisac("aisac2"));
    ASSERT_NE(y, nullptr);
    EXPECT_FLOAT_EQ(y->randomRange, 0.2f);
    ASSERT_EQ(y->numGraphs, 2u);
    EXPECT_EQ(y->graphs[1].graphType, 21u);
    // x = 2 + (4 - 2) * 2500 / 10000 = 2.5; y = -100 + 200 * 0 / 10000.
    EXPECT_FLOAT_EQ(y->graphs[0].points[0].x, 2.5f);
    EXPECT_FLOAT_EQ(y->graphs[0].points[0].y, -100.0f);
    EXPECT_FLOAT_EQ(y->graphs[0].points[1].y, 100.0f);
    EXPECT_FLOAT_EQ(y->graphs[1].points[0].y, 45.0f);
    float high = -1, low = -1;
    s->GetAisacRange(1, &high, &low, &err);
    EXPECT_EQ(err, 0);
    EXPECT_FLOAT_EQ(high, 3.5f);  // the largest last x over both graphs
    EXPECT_FLOAT_EQ(low, 0.1f);   // the smallest first x
    EXPECT_EQ(s->GetAisacName(2, &err), nullptr);
    EXPECT_EQ(err, -1);
    EXPECT_TRUE(reports.Has("E2006060506A:Can not find specified AISAC. (NO.:%d)"));
    EXPECT_EQ(s->FindAisac("ctrlX:aisac9"), nullptr);
}

TEST_F(CueSheetTest, AisacControlNamesAreCollectedOnceWithinTheCapacity) {
    const std::vector<uint8_t> csb = fixture::BuildCsb(Standard());
    CriAuCueSheetLoc* s = NewSheet();
    s->LoadFromMemory(csb.data(), static_cast<uint32_t>(csb.size()), &err);
    ASSERT_EQ(err, 0);
    CriAuAisacControlName names[4] = {};
    // Cue 1 plays syn_tree: syn_a (ctrlX) and syn_b (ctrlY, ctrlX).
    EXPECT_EQ(s->CollectAisacControlNamesOfCue(1, names, 4, &err), 2);
    EXPECT_EQ(err, 0);
    EXPECT_STREQ(names[0], "ctrlX");
    EXPECT_STREQ(names[1], "ctrlY");

    CriAuAisacControlName one[2] = {};
    std::memset(one[1], 'Z', sizeof one[1]);
    EXPECT_EQ(s->CollectAisacControlNamesOfCue(1, one, 1, &err), 1);
    EXPECT_EQ(err, -1);
    EXPECT_STREQ(one[0], "ctrlX");
    EXPECT_EQ(one[1][0], 'Z');  // past the capacity: untouched

    CriAuAisacControlName more[4] = {"ctrlY"};
    EXPECT_EQ(s->CollectAisacControlNamesOfSynth("syn_b", more, 4, 1, &err), 2);
    EXPECT_STREQ(more[1], "ctrlX");
}

TEST_F(CueSheetTest, SynthsOfTheSheetAreCreated) {
    const std::vector<uint8_t> csb = fixture::BuildCsb(Standard());
    CriAuCueSheetLoc* s = NewSheet();
    s->LoadFromMemory(csb.data(), static_cast<uint32_t>(csb.size()), &err);
    ASSERT_EQ(err, 0);
    CriAuSynthRow row;
    ASSERT_EQ(s->FindSynth("syn_tree", &row), 1);
    CriAuSynthCreateInfo info{heap, s, &row, nullptr};
    CriAuSynth* synth = criAuSynth_Create(info);
    ASSERT_NE(synth, nullptr) << (reports.reports.empty() ? "" : reports.reports.back());
    EXPECT_EQ(static_cast<CriAuSynthComplex*>(synth)->ChildCount(), 2u);
    EXPECT_EQ(synth->GetSampleCount(), 1234u);
    synth->Destroy();
}

// A PCM waveform in a one-block table: the element's data opens as a table whose
// block holds the 44-byte header and the samples, marked as the loop block.
// A synth among its own descendants (itself, or through another) and a chain of
// synths deeper than the tree may go are refused, quickly and without leaving a
// block behind; a chain of the deepest length still allowed is built.
TEST_F(CueSheetTest, SynthTreesNestedPastTheirDepthAreRefused) {
    CsbSheet sheet = Standard();
    sheet.synths.push_back(CsbComplex("self", 0, {"syn_a", "self"}));
    sheet.synths.push_back(CsbComplex("ping", 1, {"pong"}));
    sheet.synths.push_back(CsbComplex("pong", 0, {"syn_b", "ping"}));
    // deep0 .. deep64 each with the next as child, deep65 playing wave_a: 66 levels.
    for (int i = 0; i <= 65; ++i) {
        const std::string name = "deep" + std::to_string(i);
        sheet.synths.push_back(i < 65 ? CsbComplex(name, 0, {"deep" + std::to_string(i + 1)})
                                      : CsbPrimitive(name, "wave_a"));
    }
    const std::vector<uint8_t> csb = fixture::BuildCsb(sheet);
    CriAuCueSheetLoc* s = NewSheet();
    s->LoadFromMemory(csb.data(), static_cast<uint32_t>(csb.size()), &err);
    ASSERT_EQ(err, 0);
    for (const char* root : {"self", "ping", "deep0"}) {
        SCOPED_TRACE(root);
        reports.reports.clear();
        const uint32_t usage = heap->currentUsage;
        CriAuSynthRow row;
        ASSERT_EQ(s->FindSynth(root, &row), 1);
        const auto start = std::chrono::steady_clock::now();
        CriAuSynthCreateInfo info{heap, s, &row, nullptr};
        CriAuSynth* synth = criAuSynth_Create(info);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
        EXPECT_EQ(synth, nullptr);
        if (synth != nullptr) synth->Destroy();
        EXPECT_TRUE(reports.Has("E06031102:Can't create child synthesizer"));
        EXPECT_EQ(heap->currentUsage, usage);
    }
    // From deep1 the chain is 65 levels: the root and 64 below it.
    CriAuSynthRow row;
    ASSERT_EQ(s->FindSynth("deep1", &row), 1);
    CriAuSynthCreateInfo info{heap, s, &row, nullptr};
    CriAuSynth* synth = criAuSynth_Create(info);
    ASSERT_NE(synth, nullptr);
    EXPECT_EQ(synth->GetSampleCount(), 1234u);
    synth->Destroy();
}

TEST_F(CueSheetTest, PcmBlockTableElements) {
    CsbSheet sheet = Standard();
    const std::vector<int16_t> pcm = {0, 1000, -1000, 32767};
    sheet.elements[0].data = fixture::CsbPcmBlockTable(1, 48000, pcm, true);
    const std::vector<uint8_t> csb = fixture::BuildCsb(sheet);
    CriAuCueSheetLoc* s = NewSheet();
    s->LoadFromMemory(csb.data(), static_cast<uint32_t>(csb.size()), &err);
    ASSERT_EQ(err, 0);
    CriAuSoundElementInfo e{};
    ASSERT_EQ(s->FindSoundElement("wave_a", &e), 1);
    CriUtfRtv* blocks = criUtfRtv_CreateOnHeapFix(heap, e.data, e.size);
    ASSERT_NE(blocks, nullptr);
    ASSERT_EQ(criUtfRtv_GetNumRows(blocks), 1u);
    EXPECT_EQ(criUtfRtv_GetUint8(blocks, 0, 1), 1);
    CriUtfRtvValue block;
    ASSERT_EQ(criUtfRtv_GetValue(blocks, 0, 0, &block), 1);
    ASSERT_EQ(block.vl.size, 44u + 8u);
    EXPECT_EQ(block.vl.data[22], 1);         // channels
    EXPECT_EQ(block.vl.data[44 + 6], 0xFF);  // 32767, little-endian
    EXPECT_EQ(block.vl.data[44 + 7], 0x7F);
    criUtfRtv_Destroy(blocks);
}

// Sheets that would make a reader go past them, loaded from bytes that end at an
// unreadable page.
TEST_F(CueSheetTest, HostileSheetsAreRefusedWithoutReadingOutside) {
    fixture::CsbLayout layout;
    const std::vector<uint8_t> good = fixture::BuildCsb(Standard(), &layout);
    const fixture::CsbLayout::Sub* elements = layout.Find("SOUND_ELEMENT");
    ASSERT_NE(elements, nullptr);
    const std::string name127(127, 'n');
    const std::string name128(128, 'n');
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        uint32_t limit;  // 0: the image's size
        const char* message;
    };
    std::vector<Case> cases;
    {
        std::vector<uint8_t> image = good;  // a sub-table's cell runs past the sheet
        PutBe32(image, elements->cell + 4, static_cast<uint32_t>(image.size()));
        cases.push_back({"sub-table cell past the end", image, 0, "E2006060201A:Failed to create CriAuTblCsb."});
    }
    {
        std::vector<uint8_t> image = good;  // an element's data cell runs past the sheet
        PutBe32(image, elements->start + elements->layout.rows + 4 + 4, 0x7FFFFFF0u);
        cases.push_back({"data cell past the end", image, 0, "E2006060204A:Failed to create CriAuTblSdl."});
    }
    {
        std::vector<uint8_t> image = good;  // the top table declares more than there is
        PutBe32(image, 4, static_cast<uint32_t>(image.size()));
        cases.push_back({"declared size past the end", image, 0, "E2006060201A:Failed to create CriAuTblCsb."});
        cases.push_back({"declared size over the limit", image, 0, "E2007020501A:Failed to get CSB size."});
    }
    cases.push_back(
        {"limit below the size", good, static_cast<uint32_t>(good.size() - 1), "E2007020501A:Failed to get CSB size."});
    {
        CsbSheet sheet = Standard();
        sheet.synths.push_back(CsbComplex("long", 0, {name128}));
        sheet.synths.push_back(CsbPrimitive(name128, "wave_a"));
        cases.push_back(
            {"128-character child name", fixture::BuildCsb(sheet), 0, "E2006060203A:Failed to create CriAuTblSyn."});
    }
    {
        CsbSheet sheet = Standard();
        sheet.synths[0].SetText(4, name128 + ":aisac1\n");
        cases.push_back({"128-character control name in a list", fixture::BuildCsb(sheet), 0,
                         "E2006060203A:Failed to create CriAuTblSyn."});
    }
    {
        CsbSheet sheet = Standard();
        sheet.aisacs[1].control = name128;
        cases.push_back({"128-character AISAC control", fixture::BuildCsb(sheet), 0,
                         "E2006060205A:Failed to create CriAuTblAisac."});
    }
    {
        CsbSheet sheet = Standard();
        sheet.aisacs[1].patternType = 1;
        cases.push_back(
            {"AISAC type 1", fixture::BuildCsb(sheet), 0, "E2006122508A:Unsupported AISAC type is specified."});
    }
    {
        std::vector<uint8_t> image(good.begin(), good.begin() + 40);  // cut short
        cases.push_back({"truncated", image, 0, "E2006060201A:Failed to create CriAuTblCsb."});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool copy = std::string(c.message).find("E2007020501A") == 0;
        Guarded bytes(c.image);
        reports.reports.clear();
        CriAuCueSheetLoc* s = NewSheet();
        if (copy) s->LoadFromMemoryCopy(bytes.data(), c.limit != 0 ? c.limit : bytes.size(), &err);
        else s->LoadFromMemory(bytes.data(), bytes.size(), &err);
        EXPECT_EQ(err, -1);
        EXPECT_TRUE(reports.Has(c.message));
        EXPECT_FALSE(s->HasTables());
        EXPECT_EQ(s->Data(), nullptr);
    }
    // The same names one character shorter load.
    CsbSheet sheet = Standard();
    sheet.synths.push_back(CsbComplex("long", 0, {name127}));
    sheet.synths.push_back(CsbPrimitive(name127, "wave_a"));
    sheet.aisacs[1].control = name127;
    sheet.cues.push_back({"long_cue", 50, "long"});
    Guarded bytes(fixture::BuildCsb(sheet));
    CriAuCueSheetLoc* s = NewSheet();
    s->LoadFromMemoryCopy(bytes.data(), bytes.size(), &err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(s->GetChildSynthIndex(s->GetSynthIndexByName("long", &err), 0, &err),
              s->GetSynthIndexByName(name127.c_str(), &err));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(s->GetMaxVoicesOfCue("long_cue", &err), 1);
}

// A table whose columns are all constant: its rows have width 0.
std::vector<uint8_t> ConstantTable(
    const char* name, const std::vector<std::tuple<const char*, fixture::UtfType, fixture::UtfValue>>& columns,
    uint32_t rows) {
    fixture::UtfTableBuilder b(name);
    for (const auto& [column, type, value] : columns) b.AddColumn(column, type, value, {});
    return b.Build(rows);
}

// The smallest row count whose records of `recordSize` bytes add up to more than
// 32 bits can hold: 2^32 + recordSize bytes, recordSize in 32 bits.
uint32_t WrappingCount(size_t recordSize) { return static_cast<uint32_t>((uint64_t{1} << 32) / recordSize + 1); }

// Nested tables of constant columns claiming more rows than their bytes hold: the
// counts whose record copies once wrapped to a few bytes and were written past,
// and the counts once walked row by row, are refused with the sheet, quickly,
// borrowed and copied alike. A table of constant rows that its bytes can hold
// still loads.
TEST_F(CueSheetTest, ConstantColumnTablesClaimingMoreRowsThanTheirBytesAreRefused) {
    using fixture::UtfInt;
    using fixture::UtfText;
    using fixture::UtfType;
    auto groups = [](uint32_t rows) {
        return ConstantTable("VOICE_LIMIT_GROUP",
                             {{"name", UtfType::kString, UtfText("grpC")}, {"limit", UtfType::kUint32, UtfInt(5)}},
                             rows);
    };
    // An AISAC graph table without graphs, then "ISAAC" rows that all name it.
    fixture::UtfTableBuilder noGraphs("GRAPH");
    for (const char* column : {"type", "x_max", "x_min", "y_max", "y_min", "points"}) {
        noGraphs.AddColumn(column, UtfType::kUint8, std::nullopt, {});
    }
    const std::vector<uint8_t> emptyGraphs = noGraphs.Build(0);
    auto aisacs = [&](uint32_t rows) {
        return ConstantTable("ISAAC",
                             {{"control", UtfType::kString, UtfText("ctrlX")},
                              {"name", UtfType::kString, UtfText("aisac1")},
                              {"type", UtfType::kUint8, UtfInt(0)},
                              {"graphs", UtfType::kVLData, fixture::UtfData(emptyGraphs)}},
                             rows);
    };
    auto points = [](uint32_t rows) {
        return ConstantTable("POINT", {{"x", UtfType::kUint16, UtfInt(0)}, {"y", UtfType::kUint16, UtfInt(10000)}},
                             rows);
    };
    auto graphs = [&](uint32_t rows) {
        return ConstantTable("GRAPH",
                             {{"type", UtfType::kUint8, UtfInt(0)},
                              {"x_max", UtfType::kFloat32, fixture::UtfReal(1)},
                              {"x_min", UtfType::kFloat32, fixture::UtfReal(0)},
                              {"y_max", UtfType::kFloat32, fixture::UtfReal(1)},
                              {"y_min", UtfType::kFloat32, fixture::UtfReal(0)},
                              {"points", UtfType::kVLData, fixture::UtfData(points(2))}},
                             rows);
    };
    const char* kGroupFailure = "E2006070301A:Failed to create CriAuTblVoiceLimitGroup.";
    const char* kAisacFailure = "E2006060205A:Failed to create CriAuTblAisac.";
    const char* kPatternFailure = "E2006060206A:Failed to create CriAuAisacPatternStandard.";
    struct Case {
        std::string what;
        CsbSheet sheet;
        const char* message;
    };
    std::vector<Case> cases;
    for (uint32_t rows : {uint32_t{1} << 30, WrappingCount(sizeof(CriAuVoiceLimitGroupData)), 0xFFFFFFFFu}) {
        CsbSheet sheet = Standard();
        sheet.givenTables = {{"VOICE_LIMIT_GROUP", groups(rows)}};
        cases.push_back({"voice-limit table of " + std::to_string(rows) + " rows", sheet, kGroupFailure});
    }
    for (uint32_t rows : {WrappingCount(sizeof(CriAuAisacPatternData)), 0xFFFFFFFFu}) {
        CsbSheet sheet = Standard();
        sheet.givenTables = {{"ISAAC", aisacs(rows)}};
        cases.push_back({"AISAC table of " + std::to_string(rows) + " rows", sheet, kAisacFailure});
    }
    for (uint32_t rows : {WrappingCount(sizeof(CriAuAisacPoint)), 0xFFFFFFFFu}) {
        CsbSheet sheet = Standard();
        sheet.aisacs[1].graphs[1].pointTable = points(rows);
        cases.push_back({"AISAC point table of " + std::to_string(rows) + " rows", sheet, kPatternFailure});
    }
    for (uint32_t rows : {WrappingCount(sizeof(CriAuAisacGraphData)), 0xFFFFFFFFu}) {
        CsbSheet sheet = Standard();
        sheet.aisacs[0].graphTable = graphs(rows);
        cases.push_back({"AISAC graph table of " + std::to_string(rows) + " rows", sheet, kPatternFailure});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> csb = fixture::BuildCsb(c.sheet);
        for (bool copied : {false, true}) {
            SCOPED_TRACE(copied ? "copied" : "borrowed");
            Guarded bytes(csb);
            reports.reports.clear();
            CriAuCueSheetLoc* s = NewSheet();
            const auto start = std::chrono::steady_clock::now();
            if (copied) s->LoadFromMemoryCopy(bytes.data(), bytes.size(), &err);
            else s->LoadFromMemory(bytes.data(), bytes.size(), &err);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            EXPECT_LT(seconds, 1.0);
            EXPECT_EQ(err, -1);
            EXPECT_TRUE(reports.Has(c.message));
            EXPECT_TRUE(reports.Has(copied ? "E2006122501A:Failed to create tables."
                                           : "E2006122505A:Failed to create tables."));
            EXPECT_FALSE(s->HasTables());
            EXPECT_EQ(s->Data(), nullptr);
        }
    }
    // Three constant rows fit their bytes: the sheet loads and finds the group.
    CsbSheet sheet = Standard();
    sheet.givenTables = {{"VOICE_LIMIT_GROUP", groups(3)}};
    const std::vector<uint8_t> csb = fixture::BuildCsb(sheet);
    CriAuCueSheetLoc* s = NewSheet();
    s->LoadFromMemory(csb.data(), static_cast<uint32_t>(csb.size()), &err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(s->GetVoiceLimitOfGroup("grpC"), 5u);
    EXPECT_EQ(s->GetVoiceLimitOfGroup("grpA"), 0u);  // the built groups were replaced
    s->Unload(&err);
}

}  // namespace
