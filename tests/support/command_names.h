#pragma once
// Commands in test messages by their menu text or number, so a failing
// case of a table of commands says which one it was.

#include "commands/commands.h"

#include <ostream>

namespace tav {

inline std::ostream& operator<<(std::ostream& out, Command command) {
    out << "command " << static_cast<int>(command);
    if (isCommand(command) && !commandRow(command).label.empty()) {
        out << " (" << commandRow(command).label << ')';
    }
    return out;
}

} // namespace tav
