// The preview around the encoder: a picture the video-output hook could not
// convert is not previewed from the hook's bitmap of an earlier picture and
// switches off only the preview that wanted it, and
// preview windows that come and go in any order leave the application's
// message handler as they found it.
#include "FFHooks.h"
#include "FFTestSupport.h"
#include "Forms.h"
#include "Previewer.h"

#include <memory>
#include <vector>

namespace {

class FFHooksTest : public tvmtest::FFLoaderTest {
protected:
    void SetUp() override
    {
        FFLoaderTest::SetUp();
        LoadFromLibav(EncoderLibraries);
    }
};

// The application's own handler, known again by its type.
struct TCountingHandler {
    int* Calls;
    void operator()(MSG&, bool&) const { ++*Calls; }
};

}

TEST_F(FFHooksTest, PictureTheOutputHookCouldNotConvertIsNotPreviewed)
{
    TEngineHooks hooks(nullptr);
    int hooked = 0;
    std::vector<int> previewed;
    hooks.OnVideoOutputHook = [&](TCustomFFmpeg*, TBitmap*, int, int64_t, bool&, bool&) { ++hooked; };
    hooks.OnPreviewBitmap = [&](TCustomFFmpeg*, TBitmap*, int number, int64_t) { previewed.push_back(number); };
    // The window switch stays on when the bitmap event's picture fails.
    hooks.Preview = pvBitmap | pvWindow;
    hooks.PreviewInterval = -1;
    AVFrame* picture = ff::av_frame_alloc();
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = 16;
    picture->height = 16;
    ASSERT_EQ(ff::av_frame_get_buffer(picture, 0), 0);
    hooks.VideoOut(picture, 1, 0);
    // Pictures the scaler cannot read: they stay in the graphics card's memory.
    picture->format = AV_PIX_FMT_CUDA;
    hooks.VideoOut(picture, 2, 40000);
    ff::av_frame_free(&picture);
    EXPECT_EQ(hooked, 1);
    EXPECT_EQ(previewed, std::vector<int>{1});
    EXPECT_EQ(hooks.Preview.load(), pvWindow);
}

TEST_F(FFHooksTest, PreviewersGoingInAnyOrderLeaveTheMessageHandlerAsFound)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(8, 8);
    for (bool olderGoesFirst : {true, false}) {
        SCOPED_TRACE(olderGoesFirst ? "the older goes first" : "the newer goes first");
        int calls = 0;
        Application->OnMessage = TCountingHandler{&calls};
        auto older = std::make_unique<TPreviewer>();
        ASSERT_TRUE(older->Show(bitmap, 1, 0));
        auto newer = std::make_unique<TPreviewer>();
        ASSERT_TRUE(newer->Show(bitmap, 1, 0));
        (olderGoesFirst ? older : newer).reset();
        MSG message = {};
        bool handled = false;
        // What the previewer left does not handle goes to the application's handler.
        Application->OnMessage(message, handled);
        EXPECT_EQ(calls, 1);
        older.reset();
        newer.reset();
        ASSERT_NE(Application->OnMessage.target<TCountingHandler>(), nullptr);
        Application->OnMessage(message, handled);
        EXPECT_EQ(calls, 2);
    }
    Application->OnMessage = nullptr;
}
