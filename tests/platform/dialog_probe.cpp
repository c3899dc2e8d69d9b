// Asks one message box and one save dialog through the dialog seam and prints the answers:
//     dialog_probe TEXT BUTTONS DEFAULT [PRESET]
// BUTTONS and DEFAULT are QMessageBox::StandardButton values; with PRESET, a scoped answerer answers
// that button instead.

#include <platform/Dialogs.h>

#include <QApplication>
#include <QMetaEnum>
#include <QTextStream>

#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4) {
        std::fputs("usage: dialog_probe TEXT BUTTONS DEFAULT [PRESET]\n", stderr);
        return 2;
    }
    const QMessageBox::StandardButtons buttons = QMessageBox::StandardButtons::fromInt(args.at(2).toInt());
    const auto defaultButton = QMessageBox::StandardButton(args.at(3).toInt());

    std::optional<hvx::ScopedDialogAnswerer> answerer;
    if (args.size() > 4) {
        answerer.emplace();
        answerer->queueButton(QMessageBox::StandardButton(args.at(4).toInt()));
    }

    const QMessageBox::StandardButton button =
        hvx::ShowMessage(nullptr, hvx::MessageKind::Question, args.at(1), buttons, defaultButton);
    const QString fileName =
        hvx::GetSaveFileName(nullptr, hvx::FileDialogOptions{u"Save data as..."_s, u"CSV files (*.csv)"_s,
                                                             u"hvx1.csv"_s, u"csv"_s});

    QTextStream out(stdout);
    out << "button=" << QMetaEnum::fromType<QMessageBox::StandardButtons>().valueToKey(int(button)) << '\n'
        << "file=" << fileName << '\n';
    return 0;
}
