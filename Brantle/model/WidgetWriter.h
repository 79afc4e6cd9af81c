#pragma once

#include <memory>
#include <string>

namespace brantle
{

class BrantleModel;
struct WidgetState;

/// Keeps the widget state file in step with the model: writes it when what the desktop widget shows has changed.
class WidgetWriter final
{
public:
    /// The writer of `model`, which owns it; nothing written yet.
    explicit WidgetWriter(BrantleModel &model);
    WidgetWriter(const WidgetWriter &) = delete;
    WidgetWriter &operator=(const WidgetWriter &) = delete;

    /// Writes the widget state file when the state changed since the last try.
    void refreshWidget();
    /// The widget state last written or tried; null when none.
    const std::shared_ptr<const WidgetState> &lastWidget() const { return m_lastWidget; }

private:
    std::string widgetFallbackName() const;

    BrantleModel &m_model;
    std::shared_ptr<const WidgetState> m_lastWidget;
};

} // namespace brantle
