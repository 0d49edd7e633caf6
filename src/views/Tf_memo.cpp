#include "views/Tf_memo.h"

#include "views/DesignedGeometry.h"
#include "views/DetailFont.h"

#include <QFrame>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStatusBar>
#include <QVBoxLayout>

namespace views {

namespace {

// A text box shows its text up to the first NUL, and breaks lines at any of the usual ends.
QString viewerText(const QString& text)
{
    QString shown = text.left(text.indexOf(QChar(0)));
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r"));
    shown.replace(lineEnd, QStringLiteral("\n"));
    return shown;
}

} // namespace

Tf_memo::Tf_memo(QWidget* owner, const QString& Text)
    : QDialog(owner,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("f_memo"));
    setWindowTitle(QStringLiteral("Memo"));
    setFont(detailFont());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(Panel1, 1);

    Memo1 = new QPlainTextEdit(Panel1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panelLayout->addWidget(Memo1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(19);
    layout->addWidget(StatusBar1);

    applyDesignedGeometry(*this, kDesignedGeometry);
    Memo1->setPlainText(viewerText(Text));
}

void Tf_memo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!placed_) {
        placed_ = true;
        applyDesignedGeometry(*this, kDesignedGeometry);
    }
}

} // namespace views
