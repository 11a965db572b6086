/* A video-hook plug-in that inverts the top half of the rows of a bgr24
   picture, stepping from row to row by the picture record's line size. */
#include <stdint.h>

typedef struct {
    uint8_t* data[4];
    int linesize[4];
} Picture;

__declspec(dllexport) void Process(void* context, Picture* picture, int format, int width, int height, int64_t pts)
{
    (void)context, (void)format, (void)pts;
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* row = picture->data[0] + y * picture->linesize[0];
        for (int x = 0; x < width * 3; ++x) row[x] ^= 0xFF;
    }
}
