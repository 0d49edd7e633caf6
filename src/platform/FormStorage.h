#pragma once

#include <QObject>
#include <functional>
#include <string>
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

private:
    void restorePlacement();
    void storeValues();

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
    bool stored_ = false;
};

} // namespace platform
