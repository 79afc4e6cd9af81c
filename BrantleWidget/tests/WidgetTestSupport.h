// Helpers of the widget tests: the Qt application, temporary folders, renamed writes and palettes.
#pragma once

#include <filesystem>
#include <string>

#include <QPalette>

namespace brantle::test
{

/// Makes the Qt application object once per process.
void ensureApplication();

/// A fresh temporary folder for one test.
std::filesystem::path freshFolder(const std::string &name);

/// Writes `text` to `file` the way the application does: a temporary file renamed over it.
void replaceFile(const std::filesystem::path &file, const std::string &text);

/// A light or dark palette like the desktop's.
QPalette appearance(bool dark);

} // namespace brantle::test
