// The bytes the plug-in's output file should hold.
#include "output_bytes.h"

#include <algorithm>
#include <cstring>

#include "plugin_texts.h"

// Copies the wide characters' raw bytes, two per unit, so the result is UTF-16LE where wchar_t is
// two bytes and little-endian, as on Windows.
std::string Utf16(const std::wstring& text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

std::string ExpectedFile(const std::wstring& name, const std::vector<std::string>& articles, DWORD total)
{
    std::string bytes = "\xFF\xFE" + Utf16(kHeaderText + name + L":\r\n\r\n");
    // Articles arrive already as bytes and are not converted; each gets its CR LF, while the total
    // line gets none.
    for (const std::string& article : articles) bytes += article + Utf16(L"\r\n");
    return bytes + Utf16(kTotalText + std::to_wstring(total));
}

namespace {

// Up to 40 units of a UTF-16LE text from a byte offset, as UTF-8, for a failure message.
std::string Excerpt(const std::string& bytes, size_t from)
{
    // Clamping from to the size keeps the subtraction from wrapping; an odd last byte is dropped.
    // Example: 7 bytes from 2 give 2 units.
    const size_t units = std::min<size_t>(40, (bytes.size() - std::min(from, bytes.size())) / 2);
    std::wstring text(units, L'\0');
    memcpy(&text[0], bytes.data() + from, units * 2);
    // Four UTF-8 bytes per unit always suffice; the resize trims to the length reported, empty if
    // conversion fails.
    std::string utf8(units * 4 + 1, '\0');
    utf8.resize(size_t(WideCharToMultiByte(CP_UTF8, 0, text.data(), int(units), &utf8[0], int(utf8.size()),
                                           nullptr, nullptr)));
    return utf8;
}

}  // namespace

testing::AssertionResult SameOutput(const std::string& expected, const std::string& actual)
{
    if (expected == actual) return testing::AssertionSuccess();
    // Compares only the common length; when one output is a prefix of the other, at is the shorter
    // one's size.
    const auto parted = std::mismatch(
        expected.begin(), expected.begin() + std::min(expected.size(), actual.size()), actual.begin());
    const size_t at = size_t(parted.first - expected.begin());
    size_t line = 1, lineStart = 0;
    for (size_t i = 0; i + 1 < at; i += 2) {
        if (expected[i] == '\n' && expected[i + 1] == '\0') ++line, lineStart = i + 2;
    }
    return testing::AssertionFailure() << "the outputs part at byte " << at << " of " << expected.size()
                                       << " expected and " << actual.size() << " written, on line " << line
                                       << "\n  expected: " << Excerpt(expected, lineStart)
                                       << "\n  written:  " << Excerpt(actual, lineStart);
}
