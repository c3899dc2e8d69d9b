// Start-up time of the main window, offscreen, over several fresh processes (the web engine starts
// once per process). The parent starts itself as a child for each run and times, from the moment the
// child process is launched: the window shown, and the whole start-up sequence done. The product
// site is a closed loopback port unless PRODUCT_SITE names another unreachable one (the default
// https://www.harvexa.example, say, whose name does not resolve), so no request is answered.
// The child starts as the program does: the start style first, then the window.
//
//     bench_startup [RUNS [PRODUCT_SITE]]

#include <app/Appearance.h>
#include <app/MainWindow.h>
#include <app/Sites.h>
#include <app/Startup.h>
#include <platform/Dialogs.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Tells the parent, on standard output, when the window is first shown.
class ShownReporter final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && !m_reported) {
            m_reported = true;
            std::puts("shown");
            std::fflush(stdout);
        }
        return false;
    }

private:
    bool m_reported = false;
};

int runChild(int argc, char** argv)
{
    hvx::PrepareWebEngine();
    QApplication app(argc, argv);
    const QString productSite = argc > 2 ? QString::fromLocal8Bit(argv[2]) : u"http://127.0.0.1:9"_s;
    hvx::ScopedDialogAnswerer quiet; // the first start's version-mode messages
    hvx::ApplicationStyles().setStyle(u"Amethyst Kamri"_s);
    ShownReporter reporter;
    hvx::MainWindow window(hvx::Sites(u"http://127.0.0.1:9"_s, productSite));
    window.installEventFilter(&reporter);
    window.start();
    std::puts("ready");
    std::fflush(stdout);
    return 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string_view(argv[1]) == "--child")
        return runChild(argc, argv);

    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const QString productSite = argc > 2 ? QString::fromLocal8Bit(argv[2]) : u"http://127.0.0.1:9"_s;
    QTemporaryDir config;
    std::vector<double> shown;
    std::vector<double> ready;
    for (int run = 0; run < runs; ++run) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.insert(u"XDG_CONFIG_HOME"_s, config.path());
        environment.insert(u"XDG_STATE_HOME"_s, config.path() + u"/state"_s);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        QElapsedTimer clock;
        clock.start();
        child.start(QString::fromLocal8Bit(argv[0]), {u"--child"_s, productSite});
        double shownMs = -1;
        double readyMs = -1;
        while (readyMs < 0 && child.waitForReadyRead(30000)) {
            while (child.canReadLine()) {
                const QByteArray line = child.readLine().trimmed();
                if (line == "shown")
                    shownMs = double(clock.elapsed());
                else if (line == "ready")
                    readyMs = double(clock.elapsed());
            }
        }
        child.waitForFinished(30000);
        if (shownMs < 0 || readyMs < 0) {
            std::fprintf(stderr, "run %d: the window did not start\n%s\n", run + 1,
                         child.readAllStandardError().constData());
            return 1;
        }
        std::printf("run %d: window shown after %.0f ms, start-up done after %.0f ms\n", run + 1, shownMs,
                    readyMs);
        shown.push_back(shownMs);
        ready.push_back(readyMs);
    }
    std::printf("median of %d runs: window shown after %.0f ms (fastest %.0f, slowest %.0f); "
                "start-up done after %.0f ms (it includes a fixed 500 ms wait)\n",
                runs, median(shown), *std::min_element(shown.begin(), shown.end()),
                *std::max_element(shown.begin(), shown.end()), median(ready));
    return 0;
}
