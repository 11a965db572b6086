/*
 * Exercises the clipboard wrapper against the system clipboard: text and a registered format
 * placed together in one Open and Close bracket, a bitmap put in and read back into a picture, and
 * data that cannot be placed. The first two tests use the shared instance from Clipboard(), so
 * each put replaces what an earlier one left. The last one holds the clipboard from a second
 * thread to make a put fail, then checks that the data was freed.
 */
#include "Canvas.h"
#include "Clipbrd.h"
#include "Exceptions.h"
#include "Graphics.h"
#include "Picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

TEST(Clipboard, TextAndRegisteredFormatsGoTogetherWhileOpen)
{
    TClipboard& clipboard = *Clipboard();
    const UINT custom = TClipboard::RegisterFormat("Tavelomatic Test Data");
    ASSERT_NE(custom, 0u);
    // Registering the same name again gives the same format number.
    EXPECT_EQ(TClipboard::RegisterFormat("Tavelomatic Test Data"), custom);

    // While open, each put adds a format to the same contents instead of replacing them.
    clipboard.Open();
    clipboard.SetAsText("hello");
    // Clipboard data must be movable global memory.
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(data), "\x01\x02\x03\x04", 4);
    GlobalUnlock(data);
    // From here the handle belongs to the clipboard.
    clipboard.SetAsHandle(custom, data);
    clipboard.Close();

    EXPECT_EQ(clipboard.AsText(), "hello");
    EXPECT_TRUE(clipboard.HasFormat(custom));
    HANDLE back = clipboard.GetAsHandle(custom);
    ASSERT_NE(back, nullptr);
    // The last of the four bytes written comes back.
    EXPECT_EQ(static_cast<const char*>(GlobalLock(back))[3], '\x04');
    GlobalUnlock(back);

    // A put outside an Open and Close bracket empties the clipboard first.
    clipboard.SetAsText("again");  // a new put replaces everything
    EXPECT_FALSE(clipboard.HasFormat(custom));
    EXPECT_EQ(clipboard.AsText(), "again");
    clipboard.Clear();
    EXPECT_FALSE(clipboard.HasFormat(CF_TEXT));
    // With no text on the clipboard, AsText gives an empty string.
    EXPECT_EQ(clipboard.AsText(), "");
}

TEST(Clipboard, BitmapsRoundTripIntoPictures)
{
    TBitmap bitmap;
    bitmap.SetSize(6, 4);
    bitmap.Canvas().Brush().SetColor(clBlue);
    bitmap.Canvas().FillRect(Rect(0, 0, 6, 4));
    bitmap.Canvas().SetPixels(5, 3, clRed);
    // Assigning a bitmap places it as CF_BITMAP.
    Clipboard()->Assign(&bitmap);
    EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));

    TPicture picture;
    // Reading from the clipboard makes the picture's graphic a TBitmap with the same size and
    // pixels.
    picture.Assign(Clipboard());
    ASSERT_NE(picture.Graphic(), nullptr);
    EXPECT_EQ(picture.Graphic()->ClassName(), "TBitmap");
    EXPECT_EQ(picture.Width(), 6);
    EXPECT_EQ(picture.Bitmap().Canvas().Pixels(5, 3), clRed);
    EXPECT_EQ(picture.Bitmap().Canvas().Pixels(0, 0), clBlue);

    Clipboard()->SetAsText("no picture");
    // With only text there, no graphic can be made and the picture raises.
    EXPECT_THROW(picture.Assign(Clipboard()), EInvalidGraphic);
}

// Data handed to the clipboard is the clipboard's, also when it cannot take
// it: while another thread holds the clipboard the put fails, and the data
// goes back to the system instead of being lost to everyone.
TEST(Clipboard, DataItCannotTakeIsFreedAndTheFailureRaised)
{
    HANDLE held = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread holder([&] {
        // A message-only window gives the thread an owner to open the clipboard with.
        HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleA(nullptr),
                                      nullptr);
        OpenClipboard(window);
        SetEvent(held);
        // Holds the clipboard until the main thread has made its checks, or five seconds at most.
        WaitForSingleObject(release, 5000);
        CloseClipboard();
        DestroyWindow(window);
    });
    ASSERT_EQ(WaitForSingleObject(held, 5000), WAIT_OBJECT_0);
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, 4);
    TClipboard clipboard;
    // The put fails because the other thread has the clipboard open.
    EXPECT_THROW(clipboard.SetAsHandle(CF_TEXT, data), Exception);
    // GlobalFlags reports an invalid handle once the memory has been freed.
    EXPECT_EQ(GlobalFlags(data), UINT(GMEM_INVALID_HANDLE)) << "the data was freed";
    // Only now may the holder close the clipboard and end.
    SetEvent(release);
    holder.join();
    CloseHandle(held);
    CloseHandle(release);
}
