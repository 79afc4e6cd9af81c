// The widget state file: what the desktop widget shows, written when it changed.
#include "Brantle/model/WidgetWriter.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "Brantle/model/AppCatalog.h"
#include "Brantle/model/ModelState.h"
#include "Brantle/model/PickerChoices.h"
#include "BrantleCore/Browsers.h"
#include "BrantleCore/WidgetFile.h"
#include "BrantleCore/WidgetState.h"
#include "BrantleCore/Words.h"
#include "GantrixKit/AppContext.h"
#include "GantrixKit/FileIO.h"

namespace brantle
{

namespace fs = std::filesystem;

WidgetWriter::WidgetWriter(const ModelState &state, const AppCatalog &catalog, const PickerChoices &choices)
    : m_model(state)
    , m_catalog(catalog)
    , m_choices(choices)
{
}

void WidgetWriter::refreshWidget()
{
    WidgetState state;
    state.paused = m_model.settings().paused;
    state.isDefault = m_model.status().isBrantle();
    state.fallback = widgetFallbackName();
    state.rules = std::count_if(m_model.settings().rules.begin(), m_model.settings().rules.end(), [](const Rule &rule) {
        return rule.on;
    });
    state.key = m_model.widgetKey();

    if (m_lastWidget && *m_lastWidget == state) {
        return;
    }
    const std::optional<fs::path> &shared = m_model.context().folders().shared;
    if (!shared) {
        return;
    }
    // remembered before writing: a write that fails is not tried again until the state changes
    m_lastWidget = std::make_shared<const WidgetState>(state);

    // the file holds the key that pauses routing: only this user may read the folder and the file, from the
    // file's first byte on
    try {
        const gantrix::Expected<gantrix::FolderPrivacy> privacy = gantrix::makePrivateFolder(*shared);
        if (!privacy) {
            // the widget keeps showing the last state it read
            m_model.log().error("widget state not written: {}", privacy.describe());
            return;
        }
        if (*privacy != gantrix::FolderPrivacy::ownerOnly) {
            m_model.log().error("widget state not written: {} belongs to another user, who could read the pause key",
                shared->string());
            return;
        }
        gantrix::writeFileAtomically(*shared / WidgetFile::name(m_model.scheme()),
            state.encoded(),
            gantrix::secretFileMode);
    } catch (const std::exception &error) {
        // the widget keeps showing the last state it read
        m_model.log().error("widget state not written: {}", error.what());
    }
    // the widget watches the file, so writing it is what makes it reload
}

// ---- private helpers ----

std::string WidgetWriter::widgetFallbackName() const
{
    // with no browser to take the links the widget says so, never naming one that isn't installed
    const auto app = Browsers::webFallbackApp(m_model.settings(), m_catalog.safetyNets());
    return app ? m_choices.names().app(*app) : Words::noBrowser();
}

} // namespace brantle
