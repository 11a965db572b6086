// Conversion tasks: defaults from a source movie, the target-extension rule,
// the project file (against a golden file) and the SWF version patch.
#include <gtest/gtest.h>

#include <vector>

#include "SwfFixtures.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "kvnTavelomaticTask.h"

using tvmtest::Bytes;
using tvmtest::SwfMovie;

namespace {

// Made once per run by the static initialiser; the path ends in a backslash so names append
// straight onto it.
std::string TaskDir()
{
    static const std::string dir = [] {
        std::string path = tvmtest::OutputDir() + "task\\";
        ForceDirectories(path);
        return path;
    }();
    return dir;
}

std::string Fixture(const std::string& name, const Bytes& bytes)
{
    std::string path = TaskDir() + name;
    tvmtest::WriteFile(path, bytes);
    return path;
}

std::string Movie(const std::string& name, const char* signature = "FWS", SwfMovie movie = {})
{
    return Fixture(name, tvmtest::MakeSwf(movie, signature));
}

std::string Text(const std::string& path)
{
    Bytes bytes = tvmtest::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

void WriteText(const std::string& path, const std::string& text)
{
    tvmtest::WriteFile(path, Bytes(text.begin(), text.end()));
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    // Searching on from past the inserted text keeps a to that contains from from being replaced
    // again: with \n to \r\n, a\nb matches at 1, becomes a\r\nb, and the search resumes at 3 and
    // finds nothing more.
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// The golden project file, with "{DIR}" standing for the fixtures' folder
// and its lines ended as the program writes them.
std::string Golden()
{
    std::string text = Text(TVM_TEST_DATA_DIR "golden_tasks.prj");
    // Folding CRLF to LF first and then every LF to CRLF gives the same text whichever line
    // endings the stored golden file has.
    text = ReplaceAll(text, "\r\n", "\n");
    return ReplaceAll(ReplaceAll(text, "\n", "\r\n"), "{DIR}", TaskDir());
}

// Counts the settings events of an item.
struct EventCounter {
    int count = 0;
    void Attach(TkvnTavelomaticTaskItem& item)
    {
        // Attach replaces the item's handler; one counter attached to two items keeps one running
        // total, as the project-file test relies on.
        item.OnSettingsChanged = [this](TkvnTavelomaticTaskItem*) { ++count; };
    }
};

}

TEST(TavelomaticTask, AdjustTargetFileExt)
{
    // Codes 0 to 11 swap the extension for their own and leave a name without one as it is. Code
    // 12 picks the code from the extension in any case, every image extension giving 11; an
    // unknown extension, none at all, or .img answers 12 and empties the name. Code 13 changes
    // nothing.
    const struct {
        const char* name;
        TkvnTargetFileFormat code;
        TkvnTargetFileFormat expected;
        const char* adjusted;
    } cases[] = {
        {"C:\\v\\clip.swf", 0, 0, "C:\\v\\clip.avi"},   {"clip.x", 1, 1, "clip.mpg"},
        {"clip.x", 2, 2, "clip.mpeg"},                 {"clip.x", 3, 3, "clip.mp4"},
        {"clip.x", 4, 4, "clip.wmv"},                  {"clip.x", 5, 5, "clip.ogv"},
        {"clip.x", 6, 6, "clip.flv"},                  {"clip.x", 7, 7, "clip.mov"},
        {"clip.x", 8, 8, "clip.3gp"},                  {"clip.x", 9, 9, "clip.3g2"},
        {"clip.x", 10, 10, "clip.gif"},                {"clip.x", 11, 11, "clip.img"},
        {"clip", 3, 3, "clip"},                        {"", 3, 3, ""},
        {"a.AVI", 12, 0, "a.AVI"},                     {"a.mpg", 12, 1, "a.mpg"},
        {"a.MPEG", 12, 2, "a.MPEG"},                   {"a.mp4", 12, 3, "a.mp4"},
        {"a.wmv", 12, 4, "a.wmv"},                     {"a.ogv", 12, 5, "a.ogv"},
        {"a.flv", 12, 6, "a.flv"},                     {"a.mov", 12, 7, "a.mov"},
        {"a.3gp", 12, 8, "a.3gp"},                     {"a.3g2", 12, 9, "a.3g2"},
        {"clip.GIF", 12, 11, "clip.GIF"},              {"a.jpg", 12, 11, "a.jpg"},
        {"a.bmp", 12, 11, "a.bmp"},                    {"a.pcx", 12, 11, "a.pcx"},
        {"a.tif", 12, 11, "a.tif"},                    {"a.tga", 12, 11, "a.tga"},
        {"a.png", 12, 11, "a.png"},                    {"clip.xyz", 12, 12, ""},
        {"clip", 12, 12, ""},                          {"", 12, 12, ""},
        {"clip.img", 12, 12, ""},                      {"clip.x", 13, 13, "clip.x"},
    };
    for (const auto& c : cases) {
        std::string name = c.name;
        EXPECT_EQ(AdjustTargetFileExt(name, c.code), c.expected) << c.name << " " << int(c.code);
        EXPECT_EQ(name, c.adjusted) << c.name << " " << int(c.code);
    }
}

TEST(TavelomaticTask, VideoTimingNeverGoesWild)
{
    // Durations are in millionths of a second, as 10000000 giving 10.0 shows. The stream's
    // duration wins and the container's is used only when the stream's is unknown; a negative
    // stream duration gives 0 rather than falling back. A zero den gives a rate of 0 and so 0
    // frames; otherwise frames follow duration times rate: 10 s at 30000/1001 is 299.7, counted
    // 300.
    const struct {
        int64_t stream, container;
        int32_t num, den;
        double duration;
        float fps;
        int32_t frames;
    } cases[] = {
        {10000000, 10080000, 25, 1, 10.0, 25.0f, 250},
        {kUnknownDuration, 10000000, 25, 1, 10.0, 25.0f, 250},
        {kUnknownDuration, kUnknownDuration, 25, 1, 0.0, 25.0f, 0},
        {10000000, 10000000, 25, 0, 10.0, 0.0f, 0},
        {-40000, 10000000, 25, 1, 0.0, 25.0f, 0},
        {10000000, kUnknownDuration, 30000, 1001, 10.0, 30000.0f / 1001, 300},
    };
    for (const auto& c : cases) {
        TkvnFlashFileInfo info;
        // Starting at -7 proves every case writes FrameCount, the zeros included.
        info.FrameCount = -7;
        SetVideoTiming(info, c.stream, c.container, c.num, c.den);
        EXPECT_DOUBLE_EQ(info.Duration, c.duration) << c.stream << " " << c.container << " " << c.den;
        EXPECT_FLOAT_EQ(info.FPS, c.fps) << c.stream << " " << c.container << " " << c.den;
        EXPECT_EQ(info.FrameCount, c.frames) << c.stream << " " << c.container << " " << c.den;
    }
}

TEST(TavelomaticTask, LoadSourceFillsTheDefaults)
{
    SwfMovie modern;
    modern.version = 13;
    const std::string source = Movie("defaults.swf", "CWS", modern);
    TkvnTavelomaticTaskItem item;
    // A non-default effect level shows that loading resets the effects to those of a new task.
    item.Settings.VideoSettings.VideoEffects.Levels[0] = 9;
    EventCounter events;
    events.Attach(item);

    // The query after the file name is split into SourceFileVars, and a priority of -1 leaves
    // Priority at 0. The empty target goes beside the source, named after it with format 3's
    // extension, and the ripped audio file goes beside it too.
    ASSERT_TRUE(item.LoadSource(source + "?lang=en", "", 3, 2, 1, -1));
    EXPECT_EQ(events.count, 1);
    EXPECT_TRUE(item.IsLoaded);
    EXPECT_TRUE(item.IsChecked);
    EXPECT_EQ(item.Priority, 0);
    EXPECT_EQ(item.SourceFileName, source);
    EXPECT_EQ(item.SourceFileVars, "?lang=en");
    const TkvnTavelomaticSettings& s = item.Settings;
    EXPECT_EQ(s.FileInfo.FileFormat, fmtCWS);
    EXPECT_EQ(s.WMode, "direct");
    EXPECT_EQ(s.TargetFilePath, TaskDir());
    EXPECT_EQ(s.TargetFileName, "defaults.mp4");
    EXPECT_EQ(s.AudioSettings.RippedAudioFileName, TaskDir() + "Audio_defaults.mp3");
    EXPECT_EQ(s.AudioSettings.CodecID, 1);
    EXPECT_EQ(s.FrameNumberOfStopConverting, 120);
    EXPECT_DOUBLE_EQ(s.DurationOfConverting, 5.0);
    EXPECT_EQ(s.VideoSettings.CropWidth, 550);
    EXPECT_EQ(s.VideoSettings.Height, 400);
    EXPECT_EQ(s.VideoSettings.VideoEffects, TkvnVideoEffects{});

    // An explicit target keeps its folder and takes the format's extension.
    ASSERT_TRUE(item.LoadSource(source, "D:\\out\\film.avi", 1, 0, 0, 4));
    EXPECT_EQ(item.Priority, 4);
    EXPECT_EQ(item.Settings.TargetFilePath, "D:\\out\\");
    EXPECT_EQ(item.Settings.TargetFileName, "film.mpg");

    // By extension: ".GIF" chooses the image sequence.
    ASSERT_TRUE(item.LoadSource(source, "D:\\out\\film.GIF", 12, 0, 0, 0));
    EXPECT_EQ(item.Settings.TargetFileFormat, 11);
    EXPECT_EQ(item.Settings.TargetFileName, "film.GIF");
}

TEST(TavelomaticTask, NoSettledTargetFormatIsAFailure)
{
    const std::string source = Movie("unsettled.swf");
    for (const char* target : {"", "D:\\out\\film.xyz", "D:\\out\\film.img"}) {
        SCOPED_TRACE(target);
        TkvnTavelomaticTaskItem item;
        EventCounter events;
        events.Attach(item);
        // With code 12 and no extension that settles a format, the load fails yet still fires one
        // settings event, unlike the unreadable sources below, which fire none.
        EXPECT_FALSE(item.LoadSource(source, target, 12, 0, 0, 0));
        EXPECT_FALSE(item.IsLoaded);
        EXPECT_EQ(events.count, 1);

        TkvnTavelomaticSettings settings;
        // InitSettings refuses the same target with the item's file info as the failed load left
        // it.
        EXPECT_FALSE(item.InitSettings(item.Settings.FileInfo, target, 12, 0, 0, settings));
    }
}

TEST(TavelomaticTask, UnreadableSourcesLoadNothingAndStayQuiet)
{
    const std::string text = TaskDir() + "notes.txt";
    WriteText(text, "not a movie");
    const std::string damaged = Fixture("damaged.swf", Bytes{'F', 'W', 'S'});
    for (const std::string& source : {TaskDir() + "missing.swf", text, damaged}) {
        SCOPED_TRACE(source);
        TkvnTavelomaticTaskItem item;
        EventCounter events;
        events.Attach(item);
        // Neither a missing file, a text file nor a movie cut short after its signature loads, and
        // none of them fires a settings event.
        EXPECT_FALSE(item.LoadSource(source, "", 0, 2, 0, 0));
        EXPECT_FALSE(item.IsLoaded);
        EXPECT_EQ(events.count, 0);
    }
}

TEST(TavelomaticTask, CopyFromCopiesStateAndSettings)
{
    TkvnTavelomaticTaskItem source;
    ASSERT_TRUE(source.LoadSource(Movie("copy.swf"), "", 6, 1, 0, 3));
    source.Status = 2;
    source.IsChecked = false;
    // Cleared in the source, IsVideoIncluded still comes out true in the copy, as the check below
    // shows.
    source.Settings.VideoSettings.IsVideoIncluded = false;

    TkvnTavelomaticTaskItem copy;
    EventCounter events;
    events.Attach(copy);
    EXPECT_TRUE(copy.CopyFrom(source));
    EXPECT_EQ(events.count, 1);
    EXPECT_TRUE(copy.IsLoaded);
    EXPECT_FALSE(copy.IsChecked);
    EXPECT_EQ(copy.Priority, 3);
    EXPECT_EQ(copy.Status, 2);
    EXPECT_EQ(copy.SourceFileName, source.SourceFileName);
    EXPECT_TRUE(copy.Settings.VideoSettings.IsVideoIncluded);
    // Once this one field matches, the settings compare equal, so every other setting came across.
    copy.Settings.VideoSettings.IsVideoIncluded = false;
    EXPECT_EQ(copy.Settings, source.Settings);
}

namespace {

// The three tasks of the golden project file.
struct GoldenTasks {
    GoldenTasks()
    {
        const std::string plain = Movie("golden_a.swf");
        SwfMovie ntsc;
        ntsc.rateFraction = 0xF8;  // 29.96875 frames per second
        ntsc.rateInteger = 0x1D;
        ntsc.frameCount = 959;  // 32 s
        const std::string compressed = Movie("golden_b.swf", "CWS", ntsc);
        SwfMovie modern;
        modern.version = 13;
        // At 20 twips to the pixel, 6400 by 4800 twips is a 320 by 240 stage.
        modern.widthTwips = 6400;
        modern.heightTwips = 4800;
        const std::string projector =
            Fixture("golden_c.exe", tvmtest::MakeProjector(tvmtest::MakeSwf(modern, "CWS")));

        EXPECT_TRUE(tasks[0].LoadSource(plain, "", 3, 2, 0, 0));
        // Format 1 turns the .avi target into b_target.mpg, the name the golden file holds, and
        // the query goes into SourceFileVars.
        EXPECT_TRUE(tasks[1].LoadSource(compressed + "?lang=en&x=1", TaskDir() + "out\\b_target.avi", 1, 0, 0, 5));
        EXPECT_TRUE(tasks[2].LoadSource(projector, "", 10, 0, 0, -1));
        // Non-default values set after loading put more kinds of field into the golden file; the
        // watermark holds an equals sign, and the round trip below shows such a value is saved and
        // read back whole.
        TkvnTavelomaticSettings& s = tasks[2].Settings;
        s.IsTaskChecked = false;
        s.TaskPriority = 7;
        s.SlowSpeedPlayback = 1.5;
        s.CaptureMode = cm4X;
        s.DurationOfWaitingForward = 0.25;
        s.IsFSCommandEnabled = true;
        s.VideoSettings.KeyFPS = 2.5f;
        s.VideoSettings.WaterMarkText = "Made = here";
        s.VideoSettings.AspectRatioMode = 3;
        s.AudioSettings.IsMuteWhileConverting = false;
    }

    TkvnTavelomaticTaskItem tasks[3];
};

}

TEST(TavelomaticTask, ProjectFileMatchesTheGoldenFileAndLoadsBack)
{
    GoldenTasks golden;
    const std::string project = TaskDir() + "golden.prj";
    // A stale section and a count of 9 are in the file beforehand; since the result must equal the
    // file written from nothing below, both are gone by the end, though only task 0 is saved with
    // the last argument true.
    WriteText(project, "[Stale]\r\nkey=1\r\n\r\n[Identifier]\r\nTasksCount=9\r\n\r\n");
    // Each save answers 1 and adds one to TasksCount, which ends at 3.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(golden.tasks[k].SaveToProjectFile(project, k, false, k == 0), 1);
    EXPECT_EQ(Text(project), Golden());
    // Written whole through one object, as the main window saves, it is the same file.
    const std::string whole = TaskDir() + "golden-whole.prj";
    DeleteFile(whole);
    {
        TFastIniFileEx ini(whole);
        for (int k = 0; k < 3; ++k) golden.tasks[k].SaveToProjectFile(ini, k);
        // UpdateFile writes the object's contents; the block ends the object before the file is
        // read.
        ini.UpdateFile();
    }
    EXPECT_EQ(Text(whole), Golden());

    TFastIniFileEx read(project);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const TkvnTavelomaticTaskItem& saved = golden.tasks[k];
        TkvnTavelomaticTaskItem loaded;
        EventCounter events;
        events.Attach(loaded);
        // A priority of -1 takes the stored TaskPriority, and the loaded task comes back with
        // status 0.
        ASSERT_EQ(loaded.LoadFromProjectFile(project, -1, k), 1);
        EXPECT_EQ(events.count, 1);
        EXPECT_TRUE(loaded.IsLoaded);
        EXPECT_EQ(loaded.IsChecked, saved.Settings.IsTaskChecked);
        EXPECT_EQ(loaded.Priority, saved.Settings.TaskPriority);
        EXPECT_EQ(loaded.Status, 0);
        EXPECT_EQ(loaded.SourceFileName, saved.SourceFileName);
        EXPECT_EQ(loaded.SourceFileVars, saved.SourceFileVars);
        EXPECT_EQ(loaded.Settings.FileInfo, saved.Settings.FileInfo);
        EXPECT_EQ(loaded.Settings.VideoSettings, saved.Settings.VideoSettings);
        EXPECT_EQ(loaded.Settings.AudioSettings, saved.Settings.AudioSettings);
        EXPECT_EQ(loaded.Settings, saved.Settings);

        // The windows load task k with priority k, every task from one object.
        TkvnTavelomaticTaskItem fromObject;
        events.Attach(fromObject);
        // An explicit priority wins over the stored one; the counter, now attached to both items,
        // reaches 2.
        ASSERT_EQ(fromObject.LoadFromProjectFile(read, k + 10, k), 1);
        EXPECT_EQ(events.count, 2);
        EXPECT_EQ(fromObject.Priority, k + 10);
        EXPECT_EQ(fromObject.IsChecked, saved.Settings.IsTaskChecked);
        EXPECT_EQ(fromObject.SourceFileName, saved.SourceFileName);
        EXPECT_EQ(fromObject.Settings, saved.Settings);
    }

    // Saving a task again counts it again and rewrites its sections in place.
    golden.tasks[1].Settings.TargetFileName = "renamed.mpg";
    // Task 1 saved again raises the count to 4 and changes only its target name, leaving every
    // other line of the file as it was.
    EXPECT_EQ(golden.tasks[1].SaveToProjectFile(project, 1, false, false), 1);
    std::string expected = ReplaceAll(Golden(), "TasksCount=3", "TasksCount=4");
    expected = ReplaceAll(expected, "TargetFileName=b_target.mpg", "TargetFileName=renamed.mpg");
    EXPECT_EQ(Text(project), expected);

    // DeleteFirst starts the file afresh.
    EXPECT_EQ(golden.tasks[0].SaveToProjectFile(project, 0, true, false), 1);
    TFastIniFileEx ini(project);
    EXPECT_EQ(ini.ReadInteger("Identifier", "TasksCount", 0), 1);
    // Only task 0 remains: task 1's file-info section is gone and the count is 1.
    EXPECT_FALSE(ini.SectionExists("Task1_Source_FileInfo"));
}

TEST(TavelomaticTask, ProjectFileRejectsWhatItCannotTrust)
{
    GoldenTasks golden;
    const std::string project = TaskDir() + "reject.prj";
    ASSERT_EQ(golden.tasks[0].SaveToProjectFile(project, 0, true, true), 1);
    const std::string saved = Text(project);

    TkvnTavelomaticTaskItem item;
    EventCounter events;
    events.Attach(item);
    // A file that does not exist answers 0 and fires no event.
    EXPECT_EQ(item.LoadFromProjectFile(TaskDir() + "nowhere.prj", 0, 0), 0);
    EXPECT_EQ(events.count, 0);

    // The identifier differs only in case, and the file is refused: no file info is read, yet one
    // settings event fires.
    WriteText(project, ReplaceAll(saved, "Tavelomatic Project File", "Tavelomatic project File"));
    EXPECT_EQ(item.LoadFromProjectFile(project, 0, 0), 0);
    EXPECT_FALSE(item.IsLoaded);
    EXPECT_EQ(item.Settings.FileInfo.FileName, "");
    EXPECT_EQ(events.count, 1);

    // A moved source: not loaded, though its general settings were read.
    const std::string moved = TaskDir() + "moved.swf";
    WriteText(project, ReplaceAll(saved, "FileName=" + golden.tasks[0].SourceFileName, "FileName=" + moved));
    // The load answers 0 and the item is not loaded, but the file info and the target name are
    // read from the file all the same, firing a second event.
    EXPECT_EQ(item.LoadFromProjectFile(project, 0, 0), 0);
    EXPECT_FALSE(item.IsLoaded);
    EXPECT_EQ(item.Settings.FileInfo.FileName, moved);
    EXPECT_EQ(item.Settings.TargetFileName, "golden_a.mp4");

    // A task number the file does not hold has no source either.
    WriteText(project, saved);
    EXPECT_EQ(item.LoadFromProjectFile(project, 0, 1), 0);
    TFastIniFileEx read(project);
    EXPECT_EQ(item.LoadFromProjectFile(read, 0, 1), 0);
    EXPECT_FALSE(item.IsLoaded);
    // Each failed load, from the path and from the object, fires an event, making four in all.
    EXPECT_EQ(events.count, 4);

    // A file that repeats a section loads as its first copy says, and is
    // left as it was: a load writes nothing back.
    const std::string repeated = saved + "[Task0_Source_FileInfo]\r\nFileName=elsewhere.swf\r\n\r\n";
    WriteText(project, repeated);
    EXPECT_EQ(item.LoadFromProjectFile(project, 0, 0), 1);
    EXPECT_EQ(item.SourceFileName, golden.tasks[0].SourceFileName);
    EXPECT_EQ(Text(project), repeated);
}

// A damaged count and a stray section far beyond the tasks: the tasks to
// walk are the file's own file-info sections below the count, in order.
TEST(TavelomaticTask, StoredTasksAreTheFileInfoSectionsBelowTheCount)
{
    const std::string project = TaskDir() + "stored.prj";
    WriteText(project, "[Identifier]\r\nTasksCount=2000000000\r\n\r\n"
                       "[Task2_Source_FileInfo]\r\nFileName=b\r\n\r\n"
                       "[Task0_Source_FileInfo]\r\nFileName=a\r\n\r\n"
                       "[Task0_Target_GeneralSettings]\r\nIsTaskChecked=1\r\n\r\n"
                       "[Task199999999_Source_FileInfo]\r\nFileName=c\r\n\r\n"
                       "[task3_source_fileinfo]\r\nFileName=d\r\n\r\n"
                       "[Task04_Source_FileInfo]\r\nFileName=e\r\n\r\n"
                       "[Task1999999999_Source_FileInfo]\r\nFileName=f\r\n\r\n"
                       "[Task2000000000_Source_FileInfo]\r\nFileName=g\r\n\r\n"
                       "[Task99999999999_Source_FileInfo]\r\nFileName=h\r\n\r\n"
                       "[Task5_Source_FileInfos]\r\nFileName=i\r\n\r\n");
    TFastIniFile ini(project);
    // Section names match in any case, as task3 shows, but the number must have no leading zero,
    // as Task04 does, must lie below the count, which rules out Task2000000000 and
    // Task99999999999, and must be followed by exactly _Source_FileInfo; a task's other sections
    // do not count. The answer is ascending, whatever order the file has.
    EXPECT_EQ(StoredTasks(ini), (std::vector<int>{0, 2, 3, 199999999, 1999999999}));
    // StoredTasks reads the object's contents, so a count written to it takes effect at once: at
    // 3, only 0 and 2 lie below it.
    ini.WriteInteger("Identifier", "TasksCount", 3);
    EXPECT_EQ(StoredTasks(ini), (std::vector<int>{0, 2}));
    ini.EraseSection("Identifier");
    // With no Identifier section there is no count, and no task is listed.
    EXPECT_TRUE(StoredTasks(ini).empty());
}

TEST(TavelomaticTask, MissingKeysReadTheirDefaults)
{
    const std::string source = Movie("sparse.swf");
    const std::string project = TaskDir() + "sparse.prj";
    // Width is given in hex; 0x140 reads as 320.
    WriteText(project, "[Identifier]\r\nProjectFileID=Korvantis Inc Tavelomatic Project File\r\n\r\n"
                       "[Task0_Source_FileInfo]\r\nFileName=" + source + "\r\nDuration=7.5\r\nWidth=0x140\r\n\r\n"
                       "[Task0_Target_VideoSettings]\r\nFPS=12.5\r\n\r\n");
    TkvnTavelomaticTaskItem item;
    // Preset values show which missing keys reset a setting and which leave it alone.
    item.Settings.IsTaskChecked = true;
    item.Settings.TaskPriority = 3;
    item.Settings.WMode = "kept";
    item.Settings.AudioSettings.IsMuteWhileConverting = false;
    item.Settings.AudioSettings.BitRate = 64000;
    item.Settings.VideoSettings.Quality = 50;
    item.Settings.VideoSettings.VideoEffects.Switches[1] = true;

    ASSERT_EQ(item.LoadFromProjectFile(project, -1, 0), 1);
    const TkvnTavelomaticSettings& s = item.Settings;
    // A missing format key reads fmtEXEZWS and a missing version 0.
    EXPECT_EQ(s.FileInfo.FileFormat, fmtEXEZWS);
    EXPECT_EQ(s.FileInfo.Version, 0);
    EXPECT_EQ(s.FileInfo.Width, 320);
    EXPECT_EQ(s.FileInfo.FileVars, "");
    // The missing IsTaskChecked reads false over the preset true, and with priority -1 the missing
    // TaskPriority gives 0 over the preset 3.
    EXPECT_FALSE(s.IsTaskChecked);
    EXPECT_FALSE(item.IsChecked);
    EXPECT_EQ(item.Priority, 0);
    // DurationOfConverting comes out as 7.5, the file-info Duration and the only 7.5 in the file.
    EXPECT_DOUBLE_EQ(s.DurationOfConverting, 7.5);
    // WMode, BitRate and Quality keep their preset values, while IsMuteWhileConverting is set back
    // to true.
    EXPECT_EQ(s.WMode, "kept");
    EXPECT_TRUE(s.AudioSettings.IsMuteWhileConverting);
    EXPECT_EQ(s.AudioSettings.BitRate, 64000);
    EXPECT_FLOAT_EQ(s.VideoSettings.FPS, 12.5f);
    EXPECT_DOUBLE_EQ(s.VideoSettings.Quality, 50);
    // The effects are never stored: a loaded task has those of a new one.
    EXPECT_EQ(s.VideoSettings.VideoEffects, TkvnVideoEffects{});
}

TEST(TavelomaticTask, PatchSWFVersionTouchesOnlyTheVersionByte)
{
    for (const char* signature : {"FWS", "CWS", "ZWS"}) {
        SCOPED_TRACE(signature);
        const std::string movie = Movie(std::string("patch_") + signature + ".swf", signature);
        const Bytes original = tvmtest::ReadFile(movie);

        // The fixture already holds version 10, as the gate reports below, so asking for 10
        // answers false and writes nothing.
        EXPECT_FALSE(PatchSWFVersion(movie, 10));
        EXPECT_EQ(tvmtest::ReadFile(movie), original);

        // Asked before the write, with the byte the movie holds.
        uint8_t previous = 0;
        // Builds a gate that records in previous the byte it is shown and gives the fixed answer.
        auto gate = [&](bool answer) {
            return [&previous, answer](uint8_t held) {
                previous = held;
                return answer;
            };
        };
        // A gate that answers false stops the write, and the call answers false.
        EXPECT_FALSE(PatchSWFVersion(movie, 11, gate(false)));
        EXPECT_EQ(previous, 10);
        EXPECT_EQ(tvmtest::ReadFile(movie), original);
        previous = 0;
        EXPECT_TRUE(PatchSWFVersion(movie, 11, gate(true)));
        EXPECT_EQ(previous, 10) << "the byte the movie held";
        Bytes patched = tvmtest::ReadFile(movie);
        ASSERT_EQ(patched.size(), original.size());
        // Offset 3 follows the three signature bytes of the SWF header, which stay uncompressed
        // for CWS and ZWS too; no other byte changes.
        EXPECT_EQ(patched[3], 11);
        patched[3] = original[3];
        EXPECT_EQ(patched, original);

        EXPECT_TRUE(PatchSWFVersion(movie, 10));
        EXPECT_EQ(tvmtest::ReadFile(movie), original);
    }

    const std::string projector = Fixture("patch.exe", tvmtest::MakeProjector(tvmtest::MakeSwf(SwfMovie{})));
    const Bytes original = tvmtest::ReadFile(projector);
    // A projector is left untouched and answers false, as does a missing file.
    EXPECT_FALSE(PatchSWFVersion(projector, 11));
    EXPECT_EQ(tvmtest::ReadFile(projector), original);
    EXPECT_FALSE(PatchSWFVersion(TaskDir() + "missing.swf", 11));
}
