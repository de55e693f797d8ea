// Cues over a fake cue sheet: the synth tree is built from the cue's synth row,
// the sheet stays in use while the cue exists, and rows without a sound or synth
// are refused with their reports.
#include "cri/audio/au_cue.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/cri_report_capture.h"
#include "support/sr_graph_fixture.h"

namespace {

struct AuCueSheet : CriAuCueSheet {
    void* FindAisac(const char*) override { return nullptr; }
    int32_t FindSoundElement(const char*, CriAuSoundElementInfo* out) override {
        *out = {nullptr, 100, 0, 48000, 1, 0, 1000};
        return 1;
    }
    int32_t FindSynth(const char* name, CriAuSynthRow* out) override {
        auto it = rows.find(name);
        if (it == rows.end()) return 0;
        *out = it->second;
        return 1;
    }
    void* FindVoiceLimitGroup(const char*) override { return nullptr; }
    void AddUse() override { ++uses; }
    void ReleaseUse() override { --uses; }
    std::map<std::string, CriAuSynthRow> rows;
    int uses = 0;
};

struct AuCueTest : SrGraphTest {
    void SetUp() override {
        SrGraphTest::SetUp();
        CriAuSynthRow r;
        criAuSynthRow_Clear(&r);
        r.w[0].u = 5;
        r.w[3].s = "wave";
        r.w[5].f = 1.0f;
        r.probability = 100;
        sheet.rows["sound"] = r;
        r.w[3].s = nullptr;
        sheet.rows["silent"] = r;
    }
    AuCueSheet sheet;
};

TEST_F(AuCueTest, ACueBuildsItsSynthAndKeepsItsSheetInUse) {
    const CriAuCueRow row{"cue", 12, "sound", "text", 3};
    int32_t err = 1;
    CriAuCueLoc* cue = CriAuCueLoc::Create(heap, &sheet, row, &err);
    ASSERT_NE(cue, nullptr);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(sheet.uses, 1);
    ASSERT_NE(cue->GetSynth(), nullptr);
    EXPECT_EQ(cue->GetSynth()->RowKey(), 5u);
    EXPECT_EQ(cue->GetCueSheet(), &sheet);
    EXPECT_EQ(cue->Row().id, 12u);
    EXPECT_STREQ(cue->Row().userText, "text");
    // A second player shares it; the first letting go keeps it for the second.
    cue->AddUse();
    EXPECT_EQ(cue->ReleaseUse(), 1);
    EXPECT_EQ(cue->ReleaseUse(), 0);
    cue->Destroy();
    EXPECT_EQ(sheet.uses, 0);
}

TEST_F(AuCueTest, RowsWithoutSoundOrSynthAreRefused) {
    struct Case {
        const char* synth;
        const char* report;
    } cases[] = {
        {"silent", "W08042101A:This synthesizer '%s' has no sound."},
        {"missing", "E06072604:Can't find synthesizer '%s'"},
        {nullptr, "E06072604:Can't find synthesizer '%s'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        CriReportCapture capture;
        int32_t err = 0;
        EXPECT_EQ(CriAuCueLoc::Create(heap, &sheet, {"cue", 1, c.synth, nullptr, 0}, &err), nullptr);
        EXPECT_EQ(err, -1);
        EXPECT_TRUE(capture.Has(c.report));
        EXPECT_EQ(sheet.uses, 0);
    }
}

}  // namespace
