/*
 * Opens the movie file, or the movie extracted from a projector executable, with TSWFStreamReader
 * and turns its header into file facts: pixel sizes from twips, a format code from the signature,
 * and a frame count and duration from the frame rate. An extracted copy is deleted afterwards. An
 * exception while reading leaves the object invalid with FileFormat set to fmtInvalid.
 */
#include "kvnSWFStreamReader.h"

#include "Exceptions.h"
#include "SWFStreams.h"
#include "SysUtils.h"
#include "kvnTools.h"

namespace {

constexpr int kTwipsPerPixel = 20;
// A projector's format code is the movie's code plus the distance from fmtFWS to fmtEXEFWS.
constexpr uint8_t kProjectorFormatOffset = fmtEXEFWS - fmtFWS;

uint8_t SignatureFormat(const TSWFStreamReader& reader)
{
    switch (reader.Signature[0]) {
    case 'C': return fmtCWS;
    case 'Z': return fmtZWS;
    default: return fmtFWS;
    }
}

}

TkvnSWFStreamReader::TkvnSWFStreamReader(const std::string& reference)
{
    const std::string name = ExtractMovieFileName(reference);
    // A missing file returns before the final check, so FileFormat keeps its default instead of
    // becoming fmtInvalid.
    if (!FileExists(name)) return;

    const bool projector = AnsiSameText(ExtractFileExt(name), ".exe");
    std::string movieFile = name;
    bool extracted = false;
    try {
        if (projector) extracted = ExtractSWFFromProjector(name, "", {}, movieFile);
        if (!projector || extracted) {
            TSWFStreamReader reader(movieFile);
            valid_ = reader.Valid;
            if (valid_) {
                info_.FileName = name;
                info_.FileVars = ExtractFlashVars(reference);
                info_.FileSize = GetMovieFileSize(name);
                info_.FileFormat = static_cast<uint8_t>(SignatureFormat(reader) + (projector ? kProjectorFormatOffset : 0));
                info_.Version = reader.Version;
                // There are 20 twips to a pixel, and integer division drops the remainder: 11010
                // twips gives 550 pixels.
                info_.Width = reader.GetMovieWidth() / kTwipsPerPixel;
                info_.Height = reader.GetMovieHeight() / kTwipsPerPixel;
                info_.FPS = reader.GetFrameRate();
                // A header that counts no frames does not know them.
                const bool counted = reader.FrameCount > 0;
                info_.FrameCount = counted ? reader.FrameCount : kUnknownFrameCount;
                // For example, 300 frames at 12 frames a second give 25.0 seconds; a rate of 0
                // gives a duration of 0.
                info_.Duration = counted && info_.FPS > 0 ? reader.FrameCount / static_cast<double>(info_.FPS) : 0.0;
            }
        }
    } catch (const Exception&) {
        valid_ = false;
    }
    // Only a movie this reader extracted is temporary; the user's own files stay.
    if (extracted) DeleteFileAndTmp(movieFile);
    if (!valid_) info_.FileFormat = fmtInvalid;
}

bool ReadMovieFileInfo(const std::string& reference, TkvnFlashFileInfo& info)
{
    const TkvnSWFStreamReader reader(reference);
    if (!reader.IsValid()) return false;
    reader.GetFileInfo(info);
    return true;
}
