/*
 * Turns HTML Help calls into viewer windows, one for each absolute file name. A call is split into
 * file and page, the file's viewer is found or created, told what to show and then brought to the
 * front. A viewer deletes itself when its window closes, so the map holds QPointers that turn
 * null, and code using an entry must allow for that. Viewers still open are deleted when the
 * application is about to quit, or with this object.
 */
#include "help/ChmHelpControl.h"

#include "help/ChmFile.h"
#include "help/HelpTopics.h"
#include "help/HelpViewer.h"
#include "help/HtmlHlp.h"
#include "platform/ErrorReport.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

namespace help {

namespace {

void bringToFront(HelpViewer* viewer)
{
    // show() alone would leave a minimized window minimized, while showNormal() on the others
    // would undo a maximized one.
    if (viewer->isMinimized())
        viewer->showNormal();
    else
        viewer->show();
    viewer->raise();
    viewer->activateWindow();
}

} // namespace

ChmHelpControl::ChmHelpControl(const ChmEntries& chm)
    : chm_(chm)
{
    // The viewers close with the program, also when one is open as the main window closes.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &ChmHelpControl::closeAll);
}

ChmHelpControl::~ChmHelpControl()
{
    // Widgets cannot be destroyed once the application object is gone; the process is ending then.
    if (QCoreApplication::instance())
        closeAll();
}

// Passes the pointer on to the viewers already open; viewerFor gives it to later ones.
void ChmHelpControl::setDialogs(platform::Dialogs* dialogs)
{
    dialogs_ = dialogs;
    for (auto& [name, viewer] : viewers_)
        if (viewer)
            viewer->setDialogs(dialogs);
}

void ChmHelpControl::closeAll()
{
    // The map is emptied before the first viewer is destroyed, so nothing that runs during the
    // deletions finds a half-deleted set. Deleting a null pointer, left by a closed window, does
    // nothing.
    auto viewers = std::move(viewers_);
    viewers_.clear();
    for (auto& [name, viewer] : viewers)
        delete viewer.data();
}

HelpViewer* ChmHelpControl::viewerFor(const QString& fileName)
{
    const QString key = QFileInfo(fileName).absoluteFilePath();
    if (auto it = viewers_.find(key); it != viewers_.end()) {
        if (it->second)
            return it->second;
        // The window was closed and has deleted itself; the stale entry goes and the file is
        // opened anew.
        viewers_.erase(it);
    }
    std::unique_ptr<ChmFile> file = ChmFile::open(chm_, key);
    if (!file) {
        // As the system's viewer does, say why there is no help instead of showing nothing.
        const QString message = QFileInfo(key).isFile()
            ? QStringLiteral("Cannot open the help file %1: it is no help file or it is damaged").arg(key)
            : QStringLiteral("Cannot open the help file %1: there is no such file").arg(key);
        if (dialogs_)
            platform::reportError(*dialogs_, QApplication::activeWindow(), message);
        else
            qWarning("help: %s", qUtf8Printable(message));
        return nullptr;
    }
    auto* viewer = new HelpViewer(std::move(file));
    viewer->setDialogs(dialogs_);
    viewers_[key] = viewer;
    return viewer;
}

void ChmHelpControl::command(const char* file, unsigned command, std::uintptr_t data)
{
    if (command == hh::CloseAll) {
        closeAll();
        return;
    }
    // Other commands end here, before a file is opened, so they neither create a window nor report
    // an error.
    if (command != hh::DisplayTopic && command != hh::DisplayToc && command != hh::DisplayIndex
        && command != hh::HelpContext)
        return;
    if (!file || !*file)
        return;
    QString fileName = QFile::decodeName(file);
    QString topic;
    // "app.chm::/page.htm#part" gives the file "app.chm" and the topic "/page.htm#part". The split
    // has to come before viewerFor, which uses the file name as its key.
    if (const qsizetype separator = fileName.indexOf(QLatin1String("::")); separator >= 0) {
        topic = fileName.mid(separator + 2);
        fileName.truncate(separator);
    }
    HelpViewer* viewer = viewerFor(fileName);
    if (!viewer)
        return;
    switch (command) {
    case hh::DisplayToc:
        viewer->showContents();
        break;
    case hh::DisplayIndex:
        viewer->showIndex();
        break;
    // The number alone picks the page; a page named after "::" is not used here. With an unknown
    // number, a viewer that already shows a page keeps it.
    case hh::HelpContext:
        // A number the file does not know opens its default topic rather than nothing.
        if (const char* page = HelpTopicPage(static_cast<std::uint32_t>(data)))
            viewer->showTopic(QString::fromLatin1(page));
        else if (viewer->currentPage().isEmpty())
            viewer->showDefaultTopic();
        break;
    default:
        if (!topic.isEmpty())
            viewer->showTopic(topic);
        else
            viewer->showDefaultTopic();
        break;
    }
    bringToFront(viewer);
}

} // namespace help
