// The pointer's presses on the whole X11 display, as XInput 2 raw events on the root window of Qt's connection.
#include "Platform/PointerPresses.h"

#include <cstdint>
#include <cstdlib>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

namespace platform
{

namespace
{

xcb_connection_t *qtConnection()
{
    auto *x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

// Selects (or, with `on` false, deselects) the raw presses of every master pointer on the root window; false when
// the server refuses.
bool selectRawPresses(xcb_connection_t *connection, bool on)
{
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, on ? std::uint32_t{XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS} : 0U};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_generic_error_t *error =
        xcb_request_check(connection, xcb_input_xi_select_events_checked(connection, root, 1, &mask.head));
    const bool done = error == nullptr;
    std::free(error);
    return done;
}

} // namespace

// Takes the raw presses out of Qt's event stream (Qt has no use for them) in the order the server sent them: a
// press is told before Qt reports the loss of focus it causes (Qt waits a while for a focus that may come back).
class PointerPresses::Filter final : public QAbstractNativeEventFilter
{
public:
    Filter(PointerPresses &owner, xcb_connection_t *connection, std::uint8_t opcode)
        : m_owner(owner)
        , m_connection(connection)
        , m_opcode(opcode)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~Filter() override
    {
        // the connection lives as long as the application
        if (QCoreApplication *app = QCoreApplication::instance()) {
            app->removeNativeEventFilter(this);
            if (xcb_connection_has_error(m_connection) == 0) {
                selectRawPresses(m_connection, false);
            }
        }
    }

    Filter(const Filter &) = delete;
    Filter &operator=(const Filter &) = delete;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC) {
            return false;
        }
        const auto *generic = reinterpret_cast<const xcb_ge_generic_event_t *>(event);
        if (generic->extension != m_opcode || generic->event_type != XCB_INPUT_RAW_BUTTON_PRESS) {
            return false;
        }
        // buttons 4 to 7 are the wheel's turns, 8 and up a mouse's side buttons: no click on anything
        const auto *press = reinterpret_cast<const xcb_input_raw_button_press_event_t *>(event);
        if (press->detail >= 1 && press->detail <= 3) {
            // handed on from the loop: a listener may close windows, which must not happen inside event dispatch
            QTimer::singleShot(0, &m_owner, [owner = &m_owner, button = static_cast<int>(press->detail)] {
                Q_EMIT owner->pressed(button);
            });
        }
        return true;
    }

private:
    PointerPresses &m_owner;
    xcb_connection_t *m_connection;
    std::uint8_t m_opcode;
};

PointerPresses::PointerPresses(QObject *parent)
    : QObject(parent)
{
}

PointerPresses::~PointerPresses() = default;

bool PointerPresses::watch()
{
    if (m_filter != nullptr) {
        return true;
    }
    xcb_connection_t *connection = qtConnection();
    if (connection == nullptr || xcb_connection_has_error(connection) != 0) {
        return false;
    }
    // Qt has already agreed on an XInput 2 version with the server on this connection
    const xcb_query_extension_reply_t *input = xcb_get_extension_data(connection, &xcb_input_id);
    if (input == nullptr || input->present == 0 || !selectRawPresses(connection, true)) {
        return false;
    }
    m_filter = std::make_unique<Filter>(*this, connection, input->major_opcode);
    return true;
}

void PointerPresses::stop()
{
    m_filter.reset();
}

bool PointerPresses::watching() const
{
    return m_filter != nullptr;
}

} // namespace platform
