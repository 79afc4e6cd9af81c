// QtText: the one conversion of our UTF-8 texts into Qt's strings, at the Qt edge.
#pragma once

#include <string>

#include <QString>

namespace platform
{

/// The UTF-8 text as a QString.
inline QString qs(const std::string &text)
{
    return QString::fromStdString(text);
}

} // namespace platform
