// What the first-run window decides without drawing anything: which page a step shows, the buttons under it and
// what the no-rule page stores.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "BrantleCore/AppInfo.h"
#include "BrantleCore/BrantleSettings.h"
#include "BrantleCore/DefaultStatus.h"
#include "BrantleCore/Fallback.h"
#include "GantrixKit/Onboarding.h"

namespace brantle::OnboardingFlow
{

/// The number of steps: welcome, default browser, no-rule choice, last step.
inline constexpr std::int64_t steps = 4;

/// The page a step shows.
enum class Page : std::uint8_t {
    welcome,
    defaultBrowser,
    noRule,
    lastStep,
};

/// A button press under the pages.
enum class Move : std::uint8_t {
    main,
    back,
};

/// 0 welcome, 1 default browser, 2 no-rule choice, any other step the last page.
Page page(std::int64_t step);
/// The Back button shows from the second step on.
bool showsBack(const gantrix::Onboarding &flow);
/// True when both web schemes have a handler and each is this application.
bool isDefaultBrowser(const DefaultStatus &status);
/// "Done" on the last step; on the default-browser step "Next" once the application is the default browser, else
/// "Later"; "Next" on every other step.
std::string mainButtonText(const gantrix::Onboarding &flow, bool isDefault);
/// Applies a press: Back moves one step back; the main button moves on, or answers `finished` on the last step
/// without moving. Back always answers `moved`.
gantrix::Onboarding::Outcome apply(gantrix::Onboarding &flow, Move move);

/// The stored web fallback, or one that shows the picker with no application.
Fallback webFallback(const BrantleSettings &settings);
/// The fallback the picker card stores: shows the picker and keeps the application chosen before.
Fallback choosePicker(Fallback fallback);
/// The fallback the browser card stores: no picker, the stored application when there is one, else the first
/// visible browser (no profile, no private window, not in the background), else none.
Fallback chooseBrowser(Fallback fallback, const std::vector<AppInfo> &visible);
/// The fallback a browser picked in the chip row stores: no picker, that browser alone (a profile or window choice
/// made elsewhere is dropped).
Fallback chooseChip(const std::string &app);
/// The chip shown as chosen: the fallback's application, else the first visible browser, else "".
std::string chipSelection(const Fallback &fallback, const std::vector<AppInfo> &visible);
/// The browsers the illustration draws: the visible ones, at most the first 3.
std::vector<AppInfo> illustrated(const std::vector<AppInfo> &visible);

} // namespace brantle::OnboardingFlow
