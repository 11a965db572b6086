#pragma once
// Media-library images and text renderers, freed with their owners.
#include <string>

#include "Graphics.h"
#include "MclApi.h"

template <typename Handle, auto Create, auto Free>
class TMclHandle {
public:
    TMclHandle() : handle_(Create()) {}
    ~TMclHandle() { Free(handle_); }
    TMclHandle(const TMclHandle&) = delete;
    TMclHandle& operator=(const TMclHandle&) = delete;
    operator Handle() const { return handle_; }

private:
    Handle handle_;
};

using TMclTextHandle = TMclHandle<MclText, MclTextCreate, MclTextFree>;

class TMclImageHandle : public TMclHandle<MclImage, MclImgCreate, MclImgFree> {
public:
    // The picture of Frame; False, with Error, when the library could not
    // take it. The image then still holds the picture before, which must not
    // be written in the frame's place.
    bool TakeFrame(TBitmap& frame, std::string& error);
};
