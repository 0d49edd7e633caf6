/*
 * Builds the About box in code at fixed positions and sends its links to the desktop. The
 * constructor fills the widgets from an AboutInfo and connects the two link labels to handlers
 * that read the address back from the label's text and pass it to dialogs_. That reference is not
 * owned, so the dialogs object must outlive the box. Centring waits until the box is shown.
 */
#include "help/Tf_about.h"

#include "help/AboutInfo.h"
#include "help/LinkLabel.h"
#include "platform/DesignedFont.h"
#include "platform/Dialogs.h"

#include <QFrame>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QSvgRenderer>
#include <QUrl>

namespace help {

namespace {

constexpr QSize PictureSize(160, 80);

QPixmap productPicture(qreal pixelRatio)
{
    // The pixmap is sized in device pixels but painted in logical ones: at a ratio of 2 it holds
    // 320 by 160 pixels, while the renderer still draws into 160 by 80.
    QPixmap picture(PictureSize * pixelRatio);
    picture.setDevicePixelRatio(pixelRatio);
    picture.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/help/quarvel.svg"));
    QPainter painter(&picture);
    renderer.render(&painter, QRectF(QPointF(0, 0), PictureSize));
    return picture;
}

} // namespace

AboutInfo AboutInfo::fromBuild()
{
    // The values follow the field order of AboutInfo; swapping two would compile and show the
    // wrong text.
    return { QString::fromUtf8(build::MakerEmail), QString::fromUtf8(build::MakerUrl),
        QString::fromUtf8(build::Copyright) };
}

Tf_about::Tf_about(QWidget* owner, platform::Dialogs& dialogs, const AboutInfo& info)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , dialogs_(dialogs)
{
    setObjectName(QStringLiteral("f_about"));
    setWindowTitle(QStringLiteral("About"));
    // Set before the children exist, since adjustSize and fontMetrics below measure with this
    // font.
    setFont(platform::designedFont());
    setFixedSize(370, 144);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Bevel1->setGeometry(16, 8, 177, 97);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(QRect(QPoint(24, 16), PictureSize));
    Image1->setPixmap(productPicture(devicePixelRatioF()));

    l_email = new LinkLabel(info.email, this);
    l_email->setObjectName(QStringLiteral("l_email"));
    l_email->move(208, 16);
    l_email->adjustSize();
    l_email->setVisible(!info.email.isEmpty());

    l_url = new LinkLabel(info.url, this);
    l_url->setObjectName(QStringLiteral("l_url"));
    l_url->move(208, 32);
    l_url->adjustSize();
    l_url->setVisible(!info.url.isEmpty());

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setText(info.copyright);
    // Leaves an 8 pixel right margin, 370 - 208 - 8 = 154 wide, and room for two wrapped lines.
    Label1->setGeometry(208, 56, width() - 208 - 8, 2 * fontMetrics().lineSpacing() + 2);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(256, 104, 75, 25);
    BitBtn1->setDefault(true);

    connect(l_email, &LinkLabel::clicked, this, &Tf_about::l_emailClick);
    connect(l_url, &LinkLabel::clicked, this, &Tf_about::l_urlClick);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

void Tf_about::l_emailClick()
{
    if (!l_email->text().isEmpty())
        dialogs_.openExternal(QUrl(QStringLiteral("mailto:") + l_email->text()));
}

void Tf_about::l_urlClick()
{
    // A bare address such as www.example.org is a web page, as the desktop's shell takes it.
    if (!l_url->text().isEmpty())
        dialogs_.openExternal(QUrl::fromUserInput(l_url->text()));
}

void Tf_about::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (const QScreen* shown = screen()) {
        // The frame, not just the client area, is centred in the part of the screen that panels
        // and task bars leave free. This runs at every show event, so an earlier position is not
        // kept.
        QRect frame = frameGeometry();
        frame.moveCenter(shown->availableGeometry().center());
        move(frame.topLeft());
    }
}

} // namespace help
