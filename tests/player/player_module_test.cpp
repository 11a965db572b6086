// The player module as a COM server: class factory, control object, reference
// counting, version resource, the shape of its image, and its place in the
// program's resources.
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "PlayerVersion.h"
#include "TestSupport.h"

namespace {

// The one class identifier the module's factory is expected to serve.
const CLSID PlayerClsid = {0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// An interface nothing in the module knows.
const IID UnknownIid = {0x3B1E6A52, 0x0C4D, 0x4E7A, {0x9F, 0x21, 0x5D, 0x8C, 0x77, 0x10, 0xA4, 0xE3}};

// TestsDir() and the module's file name are joined by plain concatenation, with no separator added
// here.
std::string ModulePath()
{
    return tvmtest::TestsDir() + PLAYER_MODULE_FILE;
}

// A file that cannot be opened gives an empty vector, which the resource test asserts against.
std::vector<char> FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A client site that only counts its references.
class CountingSite : public IOleClientSite {
public:
    // Starts at 1 for the test's own stack reference, so a count back at 1 means the control has
    // released every reference it took.
    LONG Refs = 1;

    // Answers only IUnknown and IOleClientSite, taking a reference on success and clearing the out
    // pointer on refusal, as COM asks of QueryInterface.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IOleClientSite)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++Refs; }
    // Never deletes, since the sites live on the test's stack and the count is only looked at.
    ULONG STDMETHODCALLTYPE Release() override { return --Refs; }
    // The other client-site methods return E_NOTIMPL; these tests exercise only reference
    // counting.
    HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }
};

// Every test loads the module afresh and frees it at the end, so the module
// is attached and detached many times in this process.
class PlayerModule : public testing::Test {
protected:
    using GetClassObjectProc = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
    using CanUnloadNowProc = HRESULT(WINAPI*)();

    // A fatal failure here makes gtest skip the test body, so no test runs against a module or an
    // export that was not found.
    void SetUp() override
    {
        module_ = LoadLibraryA(ModulePath().c_str());
        ASSERT_NE(module_, nullptr) << ModulePath();
        getClassObject_ = tvmtest::Entry<GetClassObjectProc>(module_, "DllGetClassObject");
        canUnloadNow_ = tvmtest::Entry<CanUnloadNowProc>(module_, "DllCanUnloadNow");
        ASSERT_NE(getClassObject_, nullptr);
        ASSERT_NE(canUnloadNow_, nullptr);
    }

    void TearDown() override
    {
        // module_ stays null when LoadLibraryA failed, so only a module this fixture loaded is
        // freed.
        if (module_)
            FreeLibrary(module_);
    }

    // EXPECT rather than ASSERT, because gtest's ASSERT only works in functions returning void; on
    // failure the caller gets whatever the call left in factory.
    IClassFactory* Factory()
    {
        IClassFactory* factory = nullptr;
        EXPECT_EQ(getClassObject_(PlayerClsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
        return factory;
    }

    // The factory is released right after creating the control, so the control's reference is the
    // only one the caller must give back.
    IOleObject* NewControl()
    {
        IClassFactory* factory = Factory();
        IOleObject* control = nullptr;
        EXPECT_EQ(factory->CreateInstance(nullptr, IID_IOleObject, reinterpret_cast<void**>(&control)), S_OK);
        factory->Release();
        return control;
    }

    HMODULE module_ = nullptr;
    GetClassObjectProc getClassObject_ = nullptr;
    CanUnloadNowProc canUnloadNow_ = nullptr;
};

TEST_F(PlayerModule, ClassObjectIsOnlyThePlayersFactory)
{
    IClassFactory* factory = Factory();
    ASSERT_NE(factory, nullptr);
    factory->Release();

    // The out pointer is made non-null first, so the check below shows the module writes nullptr
    // on failure rather than leaving it untouched.
    void* object = this;
    // A class identifier other than PlayerClsid has to be refused with CLASS_E_CLASSNOTAVAILABLE.
    EXPECT_EQ(getClassObject_(GUID_NULL, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    object = this;
    EXPECT_EQ(getClassObject_(PlayerClsid, UnknownIid, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
}

TEST_F(PlayerModule, FactoryCreatesControlsWithoutAggregation)
{
    IClassFactory* factory = Factory();
    IOleObject* control = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IOleObject, reinterpret_cast<void**>(&control)), S_OK);
    ASSERT_NE(control, nullptr);
    control->Release();

    CountingSite outer;
    void* object = this;
    // Passing an outer unknown asks for aggregation, which the factory has to refuse.
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    object = this;
    EXPECT_EQ(factory->CreateInstance(nullptr, UnknownIid, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    factory->Release();
    // Still 1: the factory kept no reference to the outer object it refused.
    EXPECT_EQ(outer.Refs, 1);
}

TEST_F(PlayerModule, InterfacesShareOneIdentityAndOneCount)
{
    IOleObject* control = NewControl();
    IUnknown* identity = nullptr;
    ASSERT_EQ(control->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    IOleObject* again = nullptr;
    ASSERT_EQ(identity->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&again)), S_OK);
    // The IOleObject pointer is the same whether it is obtained from the control or from its
    // IUnknown.
    EXPECT_EQ(again, control);
    IUnknown* identityAgain = nullptr;
    ASSERT_EQ(again->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identityAgain)), S_OK);
    EXPECT_EQ(identityAgain, identity);

    // Four references are out; the count is shared by every interface.
    EXPECT_EQ(control->AddRef(), 5u);
    // Release returns the new count: control, identity, again and identityAgain make 4, AddRef
    // takes it to 5, and this Release brings it back to 4.
    EXPECT_EQ(identity->Release(), 4u);
    identityAgain->Release();
    again->Release();
    identity->Release();
    // The three Releases above take 4 down to 1, so this last one reaches 0 and frees the control.
    EXPECT_EQ(control->Release(), 0u);
}

TEST_F(PlayerModule, ObjectsAndLocksKeepTheModuleUntilReleased)
{
    // DllCanUnloadNow gives S_OK while no object or lock is out and S_FALSE otherwise.
    EXPECT_EQ(canUnloadNow_(), S_OK);
    IClassFactory* factory = Factory();
    IOleObject* control = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IOleObject, reinterpret_cast<void**>(&control)), S_OK);
    // Releasing the factory alone does not allow unloading while the control it made lives.
    factory->Release();
    EXPECT_EQ(canUnloadNow_(), S_FALSE);
    control->Release();
    EXPECT_EQ(canUnloadNow_(), S_OK);

    // A lock taken through one factory object and undone through another shows the lock count
    // belongs to the module, not to a factory.
    factory = Factory();
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory->Release();
    EXPECT_EQ(canUnloadNow_(), S_FALSE);
    factory = Factory();
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    factory->Release();
    EXPECT_EQ(canUnloadNow_(), S_OK);
}

TEST_F(PlayerModule, ExtentIsASensibleHimetricSizeAndCanBeSet)
{
    IOleObject* control = NewControl();
    SIZEL extent = {};
    ASSERT_EQ(control->GetExtent(DVASPECT_CONTENT, &extent), S_OK);
    // Between 1 cm and 1 m on each side.
    EXPECT_GE(extent.cx, 1000);
    EXPECT_LE(extent.cx, 100000);
    EXPECT_GE(extent.cy, 1000);
    EXPECT_LE(extent.cy, 100000);

    // Himetric units are hundredths of a millimetre, so this asks for about 169.33 mm by 127 mm.
    SIZEL wanted = {16933, 12700};
    EXPECT_EQ(control->SetExtent(DVASPECT_CONTENT, &wanted), S_OK);
    ASSERT_EQ(control->GetExtent(DVASPECT_CONTENT, &extent), S_OK);
    EXPECT_EQ(extent.cx, wanted.cx);
    EXPECT_EQ(extent.cy, wanted.cy);

    // Only DVASPECT_CONTENT has an extent; the icon aspect may fail with any error code.
    EXPECT_NE(control->GetExtent(DVASPECT_ICON, &extent), S_OK);
    control->Release();
}

TEST_F(PlayerModule, ClientSiteIsHeldWithAReference)
{
    CountingSite first;
    CountingSite second;
    IOleObject* control = NewControl();

    IOleClientSite* site = &first;
    EXPECT_EQ(control->GetClientSite(&site), S_OK);
    // With no site set, GetClientSite succeeds and overwrites the non-null value given it with
    // nullptr.
    EXPECT_EQ(site, nullptr);

    ASSERT_EQ(control->SetClientSite(&first), S_OK);
    // 2 is the test's own reference plus the one the control keeps.
    EXPECT_EQ(first.Refs, 2);
    ASSERT_EQ(control->GetClientSite(&site), S_OK);
    EXPECT_EQ(site, &first);
    // GetClientSite hands out a pointer with its own reference, released just below.
    EXPECT_EQ(first.Refs, 3);
    site->Release();

    ASSERT_EQ(control->SetClientSite(&second), S_OK);
    // Replacing the site releases the old one and takes a reference on the new.
    EXPECT_EQ(first.Refs, 1);
    EXPECT_EQ(second.Refs, 2);
    ASSERT_EQ(control->SetClientSite(nullptr), S_OK);
    EXPECT_EQ(second.Refs, 1);

    // A control freed while it holds a site lets go of it.
    ASSERT_EQ(control->SetClientSite(&first), S_OK);
    control->Release();
    EXPECT_EQ(first.Refs, 1);
}

TEST_F(PlayerModule, VersionResourceGivesTheReportedVersion)
{
    // Type 16 is RT_VERSION; the version block has to be found under id 1 in US English.
    EXPECT_NE(FindResourceExA(module_, MAKEINTRESOURCEA(16), MAKEINTRESOURCEA(1), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)),
              nullptr);

    std::string path = ModulePath();
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), nullptr);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    // The root query "\\" returns the fixed part of the version block.
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedSize));
    ASSERT_GE(fixedSize, sizeof(VS_FIXEDFILEINFO));

    // MAKELONG puts its second argument in the high word: major above minor in the MS word, build
    // above revision in the LS word.
    EXPECT_EQ(HIWORD(fixed->dwProductVersionMS), 11);
    EXPECT_EQ(fixed->dwProductVersionMS, DWORD(MAKELONG(PLAYER_VERSION_MINOR, PLAYER_VERSION_MAJOR)));
    EXPECT_EQ(fixed->dwProductVersionLS, DWORD(MAKELONG(PLAYER_VERSION_REVISION, PLAYER_VERSION_BUILD)));
    // PlayerFlashVersion() has to report the same major number in bits 16 to 23.
    EXPECT_EQ((PlayerFlashVersion() >> 16) & 0xFF, 11);
}

struct Import {
    std::string Library;
    std::string Function;  // empty when imported by ordinal
};

// Walks the loaded image: e_lfanew leads to the NT headers, the import directory to descriptors
// ending at one with Name 0, and each descriptor's OriginalFirstThunk to a name table ending at a
// zero entry. The name table is read because FirstThunk holds bound addresses once the image is
// loaded.
std::vector<Import> Imports(HMODULE module)
{
    auto* base = reinterpret_cast<const BYTE*>(module);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::vector<Import> found;
    // No import directory gives an empty list, which ImageSuitsAPrivateLoader reports as a
    // failure.
    if (imports.Size == 0)
        return found;
    for (auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         descriptor->Name != 0; ++descriptor) {
        std::string library = reinterpret_cast<const char*>(base + descriptor->Name);
        // A descriptor without a name table is reported and skipped, as its imported names cannot
        // be read back from the bound addresses.
        EXPECT_NE(descriptor->OriginalFirstThunk, 0u) << library;
        if (descriptor->OriginalFirstThunk == 0)
            continue;
        for (auto* thunk = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + descriptor->OriginalFirstThunk);
             thunk->u1.AddressOfData != 0; ++thunk) {
            // With the ordinal bit clear, AddressOfData is the offset of an IMAGE_IMPORT_BY_NAME
            // entry that holds the function's name.
            bool byOrdinal = IMAGE_SNAP_BY_ORDINAL(thunk->u1.Ordinal);
            found.push_back({library, byOrdinal ? std::string() : std::string(reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(
                                                                      base + thunk->u1.AddressOfData)->Name)});
        }
    }
    return found;
}

// The program maps the image itself: it relocates it, binds imports by name
// from libraries it loads by name, and knows nothing of delayed imports.
TEST_F(PlayerModule, ImageSuitsAPrivateLoader)
{
    auto* base = reinterpret_cast<const BYTE*>(module_);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY* directories = nt->OptionalHeader.DataDirectory;
    // Relocations have to be present so the image can be mapped at any base, and no delayed
    // imports may be present.
    EXPECT_GT(directories[IMAGE_DIRECTORY_ENTRY_BASERELOC].Size, 0u);
    EXPECT_EQ(directories[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT].Size, 0u);

    char systemDir[MAX_PATH];
    GetSystemDirectoryA(systemDir, MAX_PATH);
    std::vector<Import> imports = Imports(module_);
    EXPECT_FALSE(imports.empty());
    for (const Import& import : imports) {
        // Each imported library has to exist under its plain name in the system directory.
        EXPECT_NE(GetFileAttributesA((std::string(systemDir) + "\\" + import.Library).c_str()), INVALID_FILE_ATTRIBUTES)
            << import.Library << " is not a system library";
        EXPECT_FALSE(import.Function.empty()) << import.Library << " imported by ordinal";
    }
}

// The program intercepts only the imports it binds, by name: a sibling of a
// bound function would reach the system behind the program's back.
TEST_F(PlayerModule, ImportsNoSiblingOfABoundFunction)
{
    const std::set<std::string> siblings = {
        "RegisterClassExW", "RegisterClassA", "RegisterClassW", "CreateWindowExW", "LoadCursorW",
        "LoadCursorFromFileA", "LoadCursorFromFileW", "LoadMenuW", "LoadMenuIndirectA", "LoadMenuIndirectW",
        "CreateFileW", "CreateFile2", "OpenFile", "CreateURLMonikerEx", "CreateURLMonikerEx2",
        "QueryPerformanceCounter", "timeGetSystemTime"};
    // An ordinal import has an empty Function, which is not in the set and passes here;
    // ImageSuitsAPrivateLoader reports those.
    for (const Import& import : Imports(module_))
        EXPECT_EQ(siblings.count(import.Function), 0u) << import.Library << "!" << import.Function;
}

TEST(PlayerInProgram, ProgramCarriesTheModuleInItsResources)
{
    std::string program = tvmtest::BinDir() + "tvmpro.exe";
    // Loaded as a data file, so its resources can be read without running its code or loading its
    // imports.
    HMODULE image = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(image, nullptr) << program;
    HRSRC resource = FindResourceA(image, "PLAYERMODULE", "BIN");
    ASSERT_NE(resource, nullptr);
    auto* data = static_cast<const char*>(LockResource(LoadResource(image, resource)));
    // Copied before FreeLibrary, since data points into the mapping that FreeLibrary removes.
    std::vector<char> stored(data, data + SizeofResource(image, resource));
    FreeLibrary(image);

    std::vector<char> built = FileBytes(ModulePath());
    ASSERT_FALSE(built.empty());
    // The stored resource has to match the module file these tests load byte for byte.
    EXPECT_TRUE(stored == built) << "stored " << stored.size() << " bytes, built " << built.size();
}

}
