// PickerState: what the picker's view draws, written by the panel and read by the view.
#include "Brantle/picker/PickerState.h"

#include <utility>

#include "GantrixKit/Palette.h"

namespace brantle
{

PickerState::PickerState(QObject *parent)
    : QObject(parent)
    , m_accent(gantrix::Accent::forPair(gantrix::AccentPair::brantle()))
{
}

PickerState::~PickerState() = default;

void PickerState::setRequest(PickerRequest request)
{
    m_request = std::move(request);
    Q_EMIT requestChanged();
}

void PickerState::setFocus(int focus)
{
    m_focus = focus;
    Q_EMIT focusChanged();
}

void PickerState::setRemember(bool remember)
{
    m_remember = remember;
    Q_EMIT rememberChanged();
}

void PickerState::setChosen(std::optional<int> chosen)
{
    m_chosen = chosen;
    Q_EMIT chosenChanged();
}

void PickerState::setAccent(gantrix::Accent accent)
{
    m_accent = std::move(accent);
    Q_EMIT accentChanged();
}

} // namespace brantle
