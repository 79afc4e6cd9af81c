#include "Brantle/ExtrasTab.h"

namespace brantle
{

ExtrasTab::ExtrasTab(BrantleModel &, QWidget *parent)
    : QWidget(parent)
{
}

} // namespace brantle
