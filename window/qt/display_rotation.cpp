#include "window/qt/display_rotation.h"

#include "commands/display_rotation_choice.h"

#ifdef TAV_HAVE_XCB_RANDR

#include <QGuiApplication>
#include <QWidget>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace tav {

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, FreeReply>;

// The reply to a request, or null when the server answered with an error
// (the error is dropped: every caller treats it as "cannot").
template <typename Reply, typename Cookie>
ReplyPointer<Reply> replyTo(xcb_connection_t* connection,
                            Reply* (*takeReply)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
                            Cookie cookie) {
    xcb_generic_error_t* error = nullptr;
    ReplyPointer<Reply> reply(takeReply(connection, cookie, &error));
    if (error != nullptr) {
        std::free(error);
        return nullptr;
    }
    return reply;
}

// Whether a request without reply went through.
bool succeeded(xcb_connection_t* connection, xcb_void_cookie_t cookie) {
    xcb_generic_error_t* error = xcb_request_check(connection, cookie);
    if (error != nullptr) {
        std::free(error);
        return false;
    }
    return true;
}

// Qt asks for RandR 1.5 on its own connection; asking for a lower version
// here would lower what the server grants the whole connection.
constexpr std::uint32_t RANDR_MAJOR = 1;
constexpr std::uint32_t RANDR_MINOR = 5;

xcb_connection_t* randrConnection() {
    if (qGuiApp == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr || xcb_connection_has_error(connection) != 0) {
        return nullptr;
    }
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_randr_id);
    if (extension == nullptr || extension->present == 0) {
        return nullptr;
    }
    // Screen resources without probing and the primary output came with 1.3.
    const auto version = replyTo(connection, xcb_randr_query_version_reply,
                                 xcb_randr_query_version(connection, RANDR_MAJOR, RANDR_MINOR));
    if (!version || version->major_version != 1 || version->minor_version < 3) {
        return nullptr;
    }
    return connection;
}

// The root window the window lives on, and the centre of the window in
// root coordinates (native pixels, whatever scaling Qt applies) when the
// window has been created.
struct WindowPlace {
    xcb_window_t root = XCB_NONE;
    std::optional<std::pair<std::int64_t, std::int64_t>> centre;
};

WindowPlace placeOf(xcb_connection_t* connection, const QWidget& widget) {
    WindowPlace place;
    const QWidget* window = widget.window();
    const xcb_window_t id =
        window->testAttribute(Qt::WA_WState_Created) ? static_cast<xcb_window_t>(window->internalWinId()) : 0;
    if (id != 0) {
        const auto geometry = replyTo(connection, xcb_get_geometry_reply, xcb_get_geometry(connection, id));
        if (geometry) {
            place.root = geometry->root;
            const auto translated =
                replyTo(connection, xcb_translate_coordinates_reply,
                        xcb_translate_coordinates(connection, id, geometry->root,
                                                  static_cast<std::int16_t>(geometry->width / 2),
                                                  static_cast<std::int16_t>(geometry->height / 2)));
            if (translated) {
                place.centre =
                    std::make_pair(std::int64_t{translated->dst_x}, std::int64_t{translated->dst_y});
            }
        }
    }
    if (place.root == XCB_NONE) {
        const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        if (screens.rem > 0) {
            place.root = screens.data->root;
        }
    }
    return place;
}

// Every CRTC of the screen as the server reported it in one pass, and the
// one that shows the window.
struct CrtcLayout {
    xcb_window_t root = XCB_NONE;
    xcb_timestamp_t configTimestamp = 0;
    std::vector<ReplyPointer<xcb_randr_get_crtc_info_reply_t>> infos;
    std::vector<xcb_randr_crtc_t> crtcs;
    std::vector<DisplayArea> areas;
    std::size_t chosen = 0;

    [[nodiscard]] const xcb_randr_get_crtc_info_reply_t& chosenInfo() const { return *infos[chosen]; }
};

bool showsOutput(const xcb_randr_get_crtc_info_reply_t& info, xcb_randr_output_t output) {
    const xcb_randr_output_t* outputs = xcb_randr_get_crtc_info_outputs(&info);
    const int count = xcb_randr_get_crtc_info_outputs_length(&info);
    for (int index = 0; index < count; ++index) {
        if (outputs[index] == output) {
            return true;
        }
    }
    return false;
}

// The CRTC under the window's centre, else the primary output's, else the
// first one that is on; nothing when no CRTC is on or a reply failed.
std::optional<std::size_t> chooseCrtc(xcb_connection_t* connection, const CrtcLayout& layout,
                                      const WindowPlace& place) {
    if (place.centre) {
        if (const auto under = areaUnderPoint(layout.areas, place.centre->first, place.centre->second)) {
            return under;
        }
    }
    const auto primary = replyTo(connection, xcb_randr_get_output_primary_reply,
                                 xcb_randr_get_output_primary(connection, layout.root));
    if (primary && primary->output != XCB_NONE) {
        for (std::size_t index = 0; index < layout.infos.size(); ++index) {
            if (!layout.areas[index].empty() && showsOutput(*layout.infos[index], primary->output)) {
                return index;
            }
        }
    }
    for (std::size_t index = 0; index < layout.areas.size(); ++index) {
        if (!layout.areas[index].empty()) {
            return index;
        }
    }
    return std::nullopt;
}

std::optional<CrtcLayout> readLayout(xcb_connection_t* connection, const QWidget& window) {
    const WindowPlace place = placeOf(connection, window);
    if (place.root == XCB_NONE) {
        return std::nullopt;
    }
    const auto resources = replyTo(connection, xcb_randr_get_screen_resources_current_reply,
                                   xcb_randr_get_screen_resources_current(connection, place.root));
    if (!resources) {
        return std::nullopt;
    }
    CrtcLayout layout;
    layout.root = place.root;
    layout.configTimestamp = resources->config_timestamp;
    const xcb_randr_crtc_t* crtcs = xcb_randr_get_screen_resources_current_crtcs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_crtcs_length(resources.get());
    // All requests go out before the first reply is awaited: one round trip.
    std::vector<xcb_randr_get_crtc_info_cookie_t> cookies;
    cookies.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int index = 0; index < count; ++index) {
        cookies.push_back(xcb_randr_get_crtc_info(connection, crtcs[index], layout.configTimestamp));
    }
    bool complete = true;
    for (int index = 0; index < count; ++index) {
        auto info =
            replyTo(connection, xcb_randr_get_crtc_info_reply, cookies[static_cast<std::size_t>(index)]);
        if (!info || info->status != XCB_RANDR_SET_CONFIG_SUCCESS) {
            complete = false; // the other cookies are still collected, so no reply is left behind
            continue;
        }
        DisplayArea area;
        if (info->mode != XCB_NONE) {
            area = DisplayArea{info->x, info->y, info->width, info->height};
        }
        layout.crtcs.push_back(crtcs[index]);
        layout.areas.push_back(area);
        layout.infos.push_back(std::move(info));
    }
    if (!complete) {
        return std::nullopt;
    }
    const std::optional<std::size_t> chosen = chooseCrtc(connection, layout, place);
    if (!chosen) {
        return std::nullopt;
    }
    layout.chosen = *chosen;
    return layout;
}

bool supportsBothRotations(const xcb_randr_get_crtc_info_reply_t& info) {
    return supportsDegrees(info.rotations, 0) && supportsDegrees(info.rotations, 270);
}

// The desktop's size in millimetres is kept at the density the server
// announced at connection time, or 96 pixels an inch when it announced none.
std::uint16_t millimetresOf(std::uint32_t pixels, std::uint32_t referencePixels,
                            std::uint32_t referenceMillimetres) {
    if (referencePixels == 0 || referenceMillimetres == 0) {
        return static_cast<std::uint16_t>(pixels * 254 / 960);
    }
    return static_cast<std::uint16_t>(std::uint64_t{pixels} * referenceMillimetres / referencePixels);
}

const xcb_screen_t* screenOfRoot(xcb_connection_t* connection, xcb_window_t root) {
    for (xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection)); screens.rem > 0;
         xcb_screen_next(&screens)) {
        if (screens.data->root == root) {
            return screens.data;
        }
    }
    return nullptr;
}

bool setScreenSize(xcb_connection_t* connection, xcb_window_t root, ScreenSize size) {
    const xcb_screen_t* screen = screenOfRoot(connection, root);
    if (screen == nullptr) {
        return false;
    }
    return succeeded(
        connection,
        xcb_randr_set_screen_size_checked(
            connection, root, static_cast<std::uint16_t>(size.width), static_cast<std::uint16_t>(size.height),
            millimetresOf(size.width, screen->width_in_pixels, screen->width_in_millimeters),
            millimetresOf(size.height, screen->height_in_pixels, screen->height_in_millimeters)));
}

// Holds the server for the steps of one change, so no other client sees or
// makes a layout in between.
class ServerGrab {
public:
    explicit ServerGrab(xcb_connection_t* connection) : connection_(connection) {
        xcb_grab_server(connection_);
    }
    ~ServerGrab() {
        xcb_ungrab_server(connection_);
        xcb_flush(connection_);
    }
    ServerGrab(const ServerGrab&) = delete;
    ServerGrab& operator=(const ServerGrab&) = delete;

private:
    xcb_connection_t* connection_;
};

bool applyRotation(xcb_connection_t* connection, const CrtcLayout& layout, int degrees) {
    const xcb_randr_get_crtc_info_reply_t& info = layout.chosenInfo();
    const std::optional<std::uint16_t> rotation = rotationOfDegrees(degrees);
    if (!rotation || !supportsDegrees(info.rotations, degrees)) {
        return false;
    }
    const auto range = replyTo(connection, xcb_randr_get_screen_size_range_reply,
                               xcb_randr_get_screen_size_range(connection, layout.root));
    const auto rootGeometry =
        replyTo(connection, xcb_get_geometry_reply, xcb_get_geometry(connection, layout.root));
    if (!range || !rootGeometry) {
        return false;
    }
    const ScreenSize current{rootGeometry->width, rootGeometry->height};
    const DisplayArea turned =
        rotatedArea(layout.areas[layout.chosen], degreesOfRotation(info.rotation), degrees);
    const std::optional<ScreenResize> resize = planScreenResize(
        layout.areas, layout.chosen, turned, current, ScreenSize{range->min_width, range->min_height},
        ScreenSize{range->max_width, range->max_height});
    if (!resize) {
        return false;
    }

    const ServerGrab grab(connection);
    if (resize->needed && !setScreenSize(connection, layout.root, resize->grown)) {
        return false;
    }
    // The reflections the display has stay as they are. The configuration
    // timestamp makes the server refuse when the outputs changed since they
    // were read; the current time is given for the set itself, since the
    // desktop's growth above is a set of its own.
    const auto reply = replyTo(
        connection, xcb_randr_set_crtc_config_reply,
        xcb_randr_set_crtc_config(connection, layout.crtcs[layout.chosen], XCB_CURRENT_TIME,
                                  layout.configTimestamp, info.x, info.y, info.mode,
                                  static_cast<std::uint16_t>(*rotation | (info.rotation & REFLECTION_BITS)),
                                  static_cast<std::uint32_t>(xcb_randr_get_crtc_info_outputs_length(&info)),
                                  xcb_randr_get_crtc_info_outputs(&info)));
    if (!reply || reply->status != XCB_RANDR_SET_CONFIG_SUCCESS) {
        if (resize->needed) {
            static_cast<void>(setScreenSize(connection, layout.root, current));
        }
        return false;
    }
    // A desktop left larger than its displays still works, so a refused
    // shrink does not undo the rotation.
    if (resize->needed && resize->final != resize->grown) {
        static_cast<void>(setScreenSize(connection, layout.root, resize->final));
    }
    return true;
}

} // namespace

int displayRotationOf(const QWidget& window) {
    xcb_connection_t* connection = randrConnection();
    if (connection == nullptr) {
        return 0;
    }
    const std::optional<CrtcLayout> layout = readLayout(connection, window);
    return layout ? degreesOfRotation(layout->chosenInfo().rotation) : 0;
}

bool canRotateDisplayOf(const QWidget& window) {
    xcb_connection_t* connection = randrConnection();
    if (connection == nullptr) {
        return false;
    }
    const std::optional<CrtcLayout> layout = readLayout(connection, window);
    return layout && supportsBothRotations(layout->chosenInfo());
}

bool rotateDisplayOf(const QWidget& window, int degrees) {
    xcb_connection_t* connection = randrConnection();
    if (connection == nullptr) {
        return false;
    }
    const std::optional<CrtcLayout> layout = readLayout(connection, window);
    return layout && applyRotation(connection, *layout, degrees);
}

} // namespace tav

#else // no xcb-randr at build time: the display never turns

namespace tav {

int displayRotationOf(const QWidget&) {
    return 0;
}

bool canRotateDisplayOf(const QWidget&) {
    return false;
}

bool rotateDisplayOf(const QWidget&, int) {
    return false;
}

} // namespace tav

#endif
