#pragma once

// Every modal message box and file dialog of the program goes through these functions, so that none of
// them can block a test or an unattended run.
//
// Who answers, first match wins:
//  1. the innermost ScopedDialogAnswerer alive (tests);
//  2. with HARVEXA_UNATTENDED=1 in the environment: a message box writes its text to standard error as
//     one line and answers AutomaticAnswer(); a file dialog is cancelled;
//  3. otherwise the user, through a real QMessageBox or QFileDialog.

#include <QList>
#include <QMessageBox>
#include <QString>

#include <utility>

class QWidget;

namespace hvx {

enum class MessageKind { Information, Warning, Error, Question };

struct FileDialogOptions {
    QString title;
    QString filter;          // Qt filter text: "CSV files (*.csv);;Text files (*.txt)"
    QString initialFileName; // file name, optionally with its folder
    QString defaultSuffix;   // added when the user types a name without one, "csv" (a leading dot is dropped)

    friend bool operator==(const FileDialogOptions&, const FileDialogOptions&) = default;
};

// Captions that replace the standard texts of some of a box's buttons, so that a choice can say
// what it does ("Save as CSV" on the Save button) while the answer stays a standard button.
using ButtonCaptions = QList<std::pair<QMessageBox::StandardButton, QString>>;

// A message box titled "Harvexa" with the icon of `kind`. The text separates its lines with "\r", "\n"
// or "\r\n" and is shown as plain text. Returns the button pressed; with no buttons the box has Ok.
QMessageBox::StandardButton ShowMessage(QWidget* parent, MessageKind kind, const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                                        const ButtonCaptions& captions = {});

// A file-save dialog. Returns the chosen path, or an empty string when the dialog is cancelled.
QString GetSaveFileName(QWidget* parent, const FileDialogOptions& options);

// The answer a box gives when nobody is asked: its default button when that is one of `buttons`,
// otherwise the first of `buttons` in QMessageBox's order (Ok, Save, ..., Yes, No, ..., Cancel, ...);
// Ok when `buttons` is empty.
QMessageBox::StandardButton AutomaticAnswer(QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton);

// The text on one line: each run of line breaks becomes " / ", breaks at either end are dropped.
// "Saved.\r\rOpen it?" gives "Saved. / Open it?".
QString MessageAsOneLine(const QString& text);

// A message box as it was asked for.
struct MessageRequest {
    MessageKind kind = MessageKind::Information;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    ButtonCaptions captions;
};

// Records every message box and file dialog asked of it and answers from queues of preset answers.
// With its queue empty a box answers AutomaticAnswer() and a file dialog is cancelled. A preset button
// that the box does not offer is a mistake in the test and ends the process with a message.
class DialogAnswerer {
public:
    DialogAnswerer() = default;
    virtual ~DialogAnswerer();
    Q_DISABLE_COPY_MOVE(DialogAnswerer)

    void queueButton(QMessageBox::StandardButton button) { m_buttons.append(button); }
    // An empty name answers as a cancelled dialog.
    void queueFileName(const QString& fileName) { m_fileNames.append(fileName); }

    const QList<MessageRequest>& messages() const { return m_messages; }
    const QList<FileDialogOptions>& fileDialogs() const { return m_fileDialogs; }
    // Preset answers not used yet.
    qsizetype pendingAnswers() const { return m_buttons.size() + m_fileNames.size(); }

    QMessageBox::StandardButton answerMessage(const MessageRequest& request);
    QString answerSaveFileName(const FileDialogOptions& options);

private:
    QList<MessageRequest> m_messages;
    QList<FileDialogOptions> m_fileDialogs;
    QList<QMessageBox::StandardButton> m_buttons;
    QList<QString> m_fileNames;
};

// A DialogAnswerer that answers every dialog of the program while it lives. Answerers nest: the newest
// answers, and the one before it takes over again when it goes. Unused preset answers are reported as
// a warning when it goes, since they mean an expected dialog never came.
class ScopedDialogAnswerer final : public DialogAnswerer {
public:
    ScopedDialogAnswerer();
    ~ScopedDialogAnswerer() override;
    Q_DISABLE_COPY_MOVE(ScopedDialogAnswerer)

private:
    ScopedDialogAnswerer* m_previous = nullptr;
};

} // namespace hvx
