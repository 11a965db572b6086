// Movies served from memory: virtual paths, the providers between the host's
// stream and the player's callback, and the manager's monikers and files as
// the player's bindings hand them out.
#include <windows.h>
#include <urlmon.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <stdexcept>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BindingsTestSupport.h"
#include "ContentManager.h"
#include "Exceptions.h"
#include "FakeHostControl.h"
#include "Interfaced.h"
#include "OleStreams.h"
#include "SysUtils.h"
#include "Threads.h"
#include "TestSupport.h"

namespace {

using Microsoft::WRL::ComPtr;

// Every virtual path carries this segment right after "Z:\FromMemory\"; ParseVirtualPath rejects
// any path without it, and a path cut off partway through it.
const std::string Marker = "46A10F369771449587DE913EFC0A258C";

// What a download saw, in order: "start", "data <bytes> <flags>", "stop <result>".
class RecordingCallback final : public TInterfacedObject<IBindStatusCallback> {
public:
    // Each entry is one of "start", "data <size> <flags> <text read>" or "stop <result>". Sizes,
    // flags and results are written in decimal, so E_ABORT appears as a negative number.
    std::vector<std::string> Log;
    // Everything read across all pieces, joined together, so that a test can compare the whole
    // download with what was written.
    std::string Bytes;
    // When set, OnDataAvailable answers E_ABORT before reading or logging anything. The provider
    // then reports those bytes as not written.
    bool Refuse = false;
    // Called after each piece is logged.
    std::function<void()> OnData;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        return Answer(iid, object, {{IID_IBindStatusCallback, this}});
    }
    HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding*) override
    {
        Log.push_back("start");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnProgress(ULONG, ULONG, ULONG, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT result, LPCWSTR) override
    {
        Log.push_back("stop " + std::to_string(result));
        return S_OK;
    }
    // Asks for pull-mode asynchronous storage. It keeps the caller's cbSize and zeroes only that
    // many bytes, so a caller's smaller BINDINFO is never written past. The caller's size would be
    // lost if it were not saved before ZeroMemory.
    HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD* flags, BINDINFO* info) override
    {
        *flags = BINDF_ASYNCHRONOUS | BINDF_ASYNCSTORAGE | BINDF_PULLDATA;
        ULONG size = info->cbSize;
        ZeroMemory(info, size);
        info->cbSize = size;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD flags, DWORD size, FORMATETC* format, STGMEDIUM* medium) override
    {
        if (Refuse)
            return E_ABORT;
        // The host's bytes must arrive as an IStream. Any other medium would make the pstm read
        // below meaningless.
        EXPECT_EQ(format->tymed, DWORD(TYMED_ISTREAM));
        char piece[256];
        ULONG read = 0;
        std::string got;
        while (SUCCEEDED(medium->pstm->Read(piece, sizeof(piece), &read)) && read > 0) got.append(piece, read);
        Bytes += got;
        Log.push_back("data " + std::to_string(size) + " " + std::to_string(flags) + " " + got);
        // Runs after the piece is in Log and Bytes, so a hook that writes again sees this piece
        // already recorded.
        if (OnData)
            OnData();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

    // A download counts as finished only when its last entry is a stop. PumpMessages loops poll
    // this.
    bool Stopped() const { return !Log.empty() && Log.back().starts_with("stop"); }
};

ComPtr<RecordingCallback> NewCallback()
{
    return ComPtr<RecordingCallback>(new RecordingCallback);
}

void Write(TStream& stream, const std::string& text)
{
    // The size is narrowed to int32_t for WriteBuffer. When the stream takes fewer bytes, as with
    // a refusing player, the TOleStream wrapper raises EWriteError (see
    // BytesThePlayerRefusesCountAsNotWritten).
    stream.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
}

// The player's way to a URL: a moniker from its CreateURLMoniker, its
// callback registered in a bind context, bound to a stream. Threads call it
// too: it reports, never asserts.
HRESULT PlayerBinds(const std::wstring& url, IBindStatusCallback* callback, ComPtr<IStream>* stream = nullptr)
{
    // Uses Bound rather than the import, so the call takes the player's route. SystemBinds calls
    // ::CreateURLMoniker directly and serves as the comparison.
    auto createMoniker = Bound<decltype(&::CreateURLMoniker)>("CreateURLMoniker");
    ComPtr<IMoniker> moniker;
    ComPtr<IBindCtx> context;
    HRESULT result = createMoniker(nullptr, url.c_str(), &moniker);
    if (SUCCEEDED(result))
        result = CreateBindCtx(0, &context);
    if (SUCCEEDED(result))
        result = RegisterBindStatusCallback(context.Get(), callback, nullptr, 0);
    // Any failure before binding returns here, so the callback is never registered with a moniker
    // and logs nothing.
    if (FAILED(result))
        return result;
    ComPtr<IStream> object;
    // The binding's own answer is returned as is: MK_S_ASYNCHRONOUS when memory serves the path,
    // E_FAIL for a number no control holds. The stream is handed out even when it is null.
    result = moniker->BindToStorage(context.Get(), nullptr, IID_IStream, &object);
    if (stream)
        *stream = object;
    return result;
}

// The same binding made by the system alone.
HRESULT SystemBinds(const std::wstring& url, IBindStatusCallback* callback, ComPtr<IStream>* stream)
{
    ComPtr<IMoniker> moniker;
    ComPtr<IBindCtx> context;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that return
    // void.
    EXPECT_EQ(::CreateURLMoniker(nullptr, url.c_str(), &moniker), S_OK);
    EXPECT_EQ(CreateBindCtx(0, &context), S_OK);
    EXPECT_EQ(RegisterBindStatusCallback(context.Get(), callback, nullptr, 0), S_OK);
    // Unlike PlayerBinds, stream must not be null here.
    return moniker->BindToStorage(context.Get(), nullptr, IID_IStream, reinterpret_cast<void**>(stream->GetAddressOf()));
}

// Lets the system's asynchronous bindings finish.
void PumpMessages(const std::function<bool()>& done)
{
    // Polls for at most 5000 ms in 10 ms steps, about 500 rounds. Each round dispatches every
    // queued message, since asynchronous system bindings can deliver their callbacks through the
    // thread's queue. On timeout it simply returns, and the caller's later checks fail.
    for (int waited = 0; waited < 5000 && !done(); waited += 10) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        Sleep(10);
    }
}

class ContentManagerTest : public testing::Test {
protected:
    // SUCCEEDED also accepts S_FALSE, the answer when COM was already initialised on this thread.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
    void TearDown() override
    {
        // Removes control_ from the process-wide manager before the fixture is destroyed. This
        // also runs after tests that unregistered it themselves.
        ContentManager().UnregisterControl(&control_);
        CoUninitialize();
    }

    // A movie stream of the control, and the virtual path its player was told.
    std::unique_ptr<TStream> MovieStream(std::wstring& path)
    {
        // The handler keeps a reference to path inside control_. Any later load through control_
        // writes there, so callers keep path alive for the whole test.
        control_.Loaded = [&](int, const std::wstring& url) { path = url; };
        // No layer: unlike a layered load (see AMovieStreamReachesThePlayerThatBindsItsPath), the
        // only load reported is the movie's path.
        return ContentManager().CreateMovieStream(&control_, false, 0);
    }

    tvmtest::FakeHostControl control_;
};

TEST(VirtualPaths, AreNumberedOneByOneAndParseBack)
{
    // The counter is shared by the whole process, and other tests may already have advanced it.
    // Only the step of one between two calls is checked.
    std::string first = ContentManager().NewVirtualPath();
    std::string second = ContentManager().NewVirtualPath();
    int number = 0;
    std::string rest;
    ASSERT_TRUE(TContentManager::ParseVirtualPath(first, number, rest)) << first;
    // Shape: root, marker, the decimal number, then a fixed file name that comes back as rest.
    EXPECT_EQ(first, "Z:\\FromMemory\\" + Marker + "\\" + std::to_string(number) +
                         "\\E4ED7C01D28A43418DBF2CB92CC35E56.swf");
    EXPECT_EQ(rest, "E4ED7C01D28A43418DBF2CB92CC35E56.swf");
    int next = 0;
    ASSERT_TRUE(TContentManager::ParseVirtualPath(second, next, rest));
    EXPECT_EQ(next, number + 1);
}

TEST(VirtualPaths, ParseOnlyWhatHasTheMarkerAndADecimalNumber)
{
    // Rules shown by the cases: the number must be plain decimal digits that fit an int
    // (99999999999 is above 2147483647), followed by a separator. Rest is whatever follows and may
    // be empty. File URLs with forward slashes parse too, and their rest keeps its slashes.
    const std::string root = "Z:\\FromMemory\\" + Marker;
    const struct {
        std::string path;
        bool parsed;
        int number;
        const char* rest;
    } cases[] = {
        {root + "\\5\\E4ED.swf", true, 5, "E4ED.swf"},
        {"file:///Z:/FromMemory/" + Marker + "/12/sub/pic.jpg", true, 12, "sub/pic.jpg"},
        {root + "\\7\\", true, 7, ""},
        {"C:\\movies\\a.swf", false, 0, ""},
        {"file://46A10F369771449587DE913EFC0A258", false, 0, ""},
        {root, false, 0, ""},
        {root + "\\", false, 0, ""},
        {root + "\\5", false, 0, ""},
        {root + "\\\\a.swf", false, 0, ""},
        // Made-up numbers must not raise on the player's thread.
        {root + "\\five\\a.swf", false, 0, ""},
        {root + "\\5x\\a.swf", false, 0, ""},
        {root + "\\-5\\a.swf", false, 0, ""},
        {root + "\\ 5\\a.swf", false, 0, ""},
        {root + "\\99999999999\\a.swf", false, 0, ""},
    };
    // Number and rest are compared only for paths that parse; after a failed parse their values
    // are not relied on.
    for (const auto& c : cases) {
        int number = 0;
        std::string rest;
        EXPECT_EQ(TContentManager::ParseVirtualPath(c.path, number, rest), c.parsed) << c.path;
        if (c.parsed) {
            EXPECT_EQ(number, c.number) << c.path;
            EXPECT_EQ(rest, c.rest) << c.path;
        }
    }
}

TEST(VirtualPaths, AreTheSameByNumberAndName)
{
    const std::string root = "Z:\\FromMemory\\" + Marker;
    // Root and separators compare without regard to case or slash direction, while the file name
    // after the number compares case-sensitively ("a.swf" and "A.swf" differ). Paths outside the
    // root are equal only when their text is the same.
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {root + "\\3\\a.swf", "z:/frommemory/" + Marker + "/3/a.swf", true},
        {root + "\\3\\a.swf", root + "\\4\\a.swf", false},
        {root + "\\3\\a.swf", root + "\\3\\A.swf", false},
        {root + "\\3\\a.swf", "C:\\a.swf", false},
        {"C:\\a.swf", "C:\\a.swf", true},
        {"C:\\a.swf", "C:\\b.swf", false},
    };
    for (const auto& c : cases) EXPECT_EQ(TContentManager::SameVirtualPath(c.a, c.b), c.same) << c.a << " " << c.b;
}

// Steps: w = the host writes "<n>" (n counts the writes), b = the player
// binds, c = the host frees its stream, x = an exception takes the stream
// away before the host finished.
TEST(ContentProvider, HandsTheBytesOverAndEndsEveryDownload)
{
    // Expected last entry of a download cut short: "stop " followed by E_ABORT in decimal.
    const std::string aborted = "stop " + std::to_string(E_ABORT);
    const struct {
        const char* steps;
        std::vector<std::string> log;
    } cases[] = {
        {"wwcb", {"start", "data 2 5 12", "stop 0"}},
        {"bwwc", {"start", "data 1 5 1", "data 1 5 2", "stop 0"}},
        {"wbwc", {"start", "data 1 5 1", "data 1 5 2", "stop 0"}},
        // Empty movies end their downloads too.
        {"bc", {"start", "stop 0"}},
        {"cb", {"start", "stop 0"}},
        // A movie cut short never passes for a whole one.
        {"bwx", {"start", "data 1 5 1", aborted}},
        {"wxb", {"start", aborted}},
    };
    for (const auto& c : cases) {
        // The provider is the player's end. The TContentProviderStream wrapped in TOleStream is
        // the host's end, and destroying it ends the download.
        ComPtr<IContentProvider> provider = TContentProvider::Create();
        auto stream = std::make_unique<TOleStream>(TContentProviderStream::Create(provider));
        ComPtr<RecordingCallback> callback = NewCallback();
        int writes = 0;
        for (const char* step = c.steps; *step; ++step) {
            if (*step == 'w')
                Write(*stream, std::to_string(++writes));
            else if (*step == 'b')
                provider->SetCallback(callback.Get());
            else if (*step == 'c')
                stream.reset();
            else
                try {
                    // The stream is destroyed while the exception unwinds. The provider reports
                    // this as stop E_ABORT, never stop 0, even after a piece went through ("bwx").
                    auto lost = std::move(stream);
                    throw std::runtime_error("the writer failed");
                } catch (const std::runtime_error&) {
                }
        }
        EXPECT_EQ(callback->Log, c.log) << c.steps;
        // DataWritten is S_OK once any write happened, aborted cases included, and S_FALSE when
        // nothing was written.
        EXPECT_EQ(provider->DataWritten(), writes > 0 ? S_OK : S_FALSE) << c.steps;
    }
}

TEST(ContentProvider, BytesThePlayerRefusesCountAsNotWritten)
{
    ComPtr<IContentProvider> provider = TContentProvider::Create();
    ComPtr<IStream> stream = TContentProviderStream::Create(provider);
    ComPtr<RecordingCallback> callback = NewCallback();
    callback->Refuse = true;
    provider->SetCallback(callback.Get());
    // Starts at 99 so that the check below shows Write really set it to 0.
    ULONG written = 99;
    // The raw IStream::Write still returns S_OK but reports 0 bytes taken. The shortfall alone
    // tells the host the player refused.
    EXPECT_EQ(stream->Write("abc", 3, &written), S_OK);
    EXPECT_EQ(written, 0u);
    TOleStream host(stream);
    EXPECT_THROW(Write(host, "abc"), EWriteError);

    // The host's end only writes.
    char buffer[4];
    LARGE_INTEGER start = {};
    STATSTG stat;
    // Preset to a non-null pointer so the check after Clone shows that Clone clears it.
    IStream* clone = stream.Get();
    EXPECT_EQ(stream->Read(buffer, 4, nullptr), E_NOTIMPL);
    EXPECT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), E_NOTIMPL);
    EXPECT_EQ(stream->Stat(&stat, STATFLAG_NONAME), E_NOTIMPL);
    EXPECT_EQ(stream->Clone(&clone), E_NOTIMPL);
    EXPECT_EQ(clone, nullptr);
}

// The player takes a piece on one thread while the host writes the next on
// another: the player is never called under the provider's lock, the later
// piece never overtakes, and its writer learns the player's answer to it.
TEST(ContentProvider, AWriteWhileAnotherThreadDeliversWaitsForItsAnswer)
{
    for (bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "the player refuses the second piece" : "the player takes both");
        ComPtr<IContentProvider> provider = TContentProvider::Create();
        ComPtr<IStream> stream = TContentProviderStream::Create(provider);
        ComPtr<RecordingCallback> callback = NewCallback();
        provider->SetCallback(callback.Get());
        std::thread writer;
        std::atomic<bool> writerReturned = false;
        ULONG writerWrote = 99;
        // E_UNEXPECTED stays if OnData never ran, so a missing callback cannot pass as a free
        // lock.
        HRESULT lockFree = E_UNEXPECTED;
        // Runs inside the player's call for "1"; the call for "2" finds writer joinable and
        // returns at once. The 100 ms sleep lets the writer reach the provider. Calling
        // DataWritten meanwhile would hang if the player were called under the provider's lock.
        // Refuse is set before "2" is delivered, so the writer's count depends on it.
        callback->OnData = [&] {
            if (writer.joinable())
                return;
            writer = std::thread([&] {
                stream->Write("2", 1, &writerWrote);
                writerReturned = true;
            });
            // The writer has queued its piece or is about to: either way the
            // provider answers meanwhile.
            Sleep(100);
            lockFree = provider->DataWritten();
            callback->Refuse = refused;
        };
        ULONG written = 0;
        stream->Write("1", 1, &written);
        // The first Write has returned by now, so the writer either delivered "2" or is delivering
        // it. Joining waits for its answer.
        writer.join();
        EXPECT_EQ(lockFree, S_OK) << "the provider's lock was free while the player took a piece";
        EXPECT_EQ(written, 1u);
        // 1 when the player takes "2", 0 when it refuses. Either way the writer learns the answer
        // to its own piece.
        EXPECT_EQ(writerWrote, refused ? 0u : 1u) << "the writer heard the player's answer";
        EXPECT_EQ(callback->Log, refused ? (std::vector<std::string>{"start", "data 1 5 1"})
                                         : (std::vector<std::string>{"start", "data 1 5 1", "data 1 5 2"}));
    }
}

// From inside the player's own callback a write could reach the player only
// after that call returns, when its answer can no longer be told: refused.
TEST(ContentProvider, AWriteFromInsideThePlayersCallbackIsRefused)
{
    ComPtr<IContentProvider> provider = TContentProvider::Create();
    ComPtr<IStream> stream = TContentProviderStream::Create(provider);
    ComPtr<RecordingCallback> callback = NewCallback();
    provider->SetCallback(callback.Get());
    // 99 guards the nested write so it happens only once. The nested Write then sets inner to 0,
    // as a refused write.
    ULONG inner = 99;
    callback->OnData = [&] {
        if (inner == 99)
            stream->Write("2", 1, &inner);
    };
    ULONG written = 0;
    stream->Write("1", 1, &written);
    EXPECT_EQ(written, 1u);
    EXPECT_EQ(inner, 0u);
    EXPECT_EQ(callback->Log, (std::vector<std::string>{"start", "data 1 5 1"}));
}

TEST_F(ContentManagerTest, AMovieStreamReachesThePlayerThatBindsItsPath)
{
    std::vector<std::pair<int, std::wstring>> loads;
    control_.Loaded = [&](int layer, const std::wstring& url) { loads.emplace_back(layer, url); };
    // With a layer, the control is first told to load UnloadMarker into layer 3, then the movie's
    // virtual path into the same layer.
    auto stream = ContentManager().CreateMovieStream(&control_, true, 3);
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0], std::make_pair(3, std::wstring(UnloadMarker)));
    std::wstring path = loads[1].second;
    EXPECT_EQ(loads[1].first, 3);

    ComPtr<RecordingCallback> callback = NewCallback();
    // "early" is buffered until the bind and handed over as the bind's first piece. "late" goes
    // straight to the player, and reset ends the download with stop 0.
    Write(*stream, "early");
    // The answer is MK_S_ASYNCHRONOUS even though the buffered piece reaches the callback before
    // BindToStorage returns.
    EXPECT_EQ(PlayerBinds(path, callback.Get()), MK_S_ASYNCHRONOUS);
    Write(*stream, "late");
    stream.reset();
    EXPECT_EQ(callback->Log, (std::vector<std::string>{"start", "data 5 5 early", "data 4 5 late", "stop 0"}));
}

TEST_F(ContentManagerTest, AVirtualPathOfNoControlFailsAndTouchesNothing)
{
    ComPtr<RecordingCallback> callback = NewCallback();
    // The number still fits an int and so parses; it fails only because no control holds it.
    // Nothing reaches the callback.
    std::wstring path = L"Z:\\FromMemory\\" + AnsiToWide(Marker) + L"\\2147483000\\a.swf";
    EXPECT_EQ(PlayerBinds(path, callback.Get()), E_FAIL);
    EXPECT_TRUE(callback->Log.empty());
}

TEST_F(ContentManagerTest, OtherUrlsAnswerWhatTheSystemAnswers)
{
    std::string file = tvmtest::OutputDir() + "memory_plain.bin";
    tvmtest::WriteFile(file, {'p', 'l', 'a', 'i', 'n'});
    // One file that exists and one that does not. Backslashes are turned into slashes so that the
    // path reads as a file URL.
    for (std::string url : {"file:///" + file, "file:///" + tvmtest::OutputDir() + "missing.bin"}) {
        std::replace(url.begin(), url.end(), '\\', '/');
        ComPtr<RecordingCallback> ours = NewCallback();
        ComPtr<RecordingCallback> system = NewCallback();
        ComPtr<IStream> ourStream;
        ComPtr<IStream> systemStream;
        // The system binds first. Its answer, stream and bytes are what the player's route must
        // match.
        HRESULT expected = SystemBinds(AnsiToWide(url), system.Get(), &systemStream);
        EXPECT_EQ(PlayerBinds(AnsiToWide(url), ours.Get(), &ourStream), expected) << url;
        EXPECT_EQ(ourStream != nullptr, systemStream != nullptr) << url;
        PumpMessages([&] { return ours->Stopped() && system->Stopped(); });
        EXPECT_EQ(ours->Bytes, system->Bytes) << url;
    }
}

TEST_F(ContentManagerTest, ResourcesComeFromTheControlsEventsThenItsBaseFolder)
{
    std::wstring moviePath;
    auto movie = MovieStream(moviePath);
    movie.reset();
    // The movie's folder, "root\<n>\", up to and including the last backslash. Resources are named
    // relative to it.
    std::wstring folder = moviePath.substr(0, moviePath.rfind(L'\\') + 1);
    std::unique_ptr<TStream> kept;
    // The Ex handler claims only "ex/kept.bin" and takes ownership of the stream by keeping it in
    // kept. The download stays open until kept is reset, which is why the first log has no stop.
    control_.LoadExternalResourceEx = [&](const std::string& url, TStream* stream) {
        if (url != "ex/kept.bin")
            return false;
        Write(*stream, "from ex");
        kept.reset(stream);
        return true;
    };
    // Reached for "plain.bin" only after the Ex handler declined. Its stream is closed once the
    // handler returns, so stop 0 follows.
    control_.LoadExternalResource = [&](const std::string& url, TStream* stream) {
        if (url == "plain.bin")
            Write(*stream, "from event");
    };

    ComPtr<RecordingCallback> fromEx = NewCallback();
    EXPECT_EQ(PlayerBinds(folder + L"ex/kept.bin", fromEx.Get()), MK_S_ASYNCHRONOUS);
    EXPECT_EQ(fromEx->Log, (std::vector<std::string>{"start", "data 7 5 from ex"}));
    kept.reset();
    EXPECT_TRUE(fromEx->Stopped()) << "the handler's stream ends the download";

    ComPtr<RecordingCallback> fromEvent = NewCallback();
    EXPECT_EQ(PlayerBinds(folder + L"plain.bin", fromEvent.Get()), MK_S_ASYNCHRONOUS);
    EXPECT_EQ(fromEvent->Log, (std::vector<std::string>{"start", "data 10 5 from event", "stop 0"}));

    // Neither serves it: the file under the Base folder does.
    tvmtest::WriteFile(tvmtest::OutputDir() + "memory_base.bin", {'b', 'a', 's', 'e'});
    // Base has no trailing delimiter. A resource neither handler serves is read from the file of
    // that name under Base, synchronously or not.
    control_.Base = AnsiToWide(ExcludeTrailingPathDelimiter(tvmtest::OutputDir()));
    ComPtr<RecordingCallback> fromBase = NewCallback();
    HRESULT result = PlayerBinds(folder + L"memory_base.bin", fromBase.Get());
    EXPECT_TRUE(result == S_OK || result == MK_S_ASYNCHRONOUS) << std::hex << result;
    PumpMessages([&] { return fromBase->Stopped(); });
    EXPECT_EQ(fromBase->Bytes, "base");
}

TEST_F(ContentManagerTest, FilesOfAVirtualPathOpenUnderTheBaseFolder)
{
    std::wstring moviePath;
    MovieStream(moviePath).reset();
    std::string folder = WideToAnsi(moviePath.substr(0, moviePath.rfind(L'\\') + 1));
    ForceDirectories(tvmtest::OutputDir() + "memory_files");
    tvmtest::WriteFile(tvmtest::OutputDir() + "memory_files\\inner.bin", {'i', 'n'});
    control_.Base = AnsiToWide(ExcludeTrailingPathDelimiter(tvmtest::OutputDir()));
    const std::string root = "Z:\\FromMemory\\" + Marker;
    const struct {
        std::string path;
        bool opens;
    } cases[] = {
        {folder + "memory_files/inner.bin", true},
        {folder + "memory_files\\missing.bin", false},
        {root + "\\2147483000\\memory_files\\inner.bin", false},
        {root + "\\not a number\\memory_files\\inner.bin", false},
        {tvmtest::OutputDir() + "memory_files\\inner.bin", true},
    };
    // CreateFileA through Bound, the route on which virtual paths are mapped under Base.
    auto createFile = Bound<decltype(&::CreateFileA)>("CreateFileA");
    for (const auto& c : cases) {
        HANDLE file = createFile(c.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens) << c.path;
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
}

TEST_F(ContentManagerTest, AGoneControlsNumbersAndUnboundMoviesAreForgotten)
{
    std::wstring path;
    // The stream stays open and the movie is never bound, so its provider still waits when the
    // control is unregistered.
    auto stream = MovieStream(path);
    std::wstring resource = path.substr(0, path.rfind(L'\\') + 1) + L"resource.bin";
    int calls = 0;
    control_.LoadExternalResource = [&](const std::string&, TStream* served) {
        ++calls;
        Write(*served, "served");
    };
    ComPtr<RecordingCallback> before = NewCallback();
    // Served once while the control is registered. After UnregisterControl, the same path answers
    // E_FAIL without calling the handler.
    EXPECT_EQ(PlayerBinds(resource, before.Get()), MK_S_ASYNCHRONOUS);
    ContentManager().UnregisterControl(&control_);
    ComPtr<RecordingCallback> after = NewCallback();
    EXPECT_EQ(PlayerBinds(resource, after.Get()), E_FAIL);
    EXPECT_EQ(calls, 1) << "a control that is gone is never called";
    // Unregistering also drops the movie that no player took.
    EXPECT_EQ(ContentManager().TakeProvider(WideToAnsi(path)), nullptr);
}

// A player that never binds what it was told to load: each new movie in the
// same place lets the one before go, with all its bytes.
TEST_F(ContentManagerTest, AMovieNeverBoundIsForgottenWhenAnotherTakesItsPlace)
{
    std::vector<std::string> paths;
    control_.Loaded = [&](int, const std::wstring& url) {
        if (url != UnloadMarker)
            paths.push_back(WideToAnsi(url));
    };
    const struct {
        bool useLayer;
        int layer;
    } loads[] = {{false, 0}, {false, 0}, {true, 1}, {true, 2}, {true, 1}};
    for (auto load : loads) {
        auto stream = ContentManager().CreateMovieStream(&control_, load.useLayer, load.layer);
        // 1000 bytes buffered in each provider, since no player binds.
        Write(*stream, std::string(1000, 'm'));
    }
    ASSERT_EQ(paths.size(), 5u);
    const bool waiting[] = {false, true, false, true, true};
    // TakeProvider returns a provider only for a movie still waiting in its place.
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(ContentManager().TakeProvider(paths[i]) != nullptr, waiting[i]) << "load " << i;
}

// Each movie takes the place of the one before it in the same place: the
// number of a movie the player has let go of finds the control no more, and
// only the latest movie of each place is served its resources.
TEST_F(ContentManagerTest, OnlyTheLatestMovieOfEachPlaceKeepsItsNumber)
{
    std::vector<std::wstring> paths;
    control_.Loaded = [&](int, const std::wstring& url) {
        if (url != UnloadMarker)
            paths.push_back(url);
    };
    int asked = 0;
    control_.LoadExternalResource = [&](const std::string&, TStream* stream) {
        ++asked;
        Write(*stream, "served");
    };
    const struct {
        bool useLayer;
        int layer;
        bool latest;
    } loads[] = {{false, 0, false}, {true, 1, false}, {false, 0, false}, {false, 0, true}, {true, 1, true},
                 {true, 2, true}};
    for (auto load : loads)
        ContentManager().CreateMovieStream(&control_, load.useLayer, load.layer).reset();
    ASSERT_EQ(paths.size(), std::size(loads));
    for (size_t i = 0; i < paths.size(); ++i) {
        ComPtr<RecordingCallback> callback = NewCallback();
        std::wstring resource = paths[i].substr(0, paths[i].rfind(L'\\') + 1) + L"resource.bin";
        EXPECT_EQ(PlayerBinds(resource, callback.Get()), loads[i].latest ? MK_S_ASYNCHRONOUS : E_FAIL) << "load " << i;
    }
    EXPECT_EQ(asked, 3);
}

// A control that does not take its movie's path: the load raises with the
// player's reason at once, and nothing of that path stays, neither bytes
// waiting for a player nor a number to serve resources under.
TEST_F(ContentManagerTest, AMovieTheControlDoesNotTakeRaisesAndLeavesNothing)
{
    std::vector<std::wstring> paths;
    control_.Loaded = [&](int, const std::wstring& url) {
        if (url != UnloadMarker)
            paths.push_back(url);
    };
    control_.LoadExternalResource = [&](const std::string&, TStream* stream) { Write(*stream, "served"); };
    // The control refuses its movie with this code, which CreateMovieStream raises as an
    // EOleSysError.
    control_.MovieAnswer = E_OUTOFMEMORY;
    for (bool useLayer : {false, true}) {
        try {
            ContentManager().CreateMovieStream(&control_, useLayer, 2);
            ADD_FAILURE() << "no exception";
        } catch (const EOleSysError& e) {
            EXPECT_EQ(e.ErrorCode, E_OUTOFMEMORY);
            EXPECT_NE(e.Message().find("did not load the movie"), std::string::npos) << e.Message();
        }
    }
    // Loaded was still told both paths, one per try, before the refusals.
    ASSERT_EQ(paths.size(), 2u);
    for (const std::wstring& path : paths) {
        EXPECT_EQ(ContentManager().TakeProvider(WideToAnsi(path)), nullptr);
        ComPtr<RecordingCallback> callback = NewCallback();
        EXPECT_EQ(PlayerBinds(path.substr(0, path.rfind(L'\\') + 1) + L"resource.bin", callback.Get()), E_FAIL);
    }
}

// The player binds on threads of its own, but the control lives on the GUI
// thread: its Base and its events are asked there, whatever thread binds.
TEST_F(ContentManagerTest, ABindingOfAnotherThreadCallsTheControlOnTheGuiThread)
{
    std::wstring moviePath;
    MovieStream(moviePath).reset();
    std::string folder = WideToAnsi(moviePath.substr(0, moviePath.rfind(L'\\') + 1));
    std::vector<DWORD> calledOn;
    control_.LoadExternalResource = [&](const std::string&, TStream* stream) {
        calledOn.push_back(GetCurrentThreadId());
        Write(*stream, "served");
    };
    control_.Base = AnsiToWide(ExcludeTrailingPathDelimiter(tvmtest::OutputDir()));
    tvmtest::WriteFile(tvmtest::OutputDir() + "memory_thread.bin", {'t'});

    ComPtr<RecordingCallback> served = NewCallback();
    HRESULT bound = E_UNEXPECTED;
    bool opened = false;
    std::atomic<bool> done = false;
    std::thread player([&] {
        // The player thread needs COM of its own for monikers and bind contexts.
        CoInitialize(nullptr);
        bound = PlayerBinds(AnsiToWide(folder + "resource.bin"), served.Get());
        auto createFile = Bound<decltype(&::CreateFileA)>("CreateFileA");
        HANDLE file = createFile((folder + "memory_thread.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
        opened = file != INVALID_HANDLE_VALUE;
        if (opened)
            CloseHandle(file);
        CoUninitialize();
        done = true;
    });
    // The main thread is the GUI thread here. It waits through WaitServingOthers rather than a
    // join, because the control's calls are made on it while the player thread binds.
    WaitServingOthers([&] { return done.load(); });
    player.join();
    EXPECT_EQ(bound, MK_S_ASYNCHRONOUS);
    EXPECT_EQ(served->Bytes, "served");
    // Exactly one call of the event, made on this thread rather than the player's.
    EXPECT_EQ(calledOn, std::vector<DWORD>{GetCurrentThreadId()});
    EXPECT_TRUE(opened) << "the file under the Base read on the GUI thread";
}

// A handler that lets its control go (as destroying it does): the binding
// asks the control nothing more, not even its other event or its Base.
TEST_F(ContentManagerTest, AControlThatGoesInItsOwnHandlerIsNotCalledAgain)
{
    std::wstring moviePath;
    MovieStream(moviePath).reset();
    std::wstring resource = moviePath.substr(0, moviePath.rfind(L'\\') + 1) + L"resource.bin";
    bool plainAsked = false;
    // The Ex handler unregisters its control and declines. The binding must then skip the plain
    // event and Base alike, answering E_FAIL with nothing logged.
    control_.LoadExternalResourceEx = [&](const std::string&, TStream*) {
        ContentManager().UnregisterControl(&control_);
        return false;
    };
    control_.LoadExternalResource = [&](const std::string&, TStream*) { plainAsked = true; };
    ComPtr<RecordingCallback> callback = NewCallback();
    EXPECT_EQ(PlayerBinds(resource, callback.Get()), E_FAIL);
    EXPECT_FALSE(plainAsked);
    EXPECT_TRUE(callback->Log.empty());
}

// A control going away on a thread other than the GUI thread waits until
// the GUI thread's call of it is over.
TEST_F(ContentManagerTest, AControlGoingAwayElsewhereWaitsForTheCallOfIt)
{
    std::wstring moviePath;
    MovieStream(moviePath).reset();
    std::wstring resource = moviePath.substr(0, moviePath.rfind(L'\\') + 1) + L"resource.bin";
    std::atomic<bool> gone = false;
    bool goneDuringCall = true;
    std::thread other;
    control_.LoadExternalResource = [&](const std::string&, TStream* stream) {
        // Unregisters from another thread while the GUI thread is inside the handler. The 200 ms
        // sleep gives it time, and gone still false afterwards shows UnregisterControl waited for
        // the call to end.
        other = std::thread([&] {
            ContentManager().UnregisterControl(&control_);
            gone = true;
        });
        Sleep(200);
        goneDuringCall = gone;
        Write(*stream, "served");
    };
    ComPtr<RecordingCallback> callback = NewCallback();
    EXPECT_EQ(PlayerBinds(resource, callback.Get()), MK_S_ASYNCHRONOUS);
    // By now the binding has returned, so the unregistering thread can finish. TearDown's
    // UnregisterControl then finds the control already gone.
    other.join();
    EXPECT_FALSE(goneDuringCall) << "the control went while the GUI thread called it";
    EXPECT_EQ(callback->Bytes, "served");
}

// Several hosts loading and players binding at once, each on its own thread:
// every download gets its own bytes, every path its own number.
TEST(ContentManagerThreads, ServeEveryThreadItsOwnMovies)
{
    std::mutex numbersLock;
    std::set<int> numbers;
    // Returns false for a number any thread already saw, so 4 threads × 2000 loads must give 8000
    // distinct numbers.
    auto TakeNumber = [&](int number) {
        std::lock_guard<std::mutex> guard(numbersLock);
        return numbers.insert(number).second;
    };
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            CoInitialize(nullptr);
            tvmtest::FakeHostControl control;
            std::wstring path;
            control.Loaded = [&](int, const std::wstring& url) { path = url; };
            for (int i = 0; i < 2000; ++i) {
                auto stream = ContentManager().CreateMovieStream(&control, false, 0);
                int number = 0;
                std::string rest;
                if (!TContentManager::ParseVirtualPath(WideToAnsi(path), number, rest) || !TakeNumber(number))
                    ++wrong;
                // In 19 of every 20 loads the movie is taken back unbound, which must still find
                // its provider. Loads 0, 20, 40 and so on, 100 per thread, go through the player.
                if (i % 20 != 0) {
                    if (!ContentManager().TakeProvider(WideToAnsi(path)))
                        ++wrong;
                    continue;
                }
                // Text of the form "<thread>:<load>" is unique, so any piece reaching another
                // download shows up as a mismatch.
                std::string bytes = std::to_string(t) + ":" + std::to_string(i);
                ComPtr<RecordingCallback> callback = NewCallback();
                // The bind comes before the write, so the bytes arrive live and the stream's reset
                // ends the download.
                if (PlayerBinds(path, callback.Get()) != MK_S_ASYNCHRONOUS)
                    ++wrong;
                Write(*stream, bytes);
                stream.reset();
                if (callback->Bytes != bytes || !callback->Stopped())
                    ++wrong;
            }
            // Unregistered before the thread's control is destroyed, so the shared manager keeps
            // no pointer to it.
            ContentManager().UnregisterControl(&control);
            CoUninitialize();
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
}

}
