// StripSurfaceWayland: pictures laid over a window in a sub-surface of its surface, with buffers of their own.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <qpa/qplatformnativeinterface.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QWindow>

#include "Platform/StripSurface.h"

namespace platform
{
namespace
{

// The viewport protocol's two interfaces (viewporter), as its XML describes them; no header ships them.
extern const wl_interface viewportInterface;

const wl_interface *viewportTypes[] = {
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    &viewportInterface,
    &wl_surface_interface,
};

const wl_message viewporterRequests[] = {
    {"destroy", "", viewportTypes + 0},
    {"get_viewport", "no", viewportTypes + 4},
};

const wl_interface viewporterInterface = {"wp_viewporter", 1, 2, viewporterRequests, 0, nullptr};

const wl_message viewportRequests[] = {
    {"destroy", "", viewportTypes + 0},
    {"set_source", "ffff", viewportTypes + 0},
    {"set_destination", "ii", viewportTypes + 0},
};

const wl_interface viewportInterface = {"wp_viewport", 1, 3, viewportRequests, 0, nullptr};

namespace Opcode
{
constexpr std::uint32_t destroy = 0;
constexpr std::uint32_t getViewport = 1;
constexpr std::uint32_t setSource = 1;
} // namespace Opcode

// buffer scales came with the surface's third version
constexpr std::uint32_t compositorVersion = 3;
// the most pictures a sheet holds, and the most bytes it takes
constexpr std::size_t sheetSlots = 64;
constexpr std::size_t sheetBytes = 1 << 20;

struct Globals {
    wl_compositor *compositor = nullptr;
    wl_subcompositor *subcompositor = nullptr;
    wl_shm *shm = nullptr;
    wl_proxy *viewporter = nullptr;
};

void global(void *data, wl_registry *registry, std::uint32_t name, const char *interface, std::uint32_t version)
{
    auto *globals = static_cast<Globals *>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && globals->compositor == nullptr) {
        if (version >= compositorVersion) {
            globals->compositor = static_cast<wl_compositor *>(
                wl_registry_bind(registry, name, &wl_compositor_interface, compositorVersion));
        }
    } else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0 && globals->subcompositor == nullptr) {
        globals->subcompositor =
            static_cast<wl_subcompositor *>(wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && globals->shm == nullptr) {
        globals->shm = static_cast<wl_shm *>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, viewporterInterface.name) == 0 && globals->viewporter == nullptr) {
        globals->viewporter = static_cast<wl_proxy *>(wl_registry_bind(registry, name, &viewporterInterface, 1));
    }
}

void globalRemove(void *, wl_registry *, std::uint32_t) { }

const wl_registry_listener registryListener{global, globalRemove};

// A buffer holding pictures one under the other; the surface shows one of them at a time.
struct Sheet {
    wl_buffer *buffer = nullptr;
    std::uint8_t *pixels = nullptr;
    // the compositor may still read it
    bool busy = false;
    // how many of the first slots hold their picture
    std::size_t written = 0;
};

void released(void *data, wl_buffer *)
{
    static_cast<Sheet *>(data)->busy = false;
}

const wl_buffer_listener bufferListener{released};

// The pictures a loop comes back to are sent once, each into a slot of a sheet; showing one again only points the
// surface's viewport at its slot. Nothing new is attached, so the compositor has no buffer to give back and sends
// nothing: a frame costs this process no wake beyond its own step. Without a viewport a sheet holds one picture,
// and the two sheets take turns.
class WaylandStripSurface final : public StripSurface
{
public:
    WaylandStripSurface(QWindow *window, wl_display *display, wl_surface *parent)
        : m_window(window)
        , m_display(display)
        , m_parent(parent)
        , m_queue(wl_display_create_queue(display))
    {
        // the objects are answered on a queue of their own: the toolkit's reading thread queues their events
        // there and this thread takes them when it shows a picture, so the toolkit never sees them
        auto *wrapped = static_cast<wl_display *>(wl_proxy_create_wrapper(display));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(wrapped), m_queue);
        m_registry = wl_display_get_registry(wrapped);
        wl_proxy_wrapper_destroy(wrapped);
        wl_registry_add_listener(m_registry, &registryListener, &m_globals);
        wl_display_roundtrip_queue(display, m_queue);
        if (m_globals.compositor == nullptr || m_globals.subcompositor == nullptr || m_globals.shm == nullptr) {
            return;
        }
        m_surface = wl_compositor_create_surface(m_globals.compositor);
        m_subsurface = wl_subcompositor_get_subsurface(m_globals.subcompositor, m_surface, m_parent);
        // clicks go through to the window, as they go through the view the pictures are of
        wl_region *none = wl_compositor_create_region(m_globals.compositor);
        wl_surface_set_input_region(m_surface, none);
        wl_region_destroy(none);
        wl_subsurface_place_above(m_subsurface, m_parent);
        if (m_globals.viewporter != nullptr) {
            m_viewport = wl_proxy_marshal_flags(m_globals.viewporter,
                Opcode::getViewport,
                &viewportInterface,
                wl_proxy_get_version(m_globals.viewporter),
                0,
                nullptr,
                m_surface);
        }
    }

    ~WaylandStripSurface() override
    {
        if (m_viewport != nullptr) {
            wl_proxy_marshal_flags(m_viewport,
                Opcode::destroy,
                nullptr,
                wl_proxy_get_version(m_viewport),
                WL_MARSHAL_FLAG_DESTROY);
        }
        if (m_subsurface != nullptr) {
            wl_subsurface_destroy(m_subsurface);
        }
        if (m_surface != nullptr) {
            wl_surface_destroy(m_surface);
        }
        dropSheets();
        if (m_globals.viewporter != nullptr) {
            wl_proxy_marshal_flags(m_globals.viewporter,
                Opcode::destroy,
                nullptr,
                wl_proxy_get_version(m_globals.viewporter),
                WL_MARSHAL_FLAG_DESTROY);
        }
        if (m_globals.compositor != nullptr) {
            wl_compositor_destroy(m_globals.compositor);
        }
        if (m_globals.subcompositor != nullptr) {
            wl_subcompositor_destroy(m_globals.subcompositor);
        }
        if (m_globals.shm != nullptr) {
            wl_shm_destroy(m_globals.shm);
        }
        wl_registry_destroy(m_registry);
        wl_display_flush(m_display);
        wl_event_queue_destroy(m_queue);
    }

    bool ready() const { return m_subsurface != nullptr; }

    bool replaces() const override { return false; }

    bool show(const QImage &picture, QPoint position) override
    {
        const double scale = picture.devicePixelRatio();
        if (!m_window || !m_window->isVisible() || scale != std::floor(scale) || scale < 1 || picture.isNull()) {
            return false;
        }
        // the sheets the compositor is done with
        wl_display_dispatch_queue_pending(m_display, m_queue);
        if ((picture.size() != m_size || scale != m_scale) && !makeSheets(picture.size(), scale)) {
            return false;
        }
        const qint64 key = picture.cacheKey();
        auto known = std::find(m_keys.begin(), m_keys.end(), key);
        std::size_t slot = static_cast<std::size_t>(known - m_keys.begin());
        const bool onScreen = m_attached >= 0 && slot < m_sheets[m_attached].written;
        if (!onScreen) {
            // the keys stay those of the pictures on screen: a picture that cannot be sent now is forgotten
            const bool added = known == m_keys.end();
            if (added) {
                if (m_keys.size() == m_slots) {
                    // full: the pictures of now take the slots from the first on
                    m_keys.clear();
                    for (Sheet &sheet : m_sheets) {
                        sheet.written = 0;
                    }
                }
                slot = m_keys.size();
                m_keys.push_back(key);
            }
            if (!fill(slot, picture)) {
                // the compositor still reads both: this picture waits for the next step
                if (added) {
                    m_keys.pop_back();
                }
                return true;
            }
        }
        place(position);
        const int width = m_size.width() / static_cast<int>(scale);
        const int height = m_size.height() / static_cast<int>(scale);
        if (m_viewport != nullptr) {
            wl_proxy_marshal_flags(m_viewport,
                Opcode::setSource,
                nullptr,
                wl_proxy_get_version(m_viewport),
                0,
                wl_fixed_from_int(0),
                wl_fixed_from_int(static_cast<int>(slot) * height),
                wl_fixed_from_int(width),
                wl_fixed_from_int(height));
        }
        wl_surface_damage(m_surface, 0, 0, width, height);
        wl_surface_commit(m_surface);
        m_shown = true;
        return wl_display_flush(m_display) >= 0;
    }

private:
    std::size_t slotBytes() const { return static_cast<std::size_t>(m_size.width()) * m_size.height() * 4; }

    // Writes `picture` into `slot` of the sheet not on screen, with the slots before it that sheet lacks, and
    // attaches that sheet; false while the compositor still reads it.
    bool fill(std::size_t slot, const QImage &picture)
    {
        const int into = m_attached < 0 ? 0 : 1 - m_attached;
        Sheet &sheet = m_sheets[into];
        if (sheet.busy) {
            return false;
        }
        if (m_attached >= 0 && sheet.written < slot) {
            const Sheet &shown = m_sheets[m_attached];
            std::memcpy(sheet.pixels + sheet.written * slotBytes(),
                shown.pixels + sheet.written * slotBytes(),
                (slot - sheet.written) * slotBytes());
        }
        const QImage words = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const auto row = static_cast<std::size_t>(m_size.width()) * 4;
        for (int y = 0; y < m_size.height(); ++y) {
            std::memcpy(sheet.pixels + slot * slotBytes() + y * row, words.constScanLine(y), row);
        }
        sheet.written = std::max(sheet.written, slot + 1);
        if (m_attached >= 0) {
            // the sheet going off screen lacks this picture
            m_sheets[m_attached].written = std::min(m_sheets[m_attached].written, slot);
        }
        if (m_shown && !m_desynchronized) {
            // the first picture came with the window's frame that placed it; from now on each comes on its own
            wl_subsurface_set_desync(m_subsurface);
            m_desynchronized = true;
        }
        wl_surface_set_buffer_scale(m_surface, static_cast<std::int32_t>(m_scale));
        wl_surface_attach(m_surface, sheet.buffer, 0, 0);
        sheet.busy = true;
        m_attached = into;
        return true;
    }

    void place(QPoint position)
    {
        const QMargins frame = m_window->frameMargins();
        const QPoint at = position + QPoint(frame.left(), frame.top());
        if (at != m_position) {
            wl_subsurface_set_position(m_subsurface, at.x(), at.y());
            m_position = at;
        }
    }

    bool makeSheets(QSize size, double scale)
    {
        dropSheets();
        m_size = size;
        m_scale = scale;
        m_slots = m_viewport != nullptr ? std::clamp<std::size_t>(sheetBytes / slotBytes(), 1, sheetSlots) : 1;
        const std::size_t bytes = slotBytes() * m_slots;
        const int fd = ::memfd_create("brantle-strip", MFD_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        void *pixels = MAP_FAILED;
        if (::ftruncate(fd, static_cast<off_t>(bytes * m_sheets.size())) == 0) {
            pixels = ::mmap(nullptr, bytes * m_sheets.size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        }
        if (pixels == MAP_FAILED) {
            ::close(fd);
            m_size = QSize();
            return false;
        }
        m_pixels = pixels;
        m_pixelBytes = bytes * m_sheets.size();
        wl_shm_pool *pool = wl_shm_create_pool(m_globals.shm, fd, static_cast<std::int32_t>(m_pixelBytes));
        ::close(fd);
        for (std::size_t i = 0; i < m_sheets.size(); ++i) {
            Sheet &sheet = m_sheets[i];
            sheet.buffer = wl_shm_pool_create_buffer(pool,
                static_cast<std::int32_t>(i * bytes),
                size.width(),
                size.height() * static_cast<int>(m_slots),
                size.width() * 4,
                WL_SHM_FORMAT_ARGB8888);
            sheet.pixels = static_cast<std::uint8_t *>(pixels) + i * bytes;
            wl_buffer_add_listener(sheet.buffer, &bufferListener, &sheet);
        }
        wl_shm_pool_destroy(pool);
        return true;
    }

    void dropSheets()
    {
        for (Sheet &sheet : m_sheets) {
            if (sheet.buffer != nullptr) {
                wl_buffer_destroy(sheet.buffer);
            }
            sheet = Sheet{};
        }
        if (m_pixels != nullptr) {
            ::munmap(m_pixels, m_pixelBytes);
            m_pixels = nullptr;
        }
        m_keys.clear();
        m_attached = -1;
        m_size = QSize();
    }

    QPointer<QWindow> m_window;
    wl_display *m_display;
    wl_surface *m_parent;
    wl_event_queue *m_queue;
    wl_registry *m_registry = nullptr;
    Globals m_globals;
    wl_surface *m_surface = nullptr;
    wl_subsurface *m_subsurface = nullptr;
    wl_proxy *m_viewport = nullptr;
    std::array<Sheet, 2> m_sheets;
    void *m_pixels = nullptr;
    std::size_t m_pixelBytes = 0;
    QSize m_size;
    double m_scale = 1;
    std::size_t m_slots = 1;
    // the pictures in the slots, by their cache key
    std::vector<qint64> m_keys;
    // the sheet on screen; -1 before the first
    int m_attached = -1;
    QPoint m_position{-1, -1};
    bool m_shown = false;
    bool m_desynchronized = false;
};

} // namespace

std::unique_ptr<StripSurface> waylandStripSurface(QWindow *window)
{
    QPlatformNativeInterface *native = qGuiApp != nullptr ? QGuiApplication::platformNativeInterface() : nullptr;
    if (native == nullptr || window == nullptr || !window->handle()) {
        return nullptr;
    }
    auto *display = static_cast<wl_display *>(native->nativeResourceForIntegration("wl_display"));
    auto *parent = static_cast<wl_surface *>(native->nativeResourceForWindow("surface", window));
    if (display == nullptr || parent == nullptr) {
        return nullptr;
    }
    auto strip = std::make_unique<WaylandStripSurface>(window, display, parent);
    if (!strip->ready()) {
        return nullptr;
    }
    return strip;
}

} // namespace platform
