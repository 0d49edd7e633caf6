#include "views/SqlEditor.h"

#include "platform/Dialogs.h"
#include "platform/Error.h"
#include "platform/ErrorReport.h"
#include "views/LineEnds.h"
#include "views/SqlFile.h"
#include "views/SqlHighlighter.h"
#include "views/StatementMarks.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <algorithm>

namespace views {

namespace {

using Sci = QsciScintillaBase;

// The first part of a file is small, so that the first screen comes at once; the rest follows
// in steps short enough to keep the window responsive.
constexpr qint64 kFirstPart = 256 * 1024;
constexpr qint64 kLoadStep = 4 * 1024 * 1024;
// The control lays a line out as a whole, measuring each of its characters, whenever it paints
// it: a load that keeps extending a line longer than this goes on to its end without painting
// in between, instead of paying for all of the growing line at every step.
constexpr long kLongLine = 1024 * 1024;
// The bold and italic faces follow this long after the first paint: the frame and the rest of
// the start come first, and no one types this soon (a first key brings them at once anyway).
constexpr int kFullFacesDelayMs = 50;

// The control's own accessible object counts the characters from the start of the text to the
// caret at every update of the view, which makes each edit near the end of a large text cost
// a scan of all of it. Qt creates that object even when no assistive tool runs; then a plain
// one answers for the editor instead. With a tool running the control's own is used.
QAccessibleInterface* plainEditorAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String(SqlEditor::staticMetaObject.className()) && object
        && object->isWidgetType() && !QAccessible::isActive())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::EditableText);
    return nullptr;
}

// A key that types one character or deletes one: such steps join into one undo step.
bool isTypingKey(const QKeyEvent* e)
{
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete)
        return true;
    const QString text = e->text();
    return text.size() == 1 && text.front().isPrint();
}

} // namespace

struct SqlEditor::Load {
    QFile file;
    LoadFilter filter;
    QByteArray in;
    std::string out;
    qint64 consumed = 0; // bytes of the file read so far
    bool firstPartDone = false;
    bool allocated = false;
};

// Everything the control changes while one event is handled is one undo step; at the end of
// the outermost event the step goes into the history and changed() is emitted.
class SqlEditor::ActionScope {
public:
    ActionScope(SqlEditor& editor, bool typing)
        : editor_(editor)
    {
        if (editor_.actionDepth_++ == 0)
            editor_.typingAction_ = typing;
    }
    ~ActionScope()
    {
        if (--editor_.actionDepth_ == 0) {
            editor_.flushEdits();
            editor_.scrollWidth_.settle();
            editor_.updateCaretShape();
        }
    }
    ActionScope(const ActionScope&) = delete;
    ActionScope& operator=(const ActionScope&) = delete;

private:
    SqlEditor& editor_;
};

SqlEditor::SqlEditor(QWidget* parent)
    : QsciScintilla(parent)
{
    // Made here, not in the initialiser list: adding a child sends this widget an event, and
    // the event handler needs the other members.
    highlighter_ = new SqlHighlighter(this);
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(plainEditorAccessible);
        return true;
    }();
    (void)accessibleInstalled;

    configure();
    marks_ = new StatementMarks(*this);
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this, &SqlEditor::onModified);
    // A change tried while the rest of a file is still coming in completes the load first.
    connect(this, &QsciScintillaBase::SCN_MODIFYATTEMPTRO, this, &SqlEditor::finishLoading);
    // Ctrl++ and Ctrl+- zoom: the same columns take another width.
    connect(this, &QsciScintillaBase::SCN_ZOOM, this, [this] { scrollWidth_.fontChanged(); });
    loadTimer_.setSingleShot(true);
    loadTimer_.setInterval(0);
    connect(&loadTimer_, &QTimer::timeout, this, [this] {
        if (!loadStep())
            return;
        if (lastLineIsLong())
            finishLoading();
        else
            loadTimer_.start();
    });
}

SqlEditor::~SqlEditor()
{
    disconnect(this, &QsciScintillaBase::SCN_MODIFIED, this, nullptr);
}

long SqlEditor::send(unsigned int message, unsigned long wParam, long lParam) const
{
    return SendScintilla(message, wParam, lParam);
}

void SqlEditor::configure()
{
    setUtf8(true);
    setLexer(highlighter_);
    // Word-wise caret moves and double-click selection stop at tab, space, ",", ".", ":", ";"
    // and line ends only; everything else is part of a word.
    SendScintilla(Sci::SCI_SETWORDCHARS, 0UL, highlighter_->wordCharacters());
    SendScintilla(Sci::SCI_SETWHITESPACECHARS, 0UL, " \t,.:;");
    // Shift+Ctrl+Z redoes, as Ctrl+Z undoes; both act on our history (keyPressEvent).
    standardCommands()
        ->find(QsciCommand::Redo)
        ->setAlternateKey(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z).toCombined());

    // Only the notifications before a change: the ones after it make the control's
    // accessibility support count characters from the start of the text. With an assistive
    // tool running they stay on, so it hears of the changes.
    long mask = Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE;
    if (QAccessible::isActive())
        mask |= Sci::SC_MOD_INSERTTEXT | Sci::SC_MOD_DELETETEXT;
    send(Sci::SCI_SETMODEVENTMASK, static_cast<unsigned long>(mask));
    send(Sci::SCI_SETUNDOCOLLECTION, 0);
    send(Sci::SCI_EMPTYUNDOBUFFER);

    setEolMode(EolUnix);
    send(Sci::SCI_SETPASTECONVERTENDINGS, 1);
    setWrapMode(WrapNone);
    setAutoIndent(false);
    setBraceMatching(NoBraceMatch);
    setAutoCompletionSource(AcsNone);
    setFolding(NoFoldStyle);
    setTabWidth(8);
    setIndentationsUseTabs(true);
    setCaretWidth(2);
    send(Sci::SCI_SETOVERTYPE, 0);
    for (int margin = 0; margin < 5; ++margin)
        setMarginWidth(margin, 0);
    send(Sci::SCI_SETMARGINLEFT, 0, 8);
    send(Sci::SCI_SETMARGINRIGHT, 0, 8);
    // Scroll bars only while the text does not fit: the width follows the longest line shown.
    send(Sci::SCI_SETSCROLLWIDTH, 1);
    send(Sci::SCI_SETSCROLLWIDTHTRACKING, 1);
    setSelectionBackgroundColor(palette().color(QPalette::Highlight));
    setSelectionForegroundColor(palette().color(QPalette::HighlightedText));
    send(Sci::SCI_HIDESELECTION, hasFocus() ? 0 : 1);
}

// ---- text in and out

std::string SqlEditor::wholeText()
{
    finishLoading();
    const long length = send(Sci::SCI_GETLENGTH);
    if (length == 0)
        return {};
    const auto* text = reinterpret_cast<const char*>(send(Sci::SCI_GETCHARACTERPOINTER));
    return joinLinesCrLf({ text, static_cast<std::size_t>(length) });
}

void SqlEditor::replaceWholeText(std::string_view text)
{
    std::string bytes;
    LoadFilter filter;
    filter.feed(text, bytes);
    filter.finish(bytes);
    beginReplace();
    reserveRoom(static_cast<qint64>(bytes.size()));
    endReplace(bytes);
}

void SqlEditor::loadFile(const QString& path)
{
    auto load = std::make_unique<Load>();
    load->file.setFileName(path);
    if (QFileInfo(path).isDir() || !load->file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw platform::Error("Cannot open file " + path.toStdString());
    beginReplace();
    load_ = std::move(load);
    const bool more = loadStep();
    endReplace({});
    if (more) {
        send(Sci::SCI_SETREADONLY, 1);
        loadTimer_.start();
    }
    emit fileLoaded(path);
}

void SqlEditor::clearInput()
{
    if (!load_ && send(Sci::SCI_GETLENGTH) == 0)
        return;
    beginReplace();
    endReplace({});
}

void SqlEditor::setText(const QString& text)
{
    replaceWholeText(text.toStdString());
}

void SqlEditor::clear()
{
    clearInput();
}

void SqlEditor::beginReplace()
{
    stopLoading();
    pending_ = {};
    pendingInsertPos_ = -1;
    recording_ = false;
    send(Sci::SCI_CLEARALL);
    highlighter_->reset();
    history_.clear();
}

void SqlEditor::endReplace(std::string_view firstPart)
{
    appendLoaded(firstPart);
    followLineEnds();
    recording_ = true;
    send(Sci::SCI_GOTOPOS, 0);
    emit changed();
}

// ---- loading in steps

bool SqlEditor::loadStep()
{
    Load& load = *load_;
    qint64 size = kLoadStep;
    if (!load.firstPartDone) {
        size = kFirstPart;
        load.firstPartDone = true;
    } else if (!load.allocated) {
        reserveRoom(std::max<qint64>(load.file.size(), 0));
        load.allocated = true;
    }
    if (load.in.size() < size)
        load.in.resize(size);
    const qint64 got = load.file.read(load.in.data(), size);
    load.out.clear();
    const std::string_view chunk(load.in.constData(), got > 0 ? static_cast<std::size_t>(got) : 0);
    const bool more = got > 0 && load.filter.feed(chunk, load.out);
    if (!more)
        load.filter.finish(load.out);
    appendLoaded(load.out);
    QString cut;
    if (got < 0)
        cut = QStringLiteral("Reading the file %1 failed after %2 bytes (%3); the text holds what was read")
                  .arg(load.file.fileName())
                  .arg(load.consumed)
                  .arg(load.file.errorString());
    else if (load.filter.stopped())
        cut = QStringLiteral("The file %1 holds a NUL byte at byte %2; the text ends before it")
                  .arg(load.file.fileName())
                  .arg(load.consumed + static_cast<qint64>(chunk.find('\0')) + 1);
    load.consumed += std::max<qint64>(got, 0);
    if (!more) {
        load_.reset();
        send(Sci::SCI_SETREADONLY, 0);
        followLineEnds(); // a first part without a line end
    }
    if (!cut.isEmpty())
        emit loadCut(cut);
    return more;
}

bool SqlEditor::lastLineIsLong() const
{
    const long lines = send(Sci::SCI_GETLINECOUNT);
    return send(Sci::SCI_LINELENGTH, static_cast<unsigned long>(std::max(lines - 1, 0L))) > kLongLine;
}

void SqlEditor::finishLoading()
{
    if (!load_)
        return;
    loadTimer_.stop();
    while (loadStep()) { }
}

void SqlEditor::stopLoading()
{
    loadTimer_.stop();
    if (load_) {
        load_.reset();
        send(Sci::SCI_SETREADONLY, 0);
    }
}

void SqlEditor::reserveRoom(qint64 bytes)
{
    // Room for the whole text at once and some to edit in. The control grows a full text by a
    // sixth at a time, copying it and holding both copies for a moment, so a large file loaded
    // in parts, or the first key typed into a text that fills its room, would cost twice its
    // size.
    send(Sci::SCI_ALLOCATE, static_cast<unsigned long>(bytes + bytes / 64 + 65536));
}

void SqlEditor::appendLoaded(std::string_view bytes)
{
    if (bytes.empty())
        return;
    const bool wasRecording = recording_;
    recording_ = false;
    const bool readOnly = send(Sci::SCI_GETREADONLY) != 0;
    if (readOnly)
        send(Sci::SCI_SETREADONLY, 0);
    SendScintilla(Sci::SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()), bytes.data());
    if (readOnly)
        send(Sci::SCI_SETREADONLY, 1);
    recording_ = wasRecording;
    scrollWidth_.settle();
}

// ---- the undo history

void SqlEditor::onModified(int position, int type, const char*, int length)
{
    if (!highlighter_ || !(type & (Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE)))
        return;
    // Text can show a keyword or a comment from now on; the control only takes note of the
    // change of the styles here and makes the faces at its next paint or measure.
    if (type & Sci::SC_MOD_BEFOREINSERT)
        highlighter_->applyFullFaces();
    highlighter_->textAboutToChange(position);
    marks_->textAboutToChange(position);
    faults_.textAboutToChange();
    scrollWidth_.beforeChange(position, length, (type & Sci::SC_MOD_BEFOREINSERT) != 0);
    scheduleFlush();
    if (!recording_)
        return;
    // The bytes of an insert are read once it is done: at the next change or at the end of
    // the action.
    resolvePendingInsert();
    if (type & Sci::SC_MOD_BEFOREINSERT) {
        pendingInsertPos_ = position;
        pendingInsertLength_ = length;
    } else {
        recordChange(position, false, length);
    }
}

void SqlEditor::resolvePendingInsert()
{
    if (pendingInsertPos_ < 0)
        return;
    const long pos = pendingInsertPos_;
    pendingInsertPos_ = -1;
    recordChange(pos, true, pendingInsertLength_);
}

void SqlEditor::recordChange(long pos, bool insert, long length)
{
    // The bytes are read only while the step still fits in the history.
    const auto size = static_cast<std::size_t>(length);
    const bool keep = pending_.fits(size, history_.limit());
    pending_.add(
        { pos, insert, keep ? textRange(pos, pos + length) : std::string() }, size, history_.limit());
}

std::string SqlEditor::textRange(long from, long to) const
{
    if (to <= from)
        return {};
    const auto* text = reinterpret_cast<const char*>(
        send(Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), to - from));
    return std::string(text, static_cast<std::size_t>(to - from));
}

void SqlEditor::scheduleFlush()
{
    // Changes made outside any event (by a direct call) become a step, and the scroll width
    // follows them, once control returns to the event loop, or at the next question about the
    // history; inside an event the end of the action does both.
    if (actionDepth_ > 0 || flushQueued_)
        return;
    flushQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        flushQueued_ = false;
        flushEdits();
        scrollWidth_.settle();
    });
}

void SqlEditor::flushEdits()
{
    resolvePendingInsert();
    const bool typing = typingAction_;
    typingAction_ = false;
    if (pending_.ops.empty() && !pending_.oversized)
        return;
    UndoStep step = std::move(pending_);
    pending_ = {};
    step.typing = typing && step.ops.size() == 1 && step.ops.front().bytes.size() <= 4;
    history_.record(std::move(step));
    emit changed();
}

bool SqlEditor::canUndo()
{
    flushEdits();
    return history_.canUndo();
}

bool SqlEditor::canRedo()
{
    flushEdits();
    return history_.canRedo();
}

void SqlEditor::undo()
{
    if (!canUndo())
        return;
    apply(history_.undo(), false);
    emit changed();
}

void SqlEditor::redo()
{
    if (!canRedo())
        return;
    apply(history_.redo(), true);
    emit changed();
}

void SqlEditor::apply(const UndoStep& step, bool forward)
{
    finishLoading();
    recording_ = false;
    long caret = 0;
    auto insert = [&](const UndoOp& op) {
        send(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(op.pos), op.pos);
        SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(op.bytes.size()), op.bytes.data());
        caret = op.pos + static_cast<long>(op.bytes.size());
    };
    auto remove = [&](const UndoOp& op) {
        send(Sci::SCI_DELETERANGE, static_cast<unsigned long>(op.pos), static_cast<long>(op.bytes.size()));
        caret = op.pos;
    };
    if (forward) {
        for (const UndoOp& op : step.ops)
            op.insert ? insert(op) : remove(op);
    } else {
        for (auto op = step.ops.rbegin(); op != step.ops.rend(); ++op)
            op->insert ? remove(*op) : insert(*op);
    }
    recording_ = true;
    scrollWidth_.settle();
    send(Sci::SCI_GOTOPOS, static_cast<unsigned long>(caret));
}

// ---- script rules

void SqlEditor::setScriptRules(const ScriptRules& rules)
{
    rules_ = rules;
    highlighter_->setScriptRules(rules);
    marks_->setRules(rules);
}

// ---- font, commands, menu

QFont SqlEditor::editorFont() const
{
    return highlighter_->baseFont();
}

void SqlEditor::setEditorFont(const QFont& font)
{
    highlighter_->setBaseFont(font);
    scrollWidth_.fontChanged();
}

void SqlEditor::openFileCommand(platform::Dialogs& dialogs, QWidget* parent)
{
    const std::optional<QString> path = dialogs.openFile(parent, sqlFileRequest(lastFile_));
    if (!path)
        return;
    lastFile_ = *path;
    try {
        loadFile(*path);
    } catch (const platform::Error& error) {
        platform::reportError(dialogs, parent, std::string(error.what()));
    }
}

void SqlEditor::fontCommand(platform::Dialogs& dialogs, QWidget* parent)
{
    if (const std::optional<QFont> font = dialogs.chooseFont(parent, editorFont()))
        setEditorFont(*font);
}

QMenu* SqlEditor::createContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const bool selection = hasSelectedText();
    menu->addAction(tr("&Undo"), this, &SqlEditor::undo)->setEnabled(canUndo());
    menu->addAction(tr("&Redo"), this, &SqlEditor::redo)->setEnabled(canRedo());
    menu->addSeparator();
    menu->addAction(tr("Cu&t"), this, &SqlEditor::cut)->setEnabled(selection && !isReadOnly());
    menu->addAction(tr("&Copy"), this, &SqlEditor::copy)->setEnabled(selection);
    menu->addAction(tr("&Paste"), this, &SqlEditor::paste)->setEnabled(send(Sci::SCI_CANPASTE) != 0);
    menu->addSeparator();
    menu->addAction(tr("&Select all"), this, [this] { selectAll(true); })
        ->setEnabled(send(Sci::SCI_GETLENGTH) > 0);
    return menu;
}

// ---- events

bool SqlEditor::event(QEvent* e)
{
    bool typing = false;
    switch (e->type()) {
    case QEvent::KeyPress:
        typing = isTypingKey(static_cast<QKeyEvent*>(e));
        [[fallthrough]];
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
        // Keys act on the whole text, also Ctrl+End while a file is still coming in.
        finishLoading();
        break;
    default:
        break;
    }
    if (!highlighter_)
        return QsciScintilla::event(e);
    ActionScope scope(*this, typing);
    return QsciScintilla::event(e);
}

bool SqlEditor::viewportEvent(QEvent* e)
{
    if (e->type() == QEvent::Drop
        || (e->type() == QEvent::MouseButtonPress
            && static_cast<QMouseEvent*>(e)->button() == Qt::MiddleButton))
        finishLoading();
    if (!highlighter_)
        return QsciScintilla::viewportEvent(e);
    ActionScope scope(*this, false);
    const bool handled = QsciScintilla::viewportEvent(e);
    if (e->type() == QEvent::Paint)
        scheduleFullFaces();
    return handled;
}

void SqlEditor::scheduleFullFaces()
{
    if (facesQueued_ || highlighter_->hasFullFaces())
        return;
    facesQueued_ = true;
    QTimer::singleShot(kFullFacesDelayMs, this, [this] { highlighter_->applyFullFaces(); });
}

void SqlEditor::keyPressEvent(QKeyEvent* e)
{
    // The control's undo keys act on our history.
    const int key = e->key()
        | (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
              .toInt();
    // Tab and Shift+Tab type a tab: the control would indent or unindent the lines instead.
    if ((e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab)
        && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        typeTab();
        e->accept();
        return;
    }
    if (const QsciCommand* command = standardCommands()->boundTo(key)) {
        if (command->command() == QsciCommand::Undo || command->command() == QsciCommand::Redo) {
            command->command() == QsciCommand::Undo ? undo() : redo();
            e->accept();
            return;
        }
    }
    QsciScintilla::keyPressEvent(e);
}

void SqlEditor::typeTab()
{
    if (isReadOnly())
        return;
    const long caret = send(Sci::SCI_GETCURRENTPOS);
    if (send(Sci::SCI_GETOVERTYPE) != 0 && send(Sci::SCI_GETSELECTIONEMPTY) != 0
        && caret < send(Sci::SCI_GETLINEENDPOSITION,
               static_cast<unsigned long>(send(Sci::SCI_LINEFROMPOSITION, caret))))
        send(Sci::SCI_SETSEL, static_cast<unsigned long>(caret),
            send(Sci::SCI_POSITIONAFTER, static_cast<unsigned long>(caret)));
    SendScintilla(Sci::SCI_REPLACESEL, 0UL, "\t");
}

void SqlEditor::mouseDoubleClickEvent(QMouseEvent* e)
{
    QsciScintilla::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton)
        selectFollowingSeparators();
}

void SqlEditor::selectFollowingSeparators()
{
    const long anchor = send(Sci::SCI_GETANCHOR);
    const long caret = send(Sci::SCI_GETCURRENTPOS);
    if (anchor == caret)
        return;
    const long start = std::min(anchor, caret);
    long end = std::max(anchor, caret);
    const long length = send(Sci::SCI_GETLENGTH);
    while (end < length
        && isEditorSeparator(static_cast<char>(send(Sci::SCI_GETCHARAT, static_cast<unsigned long>(end)))))
        ++end;
    send(Sci::SCI_SETSEL, static_cast<unsigned long>(start), end);
}

void SqlEditor::contextMenuEvent(QContextMenuEvent* e)
{
    std::unique_ptr<QMenu> menu(createContextMenu(this));
    menu->exec(e->globalPos());
    e->accept();
}

void SqlEditor::focusInEvent(QFocusEvent* e)
{
    QsciScintilla::focusInEvent(e);
    send(Sci::SCI_HIDESELECTION, 0);
}

void SqlEditor::focusOutEvent(QFocusEvent* e)
{
    QsciScintilla::focusOutEvent(e);
    // The selection is not shown while the editor does not have the focus; the editor's own
    // context menu does not count.
    if (e->reason() != Qt::PopupFocusReason)
        send(Sci::SCI_HIDESELECTION, 1);
}

void SqlEditor::followLineEnds()
{
    const long length = send(Sci::SCI_GETLENGTH);
    const auto* text = reinterpret_cast<const char*>(send(Sci::SCI_GETCHARACTERPOINTER));
    const std::string_view end = firstLineEnd({ text, static_cast<std::size_t>(length) });
    setEolMode(end == "\r\n" ? EolWindows : end == "\r" ? EolMac : EolUnix);
}

void SqlEditor::updateCaretShape()
{
    // In overwrite mode the caret before a character is as wide as that character.
    const long caret = send(Sci::SCI_GETCURRENTPOS);
    const bool wide = send(Sci::SCI_GETOVERTYPE) != 0 && send(Sci::SCI_GETSELECTIONEMPTY) != 0
        && caret < send(Sci::SCI_GETLINEENDPOSITION,
               static_cast<unsigned long>(send(Sci::SCI_LINEFROMPOSITION, caret)));
    const long style = wide ? Sci::CARETSTYLE_BLOCK : Sci::CARETSTYLE_LINE;
    if (send(Sci::SCI_GETCARETSTYLE) != style)
        send(Sci::SCI_SETCARETSTYLE, static_cast<unsigned long>(style));
}

} // namespace views
