// Activation tokens for this process's own windows and for the programs it starts for the user.
#pragma once

#include <string>

class QWindow;

/// Activation tokens for this process's own windows and the programs it starts on the user's behalf.
namespace platform::ActivationToken
{

/// Hands a click's `token` to the window this process shows and activates next: on Wayland Qt takes it from
/// XDG_ACTIVATION_TOKEN there (and clears it), so the compositor lets the window take the focus. Nothing for an
/// empty token or outside Wayland.
void forNextWindow(const std::string &token);

/// A fresh token from the compositor for a program started on behalf of the key press or click `window` got last;
/// empty where the session gives none (outside Wayland, no activation offered, no answer).
std::string fresh(QWindow *window);

} // namespace platform::ActivationToken
