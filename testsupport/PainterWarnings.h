// PainterWarnings: the lines Qt writes when a second painter opened on one device, which every test fails on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testsupport
{

/// True when `line` is Qt's complaint about painting: a second painter on one device, a painter that is not
/// active, or a graphics effect's source drawn without one.
bool isPainterWarning(std::string_view line);

/// The lines of `text` that are painter warnings, in order.
std::vector<std::string> painterWarnings(std::string_view text);

} // namespace testsupport
