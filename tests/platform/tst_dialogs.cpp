// The dialog seam: test answerers, the unattended mode and the real boxes behind them.

#include <platform/Dialogs.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

using Button = QMessageBox::StandardButton;
using Buttons = QMessageBox::StandardButtons;

// Registers MessageKind with the meta-type system so it can be a QTest data column and be read
// back with QFETCH.
Q_DECLARE_METATYPE(hvx::MessageKind)

namespace {

// The filter string holds two filters joined by ";;", and realSaveDialog expects the dialog to
// show them as two entries. The suffix is given with its dot, yet the dialog is expected to show
// the default suffix "csv".
const hvx::FileDialogOptions CsvOptions{u"Save data as..."_s,
                                        u"CSV database or excel text file (*.csv);;Text file (*.txt)"_s,
                                        u"hvx1.csv"_s, u".csv"_s};

// Sets the unattended switch for one scope, so that a fault falls back to it instead of opening a
// box that nobody closes.
auto unattendedForScope()
{
    qputenv("HARVEXA_UNATTENDED", "1");
    // The guard unsets the switch when it is destroyed, so callers keep it in a named variable; a
    // guard left unnamed would unset the switch at once.
    return qScopeGuard([] { qunsetenv("HARVEXA_UNATTENDED"); });
}

// Runs `handle` on the first modal dialog of type T once it is shown.
template <typename T> void whenModal(std::function<void(T*)> handle)
{
    // The dialog under test runs its own modal event loop inside the call being tested. A timer
    // that loop keeps delivering is the way to reach the dialog; parenting it to qApp keeps it
    // alive after whenModal returns.
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, handle] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopped before the handler runs, so a handler that closes the dialog is never called
            // twice. The timer is deleted later, since deleting it now would destroy the object
            // whose timeout is being emitted.
            poll->deleteLater();
            poll->stop();
            handle(dialog);
        }
    });
    poll->start();
}

} // namespace

class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void messageAsOneLine_data();
    void messageAsOneLine();
    void answererRecordsAndAnswers_data();
    void answererRecordsAndAnswers();
    void answererAnswersInOrder();
    void nestedAnswerersInnerWins();
    void answererGoneOutOfOrder();
    void unattendedRun_data();
    void unattendedRun();
    void presetButtonNotOfferedEndsTheRun();
    void realMessageBox_data();
    void realMessageBox();
    void realSaveDialog_data();
    void realSaveDialog();
};

void DialogsTest::init()
{
    // Runs before every test function, so an unattended switch set by the calling environment or
    // by an earlier test does not change the next one.
    qunsetenv("HARVEXA_UNATTENDED");
}

void DialogsTest::messageAsOneLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");

    QTest::newRow("no break") << u"Done."_s << u"Done."_s;
    QTest::newRow("empty") << QString() << QString();
    // Each break becomes " / "; CR LF counts as one break.
    QTest::newRow("carriage return") << u"Saved.\rOpen it?"_s << u"Saved. / Open it?"_s;
    QTest::newRow("CR LF is one break") << u"Saved.\r\nOpen it?"_s << u"Saved. / Open it?"_s;
    QTest::newRow("line feed") << u"a\nb\nc"_s << u"a / b / c"_s;
    // Breaks in a row collapse into one separator, and breaks at either end leave no separator.
    QTest::newRow("blank line collapses") << u"a\r\rb"_s << u"a / b"_s;
    QTest::newRow("breaks at the ends dropped") << u"\r\na\r"_s << u"a"_s;
    QTest::newRow("Unicode separators") << u"a\u2028b\u2029c\u0085d"_s << u"a / b / c / d"_s;
    // Spaces around a break are kept, so " a \r b " becomes " a  /  b ".
    QTest::newRow("spaces kept") << u" a \r b "_s << u" a  /  b "_s;
}

void DialogsTest::messageAsOneLine()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    QCOMPARE(hvx::MessageAsOneLine(text), line);
}

void DialogsTest::answererRecordsAndAnswers_data()
{
    QTest::addColumn<hvx::MessageKind>("kind");
    QTest::addColumn<Buttons>("buttons");
    QTest::addColumn<Button>("defaultButton");
    QTest::addColumn<QList<Button>>("presets");
    QTest::addColumn<Button>("answer");

    // The rows fix the answer order: a preset first, then the default button if it is offered,
    // then the button with the lowest StandardButton value, and Ok for a box with no buttons.
    QTest::newRow("preset answer") << hvx::MessageKind::Question
                                   << Buttons(QMessageBox::Yes | QMessageBox::No) << QMessageBox::No
                                   << QList<Button>{QMessageBox::Yes} << QMessageBox::Yes;
    QTest::newRow("no preset: the default button")
        << hvx::MessageKind::Question << Buttons(QMessageBox::Yes | QMessageBox::No) << QMessageBox::No
        << QList<Button>{} << QMessageBox::No;
    // Yes (0x4000) is below No (0x10000) and Cancel (0x400000), so the "first button" here is Yes,
    // not the Cancel listed first.
    QTest::newRow("no preset, no default: the first button")
        << hvx::MessageKind::Warning << Buttons(QMessageBox::Cancel | QMessageBox::No | QMessageBox::Yes)
        << QMessageBox::NoButton << QList<Button>{} << QMessageBox::Yes;
    // Ok is not among Retry (0x80000) and Abort (0x40000), so the default is passed over and
    // Abort, the lower value, answers.
    QTest::newRow("no preset, default not offered: the first button")
        << hvx::MessageKind::Question << Buttons(QMessageBox::Retry | QMessageBox::Abort) << QMessageBox::Ok
        << QList<Button>{} << QMessageBox::Abort;
    QTest::newRow("Ok box") << hvx::MessageKind::Information << Buttons(QMessageBox::Ok)
                            << QMessageBox::NoButton << QList<Button>{} << QMessageBox::Ok;
    QTest::newRow("no buttons means Ok") << hvx::MessageKind::Error << Buttons() << QMessageBox::NoButton
                                         << QList<Button>{} << QMessageBox::Ok;
    QTest::newRow("preset Ok of a box without buttons")
        << hvx::MessageKind::Error << Buttons() << QMessageBox::NoButton << QList<Button>{QMessageBox::Ok}
        << QMessageBox::Ok;
}

void DialogsTest::answererRecordsAndAnswers()
{
    QFETCH(hvx::MessageKind, kind);
    QFETCH(Buttons, buttons);
    QFETCH(Button, defaultButton);
    QFETCH(QList<Button>, presets);
    QFETCH(Button, answer);

    const auto unattended = unattendedForScope();
    hvx::ScopedDialogAnswerer answerer;
    for (const Button preset : presets)
        answerer.queueButton(preset);

    const QString text = u"Saved 12 lines.\rOpen the file?"_s;
    // The request is recorded with the text as given, CR included, not in its one-line form.
    QCOMPARE(hvx::ShowMessage(nullptr, kind, text, buttons, defaultButton), answer);
    QCOMPARE(answerer.messages().size(), 1);
    const hvx::MessageRequest& request = answerer.messages().first();
    QCOMPARE(request.kind, kind);
    QCOMPARE(request.text, text);
    QCOMPARE(request.buttons, buttons);
    QCOMPARE(request.defaultButton, defaultButton);
    // The one preset was used up by that single message.
    QCOMPARE(answerer.pendingAnswers(), 0);
}

void DialogsTest::answererAnswersInOrder()
{
    const auto unattended = unattendedForScope();
    hvx::ScopedDialogAnswerer answerer;
    answerer.queueButton(QMessageBox::No);
    answerer.queueButton(QMessageBox::Yes);
    answerer.queueFileName(u"/tmp/first.csv"_s);
    // A queued empty name answers the dialog as cancelled.
    answerer.queueFileName(QString());
    // Buttons and file names wait in queues of their own; pendingAnswers counts both. ShowMessage
    // takes from the buttons and GetSaveFileName from the names, however the calls interleave.
    QCOMPARE(answerer.pendingAnswers(), 4);

    const Buttons yesNo = QMessageBox::Yes | QMessageBox::No;
    QCOMPARE(hvx::ShowMessage(nullptr, hvx::MessageKind::Question, u"one"_s, yesNo, QMessageBox::Yes),
             QMessageBox::No);
    QCOMPARE(hvx::GetSaveFileName(nullptr, CsvOptions), u"/tmp/first.csv"_s);
    QCOMPARE(hvx::ShowMessage(nullptr, hvx::MessageKind::Question, u"two"_s, yesNo, QMessageBox::No),
             QMessageBox::Yes);
    QCOMPARE(hvx::GetSaveFileName(nullptr, CsvOptions), QString());
    // Queues used up: the default button, and a cancelled dialog.
    QCOMPARE(hvx::ShowMessage(nullptr, hvx::MessageKind::Question, u"three"_s, yesNo, QMessageBox::No),
             QMessageBox::No);
    // This dialog has no initial file name and a suffix without a dot; its options are still
    // recorded as given.
    const hvx::FileDialogOptions other{u"Save as workbook"_s, u"Excel workbook (*.xlsx)"_s, QString(),
                                       u"xlsx"_s};
    QCOMPARE(hvx::GetSaveFileName(nullptr, other), QString());

    QCOMPARE(answerer.messages().size(), 3);
    QCOMPARE(answerer.messages().at(0).text, u"one"_s);
    QCOMPARE(answerer.messages().at(2).text, u"three"_s);
    // Every save dialog is recorded, including the one answered after its queue ran out.
    QCOMPARE(answerer.fileDialogs(), (QList<hvx::FileDialogOptions>{CsvOptions, CsvOptions, other}));
    QCOMPARE(answerer.pendingAnswers(), 0);
}

void DialogsTest::nestedAnswerersInnerWins()
{
    const auto unattended = unattendedForScope();
    hvx::ScopedDialogAnswerer outer;
    outer.queueButton(QMessageBox::Cancel);
    {
        // The answerer made last takes every request while it lives; the outer one neither answers
        // nor records anything meanwhile.
        hvx::ScopedDialogAnswerer inner;
        inner.queueButton(QMessageBox::Retry);
        inner.queueFileName(u"inner.csv"_s);
        // No default button is passed here, so only the queued Retry decides the answer.
        QCOMPARE(hvx::ShowMessage(nullptr, hvx::MessageKind::Error, u"Failed."_s,
                                  QMessageBox::Retry | QMessageBox::Cancel),
                 QMessageBox::Retry);
        QCOMPARE(hvx::GetSaveFileName(nullptr, CsvOptions), u"inner.csv"_s);
        QCOMPARE(inner.messages().size(), 1);
        QCOMPARE(inner.fileDialogs().size(), 1);
    }
    QVERIFY(outer.messages().isEmpty());
    QVERIFY(outer.fileDialogs().isEmpty());

    // With the inner answerer gone, the outer one answers again with the Cancel it still held.
    QCOMPARE(hvx::ShowMessage(nullptr, hvx::MessageKind::Error, u"Failed again."_s,
                              QMessageBox::Retry | QMessageBox::Cancel),
             QMessageBox::Cancel);
    QCOMPARE(outer.messages().size(), 1);
    QCOMPARE(outer.messages().first().text, u"Failed again."_s);
}

void DialogsTest::answererGoneOutOfOrder()
{
    const auto unattended = unattendedForScope();
    auto first = std::make_unique<hvx::ScopedDialogAnswerer>();
    auto second = std::make_unique<hvx::ScopedDialogAnswerer>();
    // Destroying an answerer that is not the newest must leave the newest in charge.
    first.reset();

    // A message with no buttons given is answered Ok.
    QCOMPARE(hvx::ShowMessage(nullptr, hvx::MessageKind::Information, u"a"_s), QMessageBox::Ok);
    QCOMPARE(second->messages().size(), 1);
    {
        // A third answerer stacked on top of the second takes over, and after it ends requests go
        // back to the second, not to the destroyed first.
        hvx::ScopedDialogAnswerer third;
        hvx::ShowMessage(nullptr, hvx::MessageKind::Information, u"b"_s);
        QCOMPARE(third.messages().size(), 1);
    }
    hvx::ShowMessage(nullptr, hvx::MessageKind::Information, u"c"_s);
    QCOMPARE(second->messages().size(), 2);
    QCOMPARE(second->messages().last().text, u"c"_s);
}

void DialogsTest::unattendedRun_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Buttons>("buttons");
    QTest::addColumn<Button>("defaultButton");
    QTest::addColumn<QByteArray>("errorOutput");
    QTest::addColumn<QByteArray>("output");

    // The probe's stderr is the message in one-line form plus "\n". Its stdout shows the key of
    // the chosen button and an empty file name, as an unattended save dialog yields none.
    QTest::newRow("default button") << u"Saved 12 lines.\rOpen the file?"_s
                                    << Buttons(QMessageBox::Yes | QMessageBox::No) << QMessageBox::No
                                    << QByteArray("Saved 12 lines. / Open the file?\n")
                                    << QByteArray("button=No\nfile=\n");
    QTest::newRow("no default: first button")
        << u"Stop the capture?\r\rResults so far are kept."_s
        << Buttons(QMessageBox::Cancel | QMessageBox::No | QMessageBox::Yes) << QMessageBox::NoButton
        << QByteArray("Stop the capture? / Results so far are kept.\n") << QByteArray("button=Yes\nfile=\n");
    // The trailing CR is dropped and the non-ASCII text reaches stderr as UTF-8.
    QTest::newRow("Ok box, text in UTF-8")
        << u"Caf\u00e9\r\u6771\u4eac\r"_s << Buttons(QMessageBox::Ok) << QMessageBox::NoButton
        << QByteArray("Caf\xc3\xa9 / \xe6\x9d\xb1\xe4\xba\xac\n") << QByteArray("button=Ok\nfile=\n");
}

void DialogsTest::unattendedRun()
{
    QFETCH(QString, text);
    QFETCH(Buttons, buttons);
    QFETCH(Button, defaultButton);
    QFETCH(QByteArray, errorOutput);
    QFETCH(QByteArray, output);

    // stderr is compared byte for byte, so the child gets the offscreen platform and a runtime
    // directory of its own.
    QTemporaryDir runtimeDir;
    QVERIFY(runtimeDir.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HARVEXA_UNATTENDED"_s, u"1"_s);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtimeDir.path());

    QProcess probe;
    probe.setProcessEnvironment(environment);
    // Buttons and default are passed as integers, which the probe turns back into StandardButton
    // values. No preset is passed, so the unattended fallback answers.
    probe.start(QStringLiteral(HVX_DIALOG_PROBE),
                {text, QString::number(buttons.toInt()), QString::number(int(defaultButton))});
    // A probe that opened a box nobody closes would hang; the 30-second bound turns that into a
    // failure.
    QVERIFY2(probe.waitForFinished(30000), "the probe is waiting for an answer");
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);
    QCOMPARE(probe.readAllStandardError(), errorOutput);
    QCOMPARE(probe.readAllStandardOutput(), output);
}

void DialogsTest::presetButtonNotOfferedEndsTheRun()
{
    QTemporaryDir runtimeDir;
    QVERIFY(runtimeDir.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HARVEXA_UNATTENDED"_s, u"1"_s);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtimeDir.path());

    QProcess probe;
    probe.setProcessEnvironment(environment);
    // Ok is the only button offered and Ok the default, but Yes is preset.
    probe.start(QStringLiteral(HVX_DIALOG_PROBE),
                {u"Continue?"_s, QString::number(int(QMessageBox::Ok)), QString::number(int(QMessageBox::Ok)),
                 QString::number(int(QMessageBox::Yes))});
    QVERIFY(probe.waitForFinished(30000));
    // The preset that matches no offered button ends the probe as a crash, with nothing printed on
    // stdout and the reason on stderr.
    QCOMPARE(probe.exitStatus(), QProcess::CrashExit);
    QVERIFY(probe.readAllStandardOutput().isEmpty());
    const QByteArray errors = probe.readAllStandardError();
    QVERIFY2(errors.contains("Preset answer Yes is not a button of the message box \"Continue?\""),
             errors.constData());
}

void DialogsTest::realMessageBox_data()
{
    QTest::addColumn<hvx::MessageKind>("kind");
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::addColumn<Buttons>("buttons");
    QTest::addColumn<Button>("defaultButton");
    QTest::addColumn<Button>("clicked");

    QTest::newRow("information") << hvx::MessageKind::Information << QMessageBox::Information
                                 << Buttons(QMessageBox::Ok) << QMessageBox::NoButton << QMessageBox::Ok;
    QTest::newRow("warning") << hvx::MessageKind::Warning << QMessageBox::Warning
                             << Buttons(QMessageBox::Ok | QMessageBox::Cancel) << QMessageBox::Cancel
                             << QMessageBox::Ok;
    QTest::newRow("error") << hvx::MessageKind::Error << QMessageBox::Critical << Buttons()
                           << QMessageBox::NoButton << QMessageBox::Ok;
    QTest::newRow("question") << hvx::MessageKind::Question << QMessageBox::Question
                              << Buttons(QMessageBox::Yes | QMessageBox::No) << QMessageBox::No
                              << QMessageBox::No;
}

void DialogsTest::realMessageBox()
{
    QFETCH(hvx::MessageKind, kind);
    QFETCH(QMessageBox::Icon, icon);
    QFETCH(Buttons, buttons);
    QFETCH(Button, defaultButton);
    QFETCH(Button, clicked);

    struct Seen {
        QString title;
        QString text;
        Qt::TextFormat format = Qt::AutoText;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        Buttons buttons;
        Button defaultButton = QMessageBox::NoButton;
    };
    std::optional<Seen> seen;
    // The box is destroyed once ShowMessage returns, so all that is checked later is copied here,
    // while the box is shown.
    whenModal<QMessageBox>([&](QMessageBox* box) {
        seen = Seen{box->windowTitle(),
                    box->text(),
                    box->textFormat(),
                    box->icon(),
                    box->standardButtons(),
                    box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton};
        // If the box lacks the wanted button, done(-1) still closes it, so the test fails on the
        // compare instead of hanging.
        if (QAbstractButton* button = box->button(clicked))
            button->click();
        else
            box->done(-1);
    });

    // The text carries markup and a CR. The box is expected to show a plain-text "\n" in place of
    // the CR, so "<b>" is shown as typed.
    const Button answer =
        hvx::ShowMessage(nullptr, kind, u"Line one <b>\rLine two"_s, buttons, defaultButton);
    QVERIFY(seen.has_value());
    QCOMPARE(answer, clicked);
    QCOMPARE(seen->title, u"Harvexa"_s);
    QCOMPARE(seen->text, u"Line one <b>\nLine two"_s);
    QCOMPARE(seen->format, Qt::PlainText);
    QCOMPARE(seen->icon, icon);
    // A box asked for with no buttons is expected to show Ok.
    QCOMPARE(seen->buttons, buttons.toInt() == 0 ? Buttons(QMessageBox::Ok) : buttons);
    // The default is only checked when one was asked for; otherwise the box may pick its own.
    if (defaultButton != QMessageBox::NoButton)
        QCOMPARE(seen->defaultButton, defaultButton);
}

void DialogsTest::realSaveDialog_data()
{
    QTest::addColumn<QString>("typed");    // file name typed in the dialog, empty to cancel
    QTest::addColumn<QString>("returned"); // file name returned, empty for none

    QTest::newRow("typed without suffix") << u"results"_s << u"results.csv"_s;
    QTest::newRow("typed with a suffix") << u"results.txt"_s << u"results.txt"_s;
    QTest::newRow("cancelled") << QString() << QString();
}

void DialogsTest::realSaveDialog()
{
    QFETCH(QString, typed);
    QFETCH(QString, returned);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    hvx::FileDialogOptions options = CsvOptions;
    // A full path in a fresh folder makes the dialog open there, with that file preselected as the
    // check of selected below shows.
    options.initialFileName = folder.filePath(u"hvx1.csv"_s);

    struct Seen {
        QString title;
        QStringList filters;
        QString suffix;
        QStringList selected;
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    };
    std::optional<Seen> seen;
    whenModal<QFileDialog>([&](QFileDialog* dialog) {
        seen = Seen{dialog->windowTitle(), dialog->nameFilters(), dialog->defaultSuffix(),
                    dialog->selectedFiles(), dialog->acceptMode()};
        if (typed.isEmpty()) {
            dialog->reject();
        } else {
            // Typed as a user would: a bare name, in the folder the dialog opened in.
            auto* nameEdit = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
            if (!nameEdit) {
                dialog->reject();
                return;
            }
            nameEdit->clear();
            QTest::keyClicks(nameEdit, typed);
            // Return accepts the typed name. A bare "results" gets the default suffix, giving
            // "results.csv", while "results.txt" keeps its own suffix.
            QTest::keyClick(nameEdit, Qt::Key_Return);
        }
    });

    const QString fileName = hvx::GetSaveFileName(nullptr, options);
    QVERIFY(seen.has_value());
    // The name comes back as a full path in the folder the dialog opened in, or empty when it was
    // cancelled.
    QCOMPARE(fileName, returned.isEmpty() ? QString() : folder.filePath(returned));
    QCOMPARE(seen->title, u"Save data as..."_s);
    QCOMPARE(seen->filters,
             (QStringList{u"CSV database or excel text file (*.csv)"_s, u"Text file (*.txt)"_s}));
    QCOMPARE(seen->suffix, u"csv"_s);
    QCOMPARE(seen->selected, QStringList{folder.filePath(u"hvx1.csv"_s)});
    QCOMPARE(seen->mode, QFileDialog::AcceptSave);
}

QTEST_MAIN(DialogsTest)
#include "tst_dialogs.moc"
