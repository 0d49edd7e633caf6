/*
 * Checks that the HTML-like contents and index files of a help file are parsed into a tree of
 * entries with a name, a target and children. One sample covers the loose markup such files use,
 * and its result is compared branch by branch. The other tests cover a keyword with several
 * targets and input that is cut off or badly nested, where the parser must return what it could
 * read instead of failing.
 */
#include "help/SiteMap.h"

#include <gtest/gtest.h>

namespace {

using help::ParseSiteMap;
using help::SiteMapEntry;

// A contents file as help compilers write it: upper-case tags, LI without end tags, a site
// properties object, a heading without a page, nesting two deep.
const QString Contents = QStringLiteral(R"(<!DOCTYPE HTML PUBLIC "-//IETF//DTD HTML//EN">
<HTML><HEAD></HEAD><BODY>
<OBJECT type="text/site properties"><param name="ImageType" value="Folder"></OBJECT>
<UL>
  <LI> <OBJECT type="text/sitemap"><param name="Name" value="Welcome"><param name="Local" value="welcome.htm"></OBJECT>
  <LI> <OBJECT type="text/sitemap"><param name="Name" value="Getting started"></OBJECT>
  <UL>
    <LI> <object TYPE="text/sitemap"><PARAM NAME="name" VALUE="Connecting"><PARAM NAME="local" VALUE="connecting.htm"></object>
    <UL>
      <LI> <OBJECT type="text/sitemap"><param name="Name" value='Kinds &amp; names'><param name="Local" value="kinds.htm#ado"></OBJECT>
    </UL>
    <LI> <OBJECT type="text/sitemap"><param name="Name" value="Caf&#233; &#x263A;"><param name="Local" value=odbc.htm></OBJECT>
  </UL>
  <LI> <OBJECT type="text/sitemap"><param name="Name" value="Reference"><param name="Local" value="menus.htm"></OBJECT>
</UL>
</BODY></HTML>)");

TEST(SiteMapTest, ReadsNestedContents)
{
    const std::vector<SiteMapEntry> root = ParseSiteMap(Contents);
    // Three and not four: the site properties object has another type than text/sitemap and makes
    // no entry.
    ASSERT_EQ(root.size(), 3u);
    EXPECT_EQ(root[0].name, QStringLiteral("Welcome"));
    EXPECT_EQ(root[0].local, QStringLiteral("welcome.htm"));
    EXPECT_TRUE(root[0].children.empty());

    const SiteMapEntry& started = root[1];
    EXPECT_EQ(started.name, QStringLiteral("Getting started"));
    EXPECT_TRUE(started.local.isEmpty());
    // The inner list follows an LI that was never closed, so it belongs to the entry read just
    // before it. "Connecting" gets its own child in the same way.
    ASSERT_EQ(started.children.size(), 2u);
    EXPECT_EQ(started.children[0].name, QStringLiteral("Connecting"));
    ASSERT_EQ(started.children[0].children.size(), 1u);
    // Entities in values are decoded, named ones such as &amp; here and numeric ones in "Café ☺"
    // below, where &#233; is é and &#x263A; is ☺.
    EXPECT_EQ(started.children[0].children[0].name, QStringLiteral("Kinds & names"));
    EXPECT_EQ(started.children[0].children[0].local, QStringLiteral("kinds.htm#ado"));
    EXPECT_EQ(started.children[1].name, QStringLiteral("Café ☺"));
    // This value stands without quotes in the sample and ends at the closing bracket of its tag.
    EXPECT_EQ(started.children[1].local, QStringLiteral("odbc.htm"));

    EXPECT_EQ(root[2].name, QStringLiteral("Reference"));
}

TEST(SiteMapTest, AnIndexKeywordWithSeveralPagesOpensTheFirst)
{
    // The first Name is the keyword, and each later Name is the title of the page whose Local
    // follows it. Name and target must therefore both keep their first value: letting later ones
    // overwrite would give "Config" and config.htm.
    const std::vector<SiteMapEntry> root = ParseSiteMap(QStringLiteral(
        R"(<UL><LI><OBJECT type="text/sitemap"><param name="Name" value="terminator">
        <param name="Name" value="Scripts"><param name="Local" value="scripts.htm">
        <param name="Name" value="Config"><param name="Local" value="config.htm"></OBJECT></UL>)"));
    ASSERT_EQ(root.size(), 1u);
    EXPECT_EQ(root[0].name, QStringLiteral("terminator"));
    EXPECT_EQ(root[0].local, QStringLiteral("scripts.htm"));
}

TEST(SiteMapTest, DamagedFilesGiveWhatCanBeRead)
{
    EXPECT_TRUE(ParseSiteMap(QString()).empty());
    // The text ends inside a param tag, before the object is complete, so no entry comes of it.
    EXPECT_TRUE(
        ParseSiteMap(QStringLiteral("<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\"")).empty());
    // More closing lists than opening ones, and an object never closed at the end.
    const auto root = ParseSiteMap(QStringLiteral(
        R"(</UL></UL><UL><LI><OBJECT type="text/sitemap"><param name="Name" value="A"></OBJECT></UL></UL>
        <UL><LI><OBJECT type="text/sitemap"><param name="Name" value="B">)"));
    // The surplus closing tags before and after the list do no harm, and A is kept. B is dropped
    // because an entry is added when its object closes, which never happens here.
    ASSERT_EQ(root.size(), 1u);
    EXPECT_EQ(root[0].name, QStringLiteral("A"));
}

} // namespace
