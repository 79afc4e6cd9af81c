// PickerState: what the picker's view draws, written by the panel and read by the view.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include <QIcon>
#include <QObject>

#include "Brantle/model/PickerRequest.h"
#include "GantrixUI/foundation/Tokens.h"

namespace brantle
{

/// What the picker's view draws: the panel writes it, the view reads it and writes only `remember`. Every setter
/// announces its field, equal value or not; `icons` is plain data read whenever the view redraws.
class PickerState final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PickerState)

public:
    explicit PickerState(QObject *parent = nullptr);
    ~PickerState() override;

    /// The request shown; none before the first show.
    const std::optional<PickerRequest> &request() const { return m_request; }
    void setRequest(PickerRequest request);
    /// The index of the choice with the keyboard focus.
    int focus() const { return m_focus; }
    void setFocus(int focus);
    /// Whether the choice is to be remembered as a rule for the link's site.
    bool remember() const { return m_remember; }
    void setRemember(bool remember);
    /// The choice just picked, marked while the panel leaves; none otherwise.
    std::optional<int> chosen() const { return m_chosen; }
    void setChosen(std::optional<int> chosen);
    /// The accent everything inside the view is drawn with.
    const gantrix::Accent &accent() const { return m_accent; }
    void setAccent(gantrix::Accent accent);

    /// The icon of each application the choices name, by identifier.
    std::map<std::string, QIcon> icons;

Q_SIGNALS:
    void requestChanged();
    void focusChanged();
    void rememberChanged();
    void chosenChanged();
    void accentChanged();

private:
    std::optional<PickerRequest> m_request;
    int m_focus = 0;
    bool m_remember = false;
    std::optional<int> m_chosen;
    gantrix::Accent m_accent;
};

/// What the view may ask of the panel.
struct PickerActions {
    /// Picks the choice at `index`; `shift`: the click that picked it had Shift held.
    std::function<void(int index, bool shift)> choose = [](int, bool) {};
    std::function<void()> copy = [] {};
    std::function<void()> cancel = [] {};
    /// Opens the settings window (Ctrl+,).
    std::function<void()> settings = [] {};
};

} // namespace brantle
