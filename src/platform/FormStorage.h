#pragma once

#include <QObject>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace settings {
class KeyValueStore;
}

namespace platform {

class Dialogs;

/// Keeps a window's placement and a few named integer properties ("Panel2.Height") in one
/// group of the settings store, between runs. The window calls restore() at its first show,
/// store() when a close has been allowed and storeIfNotStored() at its destruction.
/// An error while restoring or storing goes to the error report; the window carries on.
/// A maximised window gets its size later, from the window system: a property that the normal
/// size could not hold (read() does not give back what apply() was given) is put back again
/// once the window has been resized while maximised, until it holds or the window is no
/// longer maximised.
///
/// Values of the group: "FormVersion", "Flags", "ShowCmd" (1 normal, 2 minimised,
/// 3 maximised), "PixelsPerInch", "MinMaxPos", "NormPos" (left,top,right,bottom of the normal
/// placement), "Visible", then each stored property by its name.
class FormStorage : public QObject {
public:
    FormStorage(QWidget& form, settings::KeyValueStore& store, std::string group, Dialogs& dialogs,
        QObject* parent = nullptr);

    /// A property stored beside the placement: read() gives its value to store, apply() puts a
    /// restored value back.
    void addStoredProp(std::string name, std::function<int()> read, std::function<void(int)> apply);

    void restore();
    void store();
    void storeIfNotStored();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// True when the restored window is maximised.
    bool restorePlacement();
    void storeValues();
    /// Applies the restored values that do not hold yet, and forgets those that now do.
    void applyPending();

    struct StoredProp {
        std::string name;
        std::function<int()> read;
        std::function<void(int)> apply;
    };

    QWidget& form_;
    settings::KeyValueStore& store_;
    std::string group_;
    Dialogs& dialogs_;
    std::vector<StoredProp> props_;
    /// Restored values that the window could not hold yet: the prop's index and the value.
    std::vector<std::pair<std::size_t, int>> pending_;
    bool stored_ = false;
};

} // namespace platform
