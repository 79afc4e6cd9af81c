// ModelViews: what the model asks of the interface (picker, notices, settings window).
#pragma once

namespace brantle
{

struct PickerRequest;

/// What the central model asks of the interface. The application delegate implements it and hands itself to the
/// model once at the end of launch; until then the model's operations do nothing in place of these calls.
class ModelViews
{
public:
    virtual ~ModelViews() = default;

    /// Shows the picker for a request.
    virtual void showPicker(const PickerRequest &request) = 0;
    /// Shows the notice that another application took web links.
    virtual void lostDefault() = 0;
    /// Shows the window that asks for the Accessibility permission.
    virtual void needsAccess() = 0;
    /// Shows the settings window on the tab it showed last.
    virtual void openSettings() = 0;
};

} // namespace brantle
