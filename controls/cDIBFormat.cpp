#include "cDIBFormat.h"

#include "DIBRSBFormat.h"

namespace {

// The formats of this library are there from the first look at the
// registry: nothing has to start them, and a program linking the library
// cannot leave them out.
std::vector<std::unique_ptr<TAbstractDIBFormat>>& Registry()
{
    static std::vector<std::unique_ptr<TAbstractDIBFormat>> formats = [] {
        std::vector<std::unique_ptr<TAbstractDIBFormat>> own;
        own.push_back(std::make_unique<TDIBRSBFormat>());
        return own;
    }();
    return formats;
}

}  // namespace

void TAbstractDIBFormat::Progress(int row, int rows)
{
    if (OnProgress && rows > 0) OnProgress(this, static_cast<int>((static_cast<int64_t>(row) + 1) * 100 / rows));
}

const std::vector<std::unique_ptr<TAbstractDIBFormat>>& DIBFormats()
{
    return Registry();
}

TAbstractDIBFormat* RegisterDIBFormat(std::unique_ptr<TAbstractDIBFormat> format)
{
    Registry().push_back(std::move(format));
    return Registry().back().get();
}
