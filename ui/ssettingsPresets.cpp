// The settings window's output page: presets applied to the codec and value
// lists (from the task, from the controls, or the preset's own defaults),
// the lookups that select list items by value, the preset picker's events,
// and saving and deleting the user's presets.
#include <cmath>

#include "FlagScope.h"
#include "SysUtils.h"
#include "spreset.h"
#include "ssettings.h"

// Provides the window's fallback items for the output lists, used by SetListItems when a preset
// gives no list of its own. Picking a preset calls ApplyPresetDefaults, which fills the codec
// lists, then the other lists, then selects the preset's default values. Opening a task, or
// changing the codec or window mode, calls ApplyPresetContent instead: it reads the values from
// the task (empty mode) or from the current controls, refills the lists, and then selects those
// same values again. Every selection goes through the IndexOf lookups, which match by value and
// fall back to item 0. The picker uses presetRowsFilled_ as a counter, so a slow row fill stops
// once a later fill or reset begins; each record's selected flag and ecbxPreset->SelectedData mark
// the one chosen record.
const char* const TfrmSettings::kVideoBitrateItems = "100,200,300,400,500,600,700,800,1000,1500,2000,2500,3000,5000,"
                                                     "8000,10000,12000";
// IndexOfFrameRate never matches "Original"; cbxFPSClick turns that item into the source's own
// rate.
const char* const TfrmSettings::kFrameRateItems = "Original,1,5,10,12,15,20,25,29.97,50,59.94,60";
// IndexOfVideoSize looks for "WxH" text, so "Original" is reached only through the index 0
// fallback.
const char* const TfrmSettings::kSizeItems =
    "Original,160x112,176x144,220x176,320x240,352x240,352x288,368x208,480x272,480x320,480x480,480x576,512x384,"
    "640x480,720x480,720x576,1080x720,1280x720,1440x1080,1920x1080,1920x1200";
// The quotes are comma-text quoting and are removed when the list is filled. The item order
// matches the mode numbers 0 to 5 used by IndexOfAspectRatioMode and AspectRatioModeOf.
const char* const TfrmSettings::kAspectRatioItems =
    "Default,\"VGA (1:1)\",\"TV (4:3)\",\"WideTV (16:9)\",\"Cinema (2.21:1)\",\"Keep Source\"";
// The items are in kbit/s, while the lookups take bits: 128000 matches "128".
const char* const TfrmSettings::kAudioBitrateItems = "32,40,48,56,64,80,96,112,128,160,192,224,256,320";
const char* const TfrmSettings::kSampleRateItems = "44100,22050,11025";
const char* const TfrmSettings::kSampleBitsItems = "16,8";
// IndexOfChannels matches these names in lower case, but AudioValuesOfLists compares exactly with
// "Stereo".
const char* const TfrmSettings::kChannelsItems = "Stereo,Mono";

namespace {

std::string Lower(const std::string& text)
{
    // Every name comparison below goes through this, so matching ignores case. The codec lists are
    // uppercased when filled and still match the codec names.
    return AnsiLowerCase(text);
}

// The first item For answers true for; 0 when none does.
template <class Match>
int FirstMatch(const TStrings& items, Match match)
{
    // Index 0 is also what an unmatched value selects, so a list's first item is the fallback for
    // every lookup below.
    for (int i = 0; i < items.GetCount(); ++i)
        if (match(items.Get(i))) return i;
    return 0;
}

// A list item in a unit as a whole number of a thousandth of it; False for
// an item that is no number.
bool Thousandths(const std::string& item, long& value)
{
    double number;
    // Surrounding spaces are ignored, and a non-finite parse counts as no number, so it never
    // reaches lround.
    if (!TryStrToFloat(Trim(item), number) || !std::isfinite(number)) return false;
    // Rounding to thousandths avoids comparing doubles: "29.97" gives 29970, and "1500" gives
    // 1500000.
    value = std::lround(number * 1000);
    return true;
}

int IndexOfName(const TStrings& items, const std::string& name)
{
    // Both sides are lowered on each comparison, so "mono" matches "Mono" and "MONO".
    return FirstMatch(items, [&](const std::string& item) { return Lower(item) == Lower(name); });
}

int IndexOfKbits(const TStrings& items, int bits, const char* special)
{
    return FirstMatch(items, [&](const std::string& item) {
        long value;
        // An item equal to the special word ("auto" or "none") never matches. A bitrate of 1500000
        // bits matches the item "1500".
        return Lower(item) != special && Thousandths(item, value) && value == bits;
    });
}

int IndexOfWholeNumber(const TStrings& items, int number)
{
    // The item must equal the number's text exactly: 44100 matches "44100", and "None" is skipped.
    return FirstMatch(items, [&](const std::string& item) { return Lower(item) != "none" && item == IntToStr(number); });
}

std::string CommaText(std::initializer_list<std::string> items)
{
    TStringList list;
    for (const std::string& item : items) list.Add(item);
    // Gives comma text with quoting where an item needs it; ecbxPresetItemSelected uses it to
    // build PresetRef.
    return list.GetCommaText();
}

}

// ---- Lookups ----

int TfrmSettings::IndexOfVideoCodec(const TStrings& items, int format, int id)
{
    std::string name;
    // The codec name comes from the format and the id and is then matched by name, whatever case
    // the list holds.
    GetVideoCodecName(static_cast<TkvnTargetFileFormat>(format), id, name);
    return IndexOfName(items, name);
}

int TfrmSettings::IndexOfVideoBitrate(const TStrings& items, int bitrate)
{
    return IndexOfKbits(items, bitrate, "auto");
}

int TfrmSettings::IndexOfFrameRate(const TStrings& items, double fps)
{
    // The fps is turned into thousandths in the same way as the items: 29.97 gives 29970 and
    // matches "29.97", and 59.94 matches "59.94".
    const long wanted = std::lround(fps * 1000);
    return FirstMatch(items, [&](const std::string& item) {
        long value;
        return Lower(item) != "original" && Thousandths(item, value) && value == wanted;
    });
}

int TfrmSettings::IndexOfVideoSize(const TStrings& items, int width, int height)
{
    // For example, 640 and 480 look for "640x480".
    return IndexOfName(items, IntToStr(width) + "x" + IntToStr(height));
}

int TfrmSettings::IndexOfAspectRatioMode(const TStrings& items, int mode)
{
    // Same order as kAspectRatioItems, so the mode number indexes the name.
    static const char* const names[] = {"default", "vga (1:1)", "tv (4:3)", "widetv (16:9)", "cinema (2.21:1)",
                                        "keep source"};
    // A mode outside 1 to 5 looks for "default". Mode 2 looks for "tv (4:3)", which matches the
    // item "TV (4:3)".
    return IndexOfName(items, names[mode >= 1 && mode <= 5 ? mode : 0]);
}

int TfrmSettings::AspectRatioModeOf(const std::string& text)
{
    // The inverse of IndexOfAspectRatioMode works from the shown text, not the index, because a
    // preset's own list may be shorter or ordered differently.
    static const char* const names[] = {"vga (1:1)", "tv (4:3)", "widetv (16:9)", "cinema (2.21:1)", "keep source"};
    for (int mode = 1; mode <= 5; ++mode)
        if (Lower(text) == names[mode - 1]) return mode;
    // "Default" and any unknown text give mode 0.
    return 0;
}

int TfrmSettings::IndexOfAudioCodec(const TStrings& items, int format, int id)
{
    std::string name;
    GetAudioCodecName(static_cast<TkvnTargetFileFormat>(format), id, name);
    return IndexOfName(items, name);
}

int TfrmSettings::IndexOfAudioBitrate(const TStrings& items, int bitrate)
{
    return IndexOfKbits(items, bitrate, "none");
}

int TfrmSettings::IndexOfSampleRate(const TStrings& items, int rate)
{
    return IndexOfWholeNumber(items, rate);
}

int TfrmSettings::IndexOfSampleBits(const TStrings& items, int bits)
{
    return IndexOfWholeNumber(items, bits);
}

int TfrmSettings::IndexOfChannels(const TStrings& items, int channels)
{
    // Any count other than 1 (0, 2 or more) selects stereo.
    return IndexOfName(items, channels == 1 ? "mono" : "stereo");
}

int TfrmSettings::KbitItemToBits(const std::string& item)
{
    long value = 0;
    // Answers bits: "128" gives 128000. "Auto", "None" or any non-number gives 0.
    return Thousandths(item, value) ? static_cast<int>(value) : 0;
}

// ---- List helpers ----

std::string TfrmSettings::ListText(TComboBox* list)
{
    const int index = list->ItemIndex();
    // No selection (-1), or an index past the items, gives an empty string.
    return index >= 0 && index < list->Items()->GetCount() ? list->Items()->Get(index) : std::string();
}

std::string TfrmSettings::ListItems(TComboBox* list)
{
    return list->Items()->GetCommaText();
}

bool TfrmSettings::IsNone(TComboBox* list)
{
    // True only when the selected item reads "none" in any case.
    return Lower(ListText(list)) == "none";
}

void TfrmSettings::SetListItems(TComboBox* list, const std::string& items, const char* standard)
{
    // A preset without the list offers the window's own items.
    list->Items()->StrictDelimiter = true;
    list->Items()->SetCommaText(items.empty() ? std::string(standard) : items);
    // Every refilled list starts on item 0, so the values shown before the refill are gone unless
    // they were read first.
    list->SetItemIndex(0);
}

void TfrmSettings::SelectAndClick(TComboBox* list, int index, void (TfrmSettings::*click)(TObject*))
{
    // The list's click handler is called directly, so the edits take the value of the item just
    // selected.
    list->SetItemIndex(index);
    (this->*click)(list);
}

std::string TfrmSettings::OutputFileWithExtension(const std::string& extension)
{
    // ChangeFileExt replaces only the extension of whatever the target edit now holds.
    const std::string output = ChangeFileExt(edtTargetFileName->Text(), extension);
    // Filled from the task, the window shows the task's own output; OK
    // tells when that is a file the task reads.
    return filling_ ? output : FreeOutputName(output);
}

TfrmSettings::TAudioValues TfrmSettings::AudioValuesOfLists()
{
    TAudioValues values;
    // With no format selected, format 0 is used.
    const auto format = static_cast<TkvnTargetFileFormat>(std::max(cbxTargetFileFormat->ItemIndex(), 0));
    // A list showing "None" leaves that TAudioValues field at its default.
    if (!IsNone(cbxAudioCodec)) values.codecId = GetAudioCodecIndex(format, ListText(cbxAudioCodec));
    if (!IsNone(cbxAudioBitrate)) values.bitrate = KbitItemToBits(ListText(cbxAudioBitrate));
    if (!IsNone(cbxSampleBits)) values.sampleBits = StrToIntDef(ListText(cbxSampleBits), 0);
    if (!IsNone(cbxSampleRate)) values.sampleRate = StrToIntDef(ListText(cbxSampleRate), 0);
    // Only the exact text "Stereo" gives 2 channels; any other item gives 1.
    if (!IsNone(cbxChannels)) values.channels = ListText(cbxChannels) == "Stereo" ? 2 : 1;
    return values;
}

TPresetClassList* TfrmSettings::ClassListOf(TGtTreeItem* classItem)
{
    // The tree item's Data carries the record; a null item gives null.
    return classItem ? static_cast<TPresetClassList*>(classItem->Data) : nullptr;
}

TPresetContent* TfrmSettings::ContentOf(TGtTreeItem* contentItem)
{
    return contentItem ? static_cast<TPresetContent*>(contentItem->Data) : nullptr;
}

// ---- Applying a preset ----

void TfrmSettings::FillCodecLists(int format, int videoCodecId, const std::string& audioCodecList,
                                  const std::string& videoCodecList, int audioCodecId)
{
    const auto code = static_cast<TkvnTargetFileFormat>(format);
    // The format number is used directly as the combo index, so the format list must follow the
    // TkvnTargetFileFormat order.
    cbxTargetFileFormat->SetItemIndex(format);
    std::string video = videoCodecList, audio = audioCodecList;
    // An empty preset codec list offers every codec of the format.
    if (video.empty()) GetVideoCodecList(code, video);
    if (audio.empty()) GetAudioCodecList(code, audio);
    cbxVideoCodec->Items()->StrictDelimiter = true;
    // The codec items are uppercased, and IndexOfVideoCodec matches them without regard to case.
    cbxVideoCodec->Items()->SetCommaText(AnsiUpperCase(video));
    cbxVideoCodec->SetItemIndex(IndexOfVideoCodec(*cbxVideoCodec->Items(), format, videoCodecId));
    cbxAudioCodec->Items()->StrictDelimiter = true;
    cbxAudioCodec->Items()->SetCommaText(AnsiUpperCase(audio));
    cbxAudioCodec->SetItemIndex(IndexOfAudioCodec(*cbxAudioCodec->Items(), format, audioCodecId));
}

void TfrmSettings::ApplyPresetLists(const TPresetLook& look, int format, bool sizeVisibleLast)
{
    SetListItems(cbxVideoBitrate, look.list_videobitrate, kVideoBitrateItems);
    panVideoBitrate->SetVisible(look.visible_videobitrate);
    edtVideoBitrate->SetReadOnly(!look.editable_videobitrate);
    // The panel is enabled only when the bitrate edit can be typed into.
    panVideoBitrate->SetEnabled(!edtVideoBitrate->ReadOnly());
    if (!sizeVisibleLast) panVideoSize->SetVisible(look.visible_videosize);
    SetListItems(cbxFPS, look.list_fps, kFrameRateItems);
    edtFPS->SetReadOnly(!look.editable_fps);
    panFPS->SetEnabled(!edtFPS->ReadOnly());
    SetListItems(cbxVideoSize, look.list_videosize, kSizeItems);
    edtVideoWidth->SetReadOnly(!look.editable_videosize);
    edtVideoHeight->SetReadOnly(!look.editable_videosize);
    panVideoSize->SetEnabled(!edtVideoWidth->ReadOnly());
    if (sizeVisibleLast) panVideoSize->SetVisible(look.visible_videosize);
    SetListItems(cbxAspectRatioMode, look.list_aspectratiomode, kAspectRatioItems);
    // Audio can be included only for formats below 10; callers then uncheck the box while it is
    // disabled.
    chkAudioIncluded->SetEnabled(format < 10);
    SetListItems(cbxAudioBitrate, look.list_audiobitrate, kAudioBitrateItems);
    SetListItems(cbxSampleRate, look.list_samplerate, kSampleRateItems);
    SetListItems(cbxSampleBits, look.list_samplebits, kSampleBitsItems);
    SetListItems(cbxChannels, look.list_channels, kChannelsItems);
}

void TfrmSettings::SelectVideoValues(int bitrate, double fps, int width, int height, int aspect)
{
    // A read-only edit gets its value by selecting the matching list item, or item 0 when none
    // matches. An editable one takes the number directly.
    if (edtVideoBitrate->ReadOnly())
        SelectAndClick(cbxVideoBitrate, IndexOfVideoBitrate(*cbxVideoBitrate->Items(), bitrate),
                       &TfrmSettings::cbxVideoBitrateClick);
    else
        edtVideoBitrate->SetValue(bitrate / 1000);
    if (edtFPS->ReadOnly())
        SelectAndClick(cbxFPS, IndexOfFrameRate(*cbxFPS->Items(), fps), &TfrmSettings::cbxFPSClick);
    else
        edtFPS->SetValue(fps);
    // A hidden size panel falls back to list item 0 and a size of 0x0.
    if (!panVideoSize->Visible()) {
        cbxVideoSize->SetItemIndex(0);
        edtVideoWidth->SetValue(0);
        edtVideoHeight->SetValue(0);
    } else if (edtVideoWidth->ReadOnly() && edtVideoHeight->ReadOnly()) {
        SelectAndClick(cbxVideoSize, IndexOfVideoSize(*cbxVideoSize->Items(), width, height),
                       &TfrmSettings::cbxVideoSizeClick);
    } else {
        edtVideoWidth->SetValue(width);
        edtVideoHeight->SetValue(height);
    }
    // The mode is selected by its name, so it still works in a preset's shorter list.
    cbxAspectRatioMode->SetItemIndex(IndexOfAspectRatioMode(*cbxAspectRatioMode->Items(), aspect));
}

void TfrmSettings::SelectAudioValues(int format, int codecId, int bitrate, int sampleBits, int sampleRate,
                                     int channels)
{
    // A negative format skips the codec, because ApplyPresetDefaults passes -1 after
    // FillCodecLists has already selected the default codec.
    if (format >= 0) cbxAudioCodec->SetItemIndex(IndexOfAudioCodec(*cbxAudioCodec->Items(), format, codecId));
    cbxAudioBitrate->SetItemIndex(IndexOfAudioBitrate(*cbxAudioBitrate->Items(), bitrate));
    cbxSampleRate->SetItemIndex(IndexOfSampleRate(*cbxSampleRate->Items(), sampleRate));
    cbxSampleBits->SetItemIndex(IndexOfSampleBits(*cbxSampleBits->Items(), sampleBits));
    cbxChannels->SetItemIndex(IndexOfChannels(*cbxChannels->Items(), channels));
}

void TfrmSettings::ApplyPresetContent(const TPresetContent* preset, const std::string& mode)
{
    if (!preset) return;
    // The look depends on the selected codec text, so cbxVideoCodec must be filled first;
    // PresetToControls calls FillCodecLists before this.
    const TPresetLook look = PresetLookForCodec(*preset, ListText(cbxVideoCodec));
    // An empty mode reads the values from the task. Any other mode, such as "current", reads them
    // from the controls.
    const bool fromTask = mode.empty();
    int format, bitrate, width, height, aspect;
    double fps;
    bool included;
    TAudioValues audio;
    const std::string windowMode = fromTask ? FSettings->WMode : ListText(cbxWindowMode);
    bool transparent;
    if (fromTask) {
        const TkvnVideoSettings& v = *FVideoSettings;
        const TkvnAudioSettings& a = *FAudioSettings;
        format = FSettings->TargetFileFormat;
        transparent = FSettings->IsTransparent;
        bitrate = v.Bitrate;
        width = v.Width;
        height = v.Height;
        fps = v.FPS;
        aspect = v.AspectRatioMode;
        included = a.IsAudioIncluded;
        audio = {a.CodecID, a.BitRate, a.SampleBits, a.SampleRate, a.Channels};
    } else {
        format = cbxTargetFileFormat->ItemIndex();
        transparent = chkTransparent->Checked();
        // The edit holds kbit/s, and the bitrate is kept in bits.
        bitrate = Rounded(edtVideoBitrate->Value()) * 1000;
        width = Rounded(edtVideoWidth->Value());
        height = Rounded(edtVideoHeight->Value());
        fps = edtFPS->Value();
        aspect = AspectRatioModeOf(ListText(cbxAspectRatioMode));
        included = chkAudioIncluded->Checked();
        audio = AudioValuesOfLists();
    }
    // Lists are refilled only after every value was read, because each refill resets its list to
    // item 0.
    ApplyPresetLists(look, format, false);
    edtTargetFileName->SetText(OutputFileWithExtension("." + look.file_ext));
    OfferTransparent(look.editable_transparent, transparent, windowMode);
    SelectVideoValues(bitrate, fps, width, height, aspect);
    // Audio stays included only while the format allows it.
    chkAudioIncluded->SetChecked(included && chkAudioIncluded->Enabled());
    SelectAudioValues(format, audio.codecId, audio.bitrate, audio.sampleBits, audio.sampleRate, audio.channels);
}

void TfrmSettings::OfferTransparent(bool editable, bool checked, const std::string& windowMode)
{
    // Kept so cbxWindowModeClick can apply the rule again when no preset is found.
    transparentEditable_ = editable;
    // The "direct" window mode (any case) turns Transparent off, even when the preset allows
    // editing it.
    const bool allowed = editable && Lower(windowMode) != "direct";
    chkTransparent->SetEnabled(allowed);
    chkTransparent->SetChecked(checked && allowed);
}

void TfrmSettings::ApplyPresetDefaults(const TPresetContent* preset)
{
    if (!preset) return;
    const TPresetContent& p = *preset;
    // The preset's extension replaces the output's, and a name that an input uses gets a free
    // name.
    edtTargetFileName->SetText(OutputFileWithExtension("." + p.file_ext));
    FillCodecLists(p.default_targetfileformat, p.default_videocodecid, p.list_audiocodec, p.list_videocodec,
                   p.default_audiocodecid);
    ApplyPresetLists(p, p.default_targetfileformat, true);
    OfferTransparent(p.editable_transparent, p.default_istransparent, ListText(cbxWindowMode));
    SelectVideoValues(p.default_videobitrate, p.default_fps, p.default_width, p.default_height,
                      p.default_aspectratiomode);
    // Picking a preset includes audio whenever the format allows it.
    chkAudioIncluded->SetChecked(chkAudioIncluded->Enabled());
    SelectAudioValues(-1, 0, p.default_audiobitrate, p.default_samplebits, p.default_samplerate, p.default_channels);
}

void TfrmSettings::PresetToControls()
{
    TkvnTavelomaticSettings& g = *FSettings;
    // Any running row fill stops and the previous choice is cleared before the task's preset is
    // looked up.
    ResetPresetChoice();
    const TPresetClass* presetClass = FPresets.FindPresetClassByRef(g.TargetFileFormatPreset);
    const TPresetContent* preset = FPresets.FindPresetContentByRef(g.TargetFileFormatPreset);
    PresetRef = g.TargetFileFormatPreset;
    // A task whose preset is not there (a preset file gone or damaged)
    // keeps its own output, offered with the window's own lists.
    TPresetContent ownLists;
    // The leading dot is stripped: "clip.avi" gives "avi", and a name without an extension gives
    // "".
    ownLists.file_ext = ExtractFileExt(g.TargetFileName).substr(ExtractFileExt(g.TargetFileName).empty() ? 0 : 1);
    ownLists.editable_transparent = true;
    const TPresetContent& shown = preset ? *preset : ownLists;
    // The task's path and name, with the extension of the preset or of the task's own name.
    edtTargetFileName->SetText(g.TargetFilePath + ChangeFileExt(g.TargetFileName, "." + shown.file_ext));
    chkAudioRipped->SetChecked(FAudioSettings->IsAudioRipped);
    edtRippedAudioFileName->SetText(FAudioSettings->RippedAudioFileName);
    EnableRippedAudio();
    // The codec lists are filled before ApplyPresetContent, which reads the selected codec to
    // choose the look.
    FillCodecLists(g.TargetFileFormat, FVideoSettings->CodecID, shown.list_audiocodec, shown.list_videocodec,
                   FAudioSettings->CodecID);
    // The empty mode takes every value from the task.
    ApplyPresetContent(&shown, "");
    // The class caption is shown only when both the class and the preset were found; otherwise the
    // summary begins with " >> ".
    ShowPresetSummary(preset && presetClass ? presetClass->caption : std::string());
}

void TfrmSettings::ShowPresetSummary(const std::string& classCaption)
{
    std::string format;
    // With no format selected, format 0 is named.
    GetTargetFormatName(static_cast<TkvnTargetFileFormat>(std::max(cbxTargetFileFormat->ItemIndex(), 0)), false,
                        format);
    // For example: "User Defined >> [FileFormat: ...] -- [Video: ...] -- [Audio: ...]".
    panPreset->SetCaption(classCaption + " >> " + "[FileFormat: " + format + "] -- " + "[Video: " +
                          ListText(cbxVideoCodec) + "] -- " + "[Audio: " + ListText(cbxAudioCodec) + "]");
}

// ---- List clicks ----

void TfrmSettings::cbxVideoBitrateClick(TObject*)
{
    const std::string item = ListText(cbxVideoBitrate);
    // "Auto" leaves the edit as it is. "1500" gives 1500000 bits, and then 1500 in the edit.
    if (Lower(item) != "auto") edtVideoBitrate->SetValue(KbitItemToBits(item) / 1000);
}

void TfrmSettings::cbxFPSClick(TObject*)
{
    const std::string item = ListText(cbxFPS);
    double fps = 0;
    // "Original" takes the source's rate; an item that is no number leaves the edit unchanged.
    if (Lower(item) == "original")
        edtFPS->SetValue(FFileInfo->FPS);
    else if (TryStrToFloat(item, fps))
        edtFPS->SetValue(fps);
}

void TfrmSettings::cbxVideoSizeClick(TObject*)
{
    const std::string item = Lower(ListText(cbxVideoSize));
    if (item == "original") {
        edtVideoWidth->SetValue(FFileInfo->Width);
        edtVideoHeight->SetValue(FFileInfo->Height);
    } else if (item == "stagesize") {
        edtVideoWidth->SetValue(0);
        edtVideoHeight->SetValue(0);
    } else if (const size_t x = item.find('x'); x != std::string::npos) {
        edtVideoWidth->SetValue(StrToIntDef(item.substr(0, x), 0));
        edtVideoHeight->SetValue(StrToIntDef(item.substr(x + 1), 0));
    }
}

void TfrmSettings::cbxVideoCodecClick(TObject*)
{
    // Applies the preset again, keeping the values now shown, under the look of the newly chosen
    // codec; a preset that is not found changes nothing.
    ApplyPresetContent(FPresets.FindPresetContentByRef(PresetRef), "current");
}

void TfrmSettings::cbxWindowModeClick(TObject*)
{
    if (const TPresetContent* preset = FPresets.FindPresetContentByRef(PresetRef))
        ApplyPresetContent(preset, "current");
    else
        // A task whose preset is gone keeps its own output: only the mode's
        // rule for Transparent applies.
        OfferTransparent(transparentEditable_, chkTransparent->Checked(), ListText(cbxWindowMode));
}

// ---- The picker ----

void TfrmSettings::ResetPresetChoice()
{
    // Raising the counter ends any FillPresetContents still running.
    ++presetRowsFilled_;
    ecbxPreset->SetClassSelected(nullptr);
    ecbxPreset->SetContentSelected(nullptr);
    // The previously chosen record loses its selected flag before the pointer is dropped.
    if (auto* chosen = static_cast<TPresetContent*>(ecbxPreset->SelectedData)) chosen->selected = false;
    ecbxPreset->SelectedData = nullptr;
    ecbxPreset->ClearFocusedItems();
    ecbxPreset->ClearContentItems();
}

void TfrmSettings::FillPresetContents(TGtTreeItem* classItem)
{
    ecbxPreset->ClearContentItems();
    TPresetClassList* list = ClassListOf(classItem);
    if (!list) return;
    // Messages pass after each row: a later fill or a reload meanwhile
    // ends this one, whose rows and records may be gone.
    const int fill = ++presetRowsFilled_;
    for (size_t i = 0; i < list->Contents.size(); ++i) {
        TPresetContent* preset = list->Contents[i].get();
        TGtTreeItem* row = ecbxPreset->AddContentItem(
            preset->caption, preset->icon < 0 ? preset->default_targetfileformat : preset->icon, preset);
        if (preset->selected) {
            // The record that carries the selected flag gets its row marked again when the rows
            // are refilled.
            ecbxPreset->SetContentSelected(row);
            row->RedrawItem();
        }
        Application->ProcessMessages();
        if (fill != presetRowsFilled_) return;
    }
}

void TfrmSettings::ecbxPresetClassItemFocusedChange(TObject*, TGtTreeItem*, TGtTreeItem* newItem)
{
    if (!newItem) {
        // No class focused: any running fill is ended and the rows are cleared.
        ++presetRowsFilled_;
        ecbxPreset->ClearContentItems();
        return;
    }
    // Delete buttons show only for the class whose text is exactly "User Defined".
    ecbxPreset->SetDeleteButtonsVisible(newItem->Text() == "User Defined");
    FillPresetContents(newItem);
}

void TfrmSettings::ecbxPresetItemSelected(TObject*, TGtTreeItem* classItem, TGtTreeItem* contentItem)
{
    TPresetClassList* list = ClassListOf(classItem);
    TPresetContent* preset = ContentOf(contentItem);
    if (!list || !preset) return;
    // Only one record carries selected: the old one is cleared before the new one is set.
    if (auto* chosen = static_cast<TPresetContent*>(ecbxPreset->SelectedData)) chosen->selected = false;
    preset->selected = true;
    ecbxPreset->SelectedData = preset;
    // PresetRef holds the class id and the preset id as comma text, the form that
    // FindPresetContentByRef is given.
    PresetRef = CommaText({list->Class.id, preset->id});
    // A picked preset replaces the values shown with its defaults.
    ApplyPresetDefaults(preset);
    ShowPresetSummary(list->Class.caption);
}

void TfrmSettings::ecbxPresetItemDeleted(TObject*, TGtTreeItem* classItem, TGtTreeItem* contentItem)
{
    const TPresetContent* preset = ContentOf(contentItem);
    if (!classItem || !preset) return;
    // The id is copied out of the record before the file is changed and the presets reload.
    const std::string id = preset->id;
    try {
        RemoveUserPreset(UserPresetFile(), id);
    } catch (...) {
        // The presets are reloaded even when removal fails, so the picker shows the file as it is;
        // the error then goes on to the caller.
        LoadPresetFiles();
        throw;
    }
    LoadPresetFiles();
}

void TfrmSettings::btnPresetClick(TObject*)
{
    // Focus is set only when the picker can take it; the drop-down toggles either way.
    if (ecbxPreset->CanFocus()) ecbxPreset->SetFocus();
    ecbxPreset->ToggleDropDown();
}

void TfrmSettings::panPresetClick(TObject* sender)
{
    btnPresetClick(sender);
}

void TfrmSettings::btnReloadPresetClick(TObject*)
{
    LoadPresetFiles();
}

// ---- Saving the current values as a preset ----

void TfrmSettings::btnPresetSaveAsClick(TObject*)
{
    // Without the preset dialog nothing is saved.
    if (!frmPreset) return;
    TPresetContent& p = frmPreset->FPreset;
    // The dialog's preset starts from defaults, so nothing from an earlier save remains.
    p = TPresetContent();
    p.classid = kUserPresetClassID;
    p.icon = 0;
    const std::string extension = ExtractFileExt(edtTargetFileName->Text());
    // ".mp4" is stored as "mp4"; no extension is stored as "".
    p.file_ext = extension.empty() ? extension : extension.substr(1);
    // What the user sees: the panel that holds the bitrate edit.
    p.visible_videobitrate = panVideoBitrate->Visible();
    p.editable_transparent = chkTransparent->Enabled();
    p.editable_videobitrate = !edtVideoBitrate->ReadOnly();
    p.editable_fps = !edtFPS->ReadOnly();
    p.editable_videosize = !edtVideoWidth->ReadOnly() && !edtVideoHeight->ReadOnly();
    // A codec list holds only the selected codec, so the saved preset offers just that one.
    p.list_videocodec = ListText(cbxVideoCodec);
    p.list_videobitrate = ListItems(cbxVideoBitrate);
    p.list_fps = ListItems(cbxFPS);
    p.list_videosize = ListItems(cbxVideoSize);
    p.list_aspectratiomode = ListItems(cbxAspectRatioMode);
    p.list_audiocodec = ListText(cbxAudioCodec);
    p.list_audiobitrate = ListItems(cbxAudioBitrate);
    p.list_samplerate = ListItems(cbxSampleRate);
    p.list_samplebits = ListItems(cbxSampleBits);
    p.list_channels = ListItems(cbxChannels);
    // With no format selected, format 0 is used.
    const int format = std::max(cbxTargetFileFormat->ItemIndex(), 0);
    p.default_targetfileformat = static_cast<uint8_t>(format);
    p.default_istransparent = chkTransparent->Checked();
    p.default_videocodecid = GetVideoCodecIndex(static_cast<TkvnTargetFileFormat>(format), ListText(cbxVideoCodec));
    // The kbit/s edit is rounded and then stored in bits.
    p.default_videobitrate = Rounded(edtVideoBitrate->Value()) * 1000;
    p.default_width = Rounded(edtVideoWidth->Value());
    p.default_height = Rounded(edtVideoHeight->Value());
    // The mode the shown item names: its index means another mode in a
    // preset's own shorter list.
    p.default_aspectratiomode = static_cast<uint8_t>(AspectRatioModeOf(ListText(cbxAspectRatioMode)));
    p.default_fps = static_cast<float>(edtFPS->Value());
    const TAudioValues audio = AudioValuesOfLists();
    p.default_audiocodecid = audio.codecId;
    p.default_audiobitrate = audio.bitrate;
    p.default_samplebits = audio.sampleBits;
    p.default_samplerate = audio.sampleRate;
    p.default_channels = audio.channels;
    // Both keep-source flags are always set for a user preset.
    p.iskeepsourcevideosize = true;
    p.iskeepsourcefps = true;
    p.selected = false;
    // The dialog is shown with FPreset already filled from the controls.
    frmPreset->ShowModal();
}
