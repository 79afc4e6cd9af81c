// A stand-in card: texts over a row of buttons, with a line saying why an action failed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QPointer>

class QWidget;

namespace brantle
{

class BrantleModel;

/// A column of texts and a row of buttons, the shape of every stand-in content; a hidden line named "reason" below
/// the texts says why an action failed.
QWidget *placeholderCard(const std::vector<std::string> &texts,
    const std::vector<std::pair<std::string, std::function<void()>>> &buttons);
/// The Make Default button's action: a failure shows its reason on the card `card` will hold.
std::function<void()> makeDefaultAction(QPointer<BrantleModel> model, std::shared_ptr<QPointer<QWidget>> card);

} // namespace brantle
