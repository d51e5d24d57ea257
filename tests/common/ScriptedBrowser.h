// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the place of the web browser: registered as the handler of a URL scheme, it records
// every address the program asks to open.
#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

class ScriptedBrowser : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> opened;
  public slots:
    void open(const QUrl& url) { opened << url; }
};
