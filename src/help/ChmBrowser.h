#pragma once

#include <QTextBrowser>

namespace help {

class ChmFile;

/// The page pane of the help viewer: shows the pages of one help file, with their pictures,
/// style sheets and links, read from the file itself. Pages are addressed as chm:/path.
class ChmBrowser final : public QTextBrowser {
    Q_OBJECT
public:
    /// file must outlive the browser.
    ChmBrowser(const ChmFile& file, QWidget* parent);

    QVariant loadResource(int type, const QUrl& name) override;

    /// The address of a topic as a contents, index or #SYSTEM entry names it ("sub/page.htm#part",
    /// "/page.htm", "ms-its:other.chm::/page.htm").
    static QUrl topicUrl(const QString& local);
    /// The path inside the help file that an address names ("/sub/page.htm").
    static QString insidePath(const QUrl& url);
    /// The scheme of the addresses inside the help file.
    static constexpr QLatin1String Scheme { "chm" };

private:
    const ChmFile& file_;
};

} // namespace help
