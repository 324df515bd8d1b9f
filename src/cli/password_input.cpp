/*
 * Reads passwords from standard input or from a terminal with echo off, and overwrites password
 * values inside argv. readStdinLine is the one reader that both the stdin path and promptHidden
 * use. promptHidden turns echo off around it and puts back the saved terminal settings afterwards.
 */
#include "cli/password_input.h"

#include <QByteArray>
#include <QTextStream>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace velmora::cli {

bool readStdinLine(QString *line)
{
    std::string text;
    // The function returns false only when nothing at all could be read. An empty line still
    // returns true with an empty string.
    if (!std::getline(std::cin, text) && text.empty())
        return false;
    QByteArray bytes = QByteArray::fromStdString(text);
    // A carriage return left by CRLF input is removed, so it does not end up in the password.
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    *line = QString::fromUtf8(bytes);
    return true;
}

bool stdinIsTerminal()
{
    return isatty(STDIN_FILENO) == 1;
}

bool promptHidden(const QString &prompt, QString *typed)
{
    if (!stdinIsTerminal())
        return false;
    QTextStream err(stderr);
    err << prompt;
    err.flush();
    termios saved{};
    // If the terminal settings cannot be read, the line is read with echo left as it is.
    const bool quiet = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
        termios hidden = saved;
        hidden.c_lflag &= ~tcflag_t(ECHO);
        // ECHONL still echoes the newline, so later output starts on a fresh line while the typed
        // characters stay hidden.
        hidden.c_lflag |= ECHONL;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
    }
    const bool ok = readStdinLine(typed);
    // The saved settings are restored whether or not the read succeeded.
    if (quiet)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    return ok;
}

namespace {

void blank(char *text)
{
    // Each character becomes '*', so the argument keeps its length in the process's memory.
    for (char *c = text; *c; ++c)
        *c = '*';
}

} // namespace

void hidePasswordArguments(int argc, char **argv)
{
    static const char prefix[] = "--password=";
    // Options that take a value, so that a value is not taken for a command word.
    auto takesValue = [](const char *arg) {
        for (const char *name : {"--dir", "--account", "--user", "--password"}) {
            if (std::strcmp(arg, name) == 0)
                return true;
        }
        return false;
    };
    int words = 0; // positional words seen: "operator", "add", NUMBER, NAME, PASSWORD
    bool operatorCommand = false;
    for (int i = 1; i < argc; ++i) {
        char *arg = argv[i];
        // The value that follows a separate --password word is blanked and skipped.
        if (std::strcmp(arg, "--password") == 0 && i + 1 < argc) {
            blank(argv[++i]);
            continue;
        }
        if (std::strncmp(arg, prefix, sizeof prefix - 1) == 0) {
            blank(arg + sizeof prefix - 1);
            continue;
        }
        // The value of these options is skipped so that it is not counted as a positional word.
        if (takesValue(arg)) {
            ++i;
            continue;
        }
        if (std::strcmp(arg, "--") == 0 || arg[0] == '-')
            continue;
        // For "operator add 5 NAME secret" the words count 1 to 5. The fifth is blanked only when
        // the first two were operator and add or modify.
        ++words;
        if (words == 1)
            operatorCommand = std::strcmp(arg, "operator") == 0;
        else if (words == 2)
            operatorCommand = operatorCommand && (std::strcmp(arg, "add") == 0 || std::strcmp(arg, "modify") == 0);
        else if (words == 5 && operatorCommand)
            blank(arg);
    }
}

} // namespace velmora::cli
