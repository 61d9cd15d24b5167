#pragma once
// Every option of glintmark-extract, one row each: its name, whether it
// takes a value, where the command line puts it, and what --help says of
// it. --help, the manual page, the shell completion and the parser are all
// made from this one table, so they cannot disagree.

#include "command_line.h"

#include <QList>
#include <QString>
#include <variant>

namespace glintmark::cli {

// Takes an option's value into the command line; the problem when the
// value will not do.
using ValueTaker = std::optional<QString> (*)(const QString& option, const QString& value, CommandLine& out);
// Where an option goes: a flag set, a value taken, or nowhere ("--").
using OptionDestination = std::variant<std::monostate, bool CommandLine::*, ValueTaker>;

struct CommandOption {
    QString name; // "--format"
    OptionDestination destination;
    QString value; // "jpg|bmp|png|original", or empty for a flag
    QString help;
    QString shortName; // "-j", or empty
    QString group;     // the heading --help lists it under
    // Only a Windows build has a choice to make: elsewhere the option is
    // taken but not shown.
    bool windowsOnly = false;

    bool takesValue() const { return std::holds_alternative<ValueTaker>(destination); }
};

// Every option, in the order --help lists them.
const QList<CommandOption>& commandOptions();
// Whether this build shows the option (--help, the manual page, completion).
bool shownHere(const CommandOption& option);

} // namespace glintmark::cli
