/*
 * Implements the converter control: it caches the system folders, lays out a logo image and an
 * inner panel, and forwards the conversion events to their handlers along with the task item and
 * the current context. The run flags live in ConverterFlags(), which the constructor and
 * destructor both reset. The destructor detaches any context still running before it clears those
 * flags.
 */
#include "kvnTavelomatic.h"

#include "SysUtils.h"
#include "kvnTools.h"

TkvnTavelomatic::TkvnTavelomatic(TComponent* owner) : TCustomControl(owner)
{
    windowsFolder_ = GetWindowsFolder();
    systemFolder_ = GetSystemFolder();
    tempFolder_ = GetTempFolder();
    // ExtractFilePath keeps the trailing delimiter, which ProgramFolder promises.
    programFolder_ = ExtractFilePath(ParamStr(0));
    taskItem_ = std::make_unique<TkvnTavelomaticTaskItem>();
    logoImage_ = new TImage(this);
    logoImage_->SetParent(this);
    logoImage_->SetTransparent(true);
    logoImage_->SetAutoSize(true);
    logoImage_->SetBounds(0, 0, logoImage_->Width(), logoImage_->Height());
    innerPanel_ = new TCustomControl(this);
    innerPanel_->SetParent(this);
    innerPanel_->SetEnabled(true);
    innerPanel_->SetVisible(true);
    // Gives the control a size before the panel is stretched over it.
    SetBounds(Left(), Top(), 100, 100);
    innerPanel_->SetBounds(0, 0, Width(), Height());
    ConverterFlags().Running = false;
    ConverterFlags().Paused = false;
    ConverterFlags().SavingPaused = false;
}

TkvnTavelomatic::~TkvnTavelomatic()
{
    // The run may still be pumping messages. Detaching lets it stop and free its own controls.
    if (CurrentContext) DetachContext(CurrentContext);
    ConverterFlags().Running = false;
    ConverterFlags().Paused = false;
    ConverterFlags().SavingPaused = false;
    try {
        // Wrapped in a try so that a failure freeing the task cannot escape the destructor.
        taskItem_.reset();
    } catch (...) {
    }
}

void TkvnTavelomatic::SetIsPreview(bool value)
{
    isPreview_ = value;
    ApplyLayout();
}

void TkvnTavelomatic::SetLogoFile(const std::string& fileName)
{
    logoFile_ = fileName;
    logoImage_->Picture()->LoadFromFile(fileName);
}

void TkvnTavelomatic::ApplyLayout()
{
    // SetBounds below can fire Resize, which calls back here; the flag breaks that loop.
    if (laying_) return;
    laying_ = true;
    if (isPreview_) {
        innerPanel_->SetBounds(0, 0, Width(), Height());
    } else {
        SetBounds(Left(), Top(), logoImage_->Width(), logoImage_->Height());
        // Moves the panel just past the control's bottom-right corner, out of view, keeping its
        // own size.
        innerPanel_->SetBounds(Width() + 1, Height() + 1, innerPanel_->Width(), innerPanel_->Height());
    }
    laying_ = false;
}

void TkvnTavelomatic::Resize()
{
    // Skips calls made before the constructor has created the panel.
    if (laying_ || !innerPanel_) return;
    ApplyLayout();
    if (isPreview_) TCustomControl::Resize();
}

void TkvnTavelomatic::ConvertingBegin(int state)
{
    // CurrentContext is null between conversions, and the handler is given it unchanged.
    if (OnConvertingBegin) OnConvertingBegin(this, taskItem_.get(), CurrentContext, state);
}

void TkvnTavelomatic::ConvertingProgress(int state)
{
    if (OnConvertingProgress) OnConvertingProgress(this, taskItem_.get(), CurrentContext, state);
}

void TkvnTavelomatic::ConvertingEnd(int state)
{
    if (OnConvertingEnd) OnConvertingEnd(this, taskItem_.get(), CurrentContext, state);
}
