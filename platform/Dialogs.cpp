/*
 * Sends each message box and save dialog to one of three answerers: the innermost
 * ScopedDialogAnswerer, unattended mode read from the environment, or a real Qt dialog. Scoped
 * answerers form a stack linked through m_previous, and a file-level pointer to its top is read on
 * each call. DialogAnswerer records each request and then answers from its preset queues in queue
 * order. When a queue is empty it falls back to AutomaticAnswer, which unattended mode also uses.
 */
#include "Dialogs.h"

#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QAbstractButton>
#include <QMetaEnum>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

const QString ApplicationTitle = u"Harvexa"_s;

// Answerers live on the GUI thread's stack, like the dialogs they replace.
ScopedDialogAnswerer* s_currentAnswerer = nullptr;

// Only the exact value 1 turns the mode on; an unset variable or a non-number reads as 0, and
// values such as "2" keep the real dialogs.
bool unattended()
{
    return qEnvironmentVariableIntValue("HARVEXA_UNATTENDED") == 1;
}

// Besides CR and LF, the next-line character U+0085 and the Unicode line and paragraph separators
// count as breaks.
bool isLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n' || c == QChar(0x0085) || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

QMessageBox::StandardButtons offeredButtons(QMessageBox::StandardButtons buttons)
{
    // QMessageBox shows an Ok button when given none.
    return buttons.toInt() == 0 ? QMessageBox::StandardButtons(QMessageBox::Ok) : buttons;
}

QString buttonName(QMessageBox::StandardButton button)
{
    // The name comes from Qt's meta-object data, "Save" for QMessageBox::Save; a value with no
    // name of its own falls back to its number.
    const char* key = QMetaEnum::fromType<QMessageBox::StandardButtons>().valueToKey(int(button));
    return key ? QString::fromLatin1(key) : QString::number(int(button));
}

QMessageBox::Icon iconOf(MessageKind kind)
{
    // Error maps to Critical; Information, and any value outside the four kinds, falls through to
    // the Information icon.
    switch (kind) {
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Error:
        return QMessageBox::Critical;
    case MessageKind::Question:
        return QMessageBox::Question;
    case MessageKind::Information:
        break;
    }
    return QMessageBox::Information;
}

// The program's texts break lines with a lone carriage return, which a label would not show.
QString displayText(const QString& text)
{
    QString shown = text;
    shown.replace(u"\r\n"_s, u"\n"_s);
    shown.replace(u'\r', u'\n');
    return shown;
}

} // namespace

QMessageBox::StandardButton AutomaticAnswer(QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton)
{
    const QMessageBox::StandardButtons offered = offeredButtons(buttons);
    // Example: with Yes|No offered and Cancel as the default, Cancel is not offered, so the loop
    // walks the flag bits upward from FirstButton and returns Yes, whose bit is lower than No's.
    if (defaultButton != QMessageBox::NoButton && offered.testFlag(defaultButton))
        return defaultButton;
    for (int bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1) {
        if (offered.testFlag(QMessageBox::StandardButton(bit)))
            return QMessageBox::StandardButton(bit);
    }
    return QMessageBox::Ok;
}

QString MessageAsOneLine(const QString& text)
{
    QString line;
    line.reserve(text.size());
    bool pendingBreak = false;
    for (const QChar c : text) {
        if (isLineBreak(c)) {
            // This is assigned, not set once. A break seen while the line is still empty is
            // dropped, which removes leading breaks; a trailing break stays pending and is never
            // written. "\nA\r\n" gives "A".
            pendingBreak = !line.isEmpty();
            continue;
        }
        if (pendingBreak) {
            line += u" / "_s;
            pendingBreak = false;
        }
        line += c;
    }
    return line;
}

QMessageBox::StandardButton ShowMessage(QWidget* parent, MessageKind kind, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton, const ButtonCaptions& captions)
{
    if (s_currentAnswerer)
        return s_currentAnswerer->answerMessage(MessageRequest{kind, text, buttons, defaultButton, captions});
    if (unattended()) {
        // The newline and the flush make each message one complete line on standard error at the
        // moment it is shown.
        const QByteArray line = MessageAsOneLine(text).toUtf8() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
        return AutomaticAnswer(buttons, defaultButton);
    }

    // This uses the same offeredButtons() as AutomaticAnswer, so the box shown and the unattended
    // answer agree when the button set is empty.
    QMessageBox box(iconOf(kind), ApplicationTitle, displayText(text), offeredButtons(buttons), parent);
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // A caption for a button the box does not have is skipped, since button() gives null for it.
    for (const auto& [button, caption] : captions) {
        if (QAbstractButton* shown = box.button(button)) {
            shown->setText(caption);
            // The box sizes itself from its buttons' least widths, which a longer caption does not
            // raise by itself: without this the captions are cut.
            shown->ensurePolished();
            shown->setMinimumWidth(shown->sizeHint().width());
        }
    }
    box.exec();
    return box.standardButton(box.clickedButton());
}

QString GetSaveFileName(QWidget* parent, const FileDialogOptions& options)
{
    if (s_currentAnswerer)
        return s_currentAnswerer->answerSaveFileName(options);
    if (unattended())
        return QString();

    QFileDialog dialog(parent, options.title.isEmpty() ? ApplicationTitle : options.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // SkipEmptyParts drops the empty filters left by a doubled or trailing ";;"; when no filter is
    // left, the dialog keeps its own.
    const QStringList filters = options.filter.split(u";;"_s, Qt::SkipEmptyParts);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    QString suffix = options.defaultSuffix;
    if (suffix.startsWith(u'.'))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    if (!options.initialFileName.isEmpty()) {
        // A name with its folder: the dialog opens in the folder, with only the name to edit.
        const QFileInfo initial(options.initialFileName);
        if (initial.isAbsolute())
            dialog.setDirectory(initial.absolutePath());
        // A relative name is selected as given, without changing the dialog's folder.
        dialog.selectFile(initial.isAbsolute() ? initial.fileName() : options.initialFileName);
    }
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

DialogAnswerer::~DialogAnswerer() = default;

QMessageBox::StandardButton DialogAnswerer::answerMessage(const MessageRequest& request)
{
    // The request is recorded before it is answered, so messages() also holds the box whose preset
    // answer ends the process.
    m_messages.append(request);
    if (m_buttons.isEmpty())
        return AutomaticAnswer(request.buttons, request.defaultButton);
    const QMessageBox::StandardButton button = m_buttons.takeFirst();
    // A queued NoButton never passes this test, so it always ends the process.
    if (button == QMessageBox::NoButton || !offeredButtons(request.buttons).testFlag(button))
        qFatal("Preset answer %s is not a button of the message box \"%s\"", qPrintable(buttonName(button)),
               qPrintable(MessageAsOneLine(request.text)));
    return button;
}

QString DialogAnswerer::answerSaveFileName(const FileDialogOptions& options)
{
    m_fileDialogs.append(options);
    return m_fileNames.isEmpty() ? QString() : m_fileNames.takeFirst();
}

ScopedDialogAnswerer::ScopedDialogAnswerer() : m_previous(s_currentAnswerer)
{
    s_currentAnswerer = this;
}

ScopedDialogAnswerer::~ScopedDialogAnswerer()
{
    if (s_currentAnswerer == this) {
        s_currentAnswerer = m_previous;
    } else {
        // Gone out of order: unlink it so the chain never points at a dead answerer.
        for (ScopedDialogAnswerer* answerer = s_currentAnswerer; answerer; answerer = answerer->m_previous) {
            if (answerer->m_previous == this) {
                answerer->m_previous = m_previous;
                break;
            }
        }
    }
    if (pendingAnswers() > 0)
        qWarning().noquote() << u"%1 preset dialog answer(s) were never used"_s.arg(pendingAnswers());
}

} // namespace hvx
