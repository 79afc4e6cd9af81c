// The four pages of the first-run window, each built afresh from the model whenever its step is shown.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "BrantleCore/AppInfo.h"
#include "GantrixUI/controls/ChipPicker.h"

class QLabel;

namespace brantle
{

class BrantleModel;
class ChoiceCard;

/// The welcome page: the split illustration, what the program does, and what it cannot help with.
QWidget *welcomePage(BrantleModel &model);
/// The default-browser page: the default card in its full form, how to make the program the default browser, and
/// what happens when the user does not.
QWidget *defaultBrowserPage(BrantleModel &model);
/// The last page: the open-at-login switch (showing `openAtLogin`, telling `switched` each flip), the tips with
/// the profiles button (`setUpProfiles`), and where the program lives on the desktop.
QWidget *lastStepPage(BrantleModel &model,
    bool openAtLogin,
    std::function<void(bool)> switched,
    std::function<void()> setUpProfiles);

/// The no-rule page: the picker card and the browser card over the web fallback, the fallback browser's chips while
/// the browser card is chosen, and the number of browsers found. Stores each choice through the model's settings
/// and follows what the model publishes.
class NoRulePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoRulePage)

public:
    explicit NoRulePage(BrantleModel &model, QWidget *parent = nullptr);

    ChoiceCard &pickerCard() const { return *m_pickerCard; }
    ChoiceCard &browserCard() const { return *m_browserCard; }
    /// The fallback browser's chips; none while the picker card is chosen or no chips were made.
    gantrix::ChipPicker *chips() const;
    /// The number of browsers found, as shown.
    QString countText() const;

private:
    void refresh();

    QPointer<BrantleModel> m_model;
    ChoiceCard *m_pickerCard;
    ChoiceCard *m_browserCard;
    QWidget *m_chipRow;
    QPointer<gantrix::ChipPicker> m_chips;
    std::vector<AppInfo> m_chipBrowsers;
    QLabel *m_count;
};

} // namespace brantle
