#include <app/Appearance.h>
#include <app/CaptureCommand.h>
#include <app/ErrorReport.h>
#include <app/ExtractCommand.h>
#include <app/Sites.h>
#include <app/Startup.h>
#include <app/uHarvexa2.h>
#include <platform/FloatingPoint.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

struct Options {
    QCommandLineOption extract{
        u"extract"_s, u"Write the result lines of the saved result pages FILE... to standard output."_s};
    QCommandLineOption baseUrl{
        u"base-url"_s, u"The address the saved pages came from; their links resolve against it."_s, u"URL"_s};
    QCommandLineOption directorySite{
        u"directory-site"_s,
        u"The directory's host (default www.yellowpages.com; also HARVEXA_DIRECTORY_SITE). "
        u"A scheme and port may be given: http://127.0.0.1:8080"_s,
        u"HOST"_s};
    QCommandLineOption productSite{
        u"product-site"_s,
        u"The product web site (default https://www.harvexa.example; also HARVEXA_PRODUCT_SITE)."_s,
        u"URL"_s};
    QCommandLineOption capture{u"capture"_s,
                               u"Capture the result page at URL and every page after it, without a window."_s,
                               u"URL"_s};
    QCommandLineOption output{u"output"_s, u"The CSV file the captured lines go to (with --capture)."_s,
                              u"FILE"_s};
    QCommandLineOption pause{
        u"pause"_s, u"Seconds to wait before the first page (with --capture; default 3)."_s, u"SECONDS"_s};
};

void describe(QCommandLineParser& parser, const Options& options)
{
    parser.setApplicationDescription(u"Harvests business listings from US Yellow Pages result pages."_s);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(options.extract);
    parser.addOption(options.baseUrl);
    parser.addOption(options.directorySite);
    parser.addOption(options.productSite);
    parser.addOption(options.capture);
    parser.addOption(options.output);
    parser.addOption(options.pause);
    parser.addPositionalArgument(u"FILE"_s, u"Saved result pages (with --extract)."_s, u"[FILE...]"_s);
}

void nameApplication()
{
    QCoreApplication::setApplicationName(u"Harvexa"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(HARVEXA_VERSION));
}

// Runs without a display: the offline extraction and the help and version texts.
bool isCommandLineRun(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--") == 0)
            break;
        for (const char* option : {"--extract", "--help", "--help-all", "-h", "-?", "--version", "-v"}) {
            if (std::strcmp(argument, option) == 0)
                return true;
        }
    }
    return false;
}

// Qt aborts when it finds no display; say instead how to run without one.
bool hasDisplay(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    }
    return false;
}

int runCommandLine(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    nameApplication();

    QCommandLineParser parser;
    const Options options;
    describe(parser, options);
    parser.process(app);

    if (!parser.isSet(options.extract))
        parser.showHelp(1);
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty()) {
        std::fputs("harvexa: --extract needs at least one FILE\n", stderr);
        return 1;
    }
    QUrl baseUrl;
    if (parser.isSet(options.baseUrl)) {
        baseUrl = QUrl(parser.value(options.baseUrl), QUrl::StrictMode);
        if (!baseUrl.isValid() || baseUrl.isRelative()) {
            std::fprintf(stderr, "harvexa: --base-url needs an absolute address, not \"%s\"\n",
                         qPrintable(parser.value(options.baseUrl)));
            return 1;
        }
    }

    QFile out;
    QFile err;
    if (!out.open(stdout, QIODevice::WriteOnly) || !err.open(stderr, QIODevice::WriteOnly))
        return 1;
    return hvx::ExtractCommand(files, baseUrl).run(out, err);
}

bool isCaptureRun(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break;
        if (std::strcmp(argv[i], "--capture") == 0 || std::strncmp(argv[i], "--capture=", 10) == 0)
            return true;
    }
    return false;
}

// The capture without a window: the browser is never shown, so no display is needed.
int runCapture(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A message box would wait for nobody: what it would say goes to standard error.
    qputenv("HARVEXA_UNATTENDED", "1");
    hvx::PrepareWebEngine();
    hvx::SetFpuControlWord(0x133F);
    QApplication app(argc, argv);
    nameApplication();

    QCommandLineParser parser;
    const Options options;
    describe(parser, options);
    parser.process(app);

    const QUrl url = QUrl::fromUserInput(parser.value(options.capture));
    if (!url.isValid() || url.isRelative()) {
        std::fprintf(stderr, "harvexa: --capture needs an address, not \"%s\"\n",
                     qPrintable(parser.value(options.capture)));
        return 1;
    }
    if (!parser.isSet(options.output) || parser.value(options.output).isEmpty()) {
        std::fputs("harvexa: --capture needs --output FILE\n", stderr);
        return 1;
    }
    quint8 pause = 3;
    if (parser.isSet(options.pause)) {
        bool ok = false;
        const uint value = parser.value(options.pause).toUInt(&ok);
        if (!ok || value > 255) {
            std::fprintf(stderr, "harvexa: --pause needs whole seconds from 0 to 255, not \"%s\"\n",
                         qPrintable(parser.value(options.pause)));
            return 1;
        }
        pause = quint8(value);
    }

    QFile err;
    if (!err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered))
        return 1;
    return hvx::CaptureCommand(url, parser.value(options.output), pause)
        .run(err, ::isatty(STDERR_FILENO) != 0);
}

int runWindow(int argc, char* argv[])
{
    if (!hasDisplay(argc, argv)) {
        std::fputs("harvexa: no display (DISPLAY and WAYLAND_DISPLAY are unset); to run without one: "
                   "QT_QPA_PLATFORM=offscreen harvexa\n",
                   stderr);
        return 1;
    }
    hvx::PrepareWebEngine();
    hvx::SetFpuControlWord(0x133F);
    QApplication app(argc, argv);
    nameApplication();

    QCommandLineParser parser;
    const Options options;
    describe(parser, options);
    parser.process(app);
    if (!parser.positionalArguments().isEmpty()) {
        std::fputs("harvexa: FILE arguments need --extract\n", stderr);
        return 1;
    }

    // The look the program starts in, until the stored one is read.
    hvx::ApplyStartStyle(hvx::ApplicationStyles(), u"Amethyst Kamri"_s);

    hvx::TfrmMyBrowser window(
        hvx::Sites::fromEnvironment(parser.value(options.directorySite), parser.value(options.productSite)));
    try {
        window.FormCreate();
    } catch (const std::exception& error) {
        // The settings store could not be written (a full disk, a read-only home): say so and stop
        // rather than run half set up.
        hvx::ReportError(&window, error);
        return 1;
    }
    return app.exec();
}

} // namespace

int main(int argc, char* argv[])
{
    if (isCaptureRun(argc, argv))
        return runCapture(argc, argv);
    if (isCommandLineRun(argc, argv))
        return runCommandLine(argc, argv);
    return runWindow(argc, argv);
}
