/*
 * Turns an exception into the text the user reads and shows it in an error message box.
 */
#include "ErrorReport.h"

#include <browser/HtmlEngine.h>
#include <extract/ListingText.h>
#include <platform/Dialogs.h>

namespace hvx {

QString ErrorText(const std::exception& error)
{
    if (const auto* engineError = dynamic_cast<const EngineError*>(&error))
        return engineError->message();
    if (const auto* extractionError = dynamic_cast<const ExtractionError*>(&error))
        return extractionError->message();
    // Any other exception gives its what() text, read as UTF-8.
    return QString::fromUtf8(error.what());
}

void ReportError(QWidget* parent, const std::exception& error)
{
    ShowMessage(parent, MessageKind::Error, ErrorText(error));
}

} // namespace hvx
