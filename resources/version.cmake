# SPDX-FileCopyrightText: 2026 The Veritab developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The version record and the maker: the one place these are written down.
set(VERITAB_FILE_VERSION "1.5.0.0")
set(VERITAB_DESCRIPTION "Veritab")  # the product name, wherever the program or its files show it
set(VERITAB_MAKER "The Veritab developers")
# A placeholder address until the maker has a real mailbox; Debian's Maintainer field needs one.
set(VERITAB_MAINTAINER_EMAIL "veritab@example.org")
set(VERITAB_COPYRIGHT_YEARS "2026")
set(VERITAB_APP_ID "org.example.Veritab")
set(VERITAB_RELEASE_DATE "2026-12-15")
set(VERITAB_WEB_ADDRESS "https://veritab.example.org/" CACHE STRING
    "The maker's web address shown by the window's link")
