#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/win_msgbox.h"

namespace {

// Every box in this program is answered without a window: headless, no script.
struct Headless {
    Headless() {
        setenv("KORVALE_HEADLESS", "1", 1);
        unsetenv("KORVALE_MSGBOX_ANSWER");
        win::SetMessageBoxScript(0);
    }
    ~Headless() {
        unsetenv("KORVALE_MSGBOX_ANSWER");
        win::SetMessageBoxScript(0);
    }
};

TEST(MessageBox, QuestionHasYesAndNoButtonsAndTheScriptedAnswer) {
    Headless h;
    struct Case {
        int script;
        int result;
    };
    for (const Case& c : {Case{7, 7}, Case{6, 6}}) {
        win::SetMessageBoxScript(c.script);
        const char* prompt = "KORVALEを終了してもよろしいですか？\n進行状況は保存されません！";
        EXPECT_EQ(win::XMessageBox(nullptr, prompt, "KORVALE"), c.result);
        const win::MessageBoxRecord r = win::LastMessageBox();
        EXPECT_EQ(r.text, prompt);
        EXPECT_EQ(r.caption, "KORVALE");
        EXPECT_EQ(r.labels, (std::vector<std::string>{"&Yes", "&No"}));
        EXPECT_EQ(r.ids, (std::vector<int>{6, 7}));
        EXPECT_TRUE(r.scripted);
        EXPECT_EQ(r.result, c.result);
    }
}

TEST(MessageBox, HeadlessAnswerComesFromTheEnvironmentElseTheFirstButton) {
    Headless h;
    struct Case {
        const char* env;
        int question;
        int errorBox;
    };
    const Case cases[] = {
        {nullptr, win::IdYes, win::IdOk}, {"no", win::IdNo, win::IdNo},  {"NO", win::IdNo, win::IdNo},
        {"yes", win::IdYes, win::IdYes},  {"7", win::IdNo, win::IdNo},   {"ok", win::IdOk, win::IdOk},
        {"bogus", win::IdYes, win::IdOk}, {"-3", win::IdYes, win::IdOk}, {"", win::IdYes, win::IdOk},
    };
    for (const Case& c : cases) {
        if (c.env) setenv("KORVALE_MSGBOX_ANSWER", c.env, 1);
        else unsetenv("KORVALE_MSGBOX_ANSWER");
        EXPECT_EQ(win::XMessageBox(nullptr, "q", "KORVALE"), c.question) << (c.env ? c.env : "(unset)");
        EXPECT_EQ(win::MessageBox(nullptr, "Window Creation Error.", "ERROR", win::MbOk | win::MbIconExclamation),
                  c.errorBox)
            << (c.env ? c.env : "(unset)");
    }
}

TEST(MessageBox, ErrorBoxKeepsItsTextsAndType) {
    Headless h;
    const int before = win::LastMessageBox().count;
    win::MessageBox(nullptr, "Failed To Register The Window Class.", "ERROR", win::MbOk | win::MbIconExclamation);
    const win::MessageBoxRecord r = win::LastMessageBox();
    EXPECT_EQ(r.count, before + 1);
    EXPECT_EQ(r.text, "Failed To Register The Window Class.");
    EXPECT_EQ(r.caption, "ERROR");
    EXPECT_EQ(r.type, win::MbOk | win::MbIconExclamation);
    EXPECT_EQ(r.labels, (std::vector<std::string>{"OK"}));
}

TEST(MessageBox, ReportButtonIsAddedWhenItsLabelIsSet) {
    Headless h;
    win::XMessageBoxParams p;
    p.reportLabel = "Re&port";
    win::SetMessageBoxScript(win::IdReport);
    EXPECT_EQ(win::XMessageBox(nullptr, "q", "KORVALE", &p), win::IdReport);
    EXPECT_EQ(win::LastMessageBox().ids, (std::vector<int>{6, 7, 301}));
}

TEST(MessageBox, DisplayLabelDropsKeyLetterMarks) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"&Yes", "Yes"}, {"N&o to All", "No to All"}, {"Save && Quit", "Save & Quit"}, {"OK", "OK"}, {"&", ""},
        {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(win::DisplayLabel(c.in), c.out) << c.in;
    EXPECT_EQ(win::DisplayLabel(nullptr), "");
}

}  // namespace
