/*
 * Saves a window's placement and its named integers to the store as text and puts them back on the
 * next run. Properties have to be registered before restore() or store(), since both walk props_.
 * restore() places the window first and then applies the properties; those a maximised window
 * cannot hold yet wait in pending_, and the event filter tries them again after a resize. store()
 * writes the values and flushes them, and stored_ keeps storeIfNotStored() from doing it twice.
 * Both report a std::exception instead of passing it to the caller.
 */
#include "platform/FormStorage.h"

#include "platform/ErrorReport.h"
#include "settings/KeyValueStore.h"

#include <QEvent>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <charconv>
#include <optional>

namespace platform {

namespace {

// These numbers are the stored form of ShowCmd, so changing one would misread what earlier runs
// saved.
constexpr int kShowNormal = 1;
constexpr int kShowMinimized = 2;
constexpr int kShowMaximized = 3;

// The whole text must be one decimal int: "12" gives 12, while "", "12px", " 12" and a number
// beyond the int range throw.
int toInt(std::string_view name, std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        throw Error("Invalid stored value " + std::string(name) + " = \"" + std::string(text) + "\"");
    return value;
}

// "10,20,810,620" gives four values. An empty piece, as in "10,,810,620", fails in toInt, and a
// wrong number of pieces fails the count check.
std::vector<int> toInts(std::string_view name, std::string_view text, size_t count)
{
    std::vector<int> values;
    for (size_t start = 0;;) {
        const size_t comma = text.find(',', start);
        values.push_back(
            toInt(name, text.substr(start, comma == std::string_view::npos ? comma : comma - start)));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    if (values.size() != count)
        throw Error("Invalid stored value " + std::string(name) + " = \"" + std::string(text) + "\"");
    return values;
}

// A placement from another screen set-up may lie where no screen is now; such a window is
// brought back onto the primary screen with its size kept where it fits.
QRect onSomeScreen(QRect rect)
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        // At least 50 by 50 pixels must show on one screen: a window whose left edge is at 1900 on
        // a single screen 1920 wide shows 20 columns and is moved.
        const QRect visible = screen->availableGeometry().intersected(rect);
        if (visible.width() >= 50 && visible.height() >= 50)
            return rect;
    }
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return rect;
    const QRect available = primary->availableGeometry();
    // Each side is limited on its own: 2000 by 900 on an available area of 1920 by 1040 becomes
    // 1920 by 900.
    rect.setSize(rect.size().boundedTo(available.size()));
    rect.moveTopLeft(available.topLeft());
    return rect;
}

} // namespace

FormStorage::FormStorage(
    QWidget& form, settings::KeyValueStore& store, std::string group, Dialogs& dialogs, QObject* parent)
    : QObject(parent)
    , form_(form)
    , store_(store)
    , group_(std::move(group))
    , dialogs_(dialogs)
{
    setObjectName(QStringLiteral("FormStorage1"));
}

void FormStorage::addStoredProp(std::string name, std::function<int()> read, std::function<void(int)> apply)
{
    props_.push_back({ std::move(name), std::move(read), std::move(apply) });
}

void FormStorage::restore()
{
    try {
        const bool maximised = restorePlacement();
        pending_.clear();
        // Every value is parsed before one is applied, so a malformed text leaves all properties
        // as they were, though the placement is already set. Absent values are skipped.
        for (std::size_t i = 0; i < props_.size(); ++i)
            if (const auto text = store_.read(group_, props_[i].name))
                pending_.emplace_back(i, toInt(props_[i].name, *text));
        applyPending();
        // A window that is not maximised has no later size to wait for, so values that did not
        // hold are given up.
        if (maximised && !pending_.empty())
            form_.installEventFilter(this);
        else
            pending_.clear();
    } catch (const std::exception& error) {
        reportError(dialogs_, &form_, std::string(error.what()));
    }
}

void FormStorage::applyPending()
{
    // apply() may not achieve the value, so reading it back decides: 300 that reads back as 180
    // stays for the next try.
    std::erase_if(pending_, [this](const std::pair<std::size_t, int>& pending) {
        const StoredProp& prop = props_[pending.first];
        prop.apply(pending.second);
        return prop.read() == pending.second;
    });
}

bool FormStorage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &form_ && event->type() == QEvent::Resize) {
        // The normal size was already tried in restore(), so leaving the maximised state ends the
        // retries.
        if (!form_.isMaximized()) {
            pending_.clear();
            form_.removeEventFilter(this);
        } else {
            // After the resize has reached the window's layout and children.
            QTimer::singleShot(0, this, [this] {
                // Several resizes can queue several of these calls; once pending_ is empty the
                // later ones change nothing.
                applyPending();
                if (pending_.empty())
                    form_.removeEventFilter(this);
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

bool FormStorage::restorePlacement()
{
    const auto normPos = store_.read(group_, "NormPos");
    if (!normPos)
        return false; // first run: the system places the window
    const auto edges = toInts("NormPos", *normPos, 4);
    // Edges from a damaged file may lie anywhere in the int range: the size is computed wide,
    // so no edge pair can overflow into a rectangle that looks sound.
    const long long width = static_cast<long long>(edges[2]) - edges[0];
    const long long height = static_cast<long long>(edges[3]) - edges[1];
    if (width <= 0 || height <= 0 || width > QWIDGETSIZE_MAX || height > QWIDGETSIZE_MAX)
        throw Error("Invalid stored value NormPos = \"" + *normPos + "\"");
    const QRect rect(edges[0], edges[1], static_cast<int>(width), static_cast<int>(height));
    // Set before the maximised state, so that the window has a normal size to return to.
    form_.setGeometry(onSomeScreen(rect));

    // A window that was minimised comes back normal: starting as an icon only hides it.
    const auto showCmd = store_.read(group_, "ShowCmd");
    if (!showCmd || toInt("ShowCmd", *showCmd) != kShowMaximized)
        return false;
    form_.setWindowState(form_.windowState() | Qt::WindowMaximized);
    return true;
}

void FormStorage::store()
{
    try {
        storeValues();
        stored_ = true;
    } catch (const std::exception& error) {
        stored_ = true; // one report is enough; the destruction does not try again
        reportError(dialogs_, &form_, std::string(error.what()));
    }
}

void FormStorage::storeIfNotStored()
{
    if (!stored_)
        store();
}

void FormStorage::storeValues()
{
    const auto text = [](int value) { return std::to_string(value); };
    // The geometry of a maximised window is not the one to come back to, so the normal one is
    // preferred while Qt has it.
    const QRect normal = form_.normalGeometry().isValid() ? form_.normalGeometry() : form_.geometry();
    int showCmd = kShowNormal;
    if (form_.isMaximized())
        showCmd = kShowMaximized;
    else if (form_.isMinimized())
        showCmd = kShowMinimized;

    // restore() reads only NormPos, ShowCmd and the named properties; the other values are written
    // and not read back here.
    store_.write(group_, "FormVersion", "0");
    store_.write(group_, "Flags", "0");
    store_.write(group_, "ShowCmd", text(showCmd));
    store_.write(group_, "PixelsPerInch", text(form_.logicalDpiY()));
    store_.write(group_, "MinMaxPos", "-1,-1,-1,-1");
    // Right and bottom are left plus width and top plus height, one more than QRect::right() and
    // bottom(): left 100 and width 800 store 900, and restoring computes 900 - 100 = 800.
    store_.write(group_, "NormPos",
        text(normal.left()) + "," + text(normal.top()) + "," + text(normal.left() + normal.width()) + ","
            + text(normal.top() + normal.height()));
    store_.write(group_, "Visible", form_.isVisible() ? "1" : "0");
    for (const auto& prop : props_)
        store_.write(group_, prop.name, text(prop.read()));
    try {
        store_.flush();
    } catch (const settings::Error& error) {
        throw Error(std::string("The window placement could not be saved. ") + error.what());
    }
}

} // namespace platform
