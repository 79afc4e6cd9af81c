#pragma once

#include <QWidget>

namespace brantle
{

class BrantleModel;

/// The extras tab: the clipboard hot key, sending links by hand and the browser extension.
class ExtrasTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExtrasTab)

public:
    explicit ExtrasTab(BrantleModel &model, QWidget *parent = nullptr);
};

} // namespace brantle
