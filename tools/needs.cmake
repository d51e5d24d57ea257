# SPDX-FileCopyrightText: 2026 The Veritab developers
# SPDX-License-Identifier: GPL-3.0-or-later
# What the tests, the benchmarks and tools/test.sh need, each with the Debian package that brings
# it: the one list. CMake checks each item here; tools/setup.sh installs the packages it reads
# from the veritab_need lines below (so keep each call on one line).
#
#     veritab_need(ITEM PACKAGE FOR HOW [ARG...])
#
# FOR is tests, bench or script (only tools/test.sh uses it, so CMake does not check it). HOW:
#   FIND VARIABLE ARG...  find_package(ARG... QUIET) sets VARIABLE where found
#   PROGRAM NAME          a program on the PATH
#   PKGCONFIG PREFIX MOD  a pkg-config module, as the target PkgConfig::PREFIX
#   HEADER NAME           a header on the compiler's search path
#   LIBRARY NAME          a library to link
#   FILE NAME             a file under /usr/share/fonts (a font)
#   QTPLUGIN PATH         a file under Qt's plugin folder
#   QTPRIVATE TARGET      a Qt private module whose headers and link targets are all there
#   NONE                  not checked (tools/test.sh uses it, or the tests try it where it is)
# A package that only some Debian releases have carries NOT_ON CODENAME after the package.

# The results: VERITAB_HAVE_<ITEM>, VERITAB_PACKAGE_<ITEM>, and the list VERITAB_NEED_ITEMS.
macro(veritab_need item package)
    set(_need_args ${ARGN})
    if(_need_args MATCHES "^NOT_ON;")
        list(POP_FRONT _need_args _need_keyword _need_release)
    endif()
    list(POP_FRONT _need_args _need_for _need_how)
    set(VERITAB_PACKAGE_${item} ${package})
    set(VERITAB_FOR_${item} ${_need_for})
    set(VERITAB_HAVE_${item} FALSE)
    list(APPEND VERITAB_NEED_ITEMS ${item})
    if(_need_for STREQUAL "script" OR _need_how STREQUAL "NONE")
        set(VERITAB_HAVE_${item} TRUE)
        set(VERITAB_CHECKED_${item} FALSE)
    else()
        set(VERITAB_CHECKED_${item} TRUE)
        veritab_check_item(${item} ${_need_how} ${_need_args})
    endif()
endmacro()

macro(veritab_check_item item how)
    set(_check_args ${ARGN})
    if("${how}" STREQUAL "FIND")
        list(POP_FRONT _check_args _check_variable)
        find_package(${_check_args} QUIET)
        if(${_check_variable})
            set(VERITAB_HAVE_${item} TRUE)
        endif()
    elseif("${how}" STREQUAL "PROGRAM")
        find_program(VERITAB_PROGRAM_${item} ${_check_args})
        if(VERITAB_PROGRAM_${item})
            set(VERITAB_HAVE_${item} TRUE)
        endif()
    elseif("${how}" STREQUAL "PKGCONFIG")
        list(POP_FRONT _check_args _check_prefix)
        if(PKG_CONFIG_FOUND)
            pkg_check_modules(${_check_prefix} QUIET IMPORTED_TARGET GLOBAL ${_check_args})
            if(${_check_prefix}_FOUND)
                set(VERITAB_HAVE_${item} TRUE)
            endif()
        endif()
    elseif("${how}" STREQUAL "HEADER")
        find_path(VERITAB_HEADER_${item} ${_check_args})
        if(VERITAB_HEADER_${item})
            set(VERITAB_HAVE_${item} TRUE)
        endif()
    elseif("${how}" STREQUAL "LIBRARY")
        find_library(VERITAB_LIBRARY_${item} ${_check_args})
        if(VERITAB_LIBRARY_${item})
            set(VERITAB_HAVE_${item} TRUE)
        endif()
    elseif("${how}" STREQUAL "FILE")
        file(GLOB_RECURSE _check_found /usr/share/fonts/${_check_args})
        if(_check_found)
            set(VERITAB_HAVE_${item} TRUE)
        endif()
    elseif("${how}" STREQUAL "QTPLUGIN")
        if(EXISTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/${_check_args}")
            set(VERITAB_HAVE_${item} TRUE)
        endif()
    elseif("${how}" STREQUAL "QTPRIVATE")
        # Qt 6.4 to 6.8 define the private target whether or not its headers are installed, and
        # it names targets (XKB::XKB) that only the private headers' package brings.
        find_package(Qt6 QUIET COMPONENTS ${_check_args})
        if(TARGET Qt6::${_check_args})
            set(VERITAB_HAVE_${item} TRUE)
            get_target_property(_check_dirs Qt6::${_check_args} INTERFACE_INCLUDE_DIRECTORIES)
            foreach(_check_dir IN LISTS _check_dirs)
                if(NOT _check_dir MATCHES "^\\$<" AND NOT IS_DIRECTORY "${_check_dir}")
                    set(VERITAB_HAVE_${item} FALSE)
                endif()
            endforeach()
            get_target_property(_check_links Qt6::${_check_args} INTERFACE_LINK_LIBRARIES)
            foreach(_check_link IN LISTS _check_links)
                if(_check_link MATCHES "^[A-Za-z0-9_]+::[A-Za-z0-9_]+$" AND NOT TARGET ${_check_link})
                    set(VERITAB_HAVE_${item} FALSE)
                endif()
            endforeach()
        endif()
    else()
        message(FATAL_ERROR "tools/needs.cmake: ${item}: no check named ${how}")
    endif()
endmacro()

find_package(PkgConfig QUIET)

# The program itself: tools/run.sh installs these (the build stops without them anyway).
veritab_need(cmake cmake run NONE)
veritab_need(ninja ninja-build run NONE)
veritab_need(g++ g++ run NONE)
veritab_need(qt6 qt6-base-dev run NONE)
veritab_need(font fonts-dejavu-core run NONE)

# The tests' libraries.
veritab_need(gtest libgtest-dev tests FIND GTest_FOUND GTest)
veritab_need(openssl libssl-dev tests FIND OpenSSL_FOUND OpenSSL COMPONENTS Crypto)
veritab_need(qttest qt6-base-dev tests FIND Qt6Test_FOUND Qt6 COMPONENTS Test)
veritab_need(xcb libxcb1-dev tests FIND X11_xcb_FOUND X11 COMPONENTS xcb)
veritab_need(qtprivate qt6-base-private-dev tests QTPRIVATE GuiPrivate)
# The window against a real X server; the real program's exit and icon there.
veritab_need(xvfb-run xvfb tests PROGRAM xvfb-run)
veritab_need(xauth xauth tests PROGRAM xauth)
veritab_need(xdotool xdotool tests PROGRAM xdotool)
veritab_need(xprop x11-utils tests PROGRAM xprop)
veritab_need(qgtk3 qt6-gtk-platformtheme tests QTPLUGIN platformthemes/libqgtk3.so)
# The tests' own FUSE file system.
veritab_need(pkg-config pkgconf tests PROGRAM pkg-config)
veritab_need(fuse3-dev libfuse3-dev tests PKGCONFIG FUSE3 fuse3)
veritab_need(fusermount3 fuse3 tests PROGRAM fusermount3)
# The window natively on Wayland, under a headless sway.
veritab_need(wayland-scanner libwayland-dev tests PROGRAM wayland-scanner)
veritab_need(wayland-client-h libwayland-dev tests HEADER wayland-client.h)
veritab_need(wayland-client libwayland-dev tests LIBRARY wayland-client)
veritab_need(sway sway tests PROGRAM sway)
veritab_need(wtype wtype tests PROGRAM wtype)
veritab_need(grim grim tests PROGRAM grim)
veritab_need(qwayland qt6-wayland tests QTPLUGIN platforms/libqwayland-generic.so)
# The desktop's font as a user sets it, through qt6ct's platform theme.
veritab_need(qt6ct qt6ct tests QTPLUGIN platformthemes/libqt6ct.so)
# What a screen reader hears, through the real AT-SPI bus, on a desktop whose window manager
# activates windows (tests/window/atspi_session.sh skips where one of them is missing).
veritab_need(qtdbus qt6-base-dev tests FIND Qt6DBus_FOUND Qt6 COMPONENTS DBus)
veritab_need(dbus-run-session dbus tests PROGRAM dbus-run-session)
veritab_need(atspi-bus at-spi2-core tests NONE)
veritab_need(openbox openbox tests PROGRAM openbox)
# The fonts that take Tahoma's place on Debian desktops, in which CAPS must show whole.
veritab_need(noto-sans fonts-noto-core tests FILE NotoSans-Regular.ttf)
veritab_need(liberation-sans fonts-liberation tests FILE LiberationSans-Regular.ttf)
# KDE's Breeze style for Qt 6, which the window tests try where it is (Debian 12's is for Qt 5).
veritab_need(breeze kde-style-breeze NOT_ON bookworm tests NONE)
# The packaging test: the validators, the manual page's check, the Debian package.
veritab_need(desktop-file-validate desktop-file-utils tests PROGRAM desktop-file-validate)
veritab_need(appstreamcli appstream tests PROGRAM appstreamcli)
veritab_need(lintian lintian tests PROGRAM lintian)
veritab_need(man man-db tests PROGRAM man)
veritab_need(dpkg-dev dpkg-dev tests PROGRAM dpkg-parsechangelog dpkg-shlibdeps)
veritab_need(file file tests PROGRAM file)
# Beside the tests: the digests the file tests compare with, the benchmarks' references.
veritab_need(md5sum coreutils tests PROGRAM md5sum)
veritab_need(x11 libx11-dev bench FIND X11_FOUND X11)
veritab_need(openssl-tool openssl bench PROGRAM openssl)
# tools/test.sh: the tree's files, formatting, licences, the fuzz build.
veritab_need(git git script NONE)
veritab_need(clang-format clang-format script NONE)
veritab_need(reuse reuse script NONE)
veritab_need(clang clang script NONE)
veritab_need(clang-rt libclang-rt-dev script NONE)
