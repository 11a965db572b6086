#include "cDIBFormat.h"

namespace {

std::vector<std::unique_ptr<TAbstractDIBFormat>>& Registry()
{
    static std::vector<std::unique_ptr<TAbstractDIBFormat>> formats;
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
