#pragma once

// The user settings kept between runs, in the "Main" section of the user's settings file
// (SettingsFile::user(), "harvexa.ini"):
//
//     Interface          string   the appearance style's name                 default "Luna"
//     Width              integer  the results panel's width in pixels         none: the split button's share
//     Timer              integer  the capture pause in seconds                default 3
//     SplitScreen        integer  1 when the split button is down             default 0 (up)
//     CsvColumnNames     integer  1: a CSV save starts with the column names  default 0
//     VisitListingPages  integer  1: a capture reads each listing's own page  default 0
//     CsvByteOrderMark   integer  1: a CSV save starts with UTF-8's mark      default 0
//     SaveFolder         string   the folder the save dialogs open in        default the documents folder
//
// A value that is missing, or stored with the other type (for an integer: text that is no 32-bit
// decimal number, such as "640px"; see SettingsFile.h), takes its default; nothing here is ever
// reported to the user. The store reads and writes the window through SettingsTarget, so it can be
// tried on its own.

#include <platform/SettingsFile.h>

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
    // The Timer button's caption for a stored pause (TimerCaption).
    virtual void setTimerCaption(const QString& caption) = 0;
    virtual bool splitScreenDown() const = 0;
    // Only the button's state: no click handling runs.
    virtual void setSplitScreenDown(bool down) = 0;
    virtual bool csvColumnNames() const = 0;
    virtual void setCsvColumnNames(bool on) = 0;
    virtual bool visitListingPages() const = 0;
    virtual void setVisitListingPages(bool on) = 0;
    virtual bool csvByteOrderMark() const = 0;
    virtual void setCsvByteOrderMark(bool on) = 0;
    // The folder the save dialogs open in.
    virtual QString saveFolder() const = 0;
    virtual void setSaveFolder(const QString& folder) = 0;
};

// The Timer button's caption for a pause, the same whether the pause was just chosen or read back
// at start: "Timer (5\")".
QString TimerCaption(qint64 seconds);

class SettingsStore final {
public:
    static constexpr QStringView Group = SettingsFile::MainGroup;
    static constexpr QStringView DefaultStyle = u"Luna";
    static constexpr quint8 DefaultTimerSeconds = 3;

    SettingsStore(SettingsFile file, SettingsTarget& target);

    // Applies the stored style, width and switches and takes the stored pause; each missing value
    // takes its default.
    void applyStoredSettings();
    // Stores style, width, pause and switches, in one write. The file and its section are created when
    // missing, so that a choice made on the first run is kept; a file that cannot be written drops the
    // change without a word to the user (the log keeps it).
    void storeSettings();
    // Applies the stored split state to the button, when the section exists.
    void applyStoredSplit();
    // Stores the split state, creating the file and its section when missing. Throws SettingsError when
    // the file cannot be written.
    void storeSplit();

    // The capture's pause before the first page, in seconds. It lives here, with the other choices the
    // user makes once and keeps; storeSettings() keeps it between runs.
    quint8 pauseSeconds() const { return m_pauseSeconds; }
    void setPauseSeconds(quint8 seconds) { m_pauseSeconds = seconds; }

private:
    // A switch is on when its value is a number other than 0.
    bool switchOn(const QString& name) const;

    SettingsFile m_file;
    SettingsTarget& m_target;
    quint8 m_pauseSeconds = DefaultTimerSeconds;
};

} // namespace hvx
