#include <app/ExtractCommand.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"Harvexa"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(HARVEXA_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Harvests business listings from US Yellow Pages result pages."_s);
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption extractOption(
        u"extract"_s, u"Write the result lines of the saved result pages FILE... to standard output."_s);
    const QCommandLineOption baseUrlOption(
        u"base-url"_s, u"The address the saved pages came from; their links resolve against it."_s, u"URL"_s);
    parser.addOption(extractOption);
    parser.addOption(baseUrlOption);
    parser.addPositionalArgument(u"FILE"_s, u"Saved result pages (with --extract)."_s, u"[FILE...]"_s);
    parser.process(app);

    if (!parser.isSet(extractOption)) {
        // The browser window comes next; until then the offline extraction is the program's job.
        parser.showHelp(1);
    }
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty()) {
        std::fputs("harvexa: --extract needs at least one FILE\n", stderr);
        return 1;
    }
    QUrl baseUrl;
    if (parser.isSet(baseUrlOption)) {
        baseUrl = QUrl(parser.value(baseUrlOption), QUrl::StrictMode);
        if (!baseUrl.isValid() || baseUrl.isRelative()) {
            std::fprintf(stderr, "harvexa: --base-url needs an absolute address, not \"%s\"\n",
                         qPrintable(parser.value(baseUrlOption)));
            return 1;
        }
    }

    QFile out;
    QFile err;
    if (!out.open(stdout, QIODevice::WriteOnly) || !err.open(stderr, QIODevice::WriteOnly))
        return 1;
    return hvx::ExtractCommand(files, baseUrl).run(out, err);
}
