// The first-run window's decisions: the page each step shows, its buttons and the no-rule choice stored.
#include "Brantle/onboarding/OnboardingFlow.h"

#include <algorithm>
#include <utility>

#include "BrantleCore/Words.h"
#include "BrantleCore/WordsOnboarding.h"

namespace brantle::OnboardingFlow
{

namespace
{

// Only the application is set; the remaining fields stay empty or false, so a profile or window
// choice is never carried along.
Target browserAlone(const std::string &app)
{
    return Target{app, std::nullopt, false, false};
}

} // namespace

// Any step outside 0 to 2, negative ones included, falls to the last page; for example, step 7
// gives lastStep.
Page page(std::int64_t step)
{
    switch (step) {
    case 0:
        return Page::welcome;
    case 1:
        return Page::defaultBrowser;
    case 2:
        return Page::noRule;
    default:
        return Page::lastStep;
    }
}

bool showsBack(const gantrix::Onboarding &flow)
{
    return flow.step >= 1;
}

bool isDefaultBrowser(const DefaultStatus &status)
{
    return status.isBrantle();
}

std::string mainButtonText(const gantrix::Onboarding &flow, bool isDefault)
{
    // This is tested before the step-1 case, so in a two-step flow step 1 says "Done". With 4
    // steps, step 3 gives "Done" and step 1 gives "Later" until the application is the default.
    if (flow.step + 1 == flow.steps) {
        return Words::done();
    }
    if (flow.step == 1) {
        return isDefault ? Words::next() : Words::later();
    }
    return Words::next();
}

gantrix::Onboarding::Outcome apply(gantrix::Onboarding &flow, Move move)
{
    // Back answers `moved` whatever flow.back() did, even on the first step.
    if (move == Move::back) {
        flow.back();
        return gantrix::Onboarding::Outcome::moved;
    }
    return flow.next();
}

Fallback webFallback(const BrantleSettings &settings)
{
    const auto found = settings.fallbacks.find("web");
    // With no stored "web" entry, the picker shows and no application is set.
    return found != settings.fallbacks.end() ? found->second : Fallback{true, std::nullopt};
}

Fallback choosePicker(Fallback fallback)
{
    fallback.showPicker = true;
    return fallback;
}

Fallback chooseBrowser(Fallback fallback, const std::vector<AppInfo> &visible)
{
    fallback.showPicker = false;
    // A stored application is kept. For example, with visible [A, B] and none stored, A is stored;
    // with no visible browsers, the application stays none.
    if (!fallback.app && !visible.empty()) {
        fallback.app = browserAlone(visible.front().id);
    }
    return fallback;
}

Fallback chooseChip(const std::string &app)
{
    return Fallback{false, browserAlone(app)};
}

std::string chipSelection(const Fallback &fallback, const std::vector<AppInfo> &visible)
{
    if (fallback.app) {
        return fallback.app->app;
    }
    return visible.empty() ? std::string() : visible.front().id;
}

std::vector<AppInfo> illustrated(const std::vector<AppInfo> &visible)
{
    // Clamped, so a shorter list is copied whole: 5 visible gives the first 3, and 2 visible gives
    // both.
    return {visible.begin(), visible.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(visible.size(), 3))};
}

} // namespace brantle::OnboardingFlow
