#pragma once
// Reading back what a bitmap or a written file holds.

#include <windows.h>

#include <string>
#include <vector>

namespace glintmark::windows::testing {

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> colours; // top row first

    COLORREF at(int x, int y) const { return colours[static_cast<std::size_t>(y) * width + x]; }
};

Pixels pixelsOf(HBITMAP bitmap);
std::string fileBytes(const std::wstring& path);
std::vector<std::wstring> filesIn(const std::wstring& folder);
// A new empty folder under the system's temporary folder.
std::wstring newFolder();
void removeFolder(const std::wstring& folder);
// Close enough to a colour (a lossy encoder or a scaler may move it a little).
bool closeTo(COLORREF colour, COLORREF wanted, int tolerance = 40);

} // namespace glintmark::windows::testing
