// The preset files: the delivered one and a user's read into classes in
// order, damaged files loading what is sound, the lookups by reference, and
// the user file keeping every earlier preset through saves and deletes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>

#include "Exceptions.h"
#include "PresetFiles.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "kvnTavelomaticType.h"

namespace {

// Builds the shared output folder for these tests and creates it on every call, so every path that
// Write returns lies in a folder that exists. The result ends in a backslash, so callers append a
// bare file name.
std::string Folder()
{
    const std::string folder = tvmtest::OutputDir() + "presets\\";
    ForceDirectories(folder);
    return folder;
}

// The stream is opened in binary mode, so each "\r\n" reaches the disk as written. The temporary
// stream closes at the end of the statement, so the file is complete before its path is returned.
std::string Write(const std::string& name, const std::string& text)
{
    const std::string path = Folder() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Returns the raw bytes, so comparing the result with the text written earlier checks the file
// byte for byte.
std::string Read(const std::string& path)
{
    const tvmtest::Bytes bytes = tvmtest::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// The identifier section a preset file must begin with. The "foreign" case below expects the same
// words in lower case to load nothing.
const std::string kHeader = "[Identifier]\r\nPresetFileID=Korvantis Inc Tavelomatic Preset File\r\n";

std::string DeliveredFile()
{
    return tvmtest::TestsDir() + "preset\\internal.preset";
}

// Each class as "id:caption" followed by its presets' ids.
std::vector<std::vector<std::string>> Shape(const TPresetTree& tree)
{
    // One row per class in load order: "id:caption" first, then the ids of its presets. A class
    // without presets gives a one-element row, and a class without a caption gives "id:".
    std::vector<std::vector<std::string>> shape;
    for (int i = 0; i < tree.ClassCount(); ++i) {
        const TPresetClassList& list = tree.ClassList(i);
        shape.push_back({list.Class.id + ":" + list.Class.caption});
        for (const auto& preset : list.Contents) shape.back().push_back(preset->id);
    }
    return shape;
}

std::vector<std::string> Split(const std::string& commaText)
{
    // With StrictDelimiter only commas split, so blanks stay inside items. Quoted items keep their
    // commas: "\"MP4 Video\",\"H.264, AAC\"" gives {"MP4 Video", "H.264, AAC"}.
    TStringList items;
    items.StrictDelimiter = true;
    items.SetCommaText(commaText);
    std::vector<std::string> result;
    for (int i = 0; i < items.GetCount(); ++i) result.push_back(items.Get(i));
    return result;
}

const std::string kInternal = kHeader +
                              "[ClassIDList]\r\n"
                              "// a comment line\r\n"
                              "video\r\n"
                              " //blank-first\r\n"
                              "nosection\r\n"
                              "user\r\n"
                              "[Class_video]\r\ncaption=Video\r\nicon=3\r\n"
                              "[Class_ //blank-first]\r\ncaption=Blank first\r\n"
                              "[Class_user]\r\ncaption=User Defined\r\nicon=6\r\n"
                              "[ContentIDList]\r\nA\r\nB\r\nmissing\r\n//C\r\n"
                              "[Content_A]\r\nclassid=video\r\ncaption=\"MP4 Video\",\"H.264, AAC\"\r\n"
                              "default_targetfileformat=3\r\nlist_videocodec=x264,mpeg4\r\ndefault_fps=29.97\r\n"
                              "list_aspectratiomode=\"TV (4:3)\",Default\r\nicon=2 // the MP4 picture\r\n"
                              "[Content_A_MPEG4]\r\nfile_ext=m4v\r\nlist_fps=25\r\n"
                              "[Content_B]\r\nclassid=nowhere\r\ncaption=Stray\r\n"
                              "[Content_C]\r\nclassid=video\r\n";

// The user file repeats the class id "user" with another caption, and U1 names that id.
const std::string kUser = kHeader +
                          "[ClassIDList]\r\nmine\r\nuser\r\n"
                          "[Class_mine]\r\ncaption=Mine\r\n"
                          "[Class_user]\r\ncaption=Second user class\r\n"
                          "[ContentIDList]\r\nU1\r\nU2\r\n"
                          "[Content_U1]\r\nclassid=user\r\ncaption=Saved\r\n"
                          "[Content_U2]\r\nclassid=mine\r\ncaption=Own class\r\n";

}

TEST(PresetFiles, InternalAndUserFilesFillTheClassesInOrder)
{
    TPresetTree tree;
    std::vector<std::string> rows;
    // The callback runs once per class added. The captions it records must match the order Shape
    // reads.
    tree.OnClassAdded = [&](TPresetClassList& list) { rows.push_back(list.Class.caption); };
    tree.LoadPresetFiles(Write("internal.preset", kInternal), Write("user.preset", kUser));
    // "//" lines and ids without a section are skipped; " //" is an id; the
    // user's classes follow; its "user" preset joins the first "user" class
    // and a preset of an unknown class goes under the first.
    EXPECT_EQ(Shape(tree), (std::vector<std::vector<std::string>>{{"video:Video", "A", "B"},
                                                                  {" //blank-first:Blank first"},
                                                                  {"user:User Defined", "U1"},
                                                                  {"mine:Mine", "U2"},
                                                                  {"user:Second user class"}}));
    EXPECT_EQ(rows, (std::vector<std::string>{"Video", "Blank first", "User Defined", "Mine", "Second user class"}));
    // The blank-first class has no icon key and gets 0, while a preset without one gets -1 (see b
    // below).
    EXPECT_EQ(tree.ClassList(0).Icon, 3);
    EXPECT_EQ(tree.ClassList(1).Icon, 0);

    const TPresetContent& a = *tree.ClassList(0).Contents[0];
    EXPECT_EQ(Split(a.caption), (std::vector<std::string>{"MP4 Video", "H.264, AAC"}));
    EXPECT_EQ(Split(a.list_aspectratiomode), (std::vector<std::string>{"TV (4:3)", "Default"}));
    EXPECT_EQ(a.icon, 2) << "the value is cut at its comment";
    // SourceFile holds the full path of the file the preset came from.
    EXPECT_EQ(a.SourceFile, Folder() + "internal.preset");
    EXPECT_EQ(a.default_targetfileformat, 3);
    EXPECT_FLOAT_EQ(a.default_fps, 29.97f);
    EXPECT_FALSE(a.selected);
    // The defaults of every key not given.
    const TPresetContent& b = *tree.ClassList(0).Contents[1];
    EXPECT_EQ(b.icon, -1);
    EXPECT_TRUE(b.visible_videobitrate && b.visible_videosize && b.editable_videobitrate && b.editable_fps &&
                b.editable_videosize);
    EXPECT_FALSE(b.editable_transparent || b.default_istransparent || b.iskeepsourcevideosize || b.iskeepsourcefps);
    EXPECT_EQ(b.default_videobitrate, 5000000);
    EXPECT_EQ(b.default_width, 320);
    EXPECT_EQ(b.default_height, 240);
    EXPECT_FLOAT_EQ(b.default_fps, 15.0f);
    EXPECT_EQ(b.default_audiobitrate, 128000);
    EXPECT_EQ(b.default_samplebits, 16);
    EXPECT_EQ(b.default_samplerate, 44100);
    EXPECT_EQ(b.default_channels, 2);

    // A codec's own section replaces the whole look: its missing keys take
    // the defaults, not the preset's values.
    const TPresetLook mpeg4 = PresetLookForCodec(a, "MPEG4");
    EXPECT_EQ(mpeg4.file_ext, "m4v");
    EXPECT_EQ(mpeg4.list_fps, "25");
    EXPECT_EQ(mpeg4.list_aspectratiomode, "");
    EXPECT_EQ(PresetLookForCodec(a, "X264").list_aspectratiomode, a.list_aspectratiomode);

    // After a clear no class is left.
    tree.ClearPresetTree();
    EXPECT_EQ(tree.ClassCount(), 0);
}

TEST(PresetFiles, ReferencesFindTheirPresetOrNone)
{
    TPresetTree tree;
    tree.LoadPresetFiles(Write("internal.preset", kInternal), Write("user.preset", kUser));
    // Each reference is "class,preset". The expected class is the one the class lookup must return
    // for that reference.
    const struct {
        const char* reference;
        const char* preset;  // null: none
        const char* classId;
    } rows[] = {
        {"", "A", "video"},
        {"user,U1", "U1", "user"},
        {"mine,U2", "U2", "mine"},
        {"video,unknown", "A", "video"},
        {"nowhere,B", "B", "video"},
        {"\"video\",\"B\"", "B", "video"},
        {"video", nullptr, "video"},     // one item names no preset
        {" //blank-first,x", "A", "video"},  // an unquoted item loses the blanks around it
        {"\" //blank-first\",x", nullptr, " //blank-first"},  // a class without presets
    };
    // An empty reference gives the first class and its first preset. An unknown preset id in a
    // known class gives that class's first preset. A known preset under an unknown class is still
    // found, and its class is the one it sits in. An unknown class falls back to the first class.
    for (const auto& row : rows) {
        const TPresetContent* preset = tree.FindPresetContentByRef(row.reference);
        if (row.preset) {
            ASSERT_NE(preset, nullptr) << row.reference;
            EXPECT_EQ(preset->id, row.preset) << row.reference;
        } else {
            EXPECT_EQ(preset, nullptr) << row.reference;
        }
        ASSERT_NE(tree.FindPresetClassByRef(row.reference), nullptr);
        EXPECT_EQ(tree.FindPresetClassByRef(row.reference)->id, row.classId) << row.reference;
    }
    // "mine" is the fourth class: video, blank-first, user, mine. A lookup that matches nothing
    // gives 0, not -1, so "MINE" lands on the first class.
    EXPECT_EQ(tree.FindPresetClassIndex("mine"), 3);
    EXPECT_EQ(tree.FindPresetClassIndex("MINE"), 0) << "ids match exactly";

    // On an empty tree both lookups give null, even for a reference that would match after a load.
    TPresetTree empty;
    EXPECT_EQ(empty.FindPresetContentByRef(""), nullptr);
    EXPECT_EQ(empty.FindPresetClassByRef("video,A"), nullptr);
}

TEST(PresetFiles, DamagedFilesLoadWhatIsSound)
{
    // 20000 content ids without sections come before the one real preset, whose list_fps value is
    // 100000 characters long. The load must still reach "good".
    std::string hugeList = kHeader + "[ClassIDList]\r\nc\r\n[Class_c]\r\ncaption=C\r\n[ContentIDList]\r\n";
    for (int i = 0; i < 20000; ++i) hugeList += "id" + std::to_string(i) + "\r\n";
    // The last line of the content list, then the section of the one preset that exists.
    hugeList += "good\r\n[Content_good]\r\nclassid=c\r\nlist_fps=" + std::string(100000, '5') + "\r\n";
    // Each damaged file paired with the shape it must load as. An empty shape means nothing is
    // loaded.
    const struct {
        const char* name;
        std::string text;
        std::vector<std::vector<std::string>> shape;
    } files[] = {
        {"foreign", "[Identifier]\r\nPresetFileID=korvantis inc tavelomatic preset file\r\n[ClassIDList]\r\nc\r\n"
                    "[Class_c]\r\ncaption=C\r\n",
         {}},
        {"noidentifier", "[ClassIDList]\r\nc\r\n[Class_c]\r\n", {}},
        {"noclasses", kHeader + "[ContentIDList]\r\nx\r\n[Content_x]\r\nclassid=c\r\n", {}},
        {"nocontents", kHeader + "[ClassIDList]\r\nc\r\n[Class_c]\r\ncaption=C\r\n", {{"c:C"}}},
        {"huge", hugeList, {{"c:C", "good"}}},
        {"binary", std::string("\0\xff[\r\n]=\x1a\r\n[Identifier\r\n", 20), {}},
        {"badnumbers",
         kHeader + "[ClassIDList]\r\nc\r\n[Class_c]\r\nicon=x\r\n[ContentIDList]\r\nformat99\r\nnegformat\r\nbad\r\n"
                   "[Content_format99]\r\nclassid=c\r\ndefault_targetfileformat=99\r\n"
                   "[Content_negformat]\r\nclassid=c\r\ndefault_targetfileformat=-1\r\n"
                   "[Content_bad]\r\nclassid=c\r\ndefault_width=-5\r\ndefault_height=abc\r\ndefault_fps=nan\r\n"
                   "default_aspectratiomode=9\r\ndefault_videobitrate=0x10\r\nvisible_videosize=maybe\r\n"
                   "default_targetfileformat=0x0B\r\n",
         {{"c:", "bad"}}},
    };
    // A missing user file is passed, so each shape comes from the damaged file alone.
    for (const auto& file : files) {
        TPresetTree tree;
        tree.LoadPresetFiles(Write(std::string(file.name) + ".preset", file.text), Folder() + "absent.preset");
        EXPECT_EQ(Shape(tree), file.shape) << file.name;
        // In badnumbers the presets with format 99 and -1 are dropped and only "bad" stays. Its
        // faulty values fall back to the defaults: width -5 gives 320, "abc" gives 240, "nan"
        // gives 15, aspect 9 gives 0 and "maybe" gives true. Hex is read as a number: 0x10 gives
        // 16 and 0x0B gives 11.
        if (std::string(file.name) == "badnumbers") {
            const TPresetContent& bad = *tree.ClassList(0).Contents[0];
            EXPECT_EQ(bad.default_width, 320);
            EXPECT_EQ(bad.default_height, 240);
            EXPECT_FLOAT_EQ(bad.default_fps, 15.0f);
            EXPECT_EQ(bad.default_aspectratiomode, 0);
            EXPECT_EQ(bad.default_videobitrate, 16);
            EXPECT_TRUE(bad.visible_videosize);
            EXPECT_EQ(bad.default_targetfileformat, 11);
            // "icon=x" on the class reads as 0.
            EXPECT_EQ(tree.ClassList(0).Icon, 0);
        }
    }
    // Reading writes nothing back, not even a file whose repeated section
    // the INI class would drop.
    const std::string twice = kHeader + "[ClassIDList]\r\nc\r\n[Class_c]\r\ncaption=C\r\n[Class_c]\r\ncaption=D\r\n";
    // The file repeats Class_c. The first section's caption, C, is the one expected, and the file
    // must come back byte for byte.
    const std::string path = Write("twice.preset", twice);
    TPresetTree tree;
    tree.ReadPresetFile(path);
    EXPECT_EQ(Shape(tree), (std::vector<std::vector<std::string>>{{"c:C"}}));
    EXPECT_EQ(Read(path), twice);
}

TEST(PresetFiles, ALoadAskedForWhileMessagesPassStartsOverInsteadOfReadingIntoIt)
{
    const std::string internal = Write("internal.preset", kInternal), user = Write("user.preset", kUser);
    // A full, undisturbed load of the same two files. Its shape is what the reload case must end
    // with.
    TPresetTree reference;
    reference.LoadPresetFiles(internal, user);

    // A reload from a message handled during the load (the reload button),
    // a clear (a delete in between), and a load of other files: the tree
    // ends as one whole load of the files last asked for.
    const std::string other = Write("other.preset", kHeader + "[ClassIDList]\r\no\r\n[Class_o]\r\ncaption=O\r\n");
    // Each case runs its action on the tree being loaded, from inside the load, and gives the
    // shape the tree must end with.
    const struct {
        const char* name;
        std::function<void(TPresetTree&)> during;
        std::vector<std::vector<std::string>> shape;
    } cases[] = {
        {"reload", [&](TPresetTree& t) { t.LoadPresetFiles(internal, user); }, Shape(reference)},
        {"clear", [&](TPresetTree& t) { t.ClearPresetTree(); }, {}},
        {"other", [&](TPresetTree& t) { t.LoadPresetFiles(other, Folder() + "absent.preset"); }, {{"o:O"}}},
    };
    for (const auto& c : cases) {
        TPresetTree tree;
        int pumps = 0;
        // The hook runs each time the load passes messages. On the third pass it runs the case's
        // action on the very tree being loaded.
        tree.OnProcessMessages = [&] {
            if (++pumps == 3) c.during(tree);
        };
        tree.LoadPresetFiles(internal, user);
        // In the clear case the first "user" class is gone, so the only "user" class left is the
        // user file's own. That class now takes U1 and ends after "mine".
        if (std::string(c.name) == "clear") {
            // The clear came after the internal file's classes: its presets
            // find no class, and the user file's classes come alone.
            EXPECT_EQ(Shape(tree), (std::vector<std::vector<std::string>>{{"mine:Mine", "U2"},
                                                                        {"user:Second user class", "U1"}}));
            continue;
        }
        EXPECT_EQ(Shape(tree), c.shape) << c.name;
    }
}

TEST(PresetFiles, SavingKeepsEveryEarlierPreset)
{
    // A subfolder that does not exist yet. Deleting any file left from an earlier run makes the
    // first save create a new file.
    const std::string path = Folder() + "saves\\user.preset";
    DeleteFile(path);
    TPresetContent preset;
    // A caption of two quoted parts, the first holding a comma. It must be read back as exactly
    // these two items.
    preset.caption = "\"Mine, big\",\"1280x720\"";
    preset.file_ext = "mp4";
    preset.visible_videobitrate = false;
    preset.list_videocodec = "X264";
    preset.list_aspectratiomode = "\"TV (4:3)\",Default";
    preset.default_targetfileformat = 3;
    preset.default_videocodecid = 2;
    preset.default_audiocodecid = 1;
    preset.default_fps = 29.97f;
    preset.default_width = 1280;
    preset.default_height = 720;
    preset.iskeepsourcevideosize = true;
    preset.visible_videosize = false;

    // The folder is made; saving twice with the same caption makes two presets.
    const std::string first = AppendUserPreset(path, preset);
    preset.caption = "";
    preset.default_targetfileformat = 1;
    const std::string second = AppendUserPreset(path, preset);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.size(), 36u) << first;
    EXPECT_EQ(first.find_first_of("{}"), std::string::npos);

    // Another program's sections and an override of the first stay.
    const std::string withOverride = Read(path) + "[Content_" + first + "_X264]\r\nfile_ext=mkv\r\n[Other]\r\nkey=1\r\n";
    Write("saves\\user.preset", withOverride);
    const std::string third = AppendUserPreset(path, preset);

    TPresetTree tree;
    tree.LoadPresetFiles(Write("internal.preset", kInternal), path);
    // Row 2 is "User Defined": video and blank-first come before it. The three saves sit there in
    // the order made.
    ASSERT_EQ(Shape(tree)[2], (std::vector<std::string>{"user:User Defined", first, second, third}));
    const TPresetContent& saved = *tree.ClassList(2).Contents[0];
    EXPECT_EQ(Split(saved.caption), (std::vector<std::string>{"Mine, big", "1280x720"}));
    EXPECT_EQ(saved.classid, "user");
    // The saved file is expected to read back with icon 0, not the -1 a preset without an icon key
    // gets.
    EXPECT_EQ(saved.icon, 0);
    // The codec list holds one codec, so the saved codec ids 2 and 1 are expected back as 0.
    EXPECT_EQ(saved.default_videocodecid, 0) << "the one codec saved is item 0";
    EXPECT_EQ(saved.default_audiocodecid, 0);
    EXPECT_TRUE(saved.visible_videosize) << "not written, so read as shown";
    EXPECT_FALSE(saved.visible_videobitrate);
    EXPECT_TRUE(saved.iskeepsourcevideosize);
    EXPECT_FALSE(saved.iskeepsourcefps);
    EXPECT_FLOAT_EQ(saved.default_fps, 29.97f);
    EXPECT_EQ(saved.default_width, 1280);
    EXPECT_EQ(Split(saved.list_aspectratiomode), (std::vector<std::string>{"TV (4:3)", "Default"}));
    EXPECT_EQ(tree.ClassList(2).Contents[1]->caption, "");
    EXPECT_EQ(PresetLookForCodec(saved, "X264").file_ext, "mkv");
    const std::string text = Read(path);
    // Checks the exact text written: the fps as 29.97, the key spelled iskeepSourcevideosize, no
    // visible_videosize line, and the other section kept.
    EXPECT_NE(text.find("default_fps=29.97\r\n"), std::string::npos);
    EXPECT_NE(text.find("iskeepSourcevideosize=1\r\n"), std::string::npos);
    EXPECT_EQ(text.find("visible_videosize"), std::string::npos);
    EXPECT_NE(text.find("[Other]\r\nkey=1\r\n"), std::string::npos);
    // No temporary ".new" file may be left behind once the saves are done.
    EXPECT_FALSE(FileExists(path + ".new"));
}

// A save or a delete that fails (a full disk, a file held open) leaves the
// file byte for byte, and says which it was: the failed object is freed
// without writing the file in its place.
TEST(PresetFiles, AFileThatCannotBeReplacedStaysAsItWas)
{
    // Three ways to keep the file from being replaced: a reader that lets others only read, a
    // reader that also lets them write, and a folder placed at the ".new" path so that file cannot
    // be made.
    const struct {
        const char* name;
        DWORD share;  // of a reader holding the file open; 0 for none
        bool newFileBlocked;
    } holds[] = {
        {"locked", FILE_SHARE_READ, false},
        // Writable in place, but not to be replaced while it is open.
        {"open", FILE_SHARE_READ | FILE_SHARE_WRITE, false},
        {"new-blocked", 0, true},
    };
    for (const auto& hold : holds) {
        // A repeated section: loading it marks the object changed.
        const std::string text = kUser + "[Content_U2]\r\ncaption=Repeated\r\n";
        const std::string path = Write(std::string(hold.name) + ".preset", text);
        if (hold.newFileBlocked) CreateDirectoryA((path + ".new").c_str(), nullptr);
        // Opens the file with the case's share mode. The new-blocked case opens nothing.
        HANDLE reader = hold.share ? CreateFileA(path.c_str(), GENERIC_READ, hold.share, nullptr, OPEN_EXISTING, 0,
                                                 nullptr)
                                   : INVALID_HANDLE_VALUE;
        // The reader must be open exactly when a share mode is given, otherwise the case would
        // test nothing.
        ASSERT_EQ(reader != INVALID_HANDLE_VALUE, hold.share != 0) << hold.name;
        // Returns the message of the EInOutError the write throws, or "no failure". A write that
        // does not throw therefore fails the prefix check.
        auto failure = [&](const std::function<void()>& write) {
            try {
                write();
            } catch (const EInOutError& e) {
                return e.Message();
            }
            return std::string("no failure");
        };
        // rfind(prefix, 0) == 0 tests that the message starts with the prefix that tells a save
        // from a delete.
        EXPECT_EQ(failure([&] { AppendUserPreset(path, TPresetContent()); }).rfind("The preset could not be saved: ", 0),
                  0u)
            << hold.name;
        EXPECT_EQ(failure([&] { RemoveUserPreset(path, "U1"); }).rfind("The preset could not be deleted: ", 0), 0u)
            << hold.name;
        // The reader is closed before the file is read back for the comparison.
        if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
        EXPECT_EQ(Read(path), text) << hold.name;
        EXPECT_EQ(FileExists(path + ".new"), false) << hold.name;
        // Removes the folder the new-blocked case made, so the ".new" path is clear for the cases
        // after it.
        RemoveDirectoryA((path + ".new").c_str());
    }
}

TEST(PresetFiles, DeletingTakesOutTheIdAndItsSectionOnly)
{
    // The file carries an extra codec section for U1, which a delete must leave in place.
    const std::string path = Write("delete.preset", kUser + "[Content_U1_X264]\r\nfile_ext=mkv\r\n");
    // A delete returns true, takes the id line out of the content list and drops Content_U1, but
    // keeps Content_U1_X264.
    EXPECT_TRUE(RemoveUserPreset(path, "U1"));
    const std::string text = Read(path);
    EXPECT_EQ(text.find("U1\r\n"), std::string::npos);
    EXPECT_EQ(text.find("[Content_U1]"), std::string::npos);
    EXPECT_NE(text.find("[Content_U1_X264]"), std::string::npos);
    EXPECT_NE(text.find("[ContentIDList]\r\nU2\r\n"), std::string::npos);

    // A file with another identifier: the delete returns false and writes nothing.
    const std::string foreign = "[Identifier]\r\nPresetFileID=other\r\n[ContentIDList]\r\nU2\r\n";
    const std::string foreignPath = Write("foreign-delete.preset", foreign);
    EXPECT_FALSE(RemoveUserPreset(foreignPath, "U2"));
    EXPECT_EQ(Read(foreignPath), foreign);
}

// The delivered file: every class of today's uses, every preset of a
// format, codecs, extension and values the program's targets take.
TEST(PresetFiles, TheDeliveredPresetsAreWhole)
{
    TPresetTree tree;
    // A missing user file is passed, so only the delivered file loads.
    tree.LoadPresetFiles(DeliveredFile(), Folder() + "absent.preset");
    std::vector<std::string> captions;
    for (int i = 0; i < tree.ClassCount(); ++i) captions.push_back(tree.ClassList(i).Class.caption);
    EXPECT_EQ(captions, (std::vector<std::string>{"General Video", "Web Video", "Phones and Tablets", "DVD and VCD",
                                                  "Animated GIF", "Image Sequence", "User Defined"}));
    // The last class is the one user presets go into, and the delivered file fills it with none.
    EXPECT_EQ(tree.ClassList(6).Class.id, "user");
    EXPECT_TRUE(tree.ClassList(6).Contents.empty());

    // What new tasks are given names the AVI preset with XviD.
    const TPresetContent* first = tree.FindPresetContentByRef("0,4C3FD1E4-3D27-48C8-80F5-72B2D5DAF499");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->id, "4C3FD1E4-3D27-48C8-80F5-72B2D5DAF499");
    EXPECT_EQ(first->default_targetfileformat, 0);

    std::set<int> formats;
    std::set<std::string> ids;
    // ClassCount() - 1 leaves out the last class, the empty "User Defined" one.
    for (int i = 0; i < tree.ClassCount() - 1; ++i) {
        ASSERT_FALSE(tree.ClassList(i).Contents.empty()) << captions[size_t(i)];
        for (const auto& preset : tree.ClassList(i).Contents) {
            const TPresetContent& p = *preset;
            SCOPED_TRACE(p.id + " " + p.caption);
            // Preset ids must be unique across all classes.
            EXPECT_TRUE(ids.insert(p.id).second);
            formats.insert(p.default_targetfileformat);
            // Each caption is exactly two quoted items.
            EXPECT_EQ(Split(p.caption).size(), 2u);
            EXPECT_FALSE(p.file_ext.empty());
            std::string videoName, audioName, videoList, audioList;
            GetVideoCodecName(p.default_targetfileformat, p.default_videocodecid, videoName);
            GetAudioCodecName(p.default_targetfileformat, p.default_audiocodecid, audioName);
            GetVideoCodecList(p.default_targetfileformat, videoList);
            GetAudioCodecList(p.default_targetfileformat, audioList);
            const std::vector<std::string> videos = Split(p.list_videocodec), audios = Split(p.list_audiocodec);
            // The first codec in each list must be the preset's default codec, by name.
            EXPECT_EQ(videos.front(), videoName) << "the default codec comes first";
            EXPECT_EQ(audios.front(), audioName);
            // Both strings are wrapped in commas, so only whole items match: "mp2,mp3" becomes
            // ",mp2,mp3,", which contains ",mp3,".
            auto offered = [](const std::string& list, const std::string& codec) {
                return ("," + list + ",").find("," + codec + ",") != std::string::npos;
            };
            for (const std::string& codec : videos) EXPECT_TRUE(offered(videoList, codec)) << codec;
            for (const std::string& codec : audios) EXPECT_TRUE(offered(audioList, codec)) << codec;
            // Width and height must be multiples of 4, as 320x240 is.
            EXPECT_EQ(p.default_width % 4, 0);
            EXPECT_EQ(p.default_height % 4, 0);
            for (const std::string& list : {p.list_videobitrate, p.list_fps, p.list_videosize, p.list_aspectratiomode,
                                            p.list_audiobitrate, p.list_samplerate, p.list_samplebits, p.list_channels})
                EXPECT_FALSE(list.empty());
        }
    }
    // Between them the presets cover every target format from 0 to 11.
    EXPECT_EQ(formats, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}
