/*
 * Turns sitemap HTML into a tree of entries in one pass over its tags, without building a
 * document. ParseSiteMap keeps a stack of open lists that decides where an entry goes, and gathers
 * each entry between an opening sitemap object and its end tag. The helpers pick attribute values
 * out of a tag and resolve character references in them. LI tags are ignored, so nesting comes
 * from the UL tags alone.
 */
#include "help/SiteMap.h"

#include <QRegularExpression>
#include <utility>

namespace help {

namespace {

QString attribute(const QString& attributes, QLatin1String name)
{
    static const QRegularExpression pair(
        QStringLiteral(R"re(([A-Za-z_:][-A-Za-z0-9_:.]*)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>]+)))re"));
    for (auto it = pair.globalMatch(attributes); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured(1).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // Groups 2 to 4 are the double-quoted, single-quoted and bare forms. A group that took no
        // part starts at -1, so an empty quoted value is still recognised as the match.
        for (int group = 2; group <= 4; ++group)
            if (match.capturedStart(group) >= 0)
                return match.captured(group);
        return {};
    }
    return {};
}

// Character references in a parameter value (&amp;, &#233;, &#xE9;): the sitemap is HTML.
QString unescape(const QString& value)
{
    if (!value.contains(u'&'))
        return value;
    static const QRegularExpression reference(QStringLiteral(R"(&(#[0-9]+|#[xX][0-9A-Fa-f]+|[A-Za-z]+);)"));
    static const std::pair<QLatin1String, char16_t> named[] = {
        { QLatin1String("amp"), u'&' },
        { QLatin1String("lt"), u'<' },
        { QLatin1String("gt"), u'>' },
        { QLatin1String("quot"), u'"' },
        { QLatin1String("apos"), u'\'' },
        { QLatin1String("nbsp"), u'\u00A0' },
    };
    QString result;
    qsizetype done = 0;
    for (auto it = reference.globalMatch(value); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString body = match.captured(1);
        // Starts as the reference itself, so an unknown name or a number out of range stays in the
        // text as written.
        QString replacement = match.captured(0);
        if (body.startsWith(u'#')) {
            bool ok = false;
            const uint code = body.startsWith(QLatin1String("#x"), Qt::CaseInsensitive)
                ? body.mid(2).toUInt(&ok, 16)
                : body.mid(1).toUInt(&ok, 10);
            if (ok && code > 0 && code <= 0x10FFFF) {
                const char32_t character = code;
                replacement = QString::fromUcs4(&character, 1);
            }
        } else {
            for (const auto& [entity, character] : named)
                if (body == entity)
                    replacement = QChar(character);
        }
        // Copies the text between the last reference and this one. For "a&#38;b" the match spans 1
        // to 6: "a" is copied, "&" added, done becomes 6 and the tail "b" follows the loop.
        // Replaced text is not scanned again, so "&amp;lt;" gives "&lt;".
        result += QStringView(value).mid(done, match.capturedStart(0) - done);
        result += replacement;
        done = match.capturedEnd(0);
    }
    result += QStringView(value).mid(done);
    return result;
}

} // namespace

std::vector<SiteMapEntry> ParseSiteMap(const QString& html)
{
    std::vector<SiteMapEntry> root;
    // The lists that are open; a <UL> nests under the last entry of the list around it.
    std::vector<std::vector<SiteMapEntry>*> lists { &root };
    int openLists = 0;
    bool inObject = false;
    SiteMapEntry pending;
    bool pendingHasName = false;

    static const QRegularExpression tag(QStringLiteral(R"(<\s*(/?)\s*([A-Za-z]+)([^>]*)>)"));
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const bool closing = !match.capturedView(1).isEmpty();
        const QString name = match.captured(2).toLower();
        const QString attributes = match.captured(3);
        if (name == QLatin1String("ul")) {
            if (!closing) {
                std::vector<SiteMapEntry>* around = lists.back();
                // The outermost list, or one opened before its surrounding list has an entry, adds
                // to that surrounding list instead of nesting. After UL, entry A, UL, the stack is
                // root, root, A's children. The pointers stay valid because an outer vector grows
                // only once the lists inside it are closed.
                lists.push_back(openLists == 0 || around->empty() ? around : &around->back().children);
                ++openLists;
            } else if (lists.size() > 1) {
                lists.pop_back();
                --openLists;
            }
        } else if (name == QLatin1String("object")) {
            if (!closing
                && attribute(attributes, QLatin1String("type"))
                        .compare(QLatin1String("text/sitemap"), Qt::CaseInsensitive)
                    == 0) {
                inObject = true;
                pending = SiteMapEntry();
                pendingHasName = false;
            } else if (closing && inObject) {
                inObject = false;
                // An entry joins the tree only at its end tag and only if it had a Name parameter.
                // One left open is discarded when the next sitemap object starts.
                if (pendingHasName)
                    lists.back()->push_back(std::move(pending));
            }
        } else if (name == QLatin1String("param") && inObject) {
            const QString param = attribute(attributes, QLatin1String("name"));
            const QString value = unescape(attribute(attributes, QLatin1String("value")));
            // An index keyword may name several pages; the first one opens.
            if (param.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0 && !pendingHasName) {
                pending.name = value;
                pendingHasName = true;
            } else if (param.compare(QLatin1String("Local"), Qt::CaseInsensitive) == 0
                && pending.local.isEmpty()) {
                pending.local = value;
            }
        }
    }
    return root;
}

} // namespace help
