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
# The maker's own identifier, the application's without its last part.
string(REGEX REPLACE "\\.[^.]*$" "" VERITAB_DEVELOPER_ID "${VERITAB_APP_ID}")
set(VERITAB_RELEASE_DATE "2026-12-15")
set(VERITAB_WEB_ADDRESS "https://veritab.example.org/" CACHE STRING
    "The maker's web address shown by the window's link")
# What the program is, for the metainfo and the Debian package: a one-line summary and paragraphs
# wrapped for the package's control file (plain text; no semicolons, which separate the list).
set(VERITAB_SUMMARY "Compute MD5 digests of text and files and compare them")
set(VERITAB_DESCRIPTION_PARAGRAPHS
"${VERITAB_DESCRIPTION} computes the MD5 digest of text you type or of files you pick or
drop onto its window, and shows it as 32 hexadecimal digits and as four
signed decimal words."
"Compare checks the shown digest against a reference you paste, ignoring
letter case. Large files are digested at full speed while the window
stays responsive, with a progress display and a Cancel button.")
