// The program's windows as a whole: made in their order, and freed before
// the player code their player controls run on.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "Forms.h"
#include "PlayerLoader.h"
#include "ProgramWindows.h"
#include "Streams.h"
#include "TestSupport.h"
#include "WindowDriving.h"
#include "sadd.h"
#include "sconvert.h"
#include "scrop.h"
#include "smain.h"
#include "spreset.h"
#include "spresetedit.h"
#include "sselect.h"
#include "ssettings.h"

namespace {

// The test module reports its detach through this variable.
bool PlayerCodeDetached()
{
    // Asked with no buffer, the call returns the size the value needs, or 0 when the variable is
    // unset, so any set value counts as detached.
    return GetEnvironmentVariableA("TESTMODULE_DETACHED", nullptr, 0) > 0;
}

}

TEST(ProgramWindows, AreMadeInTheirOrderWithTheMainWindowFirst)
{
    {
        TFileStream module(tvmtest::TestsDir() + PLAYER_MODULE_FILE, fmOpenRead);
        // The player code is loaded before any window is made, since the windows run on it.
        LoadPlayerCodeFromStream(module);
    }
    CreateProgramWindows();
    const std::vector<TComponent*> windows = {frmMain, frmSettings, frmConvert, frmSelect,
                                              frmAdd,  frmCrop,     frmPreset,  frmPresetEdit};
    const std::vector<std::string> classes = {"TfrmMain", "TfrmSettings", "TfrmConvert", "TfrmSelect",
                                              "TfrmAdd",  "TfrmCrop",     "TfrmPreset",  "TfrmPresetEdit"};
    // The count must match exactly, so no component other than the eight windows may belong to
    // Application.
    ASSERT_EQ(Application->ComponentCount(), int(windows.size()));
    for (int i = 0; i < Application->ComponentCount(); ++i) {
        EXPECT_EQ(Application->Components(i), windows[size_t(i)]) << i;
        EXPECT_EQ(Application->Components(i)->ClassName(), classes[size_t(i)]);
    }
    EXPECT_EQ(Application->MainForm(), frmMain);
    // Windows left behind would change Application's components for later tests.
    DestroyProgramWindows();
}

TEST(ProgramWindows, GoBeforeThePlayerCodeTheyRunOn)
{
    {
        TFileStream module(tvmtest::TestsDir() + "loadertestmodule.dll", fmOpenRead);
        LoadPlayerCodeFromStream(module);
    }
    // The variable is cleared first so that a value left by an earlier run cannot pass for this
    // run's detach.
    SetEnvironmentVariableA("TESTMODULE_DETACHED", nullptr);
    {
        // The test module has no player in it: the main window says so.
        tvmtest::MessageBoxAnswers answers({IDOK});
        CreateProgramWindows();
        ASSERT_EQ(answers.Texts().size(), 1u);
        // rfind from position 0 equals 0 only when the text starts with that phrase.
        EXPECT_EQ(answers.Texts()[0].rfind("Adobe Flash Player ActiveX lost", 0), 0u) << answers.Texts()[0];
    }
    std::vector<bool> detachedWhenDestroyed;
    for (int i = 0; i < Application->ComponentCount(); ++i)
        static_cast<TForm*>(Application->Components(i))->OnDestroy = [&](TObject*) {
            detachedWhenDestroyed.push_back(PlayerCodeDetached());
        };

    DestroyProgramWindows();
    EXPECT_EQ(detachedWhenDestroyed, std::vector<bool>(8, false));
    EXPECT_TRUE(PlayerCodeDetached());
    EXPECT_EQ(Application->ComponentCount(), 0);
    EXPECT_EQ(Application->MainForm(), nullptr);
}
