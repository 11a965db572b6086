/*
 * These helpers find and copy the shipped FFmpeg libraries, report the folder a module was loaded
 * from and read samples from a WAV file. FFLoaderTest saves PATH and the current folder, unloads
 * every library when a test starts and when it ends, and clears the loader's library path that
 * LoadFromLibav sets.
 */
#include "FFTestSupport.h"

#include "FFLoad.h"
#include "MyUtils.h"
#include "TestSupport.h"
#include "SysUtils.h"

#include <fstream>

namespace tvmtest {

std::string LibavDir()
{
    return BinDir() + "libav\\";
}

void CopyLibraries(const std::string& folder, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        ASSERT_TRUE(CopyFileA((LibavDir() + name).c_str(), (folder + name).c_str(), FALSE)) << name;
}

std::string LoadedFrom(const char* module)
{
    HMODULE handle = GetModuleHandleA(module);
    if (!handle) return {};
    char path[MAX_PATH];
    // The string takes exactly the length GetModuleFileNameA returns. If the path has no
    // backslash, npos + 1 wraps to 0 and the result is empty.
    std::string file(path, GetModuleFileNameA(handle, path, MAX_PATH));
    return file.substr(0, file.find_last_of('\\') + 1);
}

std::vector<int16_t> WaveSamples(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    // Skips the 12-byte RIFF/WAVE header, so reading starts at the first chunk's id and size.
    in.seekg(12);
    char id[4];
    uint32_t size = 0;
    while (in.read(id, 4) && in.read(reinterpret_cast<char*>(&size), 4)) {
        if (std::string(id, 4) == "data") {
            std::vector<int16_t> samples(size / 2);
            in.read(reinterpret_cast<char*>(samples.data()), size);
            return samples;
        }
        // RIFF chunks are padded to an even length: a size of 5 skips 6 bytes.
        in.seekg(size + (size & 1), std::ios::cur);
    }
    // Returns empty when the file has no data chunk or cannot be read.
    return {};
}

void FFLoaderTest::SetUp()
{
    path_ = WideGetEnv(L"PATH");
    currentDir_ = WideGetCurrentDir();
    FFLoader().UnloadLibraries(AllLibraries);
}

void FFLoaderTest::TearDown()
{
    FFLoader().UnloadLibraries(AllLibraries);
    FFLoader().SetLibraryPath(L"");
    RestorePath();
    WideSetCurrentDir(currentDir_);
}

void FFLoaderTest::RestorePath() const
{
    SetEnvironmentVariableW(L"PATH", path_.c_str());
}

void FFLoaderTest::LoadFromLibav(TLibrarySet set)
{
    FFLoader().SetLibraryPath(AnsiToWide(LibavDir()));
    ASSERT_TRUE(FFLoader().LoadLibraries(set)) << FFLoader().LastErrorMessage();
}

}
