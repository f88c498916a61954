// Desktop entry and mime types (see shell_registration.h).
#include "ide/shell/shell_registration.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/afx/document.h"
#include "platform/afx/module_bitmap_data.h"
#include "platform/afx/spawn.h"

namespace fs = std::filesystem;

namespace {

// An Exec argument: quoted when it holds a reserved character, with the
// quoting escapes; a literal "%" is doubled in any case.
std::string ExecArgument(const std::string& arg)
{
    bool quote = arg.empty();
    std::string body;
    for (char c : arg) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '"' || c == '\'' || c == '\\' || c == '>' || c == '<' ||
            c == '~' || c == '|' || c == '&' || c == ';' || c == '$' || c == '*' || c == '?' || c == '#' ||
            c == '(' || c == ')' || c == '`')
            quote = true;
        if (c == '%') body += '%';
        body += c;
    }
    if (!quote) return body;
    std::string out = "\"";
    for (char c : body) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
    // The entry's own string escapes apply on top of the quoting.
    std::string escaped;
    for (char c : out) {
        if (c == '\\') escaped += "\\\\";
        else if (c == '\n') escaped += "\\n";
        else escaped += c;
    }
    return escaped;
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) return std::string();
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// 1 written, 0 already equal, -1 failed.
int WriteIfDifferent(const fs::path& path, const std::string& text)
{
    std::error_code ec;
    if (fs::is_regular_file(path, ec) && ReadAll(path) == text) return 0;
    fs::create_directories(path.parent_path(), ec);
    return AfxWriteFileAtomically(path.string(), text) ? 1 : -1;
}

const char kMimeType[] = "text/x-veldra";
const char kEntryName[] = "veldra.desktop";

// Whether a cache line "TYPE=a.desktop;b.desktop;" lists the entry.
bool ListsEntry(const std::string& list)
{
    size_t from = 0;
    while (from <= list.size()) {
        size_t end = list.find(';', from);
        if (end == std::string::npos) end = list.size();
        if (list.compare(from, end - from, kEntryName) == 0) return true;
        from = end + 1;
    }
    return false;
}

// Whether the cache's [MIME Cache] section lists the entry for the type.
bool CacheListsEntry(const std::string& cache) { return MimeInfoCacheWithEntry(cache) == cache; }

}  // namespace

std::string MimeInfoCacheWithEntry(const std::string& cache)
{
    const std::string key = std::string(kMimeType) + "=";
    std::vector<std::string> lines;
    for (size_t from = 0; from < cache.size();) {
        size_t end = cache.find('\n', from);
        if (end == std::string::npos) end = cache.size();
        lines.push_back(cache.substr(from, end - from));
        from = end + 1;
    }
    bool inSection = false;
    int sectionEnd = -1;  // the line after the section's last
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (!line.empty() && line[0] == '[') {
            inSection = line == "[MIME Cache]";
            if (inSection) sectionEnd = (int)i + 1;
            continue;
        }
        if (!inSection) continue;
        if (!line.empty()) sectionEnd = (int)i + 1;
        if (line.compare(0, key.size(), key) != 0) continue;
        if (ListsEntry(line.substr(key.size()))) return cache;
        lines[i] += (line.back() == ';' || line.size() == key.size() ? "" : ";") + std::string(kEntryName) + ";";
        sectionEnd = -2;
        break;
    }
    if (sectionEnd == -1) {
        if (!lines.empty() && !lines.back().empty()) lines.push_back(std::string());
        lines.push_back("[MIME Cache]");
        lines.push_back(key + kEntryName + ";");
    } else if (sectionEnd >= 0) {
        lines.insert(lines.begin() + sectionEnd, key + kEntryName + ";");
    }
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

std::string DesktopEntryText(const std::string& exePath)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Veldra\n"
           "Comment=Matrix programming environment\n"
           "Exec=" + ExecArgument(exePath) + " --hidden-run %f\n"
           "Icon=veldra\n"
           "MimeType=text/x-veldra;\n"
           "Terminal=false\n"
           "NoDisplay=false\n"
           "Categories=Development;Science;Math;\n";
}

std::string MimePackageText()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\"text/x-veldra\">\n"
           "    <comment>Veldra program</comment>\n"
           "    <sub-class-of type=\"text/plain\"/>\n"
           "    <glob pattern=\"*.vdx\"/>\n"
           "  </mime-type>\n"
           "  <mime-type type=\"application/x-veldra-plot\">\n"
           "    <comment>Veldra plot</comment>\n"
           "    <glob pattern=\"*.qra\"/>\n"
           "  </mime-type>\n"
           "  <mime-type type=\"application/x-veldra-console\">\n"
           "    <comment>Veldra console</comment>\n"
           "    <glob pattern=\"*.vxc\"/>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

std::string ShellDataHome()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data == '/') return data;
    const char* home = std::getenv("HOME");
    if (!home || !*home) return std::string();
    return std::string(home) + "/.local/share";
}

int RegisterShellFiles(const std::string& exePath)
{
    const std::string base = ShellDataHome();
    if (base.empty() || exePath.empty()) return -1;
    const fs::path apps = fs::path(base) / "applications", mime = fs::path(base) / "mime";
    const int desktop = WriteIfDifferent(apps / "veldra.desktop", DesktopEntryText(exePath));
    const int types = WriteIfDifferent(mime / "packages" / "veldra.xml", MimePackageText());
    // The icon the entry names: the IDE window's own.
    int icon = 0;
    const unsigned char* png = nullptr;
    size_t pngSize = 0;
    if (AfxFindBitmapData("ICON128", &png, &pngSize))
        icon = WriteIfDifferent(fs::path(base) / "icons" / "hicolor" / "48x48" / "apps" / "veldra.png",
                                std::string(reinterpret_cast<const char*>(png), pngSize));
    // The databases are rebuilt after a change, or when they are missing or
    // do not name the entry (a first start before the tools were installed):
    // a start with nothing new leaves the desktop alone.
    std::error_code ec;
    if ((types > 0 || !fs::exists(mime / "mime.cache", ec)) && AfxCommandExists("update-mime-database"))
        AfxSpawn({"update-mime-database", mime.string()}, true, true);
    const fs::path cache = apps / "mimeinfo.cache";
    int listed = 0;
    if (desktop >= 0 && (desktop > 0 || !CacheListsEntry(ReadAll(cache)))) {
        if (AfxCommandExists("update-desktop-database")) AfxSpawn({"update-desktop-database", apps.string()}, true, true);
        // Without the tool (or when it failed) the line is added by hand;
        // the tool's next run rebuilds the whole file from the entries.
        const std::string text = ReadAll(cache);
        if (!CacheListsEntry(text)) listed = WriteIfDifferent(cache, MimeInfoCacheWithEntry(text));
    }
    if (desktop < 0 || types < 0 || icon < 0 || listed < 0) return -1;
    return desktop + types + icon;
}
