/*
 * Copies a window's client area from the screen into an array of RGB pixels, answers colour
 * questions about it and writes it out as a PNG without an image library. CaptureClient fills a
 * Picture; DominantColour and CountColour scan a clipped part of it; EncodePng turns it into
 * scanlines, wraps them in a zlib stream and frames that in chunks. The pixels come from the
 * screen, so anything lying over the window is in the picture too.
 */
#include "ui/window_picture.h"

#include "base/unique_handle.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <map>

namespace vidlark::test {

namespace {

struct ScreenDc {
    HDC dc = GetDC(nullptr);
    ~ScreenDc() { ReleaseDC(nullptr, dc); }
};

struct MemoryDc {
    HDC dc;
    explicit MemoryDc(HDC like) : dc(CreateCompatibleDC(like)) {}
    ~MemoryDc() { DeleteDC(dc); }
};

// `bits` points into memory owned by the bitmap, so it must be read before this struct is
// destroyed.
struct DibSection {
    HBITMAP bitmap = nullptr;
    void* bits = nullptr;
    ~DibSection() { DeleteObject(bitmap); }
};

// The CRC-32 that PNG uses, taken a byte at a time through a table that is built on the first
// call.
uint32_t Crc32(const std::string& bytes)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> entries{};
        for (uint32_t index = 0; index < 256; ++index) {
            uint32_t value = index;
            for (int bit = 0; bit < 8; ++bit) {
                value = (value & 1) ? 0xEDB88320u ^ (value >> 1) : value >> 1;
            }
            entries[index] = value;
        }
        return entries;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

// `low` is 1 plus the sum of the bytes and `high` the sum of all values of `low`: the single byte
// 97 gives 98 and 98, packed as 0x00620062.
uint32_t Adler32(const std::string& bytes)
{
    uint32_t low = 1;
    uint32_t high = 0;
    // The bytes must be read as unsigned: a signed 0xFF would add -1 instead of 255.
    for (unsigned char byte : bytes) {
        low = (low + byte) % 65521;
        high = (high + low) % 65521;
    }
    return (high << 16) | low;
}

void AppendBigEndian(std::string& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

// The length counts the data alone, while the CRC covers the type and the data. `type` must have
// at least four characters.
void AppendChunk(std::string& out, const char* type, const std::string& data)
{
    AppendBigEndian(out, static_cast<uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    AppendBigEndian(out, Crc32(typed));
}

// A zlib stream of stored blocks (at most 65535 bytes each).
std::string StoredZlib(const std::string& raw)
{
    std::string out = "\x78\x01";
    size_t offset = 0;
    // The body runs at least once, so empty input still gets its final block. 70000 bytes give a
    // block of 65535 and a last one of 4465.
    do {
        const size_t length = std::min<size_t>(65535, raw.size() - offset);
        const bool last = offset + length == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<char>(length & 0xFF));
        out.push_back(static_cast<char>(length >> 8));
        // A stored block repeats its length with all bits inverted, and decoders check the two
        // against each other.
        out.push_back(static_cast<char>(~length & 0xFF));
        out.push_back(static_cast<char>((~length >> 8) & 0xFF));
        out.append(raw, offset, length);
        offset += length;
    } while (offset < raw.size());
    AppendBigEndian(out, Adler32(raw));
    return out;
}

// An area outside the picture comes back with its edges crossed: 120 to 150 in a picture 100 wide
// gives left 120 and right 100. The callers' loops then run zero times.
RECT Clip(const Picture& picture, RECT area)
{
    return {std::max<LONG>(area.left, 0), std::max<LONG>(area.top, 0), std::min<LONG>(area.right, picture.width),
            std::min<LONG>(area.bottom, picture.height)};
}

}  // namespace

std::string Describe(Rgb colour)
{
    return std::to_string(colour.red) + "," + std::to_string(colour.green) + "," + std::to_string(colour.blue);
}

// Returns an empty picture (width 0) when the client area has no size, the bitmap cannot be made
// or the copy fails, so callers can test the width.
Picture CaptureClient(HWND window)
{
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // The redraw happens on the other process's thread: let it finish.
    DWORD_PTR ignored = 0;
    // WM_NULL does nothing itself; a reply shows that the window's thread is handling messages
    // again. The time-out keeps a hung window from blocking the test.
    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
    Sleep(300);

    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    Picture picture;
    picture.width = client.right;
    picture.height = client.bottom;
    if (picture.width <= 0 || picture.height <= 0) {
        return {};
    }

    ScreenDc screen;
    MemoryDc memory(screen.dc);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    // With 32 bits a row needs no padding, so the copy loop below can index the pixels as one run
    // of four-byte groups. 24-bit rows would be padded to a multiple of four bytes.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    DibSection dib;
    dib.bitmap = CreateDIBSection(screen.dc, &info, DIB_RGB_COLORS, &dib.bits, nullptr, 0);
    if (dib.bitmap == nullptr) {
        return {};
    }
    const HGDIOBJ previous = SelectObject(memory.dc, dib.bitmap);
    const BOOL copied =
        BitBlt(memory.dc, 0, 0, picture.width, picture.height, screen.dc, origin.x, origin.y, SRCCOPY | CAPTUREBLT);
    // GDI may batch its calls; the bits must not be read before the copy has been carried out.
    GdiFlush();
    // `dib` is destroyed before `memory`, and a bitmap still selected into a DC cannot be deleted,
    // so it is taken out here, before either return.
    SelectObject(memory.dc, previous);
    if (!copied) {
        return {};
    }
    const auto* bits = static_cast<const uint8_t*>(dib.bits);  // B, G, R, unused
    picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
    for (size_t index = 0; index < picture.pixels.size(); ++index) {
        picture.pixels[index] = {bits[index * 4 + 2], bits[index * 4 + 1], bits[index * 4]};
    }
    return picture;
}

// Counts the pixels by colour packed as 0xRRGGBB. On a tie the smallest packed value wins, because
// the map is ordered and max_element returns the first maximum. An empty area gives black, the
// same as an area that is black.
Rgb DominantColour(const Picture& picture, RECT area)
{
    const RECT clipped = Clip(picture, area);
    std::map<uint32_t, int> counts;
    for (LONG y = clipped.top; y < clipped.bottom; ++y) {
        for (LONG x = clipped.left; x < clipped.right; ++x) {
            const Rgb colour = picture.At(x, y);
            ++counts[(uint32_t(colour.red) << 16) | (uint32_t(colour.green) << 8) | colour.blue];
        }
    }
    if (counts.empty()) {
        return {};
    }
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& left, const auto& right) { return left.second < right.second; });
    return {uint8_t(most->first >> 16), uint8_t(most->first >> 8), uint8_t(most->first)};
}

int CountColour(const Picture& picture, RECT area, Rgb colour)
{
    const RECT clipped = Clip(picture, area);
    int count = 0;
    for (LONG y = clipped.top; y < clipped.bottom; ++y) {
        for (LONG x = clipped.left; x < clipped.right; ++x) {
            count += picture.At(x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

std::string EncodePng(const Picture& picture)
{
    std::string header;
    AppendBigEndian(header, static_cast<uint32_t>(picture.width));
    AppendBigEndian(header, static_cast<uint32_t>(picture.height));
    // The explicit length is needed: the text holds zero bytes and would otherwise end after the
    // second byte.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace

    std::string raw;
    // Each row is one filter byte plus three bytes per pixel: 100 by 50 pixels take 50 * 301 =
    // 15050 bytes.
    raw.reserve(static_cast<size_t>(picture.height) * (1 + picture.width * 3));
    for (int y = 0; y < picture.height; ++y) {
        raw.push_back(0);  // filter: none
        for (int x = 0; x < picture.width; ++x) {
            const Rgb colour = picture.At(x, y);
            raw.push_back(static_cast<char>(colour.red));
            raw.push_back(static_cast<char>(colour.green));
            raw.push_back(static_cast<char>(colour.blue));
        }
    }

    std::string png = "\x89PNG\r\n\x1a\n";
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", StoredZlib(raw));
    AppendChunk(png, "IEND", "");
    return png;
}

// Binary mode matters: in text mode Windows would write every 0x0A byte as two bytes and spoil the
// PNG.
void SavePng(const Picture& picture, const std::filesystem::path& file)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << EncodePng(picture);
}

}  // namespace vidlark::test
