// WidgetWriter: writes the desktop widget's state file when what it shows has changed.
#pragma once

#include <memory>
#include <string>

namespace brantle
{

class AppCatalog;
class ModelState;
class PickerChoices;
struct WidgetState;

/// Keeps the widget state file in step with the model: writes it when what the desktop widget shows has changed.
class WidgetWriter final
{
public:
    /// The writer reading `state` (the model, which owns it) and naming the fallback browser through `catalog` and
    /// `choices`; nothing written yet.
    WidgetWriter(const ModelState &state, const AppCatalog &catalog, const PickerChoices &choices);
    WidgetWriter(const WidgetWriter &) = delete;
    WidgetWriter &operator=(const WidgetWriter &) = delete;

    /// Writes the widget state file when the state changed since the last try.
    void refreshWidget();
    /// Writes the state of a program that stopped being used and is about to quit: paused, not the default, links
    /// going to the browser that has web links now, and a key no run accepts. Later refreshes write nothing.
    void stoppedUsing();
    /// The widget state last written or tried; null when none.
    const std::shared_ptr<const WidgetState> &lastWidget() const { return m_lastWidget; }

private:
    std::string widgetFallbackName() const;
    void write(const WidgetState &state);

    const ModelState &m_model;
    const AppCatalog &m_catalog;
    const PickerChoices &m_choices;
    std::shared_ptr<const WidgetState> m_lastWidget;
    bool m_stopped = false;
};

} // namespace brantle
