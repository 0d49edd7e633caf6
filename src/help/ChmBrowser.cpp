#include "help/ChmBrowser.h"

#include "help/ChmFile.h"
#include "help/HtmlText.h"

#include <QTextDocument>

namespace help {

ChmBrowser::ChmBrowser(const ChmFile& file, QWidget* parent)
    : QTextBrowser(parent)
    , file_(file)
{
    // Links are followed by the viewer, which decides what stays inside the help file.
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

QUrl ChmBrowser::topicUrl(const QString& local)
{
    QString path = local.trimmed();
    path.replace(u'\\', u'/');
    // Addresses of the form ms-its:file.chm::/page.htm and mk:@MSITStore:file.chm::/page.htm
    // name a page of a help file; this viewer shows the one it has open.
    if (const qsizetype separator = path.indexOf(QLatin1String("::")); separator >= 0)
        path = path.mid(separator + 2);
    QString fragment;
    if (const qsizetype hash = path.indexOf(u'#'); hash >= 0) {
        fragment = path.mid(hash + 1);
        path.truncate(hash);
    }
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    QUrl url;
    url.setScheme(Scheme);
    url.setPath(path, QUrl::DecodedMode);
    if (!fragment.isEmpty())
        url.setFragment(fragment, QUrl::DecodedMode);
    return url;
}

QString ChmBrowser::insidePath(const QUrl& url)
{
    QString path = url.path(QUrl::FullyDecoded);
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    return path;
}

QVariant ChmBrowser::loadResource(int type, const QUrl& name)
{
    const QUrl url = name.isRelative() ? source().resolved(name) : name;
    if (url.scheme() != Scheme)
        return {}; // nothing is fetched from outside the help file
    const QString path = insidePath(url);
    const std::optional<QByteArray> data = file_.read(path);
    switch (type) {
    case QTextDocument::HtmlResource:
        if (!data)
            return QStringLiteral(
                "<html><head><title>Page not found</title></head><body><h1>Page not found</h1>"
                "<p>The help file holds no page %1.</p></body></html>")
                .arg(path.toHtmlEscaped());
        return DecodeHtml(*data, file_.system().lcid);
    case QTextDocument::StyleSheetResource:
        return data ? QVariant(DecodeHtml(*data, file_.system().lcid)) : QVariant();
    default:
        return data ? QVariant(*data) : QVariant();
    }
}

} // namespace help
