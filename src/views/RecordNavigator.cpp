/*
 * Builds a row of tool buttons around actions and turns a triggered action into a move or a
 * refresh of the dataset behind the bound data source. A Button value is the index shared by
 * kButtons, actions_ and buttons_, and it is what run receives. The enabled states follow the
 * source's dataChange signal through updateButtons; run does not touch them. Both methods ask the
 * source for its dataset afresh, so no dataset pointer is kept that could go stale.
 */
#include "views/RecordNavigator.h"

#include "Icons.h"
#include "db/DataSource.h"
#include "platform/ErrorReport.h"
#include "platform/WaitCursor.h"

#include <QAction>
#include <QHBoxLayout>
#include <QToolButton>
#include <exception>

namespace views {

namespace {

struct ButtonInfo {
    const char* name;
    const char* picture;
    const char* accessibleName;
};

// The order must match RecordNavigator::Button: the constructor casts the index of a row here to a
// Button.
constexpr ButtonInfo kButtons[RecordNavigator::kButtonCount] = {
    { "nbFirst", ":/views/navigator/first.svg", "First record" },
    { "nbPrior", ":/views/navigator/prior.svg", "Prior record" },
    { "nbNext", ":/views/navigator/next.svg", "Next record" },
    { "nbLast", ":/views/navigator/last.svg", "Last record" },
    { "nbRefresh", ":/views/navigator/refresh.svg", "Refresh data" },
};

} // namespace

RecordNavigator::RecordNavigator(platform::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent)
    , dialogs_(dialogs)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < kButtonCount; ++i) {
        const ButtonInfo& info = kButtons[i];
        // The actions carry no text: a tool button shows an action's text as its tool tip.
        auto* action = new QAction(icons::svgPicture(QString::fromLatin1(info.picture)), QString(), this);
        action->setObjectName(QString::fromLatin1(info.name));
        action->setEnabled(false);
        connect(action, &QAction::triggered, this, [this, i] { run(static_cast<Button>(i)); });
        actions_[i] = action;

        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(info.name));
        // The button takes its picture and enabled state from the action and follows its changes,
        // so updateButtons only has to set the actions.
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(kButtonSize, kButtonSize);
        button->setAccessibleName(QString::fromLatin1(info.accessibleName));
        layout->addWidget(button);
        buttons_[i] = button;
    }
    setFixedSize(kButtonSize * kButtonCount, kButtonSize);
}

void RecordNavigator::setDataSource(db::DataSource* source)
{
    if (source_ == source)
        return;
    // Without this a source bound earlier would go on calling updateButtons. A source already
    // destroyed has left source_ null.
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source) {
        connect(source, &db::DataSource::dataChange, this, &RecordNavigator::updateButtons);
        // Qt clears the QPointer before it emits destroyed, so updateButtons finds no source and
        // disables every button.
        connect(source, &QObject::destroyed, this, &RecordNavigator::updateButtons);
    }
    updateButtons();
}

void RecordNavigator::updateButtons()
{
    const db::Dataset* dataset = source_ ? source_->dataset() : nullptr;
    const bool active = dataset && dataset->isActive();
    const bool up = active && !dataset->bof();
    const bool down = active && !dataset->eof();
    actions_[nbFirst]->setEnabled(up);
    actions_[nbPrior]->setEnabled(up);
    actions_[nbNext]->setEnabled(down);
    actions_[nbLast]->setEnabled(down);
    actions_[nbRefresh]->setEnabled(active);
}

void RecordNavigator::run(Button button)
{
    db::Dataset* dataset = source_ ? source_->dataset() : nullptr;
    if (!dataset)
        return;
    // No exception may leave a slot: a failed move or refresh is reported where it started.
    try {
        // Declared inside the try block, so it is gone before the handler below reports the error.
        const platform::WaitCursor wait;
        switch (button) {
        case nbFirst:
            dataset->first();
            break;
        case nbPrior:
            dataset->prior();
            break;
        case nbNext:
            dataset->next();
            break;
        case nbLast:
            dataset->last();
            break;
        case nbRefresh:
            dataset->refresh();
            break;
        }
    } catch (const std::exception& e) {
        platform::reportError(dialogs_, window(), std::string(e.what()));
    }
}

} // namespace views
