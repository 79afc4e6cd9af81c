// Renders the application's windows and panels in their named states, light and dark, beside the kit's pictures.
#include "Brantle/gallery/AppGallery.h"

#include <iterator>

#include <QApplication>

#include "Brantle/app/AppIcon.h"
#include "testsupport/TemporaryHome.h"

int main(int argc, char **argv)
{
    // The pieces read and write settings and caches: keep them away from the real home.
    testsupport::TemporaryHome home;
    return gallery::run(argc, argv, [] {
        // as the application sets it: About and the title bars show it
        QApplication::setWindowIcon(brantle::appIcon());
        std::vector<gallery::Render> all;
        for (auto *group : {gallery::pickerRenders,
                 gallery::trayRenders,
                 gallery::settingsRenders,
                 gallery::browsersRenders,
                 gallery::rulesRenders,
                 gallery::onboardingRenders}) {
            std::vector<gallery::Render> more = group();
            std::move(more.begin(), more.end(), std::back_inserter(all));
        }
        return all;
    });
}
