// The picture a camera of the demo shows: a plain colour of its own, its name in a dark box at the
// top and a wall clock at the bottom, plus a block that moves one step a frame, so that a viewer
// can tell the cameras apart and see that the picture is live.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace camsim {

// One 8-bit plane of a picture.
struct Plane {
    uint8_t* data;
    int linesize;
    int width;
    int height;
};

struct Look {
    int rgb = -1;       // 0xRRGGBB; below zero: the moving test pattern instead
    std::string label;  // drawn at the top, upper case; characters without a glyph show as blanks
};

// Colour of 0xRRGGBB in limited-range BT.601 YUV.
void rgbToYuv(int rgb, uint8_t& y, uint8_t& u, uint8_t& v);

// Draws frame number t of the look into a YUV 4:2:0 picture (u and v at half size); `now` is the
// wall-clock time shown (local time, HH:MM:SS).
void drawLook(const Look& look, int64_t t, std::time_t now, Plane y, Plane u, Plane v);

}  // namespace camsim
