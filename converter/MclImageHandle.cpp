#include "MclImageHandle.h"

#include "SysUtils.h"

bool TMclImageHandle::TakeFrame(TBitmap& frame, std::string& error)
{
    // The library reads the bitmap's bits, which no device context may hold.
    frame.FreeContext();
    const int32_t result = MclDIBToImg(*this, frame.Handle());
    if (result == MCL_OK) return true;
    error = Format("A %dx%d frame could not be made into a picture of the media library (error %d)", frame.Width(),
                   frame.Height(), result);
    return false;
}
