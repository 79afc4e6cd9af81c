// Stand-in of the settings window: the default-browser buttons only; the real piece replaces this file.
#include "Brantle/SettingsWindowController.h"

#include <memory>

#include "Brantle/BrantleModel.h"
#include "Brantle/Placeholders.h"
#include "BrantleCore/Words.h"
#include "GantrixUI/AppContext.h"

namespace brantle
{

namespace
{

std::string productName(const BrantleModel &model)
{
    return model.context().product().name;
}

} // namespace

SettingsWindowController::SettingsWindowController(BrantleModel &model)
    : m_model(&model)
{
}

void SettingsWindowController::show()
{
    m_window.show(
        Words::settings(),
        {},
        [model = m_model] {
            if (!model) {
                return new QWidget;
            }
            const std::string name = productName(*model);
            const std::string state = model->status().isBrantle()
                ? Words::isDefault(name)
                : Words::otherIsDefault(
                    model->status().other() ? model->appName(*model->status().other()) : Words::noBrowser());
            auto card = std::make_shared<QPointer<QWidget>>();
            *card = placeholderCard({state},
                {{Words::makeDefault(), makeDefaultAction(model, card)},
                    {Words::giveBack(model->previousBrowserName()), [model] {
                         if (model) {
                             model->giveBackWeb();
                         }
                     }}});
            return card->data();
        },
        760,
        560);
}

} // namespace brantle
