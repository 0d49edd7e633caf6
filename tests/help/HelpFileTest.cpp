// The compiled help file itself: what it says about itself, that every way into a page leads to
// one, and that it carries nothing of the machine it was built on.

#include "ChmTestSupport.h"
#include "help/ChmBrowser.h"
#include "help/HelpTopics.h"
#include "help/HtmlText.h"
#include "help/SiteMap.h"
#include "support/TempDir.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

using help::ChmBrowser;

// The tests share an opened help file and helpers that turn its objects into text, page lists,
// anchors and flattened site maps. Most checks end in expectLeadsIntoTheFile, which reads the
// target back from the same file.
class HelpFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        file_ = chm_.open(helptest::helpFile());
        // A fatal failure in SetUp keeps the test body from running, so the tests and helpers use
        // file_ without checking it again.
        ASSERT_TRUE(file_);
    }

    // The file's language goes to the decoder along with the bytes, for pages that declare no
    // charset. An object that cannot be read gives an empty string, which looks the same as an
    // empty page, so callers that care must test read() themselves.
    QString text(const QString& path) const
    {
        const auto data = file_->read(path);
        return data ? help::DecodeHtml(*data, file_->system().lcid) : QString();
    }

    QStringList pages() const
    {
        QStringList result;
        // The comparison is case-sensitive: a page named .HTM or .html would not be listed, and
        // the tests that walk the pages would pass it by.
        for (const QString& path : file_->objects())
            if (path.endsWith(QLatin1String(".htm")))
                result << path;
        return result;
    }

    // Finds anchors written with name as the first attribute and in double quotes: <a
    // name="spaces"> gives "spaces", while <a class="x" name="y"> or an id gives nothing. Tags
    // match in either case, but the names keep theirs and are compared exactly.
    static QSet<QString> anchors(const QString& page)
    {
        static const QRegularExpression anchor(
            QStringLiteral(R"re(<a\s+name="([^"]+)")re"), QRegularExpression::CaseInsensitiveOption);
        QSet<QString> names;
        for (auto it = anchor.globalMatch(page); it.hasNext();)
            names.insert(it.next().captured(1));
        return names;
    }

    // A target as a page, a contents or an index entry names it: the page must be in the file,
    // and so must the place on it.
    void expectLeadsIntoTheFile(const QUrl& target, const QString& from) const
    {
        const QString path = ChmBrowser::insidePath(target);
        // A fatal assertion leaves this helper but not the test that called it, so a loop over
        // many targets goes on and reports each broken one. The early return also keeps the anchor
        // check from running on a page that is not there.
        ASSERT_TRUE(file_->read(path).has_value()) << from.toStdString() << " -> " << path.toStdString();
        if (!target.fragment().isEmpty()) {
            EXPECT_TRUE(anchors(text(path)).contains(target.fragment()))
                << from.toStdString() << " -> " << target.toString().toStdString();
        }
    }

    // Flattens the tree depth first, a parent before its children. The copies keep their own
    // children, so all is for walking entry by entry and not for recursing again.
    void collect(const std::vector<help::SiteMapEntry>& entries, std::vector<help::SiteMapEntry>& all) const
    {
        for (const auto& entry : entries) {
            all.push_back(entry);
            collect(entry.children, all);
        }
    }

    std::vector<help::SiteMapEntry> siteMap(const QString& path) const
    {
        std::vector<help::SiteMapEntry> all;
        collect(help::ParseSiteMap(text(path)), all);
        return all;
    }

    // Members are destroyed in reverse order, so chm_ must stay above file_: the opened file then
    // goes first, while the library object still exists.
    helptest::ChmLibrary chm_;
    std::unique_ptr<help::ChmFile> file_;
};

TEST_F(HelpFileTest, NamesItsTitleDefaultTopicContentsAndIndex)
{
    const help::ChmSystemInfo& system = file_->system();
    EXPECT_EQ(system.title, QStringLiteral("Quarvel Help"));
    EXPECT_EQ(system.defaultTopic, QStringLiteral("/welcome.htm"));
    EXPECT_EQ(system.contentsFile, QStringLiteral("/contents.hhc"));
    EXPECT_EQ(system.indexFile, QStringLiteral("/index.hhk"));
    EXPECT_EQ(system.lcid, 0x0409u);
    EXPECT_TRUE(file_->read(system.defaultTopic).has_value());
}

TEST_F(HelpFileTest, EveryContextNumberOpensAPageOfTheFile)
{
    // The header is the one list of numbers; the program's table must answer each of them.
    QFile header(QStringLiteral(QUARVEL_HELP_SOURCE_DIR "/HelpContext.h"));
    ASSERT_TRUE(header.open(QIODevice::ReadOnly));
    // Takes decimal numbers of names starting with IDH_: "#define IDH_X 12" gives 12. A
    // hexadecimal 0x10 would be read as 0, because the match stops at the x.
    static const QRegularExpression define(QStringLiteral(R"(#define\s+(IDH_\w+)\s+(\d+))"));
    QSet<std::uint32_t> declared;
    for (auto it = define.globalMatch(QString::fromUtf8(header.readAll())); it.hasNext();)
        declared.insert(it.next().captured(2).toUInt());
    // Without this, a pattern that matched nothing and an empty topic table would compare equal
    // below.
    ASSERT_FALSE(declared.isEmpty());

    QSet<std::uint32_t> mapped;
    for (const help::HelpTopic& topic : help::HelpTopics()) {
        mapped.insert(topic.context);
        expectLeadsIntoTheFile(ChmBrowser::topicUrl(QString::fromLatin1(topic.page)),
            QStringLiteral("context %1").arg(topic.context));
    }
    // Equal sets cover both directions: a number in the header without a topic fails, and so does
    // a topic whose number the header does not declare.
    EXPECT_EQ(mapped, declared);
    EXPECT_STREQ(help::HelpTopicPage(0), "menus.htm") << "F1 in an open menu asks for context 0";
    // A number without a topic gives a null pointer, not a default page.
    EXPECT_EQ(help::HelpTopicPage(4711), nullptr);
}

TEST_F(HelpFileTest, EveryContentsAndIndexEntryOpensAPlaceInTheFile)
{
    for (const QString& path : { file_->system().contentsFile, file_->system().indexFile }) {
        const auto entries = siteMap(path);
        // The loop below passes on an empty list, so a contents or index file that failed to parse
        // has to be caught here.
        EXPECT_GT(entries.size(), 10u) << path.toStdString();
        // An entry without a page is a heading that merely groups others and has nothing to open.
        for (const auto& entry : entries)
            if (!entry.local.isEmpty())
                expectLeadsIntoTheFile(
                    ChmBrowser::topicUrl(entry.local), path + QLatin1Char(' ') + entry.name);
    }
}

TEST_F(HelpFileTest, EveryLinkAndPictureOfEveryPageLeadsIntoTheFile)
{
    static const QRegularExpression reference(
        QStringLiteral(R"re(\b(href|src)\s*=\s*"([^"]*)")re"), QRegularExpression::CaseInsensitiveOption);
    int checked = 0;
    for (const QString& page : pages()) {
        const QUrl base = ChmBrowser::topicUrl(page);
        for (auto it = reference.globalMatch(text(page)); it.hasNext();) {
            const QUrl link(it.next().captured(2));
            // A relative link has no scheme and stays inside the file. The others are checked for
            // their scheme alone, and nothing is fetched.
            if (!link.isRelative()) {
                EXPECT_TRUE(
                    link.scheme() == QLatin1String("https") || link.scheme() == QLatin1String("mailto"))
                    << page.toStdString() << ": " << link.toString().toStdString();
                continue;
            }
            // Resolving against the page makes "../links.htm" on /sub/page.htm lead to /links.htm,
            // and a bare "#x" lead to the page itself, so its anchor is looked up there.
            expectLeadsIntoTheFile(base.resolved(link), page);
            ++checked;
        }
    }
    // Counts the links followed into the file, so a pattern that stops matching fails here instead
    // of passing with nothing checked.
    EXPECT_GT(checked, 50);
}

TEST_F(HelpFileTest, EveryPageCanBeReachedFromTheContents)
{
    QSet<QString> listed;
    // Going through topicUrl and insidePath drops the fragment and gives the path the form that
    // objects() uses. Several entries for places on one page therefore count as that one page.
    for (const auto& entry : siteMap(file_->system().contentsFile))
        if (!entry.local.isEmpty())
            listed.insert(ChmBrowser::insidePath(ChmBrowser::topicUrl(entry.local)));
    for (const QString& page : pages())
        EXPECT_TRUE(listed.contains(page)) << page.toStdString() << " is in no contents entry";
}

TEST_F(HelpFileTest, HoldsNoPathOfTheMachineItWasBuiltOn)
{
    // The compressed objects are read back whole, so a path inside any of them would show.
    const QByteArray folders[]
        = { QByteArrayLiteral(QUARVEL_TOP_SOURCE_DIR), QByteArrayLiteral(QUARVEL_BUILD_DIR) };
    const QStringList objects = file_->objects();
    // Guards against a listing that comes back nearly empty, for which the search below would find
    // nothing and pass.
    ASSERT_GT(objects.size(), 20);
    for (const QString& object : objects) {
        const auto data = file_->read(object);
        if (!data)
            continue;
        for (const QByteArray& folder : folders)
            EXPECT_FALSE(data->contains(folder)) << object.toStdString() << " holds " << folder.toStdString();
    }
}

TEST(ChmFileTest, ReadsAFileInAnotherLanguageAndCodePage)
{
    helptest::ChmLibrary chm;
    auto file = chm.open(helptest::fixtureFile());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->system().lcid, 0x0405u);
    EXPECT_EQ(file->system().title, QStringLiteral("Nápověda"));
    EXPECT_EQ(file->system().defaultTopic, QStringLiteral("/cz1250.htm"));
    EXPECT_EQ(file->system().contentsFile, QStringLiteral("/obsah.hhc"));
    // chmlib matches paths without regard to letter case, as the links of help pages expect.
    EXPECT_TRUE(file->read(QStringLiteral("/SUB/Page.HTM")).has_value());
    EXPECT_FALSE(file->read(QStringLiteral("/no-such-page.htm")).has_value());
}

TEST(ChmFileTest, OpensNothingThatIsNoHelpFile)
{
    helptest::ChmLibrary chm;
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("text.chm"), "this is no help file");
    testsupport::writeFile(dir.file("empty.chm"), "");
    // Four ways to fail: no such file, a file with other content, a file of no bytes, and a
    // directory. Each must give a null result.
    for (const std::string& name :
        { dir.file("missing.chm"), dir.file("text.chm"), dir.file("empty.chm"), dir.path() })
        EXPECT_FALSE(help::ChmFile::open(chm.entries(), QString::fromStdString(name))) << name;
    // The file is the good one the other tests open, so the default-constructed entries are what
    // makes this fail.
    EXPECT_FALSE(help::ChmFile::open(help::ChmEntries(), helptest::helpFile())) << "without chmlib";
}

} // namespace
