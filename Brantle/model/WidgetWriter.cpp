// The widget state file: what the desktop widget shows, written when it changed.
#include "Brantle/model/WidgetWriter.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "Brantle/model/AppCatalog.h"
#include "Brantle/model/ModelState.h"
#include "Brantle/model/PickerChoices.h"
#include "BrantleCore/Browsers.h"
#include "BrantleCore/WidgetFile.h"
#include "BrantleCore/WidgetState.h"
#include "BrantleCore/Words.h"
#include "BrantleCore/WordsSentences.h"
#include "GantrixKit/AppContext.h"
#include "GantrixKit/FileIO.h"

namespace brantle
{

namespace fs = std::filesystem;

namespace
{

std::int64_t rulesOn(const BrantleSettings &settings)
{
    return std::count_if(settings.rules.begin(), settings.rules.end(), [](const Rule &rule) {
        return rule.on;
    });
}

} // namespace

WidgetWriter::WidgetWriter(const ModelState &state, const AppCatalog &catalog, const PickerChoices &choices)
    : m_model(state)
    , m_catalog(catalog)
    , m_choices(choices)
{
}

void WidgetWriter::refreshWidget()
{
    // after Stop Using the program only waits to quit: a refresh for the give-backs' changes would say "On" again
    if (m_stopped) {
        return;
    }
    WidgetState state;
    state.paused = m_model.settings().paused;
    state.isDefault = m_model.status().isBrantle();
    state.fallback = widgetFallbackName();
    state.rules = rulesOn(m_model.settings());
    state.key = m_model.widgetKey();

    if (m_lastWidget && *m_lastWidget == state) {
        return;
    }
    write(state);
}

void WidgetWriter::stoppedUsing()
{
    // Brantle has quit for good and holds no kind of link: links go straight to whoever has them now, and no run
    // owns the key of the Resume link
    WidgetState state;
    state.paused = true;
    state.isDefault = false;
    const std::optional<std::string> web = m_model.status().other();
    state.fallback = web ? m_choices.names().app(*web) : Words::noBrowser();
    state.rules = rulesOn(m_model.settings());
    state.key = "";
    m_stopped = true;
    write(state);
}

void WidgetWriter::write(const WidgetState &state)
{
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
    const BrantleSettings &settings = m_model.settings();
    // while routing is on, web links no rule claims go to the picker when it is asked for; paused, every link goes
    // to the fallback browser
    const auto web = settings.fallbacks.find("web");
    if (!settings.paused && (web == settings.fallbacks.end() || web->second.showPicker)) {
        return Words::destinationName(Destination{Destination::Picker{}}, m_choices.names());
    }
    // with no browser to take the links the widget says so, never naming one that isn't installed
    const auto app = Browsers::webFallbackApp(settings, m_catalog.safetyNets());
    return app ? m_choices.names().app(*app) : Words::noBrowser();
}

} // namespace brantle
