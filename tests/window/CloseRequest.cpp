// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// close_request WINDOW: asks the X11 window with that id to close, as a window manager does.
#include "CloseRequest.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s WINDOW\n", argv[0]);
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "%s: cannot reach the X server\n", argv[0]);
        return 1;
    }
    const bool taken =
        SendCloseRequest(connection, static_cast<xcb_window_t>(std::stoul(argv[1], nullptr, 0)));
    xcb_disconnect(connection);
    if (!taken) std::fprintf(stderr, "%s: the X server refused the close request\n", argv[0]);
    return taken ? 0 : 1;
}
