#pragma once

#include "help/SiteMap.h"

#include <QHash>
#include <QUrl>
#include <QWidget>
#include <memory>

class QAction;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace platform {
class Dialogs;
}

namespace help {

class ChmBrowser;
class ChmFile;

/// The help viewer window of one help file: the table of contents and the index beside the
/// page, with back, forward and home. A window of its own, owned by nobody, so it stays open
/// beside the program's windows; it does not keep the program running.
///
/// Object names for tests and style: "navigation" (the tab set), "contents" (tree), "keyword"
/// (the index's search line), "index" (list), "page" (the browser), actions "back",
/// "forward", "home".
class HelpViewer final : public QWidget {
    Q_OBJECT
public:
    explicit HelpViewer(std::unique_ptr<ChmFile> file);
    ~HelpViewer() override;

    const ChmFile& file() const { return *file_; }

    /// The contents tab; the default topic when no page is shown yet.
    void showContents();
    /// The index tab with the focus in its search line; the default topic when no page is shown.
    void showIndex();
    /// A page as a contents or index entry names it ("scripts.htm#terminator").
    void showTopic(const QString& local);
    /// The file's default topic, or its first contents entry when it names none.
    void showDefaultTopic();
    /// The address of the page shown (chm:/path), empty before the first.
    QUrl currentPage() const;

    /// Where links that lead out of the help file go; without dialogs they are not followed.
    void setDialogs(platform::Dialogs* dialogs) { dialogs_ = dialogs; }

private:
    void buildContents();
    void buildIndex();
    void addIndexEntries(const std::vector<SiteMapEntry>& entries, int depth);
    void followLink(const QUrl& link);
    void pageChanged(const QUrl& url);
    void contentsItemChosen(QTreeWidgetItem* item);
    void keywordTyped(const QString& text);
    void openIndexItem(QListWidgetItem* item);

    std::unique_ptr<ChmFile> file_;
    platform::Dialogs* dialogs_ = nullptr;
    QTabWidget* navigation_ = nullptr;
    QTreeWidget* contents_ = nullptr;
    QLineEdit* keyword_ = nullptr;
    QListWidget* index_ = nullptr;
    ChmBrowser* page_ = nullptr;
    QAction* back_ = nullptr;
    QAction* forward_ = nullptr;
    QAction* home_ = nullptr;
    QHash<QString, QTreeWidgetItem*> contentsByPage_; // lower-cased path inside the file
    bool syncing_ = false;
};

} // namespace help
