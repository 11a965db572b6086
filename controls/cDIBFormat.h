#pragma once
// Image file formats of the DIB images: each reads a file into its Image and
// writes its Image out, and names its extensions and dialog filters. The
// formats register themselves; the registry owns them.
#include "Exceptions.h"
#include "Persistent.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TAbstractSuperDIB;
class TStream;
class TStrings;

TVM_DECLARE_EXCEPTION(EDIBFormatError, Exception);

// Told after each row of a read or write: 0..100.
using TDIBProgressEvent = std::function<void(TObject* sender, int percentage)>;

class TAbstractDIBFormat : public TObject {
public:
    std::string ClassName() const override { return "TAbstractDIBFormat"; }

    virtual std::string GetDescription() const = 0;
    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void SaveToStream(TStream& stream) = 0;
    virtual bool CanLoad() const { return true; }
    virtual bool CanSave() const { return true; }
    virtual bool IsLoadExtension(const std::string&) const { return false; }
    virtual bool IsSaveExtension(const std::string&) const { return false; }
    virtual void AddLoadFilter(TStrings&) const {}
    virtual void AddSaveFilter(TStrings&) const {}
    // The format's short name ("RSB"), the extension its files are saved
    // with (".rsb"), and the masks of the files it reads and writes
    // ("*.rsb"); empty where the format names none.
    virtual std::string ShortName() const { return {}; }
    virtual std::string DefaultExtension() const { return {}; }
    virtual std::string LoadMask() const { return {}; }
    virtual std::string SaveMask() const { return {}; }

    TAbstractSuperDIB* Image = nullptr;
    TDIBProgressEvent OnProgress;

protected:
    // Row of Rows is done.
    void Progress(int row, int rows);
    // A dialog filter of the description and Mask: "Name (*.x)|*.x".
    std::string FilterFor(const std::string& mask) const { return GetDescription() + " (" + mask + ")|" + mask; }
};

const std::vector<std::unique_ptr<TAbstractDIBFormat>>& DIBFormats();
TAbstractDIBFormat* RegisterDIBFormat(std::unique_ptr<TAbstractDIBFormat> format);
