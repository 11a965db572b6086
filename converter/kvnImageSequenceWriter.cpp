/*
 * Names, writes and deletes an image sequence's files. NameOf joins the stem, an underscore, the
 * number padded to six digits and the codec's extension. Write saves under the next number, and
 * the counter it raises bounds what RemoveWritten deletes.
 */
#include "kvnImageSequenceWriter.h"

#include "SysUtils.h"

std::string FormatSequenceNumber(int64_t number, int width)
{
    std::string digits = std::to_string(number);
    // This only pads, so a longer number stays whole: 42 with width 6 gives "000042" and 1234567
    // gives "1234567".
    if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
    return digits;
}

std::string SequenceImageExtension(int codecIndex)
{
    static const char* const Extensions[] = {".jpg", ".bmp", ".gif", ".pcx", ".tif", ".tga", ".png"};
    return codecIndex >= 0 && codecIndex < 7 ? Extensions[codecIndex] : ".jpg";
}

TkvnImageSequenceWriter::TkvnImageSequenceWriter(const std::string& target, int codecIndex, double quality)
    : stem_(ChangeFileExt(target, "")), extension_(SequenceImageExtension(codecIndex)),
      // Only the JPEG of index 0 takes the task's quality; the best for the rest.
      quality_(codecIndex == 0 ? quality : 2147483647.0)
{
}

std::string TkvnImageSequenceWriter::NameOf(int64_t number) const
{
    return stem_ + "_" + FormatSequenceNumber(number, 6) + extension_;
}

std::string TkvnImageSequenceWriter::NextFileName() const
{
    return NameOf(counter_ + 1);
}

bool TkvnImageSequenceWriter::RemoveEarlier()
{
    // The loop stops at the first missing number, so files past a gap stay: with _000001 and
    // _000003 present, only _000001 is deleted.
    for (int64_t number = 1;; ++number) {
        const std::string name = NameOf(number);
        if (!FileExists(name)) return true;
        if (!DeleteFile(name)) {
            errorText_ = Format("The image file \"%s\" of an earlier run cannot be deleted", name.c_str());
            return false;
        }
    }
}

void TkvnImageSequenceWriter::RemoveWritten()
{
    for (int number = 1; number <= counter_; ++number) DeleteFile(NameOf(number));
}

bool TkvnImageSequenceWriter::Write(MclImage image)
{
    std::string name = NextFileName();
    int32_t result = MclSimpleWriteImage(image, name.c_str(), 0x7FFFFFFF, quality_);
    if (result != MCL_OK) {
        errorText_ = Format("Cannot write the image file \"%s\" (error %d)", name.c_str(), result);
        return false;
    }
    // The counter rises only after a successful write, so after a failure the next try reuses the
    // same name, and RemoveWritten never deletes a file this writer did not write.
    ++counter_;
    return true;
}
