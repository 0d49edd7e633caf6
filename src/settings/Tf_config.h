#pragma once

#include "settings/ConnectionKind.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class Dialogs;
}

/// The modal dialog "Config": the script settings of each server kind. It keeps no copy:
/// the controls are read from and written into GlobalSettings.Config.Servers directly, when
/// the user picks another kind (the kind being left) and on OK (the kind shown; OK also
/// saves the whole store). Cancel stores nothing of the kind shown.
class Tf_config : public QDialog {
    Q_OBJECT
public:
    /// kind: the kind shown first (the main window's current kind).
    Tf_config(QWidget* owner, settings::ConnectionKind kind, platform::Dialogs& dialogs);

    /// The kind whose settings the controls show.
    settings::ConnectionKind Kind;

    QWidget* Panel1;
    QWidget* Panel2;
    QPushButton* b_ok;
    QPushButton* b_cancel;
    QWidget* Panel3;
    QComboBox* cb_databases;
    QGroupBox* GroupBox1;
    QLabel* Label1;
    QLineEdit* e_terminator;
    QCheckBox* ch_spaces;
    QLabel* Label2;
    QCheckBox* ch_UseTerminator;
    /// Never shown: the stored value passes through unchanged.
    QCheckBox* ch_removecomments;

    void ShowServer(settings::ConnectionKind k);
    void StoreServer(settings::ConnectionKind k);
    void UpdateTerminatorControls();

    void cb_databasesChange();
    void ch_UseTerminatorClick();
    void b_okClick();
    void b_cancelClick();

private:
    void buildLayout();
    void FormCreate();

    platform::Dialogs& dialogs_;
};
