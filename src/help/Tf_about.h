#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace platform {
class Dialogs;
}

namespace help {

class LinkLabel;

/// What the About box shows besides the picture.
struct AboutInfo {
    QString email; ///< the maker's contact e-mail address; no link when empty
    QString url; ///< the maker's web address; no link when empty
    QString copyright; ///< the maker's copyright line

    /// The values the build was configured with.
    static AboutInfo fromBuild();
};

/// The About box: the product picture, the maker's e-mail and web links and the copyright
/// line, with OK. Fixed size, modal, centred on the screen. Links open through the dialogs
/// seam, in the desktop's mail program and browser.
class Tf_about final : public QDialog {
    Q_OBJECT
public:
    Tf_about(QWidget* owner, platform::Dialogs& dialogs, const AboutInfo& info = AboutInfo::fromBuild());

    QFrame* Bevel1;
    QLabel* Image1;
    LinkLabel* l_email;
    LinkLabel* l_url;
    QLabel* Label1;
    QPushButton* BitBtn1;

    void l_emailClick();
    void l_urlClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    platform::Dialogs& dialogs_;
};

} // namespace help
