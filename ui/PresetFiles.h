#pragma once
// The preset files: "preset\internal.preset" delivered with the program and
// "preset\user.preset" that the user's own presets are saved to. Presets
// name an output format and are grouped in classes; the preset picker of the
// settings window shows the classes read here, in reading order.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FastIni.h"

extern const char* const kPresetFileID;
// The class the user's saved presets go to.
extern const char* const kUserPresetClassID;

// What a preset decides about the output page beyond its defaults; a
// per-codec section ("Content_" id "_" codec) may replace all of it.
struct TPresetLook {
    std::string file_ext;
    bool visible_videobitrate = true;
    bool visible_videosize = true;
    bool editable_transparent = false;
    bool editable_videobitrate = true;
    bool editable_fps = true;
    bool editable_videosize = true;
    std::string list_videobitrate;
    std::string list_fps;
    std::string list_videosize;
    std::string list_aspectratiomode;
    std::string list_audiobitrate;
    std::string list_samplerate;
    std::string list_samplebits;
    std::string list_channels;
};

struct TPresetClass {
    std::string id;
    std::string caption;
};

// One preset. The save window fills one the same way; SourceFile and
// visible_videosize are not written for it.
struct TPresetContent : TPresetLook {
    std::string SourceFile;
    std::string id;
    std::string classid;
    // One or two lines as a comma text: the first drawn bold.
    std::string caption;
    // Below 0 the target format code is the picture.
    int32_t icon = -1;
    std::string list_videocodec;
    std::string list_audiocodec;
    uint8_t default_targetfileformat = 0;
    bool default_istransparent = false;
    int32_t default_videocodecid = 0;
    int32_t default_videobitrate = 5000000;
    int32_t default_width = 320;
    int32_t default_height = 240;
    uint8_t default_aspectratiomode = 0;
    float default_fps = 15.0f;
    int32_t default_audiocodecid = 0;
    int32_t default_audiobitrate = 128000;
    int32_t default_samplebits = 16;
    int32_t default_samplerate = 44100;
    int32_t default_channels = 2;
    bool iskeepsourcevideosize = false;
    bool iskeepsourcefps = false;
    // The preset last chosen in the picker; never stored.
    bool selected = false;
};

// A class row's data: the class and its presets in reading order.
struct TPresetClassList {
    TPresetClass Class;
    int32_t Icon = 0;
    std::vector<std::unique_ptr<TPresetContent>> Contents;
};

// Reads Section's look keys, each missing one taking its default.
void ReadPresetLook(TFastIniFile& ini, const std::string& section, TPresetLook& look);

// The look of Preset for the video codec Codec (as the codec list shows it):
// the override section in Preset's file when there is one, else the
// preset's own.
TPresetLook PresetLookForCodec(const TPresetContent& preset, const std::string& codec);

// The classes and presets of the two preset files.
class TPresetTree {
public:
    TPresetTree() = default;
    TPresetTree(const TPresetTree&) = delete;
    TPresetTree& operator=(const TPresetTree&) = delete;

    // A class was read: the picker adds its row.
    std::function<void(TPresetClassList& list)> OnClassAdded;
    // Everything was dropped: the picker empties its trees.
    std::function<void()> OnCleared;
    // Lets pending messages through after each line handled.
    std::function<void()> OnProcessMessages;

    // Clears, then reads the internal file, then the user file. A call
    // made while messages pass during a load starts that load over once
    // its current line is done, instead of reading into lists being read.
    void LoadPresetFiles(const std::string& internalFile, const std::string& userFile);
    // Adds the file's classes, then its presets to the classes they name
    // (an unknown class: the first one). A foreign file adds nothing.
    void ReadPresetFile(const std::string& fileName);
    void ClearPresetTree();

    int ClassCount() const { return static_cast<int>(classes_.size()); }
    TPresetClassList& ClassList(int index) const { return *classes_.at(static_cast<size_t>(index)); }
    // The first class whose id is ClassId exactly; 0 when none is.
    int FindPresetClassIndex(const std::string& classId) const;
    // The class a reference names, else the first class; null without classes.
    TPresetClass* FindPresetClassByRef(const std::string& reference) const;
    // The preset a reference ("class id,content id") names. An unknown
    // class looks in the first class, an unknown id takes the class's
    // first preset, an empty reference the first class's first preset. A
    // reference of one item, or a class without presets, names none.
    TPresetContent* FindPresetContentByRef(const std::string& reference) const;

private:
    // Raw lines of a list section that name an id: no empty lines, none
    // that begins with "//".
    static std::vector<std::string> ListedIds(TFastIniFile& ini, const std::string& section);
    static std::unique_ptr<TPresetContent> ReadContent(TFastIniFile& ini, const std::string& section);
    // Lets messages through; False when a reload asked meanwhile to
    // abandon the file being read.
    bool Pump();

    std::vector<std::unique_ptr<TPresetClassList>> classes_;
    bool loading_ = false;
    bool restart_ = false;
    std::string internalFile_, userFile_;
};

// Appends Preset to the user file FileName as a new preset of the class
// "user" with a new id, keeping everything the file held: the file is
// written whole to a new file beside it that then takes its place. Answers
// the new id; EInOutError, saying the preset could not be saved, when the
// file cannot be read or written, and then the file is as it was.
std::string AppendUserPreset(const std::string& fileName, const TPresetContent& preset);

// Removes the preset Id from the user file's list and its section (its
// per-codec sections stay), the file written as AppendUserPreset writes it.
// False when the file is not a preset file; EInOutError, saying the preset
// could not be deleted, when it cannot be read or written.
bool RemoveUserPreset(const std::string& fileName, const std::string& id);
