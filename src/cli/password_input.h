#pragma once

// Passwords for velmora-cli that stay off the command line: every local user sees a process's
// arguments (ps, /proc/<pid>/cmdline) while it runs, so a password is read from standard input, from
// an environment variable (only the user himself and root see a process's environment) or from the
// terminal without echo. --password and the PASSWORD argument of operator add/modify remain only as the
// last resort; main() blanks what they carry as soon as the tool has read its arguments.

#include <QString>

namespace velmora::cli {

// The environment variables the tool reads a password from.
inline constexpr char PasswordVariable[] = "VELMORA_PASSWORD";
inline constexpr char NewPasswordVariable[] = "VELMORA_NEW_PASSWORD";

// One line of standard input without its line end; false at the end of the input.
bool readStdinLine(QString *line);

// Whether standard input is a terminal the user types at.
bool stdinIsTerminal();

// Asks on standard error and reads one line from the terminal without showing what is typed. False
// when standard input is no terminal or ends.
bool promptHidden(const QString &prompt, QString *typed);

// Overwrites, in the process's own argument memory, the values of --password and of the PASSWORD
// argument of "operator add|modify NUMBER NAME PASSWORD", so the process list shows "*" instead.
void hidePasswordArguments(int argc, char **argv);

} // namespace velmora::cli
