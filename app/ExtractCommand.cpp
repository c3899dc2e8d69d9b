#include "ExtractCommand.h"

#include <app/ErrorReport.h>
#include <browser/StaticHtmlEngine.h>
#include <capture/PageRecords.h>
#include <extract/ListingText.h>

#include <QFile>
#include <QFileInfo>

#include <exception>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

void writeLine(QIODevice& device, const QString& line)
{
    device.write(line.toUtf8());
    device.write("\r\n", 2);
}

} // namespace

ExtractCommand::ExtractCommand(QStringList files, QUrl baseUrl)
    : m_files(std::move(files)), m_baseUrl(std::move(baseUrl))
{}

int ExtractCommand::run(QIODevice& out, QIODevice& err) const
{
    for (const QString& path : m_files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            writeLine(err, u"harvexa: cannot read %1: %2"_s.arg(path, file.errorString()));
            return 1;
        }
        const QUrl address =
            m_baseUrl.isEmpty() ? QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()) : m_baseUrl;
        try {
            const auto document = StaticHtmlDocument::parse(file.readAll(), address);
            if (const QString charset = document->undecodableCharset(); !charset.isEmpty())
                writeLine(err, u"harvexa: %1: unknown charset \"%2\", read as UTF-8"_s.arg(path, charset));
            const QStringList lines = ResultLinesOfPage(ExtractListingText(document.get()));
            for (const QString& line : lines)
                writeLine(out, line);
        } catch (const std::exception& error) {
            writeLine(err, u"harvexa: %1: %2"_s.arg(path, ErrorText(error)));
            return 1;
        }
    }
    return 0;
}

} // namespace hvx
