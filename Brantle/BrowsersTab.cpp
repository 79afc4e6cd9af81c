#include "Brantle/BrowsersTab.h"

namespace brantle
{

BrowsersTab::BrowsersTab(BrantleModel &, QWidget *parent)
    : QWidget(parent)
{
}

} // namespace brantle
