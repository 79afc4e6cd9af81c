#include "Brantle/Placeholders.h"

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
    column->addStretch();
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (const auto &[title, action] : buttons) {
        auto *button = new QPushButton(QString::fromStdString(title));
        QObject::connect(button, &QPushButton::clicked, button, action);
        row->addWidget(button);
    }
    column->addLayout(row);
    return content;
}

QWidget *placeholderOnboardingView(BrantleModel &model, std::function<void(bool openAtLogin, bool toBrowsers)> finish)
{
    QPointer<BrantleModel> weak(&model);
    return placeholderCard({productName(model), Words::isDefaultDetail()},
        {{Words::makeDefault(),
             [weak] {
                 if (weak) {
                     weak->makeDefault();
                 }
             }},
            {Words::done(), [finish = std::move(finish)] {
                 finish(true, false);
             }}});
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
