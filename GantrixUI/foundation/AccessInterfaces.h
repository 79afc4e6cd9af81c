// The accessibility interfaces of the kit's painted controls, its marked widgets and plain windows.
#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace gantrix::access
{

/// The factory Qt asks for a widget's interface: one of ours for a control, a marked widget or a plain widget of the
/// kit or the application; none for Qt's own widgets.
QAccessibleInterface *controlInterface(const QString &, QObject *object);
/// True when `element` is one a control's factory made.
bool describesControl(QAccessibleInterface *element);

} // namespace gantrix::access
