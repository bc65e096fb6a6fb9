#pragma once

#include <QString>

namespace vek {

// Tells the player something the window cannot show: one message on standard error (a start from a
// terminal) and the same as a desktop notification (a start from the menu), when a session bus and a
// notification service answer. The message is the program's own text, never anything read from outside.
// Waits at most about a second for the notification service; meant for the start and the end of the
// program, not for while it runs.
void tellPlayer(const QString& summary, const QString& body);

} // namespace vek
