#pragma once

#include <QString>
#include <vector>

namespace help {

/// One entry of a help file's table of contents (.hhc) or index (.hhk): its name, the page it
/// opens (empty for a heading that only holds others) and the entries nested under it.
struct SiteMapEntry {
    QString name;
    QString local;
    std::vector<SiteMapEntry> children;
};

/// Reads the sitemap form both files share: nested <UL> lists whose <LI> items carry an
/// <OBJECT type="text/sitemap"> with "Name" and "Local" parameters. Tolerant of the missing
/// end tags and odd letter case such files have.
std::vector<SiteMapEntry> ParseSiteMap(const QString& html);

} // namespace help
