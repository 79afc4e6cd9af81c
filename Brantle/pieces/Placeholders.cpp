// Stand-in cards of texts over buttons, and the Make Default action that shows why it failed.
#include "Brantle/pieces/Placeholders.h"

#include <memory>
#include <utility>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Brantle/model/BrantleModel.h"

namespace brantle
{

// Builds a parentless widget, so whoever places it owns it. The "reason" label is found again by
// its object name, both by the buttons here and by makeDefaultAction, so the name must stay the
// same in all three places.
QWidget *placeholderCard(const std::vector<std::string> &texts,
    const std::vector<std::pair<std::string, std::function<void()>>> &buttons)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    for (const std::string &text : texts) {
        auto *label = new QLabel(QString::fromStdString(text));
        label->setWordWrap(true);
        column->addWidget(label);
    }
    // where an action that failed says why
    auto *reason = new QLabel;
    reason->setObjectName(QStringLiteral("reason"));
    reason->setWordWrap(true);
    reason->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Kept hidden until a failing action fills it, so a card with no failure shows only its texts
    // and buttons.
    reason->hide();
    column->addWidget(reason);
    column->addStretch();
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (const auto &[title, onPress] : buttons) {
        auto *button = new QPushButton(QString::fromStdString(title));
        // a copy the lambda can name: clang 14 captures no structured binding
        const auto action = onPress;
        // The connection's context is the button, so it goes away with the card. Hiding the old
        // reason before each press means a failure message only stays up until the next action.
        QObject::connect(button, &QPushButton::clicked, button, [action, content] {
            if (auto *reason = content->findChild<QLabel *>(QStringLiteral("reason"))) {
                reason->hide();
            }
            action();
        });
        row->addWidget(button);
    }
    column->addLayout(row);
    return content;
}

// The card is a shared QPointer slot: the action exists before the card is built (placeholderCard
// takes it as a button), and the caller fills the slot afterwards. The QPointer becomes null if
// the card is deleted.
std::function<void()> makeDefaultAction(QPointer<BrantleModel> model, std::shared_ptr<QPointer<QWidget>> card)
{
    return [model, card] {
        // The model is held through a QPointer, so a press after the model is gone does nothing.
        if (!model) {
            return;
        }
        model->role().makeDefault([card](const std::string &why) {
            // The reply may come after the card was closed, or before the slot was filled; either
            // way the reason is dropped.
            if (*card == nullptr) {
                return;
            }
            if (auto *reason = (*card)->findChild<QLabel *>(QStringLiteral("reason"))) {
                reason->setText(QString::fromStdString(why));
                reason->show();
            }
        });
    };
}

} // namespace brantle
