/*
 * Lets the user edit the script settings of one connection kind at a time, working straight on
 * GlobalSettings. The constructor builds and connects the widgets, then reloads the script
 * settings and shows the starting kind. Kind says whose values the controls hold, so the controls
 * must be stored under it before it changes. Picking another kind stores in memory only; OK stores
 * the kind shown and saves everything.
 */
#include "settings/Tf_config.h"

#include "Icons.h"
#include "platform/ErrorReport.h"
#include "settings/KeyValueStore.h"
#include "settings/TGlobal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QVBoxLayout>

using settings::ConnectionKind;
using settings::GlobalSettings;

Tf_config::Tf_config(QWidget* owner, ConnectionKind kind, platform::Dialogs& dialogs)
    : QDialog(owner)
    , Kind(kind)
    , dialogs_(dialogs)
{
    // FormCreate uses the widgets and relies on the connections, so the layout has to be built
    // first.
    buildLayout();
    FormCreate();
}

void Tf_config::buildLayout()
{
    setObjectName(QStringLiteral("f_config"));
    setWindowTitle(QStringLiteral("Config"));
    setWindowFlags(
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(45);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1, 1);
    layout->addWidget(Panel2);

    Panel3 = new QWidget(Panel1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* border = new QVBoxLayout(Panel1);
    border->setContentsMargins(4, 4, 4, 4);
    border->addWidget(Panel3);

    // Controls sit at fixed places, as in a classic dialog; their heights follow the font.
    Label2 = new QLabel(QStringLiteral("Database"), Panel3);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(24, 16);
    cb_databases = new QComboBox(Panel3);
    cb_databases->setObjectName(QStringLiteral("cb_databases"));
    cb_databases->setMaxVisibleItems(15);
    // Outside a layout a widget gets no size by itself, so the height is taken from the size hint.
    cb_databases->setGeometry(24, 32, 145, cb_databases->sizeHint().height());
    Label2->setBuddy(cb_databases);

    ch_removecomments = new QCheckBox(QStringLiteral("Remove comments"), Panel3);
    ch_removecomments->setObjectName(QStringLiteral("ch_removecomments"));
    ch_removecomments->move(24, 64);
    // An explicitly hidden child stays hidden when the dialog is shown. The box still carries
    // RemoveComments from ShowServer to StoreServer.
    ch_removecomments->hide();

    GroupBox1 = new QGroupBox(Panel3);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(24, 96, 201, 113);
    Label1 = new QLabel(QStringLiteral("Terminator"), GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(24, 28);
    e_terminator = new QLineEdit(GroupBox1);
    e_terminator->setObjectName(QStringLiteral("e_terminator"));
    e_terminator->setGeometry(24, 44, 89, e_terminator->sizeHint().height());
    Label1->setBuddy(e_terminator);
    ch_spaces = new QCheckBox(QStringLiteral("Spaces required"), GroupBox1);
    ch_spaces->setObjectName(QStringLiteral("ch_spaces"));
    // Placed 6 pixels below the edit, whatever its height: an edit 20 high puts the box at 70.
    ch_spaces->move(24, 44 + e_terminator->height() + 6);

    // Stands on the group's top edge where a caption would be; its own background hides the
    // frame line behind it.
    ch_UseTerminator = new QCheckBox(QStringLiteral("Use terminator"), Panel3);
    ch_UseTerminator->setObjectName(QStringLiteral("ch_UseTerminator"));
    ch_UseTerminator->setAutoFillBackground(true);
    // Gives the box its real size now, since its height is needed below to centre it on the frame
    // line.
    ch_UseTerminator->adjustSize();
    QStyleOptionGroupBox frameOption;
    frameOption.initFrom(GroupBox1);
    frameOption.subControls = QStyle::SC_GroupBoxFrame;
    const int frameTop
        = GroupBox1->style()
              ->subControlRect(QStyle::CC_GroupBox, &frameOption, QStyle::SC_GroupBoxFrame, GroupBox1)
              .top();
    // The frame's top is relative to the group, so the group's y is added. With a frame top of 0
    // and a box 20 high, y is 96 + 0 - 10 = 86.
    ch_UseTerminator->move(32, GroupBox1->y() + frameTop - ch_UseTerminator->height() / 2);

    b_ok = new QPushButton(icons::picture("ok"), QStringLiteral("OK"), Panel2);
    b_ok->setObjectName(QStringLiteral("b_ok"));
    b_ok->setGeometry(16, 8, 75, 25);
    b_ok->setDefault(true);
    b_cancel = new QPushButton(icons::picture("cancel"), QStringLiteral("Cancel"), Panel2);
    b_cancel->setObjectName(QStringLiteral("b_cancel"));
    b_cancel->setGeometry(104, 8, 75, 25);
    // Enter presses the button that has the focus; b_ok is the default only while no other
    // button has it. Esc is Cancel (QDialog rejects on it).
    b_ok->setAutoDefault(true);
    b_cancel->setAutoDefault(true);

    // The order follows the screen. By order of creation, ch_UseTerminator would come after the
    // two controls it enables.
    setTabOrder(cb_databases, ch_UseTerminator);
    setTabOrder(ch_UseTerminator, e_terminator);
    setTabOrder(e_terminator, ch_spaces);
    setTabOrder(ch_spaces, b_ok);
    setTabOrder(b_ok, b_cancel);

    // Panel2 takes 45 of the height, leaving 244 for Panel1 and 236 for Panel3 inside the margins;
    // GroupBox1 ends at 96 + 113 = 209.
    setFixedSize(273, 289);

    // activated fires only on a user's choice. currentIndexChanged would also fire while
    // FormCreate fills the list, and would store controls not yet loaded into the settings.
    connect(cb_databases, &QComboBox::activated, this, &Tf_config::cb_databasesChange);
    connect(ch_UseTerminator, &QCheckBox::toggled, this, &Tf_config::ch_UseTerminatorClick);
    connect(b_ok, &QPushButton::clicked, this, &Tf_config::b_okClick);
    connect(b_cancel, &QPushButton::clicked, this, &Tf_config::b_cancelClick);
}

void Tf_config::FormCreate()
{
    cb_databases->addItems(settings::connectionKindNameList());
    // Only the script settings are read again: the option flags and the server texts may hold
    // changes not yet saved, which the main window shows and execution follows.
    GlobalSettings().LoadScriptSettings();
    // List positions serve as ConnectionKind values here and in cb_databasesChange, so the name
    // list must keep the order of the kinds.
    cb_databases->setCurrentIndex(Kind);
    ShowServer(Kind);
    // Needed although toggled is connected: the box starts unchecked, so showing a kind with
    // UseTerminator off emits no signal and would leave the edit enabled.
    UpdateTerminatorControls();
    cb_databases->setFocus();
}

void Tf_config::ShowServer(ConnectionKind k)
{
    const auto& server = GlobalSettings().Config.Servers[k];
    ch_UseTerminator->setChecked(server.UseTerminator);
    ch_spaces->setChecked(server.SpacesRequired);
    e_terminator->setText(QString::fromStdString(server.Terminator));
    ch_removecomments->setChecked(server.RemoveComments);
}

void Tf_config::StoreServer(ConnectionKind k)
{
    auto& server = GlobalSettings().Config.Servers[k];
    server.UseTerminator = ch_UseTerminator->isChecked();
    server.SpacesRequired = ch_spaces->isChecked();
    // Read even while the edit is disabled, so switching the terminator off does not lose its
    // text.
    server.Terminator = e_terminator->text().toStdString();
    server.RemoveComments = ch_removecomments->isChecked();
}

void Tf_config::UpdateTerminatorControls()
{
    const bool on = ch_UseTerminator->isChecked();
    e_terminator->setEnabled(on);
    ch_spaces->setEnabled(on);
    Label1->setEnabled(on);
}

void Tf_config::cb_databasesChange()
{
    // The combo box already shows the new kind, but Kind is still the one being left. Going from 1
    // to 3 stores into Servers[1], then shows Servers[3].
    StoreServer(Kind);
    const int index = cb_databases->currentIndex();
    if (index >= 0 && index < settings::kConnectionKindCount)
        Kind = static_cast<ConnectionKind>(index);
    ShowServer(Kind);
}

void Tf_config::ch_UseTerminatorClick()
{
    UpdateTerminatorControls();
}

void Tf_config::b_okClick()
{
    // Kinds visited earlier were stored when they were left, so only the one shown remains.
    StoreServer(Kind);
    try {
        GlobalSettings().Save();
    } catch (const settings::Error& error) {
        // The values stay in memory and reach the file with a later save, if it can be written.
        platform::reportError(dialogs_, this, std::string(error.what()));
    }
    // The dialog closes even after a failed save, once the error has been reported.
    accept();
}

void Tf_config::b_cancelClick()
{
    // Edits to kinds already left stay in GlobalSettings; only those in the controls are dropped.
    reject();
}
