#pragma once
// The source editor's text rules without a window: UTF-8 character steps,
// display columns and the filter every loaded or inserted text goes through.
// A character is one valid UTF-8 sequence or one byte that starts none.
#include <atomic>
#include <cstdint>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

struct EditorTextOptions {
    int keepTabs = 0;         // 0: a tab becomes tabSize spaces
    int tabSize = 4;
    int maxLineLength = 2048; // columns (characters)
};

// Texts reach at most this many bytes (offsets are signed 32-bit): a file of
// 2 GiB (2^31 bytes) or more is refused, by the editor and the batch run alike.
constexpr int64_t kEditorMaxBytes = 0x7FFFFFFF;
// Shown when a file of more than kEditorMaxBytes bytes is opened.
inline constexpr const char* kEditorTooLargeMessage = "The file is too large to edit.";

// Length of the character at `offset` (1 for ASCII, an invalid or a cut byte).
int EditCharLength(std::string_view text, int offset);
// Start of the character that ends at `offset` (offset - 1 for a stray byte).
int EditPrevChar(std::string_view text, int offset);
// The code point at `offset`; an invalid byte gives 0x110000 + byte.
uint32_t EditCodePoint(std::string_view text, int offset);
// Number of characters in [start, end).
int EditCountChars(std::string_view text, int start, int end);
// UTF-8 bytes of a code point (none for values past U+10FFFF or surrogates).
std::string EditUtf8(uint32_t codePoint);

// Steps 2 and 5 of an insertion: CRs removed, tabs expanded when not kept,
// a line feed after every maxLineLength characters not followed by one.
// `breaks` gets the offsets in the result of the line feeds so added.
std::string FilterInsertedText(std::string_view text, const EditorTextOptions& options,
                               std::vector<int>* breaks = nullptr);
// The line starting at `lineStart` as long as maxLineLength or longer gets a
// bare line feed after its (maxLineLength - 1)th character, again and again;
// returns the number of line feeds added; `positions` gets where each went
// (offsets at the time of its insertion, ascending).
int BreakLongLine(std::string& text, int lineStart, const EditorTextOptions& options, std::vector<int>* positions = nullptr);

// What SetText does to a text: the filter and a break of an over-long last line.
std::string FilterEditorText(std::string_view bytes, const EditorTextOptions& options);

// A program file's text as the translator reads it: the editor's filter
// (CRs removed, tabs expanded) with every line as long as it was written.
// The editor shows a longer line in pieces, but runs and saves it whole.
std::string ProgramFileText(std::string_view bytes, const EditorTextOptions& options);

// The editor's text read as its lines were written: the line feeds that the
// editor put in to keep lines within its limit (softBreaks: their offsets,
// ascending) are left out, while every position the stream tells or takes
// (tellg, seekg) is an offset in the editor's text, so that what a
// translation records points into the editor. The text is read a window at
// a time; `read`, when given, follows how far (in the text without the
// breaks). The text and the list must outlive the buffer.
class CEditorTextBuf : public std::streambuf {
public:
    CEditorTextBuf(const std::string& editorText, const std::vector<int>& softBreaks,
                   std::atomic<size_t>* read = nullptr);
    // The length of the text read, without the breaks.
    size_t Size() const { return m_text.size(); }

protected:
    int_type underflow() override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

private:
    void Window(size_t at);
    size_t EditorOffset(size_t logical) const;
    size_t LogicalOffset(size_t editor) const;

    std::string m_text;               // the editor's text without the soft breaks
    std::vector<size_t> m_before;     // for each soft break, the logical offset it stood before
    size_t m_editorLength;
    std::atomic<size_t>* m_read;
};
