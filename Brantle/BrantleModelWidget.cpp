// The widget state file: what the desktop widget shows, written when it changed.
#include <algorithm>
#include <filesystem>
#include <memory>

#include "Brantle/BrantleModel.h"
#include "Brantle/WidgetState.h"
#include "BrantleCore/WidgetFile.h"
#include "GantrixKit/FileIO.h"
#include "GantrixUI/AppContext.h"

namespace brantle
{

namespace fs = std::filesystem;

void BrantleModel::refreshWidget()
{
    WidgetState state;
    state.paused = m_settings.paused;
    state.isDefault = m_status.isBrantle();
    state.fallback = widgetFallbackName();
    state.rules = std::count_if(m_settings.rules.begin(), m_settings.rules.end(), [](const Rule &rule) {
        return rule.on;
    });
    state.key = m_widgetKey;

    if (m_lastWidget && *m_lastWidget == state) {
        return;
    }
    const std::optional<fs::path> &shared = m_context.folders().shared;
    if (!shared) {
        return;
    }
    // remembered before writing: a write that fails is not tried again until the state changes
    m_lastWidget = std::make_shared<const WidgetState>(state);

    // the file holds the key that pauses routing: only this user may read the folder and the file, from the
    // file's first byte on
    try {
        if (gantrix::makePrivateFolder(*shared) != gantrix::FolderPrivacy::ownerOnly) {
            m_log.error("widget state not written: {} belongs to another user, who could read the pause key",
                shared->string());
            return;
        }
        gantrix::writeFileAtomically(*shared / WidgetFile::name(m_scheme), state.encoded(), gantrix::secretFileMode);
    } catch (const std::exception &error) {
        // the widget keeps showing the last state it read
        m_log.error("widget state not written: {}", error.what());
    }
    // the widget watches the file, so writing it is what makes it reload
}

// ---- private helpers ----

std::string BrantleModel::widgetFallbackName() const
{
    const auto web = m_settings.fallbacks.find(LinkKind::web().rawValue);
    if (web != m_settings.fallbacks.end() && web->second.app) {
        return names().app(web->second.app->app);
    }
    // without a fallback browser, web links that no rule claims end at the safety net
    if (const auto net = safetyNets().find(LinkKind::web().rawValue); net != safetyNets().end()) {
        return names().app(net->second);
    }
    return "Safari";
}

} // namespace brantle
