// Every delivered preset converts: one task of a short movie per preset and
// per other codec the preset offers, the preset and codec picked in the
// settings window, all of them converted as one batch of the conversion
// window. What each file must be (container,
// codecs, size, rate) goes into a manifest that Debian's ffprobe judges
// (preset-check, CMakeLists.txt).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>

#include "ProgramFixture.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "WindowDriving.h"
#include "sconvert.h"
#include "ssettings.h"

using namespace tvmtest;

namespace {

// A preset picked in the settings window, then one of the other codecs it
// offers (none: its own).
struct Picked {
    int classIndex, contentIndex;
    std::string videoCodec, audioCodec;
};

// Selects Codec (upper case, as the list shows it) in List.
void SelectCodec(TComboBox* list, const std::string& codec)
{
    const int index = list->Items()->IndexOf(AnsiUpperCase(codec));
    ASSERT_GE(index, 0) << codec;
    list->SetItemIndex(index);
}

// What ffprobe calls the codecs and containers the presets name.
std::string ProbedVideo(const std::string& codec)
{
    static const std::map<std::string, std::string> names{
        {"xvid", "mpeg4"},      {"divx", "mpeg4"},       {"mpeg4", "mpeg4"},       {"x264", "h264"},
        {"msmpeg4v2", "msmpeg4v2"}, {"yuvhuff", "huffyuv"}, {"ffvhuff", "ffvhuff"}, {"ffv1", "ffv1"},
        {"wmv", "wmv2"},        {"theora", "theora"},    {"h263", "flv1"},         {"vcd_ntsc", "mpeg1video"},
        {"vcd_pal", "mpeg1video"}, {"dvd_ntsc", "mpeg2video"}, {"dvd_pal", "mpeg2video"},
        {"svcd_ntsc", "mpeg2video"}, {"svcd_pal", "mpeg2video"}, {"rx", "gif"}, {"png", "png"},
        {"jpg", "mjpeg"},       {"bmp", "bmp"}};
    return names.at(codec);
}

std::string ProbedAudio(const std::string& codec)
{
    static const std::map<std::string, std::string> names{{"mp3", "mp3"}, {"mp2", "mp2"},     {"ac3", "ac3"},
                                                         {"pcm", "pcm_s16le"}, {"aac", "aac"}, {"amr", "amr_nb"},
                                                         {"wma", "wmav2"}, {"vorbis", "vorbis"}};
    return names.at(codec);
}

std::string Container(int format, const std::string& videoCodec)
{
    const std::string mp4 = "mov,mp4,m4a,3gp,3g2,mj2";
    switch (format) {
    case 0: return "avi";
    case 1:
    case 2: return "mpeg";
    case 4: return "asf";
    case 5: return "ogg";
    case 6: return "flv";
    case 10: return "gif";
    case 11: return (videoCodec == "jpg" ? "jpeg" : videoCodec) + "_pipe";
    default: return mp4;
    }
}

std::string Rate(float fps)
{
    const double whole = std::round(fps);
    if (std::abs(fps - whole) < 1e-3) return IntToStr(static_cast<int>(whole)) + "/1";
    return IntToStr(static_cast<int>(std::round(fps * 1.001)) * 1000) + "/1001";
}

// The manifest line of the file a task of Preset with the codecs Video and
// Audio writes.
std::string ManifestLine(const TPresetContent& p, const TkvnTavelomaticSettings& task, const std::string& video,
                         const std::string& audio)
{
    const int format = p.default_targetfileformat;
    const bool still = format == 10 || format == 11;
    std::string file = task.TargetFileName;
    if (format == 11) file = ChangeFileExt(file, "") + "_000001." + p.file_ext;
    const std::string size = still ? "160x120" : IntToStr(p.default_width) + "x" + IntToStr(p.default_height);
    return file + "|" + Container(format, video) + "|" + ProbedVideo(video) + "|" +
           (still ? std::string("-") : ProbedAudio(audio)) + "|" + size + "|" + (format == 11 ? "-" : Rate(p.default_fps));
}

class PresetConversion : public ProgramTest {};

}

TEST_F(PresetConversion, EveryDeliveredPresetConverts)
{
    // The delivered presets, in the picker's order, each as it comes and
    // with every other codec it offers.
    std::vector<Picked> presets;
    {
        TPresetTree tree;
        tree.LoadPresetFiles(TfrmSettings::InternalPresetFile(), OutputDir() + "no-user.preset");
        for (int c = 0; c < tree.ClassCount(); ++c)
            for (size_t i = 0; i < tree.ClassList(c).Contents.size(); ++i) {
                const TPresetContent& p = *tree.ClassList(c).Contents[i];
                presets.push_back({c, int(i), "", ""});
                TStringList videos, audios;
                videos.SetCommaText(p.list_videocodec);
                audios.SetCommaText(p.list_audiocodec);
                for (int v = 1; v < videos.GetCount(); ++v) presets.push_back({c, int(i), videos.Get(v), ""});
                for (int a = 1; a < audios.GetCount(); ++a) presets.push_back({c, int(i), "", audios.Get(a)});
            }
    }
    ASSERT_GE(presets.size(), 40u);
    const std::string movie = ColourMovie("presets.swf", 0x3366CC, 25, 50);
    std::vector<TkvnTavelomaticTaskItem*> tasks;
    for (size_t i = 0; i < presets.size(); ++i) tasks.push_back(NewTask(movie, "preset-" + IntToStr(int(i)) + ".avi", 0));
    const std::string project = OutputDir() + "presets.prj";
    WriteProject(project, tasks);
    DeleteFile(TfrmSettings::UserPresetFile());
    Start(project);
    ASSERT_EQ(Rows(), int(presets.size()));

    // Each row's task takes its preset as the settings window applies one.
    TfrmSettings& s = *frmSettings;
    TGtTree* classes = s.ecbxPreset->DropWindow()->ClassTree();
    TGtTree* contents = s.ecbxPreset->DropWindow()->ContentTree();
    std::ofstream manifest(OutputDir() + "presets.manifest", std::ios::binary);
    for (size_t i = 0; i < presets.size(); ++i) {
        TkvnTavelomaticTaskItem& task = *frmMain->lstProject->GetTaskItem(int(i));
        s.FTaskItem.CopyFrom(task);
        s.Show();
        TGtTreeItem* classRow = classes->Items()->Item(presets[i].classIndex);
        s.FillPresetContents(classRow);
        TGtTreeItem* contentRow = contents->Items()->Item(presets[i].contentIndex);
        ASSERT_NE(contentRow, nullptr);
        const auto* preset = static_cast<const TPresetContent*>(contentRow->Data);
        s.ecbxPresetItemSelected(contents, classRow, contentRow);
        // Another codec as the user picks it: its own section may apply.
        if (!presets[i].videoCodec.empty()) {
            SelectCodec(s.cbxVideoCodec, presets[i].videoCodec);
            s.cbxVideoCodecClick(s.cbxVideoCodec);
        }
        if (!presets[i].audioCodec.empty()) SelectCodec(s.cbxAudioCodec, presets[i].audioCodec);
        s.btnOKClick(&s);
        s.Hide();
        task.CopyFrom(s.FTaskItem);
        const TkvnTavelomaticSettings& g = task.Settings;
        EXPECT_EQ(g.TargetFileFormat, preset->default_targetfileformat) << preset->caption;
        std::string video, audio;
        GetVideoCodecName(g.TargetFileFormat, g.VideoSettings.CodecID, video);
        GetAudioCodecName(g.TargetFileFormat, g.AudioSettings.CodecID, audio);
        EXPECT_EQ(video, presets[i].videoCodec.empty() ? video : presets[i].videoCodec);
        EXPECT_EQ(audio, presets[i].audioCodec.empty() ? audio : presets[i].audioCodec);
        const std::string line = ManifestLine(*preset, g, video, audio);
        DeleteFile(OutputDir() + line.substr(0, line.find('|')));
        manifest << line << "\n";
    }
    manifest.close();

    // One batch of the conversion window.
    Scenario scenario({
        [] { return frmConvert->Visible() && IsWindowVisible(frmConvert->Handle()); },
        [] {
            ClickMenuBarItem(frmConvert->Handle(), 0);
            return true;
        },
        [] { return !frmConvert->menStart->Enabled(); },
        [] {
            if (!frmConvert->menStart->Enabled()) return false;
            ClickMenuBarItem(frmConvert->Handle(), 11);
            return true;
        },
    });
    Click(frmMain->btnConvert);
    EXPECT_TRUE(scenario.Completes());
    int successes = 0;
    TStrings* log = frmConvert->meoStatus->Lines();
    for (int i = 0; i < log->GetCount(); ++i) {
        const std::string line = log->Get(i);
        if (line.rfind("Status:> Successfully", 0) == 0) ++successes;
        else if (line.rfind("Status:> ", 0) == 0 && line.find("Converting") == std::string::npos &&
                 line.find("Ready") == std::string::npos)
            ADD_FAILURE() << line;
    }
    EXPECT_EQ(successes, int(presets.size()));
}
