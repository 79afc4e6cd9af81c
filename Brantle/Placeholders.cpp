#include "Brantle/Placeholders.h"

#include <memory>
#include <utility>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Brantle/BrantleModel.h"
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
    reason->hide();
    column->addWidget(reason);
    column->addStretch();
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (const auto &[title, action] : buttons) {
        auto *button = new QPushButton(QString::fromStdString(title));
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

std::function<void()> makeDefaultAction(QPointer<BrantleModel> model, std::shared_ptr<QPointer<QWidget>> card)
{
    return [model, card] {
        if (!model) {
            return;
        }
        model->makeDefault([card](const std::string &why) {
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

QWidget *placeholderLostDefaultView(BrantleModel &model, std::function<void()> close)
{
    QPointer<BrantleModel> weak(&model);
    const std::string name = productName(model);
    const auto other = model.status().other();
    return placeholderCard(
        {Words::lostTitle(other ? model.appName(*other) : Words::anotherApp()), Words::lostDetail(name)},
        {{Words::notNow(), close}, {Words::askAgain(), [weak, close] {
                                        if (weak) {
                                            weak->makeDefault();
                                        }
                                        close();
                                    }}});
}

QWidget *placeholderAccessView(BrantleModel &model, std::function<void()> close)
{
    return placeholderCard({Words::accessWhy(productName(model))}, {{Words::done(), std::move(close)}});
}

} // namespace brantle
