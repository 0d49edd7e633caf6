/*
 * Checks how the bytes of a help page become text and which code page is chosen for them. A
 * declaration in the page or a UTF-8 byte order mark decides first; without a usable one, the
 * language number of the help file picks the code page. The parameterised cases run that whole
 * choice through DecodeHtml, and the two tests after them take its parts, the language table and
 * the search for a declaration, on their own.
 */
#include "help/HtmlText.h"

#include <gtest/gtest.h>

namespace {

const QString Pangram = QStringLiteral("Příliš žluťoučký kůň");
// The pangram in windows-1250, as a Czech help file stores it.
const QByteArray PangramCp1250("P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2");

struct DecodeCase {
    const char* name;
    QByteArray page;
    std::uint32_t lcid;
    QString expectedText; // what the page's body must contain
};

// gtest finds this overload by the type's namespace. Without it, a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const DecodeCase& c, std::ostream* out)
{
    *out << c.name;
}

class DecodeHtmlTest : public testing::TestWithParam<DecodeCase> { };

TEST_P(DecodeHtmlTest, ReadsThePageInItsCodePage)
{
    const DecodeCase& c = GetParam();
    // The decoded page keeps its markup, so the text is searched for and not compared as a whole.
    EXPECT_TRUE(help::DecodeHtml(c.page, c.lcid).contains(c.expectedText))
        << help::DecodeHtml(c.page, c.lcid).toStdString();
}

// The names become part of the test names, so they must be unique and use only letters, digits and
// underscores. In the windows-1252 case the bytes E9 and 80 must come out as é and €.
INSTANTIATE_TEST_SUITE_P(Pages, DecodeHtmlTest,
    testing::Values(
        DecodeCase { "declared_windows_1250_in_an_english_file",
            "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1250\">"
            "</head><body>"
                + PangramCp1250 + "</body></html>",
            0x0409, Pangram },
        DecodeCase { "html5_meta_charset_in_single_quotes",
            "<meta charset='Windows-1250'><p>" + PangramCp1250, 0x0409, Pangram },
        DecodeCase { "no_declaration_takes_the_czech_file_code_page",
            "<html><body>" + PangramCp1250 + "</body></html>", 0x0405, Pangram },
        DecodeCase { "no_declaration_in_an_english_file_is_windows_1252", "<p>caf\xE9 \x80 5</p>", 0x0409,
            QStringLiteral("café € 5") },
        DecodeCase { "declared_utf8", "<meta charset=\"utf-8\"><p>" + Pangram.toUtf8(), 0x0405, Pangram },
        DecodeCase { "utf8_byte_order_mark_wins_over_the_file_code_page",
            "\xEF\xBB\xBF<p>" + Pangram.toUtf8(), 0x0405, Pangram },
        DecodeCase { "unknown_declared_charset_falls_back_to_the_file_code_page",
            "<meta charset=\"x-no-such-charset\"><p>" + PangramCp1250, 0x0405, Pangram },
        DecodeCase { "russian_file_without_declaration", "<p>\xCF\xF0\xE8\xE2\xE5\xF2</p>", 0x0419,
            QStringLiteral("Привет") }),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(CodePageForLcidTest, FollowsTheLanguageAndItsScript)
{
    // The low ten bits of the number are the language, the rest its variant. 0x041A and 0x0C1A
    // share language 0x1A but differ in script, Latin and Cyrillic, so a lookup by language alone
    // would get one of them wrong; 0x0804 and 0x0404 are such a pair too.
    const std::pair<std::uint32_t, const char*> cases[] = {
        { 0x0409, "windows-1252" },
        { 0x0407, "windows-1252" },
        { 0x0405, "windows-1250" },
        { 0x0415, "windows-1250" },
        { 0x0419, "windows-1251" },
        { 0x041A, "windows-1250" },
        { 0x0C1A, "windows-1251" },
        { 0x0408, "windows-1253" },
        { 0x041F, "windows-1254" },
        { 0x0411, "Shift_JIS" },
        { 0x0804, "GBK" },
        { 0x0404, "Big5" },
    };
    for (const auto& [lcid, codePage] : cases)
        EXPECT_EQ(help::CodePageForLcid(lcid), QByteArray(codePage)) << std::hex << lcid;
}

TEST(DeclaredCharsetTest, LooksOnlyAtTheHeadOfThePage)
{
    EXPECT_EQ(
        help::DeclaredCharset("<META HTTP-EQUIV=\"content-type\" CONTENT=\"text/html;charset=ISO-8859-2\">"),
        QByteArray("ISO-8859-2"));
    EXPECT_EQ(help::DeclaredCharset("<p>no declaration</p>"), QByteArray());
    // 5000 blanks push the declaration past the part of the page that is searched, so it counts as
    // none.
    EXPECT_EQ(help::DeclaredCharset(QByteArray(5000, ' ') + "<meta charset=\"utf-8\">"), QByteArray());
}

} // namespace
