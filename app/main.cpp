/*
 * Picks one of three runs from the raw arguments before any Qt application object exists: a
 * windowless capture, a command-line extraction or help or version text, or the windowed browser.
 * Each run builds its own application object, names it and parses the same Options through
 * describe, so every run knows every option, including ones it ignores. Engine notices are
 * silenced first unless --verbose is given. Failures to start print a "harvexa:" line on standard
 * error and end with a non-zero status; otherwise the run's own result is the exit status.
 */
#include <app/Appearance.h>
#include <app/CaptureCommand.h>
#include <app/ErrorReport.h>
#include <app/ExtractCommand.h>
#include <app/MainWindow.h>
#include <app/Sites.h>
#include <app/Startup.h>
#include <emulation/FloatingPoint.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QIcon>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <initializer_list>

using namespace Qt::StringLiterals;

namespace {

// Every option the program knows. An option built with a third argument, a value name such as "N"
// or "URL", takes a value; the others are switches that are only set or not set.
struct Options {
    QCommandLineOption extract{
        u"extract"_s, u"Write the result lines of the saved result pages FILE... to standard output."_s};
    QCommandLineOption jobs{
        u"jobs"_s, u"With --extract, how many pages are read at once (default: one per core)."_s, u"N"_s};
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
                               u"Capture the result page at URL and every page after it, without a window. "
                               u"Give it once per search."_s,
                               u"URL"_s};
    QCommandLineOption captureList{
        u"capture-list"_s,
        u"Capture every search in FILE: one address per line; blank lines and lines starting with # are "
        u"skipped."_s,
        u"FILE"_s};
    QCommandLineOption output{
        u"output"_s, u"The file the captured lines go to: CSV, or a workbook when it ends in .xlsx."_s,
        u"FILE"_s};
    QCommandLineOption pause{
        u"pause"_s, u"Seconds to wait before the first page of each search (default 3)."_s, u"SECONDS"_s};
    QCommandLineOption pageTimeout{
        u"page-timeout"_s, u"Seconds a page may take to arrive before the capture ends (default 60)."_s,
        u"SECONDS"_s};
    QCommandLineOption resume{u"resume"_s,
                              u"Go on with the capture into --output FILE after the last page it kept."_s};
    QCommandLineOption header{u"header"_s, u"Column names in the first row of a CSV --output."_s};
    QCommandLineOption byteOrderMark{
        u"bom"_s, u"Begin a CSV --output with UTF-8's byte-order mark, for spreadsheets that guess the encoding."_s};
    QCommandLineOption details{
        u"details"_s,
        u"After each result page, read each listing's own page for its e-mail (at least 1 s apart)."_s};
    QCommandLineOption verbose{
        u"verbose"_s, u"Also show the start-up notices of the web engine and the platform plugin."_s};
};

// All runs share this one description, so an option that belongs to another run is still accepted
// rather than refused as unknown. --help and --version come from addHelpOption and
// addVersionOption.
void describe(QCommandLineParser& parser, const Options& options)
{
    parser.setApplicationDescription(u"Harvests business listings from US Yellow Pages result pages."_s);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(options.extract);
    parser.addOption(options.jobs);
    parser.addOption(options.baseUrl);
    parser.addOption(options.directorySite);
    parser.addOption(options.productSite);
    parser.addOption(options.capture);
    parser.addOption(options.captureList);
    parser.addOption(options.output);
    parser.addOption(options.pause);
    parser.addOption(options.pageTimeout);
    parser.addOption(options.resume);
    parser.addOption(options.header);
    parser.addOption(options.byteOrderMark);
    parser.addOption(options.details);
    parser.addOption(options.verbose);
    parser.addPositionalArgument(u"FILE"_s, u"Saved result pages (with --extract)."_s, u"[FILE...]"_s);
}

// The version that --version prints comes from the HARVEXA_VERSION build definition.
void nameApplication()
{
    QCoreApplication::setApplicationName(u"Harvexa"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(HARVEXA_VERSION));
}

// Whether one of `options` is given before "--", as a switch without a value. Read before the
// application object exists, because what it decides must be set up before then.
bool hasSwitch(int argc, char* argv[], std::initializer_list<const char*> options)
{
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // "--" ends the options: in "harvexa -- --extract" the last argument is not taken as a
        // switch.
        if (std::strcmp(argument, "--") == 0)
            break;
        for (const char* option : options) {
            // Only an exact match counts: "--extract=1" or "--extr" does not.
            if (std::strcmp(argument, option) == 0)
                return true;
        }
    }
    return false;
}

// The desktop matches the window to the installed entry by this name (the Wayland application id).
void showInDesktop(QApplication& app)
{
    const QString appId = QStringLiteral(HARVEXA_APP_ID);
    QGuiApplication::setDesktopFileName(appId);
    // The theme's icon of that name is used when there is one; otherwise the icon bundled in the
    // resources as ":/<id>.svg".
    app.setWindowIcon(QIcon::fromTheme(appId, QIcon(u":/"_s + appId + u".svg"_s)));
}

// Runs without a display: the offline extraction and the help and version texts.
bool isCommandLineRun(int argc, char* argv[])
{
    // Each switch must stand alone as an argument, as hasSwitch compares whole arguments.
    return hasSwitch(argc, argv, {"--extract", "--help", "--help-all", "-h", "-?", "--version", "-v"});
}

// Qt aborts when it finds no display; say instead how to run without one.
bool hasDisplay(int argc, char* argv[])
{
    // An empty DISPLAY or WAYLAND_DISPLAY counts as unset, while QT_QPA_PLATFORM counts as soon as
    // it is set, even empty.
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return true;
    // A platform chosen on the command line also counts; this scan does not stop at "--".
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    }
    return false;
}

int runCommandLine(int argc, char* argv[])
{
    // A QCoreApplication is enough here, since nothing is drawn.
    QCoreApplication app(argc, argv);
    nameApplication();

    QCommandLineParser parser;
    const Options options;
    describe(parser, options);
    // process prints the help or version text and exits by itself, and does the same with an error
    // for an unknown option.
    parser.process(app);

    // Without --extract nothing is left to do here: the help text goes out and the run ends with
    // status 1.
    if (!parser.isSet(options.extract))
        parser.showHelp(1);
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty()) {
        std::fputs("harvexa: --extract needs at least one FILE\n", stderr);
        return 1;
    }
    QUrl baseUrl;
    if (parser.isSet(options.baseUrl)) {
        // StrictMode refuses an address with invalid characters instead of correcting it; a
        // relative one such as "page.html" is refused below as well.
        baseUrl = QUrl(parser.value(options.baseUrl), QUrl::StrictMode);
        if (!baseUrl.isValid() || baseUrl.isRelative()) {
            std::fprintf(stderr, "harvexa: --base-url needs an absolute address, not \"%s\"\n",
                         qPrintable(parser.value(options.baseUrl)));
            return 1;
        }
    }

    // Stays 0 when --jobs is not given, and ExtractCommand receives that 0.
    int jobs = 0;
    if (parser.isSet(options.jobs)) {
        bool isNumber = false;
        jobs = parser.value(options.jobs).toInt(&isNumber);
        // "0" and "-2" are refused, as is any text that is not a number; "4" gives 4.
        if (!isNumber || jobs < 1) {
            std::fprintf(stderr, "harvexa: --jobs needs a whole number from 1 up, not \"%s\"\n",
                         qPrintable(parser.value(options.jobs)));
            return 1;
        }
    }

    QFile out;
    QFile err;
    // The two QFiles wrap the process's own standard output and standard error, and all of the
    // extraction's output goes through them.
    if (!out.open(stdout, QIODevice::WriteOnly) || !err.open(stderr, QIODevice::WriteOnly))
        return 1;
    // What the extraction returns becomes the exit status.
    return hvx::ExtractCommand(files, baseUrl, jobs).run(out, err);
}

// Unlike hasSwitch, this also matches the "--capture=URL" form. The character after the name must
// end the argument or be '=', so "--capture-list" is not read as "--capture", and "--captures"
// matches neither.
bool isCaptureRun(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break;
        for (const char* option : {"--capture", "--capture-list"}) {
            const size_t length = std::strlen(option);
            if (std::strncmp(argv[i], option, length) == 0 &&
                (argv[i][length] == 0 || argv[i][length] == '='))
                return true;
        }
    }
    return false;
}

// The capture without a window: the browser is never shown, so no display is needed.
int runCapture(int argc, char* argv[])
{
    // With no platform chosen, the capture runs off screen; a platform the user set is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A message box would wait for nobody: what it would say goes to standard error.
    qputenv("HARVEXA_UNATTENDED", "1");
    // Both are done before the application object exists, in the same order as runWindow.
    hvx::PrepareWebEngine();
    hvx::SetFpuControlWord(hvx::ProgramFpuControlWord);
    QApplication app(argc, argv);
    nameApplication();

    QCommandLineParser parser;
    const Options options;
    describe(parser, options);
    parser.process(app);

    hvx::CaptureOptions capture;
    capture.commandLine = QCoreApplication::arguments();
    // Every refusal prints one "harvexa:" line and ends the run with CannotStart as its status.
    const auto refuse = [](const QString& message) {
        std::fprintf(stderr, "harvexa: %s\n", qPrintable(message));
        return hvx::CaptureCommand::CannotStart;
    };
    for (const QString& given : parser.values(options.capture)) {
        const QUrl url = QUrl::fromUserInput(given);
        if (!url.isValid() || url.isRelative())
            return refuse(u"--capture needs an address, not \"%1\""_s.arg(given));
        capture.searches.append(url.toString(QUrl::FullyEncoded));
    }
    // Lists are read in the order given, and their searches follow any given with --capture.
    for (const QString& list : parser.values(options.captureList)) {
        QString error;
        if (!hvx::ReadCaptureList(list, capture.searches, error))
            return refuse(error);
    }
    // A list holding only blank and # lines, with no --capture, ends here.
    if (capture.searches.isEmpty())
        return refuse(u"the capture list names no search"_s);
    // "--output=" with nothing after it is refused like a missing --output.
    if (!parser.isSet(options.output) || parser.value(options.output).isEmpty())
        return refuse(u"--capture needs --output FILE"_s);
    capture.output = parser.value(options.output);
    capture.resume = parser.isSet(options.resume);
    capture.columnNames = parser.isSet(options.header);
    capture.byteOrderMark = parser.isSet(options.byteOrderMark);
    capture.listingPages = parser.isSet(options.details);
    // An option that is not given leaves `value` as it was and passes. A given one must parse as
    // an unsigned whole number within [lowest, highest]: "--pause 5" gives 5, while "--pause 300"
    // and "--pause -1" are refused.
    const auto seconds = [&parser](const QCommandLineOption& option, uint lowest, uint highest, uint& value) {
        if (!parser.isSet(option))
            return true;
        bool ok = false;
        value = parser.value(option).toUInt(&ok);
        return ok && value >= lowest && value <= highest;
    };
    // Starts from the CaptureOptions default, so that a missing --pause keeps it.
    uint pause = capture.pauseSeconds;
    if (!seconds(options.pause, 0, 255, pause))
        return refuse(
            u"--pause needs whole seconds from 0 to 255, not \"%1\""_s.arg(parser.value(options.pause)));
    // The check above keeps the value within 0 to 255, so it fits quint8.
    capture.pauseSeconds = quint8(pause);
    uint timeout = uint(capture.pageTimeoutSeconds);
    if (!seconds(options.pageTimeout, 1, 3600, timeout))
        return refuse(u"--page-timeout needs whole seconds from 1 to 3600, not \"%1\""_s.arg(
            parser.value(options.pageTimeout)));
    capture.pageTimeoutSeconds = int(timeout);

    QFile err;
    // Unbuffered, so that each line the capture writes reaches standard error at once.
    if (!err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered))
        return hvx::CaptureCommand::RunFailed;
    // The second argument says whether standard error is a terminal.
    return hvx::CaptureCommand(capture).run(err, ::isatty(STDERR_FILENO) != 0);
}

int runWindow(int argc, char* argv[])
{
    // Checked before the web engine and QApplication are set up, since Qt aborts when it finds no
    // display.
    if (!hasDisplay(argc, argv)) {
        std::fputs("harvexa: no display (DISPLAY and WAYLAND_DISPLAY are unset); to run without one: "
                   "QT_QPA_PLATFORM=offscreen harvexa\n",
                   stderr);
        return 1;
    }
    hvx::PrepareWebEngine();
    hvx::SetFpuControlWord(hvx::ProgramFpuControlWord);
    QApplication app(argc, argv);
    nameApplication();
    showInDesktop(app);

    QCommandLineParser parser;
    const Options options;
    describe(parser, options);
    parser.process(app);
    // Files only mean something with --extract, which sends the run to runCommandLine instead.
    if (!parser.positionalArguments().isEmpty()) {
        std::fputs("harvexa: FILE arguments need --extract\n", stderr);
        return 1;
    }

    // The look the program starts in, until the stored one is read.
    hvx::ApplyStartStyle(hvx::ApplicationStyles(), u"Amethyst Kamri"_s);

    // parser.value gives an empty string for an option that was not given.
    hvx::MainWindow window(
        hvx::Sites::fromEnvironment(parser.value(options.directorySite), parser.value(options.productSite)));
    try {
        window.start();
    } catch (const std::exception& error) {
        // The settings store could not be written (a full disk, a read-only home): say so and stop
        // rather than run half set up.
        hvx::ReportError(&window, error);
        return 1;
    }
    // The event loop runs until the last window closes, and its result is the exit status.
    return app.exec();
}

} // namespace

int main(int argc, char* argv[])
{
    // Done before any run begins, so that the notices are silenced from the start; --verbose is
    // matched exactly and only before "--".
    if (!hasSwitch(argc, argv, {"--verbose"}))
        hvx::SilenceEngineNotices();
    // The capture is tested first, so "--capture" combined with "--extract" runs the capture.
    if (isCaptureRun(argc, argv))
        return runCapture(argc, argv);
    if (isCommandLineRun(argc, argv))
        return runCommandLine(argc, argv);
    return runWindow(argc, argv);
}
