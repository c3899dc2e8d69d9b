/*
 * Connects the results model (ResultsTable) and the grid model (GridModel) to the controls that
 * MainWindowLayout built, and runs the results panel's commands: removing duplicates, clearing,
 * saving as CSV or workbook, and asking before close. Three pieces of state decide what counts as
 * saved. m_gridRevision is the results revision the grid was filled from, m_savedRevision is the
 * revision last written to a file, and m_gridEditsUnsaved is set by grid edits. The grid is
 * refilled from the results only when its page is shown or a workbook save on close needs it. The
 * layout must outlive this object, which holds it by reference.
 */
#include <app/MainWindowLayout.h>
#include <app/ResultsPanel.h>
#include <app/SaveNames.h>
#include <app/StatusWindow.h>
#include <capture/Export.h>
#include <capture/GridModel.h>
#include <capture/ResultsTable.h>
#include <platform/Dialogs.h>
#include <platform/Pumping.h>
#include <platform/WorkingSet.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QHeaderView>
#include <QListView>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>
#include <QTableView>
#include <QTabWidget>
#include <QToolButton>

#include <exception>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

// Column sizing looks at this many rows besides the visible ones, so that it costs the same for ten
// lines as for a million.
constexpr int SizingRows = 500;
// Pixels added to each grid column after sizeGridColumns sizes it to its contents.
constexpr int ColumnMargin = 4;

// Dialog settings for the CSV save: title, filters, a starting path from suggestedPath, and csv as
// the suffix.
FileDialogOptions csvDialog(const QString& suggestedPath)
{
    return {u"Save data as..."_s, u"CSV database or excel text file (*.csv);;Text file (*.txt)"_s, suggestedPath,
            u"csv"_s};
}

FileDialogOptions workbookDialog(const QString& suggestedPath)
{
    return {u"Save to EXCEL, Salvare, guardar, sauvegarder... (Please add extension XLS or XLSX)"_s,
            u"Excel file (*.xls*)"_s, suggestedPath, u"xlsx"_s};
}

// The user's documents folder where there is one (a fresh account may have none yet), else home.
QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// Text for confirmClose. When linesUnsaved is false, only grid edits are unsaved, so no count is
// shown. For 3 lines it reads "The 3 result lines were never saved." and then the question, on a
// new line after \r.
QString unsavedWorkQuestion(qsizetype lines, bool linesUnsaved)
{
    if (!linesUnsaved)
        return u"The grid's edits were never saved to a workbook.\rSave them before closing?"_s;
    return (lines == 1 ? u"The 1 result line was never saved."_s
                       : u"The %1 result lines were never saved."_s.arg(lines)) +
           u"\rSave them before closing?"_s;
}

} // namespace

// Both models are children of this object. The views receive them at once, so the layout's
// controls must already exist when this runs.
ResultsPanel::ResultsPanel(const MainWindowLayout& controls, QWidget* dialogParent,
                           std::function<StatusWindow*()> statusWindow, QObject* parent)
    : QObject(parent), m_controls(controls), m_dialogParent(dialogParent),
      m_statusWindow(std::move(statusWindow)), m_results(new ResultsTable(this)), m_grid(new GridModel(this))
{
    m_controls.resultsView()->setModel(m_results);
    m_controls.gridView()->setModel(m_grid);
    // Makes resizeColumnsToContents in sizeGridColumns weigh SizingRows rows besides the visible
    // ones.
    m_controls.gridView()->horizontalHeader()->setResizeContentsPrecision(SizingRows);
    connect(m_results, &ResultsTable::linesAppended, this, &ResultsPanel::writeCountCaption);
    connect(m_results, &ResultsTable::cleared, this, &ResultsPanel::writeCountCaption);
    // An edit in the grid is work that only a workbook save keeps.
    connect(m_grid, &GridModel::dataChanged, this, [this] { m_gridEditsUnsaved = m_grid->editCount() > 0; });
    // Runs after the models are set, so every slot it connects finds them in place.
    connectControls();
}

// Each button shares its slot with its menu entry, so the command behaves the same from either
// place.
void ResultsPanel::connectControls()
{
    const MainWindowLayout& c = m_controls;
    connect(c.removeDuplicatesButton(), &QToolButton::clicked, this, &ResultsPanel::removeDuplicates);
    connect(c.removeDuplicatesAction(), &QAction::triggered, this, &ResultsPanel::removeDuplicates);
    connect(c.clearLinesButton(), &QToolButton::clicked, this, &ResultsPanel::clearAll);
    connect(c.clearLinesAction(), &QAction::triggered, this, &ResultsPanel::clearAll);
    connect(c.saveCsvButton(), &QToolButton::clicked, this, &ResultsPanel::saveCsv);
    connect(c.saveWorkbookButton(), &QToolButton::clicked, this, &ResultsPanel::saveWorkbook);
    connect(c.resultsTabs(), &QTabWidget::currentChanged, this, &ResultsPanel::pageChanged);
    // Stored when the user flips it, not when the stored value is applied.
    connect(c.csvColumnNamesAction(), &QAction::triggered, this, &ResultsPanel::settingsChanged);
    connect(c.csvByteOrderMarkAction(), &QAction::triggered, this, &ResultsPanel::settingsChanged);
}

ResultsPanel::~ResultsPanel() = default;

// Finds the results tab by its page rather than a fixed index, so the caption still lands right if
// the tabs move.
void ResultsPanel::writeCountCaption()
{
    QTabWidget* pages = m_controls.resultsTabs();
    pages->setTabText(pages->indexOf(m_controls.resultsPage()), m_results->countCaption());
}

// Sorts as well as removing duplicates. With 120 lines of which 20 repeat, it emits (20, 100).
void ResultsPanel::removeDuplicates()
{
    const qsizetype before = m_results->lineCount();
    m_results->removeDuplicatesAndSort();
    writeCountCaption();
    emit duplicatesRemoved(before - m_results->lineCount(), m_results->lineCount());
}

// For removed 20 and left 100 this gives "HVX - 100 addresses after removing 20 duplicates".
QString DuplicatesRemovedTitle(qsizetype removed, qsizetype left)
{
    return u"HVX - %1 addresses after removing %2 duplicates"_s.arg(left).arg(removed);
}

void ResultsPanel::clearAll()
{
    // Lines that may never have been saved go only when the user says so.
    const qsizetype lines = m_results->lineCount();
    // The question defaults to No. With no lines there is no question, and the grid and its edits
    // are still emptied.
    if (lines > 0 &&
        ShowMessage(m_dialogParent, MessageKind::Question,
                    lines == 1 ? u"Remove the 1 line?"_s : u"Remove all %1 lines?"_s.arg(lines),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    m_results->clear();
    m_grid->clear();
    // Forgetting the filled revision makes the next visit to the grid page refill it.
    m_gridRevision.reset();
    m_gridEditsUnsaved = false;
    writeCountCaption();
}

// Keeps the grid as it is while it holds edits. Otherwise it empties the grid, and refreshGrid
// will refill it later.
void ResultsPanel::clearGrid()
{
    if (m_grid->editCount() > 0)
        return;
    m_grid->clear();
    m_gridRevision.reset();
}

// A fresh fill has no edits, so the unsaved-edits flag is cleared together with the revision.
void ResultsPanel::fillGrid()
{
    m_grid->fill(m_results->records());
    m_gridRevision = m_results->revision();
    m_gridEditsUnsaved = false;
}

// Only the grid page triggers a refill, but columns are resized on every page change.
void ResultsPanel::pageChanged(int index)
{
    if (m_controls.resultsTabs()->widget(index) == m_controls.gridPage())
        refreshGrid();
    sizeGridColumns();
}

void ResultsPanel::refreshGrid()
{
    // The grid already shows this results revision, so there is nothing to do.
    if (m_gridRevision == m_results->revision())
        return;
    const qsizetype edits = m_grid->editCount();
    if (edits > 0) {
        const QString question =
            u"The results have changed since the grid was filled, and %1 of its cells were edited.\r"
            u"Fill the grid again from the results? The edits will be lost."_s.arg(edits);
        // Answering No keeps the outdated grid with its edits, and m_gridRevision stays old, so
        // the question comes back on the next visit.
        if (ShowMessage(m_dialogParent, MessageKind::Question, question, QMessageBox::Yes | QMessageBox::No,
                        QMessageBox::No) != QMessageBox::Yes)
            return;
    }
    fillGrid();
}

// The checked state of the menu actions is the only place these CSV options are stored. The
// setters only check or uncheck them.
bool ResultsPanel::csvColumnNames() const
{
    return m_controls.csvColumnNamesAction()->isChecked();
}

void ResultsPanel::setCsvColumnNames(bool on)
{
    m_controls.csvColumnNamesAction()->setChecked(on);
}

bool ResultsPanel::csvByteOrderMark() const
{
    return m_controls.csvByteOrderMarkAction()->isChecked();
}

void ResultsPanel::setCsvByteOrderMark(bool on)
{
    m_controls.csvByteOrderMarkAction()->setChecked(on);
}

QString ResultsPanel::saveFolder() const
{
    // A kept folder that has gone since (a removed stick, a renamed folder) gives way.
    return !m_saveFolder.isEmpty() && QFileInfo(m_saveFolder).isDir() ? m_saveFolder : documentsFolder();
}

void ResultsPanel::setSaveFolder(const QString& folder)
{
    m_saveFolder = folder;
}

// Joins the save folder, a stem made from the search address and today's date, a dot and the
// suffix, for example stem + ".csv".
QString ResultsPanel::suggestedPath(const QString& suffix) const
{
    return QDir(saveFolder()).filePath(SuggestedFileStem(m_searchAddress, QDate::currentDate()) + u'.' + suffix);
}

void ResultsPanel::sizeGridColumns()
{
    QTableView* view = m_controls.gridView();
    view->resizeColumnsToContents();
    QHeaderView* header = view->horizontalHeader();
    // Loops over the model's columns, which match the header sections.
    for (int column = 0; column < m_grid->columnCount(); ++column)
        header->resizeSection(column, header->sectionSize(column) + ColumnMargin);
}

bool ResultsPanel::saveCsv()
{
    const QString fileName = GetSaveFileName(m_dialogParent, csvDialog(suggestedPath(u"csv"_s)));
    // An empty name means the dialog was cancelled. Nothing changes and the save reports failure.
    if (fileName.isEmpty())
        return false;
    QString reason;
    if (!SaveRecordsAsCsv(m_results->records(), fileName, CsvOptions{csvColumnNames(), csvByteOrderMark()},
                          &reason)) {
        ShowMessage(m_dialogParent, MessageKind::Error, u"Data cannot be saved!\r"_s + reason);
        return false;
    }
    // Marks the results saved as of this revision, so hasUnsavedWork stops counting these lines.
    m_savedRevision = m_results->revision();
    confirmSave(m_results->lineCount(), fileName);
    return true;
}

bool ResultsPanel::hasUnsavedWork() const
{
    if (m_gridEditsUnsaved)
        return true;
    // Empty results never count as unsaved lines, so only grid edits can make an empty panel
    // unsaved.
    return m_results->lineCount() > 0 && m_savedRevision != m_results->revision();
}

// Returns true when closing may go on. Cancel, or a save that fails or is cancelled, keeps the
// window open.
bool ResultsPanel::confirmClose()
{
    if (!hasUnsavedWork())
        return true;
    // Repeats the line test from hasUnsavedWork to tell the two cases apart in the question's
    // wording.
    const bool linesUnsaved = m_results->lineCount() > 0 && m_savedRevision != m_results->revision();
    const QMessageBox::StandardButton answer = ShowMessage(
        m_dialogParent, MessageKind::Question, unsavedWorkQuestion(m_results->lineCount(), linesUnsaved),
        QMessageBox::Save | QMessageBox::SaveAll | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save,
        {{QMessageBox::Save, u"Save as CSV"_s},
         {QMessageBox::SaveAll, u"Save as workbook"_s},
         {QMessageBox::Discard, u"Close without saving"_s}});
    switch (answer) {
    case QMessageBox::Save:
        return saveCsv();
    case QMessageBox::SaveAll:
        // The workbook is the grid: it first takes in lines that came after it was filled.
        refreshGrid();
        return saveWorkbook();
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

// Remembers the folder of the last save and emits settingsChanged only when it differs. The status
// message shows only when the dialog parent is a QMainWindow.
void ResultsPanel::confirmSave(qsizetype lines, const QString& fileName)
{
    const QString folder = QFileInfo(fileName).absolutePath();
    if (folder != m_saveFolder) {
        m_saveFolder = folder;
        emit settingsChanged();
    }
    if (auto* window = qobject_cast<QMainWindow*>(m_dialogParent)) {
        window->statusBar()->showMessage(
            (lines == 1 ? u"Saved 1 line to %2"_s : u"Saved %1 lines to %2"_s).arg(lines).arg(fileName),
            ConfirmationMs);
    }
}

bool ResultsPanel::saveWorkbook()
{
    // Only a cancelled dialog returns before any work is done.
    const QString fileName = GetSaveFileName(m_dialogParent, workbookDialog(suggestedPath(u"xlsx"_s)));
    if (fileName.isEmpty())
        return false;
    TrimWorkingSet();
    // The status window is optional. QPointer turns into null if that window is deleted while
    // events are pumped.
    const QPointer<StatusWindow> status = m_statusWindow ? m_statusWindow() : nullptr;
    bool saved = false;
    QString reason;
    try {
        if (status) {
            status->setMessage(u"The data is being saved..."_s);
            status->show();
        }
        saved = SaveGridAsWorkbook(*m_grid, fileName, &reason);
        if (saved && status)
            status->setMessage(u"The data has been saved to file \r"_s + fileName + u"."_s);
    } catch (const std::exception& error) {
        saved = false;
        reason = QString::fromLocal8Bit(error.what());
    }
    // Whatever happened, the last message stays readable for a moment before the window goes.
    WaitPumping(1500);
    if (status)
        status->hide();
    if (!saved) {
        ShowMessage(
            m_dialogParent, MessageKind::Error,
            u"Data cannot be saved to XLS! Is EXCEL installed on your PC? Please make sure this folder is "
            u"writable first!"_s +
                fileName + u"\r"_s + reason);
        return false;
    }
    // The workbook holds the results as the grid was filled from them, and every edit.
    m_savedRevision = m_gridRevision;
    m_gridEditsUnsaved = false;
    // Reports the grid's row count, since the workbook holds the grid and not the raw result
    // lines.
    confirmSave(m_grid->rowCount(), fileName);
    return true;
}

} // namespace hvx
