// The application's icon: the icon theme's, else the compiled-in picture drawn at the common sizes.
#pragma once

#include <QIcon>

namespace brantle
{

/// The application's icon: the desktop's icon theme's when it has one, else the icon compiled into the program
/// (the installed scalable picture), drawn at the sizes title bars, task lists and the About tab ask for.
QIcon appIcon();

} // namespace brantle
