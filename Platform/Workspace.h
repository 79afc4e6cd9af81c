// Opening links and settings pages the way the desktop does, and showing files in the file manager.
#pragma once

#include <string>
#include <vector>

/// Opening links and showing files the way the desktop does.
namespace platform::Workspace
{

/// Opens a link with the desktop's handler for it; a settings-page address ("x-apple.systempreferences:...")
/// opens the desktop's settings program where it has that page, else nothing. Reports nothing.
void open(const std::string &url);

/// Shows the files selected in the file manager (org.freedesktop.FileManager1), else opens the first file's folder.
void reveal(const std::vector<std::string> &paths);

} // namespace platform::Workspace
