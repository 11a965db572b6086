#pragma once
// A media-library image that is freed with its owner.
#include <string>

#include "Graphics.h"
#include "MclApi.h"

class TMclImageHandle {
public:
    TMclImageHandle() : image_(MclImgCreate()) {}
    ~TMclImageHandle() { MclImgFree(image_); }
    TMclImageHandle(const TMclImageHandle&) = delete;
    TMclImageHandle& operator=(const TMclImageHandle&) = delete;
    operator MclImage() const { return image_; }

    // The picture of Frame; False, with Error, when the library could not
    // take it. The image then still holds the picture before, which must not
    // be written in the frame's place.
    bool TakeFrame(TBitmap& frame, std::string& error);

private:
    MclImage image_;
};
