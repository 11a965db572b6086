#include "Previewer.h"

#include "FFUtils.h"
#include "MyUtils.h"

TPreviewer::~TPreviewer()
{
    RunInMainThread([this] {
        if (!form_) return;
        // Only a handler still in place is put back: one put in place since
        // holds this one's place, which from now on only passes messages on.
        const auto* current = Application->OnMessage.target<TMessageHandler>();
        if (current && current->Link == link_) {
            // Places left behind by previewers gone before are skipped.
            TMessageEvent previous = link_->Previous;
            while (const auto* left = previous.target<TMessageHandler>()) {
                if (left->Link->Handle) break;
                TMessageEvent before = left->Link->Previous;
                previous = before;
            }
            Application->OnMessage = previous;
        }
        link_->Handle = nullptr;
        form_.reset();
    });
}

bool TPreviewer::Show(const TBitmap& bitmap, int frameNumber, int64_t time)
{
    if (closed_) return false;
    // The window paints its copy on the GUI thread whenever it likes: the
    // copy is only ever made there.
    RunInMainThread([&] {
        bitmap_.Assign(&bitmap);
        frameNumber_ = frameNumber;
        time_ = time;
        Paint();
    });
    return !closed_;
}

void TPreviewer::Paint()
{
    if (closed_) return;
    if (!form_) {
        form_.reset(TForm::CreateNew(nullptr));
        form_->SetFormStyle(fsStayOnTop);
        form_->SetBorderStyle(bsToolWindow);
        form_->SetBorderIcons(biSystemMenu);
        form_->SetPosition(poScreenCenter);
        form_->SetClientWidth(bitmap_.Width());
        form_->SetClientHeight(bitmap_.Height());
        form_->OnCloseQuery = [this](TObject*, bool&) { closed_ = true; };
        form_->OnPaint = [this](TObject*) { form_->Canvas()->Draw(0, 0, bitmap_); };
        form_->Show();
        handle_ = form_->Handle();
        link_ = std::make_shared<TMessageLink>(TMessageLink{handle_, Application->OnMessage});
        Application->OnMessage = TMessageHandler{link_};
    }
    form_->SetCaption(FormatTime(time_));
    form_->Canvas()->Draw(0, 0, bitmap_);
}

void TPreviewer::TMessageHandler::operator()(MSG& message, bool& handled) const
{
    // The window is dragged by its picture.
    if (Link->Handle && message.hwnd == Link->Handle && message.message == WM_LBUTTONDOWN) {
        ReleaseCapture();
        SendMessageW(Link->Handle, WM_NCLBUTTONDOWN, HTCAPTION, static_cast<LPARAM>(GetMessagePos()));
        handled = true;
    } else if (Link->Previous) {
        // The place stays while the handler passed to runs, even should that
        // put another handler in place of this one.
        std::shared_ptr<TMessageLink> link = Link;
        link->Previous(message, handled);
    }
}
