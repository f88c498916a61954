/*
 * Builds the whole help page as one HTML string. It starts with fixed sections for the help
 * contexts, then lists statements from each statement module, functions from the first standard
 * function group, constants library by library, and finally plot properties and plot kinds. One
 * ostringstream and one set of ids pass through every section, and Entry gives an entry an id only
 * the first time its word appears. Because of that, the order of the sections decides which entry
 * keyword help jumps to: statements come before functions, functions before constants, and
 * constants before plot words. Every piece of text goes through Escape before it enters the
 * markup.
 */
#include "ide/help/help_page.h"

#include <charconv>
#include <cmath>
#include <set>
#include <sstream>

#include "devices/plot_keywords.h"
#include "ide/help/function_groups.h"
#include "interpreter/func_records.h"
#include "interpreter/statement_module.h"
#include "values/value_text.h"

namespace {

// The four characters that are special in HTML text and double-quoted attributes are replaced, and
// carriage returns are dropped. For example, "a<b\r\n" becomes "a&lt;b\n". A single quote is left
// as it is.
std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\r': break;
        default: out += c;
        }
    }
    return out;
}

// Keyword help looks for id="word"; a word is listed once, at its first entry.
void Entry(std::ostringstream& html, std::set<std::string>& ids, const std::string& word, const std::string& head,
           const std::string& body)
{
    html << "<dt";
    // ids.insert returns false for a word that is already listed. A later entry for that word
    // still appears, but it has no id, so each id names one target.
    if (ids.insert(word).second) html << " id=\"" << Escape(word) << '"';
    html << "><code>" << Escape(head) << "</code></dt>\n<dd><pre>" << Escape(body) << "</pre></dd>\n";
}

// What a property's value may be, one line per word.
std::string PlotValueText(const PlotPropertyInfo& p)
{
    // Words kinds list their words with meanings. Both colour kinds list the names from
    // PlotColourWords, and ColourOrNone adds "none". Every other kind returns the table's own
    // value text unchanged.
    std::string out;
    switch (p.kind) {
    case PlotValueKind::Words:
        out = p.lowerCase ? "one of (any letter case):" : "one of:";
        for (size_t i = 0; i < p.wordCount; i++)
            out += std::string("\n  \"") + p.words[i].word + "\"  " + p.words[i].meaning;
        return out;
    case PlotValueKind::Colour:
    case PlotValueKind::ColourOrNone: {
        size_t n;
        const PlotWord* words = PlotColourWords(n);
        out = "a colour: ";
        // The first name gets no separator, so two names A and B become "A", "B".
        for (size_t i = 0; i < n; i++) out += std::string(i ? ", " : "") + "\"" + words[i].word + "\"";
        out += " (any letter case), or the decimal number 0x00BBGGRR";
        if (p.kind == PlotValueKind::ColourOrNone) out += ", or \"none\" for no colour";
        return out;
    }
    default: return p.value;
    }
}

// The plot properties and the plot statement's kinds, from the tables the plot device works from.
void PlotSections(std::ostringstream& html, std::set<std::string>& ids)
{
    html << "<h2 id=\"plot-settings\">Plot settings</h2>\n"
            "<p>Properties that setplot sets and that plot2d and plot take as options, written NAME=VALUE. "
            "The first group sets a graphic object, the second a plane.</p>\n<dl>\n";
    size_t count;
    const PlotPropertyInfo* props = PlotProperties(count);
    for (size_t i = 0; i < count; i++) {
        const PlotPropertyInfo& p = props[i];
        Entry(html, ids, p.keyword, p.keyword,
              std::string(p.ofObject ? "Object: " : "Plane: ") + p.effect + "\nValue: " + PlotValueText(p));
    }
    html << "</dl>\n";
    html << "<h2 id=\"plot-commands\">Plot commands</h2>\n"
            "<p>The word after plot chooses how each series' operands are drawn; without a word the plot is "
            "cart.</p>\n<dl>\n";
    // count is overwritten here with the number of plot kinds.
    const PlotKindInfo* kinds = PlotKinds(count);
    for (size_t i = 0; i < count; i++)
        Entry(html, ids, kinds[i].word, std::string("plot ") + kinds[i].word, kinds[i].operands);
    html << "</dl>\n";
}

// A constant's value as a program would write it: a real in full, so that
// EXP and DEG show what sets them apart.
std::string ConstantValueText(const CValue& v)
{
    // std::to_chars with no format gives the shortest text that reads back as the same double. A
    // value one unit in the last place away from another therefore shows different digits.
    // Non-finite reals fall through to ValueFormat.
    if (v.Type() == VT_REAL && std::isfinite(v.Real())) {
        char buf[32];
        const auto end = std::to_chars(buf, buf + sizeof buf, v.Real()).ptr;
        return std::string(buf, end);
    }
    if (v.Type() == VT_CHAR) {
        // A newline is named in words; any other character is shown by its code, so a space gives
        // "the character code 32".
        if (v.CharCode() == '\n') return "the newline character (code 10)";
        return "the character code " + std::to_string(v.CharCode());
    }
    std::string text;
    return ValueFormat(v, text);
}

// What the constants whose rows carry no description are for.
const char* ConstantUse(const std::string& name)
{
    static const struct {
        const char* name;
        const char* use;
    } uses[] = {
        {"EXP", "Euler's number e (one unit in the last place above its nearest double)"},
        {"DEG", "One degree in radians (PI/180)"},
        {"CREATE_ALWAYS", "fopen's mode: a new empty file, in place of any of that name"},
        {"OPEN_EXIST", "fopen's mode: an existing file only"},
        {"OPEN_ALWAYS", "fopen's mode (its default): the file, made when missing"},
        {"FILE_BEGIN", "fseek's origin (its default): the start of the file"},
        {"FILE_CURRENT", "fseek's origin: the current position"},
        {"FILE_END", "fseek's origin: the end of the file"},
        {"BINARY_MODE", "fopen's kind: a binary file"},
        {"TEXT_MODE", "fopen's kind (its default): a text file"},
    };
    for (const auto& u : uses)
        if (name == u.name) return u.use;
    return "";
}

// The library constants, library by library, each under an id of its name.
void ConstantSections(std::ostringstream& html, std::set<std::string>& ids)
{
    html << "<h2 id=\"constants\">Constants</h2>\n"
            "<p>Names of constants are upper case (PI, not pi); a program reads them and cannot assign them.</p>\n";
    for (const FuncLibrary* lib : RegisteredLibraries()) {
        // A null library, a library with no constants array, or one with a count of zero or less
        // gets no heading at all.
        if (!lib || !lib->constants || lib->constantCount <= 0) continue;
        html << "<h3>" << Escape(lib->name ? lib->name : "") << "</h3>\n<dl>\n";
        for (int i = 0; i < lib->constantCount; ++i) {
            const FuncConstant& c = lib->constants[i];
            if (!c.name) continue;
            // A non-empty description from the table comes first, and ConstantUse is the fallback.
            // The line break is added only after a non-empty body, so an entry with neither starts
            // directly with "Value:".
            std::string body = c.description && *c.description ? c.description : ConstantUse(c.name);
            if (!body.empty()) body += "\n";
            Entry(html, ids, c.name, c.name, body + "Value: " + ConstantValueText(c.value));
        }
        html << "</dl>\n";
    }
}

}  // namespace

// Sections are written in a fixed order, and that order decides which entry owns each id.
std::string BuildHelpPage()
{
    std::ostringstream html;
    std::set<std::string> ids;
    html << "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Veldra</title>\n</head>\n<body>\n"
            "<h1>Veldra</h1>\n"
            "<p>Programs are written in the program editor and run with Calculate (Ctrl+F5) or debugged with "
            "Start Debug (F5). F1 on a word in the editor opens its entry below.</p>\n"
            "<h2 id=\"context-20097\">Variables and functions windows</h2>\n"
            "<p>The variables window lists the variables of each scope; the functions window every callable "
            "function by group.</p>\n"
            "<h2 id=\"context-20098\">Watcher</h2>\n"
            "<p>At a break the watcher evaluates its expressions in the frame chosen in its call stack.</p>\n"
            "<h2 id=\"context-20099\">Settings</h2>\n"
            "<p>Tools, Settings changes the output, editor, module and program settings.</p>\n"
            "<h2 id=\"context-2009f\">Modules and program settings</h2>\n"
            "<p>The modules page lists the loaded statement groups and function libraries.</p>\n";

    html << "<h2 id=\"statements\">Statements</h2>\n<dl>\n";
    // A module whose info is null is skipped. A null statement array ends the inner loop before
    // any entry is read.
    for (int g = 0; g < CStatementModuleList::Count(); ++g) {
        const CmdrInfo* info = CStatementModuleList::At(g).info;
        if (!info) continue;
        for (int i = 0; info->statements && i < info->statementCount; ++i) {
            const CmdrStatementEntry* e = &info->statements[i];
            if (!e->keyword) continue;
            std::string body = e->help ? e->help : "";
            // The example is placed on its own line only when help text precedes it. Otherwise the
            // body starts with "Example:".
            if (e->example && *e->example) body += std::string(body.empty() ? "" : "\n") + "Example: " + e->example;
            Entry(html, ids, e->keyword, e->keyword, body);
        }
    }
    html << "</dl>\n";

    html << "<h2 id=\"functions\">Functions</h2>\n<dl>\n";
    // Only the first group is used. An empty list leaves rows empty, and the Functions section
    // then has a heading but no entries.
    std::vector<FunctionGroup> groups = StandardFunctionGroups(nullptr);
    std::vector<FunctionRow> rows;
    if (!groups.empty()) BuildFunctionRows(groups[0], rows);
    for (const FunctionRow& row : rows) Entry(html, ids, row.Name(), row.Prototype(), row.Description());
    html << "</dl>\n";
    // Constants and plot words follow statements and functions, so any word already listed there
    // keeps its earlier id.
    ConstantSections(html, ids);
    PlotSections(html, ids);
    html << "</body>\n</html>\n";
    return html.str();
}
