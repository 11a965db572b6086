#pragma once
// Owner-drawn tabs of the program's page controls: the tab filled with the
// colour around the pages, image 0 of Images for the active tab or image 1
// for the others keyed by its top-left pixel, and the tab's anti-aliased
// label drawn beside it.
#include "ComCtrls.h"
#include "ImageList.h"
#include "SmoothCtrls.h"

// LabelGap: the space between the image and the label.
void DrawPictureTab(TPageControl& control, const TRect& rect, TColor back, TCustomImageList& images, bool active,
                    TSmoothLabel& label, int labelGap);

// The system sizes tabs by their captions alone: Extra pixels more on either
// side of each caption make room for the picture beside the label.
void PadPictureTabs(TPageControl& control, int extra);
