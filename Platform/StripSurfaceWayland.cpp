// StripSurfaceWayland: pictures laid over a window in a sub-surface of its surface, with buffers of their own.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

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

struct Globals {
    wl_compositor *compositor = nullptr;
    wl_subcompositor *subcompositor = nullptr;
    wl_shm *shm = nullptr;
};

// buffer scales came with the surface's third version
constexpr std::uint32_t compositorVersion = 3;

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
    }
}

void globalRemove(void *, wl_registry *, std::uint32_t) { }

const wl_registry_listener registryListener{global, globalRemove};

struct Buffer {
    wl_buffer *buffer = nullptr;
    bool busy = false;
};

void released(void *data, wl_buffer *)
{
    static_cast<Buffer *>(data)->busy = false;
}

const wl_buffer_listener bufferListener{released};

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
    }

    ~WaylandStripSurface() override
    {
        if (m_subsurface != nullptr) {
            wl_subsurface_destroy(m_subsurface);
        }
        if (m_surface != nullptr) {
            wl_surface_destroy(m_surface);
        }
        dropBuffers();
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
        // the buffers the compositor is done with
        wl_display_dispatch_queue_pending(m_display, m_queue);
        if (picture.size() != m_size && !makeBuffers(picture.size())) {
            return false;
        }
        const auto free = std::find_if(m_buffers.begin(), m_buffers.end(), [](const Buffer &b) {
            return !b.busy;
        });
        if (free == m_buffers.end()) {
            // the compositor holds both: it has not taken the last picture yet, and this one waits for the next step
            return true;
        }
        const QImage words = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const auto row = static_cast<std::size_t>(m_size.width()) * 4;
        auto *into = static_cast<std::uint8_t *>(m_pixels) + (free - m_buffers.begin()) * bufferBytes();
        for (int y = 0; y < m_size.height(); ++y) {
            std::memcpy(into + y * row, words.constScanLine(y), row);
        }
        if (m_shown && !m_desynchronized) {
            // the first picture came with the window's frame that placed it; from now on each comes on its own
            wl_subsurface_set_desync(m_subsurface);
            m_desynchronized = true;
        }
        const QMargins frame = m_window->frameMargins();
        const QPoint at = position + QPoint(frame.left(), frame.top());
        if (at != m_position) {
            wl_subsurface_set_position(m_subsurface, at.x(), at.y());
            m_position = at;
        }
        const int logicalWidth = m_size.width() / static_cast<int>(scale);
        const int logicalHeight = m_size.height() / static_cast<int>(scale);
        wl_surface_set_buffer_scale(m_surface, static_cast<std::int32_t>(scale));
        wl_surface_attach(m_surface, free->buffer, 0, 0);
        wl_surface_damage(m_surface, 0, 0, logicalWidth, logicalHeight);
        free->busy = true;
        // paced by the loop's own steps and the buffers' release, without frame callbacks: each one's id comes back
        // on the display's queue, which wakes the toolkit's thread once more a frame
        wl_surface_commit(m_surface);
        m_shown = true;
        return wl_display_flush(m_display) >= 0;
    }

private:
    std::size_t bufferBytes() const { return static_cast<std::size_t>(m_size.width()) * m_size.height() * 4; }

    bool makeBuffers(QSize size)
    {
        dropBuffers();
        m_size = size;
        const std::size_t bytes = bufferBytes() * m_buffers.size();
        const int fd = ::memfd_create("brantle-strip", MFD_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        if (::ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
            ::close(fd);
            return false;
        }
        void *pixels = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (pixels == MAP_FAILED) {
            ::close(fd);
            return false;
        }
        m_pixels = pixels;
        m_pixelBytes = bytes;
        wl_shm_pool *pool = wl_shm_create_pool(m_globals.shm, fd, static_cast<std::int32_t>(bytes));
        ::close(fd);
        for (std::size_t i = 0; i < m_buffers.size(); ++i) {
            Buffer &b = m_buffers[i];
            b.buffer = wl_shm_pool_create_buffer(pool,
                static_cast<std::int32_t>(i * bufferBytes()),
                size.width(),
                size.height(),
                size.width() * 4,
                WL_SHM_FORMAT_ARGB8888);
            b.busy = false;
            wl_buffer_add_listener(b.buffer, &bufferListener, &b);
        }
        wl_shm_pool_destroy(pool);
        return true;
    }

    void dropBuffers()
    {
        for (Buffer &b : m_buffers) {
            if (b.buffer != nullptr) {
                wl_buffer_destroy(b.buffer);
            }
            b = Buffer{};
        }
        if (m_pixels != nullptr) {
            ::munmap(m_pixels, m_pixelBytes);
            m_pixels = nullptr;
        }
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
    std::array<Buffer, 2> m_buffers;
    void *m_pixels = nullptr;
    std::size_t m_pixelBytes = 0;
    QSize m_size;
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
