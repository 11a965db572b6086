#pragma once
// The program's windows made as the program makes them, with the player
// mapped from tvmpro.exe, over a project file of the test's own: movies
// written by the test support, tasks made from them as the add window
// makes them, and the main window shown until its start step has loaded
// the project.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SwfFixtures.h"
#include "SysUtils.h"
#include "kvnTavelomaticTask.h"
#include "smain.h"

namespace tvmtest {

// A silent SWF of Version, 160 x 120, on a one-colour stage with a moving
// square; written once per name.
std::string ColourMovie(const std::string& name, uint32_t stage, int fps, int frames,
                        uint8_t version = SwfMovie{}.version);

// A task for Movie as the add window makes it, converting for Seconds.
TkvnTavelomaticTaskItem* NewTask(const std::string& movie, const std::string& target, int format,
                                 double seconds = 1.0);
// Writes the tasks as a project file.
void WriteProject(const std::string& fileName, const std::vector<TkvnTavelomaticTaskItem*>& tasks);

// Whether a shown colour is within 24 of Rgb (0xRRGGBB) in every channel.
bool Near(COLORREF shown, uint32_t rgb);

// Numbers written with a decimal comma, as a German system writes them,
// while it stands.
class DecimalComma {
public:
    DecimalComma() : separator_(FormatSettings().DecimalSeparator) { FormatSettings().DecimalSeparator = ','; }
    ~DecimalComma() { FormatSettings().DecimalSeparator = separator_; }
    DecimalComma(const DecimalComma&) = delete;
    DecimalComma& operator=(const DecimalComma&) = delete;

private:
    char separator_;
};

class ProgramTest : public testing::Test {
protected:
    static void SetUpTestSuite();
    void TearDown() override;
    // Makes the windows over Project and shows the main window until the
    // project is loaded (or Project holds nothing to load).
    void Start(const std::string& project);
    // Ends what Start made: closes the main window first when Close.
    void Finish(bool close);
    int Rows() const { return frmMain->lstProject->Items()->GetCount(); }
    std::string Line(int row, int line) const { return frmMain->lstProject->GetLines(row)->Get(line); }
    // A pixel of a row's thumbnail as the list shows it, its middle unless told.
    COLORREF ThumbnailPixel(int row, int x = 20, int y = 20) const;

    bool started_ = false;
};

}
