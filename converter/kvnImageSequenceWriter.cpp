#include "kvnImageSequenceWriter.h"

#include <vector>

#include <windows.h>

#include "SysUtils.h"

std::string FormatSequenceNumber(int64_t number, int width)
{
    std::string digits = std::to_string(number);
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
    const std::string prefix = ExtractFileName(stem_) + "_";
    std::vector<std::string> earlier;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((stem_ + "_*" + extension_).c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            // Only this sequence's names: the stem, "_", six digits or more
            // and the extension.
            const std::string name = found.cFileName;
            if (name.size() < prefix.size() + 6 + extension_.size()) continue;
            const std::string number = name.substr(prefix.size(), name.size() - prefix.size() - extension_.size());
            if (AnsiSameText(name.substr(0, prefix.size()), prefix) &&
                AnsiSameText(name.substr(name.size() - extension_.size()), extension_) &&
                number.find_first_not_of("0123456789") == std::string::npos)
                earlier.push_back(name);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    const std::string folder = ExtractFilePath(stem_);
    for (const std::string& name : earlier)
        if (!DeleteFile(folder + name)) {
            errorText_ = Format("The image file \"%s\" of an earlier run cannot be deleted", (folder + name).c_str());
            return false;
        }
    return true;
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
    ++counter_;
    return true;
}
