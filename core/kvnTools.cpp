/*
 * Win32 helpers for folders, temporary names, long full paths and file identity, plus colour byte
 * swaps, block-wise stream copies and movie references. FileKey tries a handle-based identity
 * first and falls back to the path from LongFullPathName, so SameFile matches any spelling or hard
 * link of an existing file. ExtractSWFFromProjector finds the movie through the executable's
 * trailer and copies it with CopyStreamWithProgress.
 */
#include "kvnTools.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "Forms.h"
#include "ProjectorMovie.h"
#include "SysUtils.h"

namespace {

// Volume serial number and file index: the file whatever name it is reached
// by; nothing when they cannot be read.
std::optional<std::string> IdentityOf(const std::string& fileName)
{
    // No access asked for: a file another program holds open is still told.
    HANDLE file = CreateFileA(fileName.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // A missing or unreachable file gives no identity, and FileKey falls back to the path.
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!known) return std::nullopt;
    // Each value is padded to eight hex digits: serial 0x1A, high 0 and low 5 give
    // "0000001A0000000000000005".
    return Format("%.8X%.8X%.8X", info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow);
}

bool Exists(const std::string& fileName)
{
    return GetFileAttributesA(fileName.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::string> LongPathName(const std::string& path)
{
    char buffer[MAX_PATH + 1];
    const DWORD n = GetLongPathNameA(path.c_str(), buffer, sizeof buffer);
    // Zero means failure, such as a part that does not exist; a value above MAX_PATH is the size
    // the API needed.
    if (n == 0 || n > MAX_PATH) return std::nullopt;
    return std::string(buffer, n);
}

std::string ShortFolder(UINT(WINAPI* get)(LPSTR, UINT), UINT size)
{
    std::vector<char> buffer(size + 1);
    UINT n = get(buffer.data(), size);
    // A length above Size is the size the API asked for, and 0 is failure: both give an empty
    // string, never a cut one.
    return std::string(buffer.data(), n <= size ? n : 0);
}

}

uint32_t ColorToBGR(uint32_t color)
{
    // Swaps the lowest and third bytes and drops the top one: 0xAA112233 becomes 0x00332211. The
    // swap is its own inverse.
    return (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
}

uint32_t BGRToColor(uint32_t color)
{
    return ColorToBGR(color);
}

std::string GetWindowsFolder()
{
    return ShortFolder(GetWindowsDirectoryA, 128);
}

std::string GetSystemFolder()
{
    return ShortFolder(GetSystemDirectoryA, 128);
}

std::string GetTempFolder()
{
    char buffer[MAX_PATH + 1];
    DWORD n = GetTempPathA(MAX_PATH, buffer);
    return std::string(buffer, n <= MAX_PATH ? n : 0);
}

std::string MakeTempFileName()
{
    char name[MAX_PATH];
    // With 0 as the unique number, the API creates an empty file to claim the name, and the delete
    // below removes it.
    if (!GetTempFileNameA(GetTempFolder().c_str(), "KVN", 0, name)) return {};
    ::DeleteFileA(name);
    return name;
}

bool DeleteFileAndTmp(const std::string& fileName)
{
    try {
        // Any exception answers false; the ".TMP" sibling is tried even when FileName itself is
        // absent.
        if (FileExists(fileName)) DeleteFile(fileName);
        std::string tmp = ChangeFileExt(fileName, ".TMP");
        if (FileExists(tmp)) DeleteFile(tmp);
        return true;
    } catch (...) {
        return false;
    }
}

std::string LongFullPathName(const std::string& fileName)
{
    if (fileName.empty()) return {};
    char buffer[MAX_PATH + 1];
    const DWORD n = GetFullPathNameA(fileName.c_str(), sizeof buffer, buffer, nullptr);
    if (n == 0 || n > MAX_PATH) return fileName;
    // Every short name that is not its long one holds a "~": a path without
    // one is long already, and is not looked up part by part.
    std::string head(buffer, n), tail;
    if (head.find('~') == std::string::npos) return head;
    // The parts that do not exist yet have no short form: the longest head
    // that does is resolved, the rest kept as written.
    for (;;) {
        // For "C:\PROGRA~1\New\a.swf" with New absent, the whole path fails, then
        // "C:\PROGRA~1\New" fails, then "C:\PROGRA~1" resolves and "\New\a.swf" is put back on.
        if (std::optional<std::string> resolved = LongPathName(head)) return *resolved + tail;
        const size_t slash = head.find_last_of('\\');
        // With no separator left, or only a leading one, the path is answered unresolved.
        if (slash == std::string::npos || slash == 0) return head + tail;
        tail = head.substr(slash) + tail;
        head.erase(slash);
    }
}

std::string FileKey(const std::string& fileName)
{
    if (fileName.empty()) return {};
    if (std::optional<std::string> identity = IdentityOf(fileName)) return "file " + *identity;
    // The prefixes keep the three kinds of key from matching one another. Upper-casing makes
    // spellings that differ only in case match.
    return (Exists(fileName) ? "named " : "new ") + AnsiUpperCase(LongFullPathName(fileName));
}

bool SameFile(const std::string& a, const std::string& b)
{
    const std::string key = FileKey(a);
    // An empty key matches nothing, not even a second empty name.
    return !key.empty() && key == FileKey(b);
}

int64_t CopyStreamWithProgress(TStream& source, TStream& dest, int64_t count, const TCopyProgress& progress)
{
    if (count < 0) return 0;
    // Zero rewinds Source and takes its whole size; a positive Count copies from the current
    // position.
    if (count == 0) {
        source.SetPosition(0);
        count = source.GetSize();
    }
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(count, kCopyBlockSize)));
    int64_t copied = 0;
    while (copied < count) {
        // 150000 bytes go as 61440, 61440 and 27120, with progress told 61440, 122880 and 150000.
        auto block = static_cast<int32_t>(std::min<int64_t>(count - copied, kCopyBlockSize));
        source.ReadBuffer(buffer.data(), block);
        dest.WriteBuffer(buffer.data(), block);
        copied += block;
        if (progress) progress(copied, count);
    }
    return copied;
}

std::string ExtractMovieFileName(const std::string& reference)
{
    // Without a "?", find gives npos and the whole reference is kept.
    return reference.substr(0, reference.find('?'));
}

std::string ExtractFlashVars(const std::string& reference)
{
    size_t question = reference.find('?');
    return question == std::string::npos ? std::string() : reference.substr(question);
}

int32_t GetMovieFileSize(const std::string& reference)
{
    TFileStream file(ExtractMovieFileName(reference), fmOpenRead | fmShareDenyNone);
    return static_cast<int32_t>(std::min<int64_t>(file.GetSize(), INT32_MAX));
}

bool ExtractSWFFromProjector(const std::string& fileName, const std::string& targetFile,
                             const TCopyProgress& progress, std::string& movieFile)
{
    if (!AnsiSameText(ExtractFileExt(fileName), ".exe")) return false;
    TFileStream projector(fileName, fmOpenRead | fmShareDenyNone);
    const int64_t size = projector.GetSize();
    if (size < kProjectorTrailerSize) return false;
    uint8_t trailer[kProjectorTrailerSize];
    projector.SetPosition(size - kProjectorTrailerSize);
    projector.ReadBuffer(trailer, sizeof trailer);
    const std::optional<TProjectorMovie> found = FindProjectorMovie(size, trailer);
    if (!found) return false;
    const auto [movieStart, movieSize] = *found;

    char signature[3];
    projector.SetPosition(movieStart);
    projector.ReadBuffer(signature, 3);
    if (!IsProjectorMovieSignature(signature)) return false;

    std::string target = targetFile;
    if (target.empty()) {
        std::string temp = MakeTempFileName();
        if (temp.empty()) return false;
        target = ChangeFileExt(temp, ".swf");
    }
    TBusyCursor busy;
    projector.SetPosition(movieStart);
    try {
        // The stream lives inside the try, so it is closed before the handler deletes the partial
        // file. The exception goes on and MovieFile stays unchanged.
        TFileStream movie(target, fmCreate);
        CopyStreamWithProgress(projector, movie, movieSize, progress);
    } catch (...) {
        DeleteFileAndTmp(target);
        throw;
    }
    movieFile = target;
    return true;
}
