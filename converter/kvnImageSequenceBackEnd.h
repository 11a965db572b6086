#pragma once
// The image-sequence back end: the converter's own capture loop grabs frames
// at the task's frame rate (the capture's own for a task without one) and
// writes each as a numbered picture file beside the target.
#include <string>

#include "MclImageHandle.h"
#include "kvnImageSequenceWriter.h"
#include "kvnLoopFeed.h"
#include "kvnTavelomaticType.h"

class TkvnImageSequenceBackEnd {
public:
    explicit TkvnImageSequenceBackEnd(const TkvnTavelomaticSettings& settings);

    // Deletes the files an earlier run of this sequence left. False, with
    // LastState and ErrorText, for such a file that cannot be deleted.
    bool Open();
    // The run; False, with LastState and ErrorText, as soon as a frame could
    // not be made into a picture or fitted to the display aspect, or a file
    // could not be written.
    bool Run(TkvnLoopFeed& feed);
    int Written() const { return writer_.Written(); }
    // Deletes the files the run wrote.
    void RemoveWritten() { writer_.RemoveWritten(); }
    int LastState() const { return lastState_; }
    const std::string& ErrorText() const { return errorText_; }

private:
    TkvnImageSequenceWriter writer_;
    TMclImageHandle image_;
    int lastState_ = 0;
    std::string errorText_;
};
