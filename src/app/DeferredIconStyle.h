#pragma once

#include <QProxyStyle>

namespace app {

/// The style Qt chose for the application, with one change: the standard pictures that a
/// menu bar or tool bar asks for while it is built but shows only when its items no longer fit
/// (the extension arrows) are read when they are first drawn, not when the bar is built. Qt
/// reads such a picture through its image plugins, and to find the one for the file it loads
/// every plugin at once; a window whose bars fit never needs any of them.
class DeferredIconStyle : public QProxyStyle {
    Q_OBJECT

public:
    /// Takes ownership of `base`.
    explicit DeferredIconStyle(QStyle* base);

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
        const QWidget* widget = nullptr) const override;
};

/// Makes a DeferredIconStyle around a new instance of the application's current style (the one
/// from -style or the platform's choice) the application's style. Leaves the style as it is
/// when that style cannot be made again by its name, or is a DeferredIconStyle already.
void installDeferredIconStyle();

} // namespace app
