#pragma once

#include <optional>

#include <QPoint>
#include <QPointer>

#include "Brantle/PickerRequest.h"

class QMenu;

namespace brantle
{

class BrantleModel;

/// The picker panel: shows a request's choices at a point; a pick goes back to the model.
class PickerPanel final
{
public:
    PickerPanel();
    ~PickerPanel();
    PickerPanel(const PickerPanel &) = delete;
    PickerPanel &operator=(const PickerPanel &) = delete;

    /// The model picks are handed to (weak).
    QPointer<BrantleModel> model;
    /// Shows the request's choices at `at`.
    void show(const PickerRequest &request, QPoint at);
    /// The request shown last (tests).
    const std::optional<PickerRequest> &lastRequest() const { return m_last; }

private:
    std::optional<PickerRequest> m_last;
    QMenu *m_menu = nullptr;
};

} // namespace brantle
