#pragma once

// The results panel's behaviour: the memo and the grid as views of the results, removing
// duplicates, clearing, filling the grid when its tab opens, and the CSV and workbook saves.
// The window owns one and hands its results-panel commands to it.

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

namespace hvx {

class GridModel;
class MainWindowLayout;
class ResultsTable;
class StatusWindow;

// The window title after de-duplication: "HVX - 27 addresses after removing 2 duplicates".
QString DuplicatesRemovedTitle(qsizetype removed, qsizetype left);

class ResultsPanel final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultsPanel)

public:
    // `dialogParent`: the window over which boxes and dialogs open. `statusWindow` answers the
    // status window of the moment (it is created after the panel); it may answer null.
    ResultsPanel(const MainWindowLayout& controls, QWidget* dialogParent,
                 std::function<StatusWindow*()> statusWindow, QObject* parent = nullptr);
    ~ResultsPanel() override;

    ResultsTable& results() { return *m_results; }
    GridModel& grid() { return *m_grid; }

    // Removes duplicate lines, sorts, and writes the count caption.
    void removeDuplicates();
    // Asks "Remove all N lines?", then empties the results and the grid and writes the count caption.
    // Nothing to remove asks nothing.
    void clearAll();
    // Empties the grid when it holds no edits (a capture run starts with an empty grid; edits stay
    // until the grid's tab asks about them).
    void clearGrid();
    // The page control's page `index` became the current one: opening the grid's tab refills the
    // grid when the results changed since it was filled; when the grid holds edits as well, only
    // after the user agrees to lose them. The columns are then sized to their content.
    void pageChanged(int index);
    // Copies the records into the grid, dropping its edits.
    void fillGrid();

    // The CSV save's "Column names in the first row" setting.
    bool csvColumnNames() const;
    void setCsvColumnNames(bool on);
    // The CSV save's "UTF-8 with byte-order mark" setting.
    bool csvByteOrderMark() const;
    void setCsvByteOrderMark(bool on);
    // The folder the save dialogs open in: the one last saved to, kept between sessions; the user's
    // documents folder until then.
    QString saveFolder() const;
    void setSaveFolder(const QString& folder);
    // The address of the search the results come from, which names the files the dialogs suggest.
    void setSearchAddress(const QUrl& address) { m_searchAddress = address; }
    // "pizza-san-francisco-ca-2026-12-12.csv" in the save folder.
    QString suggestedPath(const QString& suffix) const;
    // "Results (N lines)" on the results tab.
    void writeCountCaption();

    // Asks for a file name and saves the result lines as CSV; a failure is reported in a box.
    // True when the lines were saved.
    bool saveCsv();
    // Asks for a file name and saves the grid as a workbook, with progress in the status window.
    // True when the grid was saved.
    bool saveWorkbook();

    // Lines no save has written since they changed, or grid edits no workbook holds yet.
    bool hasUnsavedWork() const;
    // The window is about to close with unsaved work: asks Save as CSV / Save as workbook / Close
    // without saving / Cancel. True when the window may close: a save succeeded, or the user chose
    // to close without saving. Nothing unsaved asks nothing.
    bool confirmClose();

signals:
    // The user changed a kept setting of the panel (the CSV column names).
    void settingsChanged();
    // De-duplication removed `removed` lines and left `left`.
    void duplicatesRemoved(qsizetype removed, qsizetype left);

private:
    // How long the status bar confirms a save.
    static constexpr int ConfirmationMs = 15000;

    void connectControls();
    // "Saved N lines to PATH" in the status bar; the folder becomes the dialogs' next one.
    void confirmSave(qsizetype lines, const QString& fileName);
    void refreshGrid();
    void sizeGridColumns();

    const MainWindowLayout& m_controls;
    QWidget* m_dialogParent = nullptr;
    std::function<StatusWindow*()> m_statusWindow;
    ResultsTable* m_results = nullptr;
    GridModel* m_grid = nullptr;
    // The results' revision the grid was filled from; none before the first fill.
    std::optional<quint64> m_gridRevision;
    // The results' revision that a save last wrote whole; none before the first save.
    std::optional<quint64> m_savedRevision;
    // The grid was edited after the last workbook save.
    bool m_gridEditsUnsaved = false;
    QUrl m_searchAddress;
    QString m_saveFolder;
};

} // namespace hvx
