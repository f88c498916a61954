#pragma once
// A graph's texts: drawn where they are put, never clipped, '&' as itself.
#include <string>

#include "platform/gdi/gdi.h"

namespace graph_text {

constexpr UINT kTextFlags = DT_NOCLIP | DT_NOPREFIX;

inline SIZE Measure(HDC dc, const std::string& text)
{
    RECT r{0, 0, 0, 0};
    DrawText(dc, text.c_str(), (int)text.size(), &r, DT_CALCRECT | kTextFlags);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

inline void TextAt(HDC dc, int x, int y, const std::string& text, UINT extra = 0)
{
    RECT r{x, y, x, y};
    DrawText(dc, text.c_str(), (int)text.size(), &r, kTextFlags | extra);
}

}  // namespace graph_text
