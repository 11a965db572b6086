// A window built the program's way: a builder method inside the loading
// state, with Place, and a picture from the resources.
#include "ControlTestSupport.h"
#include "ExtCtrls.h"
#include "FormBuilder.h"
#include "Timers.h"

#include <gtest/gtest.h>

using namespace tvmtest;

namespace {

using TLog = std::vector<std::string>;

// A panel that logs its Loaded and every alignment of its children.
class TLoggedPanel : public TPanel {
public:
    explicit TLoggedPanel(TComponent* owner) : TPanel(owner) {}
    TLog* Log = nullptr;

protected:
    void Loaded() override
    {
        TPanel::Loaded();
        if (Log) Log->push_back("loaded " + Name());
    }
    void AlignControls(TControl* control, RECT& rect) override
    {
        if (Log) Log->push_back("align " + Name());
        TPanel::AlignControls(control, rect);
    }
};

// A component that makes a component of its own in its constructor, as
// composite controls do: that one is loading too and hears Loaded first.
class TComposite : public TComponent {
public:
    TComposite(TComponent* owner, TLog& log, bool withInner = true) : TComponent(owner), log_(log)
    {
        if (withInner) (new TComposite(this, log, false))->SetName("inner");
    }
    std::string ClassName() const override { return "TComposite"; }

protected:
    void Loaded() override
    {
        TComponent::Loaded();
        log_.push_back("loaded " + Name());
    }

private:
    TLog& log_;
};

// The table: a panel aligned to the top holding a button, a control
// anchored to the right edge, a picture and a composite component.
class TfrmBuilt : public TTestForm {
public:
    explicit TfrmBuilt(TLog& log) : TTestForm(nullptr), log_(log)
    {
        BeginLoading();
        BuildComponents();
        EndLoading();
    }
    std::string ClassName() const override { return "TfrmBuilt"; }

    TLoggedPanel* panTop = nullptr;
    TButton* btnApply = nullptr;
    TPanel* panRight = nullptr;
    TImage* imgLogo = nullptr;
    TTimer* tmrRepaint = nullptr;
    // What the builder saw while it placed them.
    RECT TopWhileLoading{};

protected:
    void Loaded() override
    {
        TTestForm::Loaded();
        log_.push_back("loaded form");
    }
    void AlignControls(TControl* control, RECT& rect) override
    {
        log_.push_back("align form");
        TTestForm::AlignControls(control, rect);
    }

private:
    void BuildComponents()
    {
        SetClientSize(300, 200);
        panTop = Place<TLoggedPanel>(this, this, "panTop", Bounds(10, 10, 50, 41));
        panTop->Log = &log_;
        panTop->SetAlign(alTop);
        panTop->SetBevelOuter(bvNone);
        btnApply = Place<TButton>(this, panTop, "btnApply", Bounds(8, 8, 75, 25));
        btnApply->SetAlign(alRight);
        panRight = Place<TPanel>(this, this, "panRight", Bounds(250, 100, 40, 40));
        panRight->SetAnchors(akRight | akTop);
        imgLogo = Place<TImage>(this, this, "imgLogo", Bounds(8, 60, 2, 2));
        TBitmap logo;
        logo.LoadFromResourceName(GetModuleHandleA(nullptr), "TINYPICTURE");
        imgLogo->Picture()->SetGraphic(&logo);
        tmrRepaint = NewComponent<TTimer>(this, "tmrRepaint");
        (new TComposite(this, log_))->SetName("composite");
        TopWhileLoading = panTop->BoundsRect();
        // The form grows after its children were placed: the anchored one
        // keeps the place the builder gave it.
        SetClientSize(320, 200);
    }

    TLog& log_;
};

}

TEST(FormBuilder, AlignmentWaitsForTheEndOfLoadingAndLoadedRunsOnceForEachOwnedFirst)
{
    TLog log;
    TfrmBuilt form(log);
    const RECT asPlaced = Bounds(10, 10, 50, 41);
    EXPECT_TRUE(EqualRect(&form.TopWhileLoading, &asPlaced)) << "not aligned while loading";
    // The form aligns once at the end, the panel once it has its width.
    EXPECT_EQ(log, (TLog{"loaded panTop", "loaded inner", "loaded composite", "align form", "align panTop",
                         "loaded form"}));
    EXPECT_EQ(form.panTop->BoundsRect().right, 320);
    EXPECT_EQ(form.panTop->Top(), 0);
    EXPECT_EQ(form.btnApply->Left(), 320 - 75) << "aligned in the panel's final width, not its first one";
    EXPECT_EQ(form.panRight->Left(), 250);
    for (int i = 0; i < form.ComponentCount(); ++i)
        EXPECT_FALSE(form.Components(i)->ComponentState() & csLoading) << form.Components(i)->Name();

    form.SetClientSize(360, 200);
    EXPECT_EQ(form.panRight->Left(), 290) << "anchors count from where loading left the control";
    EXPECT_EQ(form.FindComponent("btnApply"), form.btnApply);
    EXPECT_EQ(form.imgLogo->Picture()->Graphic()->Width(), 2) << "the picture came from the named resource";
}

TEST(FormBuilder, TheClientSizeSetBeforeTheWindowExistsIsTheWindowsClientSize)
{
    TTestForm form(nullptr);
    form.SetClientSize(280, 170);
    EXPECT_EQ(form.ClientWidth(), 280);
    form.HandleNeeded();
    RECT client;
    GetClientRect(form.Handle(), &client);
    EXPECT_EQ(client.right, 280);
    EXPECT_EQ(client.bottom, 170);
}
