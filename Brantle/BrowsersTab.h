#pragma once

#include <QWidget>

namespace brantle
{

class BrantleModel;

/// The browsers tab: every browser and profile the picker offers, in order.
class BrowsersTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrowsersTab)

public:
    explicit BrowsersTab(BrantleModel &model, QWidget *parent = nullptr);
};

} // namespace brantle
