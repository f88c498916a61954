// The text model: bytes, format runs, the line index.
#include "platform/controls/rich_text.h"

#include <algorithm>
#include <cstring>

// Only the properties the mask names change; everything else in f is kept.
void ApplyCharFormat(CCharFormat& f, const CHARFORMAT& cf)
{
    // Only the effect bits the mask names are replaced; the others keep their value. For example,
    // mask CFM_BOLD with dwEffects 0 clears bold and leaves italic as it was.
    const DWORD effectBits = cf.dwMask & (CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED);
    f.effects = (f.effects & ~effectBits) | (cf.dwEffects & effectBits);
    // Out-of-range sizes are pulled into range, so a yHeight of 0 becomes 1 twip.
    if (cf.dwMask & CFM_SIZE) f.height = std::clamp<LONG>(cf.yHeight, 1, 32767);
    if (cf.dwMask & CFM_OFFSET) f.offset = std::clamp<LONG>(cf.yOffset, -32767, 32767);
    // Under CFM_COLOR the automatic-colour flag comes from dwEffects. An automatic colour stores
    // 0, so two automatic colours compare equal in Intern whatever crTextColor held.
    if (cf.dwMask & CFM_COLOR) {
        f.autoColor = (cf.dwEffects & CFE_AUTOCOLOR) != 0;
        f.color = f.autoColor ? 0 : (cf.crTextColor & 0xFFFFFF);
    }
    // An empty face name leaves the face unchanged, and at most 31 bytes of the name are taken.
    if ((cf.dwMask & CFM_FACE) && cf.szFaceName[0]) f.face.assign(cf.szFaceName, strnlen(cf.szFaceName, 31));
}

CHARFORMAT ToCharFormat(const CCharFormat& f)
{
    CHARFORMAT cf{};
    cf.cbSize = sizeof cf;
    // Every property is named in the mask, so CommonFormat only has to clear the ones that differ.
    cf.dwMask = CFM_ALL;
    cf.dwEffects = f.effects | (f.autoColor ? CFE_AUTOCOLOR : 0);
    cf.yHeight = f.height;
    cf.yOffset = f.offset;
    cf.crTextColor = f.color;
    cf.bCharSet = 1;
    // The face is cut short if it does not fit szFaceName.
    snprintf(cf.szFaceName, sizeof cf.szFaceName, "%s", f.face.c_str());
    return cf;
}

CRichText::CRichText()
{
    // Sets up the invariants. Format 0 is the default CCharFormat, one run in it starts at 0
    // (counted through InsertRuns), and one line starts at 0.
    m_formats.push_back(CCharFormat{});
    const Run first{0, 0};
    InsertRuns(0, &first, &first + 1);
    m_lineStart.push_back(0);
}

void CRichText::Use(int format, int delta)
{
    // The count table grows when a new index is seen. m_usedVersion changes only when a count
    // crosses between zero and above zero (0 to 1 or 1 to 0), not for 2 to 3.
    if ((size_t)format >= m_useCount.size()) m_useCount.resize((size_t)format + 1, 0);
    int& n = m_useCount[(size_t)format];
    const bool was = n > 0;
    n += delta;
    if (was != (n > 0)) ++m_usedVersion;
}

void CRichText::InsertRuns(size_t at, const Run* first, const Run* last)
{
    for (const Run* r = first; r != last; ++r) Use(r->format, 1);
    m_runs.insert(m_runs.begin() + (ptrdiff_t)at, first, last);
}

void CRichText::EraseRuns(size_t first, size_t last)
{
    for (size_t k = first; k < last; ++k) Use(m_runs[k].format, -1);
    m_runs.erase(m_runs.begin() + (ptrdiff_t)first, m_runs.begin() + (ptrdiff_t)last);
}

std::vector<int> CRichText::UsedFormats() const
{
    std::vector<int> out;
    for (size_t i = 0; i < m_useCount.size(); ++i)
        if (m_useCount[i] > 0) out.push_back((int)i);
    return out;
}

int CRichText::Intern(const CCharFormat& f)
{
    // The last few formats are the likely ones (appends in a few styles).
    for (size_t i = m_formats.size(); i-- > 0;)
        if (m_formats[i] == f) return (int)i;
    // A new format is appended, so an index handed out earlier keeps meaning the same format.
    m_formats.push_back(f);
    return (int)m_formats.size() - 1;
}

int CRichText::FormatIndexAt(int pos) const
{
    // Finds the last run that starts at or before pos. A pos below 0 falls to the first run, and a
    // pos at or past the end falls to the last run.
    auto it = std::upper_bound(m_runs.begin(), m_runs.end(), pos,
                               [](int p, const Run& r) { return p < r.start; });
    return (it == m_runs.begin() ? m_runs.front() : *(it - 1)).format;
}

void CRichText::SplitAt(int pos)
{
    // There is nothing to split at either end. Inside the text, the run before it exists because
    // m_runs[0].start is 0.
    if (pos <= 0 || pos >= Length()) return;
    auto it = std::upper_bound(m_runs.begin(), m_runs.end(), pos,
                               [](int p, const Run& r) { return p < r.start; });
    const Run& before = *(it - 1);
    if (before.start == pos) return;
    // The run holding pos is cut in two, with both halves in the same format, unless a run already
    // starts at pos.
    const Run split{pos, before.format};
    InsertRuns((size_t)(it - m_runs.begin()), &split, &split + 1);
}

void CRichText::MergeAround(size_t i)
{
    // Looks only at runs i-1 to i+1. The bounds start at 1 because run 0 has no left neighbour.
    // The loop walks downwards, so an erase does not shift indices still to be checked.
    size_t lo = i > 1 ? i - 1 : 1, hi = std::min(i + 2, m_runs.size());
    for (size_t k = hi; k-- > lo;) {
        if (k < m_runs.size() && k > 0 &&
            (m_runs[k].format == m_runs[k - 1].format || m_runs[k].start == m_runs[k - 1].start))
            EraseRuns(k, k + 1);
    }
    // A run that starts at the end is empty (unless it is the only one).
    while (m_runs.size() > 1 && m_runs.back().start >= Length()) EraseRuns(m_runs.size() - 1, m_runs.size());
    // Restores the invariant that the first run starts at 0.
    m_runs[0].start = 0;
}

void CRichText::Replace(int a, int b, std::string_view s, int format)
{
    ++m_version;
    // The unclamped start, floored at 0, is what the layout is told to redo from.
    m_changedFrom = std::min(m_changedFrom, std::max(a, 0));
    const int len = Length();
    a = std::clamp(a, 0, len);
    b = std::clamp(b, a, len);
    const int delta = (int)s.size() - (b - a);
    // Runs.
    SplitAt(a);
    SplitAt(b);
    auto first = std::lower_bound(m_runs.begin(), m_runs.end(), a, [](const Run& r, int p) { return r.start < p; });
    auto last = std::lower_bound(first, m_runs.end(), b, [](const Run& r, int p) { return r.start < p; });
    size_t at = (size_t)(first - m_runs.begin());
    EraseRuns(at, (size_t)(last - m_runs.begin()));
    // Runs after the span shift by delta. Replacing 2 bytes with 3 moves them one byte to the
    // right.
    for (size_t k = at; k < m_runs.size(); ++k) m_runs[k].start += delta;
    // Lines: starts in (a, b] go, later ones shift, new ones come from s.
    auto lfirst = std::upper_bound(m_lineStart.begin(), m_lineStart.end(), a);
    // Example: in "ab\ncd" (lines at 0 and 3), Replace(1, 4, "X\nY") has a delta of 0. It drops 3,
    // which lies in (1, 4], and adds 1+1+1 = 3 for the '\n' at index 1. The lines stay {0, 3} for
    // "aX\nYd".
    auto llast = std::upper_bound(lfirst, m_lineStart.end(), b);
    size_t lat = (size_t)(lfirst - m_lineStart.begin());
    m_lineStart.erase(lfirst, llast);
    for (size_t k = lat; k < m_lineStart.size(); ++k) m_lineStart[k] += delta;
    std::vector<int> added;
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == '\n') added.push_back(a + (int)i + 1);
    m_lineStart.insert(m_lineStart.begin() + (ptrdiff_t)lat, added.begin(), added.end());
    m_text.replace((size_t)a, (size_t)(b - a), s);
    // Only a non-empty insertion gets a run of its own, in the given format.
    if (!s.empty()) {
        const Run added{a, format};
        InsertRuns(at, &added, &added + 1);
    }
    // Replacing the whole text by nothing erases every run. One run in the given format keeps the
    // list from being empty.
    if (m_runs.empty()) {
        const Run only{0, format};
        InsertRuns(0, &only, &only + 1);
    }
    // Joins the new run with same-format neighbours and drops empty runs.
    MergeAround(at);
}

void CRichText::ApplyFormat(int a, int b, const CHARFORMAT& cf)
{
    std::vector<Run> rel = RunsOf(a, b);
    for (Run& r : rel) {
        CCharFormat f = m_formats[(size_t)r.format];
        ApplyCharFormat(f, cf);
        // Each run's format is changed by the mask and then interned. Runs that end up alike share
        // an index, so SetRuns can merge them.
        r.format = Intern(f);
    }
    SetRuns(a, b, rel);
}

std::vector<CRichText::Run> CRichText::RunsOf(int a, int b) const
{
    std::vector<Run> out;
    a = std::clamp(a, 0, Length());
    b = std::clamp(b, a, Length());
    if (a == b) return out;
    // The run that holds a comes first, with its start pulled up to a. For runs at 0 and 5,
    // RunsOf(3, 8) gives {0, f0} and {2, f1}.
    auto it = std::upper_bound(m_runs.begin(), m_runs.end(), a, [](int p, const Run& r) { return p < r.start; }) - 1;
    for (; it != m_runs.end() && it->start < b; ++it) out.push_back(Run{std::max(it->start, a) - a, it->format});
    return out;
}

void CRichText::SetRuns(int a, int b, const std::vector<Run>& rel)
{
    ++m_version;
    m_changedFrom = std::min(m_changedFrom, std::max(a, 0));
    a = std::clamp(a, 0, Length());
    b = std::clamp(b, a, Length());
    // The version and change point move even when nothing is set.
    if (rel.empty() || a == b) return;
    SplitAt(a);
    SplitAt(b);
    auto first = std::lower_bound(m_runs.begin(), m_runs.end(), a, [](const Run& r, int p) { return r.start < p; });
    auto last = std::lower_bound(first, m_runs.end(), b, [](const Run& r, int p) { return r.start < p; });
    size_t at = (size_t)(first - m_runs.begin());
    EraseRuns(at, (size_t)(last - m_runs.begin()));
    std::vector<Run> abs;
    for (const Run& r : rel)
        if (a + r.start < b) abs.push_back(Run{a + r.start, r.format});
    InsertRuns(at, abs.data(), abs.data() + abs.size());
    // Merge equal neighbours over the touched span.
    size_t lo = at > 0 ? at - 1 : 0, hi = std::min(at + abs.size() + 1, m_runs.size());
    std::vector<Run> merged(m_runs.begin() + (ptrdiff_t)lo, m_runs.begin() + (ptrdiff_t)hi);
    std::vector<Run> out;
    for (const Run& r : merged)
        if (out.empty() || out.back().format != r.format) out.push_back(r);
    EraseRuns(lo, hi);
    InsertRuns(lo, out.data(), out.data() + out.size());
    m_runs[0].start = 0;
}

CHARFORMAT CRichText::CommonFormat(int a, int b) const
{
    // An empty range reports the format of the byte before a, which is the one text typed there
    // would continue.
    if (b <= a) return ToCharFormat(m_formats[(size_t)FormatIndexAt(a > 0 ? a - 1 : 0)]);
    std::vector<Run> rel = RunsOf(a, b);
    const CCharFormat& f0 = m_formats[(size_t)rel[0].format];
    CHARFORMAT cf = ToCharFormat(f0);
    // The first run's full format is the starting point. Every property that any run has
    // differently is taken out of the mask.
    for (const Run& r : rel) {
        const CCharFormat& f = m_formats[(size_t)r.format];
        DWORD diff = f.effects ^ f0.effects;
        cf.dwMask &= ~(diff & 0x1F);
        if (f.height != f0.height) cf.dwMask &= ~CFM_SIZE;
        if (f.offset != f0.offset) cf.dwMask &= ~CFM_OFFSET;
        if (f.autoColor != f0.autoColor || f.color != f0.color) cf.dwMask &= ~CFM_COLOR;
        if (f.face != f0.face) cf.dwMask &= ~CFM_FACE;
    }
    return cf;
}

bool CRichText::AnyProtected(int a, int b) const
{
    // An empty range has no runs and so gives false.
    for (const Run& r : RunsOf(a, b))
        if (m_formats[(size_t)r.format].effects & CFE_PROTECTED) return true;
    return false;
}

int CRichText::LineEnd(int line) const
{
    if (line + 1 < LineCount()) return m_lineStart[(size_t)line + 1] - 1;
    return Length();
}

int CRichText::LineFromChar(int pos) const
{
    auto it = std::upper_bound(m_lineStart.begin(), m_lineStart.end(), pos);
    return (int)(it - m_lineStart.begin()) - 1;
}

std::string EncodeUtf8(uint32_t cp)
{
    std::string s;
    // Surrogates and values above U+10FFFF become U+FFFD, so the result is one well-formed
    // sequence of 1 to 4 bytes. For example, U+00E9 gives 0xC3 0xA9.
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
    if (cp > 0x10FFFF) cp = 0xFFFD;
    if (cp < 0x80) {
        s += (char)cp;
    } else if (cp < 0x800) {
        s += (char)(0xC0 | (cp >> 6));
        s += (char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += (char)(0xE0 | (cp >> 12));
        s += (char)(0x80 | ((cp >> 6) & 0x3F));
        s += (char)(0x80 | (cp & 0x3F));
    } else {
        s += (char)(0xF0 | (cp >> 18));
        s += (char)(0x80 | ((cp >> 12) & 0x3F));
        s += (char)(0x80 | ((cp >> 6) & 0x3F));
        s += (char)(0x80 | (cp & 0x3F));
    }
    return s;
}

int CRichText::NextChar(int pos) const
{
    if (pos >= Length()) return Length();
    int n = Utf8Length(m_text.data() + pos, m_text.size() - (size_t)pos);
    // A result below 1 still steps one byte, so a stray byte counts as a character.
    return pos + std::max(n, 1);
}

int CRichText::PrevChar(int pos) const
{
    if (pos <= 0) return 0;
    // A valid sequence of up to four bytes that ends right at pos.
    for (int k = 2; k <= 4 && pos - k >= 0; ++k)
        if (Utf8Length(m_text.data() + (pos - k), m_text.size() - (size_t)(pos - k)) == k) return pos - k;
    // No valid sequence ends at pos, so the single byte before it counts as one character.
    return pos - 1;
}
