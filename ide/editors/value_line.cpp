// The value texts of the IDE's lists and of the Insert commands.
#include "ide/editors/value_line.h"

#include <sstream>

#include "values/app_settings.h"
#include "values/byte_buffer.h"
#include "values/value.h"
#include "values/value_matrix.h"
#include "values/value_text.h"

namespace {
// A null value returns "UNLINK" with status 0 and never reaches ValueFormat. Otherwise the IDE
// default format is copied into a local, so the precision override below changes only this call
// and leaves IdeDefaultTextFormat as it is.
std::string& FormatValueText(std::string& text, const CValue* value, int* status, QuotedText quoted)
{
    if (!value) {
        text = "UNLINK";
        if (status) *status = 0;
        return text;
    }
    ValueTextFormat fmt = IdeDefaultTextFormat;
    // The precision field is one byte, so only the low byte of the setting is kept. For example, a
    // setting of 0x10F becomes 0x0F, which is 15 digits.
    fmt.precision = uint8_t(AppSettings::NumericPrecision & 0xFF);
    return ValueFormat(*value, text, &fmt, status, quoted);
}
}  // namespace

// This differs from FormatValueBox only in the quoting mode it passes down. Both share the null
// case and the precision handling.
std::string& FormatValueLine(std::string& text, const CValue* value, int* status)
{
    return FormatValueText(text, value, status, QuotedText::Shown);
}

std::string& FormatValueBox(std::string& text, const CValue* value, int* status)
{
    return FormatValueText(text, value, status, QuotedText::Value);
}

namespace {
// The status argument is nullptr, so a formatting failure is not reported to the caller. With name
// "x" the result is "x = " followed by the formatted body; with an empty name it is the body
// alone.
std::string AssignmentText(const std::string& name, const CValue& value, QuotedText quoted)
{
    std::string text = name.empty() ? std::string() : name + " = ";
    std::string body;
    ValueFormat(value, body, &AppSettings::EditorFormat, nullptr, quoted);
    return text + body;
}
}  // namespace

std::string ValueInsertText(const std::string& name, const CValue& value)
{
    return AssignmentText(name, value, QuotedText::Program);
}

std::string LiteralReplacementText(const std::string& name, const CValue& value)
{
    return AssignmentText(name, value, QuotedText::Value);
}

// rowLength and digits go straight to FormatHexDump. The angle brackets enclose the whole dump,
// even when it runs over several lines.
std::string BinaryLiteralText(const std::string& name, const std::vector<unsigned char>& bytes, int rowLength,
                              int digits)
{
    std::string dump;
    FormatHexDump(bytes.data(), bytes.size(), dump, rowLength, digits);
    std::string text = name.empty() ? std::string() : name + " = ";
    return text + "<" + dump + ">";
}

// A cell of another type than a byte shows as 0: its payload is no byte of the value.
static unsigned char CellByte(const CValue& cell) { return cell.Type() == VT_CHAR ? cell.CharCode() : 0; }

// A non-binary value, or a matrix whose pointer is null, gives an empty vector. A matrix is read
// row by row: a 2x3 matrix gives six bytes in the order (0,0), (0,1), (0,2), (1,0), (1,1), (1,2).
std::vector<unsigned char> ValueBytes(const CValue& value)
{
    std::vector<unsigned char> bytes;
    if (!value.IsBinary()) return bytes;
    if (value.Type() == VT_STRING) {
        const CValue* cells = value.Cells();
        // For example, a count of 4 means three data cells plus the terminator, so three bytes are
        // read.
        uint32_t n = cells ? ValueArrayCount(cells) - 1 : 0;   // the count holds the terminator
        for (uint32_t i = 0; i < n; ++i) bytes.push_back(CellByte(cells[i]));
    } else if (value.Type() == VT_MATRIX && value.MatrixPtr()) {
        const CValueMatrix& m = value.Matrix();
        for (int r = 0; r < m.Rows(); ++r)
            for (int c = 0; c < m.Cols(); ++c) bytes.push_back(CellByte(m.Cell(r, c)));
    }
    return bytes;
}

// The string path allocates exactly bytes.size() cells. The matrix path rebuilds the value as one
// row of bytes.size() columns, or as 0x0 when the bytes are empty.
bool StoreValueBytes(CValue& value, const std::vector<unsigned char>& bytes)
{
    if (!value.IsBinary()) return false;
    if (value.Type() == VT_STRING) {
        // Always a binary string, even of one byte (SetBinaryString would make a Byte).
        CValue* cells = value.AllocBinaryString(bytes.size());
        if (!cells) return false;
        for (size_t i = 0; i < bytes.size(); ++i) {
            cells[i].m_payload = bytes[i];
            cells[i].m_tag = VT_BYTE;
        }
        return true;
    }
    if (value.Type() == VT_MATRIX) {
        // The tag is saved before MakeMatrix and written back after it. Whatever MakeMatrix sets,
        // the value ends with the tag it had on entry.
        const uint32_t tag = value.Tag();
        CValueMatrix& m = value.MakeMatrix(bytes.empty() ? 0 : 1, (int)bytes.size());
        for (size_t i = 0; i < bytes.size(); ++i) {
            CValue& cell = m.Cell(0, (int)i);
            // Each cell is cleared before its payload and tag are written directly, so nothing of
            // its earlier content remains beside the byte.
            cell.Clear();
            cell.m_payload = bytes[i];
            cell.m_tag = VT_BYTE;
        }
        value.m_tag = tag;
        return true;
    }
    return false;
}

// Only the first character is checked, and only against ASCII letters and "_". A byte of 128 or
// more, such as the first byte of a UTF-8 letter, is rejected; so is an empty name.
bool IsValidNameStart(const std::string& name)
{
    if (name.empty()) return false;
    unsigned char c = (unsigned char)name[0];
    return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
