/*
 * Lays out a read-only text view in a raised panel above a status bar and fills it once, in the
 * constructor.
 */
#include "views/Tf_memo.h"

#include "views/MemoText.h"

#include <QFrame>
#include <QStatusBar>
#include <QVBoxLayout>

namespace views {

Tf_memo::Tf_memo(QWidget* owner, const QString& Text)
    : SecondaryWindow(owner, QStringLiteral("f_memo"), QStringLiteral("Memo"), kDesignedGeometry)
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(5, 5, 5, 5);
    body()->addWidget(Panel1, 1);

    Memo1 = new MemoText(Panel1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    // Has to follow setReadOnly, which resets these flags and would take keyboard selection away
    // again.
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Breaks even a word wider than the window, so no text runs out of reach sideways while the
    // horizontal scroll bar is off.
    Memo1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panelLayout->addWidget(Memo1);

    StatusBar1 = addStatusBar();
    Memo1->setText(Text);
}

} // namespace views
