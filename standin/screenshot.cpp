// Has a window paint itself, children and frame, and writes its pixels as an 8-bit RGB PNG.
#include "screenshot.h"

#include <zlib.h>

#include <string>
#include <vector>

namespace {

// Most significant byte first, as PNG requires: 640 gives 00 00 02 80.
void PutBigEndian(std::string& out, DWORD value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out += char((value >> shift) & 0xFF);
}

void PutChunk(std::string& out, const char* type, const std::string& data)
{
    // The length counts the data only, while the CRC covers the four type bytes and the data.
    PutBigEndian(out, DWORD(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    PutBigEndian(out, DWORD(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

}  // namespace

bool SaveWindowPng(HWND window, const std::wstring& path)
{
    RECT rect;
    GetWindowRect(window, &rect);
    // The window rectangle includes the frame, matching GetWindowDC's origin at the window's outer
    // corner.
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return false;

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // 32-bit top-down rows need no padding, so pixel (x, y) sits at (y * width + x) * 4 in bits.
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    // Painted now, children and frame, and read from the window's own pixels rather than from the
    // screen, which may not show yet what the controls were just set to.
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    HDC source = GetWindowDC(window);
    const bool copied = BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY) != FALSE;
    ReleaseDC(window, source);
    // Ensures the blit has reached the DIB's memory before its pixels are read.
    GdiFlush();

    std::string rows;
    const BYTE* pixels = static_cast<const BYTE*>(bits);
    for (int y = 0; y < height && copied; ++y) {
        // Each PNG row starts with its filter byte, then the pixels reordered from BGRA to RGB,
        // dropping alpha: a row 3 wide takes 10 bytes.
        rows += '\0';  // no filter
        for (int x = 0; x < width; ++x) {
            const BYTE* bgra = pixels + (size_t(y) * width + x) * 4;
            rows += char(bgra[2]);
            rows += char(bgra[1]);
            rows += char(bgra[0]);
        }
    }
    // Released before the check on copied, so neither outcome leaks the bitmap or the DCs.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (!copied) return false;

    std::string header;
    PutBigEndian(header, DWORD(width));
    PutBigEndian(header, DWORD(height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
    // compressBound gives the worst-case size, so one compress2 at level 9 suffices. Its zlib
    // stream is what IDAT holds, trimmed to the real size afterwards.
    uLongf packedSize = compressBound(uLong(rows.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedSize,
                  reinterpret_cast<const Bytef*>(rows.data()), uLong(rows.size()), 9) != Z_OK) {
        return false;
    }
    packed.resize(packedSize);

    // Signature, then IHDR, IDAT and IEND in the order PNG requires.
    std::string png("\x89PNG\r\n\x1a\n", 8);
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", "");

    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok =
        WriteFile(file, png.data(), DWORD(png.size()), &written, nullptr) && written == png.size();
    // A failed close fails the save too; a partly written file may be left behind.
    return CloseHandle(file) && ok;
}
