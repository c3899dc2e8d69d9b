#pragma once

// The program's default error report: a message box with the error's text. Used where an error
// escapes a command, as it would reach the application's own handler.

#include <exception>

class QString;
class QWidget;

namespace hvx {

// The text of an error as the user reads it: the engine's or the extraction's own message.
QString ErrorText(const std::exception& error);

void ReportError(QWidget* parent, const std::exception& error);

} // namespace hvx
