#include "help/HtmlText.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace help {

namespace {

struct LanguageCodePage {
    std::uint32_t language; // a whole LCID, or only its primary language (the low 10 bits)
    const char* codePage;
};

// Whole LCIDs first, for the languages whose code page depends on the script.
constexpr LanguageCodePage WholeLcids[] = {
    { 0x041A, "windows-1250" }, // Croatian
    { 0x081A, "windows-1250" }, // Serbian, Latin script
    { 0x0C1A, "windows-1251" }, // Serbian, Cyrillic script
    { 0x0443, "windows-1254" }, // Uzbek, Latin script
    { 0x0843, "windows-1251" }, // Uzbek, Cyrillic script
    { 0x042C, "windows-1254" }, // Azeri, Latin script
    { 0x082C, "windows-1251" }, // Azeri, Cyrillic script
    { 0x0404, "Big5" }, // Chinese, Taiwan
    { 0x0C04, "Big5" }, // Chinese, Hong Kong
    { 0x1404, "Big5" }, // Chinese, Macao
};

constexpr LanguageCodePage PrimaryLanguages[] = {
    { 0x05, "windows-1250" }, // Czech
    { 0x0E, "windows-1250" }, // Hungarian
    { 0x15, "windows-1250" }, // Polish
    { 0x18, "windows-1250" }, // Romanian
    { 0x1B, "windows-1250" }, // Slovak
    { 0x1C, "windows-1250" }, // Albanian
    { 0x24, "windows-1250" }, // Slovenian
    { 0x02, "windows-1251" }, // Bulgarian
    { 0x19, "windows-1251" }, // Russian
    { 0x22, "windows-1251" }, // Ukrainian
    { 0x23, "windows-1251" }, // Belarusian
    { 0x2F, "windows-1251" }, // Macedonian
    { 0x3F, "windows-1251" }, // Kazakh
    { 0x08, "windows-1253" }, // Greek
    { 0x1F, "windows-1254" }, // Turkish
    { 0x0D, "windows-1255" }, // Hebrew
    { 0x01, "windows-1256" }, // Arabic
    { 0x20, "windows-1256" }, // Urdu
    { 0x29, "windows-1256" }, // Farsi
    { 0x25, "windows-1257" }, // Estonian
    { 0x26, "windows-1257" }, // Latvian
    { 0x27, "windows-1257" }, // Lithuanian
    { 0x2A, "windows-1258" }, // Vietnamese
    { 0x1E, "windows-874" }, // Thai
    { 0x11, "Shift_JIS" }, // Japanese
    { 0x12, "windows-949" }, // Korean
    { 0x04, "GBK" }, // Chinese, simplified
};

QString decodeWith(const QByteArray& name, const QByteArray& bytes)
{
    QStringDecoder decoder(name.constData());
    if (!decoder.isValid())
        return {};
    return decoder.decode(bytes);
}

QString decodeBom(const QByteArray& bytes, bool& found)
{
    found = true;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(QStringDecoder::Utf16, QStringDecoder::Flag::ConvertInitialBom);
        return decoder.decode(bytes);
    }
    found = false;
    return {};
}

QString decodeInCodePage(const QByteArray& bytes, std::uint32_t lcid)
{
    if (QString text = decodeWith(CodePageForLcid(lcid), bytes); !text.isNull() || bytes.isEmpty())
        return text;
    return QString::fromLatin1(bytes);
}

} // namespace

QByteArray CodePageForLcid(std::uint32_t lcid)
{
    for (const auto& entry : WholeLcids)
        if (entry.language == (lcid & 0xFFFF))
            return entry.codePage;
    for (const auto& entry : PrimaryLanguages)
        if (entry.language == (lcid & 0x3FF))
            return entry.codePage;
    return "windows-1252";
}

QByteArray DeclaredCharset(const QByteArray& page)
{
    // Only the head matters; a meta element further down does not change how the page was read.
    static const QRegularExpression meta(
        QStringLiteral(R"(<meta\b[^>]*?charset\s*=\s*["']?\s*([A-Za-z0-9._:\-]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const QString head = QString::fromLatin1(page.left(4096));
    const QRegularExpressionMatch match = meta.match(head);
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

QString DecodeHtml(const QByteArray& page, std::uint32_t lcid)
{
    bool hasBom = false;
    if (QString text = decodeBom(page, hasBom); hasBom)
        return text;
    if (const QByteArray charset = DeclaredCharset(page); !charset.isEmpty())
        if (QString text = decodeWith(charset, page); !text.isNull() || page.isEmpty())
            return text;
    return decodeInCodePage(page, lcid);
}

QString DecodeText(const QByteArray& text, std::uint32_t lcid)
{
    return decodeInCodePage(text, lcid);
}

} // namespace help
