#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vidlark::test {

struct Rgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};
std::string Describe(Rgb colour);

// A colour the program paints with, as the pictures hold it.
constexpr Rgb RgbOf(COLORREF colour)
{
    return {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
}

// A window's client area as it is on the screen, 8 bits per channel.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // rows top to bottom

    Rgb At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Repaints the window and its children, then copies its client area from the
// screen. Empty when the window cannot be read.
Picture CaptureClient(HWND window);

// The colour covering most pixels of the area (client coordinates, clipped to
// the picture): the fill of a control whatever text is drawn on it.
Rgb DominantColour(const Picture& picture, RECT area);

// How many pixels of the area have exactly this colour.
int CountColour(const Picture& picture, RECT area, Rgb colour);

// An 8-bit RGB PNG with stored (uncompressed) deflate blocks.
std::string EncodePng(const Picture& picture);
void SavePng(const Picture& picture, const std::filesystem::path& file);

}  // namespace vidlark::test
