/*
 * Builds the help window and keeps its parts in step: a contents tree, a keyword list and the page
 * pane, all fed from one help file. Choosing an entry, following a link or pressing Home ends in
 * setting the pane's source. The pane then reports the change, and the matching contents entry is
 * selected under a guard flag so that this selection does not load a page again. The contents and
 * index are read once, in the constructor, before the signals are connected.
 */
#include "help/HelpViewer.h"

#include "help/ChmBrowser.h"
#include "help/ChmFile.h"
#include "help/HtmlText.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace help {

namespace {

// LocalRole keeps the page address of an entry, in the tree and in the list alike. KeywordRole is
// used in the list only, for the search by typing.
constexpr int LocalRole = Qt::UserRole;
constexpr int KeywordRole = Qt::UserRole + 1;

// Links the desktop may open; anything else in a page (file:, program schemes) is not followed.
bool isExternalLink(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https")
        || scheme == QLatin1String("mailto") || scheme == QLatin1String("ftp");
}

// Schemes whose addresses followLink shows in this window. Those other than chm must first pass
// through topicUrl, which drops the part up to "::".
bool namesHelpPage(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == ChmBrowser::Scheme || scheme == QLatin1String("ms-its") || scheme == QLatin1String("mk")
        || scheme == QLatin1String("its");
}

// A file that names no such object, or names one that cannot be read, gives an empty list, so the
// tab stays empty and the viewer still opens.
std::vector<SiteMapEntry> readSiteMap(const ChmFile& file, const QString& path)
{
    if (path.isEmpty())
        return {};
    const std::optional<QByteArray> data = file.read(path);
    return data ? ParseSiteMap(DecodeHtml(*data, file.system().lcid)) : std::vector<SiteMapEntry>();
}

// The key under which a page is found in contentsByPage_. It leaves out the fragment and ignores
// case: "chm:/Sub/Page.htm#part" gives "/sub/page.htm".
QString pageKey(const QUrl& url)
{
    return ChmBrowser::insidePath(url).toLower();
}

} // namespace

HelpViewer::HelpViewer(std::unique_ptr<ChmFile> file)
    : QWidget(nullptr)
    , file_(std::move(file))
{
    setObjectName(QStringLiteral("HelpViewer"));
    // Closing the window frees it together with the help file it owns, so whoever keeps a pointer
    // to a viewer must notice its deletion.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    const QString title = file_->system().title;
    setWindowTitle(title.isEmpty() ? QStringLiteral("Help") : title);

    auto* toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    back_ = toolBar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Back"));
    back_->setObjectName(QStringLiteral("back"));
    back_->setShortcut(QKeySequence::Back);
    back_->setEnabled(false);
    forward_ = toolBar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Forward"));
    forward_->setObjectName(QStringLiteral("forward"));
    forward_->setShortcut(QKeySequence::Forward);
    forward_->setEnabled(false);
    home_ = toolBar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("Home"));
    home_->setObjectName(QStringLiteral("home"));

    navigation_ = new QTabWidget;
    navigation_->setObjectName(QStringLiteral("navigation"));
    contents_ = new QTreeWidget;
    contents_->setObjectName(QStringLiteral("contents"));
    contents_->setHeaderHidden(true);
    contents_->setUniformRowHeights(true);
    navigation_->addTab(contents_, QStringLiteral("Contents"));

    auto* indexTab = new QWidget;
    auto* indexLayout = new QVBoxLayout(indexTab);
    indexLayout->setContentsMargins(6, 6, 6, 6);
    auto* keywordLabel = new QLabel(QStringLiteral("&Type in the keyword to find:"));
    keyword_ = new QLineEdit;
    keyword_->setObjectName(QStringLiteral("keyword"));
    keyword_->setClearButtonEnabled(true);
    keywordLabel->setBuddy(keyword_);
    index_ = new QListWidget;
    index_->setObjectName(QStringLiteral("index"));
    index_->setUniformItemSizes(true);
    auto* display = new QPushButton(QStringLiteral("&Display"));
    indexLayout->addWidget(keywordLabel);
    indexLayout->addWidget(keyword_);
    indexLayout->addWidget(index_, 1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(display);
    indexLayout->addLayout(buttonRow);
    navigation_->addTab(indexTab, QStringLiteral("Index"));

    page_ = new ChmBrowser(*file_, this);
    page_->setObjectName(QStringLiteral("page"));

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(navigation_);
    splitter->addWidget(page_);
    // Only the page pane stretches, so extra width goes to it and the navigation keeps its size.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({ 300, 620 });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(splitter, 1);

    buildContents();
    buildIndex();

    connect(back_, &QAction::triggered, page_, &QTextBrowser::backward);
    connect(forward_, &QAction::triggered, page_, &QTextBrowser::forward);
    connect(home_, &QAction::triggered, this, &HelpViewer::showDefaultTopic);
    // The browser's history decides when Back and Forward can be used; both start disabled because
    // there is no history yet.
    connect(page_, &QTextBrowser::backwardAvailable, back_, &QAction::setEnabled);
    connect(page_, &QTextBrowser::forwardAvailable, forward_, &QAction::setEnabled);
    connect(page_, &QTextBrowser::anchorClicked, this, &HelpViewer::followLink);
    connect(page_, &QTextBrowser::sourceChanged, this, &HelpViewer::pageChanged);
    connect(contents_, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* item) { contentsItemChosen(item); });
    // A click on the item that is already current raises no currentItemChanged. This signal lets
    // such a click return to the item's page after a link has led elsewhere.
    connect(contents_, &QTreeWidget::itemClicked, this,
        [this](QTreeWidgetItem* item) { contentsItemChosen(item); });
    connect(contents_, &QTreeWidget::itemExpanded, this,
        [this](QTreeWidgetItem* item) { item->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon)); });
    connect(contents_, &QTreeWidget::itemCollapsed, this,
        [this](QTreeWidgetItem* item) { item->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon)); });
    // textEdited reports only the user's own edits, not text set by code.
    connect(keyword_, &QLineEdit::textEdited, this, &HelpViewer::keywordTyped);
    connect(keyword_, &QLineEdit::returnPressed, this, [this] { openIndexItem(index_->currentItem()); });
    connect(index_, &QListWidget::itemActivated, this, &HelpViewer::openIndexItem);
    connect(display, &QPushButton::clicked, this, [this] { openIndexItem(index_->currentItem()); });

    resize(920, 640);
    // Centres the window, which needs the size set just above. On an available area of 1920 by
    // 1040 at the origin, the 920 by 640 window goes to 500, 200. Without a screen the position is
    // left to the system.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// Members are destroyed before QWidget's destructor deletes the child widgets. Left to that order,
// the pane would outlive file_ while still holding a reference to it.
HelpViewer::~HelpViewer()
{
    // The page pane reads from the file; it goes first.
    delete page_;
}

void HelpViewer::buildContents()
{
    const std::vector<SiteMapEntry> entries = readSiteMap(*file_, file_->system().contentsFile);
    const QIcon book = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const QIcon page = style()->standardIcon(QStyle::SP_FileIcon);
    // A lambda cannot name itself, so it receives itself as self in order to descend into the
    // children. A null parent puts the entry at the top level of the tree.
    auto add = [&](auto& self, const std::vector<SiteMapEntry>& list, QTreeWidgetItem* parent) -> void {
        for (const SiteMapEntry& entry : list) {
            auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(contents_);
            item->setText(0, entry.name);
            item->setData(0, LocalRole, entry.local);
            item->setIcon(0, entry.children.empty() ? page : book);
            if (!entry.local.isEmpty()) {
                const QString key = pageKey(ChmBrowser::topicUrl(entry.local));
                // The first entry for a page wins. "a.htm#x" and "a.htm#y" share the key "/a.htm",
                // so showing either one selects whichever comes first in the contents.
                if (!contentsByPage_.contains(key))
                    contentsByPage_.insert(key, item);
            }
            self(self, entry.children, item);
        }
    };
    add(add, entries, nullptr);
    for (int i = 0; i < contents_->topLevelItemCount(); ++i)
        contents_->topLevelItem(i)->setExpanded(true);
}

void HelpViewer::buildIndex()
{
    addIndexEntries(readSiteMap(*file_, file_->system().indexFile), 0);
}

// Flattens the keyword tree into one list, each parent directly followed by its children, with
// four spaces for each level: depth 2 gives eight. Only top-level entries carry their name,
// without indent, as the keyword; the empty one of a sub-entry matches no typed text.
void HelpViewer::addIndexEntries(const std::vector<SiteMapEntry>& entries, int depth)
{
    for (const SiteMapEntry& entry : entries) {
        auto* item = new QListWidgetItem(QString(depth * 4, u' ') + entry.name, index_);
        item->setData(LocalRole, entry.local);
        item->setData(KeywordRole, depth == 0 ? entry.name : QString());
        addIndexEntries(entry.children, depth + 1);
    }
}

void HelpViewer::showContents()
{
    // Tab numbers follow the order of the addTab calls in the constructor: contents 0, index 1.
    navigation_->setCurrentIndex(0);
    if (page_->source().isEmpty())
        showDefaultTopic();
}

void HelpViewer::showIndex()
{
    navigation_->setCurrentIndex(1);
    keyword_->setFocus();
    if (page_->source().isEmpty())
        showDefaultTopic();
}

// Setting the source makes the pane fetch the page through ChmBrowser::loadResource and report the
// change, which leads to pageChanged.
void HelpViewer::showTopic(const QString& local)
{
    page_->setSource(ChmBrowser::topicUrl(local));
}

void HelpViewer::showDefaultTopic()
{
    QString topic = file_->system().defaultTopic;
    // Runs only while no topic is known. It walks the tree from the top, parents before children,
    // and skips headings without a page. When no entry has one either, the pane stays as it is.
    for (QTreeWidgetItemIterator it(contents_); topic.isEmpty() && *it; ++it)
        topic = (*it)->data(0, LocalRole).toString();
    if (!topic.isEmpty())
        showTopic(topic);
}

QUrl HelpViewer::currentPage() const
{
    return page_->source();
}

// The pane does not open links by itself, so each clicked link arrives here.
void HelpViewer::followLink(const QUrl& link)
{
    if (link.isRelative()) {
        // Relative links count from the page shown: "b.htm#x" on chm:/sub/a.htm leads to
        // chm:/sub/b.htm#x.
        page_->setSource(page_->source().resolved(link));
        return;
    }
    if (namesHelpPage(link)) {
        // An address such as "ms-its:other.chm::/page.htm" becomes chm:/page.htm and is looked up
        // in the file open here, whatever file it names.
        page_->setSource(link.scheme() == ChmBrowser::Scheme ? link : ChmBrowser::topicUrl(link.toString()));
        return;
    }
    if (isExternalLink(link) && dialogs_)
        dialogs_->openExternal(link);
}

void HelpViewer::pageChanged(const QUrl& url)
{
    // A page without a contents entry leaves the selection as it was.
    QTreeWidgetItem* item = contentsByPage_.value(pageKey(url));
    if (!item || item == contents_->currentItem())
        return;
    // setCurrentItem signals at once, and contentsItemChosen would then load the entry's own
    // address. With a.htm#part shown and an entry for a.htm, that would lose the place in the
    // page. The flag must therefore enclose the call.
    syncing_ = true;
    contents_->setCurrentItem(item);
    contents_->scrollToItem(item);
    syncing_ = false;
}

void HelpViewer::contentsItemChosen(QTreeWidgetItem* item)
{
    if (syncing_ || !item)
        return;
    const QString local = item->data(0, LocalRole).toString();
    if (local.isEmpty()) {
        item->setExpanded(!item->isExpanded());
        return;
    }
    const QUrl url = ChmBrowser::topicUrl(local);
    // Choosing another item with the mouse arrives through two signals; the second finds the page
    // already set and does not load it again.
    if (url != page_->source())
        page_->setSource(url);
}

// Moves to the first row whose keyword begins with the text, ignoring case, and puts it at the top
// of the list. It opens no page; Return or Display does that. Without a match the current row
// stays.
void HelpViewer::keywordTyped(const QString& text)
{
    // Every string starts with the empty one, so without this test clearing the line would jump to
    // the first row.
    if (text.isEmpty())
        return;
    for (int row = 0; row < index_->count(); ++row) {
        QListWidgetItem* item = index_->item(row);
        if (item->data(KeywordRole).toString().startsWith(text, Qt::CaseInsensitive)) {
            index_->setCurrentItem(item);
            index_->scrollToItem(item, QAbstractItemView::PositionAtTop);
            return;
        }
    }
}

// The item is null when the list has no current row. An entry without a page of its own does
// nothing.
void HelpViewer::openIndexItem(QListWidgetItem* item)
{
    if (!item)
        return;
    const QString local = item->data(LocalRole).toString();
    if (!local.isEmpty())
        showTopic(local);
}

} // namespace help
