#pragma once

// The four user settings kept between runs in the user's key store, under
// "\Software\HVX-US-YP\Main":
//
//     Interface    string   the appearance style's name          default "Luna"
//     Width        integer  the results panel's width in pixels  default 1024
//     Timer        integer  the capture pause in seconds         default 3
//     SplitScreen  integer  1 when the split button is down      default 0 (up)
//     CsvColumnNames   integer  1: a CSV save starts with the column names   default 0
//     VisitListingPages integer 1: a capture reads each listing's own page  default 0
//
// A value that is missing, or stored with the other type, takes its default; nothing here is ever
// reported to the user. The store reads and writes the window through SettingsTarget, so it can be
// tried on its own.

#include <platform/KeyStore.h>

#include <QString>

namespace hvx {

// What the settings are read from and applied to.
class SettingsTarget {
public:
    virtual ~SettingsTarget() = default;

    virtual QString activeStyleName() const = 0;
    // Finds the style without regard to case; false (and nothing changes) when there is none.
    virtual bool setActiveStyle(const QString& name) = 0;
    virtual int resultsPanelWidth() const = 0;
    virtual void setResultsPanelWidth(int width) = 0;
    virtual quint8 timerSeconds() const = 0;
    virtual void setPauseSeconds(quint8 seconds) = 0;
    virtual void setTimerCaption(const QString& caption) = 0;
    virtual bool splitScreenDown() const = 0;
    // Only the button's state: no click handling runs.
    virtual void setSplitScreenDown(bool down) = 0;
    virtual bool csvColumnNames() const = 0;
    virtual void setCsvColumnNames(bool on) = 0;
    virtual bool visitListingPages() const = 0;
    virtual void setVisitListingPages(bool on) = 0;
};

class SettingsStore final {
public:
    static constexpr QStringView KeyPath = u"\\Software\\HVX-US-YP\\Main";
    static constexpr QStringView DefaultStyle = u"Luna";
    static constexpr int DefaultWidth = 1024;
    static constexpr quint8 DefaultTimerSeconds = 3;

    SettingsStore(KeyStore store, SettingsTarget& target);

    // Applies the stored style, width, pause and switches; each missing value takes its default.
    void ReadInterfaceAndWidth();
    // Stores style, width, pause and switches. The key is created when missing, so that a choice made on the
    // first run is kept; a store that cannot be written drops the change without a word.
    void SetInterfaceAndWidth();
    // Applies the stored split state to the button, when the key exists.
    void RestoreSplitter();
    // Stores the split state, creating the key when missing. Throws KeyStoreError when the store
    // cannot be written.
    void SaveSplitter();

private:
    KeyStore m_store;
    SettingsTarget& m_target;
};

} // namespace hvx
