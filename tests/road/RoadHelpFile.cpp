/*
 * Reads files out of a compiled help file and lists the topics its contents file names.
 * FileInHelpFile enters COM, creates the help storage factory from its class id, opens the help
 * file read-only as a storage, opens the named stream in it and reads it whole. Any failing step
 * leaves its answer empty. HelpTopics derives the contents file's name from the help file's own
 * name, reads that file through FileInHelpFile and pulls each topic's title and page out of its
 * text with one regular expression.
 */
#include "RoadHelpFile.h"

#include <objbase.h>

#include <regex>

// The help storage's factory, declared as the system's headers would declare
// it if they did (its methods after StgOpenStorage are not needed here): as a
// type of this file alone, the compiler would take its methods for ones
// nothing can call.
MIDL_INTERFACE("88cc31de-27ab-11d0-9df9-00a0c922e6ec")
IITStorage : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE StgCreateDocfile(const WCHAR*, DWORD, DWORD, IStorage**) = 0;
    virtual HRESULT STDMETHODCALLTYPE StgCreateDocfileOnILockBytes(ILockBytes*, DWORD, DWORD, IStorage**) = 0;
    virtual HRESULT STDMETHODCALLTYPE StgIsStorageFile(const WCHAR*) = 0;
    virtual HRESULT STDMETHODCALLTYPE StgIsStorageILockBytes(ILockBytes*) = 0;
    virtual HRESULT STDMETHODCALLTYPE StgOpenStorage(const WCHAR*, IStorage*, DWORD, SNB, DWORD, IStorage**) = 0;
};
__CRT_UUID_DECL(IITStorage, 0x88cc31de, 0x27ab, 0x11d0, 0x9d, 0xf9, 0x00, 0xa0, 0xc9, 0x22, 0xe6, 0xec)

namespace road {

namespace {

constexpr CLSID kITStorageClass{0x5d02926a, 0x212e, 0x11d0, {0x9d, 0xf9, 0x00, 0xa0, 0xc9, 0x22, 0xe6, 0xec}};

// Releases the interface it holds when it goes out of scope; a null holder releases nothing.
template <typename Interface>
struct Releasing {
    Interface* held = nullptr;
    ~Releasing()
    {
        if (held) held->Release();
    }
};

std::wstring Wide(const std::string& text)
{
    return {text.begin(), text.end()};
}

}

tvmtest::Bytes FileInHelpFile(const std::string& helpFile, const std::string& name)
{
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    tvmtest::Bytes bytes;
    {
        // The holders live in an inner block so that all three release before CoUninitialize runs
        // below.
        Releasing<IITStorage> factory;
        Releasing<IStorage> storage;
        Releasing<IStream> stream;
        // The && chain stops at the first failing call, leaving later holders null and the answer
        // empty.
        if (SUCCEEDED(CoCreateInstance(kITStorageClass, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IITStorage),
                                       reinterpret_cast<void**>(&factory.held))) &&
            SUCCEEDED(factory.held->StgOpenStorage(Wide(helpFile).c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE,
                                                   nullptr, 0, &storage.held)) &&
            SUCCEEDED(storage.held->OpenStream(Wide(name).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                               &stream.held))) {
            uint8_t chunk[4096];
            ULONG read = 0;
            // Reading ends when Read fails or hands back no bytes, which is the stream's end.
            while (SUCCEEDED(stream.held->Read(chunk, sizeof chunk, &read)) && read > 0)
                bytes.insert(bytes.end(), chunk, chunk + read);
        }
    }
    // Only a successful CoInitializeEx, S_OK or S_FALSE alike, is balanced here; a failed one is
    // not.
    if (SUCCEEDED(com)) CoUninitialize();
    return bytes;
}

std::vector<std::pair<std::string, std::string>> HelpTopics(const std::string& helpFile)
{
    // With no backslash, npos + 1 wraps to 0 and the whole path stays: "C:\docs\Guide.chm" and
    // "Guide.chm" both give "Guide.chm".
    const std::string stem = helpFile.substr(helpFile.find_last_of('\\') + 1);
    // rfind gives npos for a name without a dot, so the whole stem is kept: "Guide.chm" gives
    // "Guide.hhc", "Guide" gives "Guide.hhc" too.
    const tvmtest::Bytes contents = FileInHelpFile(helpFile, stem.substr(0, stem.rfind('.')) + ".hhc");
    const std::string text(contents.begin(), contents.end());
    // One entry a topic: <param name="Name" value="..."><param name="Local" value="...">
    static const std::regex entry(R"re(name="Name"\s+value="([^"]*)">\s*<param\s+name="Local"\s+value="([^"]*)")re",
                                  std::regex::icase);
    std::vector<std::pair<std::string, std::string>> topics;
    // Matches come in text order, group 1 being the title and group 2 the page.
    for (std::sregex_iterator at(text.begin(), text.end(), entry), end; at != end; ++at)
        topics.emplace_back((*at)[1], (*at)[2]);
    return topics;
}

}
