#pragma once

#include <QPointer>

#include "Brantle/GlassWindow.h"

namespace brantle
{

class BrantleModel;

/// The settings window controller and its navigation: the tab shown and the window.
class SettingsWindowController final
{
public:
    /// The settings tabs with their stored numbers.
    enum class Tab {
        general = 0,
        browsers = 1,
        rules = 2,
        other = 3,
        extras = 4,
        about = 6,
    };

    explicit SettingsWindowController(BrantleModel &model);

    /// The tab shown; starts on general.
    Tab tab = Tab::general;
    /// Shows the window, "Settings…", 760 x 560.
    void show();
    /// The window.
    GlassWindow &window() { return m_window; }

private:
    QPointer<BrantleModel> m_model;
    GlassWindow m_window{false, false};
};

} // namespace brantle
